// SVG text to straight RGBA pixels.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>

#include "kz/raster.h"
#include "kz/raster/unpremultiply.h"

namespace kz {

namespace {

// The calling thread's canvas, kept between drawings of the same size: a
// fresh image surface costs an allocation and a page fault per page, where
// clearing a kept one is a single pass over memory. The clear gives the
// zeros a new surface starts with, so the drawing is the same.
class ThreadCanvas {
public:
    ThreadCanvas() = default;
    ThreadCanvas(const ThreadCanvas&) = delete;
    ThreadCanvas& operator=(const ThreadCanvas&) = delete;
    ~ThreadCanvas() { release(); }

    // A cleared ARGB32 surface of the size; nullptr when cairo fails.
    cairo_surface_t* cleared(std::uint32_t width, std::uint32_t height) {
        if (!surface_ || width != width_ || height != height_) {
            release();
            surface_ =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
            if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
                release();
                return nullptr;
            }
            width_ = width, height_ = height;
            return surface_;  // new surfaces start cleared
        }
        cairo_surface_flush(surface_);
        std::memset(cairo_image_surface_get_data(surface_), 0,
                    static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) * height);
        cairo_surface_mark_dirty(surface_);
        return surface_;
    }

    // Drops the surface, after a failed drawing may have left it unusable.
    void release() {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = nullptr;
        width_ = height_ = 0;
    }

private:
    cairo_surface_t* surface_ = nullptr;
    std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace

std::array<std::uint8_t, 4> RasterImage::pixel(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::uint32_t pixel_extent(float size, float scale) {
    const float v = std::ceil(size * scale);
    if (!(v >= 1.0f)) return 1;
    if (v >= 4096.0f) return 4096;
    return static_cast<std::uint32_t>(v);
}

std::optional<RasterImage> render_svg(std::string_view svg, float scale, const FontDatabase& fonts) {
    if (svg.empty() || !fonts.error.empty() || !fonts.config) return std::nullopt;
    bind_font_database(fonts);

    // From data, with no base file: references to other files load nothing.
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        g_clear_error(&error);
        return std::nullopt;
    }
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean has_viewbox = FALSE;
        RsvgRectangle viewbox{0, 0, 0, 0};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &has_viewbox, &viewbox);
        w = has_viewbox ? viewbox.width : 0;
        h = has_viewbox ? viewbox.height : 0;
    }
    RasterImage image;
    image.svg_size = {static_cast<float>(w), static_cast<float>(h)};
    image.width = pixel_extent(image.svg_size[0], scale);
    image.height = pixel_extent(image.svg_size[1], scale);

    thread_local ThreadCanvas canvas;
    cairo_surface_t* surface = canvas.cleared(image.width, image.height);
    if (!surface) {
        g_object_unref(handle);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const RsvgRectangle viewport{0, 0, w, h};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    g_clear_error(&error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        canvas.release();
        return std::nullopt;
    }

    // Cairo's ARGB32 is premultiplied and native-endian 0xAARRGGBB.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    std::uint8_t* out = image.rgba.data();
    const std::uint8_t* straight = raster_detail::unpremultiply_table().values.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::uint32_t x = 0; x < image.width; ++x, out += 4) {
            std::uint32_t p = 0;
            std::memcpy(&p, row + 4 * static_cast<std::size_t>(x), 4);
            const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (a == 255) {
                out[0] = static_cast<std::uint8_t>(r), out[1] = static_cast<std::uint8_t>(g);
                out[2] = static_cast<std::uint8_t>(b), out[3] = 255;
            } else if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
            } else {
                const std::uint8_t* row_of_a = straight + 256 * a;
                out[0] = row_of_a[r], out[1] = row_of_a[g], out[2] = row_of_a[b];
                out[3] = static_cast<std::uint8_t>(a);
            }
        }
    }
    return image;
}

}  // namespace kz
