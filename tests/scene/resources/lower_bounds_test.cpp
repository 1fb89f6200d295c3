// Values at and below the low end of what a resource or node holds, as a
// level file or a script gives them: kept as given where the value is sound
// (its bake or drawing guards what it cannot do), refused with one line
// naming the holder where the value is a fault (a divisor of 0, a bake that
// would never end).

#include "core/class_db.h"
#include "core/message_queue.h"
#include "scene/2d/cpu_particles_2d.h"
#include "scene/3d/audio_stream_player_3d.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/texture.h"
#include "../scene_test_util.h"
#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

class LowerBoundsTest : public ::testing::Test {
protected:
	RecordingVisualServer server;

	void SetUp() override { ensure_scene_types(); }
};

TEST_F(LowerBoundsTest, LowValuesAreKeptOrRefusedNamingTheHolder) {
	struct Row {
		const char *holder;
		// The setter called and its argument; the getter read after it.
		const char *setter;
		Variant value;
		const char *getter;
		Variant expected;
		// The one line the setter reports; none when empty.
		std::string report;
	};
	const Row rows[] = {
		{ "GradientTexture", "set_width", 1, "get_width", 1, "" },
		{ "GradientTexture", "set_width", 0, "get_width", 0, "" },
		{ "GradientTexture", "set_width", -5, "get_width", -5, "" },
		{ "LargeTexture", "set_size", Vector2(-3.7, 4), "get_size", Vector2(-3, 4), "" },
		{ "LargeTexture", "set_size", Vector2(0, -2147483648.0), "get_size", Vector2(0, -2147483648.0), "" },
		{ "CPUParticles2D", "set_speed_scale", -1.0, "get_speed_scale", -1.0, "" },
		{ "CPUParticles2D", "set_speed_scale", -64.0, "get_speed_scale", -64.0, "" },
		{ "Curve2D", "set_bake_interval", 0.0, "get_bake_interval", 5.0, "Curve2D: 0 for bake_interval is refused; it takes a finite number above 0." },
		{ "Curve2D", "set_bake_interval", -1.0, "get_bake_interval", 5.0, "Curve2D: -1 for bake_interval is refused; it takes a finite number above 0." },
		{ "Curve3D", "set_bake_interval", 0.0, "get_bake_interval", 0.2f, "Curve3D: 0 for bake_interval is refused; it takes a finite number above 0." },
		{ "Curve3D", "set_bake_interval", -0.5, "get_bake_interval", 0.2f, "Curve3D: -0.5 for bake_interval is refused; it takes a finite number above 0." },
		{ "AudioStreamPlayer3D", "set_unit_size", 0.0, "get_unit_size", 1.0, "AudioStreamPlayer3D \"\": 0 for unit_size is refused; it takes a number above 0." },
		{ "AudioStreamPlayer3D", "set_unit_size", -2.0, "get_unit_size", 1.0, "AudioStreamPlayer3D \"\": -2 for unit_size is refused; it takes a number above 0." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.holder) + "." + row.setter + "(" + utf8(String(row.value)) + ")");
		Object *object = ClassDB::instance(row.holder);
		ASSERT_NE(object, nullptr);
		// Resources go with their last handle, nodes are freed by hand.
		REF held = Object::cast_to<Reference>(object);
		{
			ReportCapture capture;
			object->call(row.setter, row.value);
			EXPECT_EQ(capture.messages(), row.report.empty() ? std::vector<std::string>() : std::vector<std::string>{ row.report });
		}
		EXPECT_EQ(object->call(row.getter), row.expected);
		if (held.is_null()) {
			memdelete(object);
		}
	}
}

