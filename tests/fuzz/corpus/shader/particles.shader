shader_type particles;
render_mode disable_force, keep_data;

uniform float spread = 2.0;

void vertex() {
	if (RESTART) {
		VELOCITY = vec3(float(INDEX) * spread, 1.0, 0.0);
		CUSTOM = vec4(0.0);
	} else {
		VELOCITY.y -= 9.8 * DELTA;
	}
	TRANSFORM[3].xyz += VELOCITY * DELTA;
	uint seed = RANDOM_SEED;
	ACTIVE = LIFETIME > 0.0;
}
