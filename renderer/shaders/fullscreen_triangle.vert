#version 450
// A triangle covering the whole viewport, made from the vertex index alone:
// draw it with three vertices and no vertex buffer.
void main() {
    vec2 uv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
