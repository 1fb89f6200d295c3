// Skies: radiance sizes in pixels, panoramas by RID, the procedural sky's
// deferred updates (first on the main thread, then one worker at a time,
// one more after a change made while it runs), its image against the
// closed-form colours at sampled directions, and the shared-exponent pixels.

#include "scene/resources/sky.h"

#include "core/math/basis.h"
#include "core/math/math_funcs.h"
#include "core/message_queue.h"
#include "core/os/os.h"
#include "scene/resources/texture.h"
#include "../scene_test_util.h"
#include "support/pool_records_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace tandu_test;

namespace sky_test {

// A shared-exponent pixel back to linear colour.
Color decoded(const Ref<Image> &p_image, int p_x, int p_y) {
	const PoolVector<uint8_t> data = p_image->get_data();
	const int at = (p_y * p_image->get_width() + p_x) * 4;
	const uint32_t px = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (uint32_t(data[at + 3]) << 24);
	const float scale = std::pow(2.0f, float(int(px >> 27) - 15 - 9));
	return Color((px & 511) * scale, ((px >> 9) & 511) * scale, ((px >> 18) & 511) * scale);
}

class SkyServer : public RecordingVisualServer {
public:
	struct SkyCall {
		RID texture;
		int size = -1;
	};
	std::vector<SkyCall> sky_calls;

	void sky_set_texture(RID, RID p_texture, int p_size) override {
		_record("sky_set_texture");
		sky_calls.push_back({ p_texture, p_size });
	}
};

class SkyTest : public SceneTest {
protected:
	SkyServer server;

