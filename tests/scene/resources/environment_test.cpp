// Environments: defaults and the groups sent at construction, one whole
// group re-sent per setter (values unclamped, argument order of the group),
// skies and colour correction by RID, sky rotations, glow levels and their
// refusals, property visibility by mode, switches and back end, the stored
// form.

#include "scene/resources/environment.h"

#include "core/io/resource_loader.h"
#include "scene/resources/resource_format_text.h"
#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace environment_test {

// Keeps the arguments of the groups the tests read.
class EnvironmentServer : public RecordingVisualServer {
public:
	// What is_low_end() answers. It is a plain field so that a test can switch the back end while
	// an environment is alive.
	bool low_end = false;
	// Arguments of the latest glow call in parameter order, without the RID: index 1 holds the
	// level bits, 7 the scale and 8 the cap. Empty until a glow setter runs, since construction
	// sends no glow group.
	std::vector<float> glow;
	// Arguments of the latest tonemap call, again without the RID: index 6 is the speed and 7 the
	// grey.
	std::vector<float> tonemap;
	RID sky;
	RID correction;
	Basis orientation;

	bool is_low_end() const override { return low_end; }
	// An override replaces the recording body of the base, so each one here calls _record itself;
	// without that the call would be absent from call_names() and count_calls().
	void environment_set_glow(RID, bool p_enable, int p_levels, float p_intensity, float p_strength, float p_bloom, EnvironmentGlowBlendMode p_mode, float p_threshold, float p_scale, float p_cap, bool p_bicubic) override {
		_record("environment_set_glow");
		// The casts let bools, ints and enums share one float vector, as a braced list refuses to
		// narrow them implicitly.
		glow = { float(p_enable), float(p_levels), p_intensity, p_strength, p_bloom, float(p_mode), p_threshold, p_scale, p_cap, float(p_bicubic) };
	}
	void environment_set_tonemap(RID, EnvironmentToneMapper p_mapper, float p_exposure, float p_white, bool p_auto, float p_min, float p_max, float p_speed, float p_grey) override {
		_record("environment_set_tonemap");
		tonemap = { float(p_mapper), p_exposure, p_white, float(p_auto), p_min, p_max, p_speed, p_grey };
	}
	void environment_set_sky(RID, RID p_sky) override {
		_record("environment_set_sky");
		sky = p_sky;
	}
	void environment_set_adjustment(RID, bool, float, float, float, RID p_texture) override {
		_record("environment_set_adjustment");
		correction = p_texture;
	}
	void environment_set_sky_orientation(RID, const Basis &p_orientation) override {
		_record("environment_set_sky_orientation");
		orientation = p_orientation;
	}
};

class EnvironmentTest : public SceneTest {
protected:
	// A fixture member, so it exists before the test body creates an environment and outlives the
	// local references held there.
	EnvironmentServer server;
};

TEST_F(EnvironmentTest, ConstructionSendsFiveGroupsWithTheDefaults) {
	// Drops whatever was recorded before this point, so the list compared below starts with the
	// creation of the environment.
	server.clear_calls();
	Ref<Environment> env = memnew(Environment);
	// Compared as a whole, so order counts as well as content: creation comes first, then the five
	// groups, and any extra call fails the test.
	const std::vector<std::string> expected = { "environment_create", "environment_set_ambient_light", "environment_set_tonemap", "environment_set_adjustment", "environment_set_ssao", "environment_set_fog" };
	EXPECT_EQ(server.call_names(), expected);
	EXPECT_EQ(server.tonemap, (std::vector<float>{ 0, 1, 1, 0, 0.05f, 8, 0.5f, 0.4f }));
	EXPECT_EQ(server.correction, RID());
	EXPECT_EQ(env->get_background(), Environment::BG_CLEAR_COLOR);
	EXPECT_TRUE(env->get_sky().is_null());
	EXPECT_EQ(env->get_sky_rotation(), Vector3());
	// Levels 2 and 4 start enabled, which as bits is 4 + 16 = 20, the base of the mask checked in
	// the glow level test.
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(env->is_glow_level_enabled(i), i == 2 || i == 4) << i;
	}
	EXPECT_EQ(env->get_fog_color(), Color(0.5, 0.6, 0.7, 1));
	EXPECT_TRUE(env->is_fog_depth_enabled());
	EXPECT_EQ(env->get_ssao_blur(), Environment::SSAO_BLUR_3x3);
	EXPECT_EQ(env->get_glow_blend_mode(), Environment::GLOW_BLEND_MODE_SOFTLIGHT);
}

