// Noise sampling with arbitrary settings and coordinates, NaN and infinity
// included: settings come from the first bytes, then each 16 bytes are four
// floats to sample at in two, three and four dimensions. Finite settings and
// coordinates must give finite samples within [-1, 1]; small images of the
// same settings must be opaque grey.
#include "fuzz_target.h"

#include "core/image.h"
#include "modules/opensimplex/open_simplex_noise.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

float noise_fuzz_float(const uint8_t *p_data) {
	float f;
	memcpy(&f, p_data, sizeof(f));
	return f;
}

void noise_fuzz_check(float p_value, bool p_finite_inputs) {
	if (p_finite_inputs && !(std::fabs(p_value) <= 1.0f)) {
		abort();
	}
}

} // namespace

TANDU_FUZZ_TARGET(noise) {
	const size_t header = 4 + 4 * 3 + 1;
	if (size < header) {
		return 0;
	}
	Ref<OpenSimplexNoise> noise;
	noise.instance();
	int32_t seed;
	memcpy(&seed, data, sizeof(seed));
	noise->set_seed(seed);
	noise->set_period(noise_fuzz_float(data + 4));
	noise->set_persistence(noise_fuzz_float(data + 8));
	noise->set_lacunarity(noise_fuzz_float(data + 12));
	noise->set_octaves(int8_t(data[16]));

	// A zero or tiny period divides the input into infinity, and a
	// persistence beyond 1 can push the normalised sum past the range: only
	// ordinary settings promise bounded samples.
	float period = noise->get_period();
	float persistence = noise->get_persistence();
	float lacunarity = noise->get_lacunarity();
	bool ordinary = period >= 0.01f && period < 1e6f && persistence >= 0.0f && persistence <= 1.0f && std::fabs(lacunarity) < 1e3f;

	for (size_t at = header; at + 16 <= size; at += 16) {
		float x = noise_fuzz_float(data + at);
		float y = noise_fuzz_float(data + at + 4);
		float z = noise_fuzz_float(data + at + 8);
		float w = noise_fuzz_float(data + at + 12);
		bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w) && ordinary;
		noise_fuzz_check(noise->get_noise_2d(x, y), finite);
		noise_fuzz_check(noise->get_noise_3d(x, y, z), finite);
		noise_fuzz_check(noise->get_noise_4d(x, y, z, w), finite);
	}

	int side = 1 + data[16] % 8;
	Ref<Image> image = (data[0] & 1) ? noise->get_seamless_image(side) : noise->get_image(side, 1 + data[1] % 8);
	PoolVector<uint8_t> pixels = image->get_data();
	PoolVector<uint8_t>::Read r = pixels.read();
	for (int i = 0; i + 3 < pixels.size(); i += 4) {
		if (r[i] != r[i + 1] || r[i] != r[i + 2] || r[i + 3] != 255) {
			abort();
		}
	}
	return 0;
}
