// A lit surface.
shader_type spatial;
render_mode cull_disabled, diffuse_burley, specular_schlick_ggx;

uniform sampler2D albedo_tex : hint_albedo;
uniform sampler2D normal_tex : hint_normal;
uniform float roughness : hint_range(0, 1) = 0.5;
uniform int steps : hint_range(1, 8) = 4;
uniform mat4 extra;
varying flat vec3 world_pos;

float sum(in float a, out float b, inout float c) {
	b = a * 2.0;
	c += b;
	return a + b + c;
}

void vertex() {
	world_pos = (WORLD_MATRIX * vec4(VERTEX, 1.0)).xyz;
	for (int i = 0; i < 4; i++) {
		if (i == 2) continue;
		VERTEX.y += float(i) * 0.1;
	}
}

void fragment() {
	float b;
	float c = 1.0;
	float s = sum(1.0, b, c);
	ALBEDO = texture(albedo_tex, UV).rgb * s;
	NORMALMAP = texture(normal_tex, UV).xyz;
	ROUGHNESS = roughness;
	mat3 m = mat3(1.0);
	ivec3 iv = ivec3(1, 2, 3) % 2 & ivec3(7);
	bool f = FRONT_FACING ? true : false;
	while (f) { f = !f; }
	EMISSION = m[1] * vec3(float(iv.x));
}

void light() {
	DIFFUSE_LIGHT += clamp(dot(NORMAL, LIGHT), 0.0, 1.0) * ATTENUATION * ALBEDO;
	SPECULAR_LIGHT = vec3(pow(max(dot(reflect(-LIGHT, NORMAL), VIEW), 0.0), 16.0));
}
