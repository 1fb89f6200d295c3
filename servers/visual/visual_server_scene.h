#pragma once

#include "core/list.h"
#include "core/math/octree.h"
#include "core/self_list.h"
#include "core/set.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual_server.h"

// The 3D side of the rendering server: cameras, scenarios (one per 3D world)
// and the instances placed in them. Setters only mark an instance and queue
// it; update_dirty_instances, run at the start of each frame and before
// queries, recomputes its bounds, materials and lightmap capture colours and
// moves it in its scenario's octree, which pairs geometry with the lights,
// probes and captures it touches.
// Least form: GI probes are not baked and directional lights get no shadow
// passes; those join with the rest of the scene server.
class DodazoRuzuduScene {
public:
	// Most instances a culling query reports.
	static constexpr int MAX_QUERY_RESULTS = 1024;
	// The ray query's segment length.
	static constexpr int RAY_QUERY_LENGTH = 10000;

	struct Camera : public RID_Data {
		enum Projection {
			PERSPECTIVE,
			ORTHOGONAL,
		};
		Projection projection = PERSPECTIVE;
		float fov = 70;
		float znear = 0.05;
		float zfar = 100;
		float size = 1;
		uint32_t cull_mask = 0xFFFFFFFF;
		bool use_vertical_aspect = false;
		RID environment;
		Transform transform;
	};

	struct Instance;

	struct Scenario : public RID_Data {
		DodazoRuzudu::ScenarioDebugMode debug_mode = DodazoRuzudu::SCENARIO_DEBUG_DISABLED;
		RID self;
		Octree<Instance, true> octree;
		List<Instance *> directional_lights;
		RID environment;
		RID fallback_environment;
		RID probe_shadow_atlas;
		RID reflection_atlas;
		SelfList<Instance>::List instances;
	};

	// Per-kind data of an instance; exists while the instance has a base.
	struct InstanceBaseData {
		virtual ~InstanceBaseData() {}
	};

	// A geometry instance paired with a light, probe or capture: the
	// geometry's own list element that points back, kept so an unpair
	// searches nothing.
	struct PairInfo {
		List<Instance *>::Element *geometry_entry = nullptr;
		Instance *geometry = nullptr;
	};

	struct InstanceGeometryData : public InstanceBaseData {
		List<Instance *> lights;
		bool lights_dirty = false;
		bool casts_shadows = true;
		bool materials_animated = true;
		List<Instance *> reflection_probes;
		bool reflection_probes_dirty = true;
		List<Instance *> gi_probes;
		bool gi_probes_dirty = true;
		List<Instance *> lightmap_captures;
	};

	struct InstanceLightData : public InstanceBaseData {
		RID light_instance;
		uint64_t shadow_version = 0;
		List<Instance *>::Element *directional_entry = nullptr;
		bool shadows_dirty = true;
		List<PairInfo> geometries;
	};

	struct InstanceReflectionProbeData : public InstanceBaseData {
		Instance *owner = nullptr;
		RID probe_instance;
		bool probe_dirty = true;
		// Membership in the server's list of probes waiting for an update.
		SelfList<InstanceReflectionProbeData> render_item;
		// 0 begins and draws face 0, 1 to 5 draw the other faces, 6 and
		// above post-process.
		int render_step = -1;
		List<PairInfo> geometries;

		InstanceReflectionProbeData()
		    : render_item(this) {}
	};

	struct InstanceGIProbeData : public InstanceBaseData {
		RID probe_instance;
		List<PairInfo> geometries;
		Set<Instance *> lights;
	};

	struct InstanceLightmapCaptureData : public InstanceBaseData {
		List<PairInfo> geometries;
		// Instances that use this capture's lightmap.
		Set<Instance *> users;
	};

	struct Instance : public RasterizerScene::InstanceBase {
		RID self;
		// 0 while not in the scenario's octree.
		OctreeElementID octree_element = 0;
		Scenario *scenario = nullptr;
		SelfList<Instance> scenario_item;
		bool aabb_dirty = false;
		bool materials_dirty = false;
		SelfList<Instance> update_item;
		AABB local_aabb;
		AABB world_aabb;
		// User bounds replacing the computed geometry bounds.
		AABB *custom_aabb = nullptr;
		float extra_visibility_margin = 0;
		// Low 32 bits of the owning object's id; 0 for none.
		uint32_t object_instance_id = 0;
		uint64_t version = 1;
		// The scene pass that last kept the instance for drawing; 0 after it
		// was dropped.
		uint64_t render_pass_seen = 0;
		InstanceBaseData *kind_data = nullptr;

		void base_removed() override;
		void base_changed(bool p_aabb, bool p_materials) override;

		Instance()
		    : scenario_item(this), update_item(this) {}
		~Instance();
	};

private:
	static DodazoRuzuduScene *singleton;

	RID_Owner<Camera> camera_owner;
	RID_Owner<Scenario> scenario_owner;
	RID_Owner<Instance> instance_owner;
	// What free may release: an RID_Owner keeps no table of its own.
	Set<RID> live_cameras;
	Set<RID> live_scenarios;
	Set<RID> live_instances;

