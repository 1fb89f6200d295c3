shader_type spatial;
render_mode blend_mix, depth_draw_alpha_prepass, cull_disabled, diffuse_burley, specular_schlick_ggx;
uniform vec4 albedo : hint_color = vec4(1.0);
uniform mat4 extra;
uniform samplerCube sky;
void vertex() { VERTEX += NORMAL * sin(TIME) * 0.01; UV = UV * 2.0; }
void fragment() {
	ALBEDO = albedo.rgb * texture(sky, NORMAL).rgb;
	ALPHA = albedo.a;
	NORMALMAP_DEPTH = 1.0;
	RIM_TINT = 0.5;
	vec3 t = TANGENT + BINORMAL;
	EMISSION = (extra * vec4(t, 1.0)).xyz;
}
void light() { DIFFUSE_LIGHT += LIGHT_COLOR * ATTENUATION * max(dot(NORMAL, LIGHT), 0.0); }
