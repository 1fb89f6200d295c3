/*
 * Checks how CanvasItemMaterial turns its settings into shader code and uniforms, with a recording
 * server standing in for real drawing. Setters that change the shader only queue the material;
 * flush_changes then builds or looks up the shader for its state, and the tests read back what the
 * server was sent. The queue and the shared shaders are static, so they outlive a single material
 * and carry over between tests unless flushed.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/canvas_item_material.h"

using namespace tandu_test;

namespace {

// Records the shader code it is given.
class ShaderRecordingServer : public CanvasRecordingServer {
public:
	// Nothing is erased when a shader is freed, so the entry stays readable; setting code again
	// for the same RID replaces it.
	std::map<RID, std::string> code;
	void shader_set_code(RID p_shader, const String &p_code) override {
		_record("shader_set_code");
		code[p_shader] = p_code.utf8().get_data();
	}
	// Keyed by name alone, so two materials setting the same uniform would overwrite each other
	// here.
	std::map<std::string, Variant> params; // The last value of each name.
	void material_set_param(RID p_material, const StringName &p_name, const Variant &p_value) override {
		_record("material_set_param");
		params[String(p_name).utf8().get_data()] = p_value;
	}
};

class CanvasItemMaterialTest : public SceneTest {
protected:
	ShaderRecordingServer *server = nullptr;
	void SetUp() override {
		SceneTest::SetUp();
		// Flushed before the recorder is made, so changes left in the queue do not count among its
		// calls.
		CanvasItemMaterial::flush_changes();
		server = memnew(ShaderRecordingServer);
	}
	void TearDown() override {
		// Emptied while the recorder is still alive, so no queued change outlasts it.
		CanvasItemMaterial::flush_changes();
		memdelete(server);
		SceneTest::TearDown();
	}
};

TEST_F(CanvasItemMaterialTest, MaterialsInOneStateShareOneShader) {
	Ref<CanvasItemMaterial> a, b;
	a.instance();
	b.instance();
	// A new material has a state but no shader until the first flush, so the lookup reports and
	// gives an empty RID.
	EXPECT_REPORT(EXPECT_EQ(a->get_shader_rid(), RID()), "Condition ' !shader_map.has(current_key) ' is true. returned: RID()");
	CanvasItemMaterial::flush_changes();
	EXPECT_EQ(server->count_calls("shader_create"), 1u);
	EXPECT_EQ(a->get_shader_rid(), b->get_shader_rid());
	EXPECT_EQ(server->code[a->get_shader_rid()], "shader_type canvas_item;\nrender_mode blend_mix;\n");

	const RID shared = a->get_shader_rid();
	b->set_blend_mode(CanvasItemMaterial::BLEND_MODE_ADD);
	b->set_light_mode(CanvasItemMaterial::LIGHT_MODE_UNSHADED);
	CanvasItemMaterial::flush_changes();
	EXPECT_NE(b->get_shader_rid(), shared);
	EXPECT_EQ(server->code[b->get_shader_rid()], "shader_type canvas_item;\nrender_mode blend_add,unshaded;\n");

	// Back to the shared state: the second shader has no users and goes.
	const RID second = b->get_shader_rid();
	b->set_blend_mode(CanvasItemMaterial::BLEND_MODE_MIX);
	b->set_light_mode(CanvasItemMaterial::LIGHT_MODE_NORMAL);
	CanvasItemMaterial::flush_changes();
	// The first material kept the shared shader in use, so the second gets the same RID back, not
	// a new one.
	EXPECT_EQ(b->get_shader_rid(), shared);
	EXPECT_NE(std::find(server->freed.begin(), server->freed.end(), second), server->freed.end());

	// A change undone before the flush touches nothing.
	server->clear_calls();
	a->set_blend_mode(CanvasItemMaterial::BLEND_MODE_SUB);
	a->set_blend_mode(CanvasItemMaterial::BLEND_MODE_MIX);
	CanvasItemMaterial::flush_changes();
	EXPECT_EQ(server->count_calls("shader_create"), 0u);
	EXPECT_EQ(server->count_calls("material_set_shader"), 0u);
}

TEST_F(CanvasItemMaterialTest, ParticleSettingsAreUniformsHiddenWhenOff) {
	Ref<CanvasItemMaterial> m;
	m.instance();
	// False both for a property that is missing and for one listed with usage 0.
	auto listed = [&m](const char *p_name) {
		List<PropertyInfo> props;
		m->get_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return E->get().usage != 0;
			}
		}
		return false;
	};
	EXPECT_FALSE(listed("particles_anim_h_frames"));
	server->clear_calls();
	m->set_particles_anim_h_frames(4);
	// The count is a uniform, so the setter sends it at once, without a flush.
	EXPECT_EQ(server->count_calls("material_set_param"), 1u);
	m->set_particles_animation(true);
	EXPECT_TRUE(listed("particles_anim_h_frames"));
	CanvasItemMaterial::flush_changes();
	const std::string code = server->code[m->get_shader_rid()];
	// Searching backwards from position 0 can match only at the start, so a result of 0 means the
	// code begins with this text.
	EXPECT_EQ(code.rfind("shader_type canvas_item;\nrender_mode blend_mix;\nuniform int particles_anim_h_frames;\n", 0), 0u);
	EXPECT_NE(code.find("\t}\tUV /= vec2(h_frames, v_frames);\n"), std::string::npos);
}

// The shut-down frees the shared shaders at once, as the other built-in
// materials do, instead of leaving them to whichever material goes last.
TEST_F(CanvasItemMaterialTest, FinishShadersFreesSharedShadersAndUnlinksQueued) {
	Ref<CanvasItemMaterial> flushed, queued;
	flushed.instance();
	CanvasItemMaterial::flush_changes();
	ASSERT_TRUE(flushed->get_shader_rid().is_valid());
	queued.instance();
	queued->set_blend_mode(CanvasItemMaterial::BLEND_MODE_ADD);

	server->clear_calls();
	// The report is expected: one material is still in the queue when the queue is torn down.
	EXPECT_REPORT(CanvasItemMaterial::finish_shaders(), "Condition ' _first != __null ' is true.");
	// Only the flushed material ever got a shader; the additive one was never built.
	EXPECT_EQ(server->count_calls("free"), 1u);
	{
		ReportCapture quiet; // No shader for the key any more.
		EXPECT_FALSE(flushed->get_shader_rid().is_valid());
	}
	// Changes after the shut-down are stored; nothing is queued, and the
	// materials release nothing when they go.
	queued->set_light_mode(CanvasItemMaterial::LIGHT_MODE_UNSHADED);
	server->clear_calls();
	EXPECT_NO_REPORT({
		flushed.unref();
		queued.unref();
	});
	// One for each material; a third would mean a shared shader was released again.
	EXPECT_EQ(server->count_calls("free"), 2u) << "their own server materials only";
	EXPECT_NO_REPORT(CanvasItemMaterial::finish_shaders());
	// Sets the static state up again, for the material below and for tests that run later.
	CanvasItemMaterial::init_shaders();

	Ref<CanvasItemMaterial> again;
	again.instance();
	CanvasItemMaterial::flush_changes();
	EXPECT_TRUE(again->get_shader_rid().is_valid());
}

// The sprite-sheet counts are kept and sent as given, 0 and negatives too:
// the ranges are the editor's.
TEST_F(CanvasItemMaterialTest, FrameCountsAreSentAsGiven) {
	Ref<CanvasItemMaterial> m;
	m.instance();
	m->set_particles_animation(true);
	CanvasItemMaterial::flush_changes();
	struct Case {
		int frames;
		int sent;
	} cases[] = { { 0, 0 }, { -3, -3 }, { INT32_MIN, INT32_MIN }, { 1, 1 }, { 7, 7 }, { 1000, 1000 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frames);
		m->set_particles_anim_h_frames(c.frames);
		m->set_particles_anim_v_frames(c.frames);
		EXPECT_EQ(m->get_particles_anim_h_frames(), c.frames);
		EXPECT_EQ(m->get_particles_anim_v_frames(), c.frames);
		// No flush is needed inside the loop: each setter sends its value directly, and the
		// recorder holds the latest, so -3 replaces the 0 before it.
		EXPECT_EQ(server->params["particles_anim_h_frames"], Variant(c.sent));
		EXPECT_EQ(server->params["particles_anim_v_frames"], Variant(c.sent));
	}
}

} // namespace