// A stored mosaic of negative sides keeps them too, and its picture, which
// no image can have, is the image's refusal: an empty image.
TEST_F(LowerBoundsTest, AStoredMosaicKeepsNegativeSidesAndMakesNoPicture) {
	Ref<LargeTexture> t = memnew(LargeTexture);
	Array data;
	data.push_back(Vector2());
	Ref<ImageTexture> piece = memnew(ImageTexture);
	piece->create_from_image(memnew(Image(2, 2, false, Image::FORMAT_RGBA8)));
	data.push_back(piece);
	data.push_back(Vector2(-300.7, -100.2));
	EXPECT_NO_REPORT(t->set("_data", data));
	EXPECT_EQ(t->get_size(), Vector2(-300, -100));
	EXPECT_EQ(t->get_piece_count(), 1);
	Ref<Image> picture;
	{
		ReportCapture capture;
		picture = t->to_image();
		EXPECT_EQ(capture.messages().size(), 1u);
	}
	ASSERT_TRUE(picture.is_valid());
	EXPECT_TRUE(picture->empty());
}

// A width of 1 holds the colour at offset 0; below 1 nothing is baked and
// the server texture keeps its last bake, with one line saying so.
TEST_F(LowerBoundsTest, GradientWidthsBelowTwoBakeWhatTheyCan) {
	Ref<Gradient> gradient;
	gradient.instance();
	Vector<float> offsets;
	offsets.push_back(0);
	offsets.push_back(1);
	Vector<Color> colors;
	colors.push_back(Color(1, 0, 0, 1));
	colors.push_back(Color(0, 0, 1, 1));
	gradient->set_offsets(offsets);
	gradient->set_colors(colors);
	Ref<GradientTexture> t = memnew(GradientTexture);
	t->set_gradient(gradient);
	MessageQueue::get_singleton()->flush();

	t->set_width(1);
	EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
	EXPECT_EQ(image_bytes(t->get_data()), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
	for (int width : { 0, -1, INT32_MIN }) {
		SCOPED_TRACE(width);
		t->set_width(width);
		EXPECT_REPORT(MessageQueue::get_singleton()->flush(), "GradientTexture: a width of " + std::to_string(width) + " has no texel to bake; the texture keeps what it had.");
		EXPECT_EQ(t->get_width(), width);
		EXPECT_EQ(image_bytes(t->get_data()), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
	}
}

// Running backwards the living particles step back through their lives and
// stay finite, and none spawns: the cycle time only falls.
TEST_F(LowerBoundsTest, ParticlesRunBackwardsWithANegativeSpeedScale) {
	const float STEP = 1.0f / 60;
	const int BACK_STEPS = 10;
	CPUParticles2D *node = memnew(CPUParticles2D);
	node->set_amount(4);
	Ref<Curve> curve;
	curve.instance();
	node->set_param_curve(CPUParticles2D::PARAM_SCALE, curve);
	// Forwards until all four live: they spawn a quarter lifetime apart.
	for (int i = 0; i < 50; i++) {
		node->step(STEP);
	}
	std::vector<float> lived;
	{
		PoolVector<CPUParticles2D::Particle>::Read r = node->get_particles().read();
		for (int i = 0; i < node->get_amount(); i++) {
			ASSERT_TRUE(r[i].active) << i;
			lived.push_back(r[i].time);
		}
	}

	node->set_speed_scale(-1);
	EXPECT_EQ(node->get_speed_scale(), -1);
	for (int i = 0; i < BACK_STEPS; i++) {
		node->step(STEP);
	}
	PoolVector<CPUParticles2D::Particle>::Read r = node->get_particles().read();
	for (int i = 0; i < node->get_amount(); i++) {
		SCOPED_TRACE(i);
		// Still the particle it was: a respawn would start its life at 0.
		EXPECT_TRUE(r[i].active);
		EXPECT_NEAR(r[i].time, lived[i] - BACK_STEPS * STEP, 1e-4);
		const Transform2D &t = r[i].transform;
		EXPECT_TRUE(std::isfinite(t.columns[0].x) && std::isfinite(t.columns[1].y) && std::isfinite(t.columns[2].x) && std::isfinite(t.columns[2].y));
	}
	r = PoolVector<CPUParticles2D::Particle>::Read();
	memdelete(node);
}

} // namespace
