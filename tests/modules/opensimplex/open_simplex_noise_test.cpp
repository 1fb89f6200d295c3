#include "modules/opensimplex/open_simplex_kit.h"
#include "modules/opensimplex/open_simplex_noise.h"
#include "modules/opensimplex/register_types.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

#include "support/test_os.h"

#include "changed_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

class OpenSimplexNoiseTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("OpenSimplexNoise")) {
			register_opensimplex_types();
		}
		tandu_test::ChangedCounter::ensure_registered();
	}

	Ref<OpenSimplexNoise> noise;
	tandu_test::ChangedCounter *counter = nullptr;

	void SetUp() override {
		noise.instance();
		counter = memnew(tandu_test::ChangedCounter);
		noise->connect("changed", counter, "on_changed");
	}
	void TearDown() override {
		noise.unref();
		memdelete(counter);
	}
};

typedef std::function<double(const osn_context *, const double *)> KitNoise;

struct Dimension {
	int n;
	KitNoise sample;
};

const Dimension DIMENSIONS[] = {
	{ 2, [](const osn_context *c, const double *p) { return open_simplex_noise2(c, p[0], p[1]); } },
	{ 3, [](const osn_context *c, const double *p) { return open_simplex_noise3(c, p[0], p[1], p[2]); } },
	{ 4, [](const osn_context *c, const double *p) { return open_simplex_noise4(c, p[0], p[1], p[2], p[3]); } },
};

// The kit in each dimension: the same seed gives the same noise, another seed
// other noise; values stay in [-1, 1]; and it is continuous, so no lattice
// point that can reach an input is left out of its sum (a missing one shows
// as a jump where the input crosses into the next cell).
TEST_F(OpenSimplexNoiseTest, KitIsDeterministicBoundedAndContinuous) {
	osn_context a, b, other;
	open_simplex_noise(1234, &a);
	open_simplex_noise(1234, &b);
	open_simplex_noise(-77, &other);
	std::mt19937 rng(5);
	std::uniform_real_distribution<double> coordinate(-300.0, 300.0);
	std::uniform_real_distribution<double> direction(-1.0, 1.0);
	for (const Dimension &dim : DIMENSIONS) {
		int differing = 0;
		double lowest = 0.0, highest = 0.0;
		for (int i = 0; i < 20000; i++) {
			double p[4];
			for (int k = 0; k < dim.n; k++) {
				p[k] = coordinate(rng);
			}
			double v = dim.sample(&a, p);
			ASSERT_EQ(v, dim.sample(&b, p));
			differing += v != dim.sample(&other, p);
			lowest = std::min(lowest, v);
			highest = std::max(highest, v);
		}
		EXPECT_GT(differing, 19000) << dim.n << "D";
		EXPECT_GE(lowest, -1.0) << dim.n << "D";
		EXPECT_LE(highest, 1.0) << dim.n << "D";
		// Real noise, not a near-constant.
		EXPECT_LT(lowest, -0.4) << dim.n << "D";
		EXPECT_GT(highest, 0.4) << dim.n << "D";

		// Walk short lines in small steps: the noise's slope is a few units
		// per input unit at most, so a step of 1e-4 moves it far less than
		// 1e-2, which a dropped kernel would.
		double largest_step = 0.0;
		for (int line = 0; line < 20; line++) {
			double p[4], d[4];
			for (int k = 0; k < dim.n; k++) {
				p[k] = coordinate(rng) / 30.0;
				d[k] = direction(rng) * 1e-4;
			}
			double previous = dim.sample(&a, p);
			for (int step = 0; step < 10000; step++) {
				for (int k = 0; k < dim.n; k++) {
					p[k] += d[k];
				}
				double v = dim.sample(&a, p);
				largest_step = std::max(largest_step, std::fabs(v - previous));
				previous = v;
			}
		}
		EXPECT_LT(largest_step, 4e-4) << dim.n << "D";
	}
}

TEST_F(OpenSimplexNoiseTest, KitReadsNonFiniteAndHugeInputsAsFlat) {
	osn_context c;
	open_simplex_noise(0, &c);
	const double bad[] = { NAN, INFINITY, -INFINITY, 1e300, -1e12 };
	for (double x : bad) {
		EXPECT_EQ(open_simplex_noise2(&c, x, 1.5), 0.0) << x;
		EXPECT_EQ(open_simplex_noise3(&c, 0.5, x, 1.5), 0.0) << x;
		EXPECT_EQ(open_simplex_noise4(&c, 0.5, 2.0, 1.5, x), 0.0) << x;
	}
}

