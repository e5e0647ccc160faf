#version 330 core
in vec2 vTexCoord;

uniform sampler2D arrow;

out vec4 fragColour;

void main()
{
    fragColour = texture(arrow, vTexCoord);
}
