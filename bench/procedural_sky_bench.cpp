// A procedural sky's 1024 x 512 panorama (ProceduralSky::generate_image:
// the gradients, the sun, the shared-exponent pixels and the image) against
// the floor of a plain loop of the same colour formula writing the same
// pixels into a buffer made once (aim: at most 1.5x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "scene/resources/sky.h"

#include <cmath>
#include <vector>

namespace {

void BM_ProceduralSkyEngine(benchmark::State &state) {
	bench_ensure_core();
	ProceduralSky::Parameters p;
	p.texture_size = ProceduralSky::TEXTURE_SIZE_1024;
	for (auto _ : state) {
		// The reference is dropped at the end of each iteration, so releasing the image is timed
		// along with making it.
		const Ref<Image> image = ProceduralSky::generate_image(p);
		benchmark::DoNotOptimize(image.ptr());
	}
}

// The sRGB decoding curve: a straight line near black and a 2.4 power above it, so 0.5 becomes
// about 0.214. Blending below is done on these linear values.
float floor_linear(float c) {
	return c < 0.04045f ? c * 0.07739938f : std::pow((c + 0.055f) * 0.94786733f, 2.4f);
}

void BM_ProceduralSkyFloor(benchmark::State &state) {
	const ProceduralSky::Parameters p;
	const int w = 1024, h = 512;
	std::vector<uint32_t> pixels(w * h);
	const float top[3] = { floor_linear(p.sky_top_color.r), floor_linear(p.sky_top_color.g), floor_linear(p.sky_top_color.b) };
	const float horizon[3] = { floor_linear(p.sky_horizon_color.r), floor_linear(p.sky_horizon_color.g), floor_linear(p.sky_horizon_color.b) };
	const float bottom[3] = { floor_linear(p.ground_bottom_color.r), floor_linear(p.ground_bottom_color.g), floor_linear(p.ground_bottom_color.b) };
	const float ground[3] = { floor_linear(p.ground_horizon_color.r), floor_linear(p.ground_horizon_color.g), floor_linear(p.ground_horizon_color.b) };
	const float lat = p.sun_latitude * 0.017453292f, lon = p.sun_longitude * 0.017453292f;
	// (0, 0, -1) turned about X by the latitude, then about Y by the longitude.
	const float sy = std::sin(lat), sz0 = -std::cos(lat);
	// At latitude 90 this is straight up whatever the longitude, since sz0 falls to zero.
	const float sun[3] = { sz0 * std::sin(lon), sy, sz0 * std::cos(lon) };
	for (auto _ : state) {
		for (int i = 0; i < w; i++) {
			// Dividing by w - 1 puts the first and last columns a full turn apart, on the same
			// direction. Rows likewise run from straight up at j = 0 to straight down at j = 511.
			const float phi = i * (1.0f / (w - 1)) * 6.2831853f;
			for (int j = 0; j < h; j++) {
				const float theta = j * (1.0f / (h - 1)) * 3.14159265f;
				const float n[3] = { -std::sin(phi) * std::sin(theta), std::cos(theta), -std::cos(phi) * std::sin(theta) };
				const float a = std::acos(std::max(-1.0f, std::min(1.0f, n[1])));
				float c[3];
				if (n[1] < 0) {
					// Below the horizon the angle from straight up runs from a quarter turn to a
					// half turn, which maps to 0 to 1: at 135 degrees the curve gets 0.5.
					const float t = Math::ease((a - 1.5707963f) * 0.63661977f, p.ground_curve);
					for (int k = 0; k < 3; k++) {
						c[k] = ground[k] + t * (bottom[k] - ground[k]);
					}
				} else {
					// Mapped the other way round from the ground: 1 straight up and 0 at the
					// horizon.
					const float t = Math::ease(1 - a * 0.63661977f, p.sky_curve);
					for (int k = 0; k < 3; k++) {
						c[k] = horizon[k] + t * (top[k] - horizon[k]);
					}
					const float d = n[0] * sun[0] + n[1] * sun[1] + n[2] * sun[2];
					// Degrees between the pixel's direction and the sun. The clamp matters because
					// rounding can push the dot product just past 1, where acos gives NaN.
					const float s = std::acos(std::max(-1.0f, std::min(1.0f, d))) * 57.29578f;
					if (s < p.sun_angle_min) {
						c[0] = c[1] = c[2] = 1;
					} else if (s < p.sun_angle_max) {
						const float k2 = Math::ease((s - p.sun_angle_min) / (p.sun_angle_max - p.sun_angle_min), p.sun_curve);
						for (int k = 0; k < 3; k++) {
							c[k] = 1 + k2 * (c[k] - 1);
						}
					}
				}
				pixels[j * w + i] = ProceduralSky::encode_rgbe9995(Color(c[0], c[1], c[2]));
			}
		}
		benchmark::DoNotOptimize(pixels.data());
	}
}

} // namespace

TANDU_BENCH_FLOOR(procedural_sky_1024, BM_ProceduralSkyEngine, BM_ProceduralSkyFloor)->Unit(benchmark::kMillisecond);
