// The program's own Vulkan renderer of the toolkit's draw data. Every entry
// point comes from glfwGetInstanceProcAddress, so libvulkan is opened by GLFW
// at run time and nothing of Vulkan is linked.
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "kestro/app/vulkan.h"

namespace kestro {

// Draws ImGui's draw lists into a GLFW window with Vulkan and can hand back a picture of the
// frame. prepare loads the entry points and makes the device, start adds what depends on the
// window, upload_fonts follows, render runs for each frame and stop releases everything. The
// handles live in a State shared with the textures, so a texture object may outlast the device.
// Dropping a texture only queues its parts under a mutex; render frees them after the fences of
// both frames in flight have signalled. Errors travel back as text.
std::string_view vulkan_vert_spirv();
std::string_view vulkan_frag_spirv();

namespace {

// The entry points the renderer uses, by name.
#define KESTRO_VK_GLOBAL(X) X(vkCreateInstance)

// This list is expanded twice, once into the members of Vk and once into the lookups of
// make_instance, so a name added here is both declared and loaded. A driver that lacks any one of
// them makes make_instance fail.
#define KESTRO_VK_INSTANCE(X)                    \
    X(vkDestroyInstance)                         \
    X(vkEnumeratePhysicalDevices)                \
    X(vkGetPhysicalDeviceProperties)             \
    X(vkGetPhysicalDeviceQueueFamilyProperties)  \
    X(vkGetPhysicalDeviceMemoryProperties)       \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
    X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
    X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
    X(vkEnumerateDeviceExtensionProperties)      \
    X(vkDestroySurfaceKHR)                       \
    X(vkCreateDevice)                            \
    X(vkDestroyDevice)                           \
    X(vkGetDeviceQueue)                          \
    X(vkDeviceWaitIdle)                          \
    X(vkQueueSubmit)                             \
    X(vkQueueWaitIdle)                           \
    X(vkQueuePresentKHR)                         \
    X(vkCreateSwapchainKHR)                      \
    X(vkDestroySwapchainKHR)                     \
    X(vkGetSwapchainImagesKHR)                   \
    X(vkAcquireNextImageKHR)                     \
    X(vkCreateImageView)                         \
    X(vkDestroyImageView)                        \
    X(vkCreateRenderPass)                        \
    X(vkDestroyRenderPass)                       \
    X(vkCreateFramebuffer)                       \
    X(vkDestroyFramebuffer)                      \
    X(vkCreateShaderModule)                      \
    X(vkDestroyShaderModule)                     \
    X(vkCreatePipelineLayout)                    \
    X(vkDestroyPipelineLayout)                   \
    X(vkCreateGraphicsPipelines)                 \
    X(vkDestroyPipeline)                         \
    X(vkCreateDescriptorSetLayout)               \
    X(vkDestroyDescriptorSetLayout)              \
    X(vkCreateDescriptorPool)                    \
    X(vkDestroyDescriptorPool)                   \
    X(vkAllocateDescriptorSets)                  \
    X(vkFreeDescriptorSets)                      \
    X(vkUpdateDescriptorSets)                    \
    X(vkCreateSampler)                           \
    X(vkDestroySampler)                          \
    X(vkCreateCommandPool)                       \
    X(vkDestroyCommandPool)                      \
    X(vkAllocateCommandBuffers)                  \
    X(vkFreeCommandBuffers)                      \
    X(vkBeginCommandBuffer)                      \
    X(vkEndCommandBuffer)                        \
    X(vkResetCommandBuffer)                      \
    X(vkCmdBeginRenderPass)                      \
    X(vkCmdEndRenderPass)                        \
    X(vkCmdBindPipeline)                         \
    X(vkCmdBindDescriptorSets)                   \
    X(vkCmdBindVertexBuffers)                    \
    X(vkCmdBindIndexBuffer)                      \
    X(vkCmdSetViewport)                          \
    X(vkCmdSetScissor)                           \
    X(vkCmdPushConstants)                        \
    X(vkCmdDrawIndexed)                          \
    X(vkCmdPipelineBarrier)                      \
    X(vkCmdCopyBufferToImage)                    \
    X(vkCmdCopyImageToBuffer)                    \
    X(vkCreateFence)                             \
    X(vkDestroyFence)                            \
    X(vkWaitForFences)                           \
    X(vkResetFences)                             \
    X(vkCreateSemaphore)                         \
    X(vkDestroySemaphore)                        \
    X(vkCreateBuffer)                            \
    X(vkDestroyBuffer)                           \
    X(vkGetBufferMemoryRequirements)             \
    X(vkCreateImage)                             \
    X(vkDestroyImage)                            \
    X(vkGetImageMemoryRequirements)              \
    X(vkAllocateMemory)                          \
    X(vkFreeMemory)                              \
    X(vkBindBufferMemory)                        \
    X(vkBindImageMemory)                         \
    X(vkMapMemory)                               \
    X(vkUnmapMemory)

// A table of function pointers that stay null until make_instance fills them. The members bear
// Vulkan's own names, which works because VK_NO_PROTOTYPES keeps the header from declaring
// functions of those names.
struct Vk {
// For vkCreateFence this expands to "PFN_vkCreateFence vkCreateFence = nullptr;".
#define KESTRO_VK_SLOT(name) PFN_##name name = nullptr;
    KESTRO_VK_GLOBAL(KESTRO_VK_SLOT)
    KESTRO_VK_INSTANCE(KESTRO_VK_SLOT)
#undef KESTRO_VK_SLOT
};

// A Vulkan structure with its type set and every other member zero.
template <class T>
T vk_struct(VkStructureType type) {
    // The braces zero pNext as well, which the driver would otherwise follow as a pointer to an
    // extension structure.
    T value{};
    value.sType = type;
    return value;
}

// The processor can fill one frame while the device still works on the other. The number sizes the
// frame array and the fence array that collect_garbage waits on.
constexpr int kFramesInFlight = 2;
// Each texture takes one set, so the 257th texture held at once opens a second pool.
constexpr std::uint32_t kSetsPerPool = 256;

// The code is printed as its number, for instance "vkCreateDevice failed (VkResult -3)".
std::string failed(const char* what, VkResult result) {
    return std::string(what) + " failed (VkResult " + std::to_string(static_cast<int>(result)) + ")";
}

// A buffer in host-visible, coherent memory, mapped while it lives.
struct HostBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Stays mapped until free_buffer. As the memory is coherent, plain writes reach the device
    // without a flush.
    void* mapped = nullptr;
    // The size asked for, not the possibly larger allocation. Zero marks a buffer that is absent
    // or half made, which render's `fit` relies on.
    VkDeviceSize size = 0;
};

// What one texture owns on the device.
struct TextureParts {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    // Kept because a descriptor set can be freed only through the pool it came from.
    VkDescriptorPool pool = VK_NULL_HANDLE;
    // Its handle doubles as the texture id that ImGui carries in its draw commands.
    VkDescriptorSet set = VK_NULL_HANDLE;
};

}  // namespace

// The device and what lives as long as it: shared with the textures, which
// hand their parts back here when they go.
struct VulkanRenderer::State {
    Vk vk;
    VkInstance instance = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    // Copied once by choose_device, so memory_type can search it without asking the driver again.
    VkPhysicalDeviceMemoryProperties memory{};
    VkDevice device = VK_NULL_HANDLE;
    // The device's queue and the command pool must both use this family, or the pool's buffers
    // could not be submitted to the queue.
    std::uint32_t family = 0;
    VkQueue queue = VK_NULL_HANDLE;

    // Chosen in start before the render pass. The swapchain, its views and the byte order of a
    // picture all follow from it.
    VkSurfaceFormatKHR format{};
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkCommandPool command_pool = VK_NULL_HANDLE;
    // The descriptor pools and how many of each one's sets are in use.
    std::vector<std::pair<VkDescriptorPool, std::uint32_t>> descriptor_pools;

