#include "core/math/random_number_generator.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

float RandomNumberGenerator::randfn(float p_mean, float p_deviation) {
	float u1 = randbase.randf();
	float u2 = randbase.randf();
	// ln 0 is infinite: a zero second draw is taken as the smallest non-zero
	// one, 2^-32, so the result stays finite (about 6.7 deviations out).
	if (u2 == 0.0f) {
		u2 = 1.0f / 4294967296.0f;
	}
	return p_mean + p_deviation * Math::cos((float)Math_TAU * u1) * Math::sqrt(-2.0f * Math::log(u2));
}

int RandomNumberGenerator::randi_range(int p_from, int p_to) {
	// Reversed bounds are taken as the same span: the raw formula would
	// divide by zero when p_to is p_from - 1, and spread the results over
	// nearly the whole 32-bit range for other reversed pairs.
	if (p_to < p_from) {
		int tmp = p_from;
		p_from = p_to;
		p_to = tmp;
	}
	uint32_t r = randbase.rand();
	// The span as an unsigned 32-bit count; 0 here means all 2^32 values,
	// where the draw itself is the offset.
	uint32_t span = (uint32_t)p_to - (uint32_t)p_from + 1u;
	uint32_t offset = span == 0 ? r : r % span;
	return (int)((uint32_t)p_from + offset);
}

void RandomNumberGenerator::_bind_methods() {
	ClassDB::bind_method("set_seed", &RandomNumberGenerator::set_seed);
	ClassDB::bind_method("get_seed", &RandomNumberGenerator::get_seed);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");

	ClassDB::bind_method("randi", &RandomNumberGenerator::randi);
	ClassDB::bind_method("randf", &RandomNumberGenerator::randf);
	ClassDB::bind_method("randfn", &RandomNumberGenerator::randfn, 0.0, 1.0);
	ClassDB::bind_method("randf_range", &RandomNumberGenerator::randf_range);
	ClassDB::bind_method("randi_range", &RandomNumberGenerator::randi_range);
	ClassDB::bind_method("randomize", &RandomNumberGenerator::randomize);
}
