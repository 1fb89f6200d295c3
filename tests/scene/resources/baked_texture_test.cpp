// Curve and gradient textures baked into one-row server textures.

#include "scene/resources/texture.h"

#include "core/message_queue.h"
#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

// Bakes known curves and gradients and compares the pixels read back with expected values. Curve
// rows are fetched from the server by RID and viewed as floats, while gradient rows come from
// get_data() as bytes. Curve edits show at once, but a gradient texture's width changes wait in
// the MessageQueue, so those checks flush it first.
class BakedTextureTest : public ::testing::Test {
protected:
	RecordingVisualServer server;

	std::vector<float> floats(const Ref<Image> &p_image) {
		const std::vector<uint8_t> b = image_bytes(p_image);
		// Four bytes make one float, so a row 32 pixels wide gives 32 values.
		std::vector<float> f(b.size() / 4);
		memcpy(f.data(), b.data(), b.size());
		return f;
	}
};

TEST_F(BakedTextureTest, CurvesSampleTheirBakedValuesFromZero) {
	Ref<CurveTexture> t = memnew(CurveTexture);
	// Both limits are inclusive: 31 and 4097 are the nearest widths outside them.
	EXPECT_REPORT(t->set_width(31), "Condition ' p_width < 32 || p_width > 4096 ' is true.");
	EXPECT_REPORT(t->set_width(4097), "Condition ' p_width < 32 || p_width > 4096 ' is true.");
	t->set_width(64);
	// With no curve set, the row is still baked, as 64 zeros.
	EXPECT_EQ(floats(server.texture_get_data(t->get_rid(), 0)), std::vector<float>(64, 0.0f));

	Ref<Curve> curve;
	curve.instance();
	curve->add_point(Vector2(0, 0));
	curve->add_point(Vector2(1, 1));
	t->set_width(32);
	t->set_curve(curve);
	const std::vector<float> row = floats(server.texture_get_data(t->get_rid(), 0));
	ASSERT_EQ(row.size(), 32u);
	for (int i = 0; i < 32; i++) {
		// Sample i is taken at i / 32, so the last one sits at 31/32 and the curve's end at 1 is
		// not sampled.
		EXPECT_FLOAT_EQ(row[i], curve->interpolate_baked(float(i) / 32)) << i;
	}
	// Edits of the curve bake again at once.
	curve->set_point_value(1, 0.5);
	EXPECT_FLOAT_EQ(floats(server.texture_get_data(t->get_rid(), 0))[31], curve->interpolate_baked(31.0f / 32));

	Ref<CurveTexture> fresh = memnew(CurveTexture);
	fresh->ensure_default_setup(-1, 1);
	ASSERT_TRUE(fresh->get_curve().is_valid());
	EXPECT_EQ(fresh->get_curve()->get_point_count(), 2);
	EXPECT_EQ(fresh->get_curve()->get_min_value(), -1);
	Ref<Curve> first = fresh->get_curve();
	// A curve is already there, so the second call keeps it and ignores the new range.
	fresh->ensure_default_setup(0, 5);
	EXPECT_EQ(fresh->get_curve(), first);
}

TEST_F(BakedTextureTest, GradientsSampleBothEndsAndClampComponents) {
	struct Case {
		std::vector<std::pair<float, Color>> points;
		int width;
		std::vector<uint8_t> bytes;
	};
	// Unlike curves, gradients sample both ends: width 3 reads 0, 0.5 and 1, and 0.5 * 255 = 127.5
	// is stored as 127. A lone point colours the whole row, and 1.2 and -0.3 clamp to 255 and 0.
	const Case cases[] = {
		{ { { 0, Color(0, 0, 0, 1) }, { 1, Color(1, 1, 1, 1) } }, 3, { 0, 0, 0, 255, 127, 127, 127, 255, 255, 255, 255, 255 } },
		{ { { 0.5, Color(1, 0, 0, 1) } }, 2, { 255, 0, 0, 255, 255, 0, 0, 255 } },
		{ { { 0, Color(1.2, -0.3, 0, 1) } }, 2, { 255, 0, 0, 255, 255, 0, 0, 255 } },
	};
	for (const Case &c : cases) {
		Ref<Gradient> gradient;
		gradient.instance();
		Vector<float> offsets;
		Vector<Color> colors;
		for (const auto &point : c.points) {
			offsets.push_back(point.first);
			colors.push_back(point.second);
		}
		gradient->set_offsets(offsets);
		gradient->set_colors(colors);
		Ref<GradientTexture> t = memnew(GradientTexture);
		t->set_width(c.width);
		// Runs the bakes queued so far, so the bytes below come from set_gradient, with no flush
		// after it.
		MessageQueue::get_singleton()->flush();
		t->set_gradient(gradient);
		EXPECT_EQ(image_bytes(t->get_data()), c.bytes);
	}

	// Width changes bake once, later; widths past the widest image are refused.
	Ref<GradientTexture> t = memnew(GradientTexture);
	Ref<Gradient> gradient;
	gradient.instance();
	t->set_gradient(gradient);
	// The bake the constructor queued runs with this frame.
	MessageQueue::get_singleton()->flush();
	server.clear_calls();
	t->set_width(10);
	t->set_width(20);
	t->set_width(30);
	// Three changes allocate nothing until the flush, which then bakes once with the last width,
	// 30.
	EXPECT_EQ(server.count_calls("texture_allocate"), 0u);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(server.count_calls("texture_allocate"), 1u);
	EXPECT_EQ(t->get_data()->get_width(), 30);
	EXPECT_REPORT(t->set_width(GradientTexture::MAX_WIDTH + 1), "GradientTexture: 16385 for width is refused; it takes at most 16384.");
	EXPECT_EQ(t->get_width(), 30);
}

} // namespace
