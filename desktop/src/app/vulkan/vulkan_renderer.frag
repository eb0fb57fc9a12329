#version 450
// The vertex colour times the texture (the font atlas or a figure).
layout(set = 0, binding = 0) uniform sampler2D image;
layout(location = 0) in vec4 frag_color;
layout(location = 1) in vec2 frag_uv;
layout(location = 0) out vec4 out_color;
void main() {
    out_color = frag_color * texture(image, frag_uv);
}
