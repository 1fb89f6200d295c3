shader_type spatial;
void fragment() {
	float x = ((((1.0 + -2.0) * 3e-2) / 2f) - .5);
	vec4 v = vec4(x);
	v.xy = v.zw;
	ALBEDO = v.rgb;
}