    // The swapchain and its images, for the framebuffer size it was made for.
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    // The real size of the images. The surface may dictate it, so it can differ from the size
    // asked for.
    VkExtent2D extent{};
    // The size asked for, which render compares with the current one. Comparing with `extent`
    // instead would rebuild every frame if the surface insisted on 801 pixels for a window of 800.
    int made_for_width = 0;
    int made_for_height = 0;
    // Set when acquiring or presenting reports that the swapchain no longer fits the surface;
    // cleared once a new one is made.
    bool rebuild = false;
    // These images belong to the swapchain and go with it, so they are cleared from the list but
    // not destroyed one by one. Entry i of the next three lists belongs to image i.
    std::vector<VkImage> images;
    std::vector<VkImageView> views;
    std::vector<VkFramebuffer> framebuffers;
    // One per image rather than per frame in flight, because a present may still be waiting on it
    // after the frame's fence has signalled. Acquiring the same image again shows that this wait
    // is over.
    std::vector<VkSemaphore> drawn;  // per image: its commands finished, it may be presented

    // What one frame in flight owns. Its fence guards the command buffer and both host buffers:
    // none may be rewritten until it has signalled.
    struct Frame {
        VkCommandBuffer commands = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
        // Signalled when the acquired image is ready, and waited on by the submit that draws into
        // it.
        VkSemaphore acquired = VK_NULL_HANDLE;
        HostBuffer vertices;
        HostBuffer indices;
    };
    std::array<Frame, kFramesInFlight> frames{};
    // The slot to record next. It moves on only after the present call, so a frame given up before
    // that uses the same slot again.
    int frame = 0;

    // ImGui stores just the id of the atlas; this pointer keeps the texture behind it alive.
    std::shared_ptr<const Texture> fonts;

    // The textures held, by image, and those dropped since the last frame,
    // which are freed once the device is done with every frame that may
    // still sample them. Stopping frees both.
    std::mutex mutex;
    // True from the making of the instance until stop. Afterwards a dropped texture must not queue
    // its parts, since stop has freed them already.
    bool alive = false;
    std::map<VkImage, TextureParts> live;
    std::vector<TextureParts> garbage;

