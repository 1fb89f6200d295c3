#include "scene/resources/animation.h"
#include "scene/resources/curve.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/gradient.h"

#include "../scene_test_util.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace {

class AnimationFileTest : public SceneTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
};

// A hand-written text resource: an animation with one track of every kind,
// whose keys hold a Curve (as the audio clip), a Gradient, a Curve2D and a
// Curve3D. It loads, samples as written, saves back to the same bytes and
// survives a trip through the binary format.
TEST_F(AnimationFileTest, EveryTrackKindLoadsSamplesAndSavesBack) {
	const std::string text = read_file(data_path("animation/every_track.tres"));
	ASSERT_FALSE(text.empty());
	dir.write("every_track.tres", text);

	Ref<Animation> a = ResourceLoader::load("res://every_track.tres");
	ASSERT_TRUE(a.is_valid());
	EXPECT_EQ(a->get_length(), 2);
	EXPECT_TRUE(a->has_loop());
	EXPECT_EQ(a->get_step(), 0.25f);
	// Saved back as text: the same bytes. (Before any sampling: a sampled
	// gradient keeps its stops sorted from then on.)
	ASSERT_EQ(ResourceSaver::save("res://again.tres", a), OK);
	EXPECT_EQ(read_file(dir.file("again.tres")), text);

	// Through the binary format and back to text.
	ASSERT_EQ(ResourceSaver::save("res://binary.res", a), OK);
	Ref<Animation> from_binary = ResourceLoader::load("res://binary.res", "", true);
	ASSERT_TRUE(from_binary.is_valid());
	ASSERT_EQ(ResourceSaver::save("res://from_binary.tres", from_binary), OK);
	EXPECT_EQ(read_file(dir.file("from_binary.tres")), text);

	ASSERT_EQ(a->get_track_count(), 7);
	const Animation::TrackType kinds[] = { Animation::TYPE_VALUE, Animation::TYPE_TRANSFORM, Animation::TYPE_METHOD, Animation::TYPE_BEZIER, Animation::TYPE_AUDIO, Animation::TYPE_ANIMATION, Animation::TYPE_VALUE };
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(a->track_get_type(i), kinds[i]);
	}

	// Value track, discrete: the key at or before the time.
	EXPECT_EQ(a->value_track_get_update_mode(0), Animation::UPDATE_DISCRETE);
	EXPECT_EQ(Color(a->value_track_interpolate(0, 0.5)), Color(1, 0, 0, 1));
	EXPECT_EQ(Color(a->value_track_interpolate(0, 1.5)), Color(0, 1, 0, 1));
	// Transform track: one key holds everywhere.
	Vector3 loc;
	ASSERT_EQ(a->transform_track_interpolate(1, 1.3, &loc, nullptr, nullptr), OK);
	EXPECT_EQ(loc, Vector3(1, 2, 3));
	EXPECT_EQ(a->track_get_interpolation_type(1), Animation::INTERPOLATION_CUBIC);
	// Method track.
	EXPECT_FALSE(a->track_is_enabled(2));
	EXPECT_EQ(String(a->method_track_get_name(2, 0)), "hit");
	EXPECT_EQ(int(a->method_track_get_params(2, 0)[0]), 3);
	// Bezier track: at its keys and between them.
	EXPECT_FLOAT_EQ(a->bezier_track_interpolate(3, 0), 0);
	EXPECT_FLOAT_EQ(a->bezier_track_interpolate(3, 1), 5);
	float mid = a->bezier_track_interpolate(3, 0.5);
	EXPECT_GT(mid, 0);
	EXPECT_LT(mid, 5);
	// Audio track: its clip is the Curve, with its stored range kept.
	Ref<Curve> curve = a->audio_track_get_key_stream(4, 0);
	ASSERT_TRUE(curve.is_valid());
	EXPECT_EQ(curve->get_min_value(), 5);
	EXPECT_EQ(curve->get_max_value(), 10);
	EXPECT_EQ(curve->get_bake_resolution(), 50);
	EXPECT_NEAR(curve->interpolate(0.5), 0.5, 1e-6);
	EXPECT_FLOAT_EQ(a->audio_track_get_key_start_offset(4, 0), 0.1f);
	// Animation track.
	EXPECT_EQ(String(a->animation_track_get_key_animation(5, 0)), "walk");
	// The resources of the last value track.
	Ref<Gradient> g = a->track_get_key_value(6, 0);
	ASSERT_TRUE(g.is_valid());
	EXPECT_EQ(g->get_offset(2), 0.3f); // stored order until sampled
	EXPECT_EQ(g->get_color_at_offset(0.15), Color(0.5, 0, 0, 1));
	Ref<Curve2D> c2 = a->track_get_key_value(6, 1);
	ASSERT_TRUE(c2.is_valid());
	EXPECT_EQ(c2->get_bake_interval(), 2);
	EXPECT_EQ(c2->interpolate_baked(c2->get_baked_length()), Vector2(20, 20));
	Ref<Curve3D> c3 = a->track_get_key_value(6, 2);
	ASSERT_TRUE(c3.is_valid());
	EXPECT_NEAR(c3->get_baked_length(), 5, 0.01);
	EXPECT_NEAR(c3->interpolate_baked_tilt(2.5), 0.25, 0.01);

}

} // namespace
