/*
 * Turns the kit's noise into fractal noise and into greyscale images. The seed fills one context
 * per octave, and the samplers divide the coordinates by the period, add up the octaves with
 * growing frequency and changing weight, and normalise the sum. The image builders call a sampler
 * once per pixel and map the result to a byte. Setters that change a value store it and then emit
 * the changed signal, so a listener that samples in response sees the new state. Sampling itself
 * writes no member.
 */
#include "modules/opensimplex/open_simplex_noise.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

#include <cmath>

namespace {

// 1 / (2π) and 2π, as the seamless image's torus uses them.
const double INV_TAU = 0.15915494309189535;
const double TAU = 6.283185307179586;

// Maps -1 to 1 onto 0 to 255, truncating: -1 gives 0, 0 gives 127 (from 127.5) and 1 gives 255.
// Noise can slightly exceed that range, so both ends are clamped before the cast, which is
// undefined for a float that does not fit.
uint8_t pixel_value(float p_noise) {
	float v = ((p_noise + 1.0f) * 0.5f) * 255.0f;
	// Written as a negated comparison so that NaN also lands here and gives 0.
	if (!(v > 0.0f)) {
		return 0;
	}
	return v >= 255.0f ? 255 : uint8_t(v);
}

void write_pixel(uint8_t *r_dst, float p_noise) {
	uint8_t v = pixel_value(p_noise);
	r_dst[0] = v;
	r_dst[1] = v;
	r_dst[2] = v;
	r_dst[3] = 255;
}

bool size_in_range(int p_width, int p_height) {
	return p_width >= 1 && p_width <= Image::MAX_WIDTH && p_height >= 1 && p_height <= Image::MAX_HEIGHT;
}

// The normalised sum. Finite settings can still leave none: a persistence of
// -1 cancels the amplitudes of an even octave count to a total of 0, and a
// huge one overflows them; such samples read as flat noise, as the kit reads
// inputs it cannot place.
float fractal_result(float p_sum, float p_total) {
	float result = p_sum / p_total;
	return std::isfinite(result) ? result : 0.0f;
}

} // namespace

// Must run whenever the seed changes, since samplers read only the contexts. A seed of 5 gives
// octave seeds 5, 7, 9, 11, 13 and 15. All six are filled whatever the octave count, so
// set_octaves needs no reseeding.
void OpenSimplexNoise::_init_seeds() {
	for (int i = 0; i < MAX_OCTAVES; i++) {
		// The 32-bit sum wraps, then widens with its sign.
		int32_t octave_seed = int32_t(uint32_t(seed) + uint32_t(i * 2));
		open_simplex_noise(int64_t(octave_seed), &contexts[i]);
	}
}

int OpenSimplexNoise::get_seed() const {
	return seed;
}

void OpenSimplexNoise::set_seed(int p_seed) {
	if (p_seed == seed) {
		return;
	}
	seed = p_seed;
	_init_seeds();
	emit_changed();
}

void OpenSimplexNoise::set_octaves(int p_octaves) {
	// Compared before clamping: an out-of-range value always announces a change.
	if (p_octaves == octaves) {
		return;
	}
	// The samplers index contexts with every octave below this count, so the clamp keeps them
	// inside the array. A request for 9 is stored as 6.
	octaves = p_octaves < 1 ? 1 : (p_octaves > MAX_OCTAVES ? MAX_OCTAVES : p_octaves);
	emit_changed();
}

int OpenSimplexNoise::get_octaves() const {
	return octaves;
}

// Leaves the old value in place and emits nothing when the new one is refused or equal. Zero and
// negative values pass: with a period of 0 the samplers' divisions give infinities or NaN, which
// the kit reads as 0.
void OpenSimplexNoise::_set_finite(float &r_field, float p_value, const char *p_name) {
	if (!std::isfinite(p_value)) {
		REPORT_ERROR(String("The noise ") + p_name + " must be a finite number.");
		return;
	}
	if (p_value == r_field) {
		return;
	}
	r_field = p_value;
	emit_changed();
}

