/*
 * Lets tests check what 3D nodes send to the server, either as ordered text or as the latest
 * state. The overrides all go through log, which appends to one shared list; those for an
 * instance's base, scenario, transform, visibility and skeleton, and for bone transforms, also
 * store the value in a map. Tests read the text back per target with lines_of and count. The tree
 * fixture creates the server before the tree and deletes it after, so calls made while the tree is
 * built or torn down still have a server to land on.
 */
#pragma once

// Shared pieces of the 3D node tests: a recording server that also writes
// each 3D call it gets as one line of text against its first RID, and a tree
// fixture on it.

#include "scene/2d/canvas_test_util.h"
#include "scene/3d/spatial.h"

#include <map>
#include <string>
#include <vector>

namespace tandu_test {

// Compares the distance, not the components one by one: three components each off by 0.00008 are
// about 0.00014 apart and fail the default tolerance. A NaN on either side makes the comparison
// false.
inline bool approx(const Vector3 &p_a, const Vector3 &p_b, float p_eps = 1e-4f) {
	return p_a.distance_to(p_b) <= p_eps;
}

// The tolerance applies to each of the three vectors separately, so their errors do not add up.
inline bool approx(const Basis &p_a, const Basis &p_b, float p_eps = 1e-4f) {
	for (int r = 0; r < 3; r++) {
		if (!approx(p_a[r], p_b[r], p_eps)) {
			return false;
		}
	}
	return true;
}

// An object's property list as a plain vector.
inline std::vector<PropertyInfo> properties_of(const Object *p_object) {
	List<PropertyInfo> list;
	p_object->get_property_list(&list);
	std::vector<PropertyInfo> out;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

// Keeps two views of the same calls: lines holds the history in call order, the maps hold the last
// value per RID. Nothing here empties either, so a test that wants only the calls of one action
// has to clear lines first; the maps keep their state when it does.
class Scene3DRecordingServer : public CanvasRecordingServer {
public:
	struct Line {
		RID target;
		std::string text;
	};
	std::vector<Line> lines;

	// Numbers, colours and vectors arrive here by conversion to Variant. A Transform picks the
	// overload below instead, as the exact match.
	static std::string str(const Variant &p_value) { return utf8(String(p_value)); }
	// Writes the nine basis entries, then the origin, all separated by commas. The identity gives
	// 1.00,0.00,0.00,0.00,1.00,0.00,0.00,0.00,1.00,0.00,0.00,0.00.
	static std::string str(const Transform &p_t) {
		// Two decimals keep rounding noise out of the tables.
		std::string out;
		char buf[32];
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++) {
				// Adding 0.0 turns a negative zero into a positive one, so it prints as 0.00 and
				// not as -0.00.
				snprintf(buf, sizeof(buf), "%.2f,", p_t.basis[r][c] + 0.0);
				out += buf;
			}
		}
		snprintf(buf, sizeof(buf), "%.2f,%.2f,%.2f", p_t.origin.x + 0.0, p_t.origin.y + 0.0, p_t.origin.z + 0.0);
		return out + buf;
	}
	// The text is the bare name when there are no arguments, otherwise the name, one space and the
	// arguments. Expected strings in tests depend on this exact form, and so does a prefix given
	// to count.
	void log(const char *p_name, RID p_target, const std::string &p_args = "") {
		_record(p_name);
		lines.push_back({ p_target, std::string(p_name) + (p_args.empty() ? "" : " " + p_args) });
	}
	// The lines logged for one target, oldest first.
	std::vector<std::string> lines_of(RID p_target) const {
		std::vector<std::string> out;
		for (const Line &l : lines) {
			if (l.target == p_target) {
				out.push_back(l.text);
			}
		}
		return out;
	}
	// Matches the start of the text, so "light_set_shadow" also counts the light_set_shadow_color
	// lines; a trailing space, as in "light_set_shadow ", leaves them out. Calls logged without
	// arguments have no such space. An empty prefix counts every line of the target.
	size_t count(RID p_target, const std::string &p_prefix) const {
		size_t n = 0;
		for (const Line &l : lines) {
			n += l.target == p_target && l.text.compare(0, p_prefix.size(), p_prefix) == 0;
		}
		return n;
	}

