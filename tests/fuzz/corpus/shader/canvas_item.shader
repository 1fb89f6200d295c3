shader_type canvas_item;
render_mode blend_mix, unshaded;

uniform vec4 tint : hint_color = vec4(1.0, 0.5, 0.25, 1.0);
uniform float speed : hint_range(0.0, 10.0, 0.5) = 1;
uniform sampler2D noise : hint_black;
varying vec2 wave;

vec2 offset(vec2 uv, float t) {
	return uv + vec2(sin(t + uv.y * 10.0), cos(t)) * 0.01;
}

void vertex() {
	wave = vec2(sin(TIME * speed), 0.0);
	VERTEX += wave * 4.0;
}

void fragment() {
	vec4 c = texture(TEXTURE, offset(UV, TIME));
	if (c.a < 0.1) {
		discard;
	}
	COLOR = c * tint * texture(noise, SCREEN_UV).r;
}

void light() {
	LIGHT = LIGHT_COLOR * COLOR;
}
