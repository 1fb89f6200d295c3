// The standard 3D material: defaults sent at once, shader settings queued
// and packed into the key, generated text, shared shaders counted by their
// users, refusals of bad settings, property visibility, the 2D cache and
// the shut-down of the shared state; and materials changed on four threads
// while the main thread flushes.

#include "scene/resources/spatial_material.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/math/random_pcg.h"
#include "core/os/thread.h"
#include "scene/resources/texture.h"
#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace tandu_test;

namespace spatial_material_test {

typedef SpatialMaterial SM;

// The server is a fixture member and the materials are locals of the test bodies, so a material
// made by a test is released while the server that recorded it still exists. Keeping a material
// beyond the test body would break that order.
class SpatialMaterialTest : public SceneTest {
protected:
	RecordingVisualServer server;

	void SetUp() override {
		SceneTest::SetUp();
		// Materials other tests left queued get their shaders on another
		// server first.
		SM::flush_changes();
	}

	// This looks the record up with operator[], which on a standard map adds an empty record for a
	// RID it does not hold. To show that a material or shader is gone, the tests therefore ask
	// count() on the map instead.
	const RecordingVisualServer::MaterialRecord &record(const Ref<SM> &p_material) {
		return server.materials[p_material->get_rid()];
	}
	Variant param(const Ref<SM> &p_material, const char *p_name) {
		return server.material_get_param(p_material->get_rid(), p_name);
	}
	// Two lookups: the material's RID gives its record, and the shader RID in that record gives
	// the code. The record has no valid shader until flush_changes() has run, so flush before
	// calling this.
	String code_of(const Ref<SM> &p_material) {
		return server.shaders[record(p_material).shader].code;
	}
};

// Converts to std::string so that googletest can print a mismatch and the tests can search with
// find() and npos.
std::string text(const String &p_text) {
	return p_text.utf8().get_data();
}

// The text of the default key, written out piece by piece.
String default_text() {
	// Each name in the render_mode line comes from a mode left at its default, and with no flag
	// set nothing follows the specular name. The text is compared as a whole, so the order of
	// lines, the tabs and the blank lines count as much as the words.
	String s = "shader_type spatial;\nrender_mode blend_mix,depth_draw_opaque,cull_back,diffuse_burley,specular_schlick_ggx;\n";
	s += "uniform vec4 albedo : hint_color;\n";
	s += "uniform sampler2D texture_albedo : hint_albedo;\n";
	s += "uniform float specular;\n";
	s += "uniform float metallic;\n";
	s += "uniform float roughness : hint_range(0,1);\n";
	s += "uniform float point_size : hint_range(0,128);\n";
	s += "uniform sampler2D texture_metallic : hint_white;\n";
	s += "uniform vec4 metallic_texture_channel;\n";
	s += "uniform sampler2D texture_roughness : hint_white;\n";
	s += "uniform vec4 roughness_texture_channel;\n";
	s += "uniform vec3 uv1_scale;\n";
	s += "uniform vec3 uv1_offset;\n";
	s += "uniform vec3 uv2_scale;\n";
	s += "uniform vec3 uv2_offset;\n";
	s += "\n\n";
	s += "void vertex() {\n";
	s += "\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n";
	s += "}\n";
	// This pair of newlines and the next are separate empty sections between vertex() and
	// fragment(). With uv1 triplanar mapping on, the text also carries a triplanar_texture()
	// function; the default key needs no such helper.
	s += "\n\n";
	s += "\n\n";
	s += "void fragment() {\n";
	s += "\tvec2 base_uv = UV;\n";
	s += "\tvec4 albedo_tex = texture(texture_albedo,base_uv);\n";
	s += "\tALBEDO = albedo.rgb * albedo_tex.rgb;\n";
	s += "\tfloat metallic_tex = dot(texture(texture_metallic,base_uv),metallic_texture_channel);\n";
	s += "\tMETALLIC = metallic_tex * metallic;\n";
	s += "\tfloat roughness_tex = dot(texture(texture_roughness,base_uv),roughness_texture_channel);\n";
	s += "\tROUGHNESS = roughness_tex * roughness;\n";
	s += "\tSPECULAR = specular;\n";
	s += "}\n";
	return s;
}

// Covers both halves of a material's start: uniform values reach the server from the constructor,
// while the shader waits for a flush.
TEST_F(SpatialMaterialTest, NewMaterialSendsEveryDefaultAndIsQueued) {
	Ref<SM> m = memnew(SM);
	// Bit 45 lies between the specular field (bits 42 to 44) and deep parallax (bit 46), and no
	// setting tested below writes to it. The starting key therefore differs from the computed key
	// of a default material, which is 0. Were it to start at 0, the first flush would find nothing
	// changed and the material would get no shader.
	EXPECT_EQ(m->get_current_key().key, uint64_t(1) << 45);
	EXPECT_EQ(m->get_albedo(), Color(1, 1, 1, 1));
	EXPECT_FLOAT_EQ(m->get_specular(), 0.5);
	EXPECT_FLOAT_EQ(m->get_roughness(), 1.0);
	EXPECT_FLOAT_EQ(m->get_alpha_scissor_threshold(), 0.98);
	EXPECT_FLOAT_EQ(m->get_distance_fade_max_distance(), 10.0);
	EXPECT_EQ(m->get_depth_deep_parallax_min_layers(), 8);
	EXPECT_EQ(m->get_depth_deep_parallax_max_layers(), 32);
	for (int i = 0; i < int(SM::FLAG_MAX); i++) {
		EXPECT_FALSE(m->get_flag(SM::Flags(i)));
	}
	for (int i = 0; i < int(SM::FEATURE_MAX); i++) {
		EXPECT_FALSE(m->get_feature(SM::Feature(i)));
	}
	for (int i = 0; i < int(SM::TEXTURE_MAX); i++) {
		EXPECT_TRUE(m->get_texture(SM::TextureParam(i)).is_null());
	}

	// The value's type and precision matter as it is compared as a Variant. 0.05f and 0.98f carry
	// the float suffix because those numbers are not exact in binary and the float differs from
	// the double; 0.5, 1.0 and 10.0 are exact in both.
	const struct {
		const char *name;
		Variant value;
	} sent[] = {
		{ "albedo", Color(1, 1, 1, 1) },
		{ "specular", 0.5 },
		{ "metallic", 0.0 },
		{ "roughness", 1.0 },
		{ "emission", Color(0, 0, 0, 1) },
		{ "emission_energy", 1.0 },
		{ "normal_scale", 1.0 },
		{ "rim", 1.0 },
		{ "rim_tint", 0.5 },
		{ "clearcoat", 1.0 },
		{ "clearcoat_gloss", 0.5 },
		{ "anisotropy_ratio", 0.0 },
		{ "depth_scale", 0.05f },
		{ "subsurface_scattering_strength", 0.0 },
		{ "transmission", Color(0, 0, 0, 1) },
		{ "refraction", 0.05f },
		{ "point_size", 1.0 },
		{ "uv1_scale", Vector3(1, 1, 1) },
		{ "uv1_offset", Vector3() },
		{ "uv1_blend_sharpness", 1.0 },
		{ "uv2_scale", Vector3(1, 1, 1) },
		{ "uv2_offset", Vector3() },
		{ "uv2_blend_sharpness", 1.0 },
		{ "particles_anim_h_frames", 1 },
		{ "particles_anim_v_frames", 1 },
		{ "particles_anim_loop", false },
		{ "alpha_scissor_threshold", 0.98f },
		{ "proximity_fade_distance", 1.0 },
		{ "distance_fade_min", 0.0 },
		{ "distance_fade_max", 10.0 },
		{ "ao_light_affect", 0.0 },
		{ "metallic_texture_channel", Plane(1, 0, 0, 0) },
		{ "roughness_texture_channel", Plane(1, 0, 0, 0) },
		{ "ao_texture_channel", Plane(1, 0, 0, 0) },
		{ "refraction_texture_channel", Plane(1, 0, 0, 0) },
		{ "grow", 0.0 },
		{ "depth_min_layers", 8 },
		{ "depth_max_layers", 32 },
		{ "depth_flip", Vector2(1, 1) },
	};
	for (const auto &s : sent) {
		EXPECT_EQ(param(m, s.name), s.value) << s.name;
	}
	// Closes the list in the other direction: the loop shows that the 39 names were sent, and the
	// equal size shows that nothing else was. A new uniform with a default needs a row in the
	// table. No texture uniform is among them, as no texture has been set.
	EXPECT_EQ(record(m).params.size(), sizeof(sent) / sizeof(sent[0]));
	// The line width goes through a server call of its own, so it does not appear among the
	// recorded parameters.
	EXPECT_EQ(server.count_calls("material_set_line_width"), 1u);

	// Its first shader arrives with the flush; the default key is 0.
	EXPECT_FALSE(record(m).shader.is_valid());
	// The material still carries its starting key with bit 45, under which no shader is stored, so
	// the lookup reports and returns an empty RID. After the flush the same call returns the
	// shared shader.
	EXPECT_REPORT(EXPECT_FALSE(m->get_shader_rid().is_valid()), "Condition ' !shader_map.has(current_key) ' is true. returned: RID()");
	SM::flush_changes();
	EXPECT_EQ(m->get_current_key().key, 0u);
	EXPECT_EQ(text(code_of(m)), text(default_text()));
	EXPECT_EQ(m->get_shader_rid(), record(m).shader);
}

TEST_F(SpatialMaterialTest, ShaderSettingsQueueAndPackIntoTheKey) {
	// Each setting alone, from the default, with the key bits it gives.
	const struct {
		// Printed when a row fails, since the setter is a lambda and has nothing readable to show.
		const char *what;
		std::function<void(SM *)> set;
		// The fields are packed from the low end: features in bits 0 to 11, detail UV 12, blend 13
		// and 14, depth draw 15 and 16, cull 17 and 18, flags 19 to 36, detail blend 37 and 38,
		// diffuse 39 to 41, specular 42 to 44, then deep parallax at 46, billboard 47 and 48, grow
		// 49, proximity fade 50, distance fade 51 and 52, emission operator 53. For example,
		// BLEND_MODE_MUL is 3, so its key is 3 << 13 = 24576. Moving a field changes these
		// numbers.
		uint64_t key;
	} cases[] = {
		{ "feature emission", [](SM *m) { m->set_feature(SM::FEATURE_EMISSION, true); }, uint64_t(1) << 1 },
		{ "feature detail", [](SM *m) { m->set_feature(SM::FEATURE_DETAIL, true); }, uint64_t(1) << 11 },
		{ "detail uv 2", [](SM *m) { m->set_detail_uv(SM::DETAIL_UV_2); }, uint64_t(1) << 12 },
		{ "blend mul", [](SM *m) { m->set_blend_mode(SM::BLEND_MODE_MUL); }, uint64_t(3) << 13 },
		{ "depth prepass", [](SM *m) { m->set_depth_draw_mode(SM::DEPTH_DRAW_ALPHA_OPAQUE_PREPASS); }, uint64_t(3) << 15 },
		{ "cull disabled", [](SM *m) { m->set_cull_mode(SM::CULL_DISABLED); }, uint64_t(2) << 17 },
		{ "flag unshaded", [](SM *m) { m->set_flag(SM::FLAG_UNSHADED, true); }, uint64_t(1) << 19 },
		{ "flag last", [](SM *m) { m->set_flag(SM::FLAG_DISABLE_AMBIENT_LIGHT, true); }, uint64_t(1) << 36 },
		{ "detail blend sub", [](SM *m) { m->set_detail_blend_mode(SM::BLEND_MODE_SUB); }, uint64_t(2) << 37 },
		{ "diffuse toon", [](SM *m) { m->set_diffuse_mode(SM::DIFFUSE_TOON); }, uint64_t(4) << 39 },
		{ "specular disabled", [](SM *m) { m->set_specular_mode(SM::SPECULAR_DISABLED); }, uint64_t(4) << 42 },
		{ "deep parallax", [](SM *m) { m->set_depth_deep_parallax(true); }, uint64_t(1) << 46 },
		{ "billboard particles", [](SM *m) { m->set_billboard_mode(SM::BILLBOARD_PARTICLES); }, uint64_t(3) << 47 },
		{ "grow", [](SM *m) { m->set_grow_enabled(true); }, uint64_t(1) << 49 },
		{ "proximity fade", [](SM *m) { m->set_proximity_fade(true); }, uint64_t(1) << 50 },
		{ "distance fade object dither", [](SM *m) { m->set_distance_fade(SM::DISTANCE_FADE_OBJECT_DITHER); }, uint64_t(3) << 51 },
		{ "emission multiply", [](SM *m) { m->set_emission_operator(SM::EMISSION_OP_MULTIPLY); }, uint64_t(1) << 53 },
	};
	for (const auto &c : cases) {
		Ref<SM> m = memnew(SM);
		// Flushing first brings the current key to 0, so what the second flush does comes from
		// this row's setting and not from the material's first update.
		SM::flush_changes();
		c.set(m.ptr());
		// _compute_key() packs the settings as they stand now, while get_current_key() gives the
		// key of the last flush. Checking both separates a packing error from a setter that fails
		// to queue the material.
		EXPECT_EQ(m->_compute_key().key, c.key) << c.what;
		SM::flush_changes();
		EXPECT_EQ(m->get_current_key().key, c.key) << c.what;
	}

	// Changed-only settings set to their stored value queue nothing; the
	// always-queueing ones queue, and the flush then finds the same key.
	Ref<SM> m = memnew(SM);
	SM::flush_changes();
	// Drops the calls made by the constructor and the first flush, so the empty log below speaks
	// for the setters alone.
	server.clear_calls();
	m->set_flag(SM::FLAG_UNSHADED, false);
	m->set_feature(SM::FEATURE_EMISSION, false);
	m->set_blend_mode(SM::BLEND_MODE_MIX);
	m->set_specular_mode(SM::SPECULAR_SCHLICK_GGX);
	m->set_billboard_mode(SM::BILLBOARD_DISABLED);
	m->set_detail_blend_mode(SM::BLEND_MODE_MIX);
	m->set_distance_fade(SM::DISTANCE_FADE_DISABLED);
	SM::flush_changes();
	// The result is the same whichever way a setter works: one that skips equal values leaves the
	// queue empty, and one that queues regardless ends in a flush that computes key 0, finds it
	// equal to the current key and makes no call.
	EXPECT_TRUE(server.get_calls().empty());

	// A value changed and changed back before the flush: no server call.
	m->set_blend_mode(SM::BLEND_MODE_ADD);
	// The flush reads the settings as they are when it runs, not a history of changes. ADD gave a
	// key of 1 << 13 for a moment, but by the flush the key is 0 again and equals the current one.
	m->set_blend_mode(SM::BLEND_MODE_MIX);
	SM::flush_changes();
	EXPECT_TRUE(server.get_calls().empty());

	// Uniform setters never touch the shader.
	const RID shader = record(m).shader;
	m->set_albedo(Color(1, 0, 0));
	m->set_texture(SM::TEXTURE_NORMAL, Ref<Texture>());
	SM::flush_changes();
	// One call for each setter, in the order they ran and sent at once; the flush between them and
	// this check adds none.
	EXPECT_EQ(server.call_names(), (std::vector<std::string>{ "material_set_param", "material_set_param" }));
	// A null texture is sent as an empty RID and not skipped, so clearing a texture also clears it
	// on the server.
	EXPECT_EQ(param(m, "texture_normal"), Variant(RID()));
	EXPECT_EQ(record(m).shader, shader);
}

// Follows one shared shader through its users: created once for two materials, kept when one
// leaves, freed when the last one changes its key or dies.
TEST_F(SpatialMaterialTest, EqualMaterialsShareOneShaderCountedByUsers) {
	Ref<SM> a = memnew(SM);
	Ref<SM> b = memnew(SM);
	a->set_feature(SM::FEATURE_RIM, true);
	b->set_feature(SM::FEATURE_RIM, true);
	server.clear_calls();
	SM::flush_changes();
	// Both materials compute the same key. The first one handled creates the shader and sets its
	// code; the second finds the key present and adds itself as a user. A second creation here
	// would mean that the lookup by key had failed.
	EXPECT_EQ(server.count_calls("shader_create"), 1u);
	EXPECT_EQ(server.count_calls("shader_set_code"), 1u);
	const RID shader = record(a).shader;
	ASSERT_TRUE(shader.is_valid());
	EXPECT_EQ(record(b).shader, shader);

	// One user leaves: the shader stays.
	a.unref();
	// The log was cleared before the flush, and that flush had no old shader to give up because
	// both materials were new. The single free therefore belongs to the material just dropped.
	EXPECT_EQ(server.count_calls("free"), 1u); // The server material only.
	EXPECT_TRUE(server.shaders.count(shader));
	EXPECT_EQ(b->get_shader_rid(), shader);

	// A material changing key gives up the old shader first; as the last
	// user it frees it.
	b->set_specular_mode(SM::SPECULAR_DISABLED);
	server.clear_calls();
	SM::flush_changes();
	const std::vector<std::string> calls = server.call_names();
	// The position in the log shows the order. Releasing first means that the old shader, with its
	// last user gone, is freed before the new one is created, so the two do not exist side by
	// side.
	const auto freed_at = std::find(calls.begin(), calls.end(), "free");
	const auto created_at = std::find(calls.begin(), calls.end(), "shader_create");
	ASSERT_NE(freed_at, calls.end());
	EXPECT_LT(freed_at, created_at);
	EXPECT_EQ(server.count_calls("material_set_shader"), 1u);
	EXPECT_FALSE(server.shaders.count(shader));
	EXPECT_NE(text(code_of(b)).find(",specular_disabled;\n"), std::string::npos);

	// The last user freed frees the shader.
	const RID second = record(b).shader;
	// Both RIDs are copied while the material is alive, as they cannot be read through the
	// reference once it is released.
	const RID material = b->get_rid();
	b.unref();
	EXPECT_FALSE(server.shaders.count(second));
	EXPECT_EQ(server.materials.count(material), 0u);
}

// A new material is in the queue from its constructor on. Its destructor has to take it out again,
// or the next flush would follow an entry inside freed memory.
TEST_F(SpatialMaterialTest, DestroyedBeforeItsFirstFlushLeavesTheQueue) {
	Ref<SM> m = memnew(SM);
	m.unref();
	// Cleared after the release, so that the material's own creation and free are not counted and
	// a call in the log could come from the flush alone.
	server.clear_calls();
	SM::flush_changes();
	EXPECT_TRUE(server.get_calls().empty());
}

TEST_F(SpatialMaterialTest, BadSettingsAreRefusedAndChangeNothing) {
	Ref<SM> m = memnew(SM);
	SM::flush_changes();
	server.clear_calls();
	// 18 equals FLAG_MAX, the first index past the end, which catches a check that is off by one.
	// Feature 12 and texture 16 below do the same for their ranges, while 40 tries an index far
	// outside.
	EXPECT_REPORT(m->set_flag(SM::Flags(18), true), "Index p_flag=18 out of size (FLAG_MAX=18)");
	EXPECT_REPORT(EXPECT_FALSE(m->get_feature(SM::Feature(12))), "Index p_feature=12 out of size (FEATURE_MAX=12)");
	EXPECT_REPORT(m->set_feature(SM::Feature(40), true), "Index p_feature=40 out of size (FEATURE_MAX=12)");
	EXPECT_REPORT(m->set_texture(SM::TextureParam(16), Ref<Texture>()), "Index p_param=16 out of size (TEXTURE_MAX=16)");
	EXPECT_REPORT(EXPECT_TRUE(m->get_texture(SM::TextureParam(16)).is_null()), "Index p_param=16 out of size (TEXTURE_MAX=16)");
	// The bound for channels is written as a plain number in the check, which is why the report
	// shows 5=5 where the others show the name of a constant.
	EXPECT_REPORT(m->set_ao_texture_channel(SM::TextureChannel(5)), "Index p_channel=5 out of size (5=5)");
	EXPECT_REPORT(m->set_metallic_texture_channel(SM::TextureChannel(9)), "Index p_channel=9 out of size (5=5)");
	// Red is the channel of a new material, so the refused value left the setting alone.
	EXPECT_EQ(m->get_ao_texture_channel(), SM::TEXTURE_CHANNEL_RED);

	SM::flush_changes();
	EXPECT_EQ(m->get_current_key().key, 0u);
	EXPECT_TRUE(server.get_calls().empty());

	// A mode no constant names is stored as given and queues the update;
	// the key keeps what the field's width holds.
	typedef SM::MaterialKey Key;
	// Each row pairs a setter and getter with a number outside the named constants and the place
	// of that field in the key. A few values, such as cull 3 and diffuse 7, still fit their field;
	// others, such as blend 4 and specular 9, do not.
	const struct {
		std::function<void(SM *, int)> set;
		std::function<int(const SM *)> get;
		int value;
		Key::Shift shift;
		int width;
	} modes[] = {
		{ [](SM *m, int v) { m->set_detail_uv(SM::DetailUV(v)); }, [](const SM *m) { return int(m->get_detail_uv()); }, 2, Key::DETAIL_UV, 1 },
		{ [](SM *m, int v) { m->set_blend_mode(SM::BlendMode(v)); }, [](const SM *m) { return int(m->get_blend_mode()); }, 4, Key::BLEND_MODE, 2 },
		{ [](SM *m, int v) { m->set_detail_blend_mode(SM::BlendMode(v)); }, [](const SM *m) { return int(m->get_detail_blend_mode()); }, 6, Key::DETAIL_BLEND_MODE, 2 },
		{ [](SM *m, int v) { m->set_depth_draw_mode(SM::DepthDrawMode(v)); }, [](const SM *m) { return int(m->get_depth_draw_mode()); }, 4, Key::DEPTH_DRAW_MODE, 2 },
		{ [](SM *m, int v) { m->set_cull_mode(SM::CullMode(v)); }, [](const SM *m) { return int(m->get_cull_mode()); }, 3, Key::CULL_MODE, 2 },
		{ [](SM *m, int v) { m->set_diffuse_mode(SM::DiffuseMode(v)); }, [](const SM *m) { return int(m->get_diffuse_mode()); }, 7, Key::DIFFUSE_MODE, 3 },
		{ [](SM *m, int v) { m->set_specular_mode(SM::SpecularMode(v)); }, [](const SM *m) { return int(m->get_specular_mode()); }, 9, Key::SPECULAR_MODE, 3 },
		{ [](SM *m, int v) { m->set_billboard_mode(SM::BillboardMode(v)); }, [](const SM *m) { return int(m->get_billboard_mode()); }, 5, Key::BILLBOARD_MODE, 2 },
		{ [](SM *m, int v) { m->set_emission_operator(SM::EmissionOperator(v)); }, [](const SM *m) { return int(m->get_emission_operator()); }, 2, Key::EMISSION_OP, 1 },
		{ [](SM *m, int v) { m->set_distance_fade(SM::DistanceFadeMode(v)); }, [](const SM *m) { return int(m->get_distance_fade()); }, 6, Key::DISTANCE_FADE, 2 },
	};
	for (const auto &c : modes) {
		// Adds the tried number to a failure message, since the rows have no name. Some numbers
		// occur in two rows, so the failing check may need a closer look.
		SCOPED_TRACE(c.value);
		Ref<SM> one = memnew(SM);
		SM::flush_changes();
		EXPECT_NO_REPORT(c.set(one.ptr(), c.value));
		EXPECT_EQ(c.get(one.ptr()), c.value);
		SM::flush_changes();
		// The stored setting keeps the full number while the key takes its low bits. Blend 4 in
		// two bits gives 4 & 3 = 0, specular 9 in three bits gives 9 & 7 = 1, and cull 3 stays 3.
		// Without the mask, blend 4 would put a bit at 13 + 2 = 15, which belongs to the depth
		// draw mode.
		EXPECT_EQ(one->get_current_key().get(c.shift, c.width), uint32_t(c.value) & ((1u << c.width) - 1));
	}

	// Values the shader divides by are stored and sent as given; the
	// ranges are the editor's.
	m->set_particles_anim_h_frames(0);
	m->set_particles_anim_v_frames(-3);
	m->set_depth_deep_parallax_min_layers(0);
	m->set_depth_deep_parallax_max_layers(100);
	EXPECT_EQ(m->get_particles_anim_h_frames(), 0);
	EXPECT_EQ(m->get_particles_anim_v_frames(), -3);
	EXPECT_EQ(param(m, "particles_anim_h_frames"), Variant(0));
	EXPECT_EQ(param(m, "particles_anim_v_frames"), Variant(-3));
	EXPECT_EQ(param(m, "depth_min_layers"), Variant(0));
	EXPECT_EQ(param(m, "depth_max_layers"), Variant(100));
}

TEST_F(SpatialMaterialTest, ChannelsAndFlipsSendTheirMasks) {
	Ref<SM> m = memnew(SM);
	m->set_roughness_texture_channel(SM::TEXTURE_CHANNEL_GRAYSCALE);
	// The shader takes the dot product of the texel and this plane. Grayscale weighs red, green
	// and blue by a third each and ignores alpha: a texel of (0.3, 0.6, 0.9, 1) gives about 0.6. A
	// single channel has a 1 in its own place, so alpha is (0, 0, 0, 1).
	EXPECT_EQ(param(m, "roughness_texture_channel"), Variant(Plane(0.3333333, 0.3333333, 0.3333333, 0)));
	m->set_refraction_texture_channel(SM::TEXTURE_CHANNEL_ALPHA);
	EXPECT_EQ(param(m, "refraction_texture_channel"), Variant(Plane(0, 0, 0, 1)));
	m->set_depth_deep_parallax_flip_binormal(true);
	// Both flips travel in one vector, the tangent in x and the binormal in y, with -1 for
	// flipped. Each setter has to send both parts: setting the tangent afterwards gives (-1, -1),
	// which shows that the binormal's flip was kept.
	EXPECT_EQ(param(m, "depth_flip"), Variant(Vector2(1, -1)));
	m->set_depth_deep_parallax_flip_tangent(true);
	EXPECT_EQ(param(m, "depth_flip"), Variant(Vector2(-1, -1)));

	Ref<ImageTexture> t = memnew(ImageTexture);
	m->set_texture(SM::TEXTURE_NORMAL, t);
	EXPECT_EQ(param(m, "texture_normal"), Variant(t->get_rid()));
	// The lookup goes by the uniform's name and covers textures alone. "albedo" names a colour and
	// so gives null; "texture_albedo" is a texture name, but nothing was set there, so it gives
	// null too.
	EXPECT_EQ(m->get_texture_by_name("texture_normal"), Ref<Texture>(t));
	EXPECT_TRUE(m->get_texture_by_name("albedo").is_null());
	EXPECT_TRUE(m->get_texture_by_name("texture_albedo").is_null());
}

// Picks the combinations where one setting overrides or depends on another. Refraction, for
// instance, replaces the chosen depth draw mode and writes an alpha of 1 in place of the
// transparent one, and world triplanar changes the text only together with a triplanar UV.
TEST_F(SpatialMaterialTest, GeneratedTextEdgeCases) {
	const struct {
		const char *what;
		std::function<void(SM *)> set;
		// Fragments that must occur exactly as written. Several span line breaks on purpose: one
		// that starts with the end of the billboard code and goes on with the fixed-size test
		// proves their order, which two separate searches would not.
		std::vector<std::string> has;
		// Fragments that must not occur, for example depth_draw_never when refraction has taken
		// over the depth mode.
		std::vector<std::string> lacks;
	} cases[] = {
		{ "refraction forces depth_draw_always", [](SM *m) { m->set_feature(SM::FEATURE_REFRACTION, true); m->set_depth_draw_mode(SM::DEPTH_DRAW_DISABLED); }, { "render_mode blend_mix,depth_draw_always,cull_back," }, { "depth_draw_never" } },
		{ "world triplanar alone adds no mode", [](SM *m) { m->set_flag(SM::FLAG_TRIPLANAR_USE_WORLD, true); }, { "specular_schlick_ggx;\n" }, { "world_vertex_coords", "triplanar_texture" } },
		{ "world triplanar with uv1 triplanar", [](SM *m) { m->set_flag(SM::FLAG_TRIPLANAR_USE_WORLD, true); m->set_flag(SM::FLAG_UV1_USE_TRIPLANAR, true); }, { ",world_vertex_coords;\n", "varying vec3 uv1_triplanar_pos;\nuniform float uv1_blend_sharpness;\nvarying vec3 uv1_power_normal;\n", "\tTANGENT = normalize(TANGENT);\n", "vec4 triplanar_texture(sampler2D p_sampler,vec3 p_weights,vec3 p_triplanar_pos) {\n", "\tvec4 albedo_tex = triplanar_texture(texture_albedo,uv1_power_normal,uv1_triplanar_pos);\n" }, { "\tUV=UV*uv1_scale.xy+uv1_offset.xy;\n", "base_uv" } },
		{ "detail uv2 scales UV2 with detail off", [](SM *m) { m->set_detail_uv(SM::DETAIL_UV_2); }, { "\tUV2=UV2*uv2_scale.xy+uv2_offset.xy;\n" }, { "base_uv2" } },
		{ "rim pair on one line", [](SM *m) { m->set_feature(SM::FEATURE_RIM, true); }, { "\tRIM = rim*rim_tex.x;\tRIM_TINT = rim_tint*rim_tex.y;\n" }, {} },
		{ "clearcoat pair on one line", [](SM *m) { m->set_feature(SM::FEATURE_CLEARCOAT, true); }, { "\tCLEARCOAT = clearcoat*clearcoat_tex.x;\tCLEARCOAT_GLOSS = clearcoat_gloss*clearcoat_tex.y;\n" }, {} },
		{ "particles billboard", [](SM *m) { m->set_billboard_mode(SM::BILLBOARD_PARTICLES); }, { "uniform int particles_anim_h_frames;\nuniform int particles_anim_v_frames;\nuniform bool particles_anim_loop;\n", "\t}\tUV /= vec2(h_frames, v_frames);\n" }, {} },
		{ "fixed size after billboard", [](SM *m) { m->set_billboard_mode(SM::BILLBOARD_ENABLED); m->set_flag(SM::FLAG_FIXED_SIZE, true); }, { "WORLD_MATRIX[3]);\n\tif (PROJECTION_MATRIX[3][3] != 0.0) {\n" }, {} },
		{ "refraction writes alpha 1 over transparency", [](SM *m) { m->set_feature(SM::FEATURE_REFRACTION, true); m->set_feature(SM::FEATURE_TRANSPARENT, true); }, { "\tALBEDO *= 1.0 - ref_amount;\n\tALPHA = 1.0;\n" }, { "\tALPHA = albedo.a * albedo_tex.a;\n" } },
		{ "proximity fade writes alpha", [](SM *m) { m->set_proximity_fade(true); }, { "\tALPHA = albedo.a * albedo_tex.a;\n\tfloat depth_tex = textureLod(DEPTH_TEXTURE,SCREEN_UV,0.0).r;\n", "uniform float proximity_fade_distance;\n" }, {} },
		{ "pixel alpha fade", [](SM *m) { m->set_distance_fade(SM::DISTANCE_FADE_PIXEL_ALPHA); }, { "\tALPHA = albedo.a * albedo_tex.a;\n\tALPHA*=clamp(smoothstep(distance_fade_min,distance_fade_max,-VERTEX.z),0.0,1.0);\n" }, {} },
		{ "detail on uv2 triplanar", [](SM *m) { m->set_feature(SM::FEATURE_DETAIL, true); m->set_detail_uv(SM::DETAIL_UV_2); m->set_flag(SM::FLAG_UV2_USE_TRIPLANAR, true); }, { "\tvec2 base_uv2 = UV2;\n", "\tvec4 detail_tex = triplanar_texture(texture_detail_albedo,uv2_power_normal,uv2_triplanar_pos);\n", "\tvec4 detail_mask_tex = texture(texture_detail_mask,base_uv);\n" }, { "UV2=UV2" } },
		{ "emission multiply on uv2", [](SM *m) { m->set_feature(SM::FEATURE_EMISSION, true); m->set_flag(SM::FLAG_EMISSION_ON_UV2, true); m->set_emission_operator(SM::EMISSION_OP_MULTIPLY); }, { "\tvec3 emission_tex = texture(texture_emission,base_uv2).rgb;\n\tEMISSION = (emission.rgb*emission_tex)*emission_energy;\n" }, {} },
		{ "every render-mode flag in order", [](SM *m) { for (SM::Flags f : { SM::FLAG_UNSHADED, SM::FLAG_DISABLE_DEPTH_TEST, SM::FLAG_USE_VERTEX_LIGHTING, SM::FLAG_DONT_RECEIVE_SHADOWS, SM::FLAG_DISABLE_AMBIENT_LIGHT, SM::FLAG_ENSURE_CORRECT_NORMALS }) m->set_flag(f, true); }, { ",specular_schlick_ggx,unshaded,depth_test_disable,vertex_lighting,shadows_disabled,ambient_light_disabled,ensure_correct_normals;\n", "\tROUGHNESS=roughness;\n" }, {} },
	};
	for (const auto &c : cases) {
		Ref<SM> m = memnew(SM);
		// The settings are made before the first flush, so the shader text is generated from the
		// finished combination.
		c.set(m.ptr());
		SM::flush_changes();
		const std::string code = text(code_of(m));
		for (const std::string &h : c.has) {
			EXPECT_NE(code.find(h), std::string::npos) << c.what << ": lacks " << h;
		}
		for (const std::string &l : c.lacks) {
			EXPECT_EQ(code.find(l), std::string::npos) << c.what << ": has " << l;
		}
	}

	// Depth mapping and dithered fades are written only where the server
	// is not a low-end one (the recording server is not).
	SM::MaterialKey k;
	// The features field holds a mask with one bit for each feature, so the index is shifted
	// first; the two fields below take their value directly. The key is built by hand because a
	// material's flush would generate text for the recording server alone.
	k.set(SM::MaterialKey::FEATURES, 12, 1 << SM::FEATURE_DEPTH_MAPPING);
	k.set(SM::MaterialKey::DEEP_PARALLAX, 1, 1);
	k.set(SM::MaterialKey::DISTANCE_FADE, 2, SM::DISTANCE_FADE_OBJECT_DITHER);
	// The second argument asks for low-end text, so both variants can be compared for one key
	// without changing the server.
	const std::string low = text(SM::generate_shader_code(k, true));
	// The uniforms stay declared on a low-end server; what is dropped is the code that uses them.
	EXPECT_NE(low.find("uniform vec2 depth_flip;\n"), std::string::npos);
	EXPECT_NE(low.find("uniform float distance_fade_min;\n"), std::string::npos);
	EXPECT_NE(low.find("\tvec4 albedo_tex = texture(texture_albedo,base_uv);\n"), std::string::npos);
	// "fade_distance" is a variable of the dither code. The uniform distance_fade_min, which is
	// kept, does not contain that sequence, so the search does not trip over it.
	for (const char *absent : { "view_dir", "discard", "ALPHA", "fade_distance" }) {
		EXPECT_EQ(low.find(absent), std::string::npos) << absent;
	}
	const std::string high = text(SM::generate_shader_code(k, false));
	EXPECT_NE(high.find("\t\twhile(current_depth < depth) {\n"), std::string::npos);
	EXPECT_NE(high.find("\t\tfloat fade_distance = abs((INV_CAMERA_MATRIX * WORLD_MATRIX[3]).z);\n"), std::string::npos);
	// Runs to the closing brace of fragment(), which pins the dither as its last block. In the
	// last step shown, a pixel with index 15 gets the limit 0.375 and is discarded when its fade
	// is below that.
	EXPECT_NE(high.find("\t\t\tif (index == 15) limit = 0.375;\n\t\t}\n\n\tif (fade < limit)\n\t\tdiscard;\n\t}\n\n}\n"), std::string::npos);
}

// Whole texts of a few keys, kept as files: any change to the generator
// shows here line by line.
TEST_F(SpatialMaterialTest, CompleteTextsMatchTheirFiles) {
	const struct {
		const char *file;
		std::function<void(SM *)> set;
	} cases[] = {
		{ "default", [](SM *) {} },
		{ "lit_full", [](SM *m) { for (SM::Feature f : { SM::FEATURE_EMISSION, SM::FEATURE_NORMAL_MAPPING, SM::FEATURE_RIM, SM::FEATURE_CLEARCOAT, SM::FEATURE_ANISOTROPY, SM::FEATURE_AMBIENT_OCCLUSION, SM::FEATURE_SUBSURACE_SCATTERING, SM::FEATURE_TRANSMISSION, SM::FEATURE_DETAIL }) m->set_feature(f, true); m->set_flag(SM::FLAG_AO_ON_UV2, true); m->set_detail_uv(SM::DETAIL_UV_2); m->set_detail_blend_mode(SM::BLEND_MODE_MUL); } },
		{ "triplanar_both", [](SM *m) { m->set_flag(SM::FLAG_UV1_USE_TRIPLANAR, true); m->set_flag(SM::FLAG_UV2_USE_TRIPLANAR, true); m->set_feature(SM::FEATURE_EMISSION, true); m->set_flag(SM::FLAG_EMISSION_ON_UV2, true); m->set_feature(SM::FEATURE_REFRACTION, true); m->set_feature(SM::FEATURE_NORMAL_MAPPING, true); } },
		{ "sprite_billboard", [](SM *m) { m->set_billboard_mode(SM::BILLBOARD_FIXED_Y); m->set_flag(SM::FLAG_BILLBOARD_KEEP_SCALE, true); m->set_flag(SM::FLAG_SRGB_VERTEX_COLOR, true); m->set_flag(SM::FLAG_ALBEDO_FROM_VERTEX_COLOR, true); m->set_flag(SM::FLAG_USE_ALPHA_SCISSOR, true); m->set_flag(SM::FLAG_ALBEDO_TEXTURE_FORCE_SRGB, true); m->set_grow_enabled(true); m->set_flag(SM::FLAG_USE_POINT_SIZE, true); } },
	};
	for (const auto &c : cases) {
		Ref<SM> m = memnew(SM);
		c.set(m.ptr());
		SM::flush_changes();
		const std::string path = data_path(std::string("spatial_material/") + c.file + ".shader");
		// With this variable set, the file is rewritten from the current output and then read
		// back, so the comparison passes by construction. Such a run records the generator's text
		// and checks nothing; look at the changed files before keeping them.
		if (getenv("TANDU_UPDATE_GOLDENS")) {
			// Binary mode keeps the newlines as generated on Windows too, where text mode would
			// expand them. fopen does not create directories, so the folder has to exist.
			FILE *f = fopen(path.c_str(), "wb");
			ASSERT_TRUE(f) << path;
			const std::string code = text(code_of(m));
			fwrite(code.data(), 1, code.size(), f);
			fclose(f);
		}
		const std::string golden = read_file(path);
		// An empty result stops the test here with the path, which is easier to read than a
		// comparison of the whole text with nothing.
		ASSERT_FALSE(golden.empty()) << path;
		EXPECT_EQ(text(code_of(m)), golden) << c.file;
	}
}

TEST_F(SpatialMaterialTest, PropertiesHideWithTheirFeaturesAndModes) {
	Ref<SM> m = memnew(SM);
	// Asks for a new property list on each call, because usage is worked out from the material's
	// settings at that moment and a kept list would be out of date after the next setter. An
	// unknown name records a failure and returns -1, which matches no usage in the checks.
	auto usage = [&](const char *p_name) {
		List<PropertyInfo> list;
		m->get_property_list(&list);
		for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return int(E->get().usage);
			}
		}
		ADD_FAILURE() << "no property " << p_name;
		return -1;
	};
	List<PropertyInfo> list;
	m->get_property_list(&list);
	int properties = 0;
	bool category = false;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		// Turns true at the class's category entry and stays so, which limits the count to the
		// entries that follow it. Categories and groups are headings in the same list and are left
		// out.
		category |= E->get().name == "SpatialMaterial" && E->get().usage == PROPERTY_USAGE_CATEGORY;
		// The object's own "script" closes the list.
		properties += category && !(E->get().usage & (PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_GROUP)) && E->get().name != "script";
	}
	EXPECT_TRUE(category);
	// An exact count, so adding or removing a bound property means changing this number. The
	// method and constant counts further down work the same way.
	EXPECT_EQ(properties, 100);

	const int high_end = PROPERTY_USAGE_HIGH_END_GFX;
	const struct {
		const char *name;
		// 0 means hidden: neither shown nor saved. depth_scale keeps the high-end bit even while
		// hidden, since its usage is cleared first and the bit is added afterwards, whereas
		// normal_scale gets no such bit and ends at 0.
		int usage;
	} all_off[] = {
		{ "normal_scale", 0 },
		{ "normal_enabled", PROPERTY_USAGE_DEFAULT },
		{ "depth_scale", high_end },
		{ "depth_enabled", PROPERTY_USAGE_DEFAULT | high_end },
		{ "albedo_color", PROPERTY_USAGE_DEFAULT },
		{ "particles_anim_h_frames", 0 },
		{ "params_alpha_scissor_threshold", 0 },
		{ "params_grow_amount", 0 },
		{ "proximity_fade_distance", 0 },
		{ "distance_fade_min_distance", 0 },
		{ "next_pass", PROPERTY_USAGE_DEFAULT },
	};
	for (const auto &c : all_off) {
		EXPECT_EQ(usage(c.name), c.usage) << c.name;
	}

	// Each of these four settings reveals a group that was hidden in the table above; the checks
	// that follow look at one member of each.
	m->set_billboard_mode(SM::BILLBOARD_PARTICLES);
	m->set_flag(SM::FLAG_USE_ALPHA_SCISSOR, true);
	m->set_feature(SM::FEATURE_DEPTH_MAPPING, true);
	m->set_distance_fade(SM::DISTANCE_FADE_PIXEL_ALPHA);
	EXPECT_EQ(usage("particles_anim_h_frames"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("params_alpha_scissor_threshold"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("depth_scale"), PROPERTY_USAGE_DEFAULT | high_end);
	// Hidden by deep parallax being off, after the high-end bit was added.
	EXPECT_EQ(usage("depth_min_layers"), 0);
	EXPECT_EQ(usage("distance_fade_min_distance"), PROPERTY_USAGE_DEFAULT);

	// Unshaded hides the settings that feed lighting, even their enable switches such as
	// emission_enabled. Albedo, detail and refraction still affect an unshaded material and stay
	// visible.
	m->set_flag(SM::FLAG_UNSHADED, true);
	for (const char *hidden : { "emission_enabled", "metallic", "roughness_texture" }) {
		EXPECT_EQ(usage(hidden), 0) << hidden;
	}
	EXPECT_EQ(usage("albedo_color"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("detail_enabled"), PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(usage("refraction_enabled"), PROPERTY_USAGE_DEFAULT | high_end);

	// Properties set by name reach the same setters.
	m->set("flags_transparent", true);
	m->set("albedo_color", Color(0.5, 0.25, 0));
	// The layer is counted from zero, so 1 selects UV2.
	m->set("detail_uv_layer", 1);
	EXPECT_TRUE(m->get_feature(SM::FEATURE_TRANSPARENT));
	EXPECT_EQ(param(m, "albedo"), Variant(Color(0.5, 0.25, 0)));
	EXPECT_EQ(m->get_detail_uv(), SM::DETAIL_UV_2);
	EXPECT_EQ(int(m->get("params_billboard_mode")), int(SM::BILLBOARD_PARTICLES));
	List<MethodInfo> methods;
	// The last argument restricts the list to what the class itself binds; with inherited methods
	// the count would move with every change to a base class.
	ClassDB::get_method_list("SpatialMaterial", &methods, true);
	EXPECT_EQ(methods.size(), 114);
	List<String> constants;
	ClassDB::get_integer_constant_list("SpatialMaterial", &constants, true);
	EXPECT_EQ(constants.size(), 87);
	EXPECT_EQ(ClassDB::get_integer_constant("SpatialMaterial", "FLAG_MAX"), 18);
	EXPECT_EQ(ClassDB::get_integer_constant("SpatialMaterial", "FEATURE_SUBSURACE_SCATTERING"), 8);
}

// A saved material keeps what is shown and nothing of the hidden
// settings; loading it gives back the same settings, the same key and the
// same values on the server.
TEST_F(SpatialMaterialTest, SavedMaterialsRoundTripWithoutHiddenSettings) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<SM> m = memnew(SM);
	m->set_albedo(Color(0.25, 0.5, 0.75, 1));
	m->set_feature(SM::FEATURE_EMISSION, true);
	m->set_emission(Color(1, 0.5, 0));
	m->set_normal_scale(3.0); // Hidden: normal mapping is off.
	m->set_flag(SM::FLAG_USE_ALPHA_SCISSOR, true);
	m->set_alpha_scissor_threshold(0.25);
	m->set_blend_mode(SM::BLEND_MODE_ADD);
	m->set_cull_mode(SM::CULL_DISABLED);
	m->set_roughness_texture_channel(SM::TEXTURE_CHANNEL_ALPHA);
	m->set_uv1_scale(Vector3(2, 3, 1));
	ASSERT_EQ(ResourceSaver::save("res://m.tres", m), OK);
	const std::string saved = read_file(dir.path() + "/m.tres");
	// Modes and channels are saved as their numbers: ADD is 1, CULL_DISABLED is 2 and the alpha
	// channel is 3. Renumbering one of those enums would change the meaning of files already
	// saved.
	for (const char *kept : { "albedo_color = Color( 0.25, 0.5, 0.75, 1 )", "emission_enabled = true", "params_alpha_scissor_threshold = 0.25", "params_blend_mode = 1", "params_cull_mode = 2", "roughness_texture_channel = 3", "uv1_scale = Vector3( 2, 3, 1 )" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
	for (const char *hidden : { "normal_scale", "particles_anim_h_frames", "depth_min_layers", "proximity_fade_distance" }) {
		EXPECT_EQ(saved.find(hidden), std::string::npos) << hidden << "\n" << saved;
	}

	// The last argument bypasses the resource cache. With it off, the load could return the object
	// just saved, and the comparisons would set a material against itself.
	Ref<SM> loaded = ResourceLoader::load("res://m.tres", "", true);
	ASSERT_TRUE(loaded.is_valid());
	// Neither material has been flushed yet, so get_current_key() would give the same starting
	// value for both and prove nothing. The computed keys reflect the actual settings.
	EXPECT_EQ(loaded->_compute_key().key, m->_compute_key().key);
	EXPECT_EQ(loaded->get_albedo(), m->get_albedo());
	EXPECT_FLOAT_EQ(loaded->get_normal_scale(), 1.0); // Not saved, so the default.
	EXPECT_EQ(loaded->get_roughness_texture_channel(), SM::TEXTURE_CHANNEL_ALPHA);
	EXPECT_EQ(param(loaded, "roughness_texture_channel"), Variant(Plane(0, 0, 0, 1)));
	EXPECT_EQ(param(loaded, "uv1_scale"), Variant(Vector3(2, 3, 1)));
	SM::flush_changes();
	// After the flush, equal keys lead to the same shared shader, which confirms the round trip on
	// the server's side as well.
	EXPECT_EQ(record(loaded).shader, record(m).shader);
}

TEST_F(SpatialMaterialTest, CachedMaterialsFor2DAndOnTopOfAlpha) {
	const RID first = SM::get_material_rid_for_2d(true, false, false, false, false);
	// The same five flags return the material made by the first call, so a caller may ask
	// repeatedly without creating more materials.
	EXPECT_EQ(SM::get_material_rid_for_2d(true, false, false, false, false), first);
	const RID other = SM::get_material_rid_for_2d(false, true, true, true, true);
	EXPECT_NE(other, first);
	// The cached materials go through the same queue as others and have no shader before this
	// flush.
	SM::flush_changes();
	const std::string code = text(server.shaders[server.materials[other].shader].code);
	EXPECT_NE(code.find("render_mode blend_mix,depth_draw_alpha_prepass,cull_disabled,diffuse_burley,specular_schlick_ggx,unshaded;\n"), std::string::npos) << code;
	EXPECT_NE(code.find("\tif (!OUTPUT_IS_SRGB) {\n"), std::string::npos);
	EXPECT_NE(code.find("\talbedo_tex *= COLOR;\n"), std::string::npos);
	EXPECT_NE(code.find("\tALPHA_SCISSOR=alpha_scissor_threshold;\n"), std::string::npos);

	Ref<SM> m = memnew(SM);
	m->set_on_top_of_alpha();
	EXPECT_TRUE(m->get_feature(SM::FEATURE_TRANSPARENT));
	EXPECT_TRUE(m->get_flag(SM::FLAG_DISABLE_DEPTH_TEST));
	// 127 is the highest render priority, so the material is sorted after those with lower ones.
	EXPECT_EQ(m->get_render_priority(), 127);
}

// The shared state torn down with materials alive and queued: every list
// entry is unlinked, every shared shader freed, and the survivors die
// later without touching freed memory or a deleted lock.
TEST_F(SpatialMaterialTest, FinishShadersUnlinksAndFreesEverything) {
	// The two materials cover both states at shut-down: this one has a shared shader and has left
	// the queue, the other is still queued and has no shader yet.
	Ref<SM> flushed = memnew(SM);
	flushed->set_feature(SM::FEATURE_EMISSION, true);
	SM::flush_changes();
	const RID shader = record(flushed).shader;
	Ref<SM> queued = memnew(SM);
	queued->set_feature(SM::FEATURE_RIM, true);

	// The report comes from the queue's list, which still holds an entry when it is deleted. It is
	// expected here because a material was left queued; the second shut-down below has no such
	// entry and gives no report.
	EXPECT_REPORT(SM::finish_shaders(), "Condition ' _first != __null ' is true.");
	// The shader goes although a living material still uses it: the shut-down frees by the shared
	// map and does not wait for the users to leave.
	EXPECT_FALSE(server.shaders.count(shader));
	{
		ReportCapture quiet; // No shader for the key any more.
		EXPECT_FALSE(flushed->get_shader_rid().is_valid());
	}
	// Changes after the shut-down are stored; nothing is queued.
	queued->set_feature(SM::FEATURE_CLEARCOAT, true);
	// Both destructors now run without the shared map, queue and lock, so they must notice that
	// the state is gone before trying to unlink or to give up a shader.
	EXPECT_NO_REPORT({
		flushed.unref();
		queued.unref();
	});
	// A second shut-down finds nothing left to free.
	EXPECT_NO_REPORT(SM::finish_shaders());
	// Later tests in the same process need the shared state, so it has to be set up again before
	// this one ends.
	SM::init_shaders();

	// And the class works again.
	Ref<SM> again = memnew(SM);
	SM::flush_changes();
	EXPECT_TRUE(record(again).shader.is_valid());
}

// Logs calls from any thread; keeps nothing else.
class ThreadSafeServer : public LoggingVisualServer {
public:
	// Materials and shaders are logged under one name here, which is why the balance at the end of
	// the test has to separate them by subtraction.
	void free(RID p_rid) override { _record("free"); }
};

// Materials made, changed and freed on four threads while the main thread
// flushes; run under ThreadSanitizer by the sanitizer build. The logging
// server is safe for calls from any thread.
TEST_F(SpatialMaterialTest, FourThreadsChangeMaterialsWhileTheMainThreadFlushes) {
	ThreadSafeServer logging;
	std::atomic<int> done(0);
	struct Worker {
		std::atomic<int> *done;
		int seed;
		// Static, because the thread takes a plain function and one user pointer; the worker
		// passes itself through that pointer.
		static void run(void *p_user) {
			Worker *w = (Worker *)p_user;
			// Each thread has its own generator and seed, 17 to 20, so its sequence of choices
			// repeats from run to run. How the threads interleave with the flushes does not.
			RandomPCG rng(w->seed);
			Vector<Ref<SM>> mine;
			for (int i = 0; i < 300; i++) {
				// Fills up to eight materials, then adds one in about a quarter of the rounds. The
				// first round is sure to add one, and the size test refills an emptied list, so
				// the modulo below does not divide by zero.
				if (mine.size() < 8 || rng.rand() % 4 == 0) {
					Ref<SM> m = memnew(SM);
					mine.push_back(m);
				}
				Ref<SM> m = mine[rng.rand() % mine.size()];
				m->set_feature(SM::Feature(rng.rand() % SM::FEATURE_MAX), rng.rand() & 1);
				m->set_flag(SM::Flags(rng.rand() % SM::FLAG_MAX), rng.rand() & 1);
				m->set_blend_mode(SM::BlendMode(rng.rand() % 4));
				m->set_albedo(Color(0.5, 0.5, 0.5));
				if (rng.rand() % 5 == 0) {
					// If the removed entry is the one just changed, the local reference keeps it
					// alive until the end of the round. It then dies while probably still queued,
					// which is the case that races with the flush.
					mine.remove(rng.rand() % mine.size());
				}
			}
			// The materials go before the counter rises. When the main thread sees 4, no worker
			// holds a material any more.
			mine.clear();
			w->done->fetch_add(1);
		}
	};
	Worker workers[4];
	Thread *threads[4];
	for (int i = 0; i < 4; i++) {
		workers[i].done = &done;
		workers[i].seed = 17 + i;
		threads[i] = Thread::create(&Worker::run, &workers[i]);
	}
	int flushes = 0;
	while (done.load() < 4) {
		// Runs without a pause, so that shaders are created and released while the workers queue,
		// change and destroy materials.
		SM::flush_changes();
		flushes++;
	}
	for (Thread *t : threads) {
		// The deadline turns a deadlock between the workers and the flush into a failed test and
		// not an endless run. The thread object may be deleted after this wait and not before.
		WITHIN_DEADLINE(Thread::wait_to_finish(t));
		memdelete(t);
	}
	SM::flush_changes();
	EXPECT_GT(flushes, 0);
	// Every material is gone, so every shader it made is freed: creations
	// and frees of shaders balance.
	size_t created = logging.count_calls("shader_create");
	size_t set_code = logging.count_calls("shader_set_code");
	EXPECT_EQ(created, set_code);
	// The frees cover materials and shaders together. With 500 materials and 40 shaders there
	// would be 540 frees, and 540 - 40 = 500 matches the materials created; a leaked or doubly
	// freed shader would upset the sum.
	EXPECT_EQ(logging.count_calls("material_create"), logging.count_calls("free") - created);
}

} // namespace spatial_material_test
