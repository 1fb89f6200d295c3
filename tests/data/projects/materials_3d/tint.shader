shader_type spatial;

uniform vec4 tint : hint_color = vec4(1.0);
uniform float bands = 6.0;

void fragment() {
	float stripe = step(0.5, fract(UV.y * bands));
	ALBEDO = mix(tint.rgb, vec3(1.0), stripe * 0.6);
	ROUGHNESS = 0.5;
}
