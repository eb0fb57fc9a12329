// The program's own OpenGL ES 3 renderer of the toolkit's draw data (the
// toolkit's prebuilt back end speaks desktop OpenGL only).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstddef>

#include "gl.h"

namespace kestro {

// Turns ImGui's draw lists into OpenGL ES 3 calls made through a table of entry points.
// load_gl_functions fills that table and comes first, with the context current; Gles3Renderer
// keeps only a reference to it, so the table must outlive the renderer. start builds the program,
// vertex layout and font texture and leaves their names in the members, render refills the two
// buffers for each draw list and draws its commands, and stop deletes the objects while the
// context is still current. Loading and starting report failure as text.
kz::Result<kz::Done, std::string> load_gl_functions(GlFunctions& gl) {
    std::string missing;
    auto load = [&missing](auto& slot, const char* name) {
        // decltype(slot) is a reference type, so the reference is removed to get the function
        // pointer type that GLFW's generic pointer is cast to.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(glfwGetProcAddress(name));
        // Only the first missing name is kept, but loading goes on, so every slot is assigned.
        // Without a current context GLFW returns null and the error names glGetError.
        if (slot == nullptr && missing.empty()) missing = name;
    };
    load(gl.GetError, "glGetError");
    load(gl.GetString, "glGetString");
    load(gl.Viewport, "glViewport");
    load(gl.ClearColor, "glClearColor");
    load(gl.Clear, "glClear");
    load(gl.ReadPixels, "glReadPixels");
    load(gl.PixelStorei, "glPixelStorei");
    load(gl.Finish, "glFinish");
    load(gl.Enable, "glEnable");
    load(gl.Disable, "glDisable");
    load(gl.BlendEquation, "glBlendEquation");
    load(gl.BlendFuncSeparate, "glBlendFuncSeparate");
    load(gl.Scissor, "glScissor");
    load(gl.GenTextures, "glGenTextures");
    load(gl.DeleteTextures, "glDeleteTextures");
    load(gl.BindTexture, "glBindTexture");
    load(gl.TexParameteri, "glTexParameteri");
    load(gl.TexImage2D, "glTexImage2D");
    load(gl.ActiveTexture, "glActiveTexture");
    load(gl.CreateShader, "glCreateShader");
    load(gl.ShaderSource, "glShaderSource");
    load(gl.CompileShader, "glCompileShader");
    load(gl.GetShaderiv, "glGetShaderiv");
    load(gl.GetShaderInfoLog, "glGetShaderInfoLog");
    load(gl.DeleteShader, "glDeleteShader");
    load(gl.CreateProgram, "glCreateProgram");
    load(gl.AttachShader, "glAttachShader");
    load(gl.LinkProgram, "glLinkProgram");
    load(gl.GetProgramiv, "glGetProgramiv");
    load(gl.GetProgramInfoLog, "glGetProgramInfoLog");
    load(gl.DeleteProgram, "glDeleteProgram");
    load(gl.UseProgram, "glUseProgram");
    load(gl.GetUniformLocation, "glGetUniformLocation");
    load(gl.GetAttribLocation, "glGetAttribLocation");
    load(gl.Uniform1i, "glUniform1i");
    load(gl.UniformMatrix4fv, "glUniformMatrix4fv");
    load(gl.GenBuffers, "glGenBuffers");
    load(gl.DeleteBuffers, "glDeleteBuffers");
    load(gl.BindBuffer, "glBindBuffer");
    load(gl.BufferData, "glBufferData");
    load(gl.GenVertexArrays, "glGenVertexArrays");
    load(gl.DeleteVertexArrays, "glDeleteVertexArrays");
    load(gl.BindVertexArray, "glBindVertexArray");
    load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray");
    load(gl.VertexAttribPointer, "glVertexAttribPointer");
    load(gl.DrawElements, "glDrawElements");
    if (!missing.empty()) return "the OpenGL context lacks " + missing;
    return kz::Done{};
}

// Can be used without the renderer class. The caller owns the returned name and has to delete it.
GLuint upload_rgba_texture(const GlFunctions& gl, int width, int height, const void* rgba) {
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter expects mipmaps. As only level 0 is uploaded, the texture would
    // be incomplete without this setting.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // States that rows follow each other without padding, whatever alignment was set before. It is
    // context state and stays set afterwards.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return name;
}

namespace {

// GLSL ES requires the #version directive at the very start, so the raw string must not begin with
// a line break.
constexpr const char* kVertexShader = R"(#version 300 es
precision highp float;
uniform mat4 projection;
in vec2 position;
in vec2 uv;
in vec4 color;
out vec2 frag_uv;
out vec4 frag_color;
void main() {
    frag_uv = uv;
    frag_color = color;
    gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// Multiplies the vertex colour by the texel. The precision line is needed because fragment shaders
// in GLSL ES have no default precision for float.
constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D sampler;
in vec2 frag_uv;
in vec4 frag_color;
layout(location = 0) out vec4 out_color;
void main() {
    out_color = frag_color * texture(sampler, frag_uv);
}
)";

}  // namespace

// Stops at the first failed stage and returns the reason. Objects made by then stay in the
// members, so stop can delete them after a failed start too.
kz::Result<kz::Done, std::string> Gles3Renderer::start() {
    // Returns the shader's name even when compiling failed, so that the caller can delete both. If
    // both fail, the fragment shader's message replaces the vertex shader's.
    auto compile = [this](GLenum kind, const char* source, std::string& error) -> GLuint {
        const GLuint shader = gl_.CreateShader(kind);
        gl_.ShaderSource(shader, 1, &source, nullptr);
        gl_.CompileShader(shader);
        GLint ok = 0;
        gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == 0) {
            char log[512] = {};
            gl_.GetShaderInfoLog(shader, sizeof log, nullptr, log);
            error = std::string("a shader did not compile: ") + log;
        }
        return shader;
    };
    std::string error;
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, error);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!error.empty()) {
        gl_.DeleteShader(vertex);
        gl_.DeleteShader(fragment);
        return error;
    }
    program_ = gl_.CreateProgram();
    gl_.AttachShader(program_, vertex);
    gl_.AttachShader(program_, fragment);
    gl_.LinkProgram(program_);
    // The linked program no longer needs the shader names. GL keeps attached shaders until the
    // program itself is deleted.
    gl_.DeleteShader(vertex);
    gl_.DeleteShader(fragment);
    GLint linked = 0;
    gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked == 0) return std::string("the shader program did not link");
    projection_ = gl_.GetUniformLocation(program_, "projection");
    sampler_ = gl_.GetUniformLocation(program_, "sampler");

    gl_.GenVertexArrays(1, &vao_);
    gl_.GenBuffers(1, &vbo_);
    gl_.GenBuffers(1, &ibo_);
    // The vertex array has to be bound first: it records the index buffer's binding and the
    // attribute setup that follow, and render gets them back with one bind.
    gl_.BindVertexArray(vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto position = static_cast<GLuint>(gl_.GetAttribLocation(program_, "position"));
    const auto uv = static_cast<GLuint>(gl_.GetAttribLocation(program_, "uv"));
    const auto color = static_cast<GLuint>(gl_.GetAttribLocation(program_, "color"));
    gl_.EnableVertexAttribArray(position);
    gl_.EnableVertexAttribArray(uv);
    gl_.EnableVertexAttribArray(color);
    // Each pointer call also captures the buffer now bound to GL_ARRAY_BUFFER, so vbo_ must be
    // bound before it. The offsets follow ImDrawVert's own layout.
    gl_.VertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                            reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    gl_.VertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                            reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    // The colour is four bytes; GL_TRUE scales them to 0 to 1, so 255 reaches the shader as 1.0.
    gl_.VertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                            reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
    gl_.BindVertexArray(0);

    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // The pixels belong to the font atlas and must not be freed here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    font_texture_ = upload_rgba_texture(gl_, width, height, pixels);
    // The texture's name is widened into ImGui's id type. render casts it back for each command,
    // so any other texture passed to ImGui must be stored in the same way.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_texture_)));
    io.BackendRendererName = "kestro_gles3";
    // GL keeps an error flag until it is read, so this one check covers the calls above, as well
    // as an error left over from before start.
    if (gl_.GetError() != GL_NO_ERROR) return std::string("the renderer could not make its objects");
    return kz::Done{};
}