TEST_F(OpenSimplexNoiseTest, DefaultsAndSettersAnnounceOnlyRealChanges) {
	EXPECT_EQ(noise->get_seed(), 0);
	EXPECT_EQ(noise->get_octaves(), 3);
	EXPECT_EQ(noise->get_period(), 64.0f);
	EXPECT_EQ(noise->get_persistence(), 0.5f);
	EXPECT_EQ(noise->get_lacunarity(), 2.0f);

	struct Row {
		std::function<void()> change;
		int octaves_after;
		int signals_after;
	};
	const Row rows[] = {
		{ [&] { noise->set_seed(0); }, 3, 0 },
		{ [&] { noise->set_period(64.0f); }, 3, 0 },
		{ [&] { noise->set_persistence(0.5f); }, 3, 0 },
		{ [&] { noise->set_lacunarity(2.0f); }, 3, 0 },
		{ [&] { noise->set_octaves(3); }, 3, 0 },
		{ [&] { noise->set_octaves(0); }, 1, 1 },
		{ [&] { noise->set_octaves(10); }, 6, 2 },
		// Compared before clamping: 7 announces a change though 6 stays.
		{ [&] { noise->set_octaves(7); }, 6, 3 },
		{ [&] { noise->set_seed(9); }, 6, 4 },
		{ [&] { noise->set_period(20.0f); }, 6, 5 },
		{ [&] { noise->set_persistence(0.25f); }, 6, 6 },
		{ [&] { noise->set_lacunarity(3.0f); }, 6, 7 },
	};
	for (const Row &row : rows) {
		row.change();
		EXPECT_EQ(noise->get_octaves(), row.octaves_after);
		EXPECT_EQ(counter->count, row.signals_after);
	}
}

// A non-finite period, persistence or lacunarity would make every sample
// NaN; scene files can carry one, so it is refused.
TEST_F(OpenSimplexNoiseTest, NonFiniteSettingsAreRefused) {
	EXPECT_REPORT(noise->set_period(NAN), "The noise period must be a finite number.");
	EXPECT_REPORT(noise->set_persistence(INFINITY), "The noise persistence must be a finite number.");
	EXPECT_REPORT(noise->set_lacunarity(-INFINITY), "The noise lacunarity must be a finite number.");
	EXPECT_EQ(noise->get_period(), 64.0f);
	EXPECT_EQ(noise->get_persistence(), 0.5f);
	EXPECT_EQ(noise->get_lacunarity(), 2.0f);
	EXPECT_EQ(counter->count, 0);
	EXPECT_TRUE(std::isfinite(noise->get_noise_2d(3, 4)));
}

// Finite settings can still leave no usable sum: a persistence of -1 makes
// the amplitudes of an even octave count cancel to a total of 0, and a huge
// one overflows the amplitudes. Those samples read as flat noise, not NaN.
TEST_F(OpenSimplexNoiseTest, SettingsWhoseAmplitudesCancelOrOverflowGiveFlatNoise) {
	struct Case {
		float persistence;
		int octaves;
	};
	const Case cases[] = { { -1.0f, 2 }, { -1.0f, 4 }, { -1.0f, 6 }, { 1e30f, 3 }, { 3e38f, 6 }, { -1e25f, 6 } };
	for (const Case &c : cases) {
		noise->set_persistence(c.persistence);
		noise->set_octaves(c.octaves);
		noise->set_period(1.7f);
		const float samples[] = { noise->get_noise_2d(0.3f, 4.1f), noise->get_noise_3d(0.3f, 4.1f, -2.2f),
			noise->get_noise_4d(0.3f, 4.1f, -2.2f, 9.5f) };
		for (float v : samples) {
			EXPECT_EQ(v, 0.0f) << "persistence " << c.persistence << ", " << c.octaves << " octaves";
		}
	}
	// A total that is small but not zero still divides as the sum says.
	noise->set_persistence(-0.5f);
	noise->set_octaves(2);
	EXPECT_TRUE(std::isfinite(noise->get_noise_2d(0.3f, 4.1f)));
	EXPECT_NE(noise->get_noise_2d(0.3f, 4.1f), 0.0f);
}

TEST_F(OpenSimplexNoiseTest, OctavesFollowTheFractalSum) {
	const float points[][2] = { { 0.5f, 1.25f }, { -40.0f, 13.0f }, { 200.0f, -77.5f } };
	osn_context first;
	open_simplex_noise(7, &first);

	Ref<OpenSimplexNoise> one;
	one.instance();
	one->set_seed(7);
	one->set_octaves(1);
	one->set_period(16.0f);

	Ref<OpenSimplexNoise> flat;
	flat.instance();
	flat->set_seed(7);
	flat->set_octaves(5);
	flat->set_period(16.0f);
	flat->set_persistence(0.0f);

	// Two octaves of equal weight and frequency: the mean of context 0 and
	// context 1, and context 1 of seed 7 is context 0 of seed 9.
	Ref<OpenSimplexNoise> pair;
	pair.instance();
	pair->set_seed(7);
	pair->set_octaves(2);
	pair->set_period(16.0f);
	pair->set_persistence(1.0f);
	pair->set_lacunarity(1.0f);
	Ref<OpenSimplexNoise> next;
	next.instance();
	next->set_seed(9);
	next->set_octaves(1);
	next->set_period(16.0f);

	for (const auto &p : points) {
		float kit = float(open_simplex_noise2(&first, p[0] / 16.0f, p[1] / 16.0f));
		EXPECT_FLOAT_EQ(one->get_noise_2d(p[0], p[1]), kit);
		EXPECT_FLOAT_EQ(flat->get_noise_2d(p[0], p[1]), kit);
		EXPECT_NEAR(pair->get_noise_2d(p[0], p[1]), (one->get_noise_2d(p[0], p[1]) + next->get_noise_2d(p[0], p[1])) / 2.0f, 1e-6f);
		EXPECT_EQ(noise->get_noise_2dv(Vector2(p[0], p[1])), noise->get_noise_2d(p[0], p[1]));
		EXPECT_EQ(noise->get_noise_3dv(Vector3(p[0], p[1], 2.5f)), noise->get_noise_3d(p[0], p[1], 2.5f));
	}
	// The default fractal stays inside the kit's range in every dimension.
	for (int i = 0; i < 500; i++) {
		float x = i * 7.31f, y = i * -3.17f;
		EXPECT_LE(std::fabs(noise->get_noise_2d(x, y)), 1.0f);
		EXPECT_LE(std::fabs(noise->get_noise_3d(x, y, x - y)), 1.0f);
		EXPECT_LE(std::fabs(noise->get_noise_4d(x, y, y - x, x + y)), 1.0f);
	}
}

