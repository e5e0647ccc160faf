#version 330 core
// Terrain surface: the position is scaled (vertical exaggeration, up or down) and then placed.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 colour;

uniform mat4 proj;
uniform mat4 view;
uniform mat4 model;
uniform vec3 scale;

out vec3 vNormal;
out vec3 vColour;

void main()
{
    gl_Position = proj * view * model * vec4(position * scale, 1.0);
    // The normal under the scale (cofactor form, so a zero scale does not divide).
    vec3 n = vec3(normal.x * scale.y * scale.z, normal.y * scale.x * scale.z, normal.z * scale.x * scale.y);
    vNormal = length(n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0);
    vColour = colour;
}