TEST_F(EnvironmentTest, EachSetterSendsItsWholeGroupUnclamped) {
	Ref<Environment> env = memnew(Environment);
	// One row per server call. Values go in by property name through set(), so the property
	// binding is exercised together with the setter.
	const struct {
		const char *property;
		Variant value;
		const char *call;
	} cases[] = {
		{ "background_mode", Environment::BG_SKY, "environment_set_background" },
		{ "background_energy", 100.0, "environment_set_bg_energy" },
		{ "background_color", Color(1, 0, 0), "environment_set_bg_color" },
		{ "background_sky_custom_fov", 75.0, "environment_set_sky_custom_fov" },
		{ "background_canvas_max_layer", 3, "environment_set_canvas_max_layer" },
		{ "ambient_light_energy", 2.0, "environment_set_ambient_light" },
		{ "fog_sun_amount", 0.5, "environment_set_fog" },
		{ "fog_transmit_curve", 2.0, "environment_set_fog_depth" },
		{ "fog_height_max", 50.0, "environment_set_fog_height" },
		{ "auto_exposure_speed", 3.0, "environment_set_tonemap" },
		{ "ss_reflections_max_steps", 0, "environment_set_ssr" },
		{ "ssao_edge_sharpness", 2.0, "environment_set_ssao" },
		{ "dof_blur_far_amount", 0.5, "environment_set_dof_blur_far" },
		{ "dof_blur_near_quality", Environment::DOF_BLUR_QUALITY_HIGH, "environment_set_dof_blur_near" },
		{ "glow_hdr_scale", 3.0, "environment_set_glow" },
		{ "adjustment_saturation", 2.0, "environment_set_adjustment" },
	};
	for (const auto &c : cases) {
		// The second round sets the value already held and still expects exactly one call: setters
		// do not skip unchanged values.
		for (int twice = 0; twice < 2; twice++) {
			server.clear_calls();
			env->set(c.property, c.value);
			EXPECT_EQ(server.call_names(), std::vector<std::string>{ c.call }) << c.property;
		}
		// Reads back precisely what was given, such as an energy of 100 or 0 for the reflection
		// steps, which shows that nothing was clamped.
		EXPECT_EQ(env->get(c.property), c.value) << c.property;
	}
	EXPECT_EQ(env->get_bg_energy(), 100);
	// The scale between the threshold and the cap; the grey last.
	EXPECT_EQ(server.glow[7], 3);
	// No row sets the cap or the grey, so 12 and 0.4 are defaults travelling along with the one
	// changed value of their group.
	EXPECT_EQ(server.glow[8], 12);
	EXPECT_EQ(server.tonemap[6], 3);
	EXPECT_EQ(server.tonemap[7], 0.4f);
}

TEST_F(EnvironmentTest, SkiesTexturesRotationsAndGlowLevels) {
	Ref<Environment> env = memnew(Environment);
	server.clear_calls();
	env->set_sky(Ref<Sky>());
	// The count is needed beside the RID check, because the recorded sky starts out as an empty
	// RID and would match even if no call were made.
	EXPECT_EQ(server.count_calls("environment_set_sky"), 1u);
	EXPECT_EQ(server.sky, RID());
	Ref<ImageTexture> texture = memnew(ImageTexture);
	env->set_adjustment_color_correction(texture);
	EXPECT_EQ(server.correction, texture->get_rid());

	// 90 degrees is stored as about 1.5708 radians; converting back in floats is inexact, hence
	// the tolerances.
	env->set_sky_rotation_degrees(Vector3(90, 0, 0));
	EXPECT_NEAR(env->get_sky_rotation().x, 1.5707964, 1e-5);
	EXPECT_NEAR(env->get_sky_rotation_degrees().x, 90, 1e-3);
	EXPECT_EQ(server.orientation, env->get_sky_orientation());

	server.clear_calls();
	// Valid levels are 0 to 6, so 7 and -1 are the nearest indices outside. Both must be reported
	// and send nothing.
	EXPECT_REPORT(env->set_glow_level(7, true), "Index p_level=7 out of size (DodazoRuzudu::MAX_GLOW_LEVELS=7)");
	EXPECT_REPORT(env->set_glow_level(-1, true), "Index p_level=-1 out of size (DodazoRuzudu::MAX_GLOW_LEVELS=7)");
	EXPECT_EQ(server.count_calls("environment_set_glow"), 0u);
	// Level 0 is already off, yet the group is sent again.
	env->set_glow_level(0, false);
	EXPECT_EQ(server.count_calls("environment_set_glow"), 1u);
	env->set_glow_level(6, true);
	// Levels 2 and 4 give 20, and level 6 adds 1 << 6 = 64, so the mask is 84.
	EXPECT_EQ(server.glow[1], 20 + 64);
	// Starts as true so that the false found afterwards can come only from the refused call.
	bool level = true;
	EXPECT_REPORT(level = env->is_glow_level_enabled(9), "Index p_level=9 out of size (DodazoRuzudu::MAX_GLOW_LEVELS=7)");
	EXPECT_FALSE(level);
}