void OpenSimplexNoise::set_period(float p_period) {
	_set_finite(period, p_period, "period");
}

float OpenSimplexNoise::get_period() const {
	return period;
}

void OpenSimplexNoise::set_persistence(float p_persistence) {
	_set_finite(persistence, p_persistence, "persistence");
}

float OpenSimplexNoise::get_persistence() const {
	return persistence;
}

void OpenSimplexNoise::set_lacunarity(float p_lacunarity) {
	_set_finite(lacunarity, p_lacunarity, "lacunarity");
}

float OpenSimplexNoise::get_lacunarity() const {
	return lacunarity;
}

Ref<Image> OpenSimplexNoise::get_image(int p_width, int p_height) const {
	PoolVector<uint8_t> data;
	if (size_in_range(p_width, p_height)) {
		FAIL_IF_V(data.resize(p_width * p_height * 4) != OK, Ref<Image>());
		// The write access ends with this block, before the data is handed to the image.
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *dst = w.ptr();
		for (int i = 0; i < p_height; i++) {
			for (int j = 0; j < p_width; j++) {
				write_pixel(dst + (i * p_width + j) * 4, get_noise_2d(i, j));
			}
		}
	}
	// An out-of-range size gets the image's own report and stays empty.
	return memnew(Image(p_width, p_height, false, Image::FORMAT_RGBA8, data));
}

// The row angle drives z and w4, the column angle x and y, so each axis closes on its own circle.
// For size 512 the radius is about 81.5, and row 511 lies one step short of a full turn, so row 0
// follows it without being repeated.
Ref<Image> OpenSimplexNoise::get_seamless_image(int p_size) const {
	PoolVector<uint8_t> data;
	if (size_in_range(p_size, p_size)) {
		FAIL_IF_V(data.resize(p_size * p_size * 4) != OK, Ref<Image>());
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *dst = w.ptr();
		// Each coordinate pair goes once around a circle of circumference
		// size, so neighbouring pixels are about one input unit apart and the
		// first and last rows and columns meet.
		float r = float(p_size * INV_TAU);
		float step = 1.0f / p_size;
		for (int i = 0; i < p_size; i++) {
			float b = float(TAU * (step * i));
			float z = r * std::sin(b);
			float w4 = r * std::cos(b);
			for (int j = 0; j < p_size; j++) {
				float a = float(TAU * (step * j));
				float x = r * std::sin(a);
				float y = r * std::cos(a);
				write_pixel(dst + (i * p_size + j) * 4, get_noise_4d(x, y, z, w4));
			}
		}
	}
	return memnew(Image(p_size, p_size, false, Image::FORMAT_RGBA8, data));
}

// With the defaults (period 64, lacunarity 2, persistence 0.5, three octaves), x = 64 is sampled
// at 1, 2 and 4 with weights 1, 0.5 and 0.25, and the sum is divided by 1.75. Each octave has its
// own context, so the layers do not repeat one pattern at different scales.
float OpenSimplexNoise::get_noise_2d(float p_x, float p_y) const {
	p_x /= period;
	p_y /= period;
	float amp = 1.0f;
	float max = 1.0f;
	float sum = open_simplex_noise2(&contexts[0], p_x, p_y);
	for (int i = 1; i < octaves; i++) {
		p_x *= lacunarity;
		p_y *= lacunarity;
		amp *= persistence;
		// Adds the signed weight, so a negative persistence lowers the total.
		max += amp;
		sum += open_simplex_noise2(&contexts[i], p_x, p_y) * amp;
	}
	return fractal_result(sum, max);
}

float OpenSimplexNoise::get_noise_3d(float p_x, float p_y, float p_z) const {
	p_x /= period;
	p_y /= period;
	p_z /= period;
	float amp = 1.0f;
	float max = 1.0f;
	float sum = open_simplex_noise3(&contexts[0], p_x, p_y, p_z);
	for (int i = 1; i < octaves; i++) {
		p_x *= lacunarity;
		p_y *= lacunarity;
		p_z *= lacunarity;
		amp *= persistence;
		max += amp;
		sum += open_simplex_noise3(&contexts[i], p_x, p_y, p_z) * amp;
	}
	return fractal_result(sum, max);
}

