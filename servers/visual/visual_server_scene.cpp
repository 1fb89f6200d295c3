#include "servers/visual/visual_server_scene.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

RID DodazoRuzuduScene::_make(Kind p_kind) {
	Record *record = memnew(Record);
	record->kind = p_kind;
	RID rid = record_owner.make_rid(record);
	live_records.insert(rid);
	return rid;
}

DodazoRuzuduScene::Scenario *DodazoRuzuduScene::get_scenario(RID p_scenario) {
	return live_scenarios.has(p_scenario) ? scenario_owner.get(p_scenario) : nullptr;
}

bool DodazoRuzuduScene::is_camera(RID p_camera) {
	return live_records.has(p_camera) && record_owner.get(p_camera)->kind == KIND_CAMERA;
}

RID DodazoRuzuduScene::scenario_create() {
	RID rid = scenario_owner.make_rid(memnew(Scenario));
	live_scenarios.insert(rid);
	return rid;
}

void DodazoRuzuduScene::scenario_set_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = get_scenario(p_scenario);
	FAIL_IF(!scenario);
	scenario->environment = p_environment;
}

RID DodazoRuzuduScene::camera_create() {
	return _make(KIND_CAMERA);
}

void DodazoRuzuduScene::camera_set_perspective(RID p_camera, float p_field_of_view, float p_near, float p_far) {}

void DodazoRuzuduScene::camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) {}

void DodazoRuzuduScene::camera_set_transform(RID p_camera, const Transform &p_transform) {}

void DodazoRuzuduScene::camera_set_cull_mask(RID p_camera, uint32_t p_mask) {}

void DodazoRuzuduScene::camera_set_environment(RID p_camera, RID p_environment) {}

void DodazoRuzuduScene::camera_set_use_vertical_aspect(RID p_camera, bool p_enable) {}

void DodazoRuzuduScene::scenario_set_debug(RID p_scenario, DodazoRuzudu::ScenarioDebugMode p_mode) {}

void DodazoRuzuduScene::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdivision) {}

void DodazoRuzuduScene::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {}

RID DodazoRuzuduScene::instance_create() {
	return _make(KIND_INSTANCE);
}

void DodazoRuzuduScene::instance_set_base(RID p_instance, RID p_base) {}

void DodazoRuzuduScene::instance_set_scenario(RID p_instance, RID p_scenario) {}

void DodazoRuzuduScene::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {}

void DodazoRuzuduScene::instance_set_transform(RID p_instance, const Transform &p_transform) {}

void DodazoRuzuduScene::instance_attach_object_instance_id(RID p_instance, uint64_t p_object_id) {}

void DodazoRuzuduScene::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {}

void DodazoRuzuduScene::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {}

void DodazoRuzuduScene::instance_set_visible(RID p_instance, bool p_visible) {}

void DodazoRuzuduScene::instance_set_use_lightmap(RID p_instance, RID p_lightmap_capture_instance, RID p_lightmap_texture) {}

void DodazoRuzuduScene::instance_set_custom_aabb(RID p_instance, const AABB &p_bounds) {}

void DodazoRuzuduScene::instance_attach_skeleton(RID p_instance, RID p_skeleton) {}

void DodazoRuzuduScene::instance_set_exterior(RID p_instance, bool p_enable) {}

void DodazoRuzuduScene::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {}

Vector<uint64_t> DodazoRuzuduScene::instances_cull_aabb(const AABB &p_box, RID p_scenario) const {
	return Vector<uint64_t>();
}

Vector<uint64_t> DodazoRuzuduScene::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	return Vector<uint64_t>();
}

Vector<uint64_t> DodazoRuzuduScene::instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario) const {
	return Vector<uint64_t>();
}

void DodazoRuzuduScene::instance_geometry_set_flag(RID p_instance, DodazoRuzudu::InstanceFlags p_flag, bool p_enable) {}

void DodazoRuzuduScene::instance_geometry_set_cast_shadows_setting(RID p_instance, DodazoRuzudu::ShadowCastingSetting p_setting) {}

void DodazoRuzuduScene::instance_geometry_set_material_override(RID p_instance, RID p_material) {}

void DodazoRuzuduScene::instance_geometry_set_draw_range(RID p_instance, float p_minimum_distance, float p_maximum_distance, float p_minimum_margin, float p_maximum_margin) {}

void DodazoRuzuduScene::instance_geometry_set_as_instance_lod(RID p_instance, RID p_level_of_detail_owner) {}

void DodazoRuzuduScene::update_dirty_instances() {
}

void DodazoRuzuduScene::render_probes() {
}

void DodazoRuzuduScene::render_camera(RID p_camera, RID p_scenario, const Size2 &p_viewport_size, RID p_shadow_atlas) {
}

void DodazoRuzuduScene::render_empty_scene(RID p_scenario, RID p_shadow_atlas) {
}

bool DodazoRuzuduScene::free(RID p_rid) {
	if (live_scenarios.has(p_rid)) {
		Scenario *scenario = scenario_owner.get(p_rid);
		live_scenarios.erase(p_rid);
		scenario_owner.free(p_rid);
		memdelete(scenario);
		return true;
	}
	if (live_records.has(p_rid)) {
		Record *record = record_owner.get(p_rid);
		live_records.erase(p_rid);
		record_owner.free(p_rid);
		memdelete(record);
		return true;
	}
	return false;
}

DodazoRuzuduScene::~DodazoRuzuduScene() {
	for (Set<RID>::Element *E = live_scenarios.front(); E; E = E->next()) {
		Scenario *scenario = scenario_owner.get(E->get());
		scenario_owner.free(E->get());
		memdelete(scenario);
	}
	for (Set<RID>::Element *E = live_records.front(); E; E = E->next()) {
		Record *record = record_owner.get(E->get());
		record_owner.free(E->get());
		memdelete(record);
	}
}