	// Flushes the deferred calls until the sky has no worker (at most 10 s).
	void settle(const Ref<ProceduralSky> &p_sky) {
		for (int i = 0; i < 1000; i++) {
			MessageQueue::get_singleton()->flush();
			if (!p_sky->is_generating()) {
				MessageQueue::get_singleton()->flush();
				if (!p_sky->is_generating()) {
					return;
				}
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		FAIL() << "the worker never finished";
	}
};

TEST_F(SkyTest, PanoramasGoWithTheirRadianceSizeInPixels) {
	Ref<PanoramaSky> sky = memnew(PanoramaSky);
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_512);
	sky->set_radiance_size(Sky::RADIANCE_SIZE_1024);
	EXPECT_TRUE(server.sky_calls.empty());
	Ref<ImageTexture> texture = memnew(ImageTexture);
	sky->set_panorama(texture);
	ASSERT_EQ(server.sky_calls.size(), 1u);
	EXPECT_EQ(server.sky_calls[0].texture, texture->get_rid());
	EXPECT_EQ(server.sky_calls[0].size, 1024);
	sky->set_radiance_size(Sky::RADIANCE_SIZE_32);
	EXPECT_EQ(server.sky_calls.back().size, 32);
	sky->set_panorama(Ref<Texture>());
	EXPECT_EQ(server.sky_calls.back().texture, RID());
	EXPECT_EQ(server.sky_calls.back().size, 0);
	EXPECT_REPORT(sky->set_radiance_size(Sky::RADIANCE_SIZE_MAX), "Index p_size=7 out of size (RADIANCE_SIZE_MAX=7)");
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_32);
}

TEST_F(SkyTest, UpdatesAreDeferredFirstOnTheMainThreadThenOnOneWorker) {
	Ref<ProceduralSky> sky = memnew(ProceduralSky);
	EXPECT_EQ(server.count_calls("texture_allocate"), 0u);
	sky->set_sky_energy(2);
	sky->set_sun_energy(3);
	MessageQueue::get_singleton()->flush();
	// The first image at once, without a worker.
	EXPECT_FALSE(sky->is_generating());
	EXPECT_EQ(server.count_calls("texture_allocate"), 1u);
	EXPECT_EQ(server.textures[sky->get_texture_rid()].width, 1024);
	EXPECT_EQ(server.textures[sky->get_texture_rid()].height, 512);
	EXPECT_EQ(server.textures[sky->get_texture_rid()].format, Image::FORMAT_RGBE9995);
	ASSERT_EQ(server.sky_calls.size(), 1u);
	EXPECT_EQ(server.sky_calls[0].size, 512);

	// Changes while a worker runs: one more generation after it.
	sky->set_texture_size(ProceduralSky::TEXTURE_SIZE_256);
	MessageQueue::get_singleton()->flush();
	sky->set_sun_latitude(90);
	sky->set_sun_longitude(10);
	MessageQueue::get_singleton()->flush();
	settle(sky);
	EXPECT_GE(server.count_calls("texture_allocate"), 2u);
	EXPECT_LE(server.count_calls("texture_allocate"), 3u);
	EXPECT_EQ(server.textures[sky->get_texture_rid()].width, 256);
	// The last image is of the last settings: the sun straight up.
	const Ref<Image> image = server.textures[sky->get_texture_rid()].image;
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(decoded(image, 0, 0), Color(3, 3, 3));

	EXPECT_REPORT(sky->set_texture_size(ProceduralSky::TEXTURE_SIZE_MAX), "Index p_size=5 out of size (TEXTURE_SIZE_MAX=5)");
	// Destroyed while a worker runs: it is waited for.
	sky->set_sky_curve(0.5);
	MessageQueue::get_singleton()->flush();
	sky.unref();
}

// An image that cannot be had leaves the sky showing what it showed, on the
// first update and from a worker, which is still joined, so later changes
// generate again.
TEST_F(SkyTest, AnImageThatCannotBeHadKeepsWhatTheSkyShows) {
	Ref<ProceduralSky> sky = memnew(ProceduralSky);
	{
		tandu_test::PoolRecordsScope no_records;
		tandu_test::ReportCapture capture;
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(server.count_calls("texture_allocate"), 0u);
		sky->set_sky_energy(2);
		MessageQueue::get_singleton()->flush();
		settle(sky);
		EXPECT_EQ(server.count_calls("texture_allocate"), 0u);
		EXPECT_FALSE(capture.messages().empty());
	}
	sky->set_sky_energy(3);
	MessageQueue::get_singleton()->flush();
	settle(sky);
	EXPECT_EQ(server.count_calls("texture_allocate"), 1u);
}

float srgb_to_linear(float c) {
	return c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

TEST_F(SkyTest, PanoramaPixelsMatchTheClosedFormAtSampledDirections) {
	ProceduralSky::Parameters p;
	p.texture_size = ProceduralSky::TEXTURE_SIZE_256;
	p.sun_color = Color(1, 0.5, 0, 1);
	p.sun_energy = 2;
	p.sun_latitude = 20;
	p.sun_longitude = 30;
	const Ref<Image> image = ProceduralSky::generate_image(p);
	ASSERT_EQ(image->get_width(), 256);
	ASSERT_EQ(image->get_height(), 128);

	Vector3 sun = Basis(Vector3(1, 0, 0), p.sun_latitude * Math_PI / 180).xform(Vector3(0, 0, -1));
	sun = Basis(Vector3(0, 1, 0), p.sun_longitude * Math_PI / 180).xform(sun).normalized();
	int checked = 0;
	for (int i = 0; i < 256; i += 17) {
		for (int j = 0; j < 128; j += 9) {
			const double phi = 2 * Math_PI * i / 255.0, theta = Math_PI * j / 127.0;
			const Vector3 n = Vector3(-std::sin(phi) * std::sin(theta), std::cos(theta), -std::cos(phi) * std::sin(theta)).normalized();
			const double a = std::acos(CLAMP(n.y, -1.0f, 1.0f));
			Color expected;
			auto mix = [](const Color &x, const Color &y, double t) { return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t); };
			auto lin = [](const Color &c) { return Color(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)); };
			const Color sun_value(2, 1, 0);
			if (n.y < 0) {
				expected = mix(lin(p.ground_horizon_color), lin(p.ground_bottom_color), Math::ease((a - Math_PI / 2) * (2 / Math_PI), p.ground_curve));
			} else {
				const double s = std::acos(CLAMP(n.dot(sun), -1.0f, 1.0f)) * 180 / Math_PI;
				const Color sky = mix(lin(p.sky_horizon_color), lin(p.sky_top_color), Math::ease(1 - a * (2 / Math_PI), p.sky_curve));
				if (s < p.sun_angle_min) {
					expected = sun_value;
				} else if (s < p.sun_angle_max) {
					expected = mix(sun_value, sky, Math::ease((s - p.sun_angle_min) / (p.sun_angle_max - p.sun_angle_min), p.sun_curve));
				} else {
					expected = sky;
				}
			}
			const Color got = decoded(image, i, j);
			// Nine mantissa bits: within half a step of the largest channel.
			const float tolerance = MAX(expected.r, MAX(expected.g, expected.b)) / 256 + 1e-4;
			EXPECT_NEAR(got.r, expected.r, tolerance) << i << "," << j;
			EXPECT_NEAR(got.g, expected.g, tolerance) << i << "," << j;
			EXPECT_NEAR(got.b, expected.b, tolerance) << i << "," << j;
			checked++;
		}
	}
	EXPECT_GT(checked, 200);