// Same octave loop as in 2D, with all four coordinates scaled alike; scaling them unevenly would
// distort the seamless image's circles.
float OpenSimplexNoise::get_noise_4d(float p_x, float p_y, float p_z, float p_w) const {
	p_x /= period;
	p_y /= period;
	p_z /= period;
	p_w /= period;
	float amp = 1.0f;
	float max = 1.0f;
	float sum = open_simplex_noise4(&contexts[0], p_x, p_y, p_z, p_w);
	for (int i = 1; i < octaves; i++) {
		p_x *= lacunarity;
		p_y *= lacunarity;
		p_z *= lacunarity;
		p_w *= lacunarity;
		amp *= persistence;
		max += amp;
		sum += open_simplex_noise4(&contexts[i], p_x, p_y, p_z, p_w) * amp;
	}
	return fractal_result(sum, max);
}

float OpenSimplexNoise::get_noise_2dv(const Vector2 &p_pos) const {
	return get_noise_2d(p_pos.x, p_pos.y);
}

float OpenSimplexNoise::get_noise_3dv(const Vector3 &p_pos) const {
	return get_noise_3d(p_pos.x, p_pos.y, p_pos.z);
}

// set_seed returns early for the default seed, so the contexts have to be filled here before the
// first sample.
OpenSimplexNoise::OpenSimplexNoise() {
	_init_seeds();
}

void OpenSimplexNoise::_bind_methods() {
	ClassDB::bind_method("get_seed", &OpenSimplexNoise::get_seed);
	ClassDB::bind_method("set_seed", &OpenSimplexNoise::set_seed);
	ClassDB::bind_method("set_octaves", &OpenSimplexNoise::set_octaves);
	ClassDB::bind_method("get_octaves", &OpenSimplexNoise::get_octaves);
	ClassDB::bind_method("set_period", &OpenSimplexNoise::set_period);
	ClassDB::bind_method("get_period", &OpenSimplexNoise::get_period);
	ClassDB::bind_method("set_persistence", &OpenSimplexNoise::set_persistence);
	ClassDB::bind_method("get_persistence", &OpenSimplexNoise::get_persistence);
	ClassDB::bind_method("set_lacunarity", &OpenSimplexNoise::set_lacunarity);
	ClassDB::bind_method("get_lacunarity", &OpenSimplexNoise::get_lacunarity);
	ClassDB::bind_method("get_image", &OpenSimplexNoise::get_image);
	ClassDB::bind_method("get_seamless_image", &OpenSimplexNoise::get_seamless_image);
	ClassDB::bind_method("get_noise_2d", &OpenSimplexNoise::get_noise_2d);
	ClassDB::bind_method("get_noise_3d", &OpenSimplexNoise::get_noise_3d);
	ClassDB::bind_method("get_noise_4d", &OpenSimplexNoise::get_noise_4d);
	ClassDB::bind_method("get_noise_2dv", &OpenSimplexNoise::get_noise_2dv);
	ClassDB::bind_method("get_noise_3dv", &OpenSimplexNoise::get_noise_3dv);

	// The setter and getter names must match methods bound above. The range hints guide the editor
	// only: a script can pass other values, which set_octaves clamps and the float setters accept
	// if finite.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "octaves", PROPERTY_HINT_RANGE, "1,6,1"), "set_octaves", "get_octaves");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "period", PROPERTY_HINT_RANGE, "0.1,256.0,0.1"), "set_period", "get_period");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "persistence", PROPERTY_HINT_RANGE, "0.0,1.0,0.001"), "set_persistence", "get_persistence");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lacunarity", PROPERTY_HINT_RANGE, "0.1,4.0,0.01"), "set_lacunarity", "get_lacunarity");
}
