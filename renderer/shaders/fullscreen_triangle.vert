#version 450
// A triangle covering the whole viewport, made from the vertex index alone:
// draw it with three vertices and no vertex buffer. The texture coordinate
// runs from (0, 0) at the viewport's top left to (1, 1) at its bottom right.
layout(location = 0) out vec2 TEXCOORD0;
void main() {
    vec2 uv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    TEXCOORD0 = uv;
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
