#pragma once

#include "core/resource.h"
#include "modules/opensimplex/open_simplex_kit.h"

class Image;
struct Vector2;
struct Vector3;

// Fractal OpenSimplex noise: up to six octaves of the kit's noise, each at a
// higher frequency and lower amplitude, summed and normalised into about -1
// to 1. Sampling reads the fields and the contexts and changes nothing, so
// several threads may sample one resource at once (the noise texture does, on
// its worker).
class OpenSimplexNoise : public Resource {
	TDCLASS(OpenSimplexNoise, Resource);

public:
	// One context per octave.
	static const int MAX_OCTAVES = 6;

private:
	// Context i is seeded with seed + 2 * i, so resources whose seeds differ
	// by 2 share all but one context.
	osn_context contexts[MAX_OCTAVES];

	int seed = 0;
	float persistence = 0.5f;
	int octaves = 3;
	float period = 64.0f;
	float lacunarity = 2.0f;

	void _init_seeds();
	// Sets a float property, refusing values that would make every sample NaN.
	void _set_finite(float &r_field, float p_value, const char *p_name);
	float _pixel_noise_4d(float p_x, float p_y, float p_z, float p_w) const;

protected:
	static void _bind_methods();

public:
	int get_seed() const;
	void set_seed(int p_seed);
	void set_octaves(int p_octaves);
	int get_octaves() const;
	void set_period(float p_period);
	float get_period() const;
	void set_persistence(float p_persistence);
	float get_persistence() const;
	void set_lacunarity(float p_lacunarity);
	float get_lacunarity() const;

	// Row index as the first coordinate, column as the second.
	Ref<Image> get_image(int p_width, int p_height) const;
	// Sampled on a torus in four dimensions: tiles in both directions.
	Ref<Image> get_seamless_image(int p_size) const;

	float get_noise_2d(float p_x, float p_y) const;
	float get_noise_3d(float p_x, float p_y, float p_z) const;
	float get_noise_4d(float p_x, float p_y, float p_z, float p_w) const;
	float get_noise_2dv(const Vector2 &p_pos) const;
	float get_noise_3dv(const Vector3 &p_pos) const;

	OpenSimplexNoise();
};
