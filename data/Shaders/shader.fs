#version 330 core
// Terrain surface: the range colour (or a fixed grey), lit from one direction when asked.
in vec3 vNormal;
in vec3 vColour;

uniform int useColor;
uniform int useLighting;
uniform vec3 lightPos;
uniform vec3 lightColor;

out vec4 fragColour;

void main()
{
    vec3 base = useColor == 1 ? vColour : vec3(0.75, 0.75, 0.75);
    if (useLighting == 1) {
        float diffuse = abs(dot(normalize(vNormal), normalize(lightPos)));
        base = base * (0.25 + 0.75 * diffuse * lightColor);
    }
    fragColour = vec4(base, 1.0);
}
