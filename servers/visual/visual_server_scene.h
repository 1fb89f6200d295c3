#pragma once

#include "core/set.h"
#include "servers/visual_server.h"

// The 3D side of the rendering server: scenarios, cameras and instances,
// their culling and the scene passes. Least form: scenarios keep their
// environment and cameras exist; every other operation hands out and frees
// RIDs and keeps nothing, the queries find nothing and nothing is drawn.
// Instances, pairing, culling and the passes join with the scene server
// itself.
class DodazoRuzuduScene {
public:
	struct Scenario : public RID_Data {
		RID environment;
		RID fallback_environment;
	};

private:
	enum Kind {
		KIND_CAMERA,
		KIND_SCENARIO,
		KIND_INSTANCE,
	};

	struct Record : public RID_Data {
		Kind kind;
	};

	RID_Owner<Scenario> scenario_owner;
	RID_Owner<Record> record_owner;
	// What free may release: an RID_Owner keeps no table of its own.
	Set<RID> live_scenarios;
	Set<RID> live_records;

	RID _make(Kind p_kind);

public:
	// The scenario behind a handle, null when it is no live scenario.
	Scenario *get_scenario(RID p_scenario);
	bool is_camera(RID p_camera);

	RID scenario_create();
	void scenario_set_environment(RID p_scenario, RID p_environment);
	RID camera_create();
	void camera_set_perspective(RID p_camera, float p_field_of_view, float p_near, float p_far);
	void camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far);
	void camera_set_transform(RID p_camera, const Transform &p_transform);
	void camera_set_cull_mask(RID p_camera, uint32_t p_mask);
	void camera_set_environment(RID p_camera, RID p_environment);
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable);
	void scenario_set_debug(RID p_scenario, DodazoRuzudu::ScenarioDebugMode p_mode);
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdivision);
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment);
	RID instance_create();
	void instance_set_base(RID p_instance, RID p_base);
	void instance_set_scenario(RID p_instance, RID p_scenario);
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask);
	void instance_set_transform(RID p_instance, const Transform &p_transform);
	void instance_attach_object_instance_id(RID p_instance, uint64_t p_object_id);
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight);
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material);
	void instance_set_visible(RID p_instance, bool p_visible);
	void instance_set_use_lightmap(RID p_instance, RID p_lightmap_capture_instance, RID p_lightmap_texture);
	void instance_set_custom_aabb(RID p_instance, const AABB &p_bounds);
	void instance_attach_skeleton(RID p_instance, RID p_skeleton);
	void instance_set_exterior(RID p_instance, bool p_enable);
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin);
	Vector<uint64_t> instances_cull_aabb(const AABB &p_box, RID p_scenario) const;
	Vector<uint64_t> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const;
	Vector<uint64_t> instances_cull_convex(const Vector<Plane> &p_planes, RID p_scenario) const;
	void instance_geometry_set_flag(RID p_instance, DodazoRuzudu::InstanceFlags p_flag, bool p_enable);
	void instance_geometry_set_cast_shadows_setting(RID p_instance, DodazoRuzudu::ShadowCastingSetting p_setting);
	void instance_geometry_set_material_override(RID p_instance, RID p_material);
	void instance_geometry_set_draw_range(RID p_instance, float p_minimum_distance, float p_maximum_distance, float p_minimum_margin, float p_maximum_margin);
	void instance_geometry_set_as_instance_lod(RID p_instance, RID p_level_of_detail_owner);
	// The frame's steps: instances changed since the last frame, then
	// probes due this frame.
	void update_dirty_instances();
	void render_probes();
	// One viewport's 3D view through a camera, or nothing but the clear.
	void render_camera(RID p_camera, RID p_scenario, const Size2 &p_viewport_size, RID p_shadow_atlas);
	void render_empty_scene(RID p_scenario, RID p_shadow_atlas);

	// True when the handle was one of this part's and is released.
	bool free(RID p_rid);

	~DodazoRuzuduScene();
};