	EXPECT_EQ(ProceduralSky::encode_rgbe9995(Color(0, 0, 0)), 0u);
	EXPECT_EQ(ProceduralSky::encode_rgbe9995(Color(1, 1, 1)), 0x84020100u);
}

// A colour, curve, energy or angle that is no number is refused and no new
// image is made: a NaN channel blackened the whole sky where it was largest.
// A pixel takes a channel that is no number as 0.
TEST_F(SkyTest, ParametersThatAreNoNumberAreRefused) {
	Ref<ProceduralSky> sky = memnew(ProceduralSky);
	settle(sky);
	const size_t uploads = server.count_calls("texture_allocate");
	const float bad[] = { NAN, INFINITY, -INFINITY };
	List<PropertyInfo> list;
	sky->get_property_list(&list);
	int checked = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (!(p.usage & PROPERTY_USAGE_STORAGE) || (p.type != Variant::REAL && p.type != Variant::COLOR)) {
			continue;
		}
		for (float v : bad) {
			SCOPED_TRACE(utf8(p.name) + " " + std::to_string(v));
			const Variant value = p.type == Variant::REAL ? Variant(v) : Variant(Color(0.5, 0.5, v, 1));
			const Variant before = sky->get(p.name);
			EXPECT_REPORT(sky->set(p.name, value), "Condition ' !is_finite(p_value) ' is true.");
			EXPECT_EQ(sky->get(p.name), before);
			checked++;
		}
	}
	EXPECT_EQ(checked, 3 * 15);
	settle(sky);
	EXPECT_EQ(server.count_calls("texture_allocate"), uploads);

	EXPECT_EQ(ProceduralSky::encode_rgbe9995(Color(1, 1, NAN)), ProceduralSky::encode_rgbe9995(Color(1, 1, 0)));
	EXPECT_EQ(ProceduralSky::encode_rgbe9995(Color(NAN, 0.5, 0.25)), ProceduralSky::encode_rgbe9995(Color(0, 0.5, 0.25)));
	EXPECT_EQ(ProceduralSky::encode_rgbe9995(Color(NAN, NAN, NAN)), 0u);
	EXPECT_EQ(ProceduralSky::encode_rgbe9995(Color(-1, -INFINITY, 0)), 0u);
	EXPECT_EQ(ProceduralSky::encode_rgbe9995(Color(INFINITY, 0, 0)), ProceduralSky::encode_rgbe9995(Color(65408, 0, 0)));
}

} // namespace sky_test
