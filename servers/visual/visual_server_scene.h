#pragma once

#include <atomic>

#include "core/list.h"
#include "core/map.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/pool_vector.h"
#include "core/math/octree.h"
#include "core/self_list.h"
#include "core/checked_rid_owner.h"
#include "core/set.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual_server.h"

// The 3D side of the rendering server: cameras, scenarios (one per 3D world)
// and the instances placed in them. Setters only mark an instance and queue
// it; update_dirty_instances, run at the start of each frame and before
// queries, recomputes its bounds, materials and lightmap capture colours and
// moves it in its scenario's octree, which pairs geometry with the lights,
// probes and captures it touches.
// GI probes are relit on a thread of their own when their lights change.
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

	// Stages of a GI probe's relighting; the stage hands the probe between
	// the server thread and the bake thread.
	enum GIProbeStage {
		GI_STAGE_CHECK,
		GI_STAGE_LIGHTING,
		GI_STAGE_UPLOADING,
	};

	struct InstanceGIProbeData : public InstanceBaseData {
		// One cell of the baked octree as the relighting keeps it: its
		// coordinates in the grid of its level and its light (1,024 is 1.0;
		// sums wrap in 16 bits, so a light removed with the parameters it was
		// added with leaves no trace).
		struct LocalData {
			uint16_t position[3];
			uint16_t energy[3];
		};

		// One 4x4 block of a compressed mipmap: the cells drawn into it.
		struct CompBlockS3TC {
			uint32_t offset = 0;
			uint32_t source_count = 0;
			uint32_t sources[16] = {};
			uint8_t alpha[8] = {};
		};

		// A light as the probe sees it, in its cell space.
		struct LightCache {
			DodazoRuzudu::LightType type = DodazoRuzudu::LIGHT_DIRECTIONAL;
			Transform transform;
			Color color;
			float energy = 1;
			float radius = 1;
			float attenuation = 1;
			float spot_angle = 1;
			float spot_attenuation = 1;
			bool visible = true;

			bool operator==(const LightCache &p_cache) const {
				return type == p_cache.type && transform == p_cache.transform && color == p_cache.color && energy == p_cache.energy && radius == p_cache.radius && attenuation == p_cache.attenuation && spot_angle == p_cache.spot_angle && spot_attenuation == p_cache.spot_attenuation && visible == p_cache.visible;
			}
			bool operator!=(const LightCache &p_cache) const { return !(*this == p_cache); }
		};

		struct Dynamic {
			Map<RID, LightCache> light_cache;
			Map<RID, LightCache> light_cache_changes;
			PoolVector<int> light_data;
			Vector<LocalData> local_data;
			Vector<Vector<uint32_t>> level_cell_lists;
			RID probe_data;
			bool enabled = false;
			int bake_dynamic_range = 0;
			RasterizerStorage::GIProbeCompression compression = RasterizerStorage::GI_PROBE_UNCOMPRESSED;
			Vector<PoolVector<uint8_t>> mipmaps_3d;
			Vector<Vector<CompBlockS3TC>> mipmaps_s3tc;
			// Written by both threads: the stage says who owns the rest.
			std::atomic<int> updating_stage{ GI_STAGE_CHECK };
			float propagate = 0;
			// The share the bake in progress uses, copied when it was queued,
			// so a change meanwhile waits for the next bake.
			float bake_propagate = 0;
			int grid_size[3] = {};
			Transform light_to_cell_xform;
		};

		Instance *owner = nullptr;
		RID probe_instance;
		List<PairInfo> geometries;
		Set<Instance *> lights;
		bool invalid = true;
		uint32_t base_version = 0;
		SelfList<InstanceGIProbeData> update_element;
		Dynamic dynamic;

		InstanceGIProbeData()
		    : update_element(this) {}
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

	// Checked owners: what free may release, and handles held past their
	// record's life resolve to nothing.
	CheckedRIDOwner<Camera> camera_owner{ VISUAL_RID_CAMERA };
	CheckedRIDOwner<Scenario> scenario_owner{ VISUAL_RID_SCENARIO };
	CheckedRIDOwner<Instance> instance_owner{ VISUAL_RID_INSTANCE };

	SelfList<Instance>::List dirty_instances;

	// GI probes: those in a scenario are checked each frame; the bake
	// thread relights the ones whose lights changed.
	SelfList<InstanceGIProbeData>::List gi_probe_update_list;
	List<InstanceGIProbeData *> probe_bake_list;
	Mutex *probe_bake_mutex = nullptr;
	Semaphore *probe_bake_sem = nullptr;
	Thread *probe_bake_thread = nullptr;
	std::atomic<bool> probe_bake_thread_exit{ false };

	void _setup_gi_probe(Instance *p_instance);
	static void _gi_probe_fill_local_data(int p_idx, int p_level, int p_x, int p_y, int p_z, const uint32_t *p_cells, const uint32_t *p_header, InstanceGIProbeData::LocalData *p_local_data, Vector<uint32_t> *p_level_cell_lists, Vector<bool> &r_visited);
	bool _check_gi_probe(Instance *p_gi_probe);
	void _render_gi_probes();
	// Waits until the bake thread is done with a probe about to go.
	void _gi_probe_wait_for_bake(InstanceGIProbeData *p_probe);
	static void _gi_probe_bake_threads(void *p_self);
	void _gi_probe_bake_thread();

public:
	// The relighting, run on the bake thread; public for the fuzz target,
	// which drives it on baked data of its own.
	static void bake_gi_probe(InstanceGIProbeData *p_probe);
	// Fills a probe's cells, level lists and empty mipmaps from baked data;
	// answers why the data cannot be used, or null.
	static const char *set_up_gi_probe_cells(InstanceGIProbeData *p_probe, const PoolVector<int> &p_data, RasterizerStorage::GIProbeCompression p_compression);

private:
	static void _bake_gi_probe_light(const uint32_t *p_header, const uint32_t *p_cells, InstanceGIProbeData::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const InstanceGIProbeData::LightCache &p_light_cache, int p_sign);
	static void _bake_gi_downscale_light(int p_idx, int p_level, const uint32_t *p_cells, const uint32_t *p_header, InstanceGIProbeData::LocalData *p_local_data, float p_propagate);
	SelfList<InstanceReflectionProbeData>::List probe_render_list;
	bool _render_reflection_probe_step(Instance *p_instance, int p_step);
	void _render_reflection_probes();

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
	// The directional lights whose shadows a pass draws; grows to the
	// largest list seen.
	Vector<Instance *> directional_shadow_scratch;
	int reflection_probe_cull_count = 0;

	float _light_coverage(const Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal);
	// Culls the shadow casters inside the planes into
	// instance_shadow_cull_result; r_animated is set when one of them has
	// animated materials.
	int _cull_shadow_casters(Scenario *p_scenario, const Vector<Plane> &p_planes, const Plane &p_near_plane, bool &r_animated);
	// A directional light's shadow: one orthogonal map per split of the
	// view's depth, each fitted around its part of the view.
	void _update_directional_shadow(Instance *p_light, const Transform &p_light_transform, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario);
	bool _light_instance_update_shadow(Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario);
	void _prepare_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe);
	void _render_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass);

	Camera *_get_camera(RID p_camera) const;
	Instance *_get_instance(RID p_instance) const;

	void _instance_queue_update(Instance *p_instance, bool p_update_aabb, bool p_update_materials);
	void _update_instance_aabb(Instance *p_instance);
	void _update_instance_materials(Instance *p_instance);
	void _update_instance(Instance *p_instance);
	static bool _octree_places(const AABB &p_box);
	static void _report_past_reach(const Instance *p_instance);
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
	// The instance behind a handle, null when it is no live instance.
	Instance *get_instance(RID p_instance) const { return _get_instance(p_instance); }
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
	// One eye of a headset. Both eyes are culled together with the left
	// eye, so the left eye must come before the right eye of a frame.
	void render_camera(Ref<ARVRInterface> &p_interface, ARVRInterface::Eyes p_eye, RID p_camera, RID p_scenario, const Size2 &p_viewport_size, RID p_shadow_atlas);
	void render_empty_scene(RID p_scenario, RID p_shadow_atlas);

	// True when the handle was one of this part's and is released.
	bool free(RID p_rid);

	DodazoRuzuduScene();
	~DodazoRuzuduScene();
};