void Gles3Renderer::render(ImDrawData* data, int framebuffer_width, int framebuffer_height) {
    if (data == nullptr || framebuffer_width <= 0 || framebuffer_height <= 0) return;
    // The state is set anew in each frame, as other GL code on the same context may have changed
    // it.
    gl_.Enable(GL_BLEND);
    gl_.BlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1 gives 0.5
    // + 1 * 0.5 = 1. With the colour factors it would be 0.25 + 0.5 = 0.75.
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_STENCIL_TEST);
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.Viewport(0, 0, framebuffer_width, framebuffer_height);
    const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
    const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
    // Column by column, this maps the display's left and right to -1 and 1, and its top and bottom
    // to 1 and -1. For 800 x 600 at the origin, x = 200 becomes 200 * 0.0025 - 1 = -0.5 and y =
    // 150 becomes 1 - 0.5 = 0.5.
    const float projection[16] = {2.0f / (r - l),    0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
                                  (t + b) / (b - t), 0, 1};
    gl_.UseProgram(program_);
    gl_.Uniform1i(sampler_, 0);
    gl_.UniformMatrix4fv(projection_, 1, GL_FALSE, projection);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindVertexArray(vao_);
    // The vertex array does not record this binding, yet the uploads below go to whichever buffer
    // is bound here.
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const ImVec2 scale = data->FramebufferScale;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // A list's indices refer to its own vertices, so both buffers are replaced together before
        // its commands are drawn.
        gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                       list->VtxBuffer.Data, GL_STREAM_DRAW);
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                       list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                // ImDrawCallback_ResetRenderState is a marker value and not a function, so it must
                // never be called. Callback commands draw no triangles here.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - l) * scale.x, y0 = (cmd.ClipRect.y - t) * scale.y;
            const float x1 = (cmd.ClipRect.z - l) * scale.x, y1 = (cmd.ClipRect.w - t) * scale.y;
            // Skips empty rectangles; a negative width or height would also be an error in
            // glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            // Clip rectangles count down from the top, the scissor up from the bottom. At scale 2
            // and a framebuffer height of 1200, a clip from (10, 20) to (110, 70) becomes x 20, y
            // 1200 - 140 = 1060, width 200, height 100.
            gl_.Scissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(framebuffer_height) - y1),
                        static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            gl_.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
            // The index type follows the size of ImDrawIdx, and the offset is in bytes: an
            // IdxOffset of 300 with two-byte indices starts at byte 600.
            gl_.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                             sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
        }
    }
    gl_.BindVertexArray(0);
    // glClear obeys the scissor, so leaving it on would limit a later clear to the last command's
    // rectangle.
    gl_.Disable(GL_SCISSOR_TEST);
}

// Skips names that are 0 and zeroes them all afterwards, so it may follow a partial start or be
// called twice. It still needs a live ImGui context for the atlas.
void Gles3Renderer::stop() {
    if (font_texture_ != 0) gl_.DeleteTextures(1, &font_texture_);
    if (vbo_ != 0) gl_.DeleteBuffers(1, &vbo_);
    if (ibo_ != 0) gl_.DeleteBuffers(1, &ibo_);
    if (vao_ != 0) gl_.DeleteVertexArrays(1, &vao_);
    if (program_ != 0) gl_.DeleteProgram(program_);
    font_texture_ = vbo_ = ibo_ = vao_ = program_ = 0;
    // The atlas would otherwise keep the name of a deleted texture.
    ImGui::GetIO().Fonts->SetTexID(nullptr);
}

}  // namespace kestro
