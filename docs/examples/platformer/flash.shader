// Mixes the sprite's colours towards white by `flash`, 0 to 1: a hit
// sets it to 1 and lets it fall back.
shader_type canvas_item;

uniform float flash = 0.0;

void fragment() {
	vec4 colour = texture(TEXTURE, UV);
	COLOR = vec4(mix(colour.rgb, vec3(1.0), flash), colour.a);
}
