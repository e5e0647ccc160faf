#version 330 core
// North arrow: a quad placed and turned on screen. The picture's top row is at v = 0, so the quad
// shows it upside down; the render pass turns the quad by the camera direction less 270 degrees
// (-180 for the default camera), which sets the arrow towards the matrix's north.
layout(location = 0) in vec2 corner;

uniform mat4 transformationMatrix;

out vec2 vTexCoord;

void main()
{
    gl_Position = transformationMatrix * vec4(corner, 0.0, 1.0);
    vTexCoord = vec2(0.5 + 0.5 * corner.x, 0.5 + 0.5 * corner.y);
}