    // Bit i of `allowed` admits memory type i, and the type must have all the wanted flags. With
    // allowed 0b1010, where type 1 lacks a flag and type 3 has them all, the answer is 3. Wanted
    // flags of 0 accept the first admitted type.
    std::optional<std::uint32_t> memory_type(std::uint32_t allowed, VkMemoryPropertyFlags wanted) const {
        for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
            if ((allowed & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
        return std::nullopt;
    }

    // Device memory of the size `needs` asks for, of memory type `type`.
    Status allocate(const VkMemoryRequirements& needs, std::uint32_t type, VkDeviceMemory& out) {
        auto alloc = vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        // The driver's figure, not the caller's, since alignment and padding can make it larger
        // than the data.
        alloc.allocationSize = needs.size;
        alloc.memoryTypeIndex = type;
        if (VkResult r = vk.vkAllocateMemory(device, &alloc, nullptr, &out); r != VK_SUCCESS)
            return failed("vkAllocateMemory", r);
        return kz::Done{};
    }

    // Expects an empty `out`, as its handles are overwritten. A failure part way leaves what was
    // made in `out` with size 0, and the caller's free_buffer releases it.
    Status make_buffer(HostBuffer& out, VkDeviceSize size, VkBufferUsageFlags usage) {
        auto info = vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        info.size = size;
        info.usage = usage;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        if (VkResult r = vk.vkCreateBuffer(device, &info, nullptr, &out.buffer); r != VK_SUCCESS)
            return failed("vkCreateBuffer", r);
        VkMemoryRequirements needs{};
        vk.vkGetBufferMemoryRequirements(device, out.buffer, &needs);
        const auto type = memory_type(needs.memoryTypeBits,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        if (!type) return std::string("the device has no host-visible memory for a buffer");
        if (Status e = allocate(needs, *type, out.memory); !e.ok()) return e;
        // Each buffer has an allocation of its own, so the offset is 0. Memory must be bound
        // before any command uses the buffer.
        vk.vkBindBufferMemory(device, out.buffer, out.memory, 0);
        if (VkResult r = vk.vkMapMemory(device, out.memory, 0, VK_WHOLE_SIZE, 0, &out.mapped); r != VK_SUCCESS)
            return failed("vkMapMemory", r);
        // Set last, so a buffer that failed on the way cannot pass for one with room.
        out.size = size;
        return kz::Done{};
    }

    // Takes empty and half-made buffers, as each handle is tested, and leaves the buffer empty so
    // that a second call does nothing. The device must have finished with it first.
    void free_buffer(HostBuffer& buffer) {
        if (buffer.mapped != nullptr) vk.vkUnmapMemory(device, buffer.memory);
        if (buffer.buffer != VK_NULL_HANDLE) vk.vkDestroyBuffer(device, buffer.buffer, nullptr);
        if (buffer.memory != VK_NULL_HANDLE) vk.vkFreeMemory(device, buffer.memory, nullptr);
        buffer = HostBuffer{};
    }

    // Takes parts that are only partly made. The order runs from user to used: the set names the
    // view, the view the image, and the image sits in the memory. `parts` is not cleared, so it
    // may be passed here just once, when no submitted frame can sample it.
    void free_texture(const TextureParts& parts) {
        if (parts.set != VK_NULL_HANDLE) {
            vk.vkFreeDescriptorSets(device, parts.pool, 1, &parts.set);
            // Lowers the pool's count, which lets make_texture_parts give the place to another
            // texture.
            for (auto& [pool, used] : descriptor_pools)
                if (pool == parts.pool) --used;
        }
        if (parts.view != VK_NULL_HANDLE) vk.vkDestroyImageView(device, parts.view, nullptr);
        if (parts.image != VK_NULL_HANDLE) vk.vkDestroyImage(device, parts.image, nullptr);
        if (parts.memory != VK_NULL_HANDLE) vk.vkFreeMemory(device, parts.memory, nullptr);
    }

    // Frees the dropped textures once no frame in flight can sample them.
    void collect_garbage() {
        // The list is swapped out under the lock and the wait happens outside it, so a texture
        // being dropped on another thread is not held up by the device.
        std::vector<TextureParts> parts;
        {
            std::lock_guard lock(mutex);
            parts.swap(garbage);
        }
        // Leaving early matters for speed: waiting for both fences on every frame would stop the
        // processor and the device from overlapping.
        if (parts.empty()) return;
        std::array<VkFence, kFramesInFlight> fences{};
        for (int i = 0; i < kFramesInFlight; ++i) fences[i] = frames[i].fence;
        // Either frame may have drawn the texture, hence all fences. A slot that was not yet used
        // does not block, because its fence was made signalled.
        vk.vkWaitForFences(device, kFramesInFlight, fences.data(), VK_TRUE, UINT64_MAX);
        for (const TextureParts& p : parts) free_texture(p);
    }

    // One primary command buffer of the command pool.
    Status allocate_commands(VkCommandBuffer& out) {
        // Shared by make_frames, which keeps its buffers until stop, and run_once, which frees its
        // own right after use.
        auto alloc = vk_struct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        alloc.commandPool = command_pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        if (VkResult r = vk.vkAllocateCommandBuffers(device, &alloc, &out); r != VK_SUCCESS)
            return failed("vkAllocateCommandBuffers", r);
        return kz::Done{};
    }

    // Starts recording commands that are submitted once.
    void begin_commands(VkCommandBuffer commands) const {
        auto begin = vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vk.vkBeginCommandBuffer(commands, &begin);
    }

    // One command buffer, run to its end before returning.
    template <class Record>
    Status run_once(Record record) {
        // Since the work has finished on return, `record` may capture locals by reference and the
        // caller may free its staging buffer at once. The price is a wait for the whole queue,
        // frames in flight included, for each texture made.
        VkCommandBuffer commands = VK_NULL_HANDLE;
        if (Status error = allocate_commands(commands); !error.ok()) return error;
        begin_commands(commands);
        record(commands);
        vk.vkEndCommandBuffer(commands);
        auto submit = vk_struct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        // No fence is given because the wait for an idle queue follows.
        VkResult r = vk.vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE);
        if (r == VK_SUCCESS) r = vk.vkQueueWaitIdle(queue);
        // Freed on success and failure alike, before the result is looked at.
        vk.vkFreeCommandBuffers(device, command_pool, 1, &commands);
        if (r != VK_SUCCESS) return failed("the upload", r);
        return kz::Done{};
    }

    // A texture of width x height pixels, 4 bytes each (RGBA) or, when
    // `alpha_only`, 1 byte each: coverage that samples as white with that alpha.
    Status make_texture_parts(const std::uint8_t* pixels, int width, int height, bool alpha_only, TextureParts& parts);
    // `self` must point to this very State. The texture keeps that pointer, so its destructor can
    // still reach the mutex after the renderer has moved to a fresh State.
    std::shared_ptr<const Texture> make_texture(const std::shared_ptr<State>& self, const std::uint8_t* pixels,
                                                int width, int height, bool alpha_only);
    // The steps of VulkanRenderer::prepare, in order; each an error text on
    // failure.
    Status make_instance();
    Status choose_device();
    std::optional<std::uint32_t> presenting_graphics_family(VkPhysicalDevice candidate) const;
    Status make_device();
    Status make_layouts();
    Status make_frames();
    Status make_swapchain(int width, int height);
    void free_swapchain_images();
};

namespace {

using State = VulkanRenderer::State;

// A texture of the Vulkan device; its id is its descriptor set.
class VulkanTexture final : public Texture {
public:
    VulkanTexture(std::shared_ptr<State> state, TextureParts parts, int width, int height)
        : state_(std::move(state)), parts_(parts), width_(width), height_(height) {}
    // Queues the parts instead of freeing them, since submitted frames may still sample the image.
    // Erasing from `live` must succeed first: stop empties that map and frees its parts itself, so
    // they are not released twice.
    ~VulkanTexture() override {
        std::lock_guard lock(state_->mutex);
        if (state_->alive && state_->live.erase(parts_.image) == 1) state_->garbage.push_back(parts_);
    }
    VulkanTexture(const VulkanTexture&) = delete;
    VulkanTexture& operator=(const VulkanTexture&) = delete;
    // render casts this value back to a descriptor set, so an id from another renderer must not
    // reach it.
    ImTextureID id() const override { return reinterpret_cast<ImTextureID>(parts_.set); }
    int width() const override { return width_; }
    int height() const override { return height_; }

private:
    std::shared_ptr<State> state_;
    TextureParts parts_;
    int width_;
    int height_;
};

// Records a layout change together with its ordering: writes of `src_access` at `src_stage` are
// visible to `dst_access` at `dst_stage`. Starting from the undefined layout discards the old
// content.
void image_barrier(const Vk& vk, VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to,
                   VkAccessFlags src_access, VkAccessFlags dst_access, VkPipelineStageFlags src_stage,
                   VkPipelineStageFlags dst_stage) {
    auto barrier = vk_struct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = src_access;
    barrier.dstAccessMask = dst_access;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // The colour aspect, one mip level from 0 and one layer from 0, which is all that the images
    // here have.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vk.vkCmdPipelineBarrier(commands, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// The SPIR-V words of an embedded shader (the bytes need not be aligned).
std::vector<std::uint32_t> spirv_words(std::string_view bytes) {
    // Copying into words gives Vulkan the four-byte alignment it requires. The division rounds
    // down, so 10 bytes would yield 2 words and the last 2 bytes would be left out.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

}  // namespace

// Makes the image, its memory, view and descriptor set, then uploads the pixels through a staging
// buffer. Each handle goes into `parts` as soon as it exists, so after a failure make_texture can
// free exactly what was made. Both sides must be positive and `pixels` must hold width x height
// pixels without padding between rows.
Status State::make_texture_parts(const std::uint8_t* pixels, int width, int height, bool alpha_only,
                                 TextureParts& parts) {
    // Plain UNORM formats give the shader the stored bytes without sRGB conversion, in step with
    // the window format that start picks.
    const VkFormat format = alpha_only ? VK_FORMAT_R8_UNORM : VK_FORMAT_R8G8B8A8_UNORM;
    // Widened before multiplying: 40000 x 30000 pixels at 4 bytes are 4.8 billion bytes, more than
    // 32 bits hold.
    const VkDeviceSize bytes =
        static_cast<VkDeviceSize>(width) * static_cast<VkDeviceSize>(height) * (alpha_only ? 1 : 4);
    auto info = vk_struct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    // Optimal tiling has a layout private to the driver, so the pixels cannot be written in
    // directly and go through a buffer copy.
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (VkResult r = vk.vkCreateImage(device, &info, nullptr, &parts.image); r != VK_SUCCESS)
        return failed("vkCreateImage", r);
    VkMemoryRequirements needs{};
    vk.vkGetImageMemoryRequirements(device, parts.image, &needs);
    auto type = memory_type(needs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Memory local to the device is a preference; any type the image admits will do when there is
    // none.
    if (!type) type = memory_type(needs.memoryTypeBits, 0);
    if (!type) return std::string("the device has no memory for an image");
    if (Status e = allocate(needs, *type, parts.memory); !e.ok()) return e;
    vk.vkBindImageMemory(device, parts.image, parts.memory, 0);

    auto view = vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = parts.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    // The single byte lands in alpha and the colour reads as one, so a coverage of 128 samples as
    // (1, 1, 1, 0.502). Coverage and RGBA textures can then share the same pipeline.
    if (alpha_only)
        view.components = {VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_ONE,
                           VK_COMPONENT_SWIZZLE_R};
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (VkResult r = vk.vkCreateImageView(device, &view, nullptr, &parts.view); r != VK_SUCCESS)
        return failed("vkCreateImageView", r);

    // One descriptor set from a pool with a set to spare, or from a new pool.
    auto set_alloc = vk_struct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    set_alloc.descriptorSetCount = 1;
    set_alloc.pSetLayouts = &set_layout;
    // Fullness is judged by the counts kept here, which free_texture lowers again, so places left
    // by dropped textures are reused before a pool is added.
    auto spare = std::find_if(descriptor_pools.begin(), descriptor_pools.end(),
                              [](const auto& pool) { return pool.second < kSetsPerPool; });
    if (spare == descriptor_pools.end()) {
        VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kSetsPerPool};
        auto pool_info = vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
        // Without this flag sets could not be returned one at a time, as free_texture does.
        pool_info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        pool_info.maxSets = kSetsPerPool;
        pool_info.poolSizeCount = 1;
        pool_info.pPoolSizes = &size;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        if (VkResult r = vk.vkCreateDescriptorPool(device, &pool_info, nullptr, &pool); r != VK_SUCCESS)
            return failed("vkCreateDescriptorPool", r);
        // Listed before a set is taken from it, so stop destroys the pool even if the allocation
        // below fails.
        descriptor_pools.emplace_back(pool, 0);
        // Adding to the vector may move its elements, which makes the earlier iterator unusable.
        spare = descriptor_pools.end() - 1;
    }
    set_alloc.descriptorPool = spare->first;
    if (VkResult r = vk.vkAllocateDescriptorSets(device, &set_alloc, &parts.set); r != VK_SUCCESS) {
        // A null set tells free_texture that there is nothing to return and no count to lower.
        parts.set = VK_NULL_HANDLE;
        return failed("vkAllocateDescriptorSets", r);
    }
    ++spare->second;
    parts.pool = spare->first;
    // This names the layout the image will have when it is sampled; the second barrier of the
    // upload below brings it there.
    VkDescriptorImageInfo image_info{sampler, parts.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    auto write = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = parts.set;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image_info;
    vk.vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);

    HostBuffer staging;
    Status error = make_buffer(staging, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    if (error.ok()) {
        std::memcpy(staging.mapped, pixels, static_cast<std::size_t>(bytes));
        error = run_once([&](VkCommandBuffer commands) {
            // Nothing earlier has to be waited for and the old content does not matter, so the
            // source access is 0 and the old layout undefined.
            image_barrier(vk, commands, parts.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                          VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                          VK_PIPELINE_STAGE_TRANSFER_BIT);
            // A row length left at 0 means that rows follow each other without gaps, `width`
            // pixels apiece.
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = info.extent;
            vk.vkCmdCopyBufferToImage(commands, staging.buffer, parts.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                                      &region);
            // Makes the copied pixels visible to fragment shaders and puts the image in the layout
            // promised to the descriptor set.
            image_barrier(vk, commands, parts.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                          VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                          VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
        });
    }
    // Reached with or without an error, and run_once has waited by then. An empty or half-made
    // staging buffer is accepted too.
    free_buffer(staging);
    return error;
}

// Framebuffers go before the views they refer to. The device must be idle, which both callers see
// to; the swapchain itself is left for them.
void State::free_swapchain_images() {
    for (VkFramebuffer f : framebuffers) vk.vkDestroyFramebuffer(device, f, nullptr);
    for (VkImageView v : views) vk.vkDestroyImageView(device, v, nullptr);
    for (VkSemaphore s : drawn) vk.vkDestroySemaphore(device, s, nullptr);
    framebuffers.clear();
    views.clear();
    drawn.clear();
    images.clear();
}

// (Re)makes the swapchain for a framebuffer of width x height pixels; the
// images can be read back, for screenshots.
Status State::make_swapchain(int width, int height) {
    // Frames in flight may still use the views, framebuffers and semaphores freed next.
    vk.vkDeviceWaitIdle(device);
    free_swapchain_images();
    VkSurfaceCapabilitiesKHR caps{};
    if (VkResult r = vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &caps); r != VK_SUCCESS)
        return failed("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", r);
    // Asked for even if no picture is ever taken, because the usage of the images is fixed when
    // the swapchain is made.
    if ((caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) == 0)
        return std::string("the window's images cannot be read back");
    VkExtent2D size = caps.currentExtent;
    // This special value means that the window takes its size from the swapchain. The size asked
    // for is then brought within the limits: 5000 pixels with a maximum of 4096 become 4096.
    if (size.width == UINT32_MAX) {
        size.width =
            std::clamp(static_cast<std::uint32_t>(width), caps.minImageExtent.width, caps.maxImageExtent.width);
        size.height =
            std::clamp(static_cast<std::uint32_t>(height), caps.minImageExtent.height, caps.maxImageExtent.height);
    }
    // One image above the minimum, so that acquiring waits less often for the display. A maximum
    // of 0 means no limit: minimum 2 and maximum 0 give 3, minimum 2 and maximum 2 give 2.
    std::uint32_t count = caps.minImageCount + 1;
    if (caps.maxImageCount > 0) count = std::min(count, caps.maxImageCount);
    VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if ((caps.supportedCompositeAlpha & alpha) == 0) {
        // Falls back to the lowest mode the surface supports. The loop ends when the bit is
        // shifted out and becomes 0.
        for (std::uint32_t bit = 1; bit != 0; bit <<= 1)
            if ((caps.supportedCompositeAlpha & bit) != 0) {
                alpha = static_cast<VkCompositeAlphaFlagBitsKHR>(bit);
                break;
            }
    }
    auto info = vk_struct<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    info.surface = surface;
    info.minImageCount = count;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = size;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = alpha;
    // The one present mode that every Vulkan surface must offer; it shows images in order, in step
    // with the display.
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    info.oldSwapchain = swapchain;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult r = vk.vkCreateSwapchainKHR(device, &info, nullptr, &made);
    // Handing the old swapchain over retires it even when creation fails, so it is destroyed in
    // both cases.
    if (swapchain != VK_NULL_HANDLE) vk.vkDestroySwapchainKHR(device, swapchain, nullptr);
    swapchain = made;
    if (r != VK_SUCCESS) return failed("vkCreateSwapchainKHR", r);
    // Recorded after the swapchain exists, as the framebuffers below are sized from `extent`.
    extent = size;
    made_for_width = width;
    made_for_height = height;
    rebuild = false;

    // The driver may make more images than the minimum asked for, so the count is read back before
    // the list is filled.
    std::uint32_t image_count = 0;
    vk.vkGetSwapchainImagesKHR(device, swapchain, &image_count, nullptr);
    images.resize(image_count);
    vk.vkGetSwapchainImagesKHR(device, swapchain, &image_count, images.data());
    for (VkImage image : images) {
        auto view = vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
        view.image = image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = format.format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView v = VK_NULL_HANDLE;
        if (VkResult e = vk.vkCreateImageView(device, &view, nullptr, &v); e != VK_SUCCESS)
            return failed("vkCreateImageView", e);
        // Each object is listed as soon as it is made, so a failure later in the loop leaves
        // nothing that free_swapchain_images would miss.
        views.push_back(v);
        auto fb = vk_struct<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
        // The render pass has to exist already, which is why start calls make_swapchain last.
        fb.renderPass = render_pass;
        fb.attachmentCount = 1;
        fb.pAttachments = &v;
        fb.width = extent.width;
        fb.height = extent.height;
        fb.layers = 1;
        VkFramebuffer f = VK_NULL_HANDLE;
        if (VkResult e = vk.vkCreateFramebuffer(device, &fb, nullptr, &f); e != VK_SUCCESS)
            return failed("vkCreateFramebuffer", e);
        framebuffers.push_back(f);
        auto sem = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        VkSemaphore s = VK_NULL_HANDLE;
        if (VkResult e = vk.vkCreateSemaphore(device, &sem, nullptr, &s); e != VK_SUCCESS)
            return failed("vkCreateSemaphore", e);
        drawn.push_back(s);
    }
    return kz::Done{};
}

VulkanRenderer::VulkanRenderer() : state_(std::make_shared<State>()) {}

// Relies on stop returning at once when there is no instance, so an earlier explicit stop does no
// harm.
VulkanRenderer::~VulkanRenderer() { stop(); }

// GLFW must be initialised first, or it reports no support.
bool VulkanRenderer::available() { return glfwVulkanSupported() == GLFW_TRUE; }

// The instance with the window system's surface extensions, and every entry
// point the renderer uses of it.
Status State::make_instance() {
// Without an instance only the global functions can be looked up, which is why vkCreateInstance
// has a list of its own.
#define KESTRO_VK_LOAD(name) vk.name = reinterpret_cast<PFN_##name>(glfwGetInstanceProcAddress(nullptr, #name));
    KESTRO_VK_GLOBAL(KESTRO_VK_LOAD)
#undef KESTRO_VK_LOAD
    if (vk.vkCreateInstance == nullptr) return std::string("the Vulkan loader has no vkCreateInstance");

    std::uint32_t extension_count = 0;
    const char** extensions = glfwGetRequiredInstanceExtensions(&extension_count);
    // Null means that GLFW cannot make a Vulkan surface on this system.
    if (extensions == nullptr) return std::string("the window system offers no Vulkan surface");
    auto app = vk_struct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    app.pApplicationName = "kestro";
    // Version 1.0 is enough: the functions listed are core 1.0 and those of the surface and
    // swapchain extensions.
    app.apiVersion = VK_API_VERSION_1_0;
    auto instance_info = vk_struct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    instance_info.pApplicationInfo = &app;
    instance_info.enabledExtensionCount = extension_count;
    instance_info.ppEnabledExtensionNames = extensions;
    if (VkResult r = vk.vkCreateInstance(&instance_info, nullptr, &instance); r != VK_SUCCESS)
        return failed("vkCreateInstance", r);
    std::string missing;
// Looks up every name but remembers just the first one missing, for the error text.
#define KESTRO_VK_LOAD(name)                                                             \
    vk.name = reinterpret_cast<PFN_##name>(glfwGetInstanceProcAddress(instance, #name)); \
    if (vk.name == nullptr && missing.empty()) missing = #name;
    KESTRO_VK_INSTANCE(KESTRO_VK_LOAD)
#undef KESTRO_VK_LOAD
    if (!missing.empty()) {
        // The missing entry point may be this one, so it is tested before use.
        if (vk.vkDestroyInstance != nullptr) vk.vkDestroyInstance(instance, nullptr);
        // With the instance null again, stop finds nothing to release.
        instance = VK_NULL_HANDLE;
        return "the Vulkan driver lacks " + missing;
    }
    return kz::Done{};
}

// The device: the first with a graphics queue that presents to the window
// system and the swapchain extension, a GPU before a CPU one.
Status State::choose_device() {
    std::uint32_t device_count = 0;
    vk.vkEnumeratePhysicalDevices(instance, &device_count, nullptr);
    std::vector<VkPhysicalDevice> devices(device_count);
    vk.vkEnumeratePhysicalDevices(instance, &device_count, devices.data());
    // Starts below the lowest rank, so a CPU device, rank 0, can still be chosen when it is alone.
    int best_rank = -1;
    for (VkPhysicalDevice candidate : devices) {
        std::uint32_t ext_count = 0;
        vk.vkEnumerateDeviceExtensionProperties(candidate, nullptr, &ext_count, nullptr);
        std::vector<VkExtensionProperties> exts(ext_count);
        vk.vkEnumerateDeviceExtensionProperties(candidate, nullptr, &ext_count, exts.data());
        const bool swapchain = std::any_of(exts.begin(), exts.end(), [](const VkExtensionProperties& e) {
            return std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
        });
        // Both requirements are tested before the rank, so a fast device that cannot present does
        // not displace a slower one that can.
        if (!swapchain) continue;
        const std::optional<std::uint32_t> graphics = presenting_graphics_family(candidate);
        if (!graphics) continue;
        VkPhysicalDeviceProperties props{};
        vk.vkGetPhysicalDeviceProperties(candidate, &props);
        const int rank = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU     ? 3
                         : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ? 2
                         : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU            ? 0
                                                                                      : 1;
        // A strict comparison keeps the first of equals: for integrated, discrete, discrete the
        // ranks are 2, 3, 3 and the second device is taken.
        if (rank > best_rank) {
            best_rank = rank;
            physical = candidate;
            family = *graphics;
        }
    }
    if (physical == VK_NULL_HANDLE) return std::string("no Vulkan device can draw to the window");
    vk.vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    return kz::Done{};
}

// The first queue family of `candidate` that draws and presents to the
// window system.
std::optional<std::uint32_t> State::presenting_graphics_family(VkPhysicalDevice candidate) const {
    std::uint32_t family_count = 0;
    vk.vkGetPhysicalDeviceQueueFamilyProperties(candidate, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vk.vkGetPhysicalDeviceQueueFamilyProperties(candidate, &family_count, families.data());
    for (std::uint32_t i = 0; i < family_count; ++i) {
        // GLFW is asked because no surface exists yet when prepare runs. start repeats the
        // question for the actual window.
        const bool presents = glfwGetPhysicalDevicePresentationSupport(instance, candidate, i) == GLFW_TRUE;
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && presents) return i;
    }
    return std::nullopt;
}

// The logical device with one queue of the chosen family and the swapchain
// extension.
Status State::make_device() {
    const float priority = 1.0f;
    auto queue_info = vk_struct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queue_info.queueFamilyIndex = family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    // Offering the extension is not enough; it has to be enabled here before a swapchain can be
    // made.
    const char* device_extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    auto device_info = vk_struct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    device_info.queueCreateInfoCount = 1;
    device_info.pQueueCreateInfos = &queue_info;
    device_info.enabledExtensionCount = 1;
    device_info.ppEnabledExtensionNames = device_extensions;
    if (VkResult r = vk.vkCreateDevice(physical, &device_info, nullptr, &device); r != VK_SUCCESS)
        return failed("vkCreateDevice", r);
    // Index 0 is the single queue requested above. Drawing, uploads and presenting all go through
    // it.
    vk.vkGetDeviceQueue(device, family, 0, &queue);
    return kz::Done{};
}

// The textures' sampler (linear, clamped, no mipmaps), the layout of their
// descriptor sets and the pipeline's layout: one texture and the vertex
// transform as four push-constant floats.
Status State::make_layouts() {
    auto sampler_info = vk_struct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    sampler_info.magFilter = VK_FILTER_LINEAR;
    sampler_info.minFilter = VK_FILTER_LINEAR;
    sampler_info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    // Clamping keeps the filter from blending in pixels of the opposite edge at a texture's
    // border.
    sampler_info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler_info.maxLod = 0.0f;
    if (VkResult r = vk.vkCreateSampler(device, &sampler_info, nullptr, &sampler); r != VK_SUCCESS)
        return failed("vkCreateSampler", r);

    VkDescriptorSetLayoutBinding binding{};
    // The same binding that make_texture_parts writes to, where the zeroed structure leaves the
    // destination at 0.
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    auto set_info = vk_struct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    set_info.bindingCount = 1;
    set_info.pBindings = &binding;
    if (VkResult r = vk.vkCreateDescriptorSetLayout(device, &set_info, nullptr, &set_layout); r != VK_SUCCESS)
        return failed("vkCreateDescriptorSetLayout", r);
    // Sixteen bytes for the vertex stage: the x and y scale, then the x and y offset, as render
    // pushes them.
    VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, 4 * sizeof(float)};
    auto layout_info = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    layout_info.setLayoutCount = 1;
    layout_info.pSetLayouts = &set_layout;
    layout_info.pushConstantRangeCount = 1;
    layout_info.pPushConstantRanges = &push;
    if (VkResult r = vk.vkCreatePipelineLayout(device, &layout_info, nullptr, &pipeline_layout); r != VK_SUCCESS)
        return failed("vkCreatePipelineLayout", r);
    return kz::Done{};
}

// The command pool and, per frame in flight, its command buffer, its fence
// (made signalled, so the first wait returns) and its acquire semaphore.
Status State::make_frames() {
    // The reset flag lets render reuse one frame's command buffer while the other frame's is still
    // executing.
    auto pool_info = vk_struct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool_info.queueFamilyIndex = family;
    if (VkResult r = vk.vkCreateCommandPool(device, &pool_info, nullptr, &command_pool); r != VK_SUCCESS)
        return failed("vkCreateCommandPool", r);
    // Handles are stored in the frame as they are made, so a failure half way leaves them for stop
    // to destroy.
    for (Frame& frame : frames) {
        if (Status error = allocate_commands(frame.commands); !error.ok()) return error;
        auto fence = vk_struct<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (VkResult r = vk.vkCreateFence(device, &fence, nullptr, &frame.fence); r != VK_SUCCESS)
            return failed("vkCreateFence", r);
        auto sem = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        if (VkResult r = vk.vkCreateSemaphore(device, &sem, nullptr, &frame.acquired); r != VK_SUCCESS)
            return failed("vkCreateSemaphore", r);
    }
    return kz::Done{};
}

// Does the part that needs no window, so it can run ahead of start. Call it once per State, as a
// second run would overwrite the handles of the first. After a failure, stop releases what had
// been made.
Status VulkanRenderer::prepare() {
    if (!available()) return std::string("no Vulkan loader or driver was found");
    State& s = *state_;
    if (Status error = s.make_instance(); !error.ok()) return error;
    {
        std::lock_guard lock(s.mutex);
        s.alive = true;
    }
    // Each step builds on the one before: choosing sets the family, the device is made with it,
    // and the layouts and frames need the device. The loop stops at the first error.
    for (auto step : {&State::choose_device, &State::make_device, &State::make_layouts, &State::make_frames})
        if (Status error = (s.*step)(); !error.ok()) return error;
    return kz::Done{};
}

Status VulkanRenderer::start(GLFWwindow* window) {
    State& s = *state_;
    Vk& vk = s.vk;
    // An existing device shows that prepare has already run.
    if (s.device == VK_NULL_HANDLE) {
        if (Status error = prepare(); !error.ok()) return error;
    }
    if (VkResult r = glfwCreateWindowSurface(s.instance, window, nullptr, &s.surface); r != VK_SUCCESS)
        return failed("glfwCreateWindowSurface", r);

    // Presentation was checked for the window system in general; this checks the queue family
    // against this particular surface.
    VkBool32 presents = VK_FALSE;
    vk.vkGetPhysicalDeviceSurfaceSupportKHR(s.physical, s.family, s.surface, &presents);
    if (presents != VK_TRUE) return std::string("the Vulkan device cannot draw to the window");

    // The swapchain's format: 8-bit BGRA or RGBA without sRGB conversion, as
    // the OpenGL renderers write their colours.
    std::uint32_t format_count = 0;
    vk.vkGetPhysicalDeviceSurfaceFormatsKHR(s.physical, s.surface, &format_count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(format_count);
    vk.vkGetPhysicalDeviceSurfaceFormatsKHR(s.physical, s.surface, &format_count, formats.data());
    bool found = false;
    // The outer loop sets the preference, so BGRA wins even if the surface lists RGBA first.
    // `found` keeps the first match with its colour space.
    for (VkFormat wanted : {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}) {
        for (const VkSurfaceFormatKHR& f : formats)
            if (!found && f.format == wanted) {
                s.format = f;
                found = true;
            }
    }
    if (!found) return std::string("the window offers no 8-bit BGRA or RGBA images");

    VkAttachmentDescription attachment{};
    attachment.format = s.format.format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    // Each frame is cleared and drawn anew, so the previous content can be dropped through the
    // undefined initial layout.
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // The pass itself leaves the image ready to present; render's barriers for a picture start
    // from this layout and return to it.
    attachment.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    VkAttachmentReference color{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &color;
    VkSubpassDependency dependency{};
    // The submit waits for the acquired image at the colour output stage. This dependency holds
    // the pass's layout change back to the same stage, so it does not run before the image is
    // available.
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    auto pass_info = vk_struct<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    pass_info.attachmentCount = 1;
    pass_info.pAttachments = &attachment;
    pass_info.subpassCount = 1;
    pass_info.pSubpasses = &subpass;
    pass_info.dependencyCount = 1;
    pass_info.pDependencies = &dependency;
    // Depends on the format but not on the size, so the render pass and the pipeline outlive every
    // rebuild of the swapchain.
    if (VkResult r = vk.vkCreateRenderPass(s.device, &pass_info, nullptr, &s.render_pass); r != VK_SUCCESS)
        return failed("vkCreateRenderPass", r);

    // The one pipeline: the toolkit's vertices, blended with straight alpha,
    // viewport and scissor set per draw.
    const std::vector<std::uint32_t> vert_words = spirv_words(vulkan_vert_spirv());
    const std::vector<std::uint32_t> frag_words = spirv_words(vulkan_frag_spirv());
    // Null at first, so the clean-up after a failure skips a module that was not made.
    VkShaderModule modules[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    const std::vector<std::uint32_t>* words[2] = {&vert_words, &frag_words};
    for (int i = 0; i < 2; ++i) {
        auto module_info = vk_struct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
        module_info.codeSize = words[i]->size() * 4;
        module_info.pCode = words[i]->data();
        if (VkResult r = vk.vkCreateShaderModule(s.device, &module_info, nullptr, &modules[i]); r != VK_SUCCESS) {
            for (VkShaderModule m : modules)
                if (m != VK_NULL_HANDLE) vk.vkDestroyShaderModule(s.device, m, nullptr);
            return failed("vkCreateShaderModule", r);
        }
    }
    VkPipelineShaderStageCreateInfo stages[2]{};
    for (int i = 0; i < 2; ++i) {
        stages[i].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[i].stage = i == 0 ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[i].module = modules[i];
        stages[i].pName = "main";
    }
    // Stride and offsets are taken from ImDrawVert itself, so they follow its real layout.
    VkVertexInputBindingDescription vertex_binding{0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
    // Locations 0, 1 and 2 carry position, texture coordinate and colour. The four colour bytes
    // reach the shader as fractions from 0 to 1.
    VkVertexInputAttributeDescription attributes[3] = {
        {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<std::uint32_t>(offsetof(ImDrawVert, pos))},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<std::uint32_t>(offsetof(ImDrawVert, uv))},
        {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<std::uint32_t>(offsetof(ImDrawVert, col))},
    };
    auto vertex_input =
        vk_struct<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    vertex_input.vertexBindingDescriptionCount = 1;
    vertex_input.pVertexBindingDescriptions = &vertex_binding;
    vertex_input.vertexAttributeDescriptionCount = 3;
    vertex_input.pVertexAttributeDescriptions = attributes;
    auto assembly =
        vk_struct<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    auto viewport = vk_struct<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    // Only the counts are given; the values are dynamic state and set while recording.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    auto raster =
        vk_struct<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // ImGui does not promise one winding for its triangles, so culling could make shapes vanish.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    auto multisample =
        vk_struct<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState blend{};
    blend.blendEnable = VK_TRUE;
    // Colour becomes source x alpha + destination x (1 - alpha): white at alpha 0.25 over 0.4
    // gives 0.25 + 0.3 = 0.55. Alpha itself adds up with factor one: 0.25 over 0.5 gives 0.25 +
    // 0.375 = 0.625.
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
    blend.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    auto blending =
        vk_struct<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    blending.attachmentCount = 1;
    blending.pAttachments = &blend;
    // Left zeroed, which turns depth and stencil tests off; what is drawn later covers what was
    // drawn earlier.
    auto depth =
        vk_struct<VkPipelineDepthStencilStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    auto dynamic = vk_struct<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;
    auto pipeline_info = vk_struct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    pipeline_info.stageCount = 2;
    pipeline_info.pStages = stages;
    pipeline_info.pVertexInputState = &vertex_input;
    pipeline_info.pInputAssemblyState = &assembly;
    pipeline_info.pViewportState = &viewport;
    pipeline_info.pRasterizationState = &raster;
    pipeline_info.pMultisampleState = &multisample;
    pipeline_info.pDepthStencilState = &depth;
    pipeline_info.pColorBlendState = &blending;
    pipeline_info.pDynamicState = &dynamic;
    pipeline_info.layout = s.pipeline_layout;
    pipeline_info.renderPass = s.render_pass;
    const VkResult made =
        vk.vkCreateGraphicsPipelines(s.device, VK_NULL_HANDLE, 1, &pipeline_info, nullptr, &s.pipeline);
    // The pipeline no longer needs the modules once creation has returned, so they go before the
    // result is tested.
    for (VkShaderModule m : modules) vk.vkDestroyShaderModule(s.device, m, nullptr);
    if (made != VK_SUCCESS) return failed("vkCreateGraphicsPipelines", made);

    int width = 0, height = 0;
    // This is the size in pixels, which on scaled displays differs from the window size in screen
    // coordinates.
    glfwGetFramebufferSize(window, &width, &height);
    if (const Status error = s.make_swapchain(width, height); !error.ok()) return error;
    return kz::Done{};
}

// Needs the device and a current ImGui context, with the fonts already added. Calling it again
// replaces the atlas.
Status VulkanRenderer::upload_fonts() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // The atlas goes up as its one byte of coverage per pixel unless it
    // holds coloured glyphs: a quarter of the bytes to copy.
    const bool alpha_only = !io.Fonts->TexPixelsUseColors;
    if (alpha_only) {
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    } else {
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    // The old atlas goes to the garbage list here, where frames still drawing it keep it until
    // they finish.
    state_->fonts.reset();
    if (pixels != nullptr && width > 0 && height > 0)
        state_->fonts = state_->make_texture(state_, pixels, width, height, alpha_only);
    if (!state_->fonts) return std::string("the font texture could not be made");
    io.Fonts->SetTexID(state_->fonts->id());
    io.BackendRendererName = "kestro_vulkan";
    // Promises that render honours VtxOffset, which lets ImGui put more than 65536 vertices in one
    // list despite 16-bit indices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    return kz::Done{};
}

// Null stands for any failure, and the error text is dropped. Before the device exists it also
// returns null.
std::shared_ptr<const Texture> State::make_texture(const std::shared_ptr<State>& self, const std::uint8_t* pixels,
                                                   int width, int height, bool alpha_only) {
    if (device == VK_NULL_HANDLE) return nullptr;
    TextureParts parts;
    if (!make_texture_parts(pixels, width, height, alpha_only, parts).ok()) {
        // Freed without waiting, as no frame has been given this texture's id.
        free_texture(parts);
        return nullptr;
    }
    {
        // Registered before the object exists, because its destructor looks for the entry.
        std::lock_guard lock(mutex);
        live.emplace(parts.image, parts);
    }
    return std::make_shared<VulkanTexture>(self, parts, width, height);
}

std::shared_ptr<const Texture> VulkanRenderer::make_texture(const Image& image) {
    if (!holds_rgba(image)) return nullptr;
    return state_->make_texture(state_, image.rgba.data(), image.width, image.height, false);
}

// Waits for the slot's fence, acquires an image, records, submits, reads back if asked and
// presents. A result with `drawn` false is not an error: there was no area to draw on or the
// swapchain was outdated. `picture` asks for a copy of the pixels, and `finish` waits for the
// device before presenting.
kz::Result<RenderedFrame, std::string> VulkanRenderer::render(ImDrawData* data, int framebuffer_width,
                                                              int framebuffer_height, bool picture, bool finish) {
    State& s = *state_;
    const Vk& vk = s.vk;
    RenderedFrame result;
    result.drawn = false;
    // Without a frame to draw (minimised), the dropped textures go once the
    // frames in flight have finished.
    if (framebuffer_width <= 0 || framebuffer_height <= 0) {
        s.collect_garbage();
        return result;
    }
    if (s.rebuild || framebuffer_width != s.made_for_width || framebuffer_height != s.made_for_height) {
        if (Status made = s.make_swapchain(framebuffer_width, framebuffer_height); !made.ok())
            return std::move(made).error();
    }
    // The surface can still dictate an empty size although the framebuffer was reported as
    // positive.
    if (s.extent.width == 0 || s.extent.height == 0) return result;

    State::Frame& frame = s.frames[static_cast<std::size_t>(s.frame)];
    // Until this returns, the device may be reading the slot's commands and buffers. The fence is
    // not reset here but right before the submit; otherwise a return in between would leave it
    // unsignalled and the next wait would not end.
    vk.vkWaitForFences(s.device, 1, &frame.fence, VK_TRUE, UINT64_MAX);
    std::uint32_t index = 0;
    // `index` selects the image and what goes with it. It is independent of the frame slot and may
    // come in any order.
    VkResult r = vk.vkAcquireNextImageKHR(s.device, s.swapchain, UINT64_MAX, frame.acquired, VK_NULL_HANDLE, &index);
    // No image was acquired, so this frame is skipped and the next call makes a new swapchain.
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        s.rebuild = true;
        return result;
    }
    // The image was acquired and can be shown, so the frame goes on and the rebuild waits for the
    // next call.
    if (r == VK_SUBOPTIMAL_KHR) {
        s.rebuild = true;
    } else if (r != VK_SUCCESS) {
        return failed("vkAcquireNextImageKHR", r);
    }
    // The frame's vertices and indices, every list one after the other.
    std::size_t vertex_count = 0, index_count = 0;
    if (data != nullptr)
        for (int n = 0; n < data->CmdListsCount; ++n) {
            vertex_count += static_cast<std::size_t>(data->CmdLists[n]->VtxBuffer.Size);
            index_count += static_cast<std::size_t>(data->CmdLists[n]->IdxBuffer.Size);
        }
    // Buffers grow and do not shrink. Half is added as reserve, with at least 65536 bytes: a need
    // of 1000 bytes gets 65536, one of 100000 gets 150000. The old buffer can go at once because
    // the slot's fence has signalled.
    auto fit = [&](HostBuffer& buffer, VkDeviceSize size, VkBufferUsageFlags usage) -> Status {
        if (buffer.size >= size) return kz::Done{};
        s.free_buffer(buffer);
        return s.make_buffer(buffer, std::max<VkDeviceSize>(size + size / 2, 65536), usage);
    };
    if (vertex_count > 0) {
        Status fitted = fit(frame.vertices, vertex_count * sizeof(ImDrawVert), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
        if (fitted.ok()) fitted = fit(frame.indices, index_count * sizeof(ImDrawIdx), VK_BUFFER_USAGE_INDEX_BUFFER_BIT);
        if (!fitted.ok()) return std::move(fitted).error();
        auto* vertices = static_cast<ImDrawVert*>(frame.vertices.mapped);
        auto* indices = static_cast<ImDrawIdx*>(frame.indices.mapped);
        // The lists lie end to end in the two buffers; the draw loop below walks them in the same
        // order to find each one's start.
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            std::copy_n(list->VtxBuffer.Data, list->VtxBuffer.Size, vertices);
            std::copy_n(list->IdxBuffer.Data, list->IdxBuffer.Size, indices);
            vertices += list->VtxBuffer.Size;
            indices += list->IdxBuffer.Size;
        }
    }

    HostBuffer readback;
    if (picture) {
        const VkDeviceSize bytes = static_cast<VkDeviceSize>(s.extent.width) * s.extent.height * 4;
        // Failing to get the buffer costs the picture, not the frame: drawing goes on and the
        // result holds no picture.
        if (Status error = s.make_buffer(readback, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT); !error.ok()) {
            s.free_buffer(readback);
            picture = false;
        }
    }

    VkCommandBuffer commands = frame.commands;
    vk.vkResetCommandBuffer(commands, 0);
    s.begin_commands(commands);
    VkClearValue clear{};
    // Seen wherever the draw lists leave a pixel uncovered. The components are fractions from 0 to
    // 1.
    clear.color = {{12.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 180.0f / 255.0f}};
    auto pass = vk_struct<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    pass.renderPass = s.render_pass;
    pass.framebuffer = s.framebuffers[index];
    pass.renderArea.extent = s.extent;
    pass.clearValueCount = 1;
    pass.pClearValues = &clear;
    vk.vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
    // Vertices imply that `data` is not null, and the size test avoids dividing by zero below.
    // Without vertices the frame is still cleared and presented.
    if (vertex_count > 0 && data->DisplaySize.x > 0 && data->DisplaySize.y > 0) {
        vk.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline);
        const VkDeviceSize zero = 0;
        vk.vkCmdBindVertexBuffers(commands, 0, 1, &frame.vertices.buffer, &zero);
        // The width of an index follows ImGui's build setting.
        vk.vkCmdBindIndexBuffer(commands, frame.indices.buffer, 0,
                                sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
        const VkViewport view{0, 0, static_cast<float>(s.extent.width), static_cast<float>(s.extent.height), 0, 1};
        vk.vkCmdSetViewport(commands, 0, 1, &view);
        // Maps display coordinates to -1 to 1. For a width of 800 at position 0 the scale is
        // 0.0025 and the offset -1, so x 400 gives 0 and x 800 gives 1. At position 100 the offset
        // is -1.25, so x 100 gives -1. Vulkan's y points down like ImGui's, so nothing is flipped.
        const float scale[2] = {2.0f / data->DisplaySize.x, 2.0f / data->DisplaySize.y};
        const float transform[4] = {scale[0], scale[1], -1.0f - data->DisplayPos.x * scale[0],
                                    -1.0f - data->DisplayPos.y * scale[1]};
        vk.vkCmdPushConstants(commands, s.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof transform, transform);
        const ImVec2 origin = data->DisplayPos;
        const ImVec2 fb_scale = data->FramebufferScale;
        const float max_x = static_cast<float>(s.extent.width), max_y = static_cast<float>(s.extent.height);
        std::uint32_t vertex_base = 0, index_base = 0;
        VkDescriptorSet bound = VK_NULL_HANDLE;
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                // The reset callback is a marker value and not a function, so it must not be
                // called. Other callbacks run while the commands are being recorded.
                if (cmd.UserCallback != nullptr) {
                    if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                    continue;
                }
                // ClipRect holds left, top, right and bottom in display coordinates. A left edge
                // of 110 with origin 100 and scale 2 becomes pixel 20. Clamping is required
                // because Vulkan rejects negative scissor offsets.
                const float x0 = std::clamp((cmd.ClipRect.x - origin.x) * fb_scale.x, 0.0f, max_x);
                const float y0 = std::clamp((cmd.ClipRect.y - origin.y) * fb_scale.y, 0.0f, max_y);
                const float x1 = std::clamp((cmd.ClipRect.z - origin.x) * fb_scale.x, 0.0f, max_x);
                const float y1 = std::clamp((cmd.ClipRect.w - origin.y) * fb_scale.y, 0.0f, max_y);
                const auto set = reinterpret_cast<VkDescriptorSet>(cmd.GetTexID());
                // Skips draws that are clipped away entirely and those without a texture.
                if (x1 <= x0 || y1 <= y0 || set == VK_NULL_HANDLE) continue;
                const VkRect2D scissor{{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)},
                                       {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
                vk.vkCmdSetScissor(commands, 0, 1, &scissor);
                // Neighbouring commands often share the font atlas, so binding on change alone
                // saves most of the calls.
                if (set != bound) {
                    vk.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline_layout, 0, 1, &set,
                                               0, nullptr);
                    bound = set;
                }
                // Offsets within a list are shifted by the lists before it. After a first list of
                // 400 vertices and 600 indices, a command with IdxOffset 30 and VtxOffset 0 starts
                // at index 630 and adds 400 to each index it reads.
                vk.vkCmdDrawIndexed(commands, cmd.ElemCount, 1, index_base + cmd.IdxOffset,
                                    static_cast<std::int32_t>(vertex_base + cmd.VtxOffset), 0);
            }
            // Advanced by the full list, whether or not its commands were skipped, to stay in step
            // with the copy above.
            vertex_base += static_cast<std::uint32_t>(list->VtxBuffer.Size);
            index_base += static_cast<std::uint32_t>(list->IdxBuffer.Size);
        }
    }
    vk.vkCmdEndRenderPass(commands);
    const VkImage image = s.images[index];
    if (picture) {
        // The copy waits for the drawing to finish, and the image changes to a layout that can be
        // copied from.
        image_barrier(vk, commands, image, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                      VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {s.extent.width, s.extent.height, 1};
        vk.vkCmdCopyImageToBuffer(commands, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback.buffer, 1, &region);
        // Presenting requires this layout, so the image has to be brought back.
        image_barrier(vk, commands, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                      VK_ACCESS_TRANSFER_READ_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
                      VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
        // Waiting on the fence alone does not make the copied bytes visible to the processor; this
        // barrier does.
        auto to_host = vk_struct<VkBufferMemoryBarrier>(VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER);
        to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        to_host.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_host.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        to_host.buffer = readback.buffer;
        to_host.size = VK_WHOLE_SIZE;
        vk.vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                                &to_host, 0, nullptr);
    }
    vk.vkEndCommandBuffer(commands);

    // Only writing colour has to wait for the image, so vertex work may begin before it is
    // available.
    const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    auto submit = vk_struct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &frame.acquired;
    submit.pWaitDstStageMask = &wait_stage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &s.drawn[index];
    // Reset as late as possible, since from here on only a successful submit will signal it again.
    vk.vkResetFences(s.device, 1, &frame.fence);
    if (r = vk.vkQueueSubmit(s.queue, 1, &submit, frame.fence); r != VK_SUCCESS) {
        s.free_buffer(readback);
        return failed("vkQueueSubmit", r);
    }
    // A texture dropped while the frame was built may still be drawn by it
    // (a page replaced by an action after its figures were drawn), so the
    // dropped textures go once this frame, too, has finished.
    s.collect_garbage();
    // The copy has to be complete before the mapped bytes are read. For `finish` the wait is the
    // whole purpose.
    if (picture || finish) vk.vkWaitForFences(s.device, 1, &frame.fence, VK_TRUE, UINT64_MAX);
    if (picture) {
        // The image's bytes as opaque RGBA, whichever of BGRA or RGBA it holds.
        auto shot = std::make_shared<Image>();
        shot->width = static_cast<int>(s.extent.width);
        shot->height = static_cast<int>(s.extent.height);
        shot->rgba.resize(static_cast<std::size_t>(s.extent.width) * s.extent.height * 4);
        const auto* bytes = static_cast<const std::uint8_t*>(readback.mapped);
        const bool bgra = s.format.format == VK_FORMAT_B8G8R8A8_UNORM;
        // Red and blue change places for BGRA: the bytes 10, 20, 30 become 30, 20, 10. Alpha is
        // set to 255 because the image's own may be lower, as the clear colour's is.
        for (std::size_t p = 0; p < shot->rgba.size(); p += 4) {
            shot->rgba[p] = bytes[p + (bgra ? 2 : 0)];
            shot->rgba[p + 1] = bytes[p + 1];
            shot->rgba[p + 2] = bytes[p + (bgra ? 0 : 2)];
            shot->rgba[p + 3] = 255;
        }
        result.picture = std::move(shot);
        // The fence wait above has ended the device's use of it.
        s.free_buffer(readback);
    }

    auto present = vk_struct<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    present.waitSemaphoreCount = 1;
    // Holds the display back until the drawing commands have finished.
    present.pWaitSemaphores = &s.drawn[index];
    present.swapchainCount = 1;
    present.pSwapchains = &s.swapchain;
    present.pImageIndices = &index;
    r = vk.vkQueuePresentKHR(s.queue, &present);
    // Moves on even if presenting failed, because the slot's commands were submitted.
    s.frame = (s.frame + 1) % kFramesInFlight;
    result.drawn = true;
    // In both cases the frame counts as drawn, and the next call makes a new swapchain.
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
        s.rebuild = true;
    } else if (r != VK_SUCCESS) {
        return failed("vkQueuePresentKHR", r);
    }
    return result;
}

void VulkanRenderer::stop() {
    State& s = *state_;
    // Makes a repeated call, or one before prepare, do nothing.
    if (s.instance == VK_NULL_HANDLE) return;
    const Vk& vk = s.vk;
    // Dropped while `alive` is still true, so its parts pass through the garbage list. It must
    // come before the lock below, which the texture's destructor takes as well.
    s.fonts.reset();
    // The ImGui context may have been destroyed before the renderer.
    if (ImGui::GetCurrentContext() != nullptr) ImGui::GetIO().Fonts->SetTexID(nullptr);
    if (s.device != VK_NULL_HANDLE) {
        vk.vkDeviceWaitIdle(s.device);
        std::vector<TextureParts> parts;
        {
            std::lock_guard lock(s.mutex);
            // Changed under the same lock that empties the lists, so a texture dropped at this
            // moment is either in them or finds `alive` false, and its parts are freed once.
            s.alive = false;
            parts.swap(s.garbage);
            // Textures still held elsewhere lose their device parts here; their objects remain,
            // but their ids are no longer valid.
            for (const auto& [image, held] : s.live) parts.push_back(held);
            s.live.clear();
        }
        // Done while the descriptor pools still exist, as each set is returned to its pool.
        for (const TextureParts& p : parts) s.free_texture(p);
        s.free_swapchain_images();
        if (s.swapchain != VK_NULL_HANDLE) vk.vkDestroySwapchainKHR(s.device, s.swapchain, nullptr);
        for (State::Frame& frame : s.frames) {
            s.free_buffer(frame.vertices);
            s.free_buffer(frame.indices);
            if (frame.fence != VK_NULL_HANDLE) vk.vkDestroyFence(s.device, frame.fence, nullptr);
            if (frame.acquired != VK_NULL_HANDLE) vk.vkDestroySemaphore(s.device, frame.acquired, nullptr);
        }
        // Destroying the pool also frees the command buffers of the frames.
        if (s.command_pool != VK_NULL_HANDLE) vk.vkDestroyCommandPool(s.device, s.command_pool, nullptr);
        for (const auto& [pool, used] : s.descriptor_pools) vk.vkDestroyDescriptorPool(s.device, pool, nullptr);
        if (s.pipeline != VK_NULL_HANDLE) vk.vkDestroyPipeline(s.device, s.pipeline, nullptr);
        if (s.pipeline_layout != VK_NULL_HANDLE) vk.vkDestroyPipelineLayout(s.device, s.pipeline_layout, nullptr);
        if (s.set_layout != VK_NULL_HANDLE) vk.vkDestroyDescriptorSetLayout(s.device, s.set_layout, nullptr);
        if (s.sampler != VK_NULL_HANDLE) vk.vkDestroySampler(s.device, s.sampler, nullptr);
        if (s.render_pass != VK_NULL_HANDLE) vk.vkDestroyRenderPass(s.device, s.render_pass, nullptr);
        // Comes after everything that was made from the device.
        vk.vkDestroyDevice(s.device, nullptr);
    } else {
        // Without a device no texture can have been made, so there are no handles to free.
        std::lock_guard lock(s.mutex);
        s.alive = false;
        s.garbage.clear();
        s.live.clear();
    }
    // The swapchain on this surface is gone by now, and the instance has to outlive the surface.
    if (s.surface != VK_NULL_HANDLE) vk.vkDestroySurfaceKHR(s.instance, s.surface, nullptr);
    vk.vkDestroyInstance(s.instance, nullptr);
    // A fresh state for a later start; textures still held keep the old one.
    state_ = std::make_shared<State>();
}

}  // namespace kestro