// A value that is no number, given by a script or a saved file, is refused
// with a report and the old one kept: the renderer took NaN fog and ambient
// values straight into its uniforms.
TEST_F(EnvironmentTest, ValuesThatAreNoNumberAreRefusedAndTheOldKept) {
	Ref<Environment> env = memnew(Environment);
	const float bad[] = { NAN, INFINITY, -INFINITY };
	// Walking the property list, rather than naming properties, brings newly added ones under this
	// check by themselves.
	List<PropertyInfo> list;
	env->get_property_list(&list);
	int checked = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		// Skips entries that are neither edited nor stored, such as group headings.
		if (!(p.usage & PROPERTY_USAGE_EDITOR) && !(p.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		for (float v : bad) {
			Variant value;
			switch (p.type) {
				case Variant::REAL:
					value = v;
					break;
				case Variant::COLOR:
					// Only one component is bad here and in the vector and basis below, so a
					// single bad part must be enough to refuse the whole value.
					value = Color(0.5, v, 0.5, 1);
					break;
				case Variant::VECTOR3:
					value = Vector3(0, 0, v);
					break;
				case Variant::BASIS:
					value = Basis(Vector3(1, 0, 0), Vector3(0, v, 0), Vector3(0, 0, 1));
					break;
				default:
					// Continues the loop over the bad values, so types that hold no floats are
					// never set or counted.
					continue;
			}
			SCOPED_TRACE(utf8(p.name) + " " + std::to_string(v));
			const Variant before = env->get(p.name);
			server.clear_calls();
			ReportCapture capture;
			env->set(p.name, value);
			// Stops the test here on a mismatch, because the next line indexes the first message.
			ASSERT_EQ(capture.reports.size(), 1u);
			EXPECT_NE(capture.messages()[0].find("finite"), std::string::npos) << capture.messages()[0];
			EXPECT_EQ(env->get(p.name), before);
			EXPECT_TRUE(server.call_names().empty());
			checked++;
		}
	}
	// Every float, colour and orientation of the ten groups that hold any.
	EXPECT_GE(checked, 3 * 50);
}

// Maps each property name to its usage flags as listed at the moment of the call, so it must be
// called again after a change. Looking up an unlisted name with operator[] gives 0, so a nonzero
// expectation also proves that the property is listed.
std::map<std::string, uint32_t> usages(const Ref<Environment> &p_env) {
	List<PropertyInfo> list;
	p_env->get_property_list(&list);
	std::map<std::string, uint32_t> out;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		out[utf8(E->get().name)] = E->get().usage;
	}
	return out;
}

TEST_F(EnvironmentTest, PropertiesHideByModeSwitchAndBackEnd) {
	// The flags of a property that is out of the inspector but still saved, so values set under
	// another mode are not lost.
	const uint32_t hidden = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	Ref<Environment> env = memnew(Environment);
	std::map<std::string, uint32_t> u = usages(env);
	EXPECT_EQ(u["background_color"], hidden);
	EXPECT_EQ(u["background_sky"], hidden);
	EXPECT_EQ(u["ambient_light_sky_contribution"], hidden);
	EXPECT_EQ(u["fog_depth_enabled"], hidden);
	EXPECT_EQ(u["fog_enabled"], uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(u["background_sky_rotation"], 0u); // Hidden, and still not stored.

	// This mode uses both a colour and a sky, so both properties appear while the canvas layer
	// stays hidden.
	env->set_background(Environment::BG_COLOR_SKY);
	env->set_fog_enabled(true);
	u = usages(env);
	EXPECT_EQ(u["background_color"], uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(u["background_sky"], uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(u["background_canvas_max_layer"], hidden);
	// Editable but not stored: the saved form of the rotation is the orientation.
	EXPECT_EQ(u["background_sky_rotation_degrees"], uint32_t(PROPERTY_USAGE_EDITOR));
	EXPECT_EQ(u["fog_depth_enabled"], uint32_t(PROPERTY_USAGE_DEFAULT));

	// Switched after construction, so visibility cannot rest on what the back end answered when
	// the environment was made.
	server.low_end = true;
	env->set_glow_enabled(true);
	u = usages(env);
	EXPECT_EQ(u["glow_enabled"], hidden);
	EXPECT_EQ(u["tonemap_mode"], hidden);
	EXPECT_EQ(u["fog_color"], uint32_t(PROPERTY_USAGE_DEFAULT));
}

TEST_F(EnvironmentTest, SavedOnceWithTheOrientation) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<Environment> env = memnew(Environment);
	env->set_sky_rotation(Vector3(0.5, 0.25, 0));
	env->set_fog_enabled(true);
	env->set_glow_level(0, true);
	env->set_bg_energy(3);
	Ref<ResourceFormatSaverText> saver = memnew(ResourceFormatSaverText);
	ASSERT_EQ(saver->save("res://env.tres", env), OK);
	const std::string text = read_file(dir.path() + "/env.tres");
	EXPECT_NE(text.find("background_sky_orientation"), std::string::npos);
	// This name is also the start of background_sky_rotation_degrees, so one search rules out both
	// forms.
	EXPECT_EQ(text.find("background_sky_rotation"), std::string::npos);
	// The last argument bypasses the resource cache, so the values checked come from the file and
	// not from the environment still held in env.
	Ref<Environment> back = ResourceLoader::load("res://env.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	EXPECT_TRUE(back->is_fog_enabled());
	EXPECT_TRUE(back->is_glow_level_enabled(0));
	EXPECT_EQ(back->get_bg_energy(), 3);
	// The angle is recovered from the stored orientation, so it is compared with a tolerance.
	EXPECT_NEAR(back->get_sky_rotation().x, 0.5, 1e-5);
}

} // namespace environment_test