uint8_t expected_pixel(float p_noise) {
	float v = ((p_noise + 1.0f) * 0.5f) * 255.0f;
	return uint8_t(std::min(255.0f, std::max(0.0f, v)));
}

// Each pixel of an image: grey (r = g = b) and opaque.
void expect_grey_opaque(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	for (int i = 0; i < data.size(); i += 4) {
		ASSERT_EQ(r[i], r[i + 1]);
		ASSERT_EQ(r[i], r[i + 2]);
		ASSERT_EQ(r[i + 3], 255);
	}
}

TEST_F(OpenSimplexNoiseTest, ImagesSampleRowsFirstAsOpaqueGrey) {
	noise->set_period(1.7f); // neighbouring pixels differ
	Ref<Image> image = noise->get_image(4, 2);
	ASSERT_EQ(image->get_width(), 4);
	ASSERT_EQ(image->get_height(), 2);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(image->has_mipmaps());
	PoolVector<uint8_t> data = image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 4; j++) {
			EXPECT_EQ(r[(i * 4 + j) * 4], expected_pixel(noise->get_noise_2d(i, j))) << i << "," << j;
		}
	}
	expect_grey_opaque(image);
	expect_grey_opaque(noise->get_seamless_image(16));
}

// Column 0 and column 63 of a seamless image are neighbours on the torus,
// as close as any two adjacent columns; in a plain image they are not.
TEST_F(OpenSimplexNoiseTest, SeamlessImagesMeetAtOppositeEdges) {
	noise->set_period(8.0f);
	const int size = 64;
	Ref<Image> image = noise->get_seamless_image(size);
	ASSERT_EQ(image->get_width(), size);
	ASSERT_EQ(image->get_height(), size);
	PoolVector<uint8_t> data = image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	auto at = [&](int row, int col) { return int(r[(row * size + col) * 4]); };
	int adjacent = 0, seam_columns = 0, seam_rows = 0;
	for (int i = 0; i < size; i++) {
		for (int j = 0; j + 1 < size; j++) {
			adjacent = std::max(adjacent, std::abs(at(i, j) - at(i, j + 1)));
			adjacent = std::max(adjacent, std::abs(at(j, i) - at(j + 1, i)));
		}
		seam_columns = std::max(seam_columns, std::abs(at(i, 0) - at(i, size - 1)));
		seam_rows = std::max(seam_rows, std::abs(at(0, i) - at(size - 1, i)));
	}
	EXPECT_LE(seam_columns, adjacent);
	EXPECT_LE(seam_rows, adjacent);

	Ref<Image> plain = noise->get_image(size, size);
	PoolVector<uint8_t> plain_data = plain->get_data();
	PoolVector<uint8_t>::Read p = plain_data.read();
	int plain_seam = 0;
	for (int i = 0; i < size; i++) {
		plain_seam = std::max(plain_seam, std::abs(int(p[(i * size) * 4]) - int(p[(i * size + size - 1) * 4])));
	}
	EXPECT_GT(plain_seam, adjacent);
}

TEST_F(OpenSimplexNoiseTest, OutOfRangeImageSizesGiveAnEmptyImage) {
	Ref<Image> image;
	EXPECT_REPORT(image = noise->get_image(0, 10), "Index p_width - 1=-1 out of size (MAX_WIDTH=16384)");
	EXPECT_TRUE(image->empty());
	EXPECT_REPORT(image = noise->get_image(10, 16385), "Index p_height - 1=16384 out of size (MAX_HEIGHT=16384)");
	EXPECT_TRUE(image->empty());
	EXPECT_REPORT(image = noise->get_seamless_image(-3), "Index p_width - 1=-4 out of size (MAX_WIDTH=16384)");
	EXPECT_TRUE(image->empty());
}

} // namespace