	// What the instances hold now.
	std::map<RID, RID> instance_base;
	std::map<RID, RID> instance_scenario;
	std::map<RID, Transform> instance_transform;
	// A missing key means that no call has come for that instance. Reading with [] would add an
	// entry holding false, which looks the same as an instance that was hidden, so look the key up
	// with find or count where the difference matters.
	std::map<RID, bool> instance_visible;
	std::map<RID, RID> instance_skeleton;
	// By skeleton, then by bone index. Only bones that were set have an entry, and
	// skeleton_allocate leaves earlier entries in place.
	std::map<RID, std::map<int, Transform>> skeleton_transforms;

	// The text says only whether a RID was given, so it does not depend on how RIDs are numbered.
	// Which RID it was is found in the map; the scenario and skeleton calls work the same way.
	void instance_set_base(RID p_instance, RID p_base) override {
		instance_base[p_instance] = p_base;
		log("instance_set_base", p_instance, p_base.is_valid() ? "base" : "none");
	}
	void instance_set_scenario(RID p_instance, RID p_scenario) override {
		instance_scenario[p_instance] = p_scenario;
		log("instance_set_scenario", p_instance, p_scenario.is_valid() ? "scenario" : "none");
	}
	void instance_set_transform(RID p_instance, const Transform &p_transform) override {
		instance_transform[p_instance] = p_transform;
		log("instance_set_transform", p_instance, str(p_transform));
	}
	void instance_set_visible(RID p_instance, bool p_visible) override {
		instance_visible[p_instance] = p_visible;
		log("instance_set_visible", p_instance, p_visible ? "true" : "false");
	}
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask) override { log("instance_set_layer_mask", p_instance, std::to_string(p_mask)); }
	void instance_attach_skeleton(RID p_instance, RID p_skeleton) override {
		instance_skeleton[p_instance] = p_skeleton;
		log("instance_attach_skeleton", p_instance, p_skeleton.is_valid() ? "skeleton" : "none");
	}
	// A call that has no map leaves just its line, so the newest matching line tells the current
	// value. For this one, surface 0 with a valid material ends in "0 material", and with an empty
	// RID in "0 none".
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material) override { log("instance_set_surface_material", p_instance, std::to_string(p_surface) + (p_material.is_valid() ? " material" : " none")); }
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) override { log("instance_set_blend_shape_weight", p_instance, std::to_string(p_shape) + " " + str(p_weight)); }
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin) override { log("instance_set_extra_visibility_margin", p_instance, str(p_margin)); }
	void instance_geometry_set_material_override(RID p_instance, RID p_material) override { log("instance_geometry_set_material_override", p_instance, p_material.is_valid() ? "material" : "none"); }
	// Enum values are written as their numbers, here and in the calls below, so renumbering an
	// enum changes the expected text: flag 1 switched on gives "1 true".
	void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flag, bool p_enable) override { log("instance_geometry_set_flag", p_instance, std::to_string(p_flag) + (p_enable ? " true" : " false")); }
	void instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_setting) override { log("instance_geometry_set_cast_shadows_setting", p_instance, std::to_string(p_setting)); }
	void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin) override { log("instance_geometry_set_draw_range", p_instance, str(p_min) + " " + str(p_max) + " " + str(p_min_margin) + " " + str(p_max_margin)); }

	void light_set_color(RID p_light, const Color &p_color) override { log("light_set_color", p_light, str(p_color)); }
	void light_set_param(RID p_light, LightParam p_param, float p_value) override { log("light_set_param", p_light, std::to_string(p_param) + " " + str(p_value)); }
	void light_set_shadow(RID p_light, bool p_enable) override { log("light_set_shadow", p_light, p_enable ? "true" : "false"); }
	void light_set_shadow_color(RID p_light, const Color &p_color) override { log("light_set_shadow_color", p_light, str(p_color)); }
	void light_set_negative(RID p_light, bool p_enable) override { log("light_set_negative", p_light, p_enable ? "true" : "false"); }
	void light_set_cull_mask(RID p_light, uint32_t p_mask) override { log("light_set_cull_mask", p_light, std::to_string(p_mask)); }
	void light_set_reverse_cull_face_mode(RID p_light, bool p_enable) override { log("light_set_reverse_cull_face_mode", p_light, p_enable ? "true" : "false"); }
	void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) override { log("light_omni_set_shadow_mode", p_light, std::to_string(p_mode)); }
	void light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail) override { log("light_omni_set_shadow_detail", p_light, std::to_string(p_detail)); }
	void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) override { log("light_directional_set_shadow_mode", p_light, std::to_string(p_mode)); }
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override { log("light_directional_set_blend_splits", p_light, p_enable ? "true" : "false"); }
	void light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_mode) override { log("light_directional_set_shadow_depth_range_mode", p_light, std::to_string(p_mode)); }

	void reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode) override { log("reflection_probe_set_update_mode", p_probe, std::to_string(p_mode)); }
	void reflection_probe_set_intensity(RID p_probe, float p_value) override { log("reflection_probe_set_intensity", p_probe, str(p_value)); }
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_value) override { log("reflection_probe_set_extents", p_probe, str(p_value)); }
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_value) override { log("reflection_probe_set_origin_offset", p_probe, str(p_value)); }
	void reflection_probe_set_as_interior(RID p_probe, bool p_enable) override { log("reflection_probe_set_as_interior", p_probe, p_enable ? "true" : "false"); }
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_mask) override { log("reflection_probe_set_cull_mask", p_probe, std::to_string(p_mask)); }

	// The immediate calls are not assembled into geometry. Their order in lines is the whole
	// record, so compare lines_of for the target as a sequence.
	void immediate_begin(RID p_im, PrimitiveType p_primitive, RID p_texture) override { log("immediate_begin", p_im, std::to_string(p_primitive) + (p_texture.is_valid() ? " texture" : " none")); }
	void immediate_vertex(RID p_im, const Vector3 &p_vertex) override { log("immediate_vertex", p_im, str(p_vertex)); }
	void immediate_normal(RID p_im, const Vector3 &p_normal) override { log("immediate_normal", p_im, str(p_normal)); }
	void immediate_uv(RID p_im, const Vector2 &p_uv) override { log("immediate_uv", p_im, str(p_uv)); }
	void immediate_tangent(RID p_im, const Plane &p_tangent) override { log("immediate_tangent", p_im, str(p_tangent)); }
	void immediate_end(RID p_im) override { log("immediate_end", p_im); }
	void immediate_clear(RID p_im) override { log("immediate_clear", p_im); }

	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_is_2d) override {
		// The only override in this class that also runs the inherited version; the others replace
		// it.
		CanvasRecordingServer::skeleton_allocate(p_skeleton, p_bones, p_is_2d);
		log("skeleton_allocate", p_skeleton, std::to_string(p_bones));
	}
	void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) override {
		skeleton_transforms[p_skeleton][p_bone] = p_transform;
		log("skeleton_bone_set_transform", p_skeleton, std::to_string(p_bone) + " " + str(p_transform));
	}
	// The transform is written even when p_enable is false.
	void skeleton_set_world_transform(RID p_skeleton, bool p_enable, const Transform &p_world) override { log("skeleton_set_world_transform", p_skeleton, std::string(p_enable ? "true " : "false ") + str(p_world)); }
};

// A tree whose root viewport lives on the 3D recording server.
class Scene3DTreeTest : public SceneTest {
protected:
	// As a member it exists before SetUp and until after TearDown, so the tree is both built and
	// finished under the test OS.
	ScopedOS<TestOS> os;
	Scene3DRecordingServer *server = nullptr;
	SceneTree *tree = nullptr;

	Viewport *root() { return tree->get_root(); }
	// One idle step: the message queue and the transform notifications.
	void step() { tree->idle(0.016f); }

	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		server = memnew(Scene3DRecordingServer);
		tree = memnew(SceneTree);
		tree->init();
		// Runs what building the tree has queued before the trace is cleared; the other way round,
		// those calls would run during the test and could show up in its trace. The server's lines
		// are not cleared here, so they may still hold calls from the setup.
		MessageQueue::get_singleton()->flush();
		trace().clear();
	}
	void TearDown() override {
		// Queued calls run while the tree and its nodes still exist.
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		// Deleting the tree may queue more calls; they have to run before the server goes.
		MessageQueue::get_singleton()->flush();
		memdelete(server);
		SceneTest::TearDown();
	}
};

} // namespace tandu_test
