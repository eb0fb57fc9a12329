#version 450
// The toolkit's vertices in points, mapped to clip space by a scale and a
// translation; Vulkan's clip space already has y pointing down.
layout(push_constant) uniform Transform {
    vec2 scale;
    vec2 translate;
} transform;
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 0) out vec4 frag_color;
layout(location = 1) out vec2 frag_uv;
void main() {
    frag_color = color;
    frag_uv = uv;
    gl_Position = vec4(position * transform.scale + transform.translate, 0.0, 1.0);
}