	SelfList<Instance>::List dirty_instances;
	SelfList<InstanceReflectionProbeData>::List probe_render_list;
	bool _render_reflection_probe_step(Instance *p_instance, int p_step);

	// One view's lists, filled by _prepare_scene and read by _render_scene;
	// fixed capacities, reused by every pass.
	uint64_t render_pass = 1;
	Vector<Instance *> instance_cull_result;
	int instance_cull_count = 0;
	// Casters of the shadow map being prepared.
	Vector<Instance *> instance_shadow_cull_result;
	Vector<Instance *> light_cull_result;
	// The omni and spot lights' back-end instances, then the directional
	// lights'.
	Vector<RID> light_instance_cull_result;
	int light_cull_count = 0;
	int directional_light_count = 0;
	Vector<RID> reflection_probe_instance_cull_result;
	int reflection_probe_cull_count = 0;

	float _light_coverage(const Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal);
	// Culls the shadow casters inside the planes into
	// instance_shadow_cull_result; r_animated is set when one of them has
	// animated materials.
	int _cull_shadow_casters(Scenario *p_scenario, const Vector<Plane> &p_planes, const Plane &p_near_plane, bool &r_animated);
	bool _light_instance_update_shadow(Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario);
	void _prepare_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe);
	void _render_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass);

	Camera *_get_camera(RID p_camera) const;
	Instance *_get_instance(RID p_instance) const;

	void _instance_queue_update(Instance *p_instance, bool p_update_aabb, bool p_update_materials);
	void _update_instance_aabb(Instance *p_instance);
	void _update_instance_materials(Instance *p_instance);
	void _update_instance(Instance *p_instance);
	void _update_dirty_instance(Instance *p_instance);
	// The octree pairing of an instance kind: its type bit and what it
	// pairs with.
	static void _pairing_of(const Instance *p_instance, bool &r_pairable, uint32_t &r_mask);
	static bool _casts(RID p_material);
	void _update_instance_lightmap_captures(Instance *p_instance);
	// The scenario octree's pair and unpair callbacks: geometry with the
	// lights, probes and captures it touches, lights with GI probes.
	static void *_instance_pair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int);
	static void _instance_unpair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int, void *p_udata);

	template <class F>
	Vector<uint64_t> _query(RID p_scenario, F p_cull) const;

public:
	static DodazoRuzuduScene *get_singleton() { return singleton; }

	// The light and opacity gathered by a cone traced through a capture's
	// cells from p_pos along p_dir, in cell space. Cells and subdivision come
	// from files: child indices past the cells end a walk, and a
	// subdivision outside 1..16 gives nothing.
	static Color cone_trace_capture(const RasterizerStorage::LightmapCaptureOctree *p_cells, int p_cell_count, int p_subdiv, const Vector3 &p_pos, const Vector3 &p_dir);

	// The scenario behind a handle, null when it is no live scenario.
	Scenario *get_scenario(RID p_scenario);
	bool is_camera(RID p_camera);

	RID camera_create();
	void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far);
	void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far);
	void camera_set_transform(RID p_camera, const Transform &p_transform);
	void camera_set_cull_mask(RID p_camera, uint32_t p_layers);
	void camera_set_environment(RID p_camera, RID p_env);
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable);

	RID scenario_create();
	void scenario_set_debug(RID p_scenario, DodazoRuzudu::ScenarioDebugMode p_debug_mode);
	void scenario_set_environment(RID p_scenario, RID p_environment);
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment);
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv);

	RID instance_create();
	void instance_set_base(RID p_instance, RID p_base);
	void instance_set_scenario(RID p_instance, RID p_scenario);
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask);
	void instance_set_transform(RID p_instance, const Transform &p_transform);
	void instance_attach_object_instance_id(RID p_instance, uint64_t p_id);
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight);
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material);
	void instance_set_visible(RID p_instance, bool p_visible);
	void instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap);
	void instance_set_custom_aabb(RID p_instance, const AABB &p_aabb);
	void instance_attach_skeleton(RID p_instance, RID p_skeleton);
	void instance_set_exterior(RID p_instance, bool p_enabled);
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin);

	Vector<uint64_t> instances_cull_aabb(const AABB &p_aabb, RID p_scenario) const;
	Vector<uint64_t> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const;
	Vector<uint64_t> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) const;

	void instance_geometry_set_flag(RID p_instance, DodazoRuzudu::InstanceFlags p_flags, bool p_enabled);
	void instance_geometry_set_cast_shadows_setting(RID p_instance, DodazoRuzudu::ShadowCastingSetting p_shadow_casting_setting);
	void instance_geometry_set_material_override(RID p_instance, RID p_material);
	void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin);
	void instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance);

	// The frame's steps: instances changed since the last frame, then
	// probes due this frame.
	void update_dirty_instances();
	void render_probes();
	// One viewport's 3D view through a camera, or nothing but the clear.
	void render_camera(RID p_camera, RID p_scenario, const Size2 &p_viewport_size, RID p_shadow_atlas);
	void render_empty_scene(RID p_scenario, RID p_shadow_atlas);

	// True when the handle was one of this part's and is released.
	bool free(RID p_rid);

	DodazoRuzuduScene();
	~DodazoRuzuduScene();
};
