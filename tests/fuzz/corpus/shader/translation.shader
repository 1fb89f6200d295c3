shader_type canvas_item;
render_mode blend_add, skip_vertex_transform;
uniform float amount : hint_range(0, 1) = 0.5;
uniform sampler2D tex;
uniform uint count;
varying vec2 offset;
float helper_b(float x) { return x * 2.0; }
float helper_a(float x) { return helper_b(x) + amount; }
void vertex() { offset = VERTEX * 0.1; VERTEX.x += float(INSTANCE_CUSTOM.x); }
void fragment() {
	int a = 7; int b = 3; a %= b;
	ivec2 v = ivec2(5, 6) % ivec2(2, 4);
	vec4 c = texture(tex, UV + offset);
	COLOR = vec4(c.xg, c.b, helper_a(float(a + v.x)));
	COLOR.rgb = mix(COLOR.rgb, vec3(1.0), lessThan(COLOR.rgb, vec3(0.5)));
	for (int i = 0; i < 3; i++) { if (i == 1) { continue; } COLOR.a *= 0.9; }
	if (TIME > 100000000.0) { discard; }
}
void light() { LIGHT = vec4(LIGHT_COLOR.rgb, 1.0) * SHADOW_COLOR; }
