/*
 * Keeps the cameras, scenarios and instances of the 3D world and turns a camera's view of a
 * scenario into lists that the back end draws. Setters record a change and queue the instance;
 * update_dirty_instances later works out its box, materials and place in the octree, whose pair
 * callbacks tie geometry to lights, probes and captures. To draw, _prepare_scene culls the octree
 * into member arrays and renders shadows, then _render_scene hands over those arrays, so it relies
 * on the preparation for the same view. Reflection probes go through the same two calls for their
 * cube faces.
 */
#include "servers/visual/visual_server_scene.h"

#include "core/error_macros.h"
#include "core/math/finite.h"
#include "core/os/memory.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"

// Instance::base_removed and base_changed reach the scene through this pointer, as an instance
// holds no link of its own to it. The constructor sets it, and the destructor clears it if it
// still points at that object.
DodazoRuzuduScene *DodazoRuzuduScene::singleton = nullptr;

// Cube faces of a probe's capture and of an omni light's cube shadow: the
// view direction and up vector of each.
static const Vector3 PROBE_VIEW_NORMALS[6] = { Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1) };
// Entry i belongs to entry i of the normals. The two faces looking along Y take an up vector along
// Z, since an up vector parallel to the view direction would leave the look-at without a sideways
// axis.
static const Vector3 PROBE_VIEW_UP[6] = { Vector3(0, -1, 0), Vector3(0, -1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(0, -1, 0), Vector3(0, -1, 0) };

// The probe shadow atlas of a scenario: its size and the subdivision of
// each quadrant.
static const int PROBE_SHADOW_ATLAS_SIZE = 1024;
static const int PROBE_SHADOW_ATLAS_SUBDIV[4] = { 4, 4, 4, 8 };
// Kinds a light or probe pairs with (geometry), and a GI probe (geometry
// and lights).
static const uint32_t GEOMETRY_MASK = DodazoRuzudu::INSTANCE_GEOMETRY_MASK;
// The bits have the form 1 << InstanceType, the same form in which an instance's own kind is
// handed to the octree, so a mask can be tested against a kind directly.
static const uint32_t GEOMETRY_AND_LIGHTS_MASK = DodazoRuzudu::INSTANCE_GEOMETRY_MASK | (1 << DodazoRuzudu::INSTANCE_LIGHT);

// Callers cast kind_data to InstanceGeometryData on the strength of this test. That holds because
// instance_set_base makes such a record for the kinds that have no case of their own in its
// switch.
static bool is_geometry_instance(DodazoRuzudu::InstanceType p_type) {
	return (1 << p_type) & DodazoRuzudu::INSTANCE_GEOMETRY_MASK;
}

// Goes through the ordinary setter, so the dependency, the tree entry and the kind record are
// undone in the same order as for a caller's own request. Afterwards the base type is
// INSTANCE_NONE and kind_data is null.
void DodazoRuzuduScene::Instance::base_removed() {
	singleton->instance_set_base(self, RID());
}

// Marks and queues, no more: the box and materials are worked out in the next dirty update, so
// several changes to a base before then cost one update per instance.
void DodazoRuzuduScene::Instance::base_changed(bool p_aabb, bool p_materials) {
	singleton->_instance_queue_update(this, p_aabb, p_materials);
}

// Frees what the instance itself allocated. The back end objects named in kind_data are not
// released here; instance_set_base does that, which is why free() clears the base before it
// deletes the record.
DodazoRuzuduScene::Instance::~Instance() {
	if (kind_data) {
		memdelete(kind_data);
	}
	if (custom_aabb) {
		memdelete(custom_aabb);
	}
}

// Gives null for an id the owner does not hold; the camera setters turn that into an error and
// leave without a change.
DodazoRuzuduScene::Camera *DodazoRuzuduScene::_get_camera(RID p_camera) const {
	return camera_owner.getornull(p_camera);
}

DodazoRuzuduScene::Instance *DodazoRuzuduScene::_get_instance(RID p_instance) const {
	return instance_owner.getornull(p_instance);
}

DodazoRuzuduScene::Scenario *DodazoRuzuduScene::get_scenario(RID p_scenario) {
	return scenario_owner.getornull(p_scenario);
}

bool DodazoRuzuduScene::is_camera(RID p_camera) {
	return _get_camera(p_camera) != nullptr;
}

// Cameras.

RID DodazoRuzuduScene::camera_create() {
	RID rid = camera_owner.make_rid(memnew(Camera));
	return rid;
}

// Stores the numbers as they come. The matrix is built in render_camera, where the viewport's
// aspect is known. The field of view and the orthogonal size are separate fields, so switching the
// projection does not overwrite the other mode's value.
void DodazoRuzuduScene::camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	camera->projection = Camera::PERSPECTIVE;
	camera->fov = p_fovy_degrees;
	camera->znear = p_z_near;
	camera->zfar = p_z_far;
}

void DodazoRuzuduScene::camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	camera->projection = Camera::ORTHOGONAL;
	camera->size = p_size;
	camera->znear = p_z_near;
	camera->zfar = p_z_far;
}

void DodazoRuzuduScene::camera_set_transform(RID p_camera, const Transform &p_transform) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	// Scale and shear are dropped here, so the axes that culling and depth sorting read from the
	// camera are of unit length and at right angles.
	camera->transform = p_transform.orthonormalized();
}

void DodazoRuzuduScene::camera_set_cull_mask(RID p_camera, uint32_t p_layers) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	camera->cull_mask = p_layers;
}

void DodazoRuzuduScene::camera_set_environment(RID p_camera, RID p_env) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	camera->environment = p_env;
}

void DodazoRuzuduScene::camera_set_use_vertical_aspect(RID p_camera, bool p_enable) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	camera->use_vertical_aspect = p_enable;
}

// Scenarios.

RID DodazoRuzuduScene::scenario_create() {
	Scenario *scenario = memnew(Scenario);
	RID rid = scenario_owner.make_rid(scenario);
	// The scenario keeps its own id because the probe rendering starts from an instance's scenario
	// pointer and has to pass an id on to _prepare_scene and _render_scene.
	scenario->self = rid;
	// The callbacks are static, so this object travels with them as their first argument. They are
	// set before the id is returned, hence no instance can enter the tree without its pairs being
	// recorded.
	scenario->octree.set_pair_callback(_instance_pair, this);
	scenario->octree.set_unpair_callback(_instance_unpair, this);
	RasterizerScene *scene_render = DodazoRuzuduGlobals::scene_render;
	// Probe captures draw their shadows into this atlas and not into the one a viewport passes in,
	// so a capture leaves the slots of the viewport's atlas alone.
	scenario->probe_shadow_atlas = scene_render->shadow_atlas_create();
	scene_render->shadow_atlas_set_size(scenario->probe_shadow_atlas, PROBE_SHADOW_ATLAS_SIZE);
	for (int i = 0; i < 4; i++) {
		scene_render->shadow_atlas_set_quadrant_subdivision(scenario->probe_shadow_atlas, i, PROBE_SHADOW_ATLAS_SUBDIV[i]);
	}
	scenario->reflection_atlas = scene_render->reflection_atlas_create();
	return rid;
}

void DodazoRuzuduScene::scenario_set_debug(RID p_scenario, DodazoRuzudu::ScenarioDebugMode p_debug_mode) {
	Scenario *scenario = get_scenario(p_scenario);
	FAIL_IF(!scenario);
	scenario->debug_mode = p_debug_mode;
}

void DodazoRuzuduScene::scenario_set_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = get_scenario(p_scenario);
	FAIL_IF(!scenario);
	scenario->environment = p_environment;
}

// The last choice: _render_scene takes the camera's environment first, then the scenario's, and
// this one when both are empty.
void DodazoRuzuduScene::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = get_scenario(p_scenario);
	FAIL_IF(!scenario);
	scenario->fallback_environment = p_environment;
}

void DodazoRuzuduScene::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) {
	Scenario *scenario = get_scenario(p_scenario);
	FAIL_IF(!scenario);
	DodazoRuzuduGlobals::scene_render->reflection_atlas_set_size(scenario->reflection_atlas, p_size);
	DodazoRuzuduGlobals::scene_render->reflection_atlas_set_subdivision(scenario->reflection_atlas, p_subdiv);
}

// Pairing.

void *DodazoRuzuduScene::_instance_pair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int) {
	DodazoRuzuduScene *self = static_cast<DodazoRuzuduScene *>(p_self);
	Instance *A = p_A;
	Instance *B = p_B;
	// The tree may report the two in either order. Sorting by type puts geometry in A and the
	// light, probe or capture in B, because the geometry kinds come first in InstanceType. For a
	// light and a GI probe, the light lands in A.
	if (A->base_type > B->base_type) {
		SWAP(A, B);
	}
	const bool geometry = is_geometry_instance(A->base_type);
	InstanceGeometryData *geom = geometry ? static_cast<InstanceGeometryData *>(A->kind_data) : nullptr;
	PairInfo pinfo;
	pinfo.geometry = A;

	if (B->base_type == DodazoRuzudu::INSTANCE_LIGHT && geometry) {
		InstanceLightData *light = static_cast<InstanceLightData *>(B->kind_data);
		// The pair is linked from both sides: the geometry's list names the light, and the light's
		// entry keeps the iterator into that list. The returned element comes back to
		// _instance_unpair as p_udata, so both entries can be erased without a search.
		pinfo.geometry_entry = geom->lights.push_back(B);
		List<PairInfo>::Element *E = light->geometries.push_back(pinfo);
		// The shadow map depends on what casts, so geometry that throws no shadow leaves the
		// light's map valid.
		if (geom->casts_shadows) {
			light->shadows_dirty = true;
		}
		// The flat array the back end reads is not touched here. _prepare_scene rebuilds it from
		// the list when the geometry is next in view, so many pair changes cost one rebuild.
		geom->lights_dirty = true;
		return E;
	}
	if (B->base_type == DodazoRuzudu::INSTANCE_REFLECTION_PROBE && geometry) {
		pinfo.geometry_entry = geom->reflection_probes.push_back(B);
		geom->reflection_probes_dirty = true;
		return static_cast<InstanceReflectionProbeData *>(B->kind_data)->geometries.push_back(pinfo);
	}
	if (B->base_type == DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE && geometry) {
		pinfo.geometry_entry = geom->lightmap_captures.push_back(B);
		List<PairInfo>::Element *E = static_cast<InstanceLightmapCaptureData *>(B->kind_data)->geometries.push_back(pinfo);
		// Captured light is sampled in _update_instance, so the geometry has to be queued. Neither
		// flag is raised, since its box and materials are unchanged.
		self->_instance_queue_update(A, false, false);
		return E;
	}
	if (B->base_type == DodazoRuzudu::INSTANCE_GI_PROBE) {
		InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(B->kind_data);
		if (geometry) {
			pinfo.geometry_entry = geom->gi_probes.push_back(B);
			geom->gi_probes_dirty = true;
			return gi_probe->geometries.push_back(pinfo);
		}
		if (A->base_type == DodazoRuzudu::INSTANCE_LIGHT) {
			// Lights of a GI probe live in a set, so the element returned here has another type
			// than in the geometry branches. _instance_unpair must cast it back in the same
			// branch.
			return gi_probe->lights.insert(A);
		}
	}
	// Reached by a pair that no branch above handles. The unpair callback has no branch for such a
	// pair either, so it does not follow the null.
	return nullptr;
}

// Undoes _instance_pair and has to sort and branch in the same way, because the type behind
// p_udata follows from the branch that made it. It reads the base type and kind_data of both
// instances, so the tree entry must be erased while these still stand; instance_set_base and
// instance_set_scenario keep to that order.
void DodazoRuzuduScene::_instance_unpair(void *p_self, OctreeElementID, Instance *p_A, int, OctreeElementID, Instance *p_B, int, void *p_udata) {
	DodazoRuzuduScene *self = static_cast<DodazoRuzuduScene *>(p_self);
	Instance *A = p_A;
	Instance *B = p_B;
	if (A->base_type > B->base_type) {
		SWAP(A, B);
	}
	const bool geometry = is_geometry_instance(A->base_type);
	InstanceGeometryData *geom = geometry ? static_cast<InstanceGeometryData *>(A->kind_data) : nullptr;
	// A list element for the geometry pairs alone. A light with a GI probe stored a set element,
	// and that branch casts p_udata anew instead of using E.
	List<PairInfo>::Element *E = static_cast<List<PairInfo>::Element *>(p_udata);

	if (B->base_type == DodazoRuzudu::INSTANCE_LIGHT && geometry) {
		InstanceLightData *light = static_cast<InstanceLightData *>(B->kind_data);
		// The entry in the geometry's list goes first: its iterator is stored inside E, which the
		// next line destroys.
		geom->lights.erase(E->get().geometry_entry);
		light->geometries.erase(E);
		if (geom->casts_shadows) {
			light->shadows_dirty = true;
		}
		geom->lights_dirty = true;
	} else if (B->base_type == DodazoRuzudu::INSTANCE_REFLECTION_PROBE && geometry) {
		geom->reflection_probes.erase(E->get().geometry_entry);
		static_cast<InstanceReflectionProbeData *>(B->kind_data)->geometries.erase(E);
		geom->reflection_probes_dirty = true;
	} else if (B->base_type == DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE && geometry) {
		geom->lightmap_captures.erase(E->get().geometry_entry);
		static_cast<InstanceLightmapCaptureData *>(B->kind_data)->geometries.erase(E);
		self->_instance_queue_update(A, false, false);
	} else if (B->base_type == DodazoRuzudu::INSTANCE_GI_PROBE) {
		InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(B->kind_data);
		if (geometry) {
			geom->gi_probes.erase(E->get().geometry_entry);
			gi_probe->geometries.erase(E);
			geom->gi_probes_dirty = true;
		} else if (A->base_type == DodazoRuzudu::INSTANCE_LIGHT && p_udata && gi_probe->lights.size()) {
			gi_probe->lights.erase(static_cast<Set<Instance *>::Element *>(p_udata));
		}
	}
}

// Instances.

void DodazoRuzuduScene::_instance_queue_update(Instance *p_instance, bool p_update_aabb, bool p_update_materials) {
	// The flags add up until the update clears them, so a later request without a flag does not
	// cancel an earlier one.
	if (p_update_aabb) {
		p_instance->aabb_dirty = true;
	}
	if (p_update_materials) {
		p_instance->materials_dirty = true;
	}
	// The list item is part of the instance and can be linked once. Further requests before the
	// update raise flags and leave the place in the list as it is.
	if (!p_instance->update_item.in_list()) {
		dirty_instances.add(&p_instance->update_item);
	}
}

RID DodazoRuzuduScene::instance_create() {
	Instance *instance = memnew(Instance);
	RID rid = instance_owner.make_rid(instance);
	// The record keeps its id because other code reaches it by pointer, such as base_removed or a
	// capture's list of users, and then calls setters that take an id.
	instance->self = rid;
	return rid;
}

// Takes the old base down completely, then builds the new one. The tree entry goes while base_type
// and kind_data still stand, since erasing it runs the unpair callback, which reads both. An empty
// id stops after the first half and leaves INSTANCE_NONE without a kind record. The material
// override and the skeleton are not touched and carry over to the next base.
void DodazoRuzuduScene::instance_set_base(RID p_instance, RID p_base) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	RasterizerScene *scene_render = DodazoRuzuduGlobals::scene_render;

	if (instance->base_type != DodazoRuzudu::INSTANCE_NONE) {
		storage->instance_remove_dependency(instance->base, instance);
		if (instance->scenario && instance->octree_element) {
			instance->scenario->octree.erase(instance->octree_element);
			instance->octree_element = 0;
		}
		switch (instance->base_type) {
			case DodazoRuzudu::INSTANCE_LIGHT: {
				InstanceLightData *light = static_cast<InstanceLightData *>(instance->kind_data);
				if (instance->scenario && light->directional_entry) {
					instance->scenario->directional_lights.erase(light->directional_entry);
				}
				light->directional_entry = nullptr;
				scene_render->free(light->light_instance);
			} break;
			case DodazoRuzudu::INSTANCE_REFLECTION_PROBE: {
				scene_render->free(static_cast<InstanceReflectionProbeData *>(instance->kind_data)->probe_instance);
			} break;
			case DodazoRuzudu::INSTANCE_GI_PROBE: {
				InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(instance->kind_data);
				// The relighting can run on the thread that the constructor starts, so the wait
				// comes before the probe's data and its record are released.
				_gi_probe_wait_for_bake(probe);
				if (probe->update_element.in_list()) {
					gi_probe_update_list.remove(&probe->update_element);
				}
				if (probe->dynamic.probe_data.is_valid()) {
					storage->free(probe->dynamic.probe_data);
				}
				scene_render->free(probe->probe_instance);
			} break;
			case DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE: {
				InstanceLightmapCaptureData *capture = static_cast<InstanceLightmapCaptureData *>(instance->kind_data);
				// Each call takes its instance out of the set, so the front changes and the loop
				// ends with the set empty. Without it the users would keep a pointer to a capture
				// that is going away. The call reads the capture's kind_data, so this has to come
				// before the delete below.
				while (capture->users.front()) {
					instance_set_use_lightmap(capture->users.front()->get()->self, RID(), RID());
				}
			} break;
			default: {
			}
		}
		memdelete(instance->kind_data);
		instance->kind_data = nullptr;
		instance->blend_values.clear();
		// Surface materials belong to the old mesh's surfaces and go with it. The materials know
		// the instances that use them, so ownership is given up before the list is cleared.
		for (int i = 0; i < instance->materials.size(); i++) {
			if (instance->materials[i].is_valid()) {
				storage->material_remove_instance_owner(instance->materials[i], instance);
			}
		}
		instance->materials.clear();
	}

	instance->base_type = DodazoRuzudu::INSTANCE_NONE;
	instance->base = RID();

	if (!p_base.is_valid()) {
		return;
	}
	instance->base_type = storage->get_base_type(p_base);
	// An id the storage does not know as a base ends here, with the instance left as if an empty
	// id had been given.
	FAIL_IF(instance->base_type == DodazoRuzudu::INSTANCE_NONE);

	switch (instance->base_type) {
		case DodazoRuzudu::INSTANCE_LIGHT: {
			InstanceLightData *light = memnew(InstanceLightData);
			// A directional light is found through the scenario's list, which _prepare_scene walks
			// apart from the octree. If the instance has no scenario yet, instance_set_scenario
			// makes the entry later.
			if (instance->scenario && storage->light_get_type(p_base) == DodazoRuzudu::LIGHT_DIRECTIONAL) {
				light->directional_entry = instance->scenario->directional_lights.push_back(instance);
			}
			light->light_instance = scene_render->light_instance_create(p_base);
			instance->kind_data = light;
		} break;
		case DodazoRuzudu::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = memnew(InstanceReflectionProbeData);
			probe->owner = instance;
			probe->probe_instance = scene_render->reflection_probe_instance_create(p_base);
			instance->kind_data = probe;
		} break;
		case DodazoRuzudu::INSTANCE_GI_PROBE: {
			InstanceGIProbeData *probe = memnew(InstanceGIProbeData);
			probe->owner = instance;
			if (instance->scenario) {
				gi_probe_update_list.add(&probe->update_element);
			}
			probe->probe_instance = scene_render->gi_probe_instance_create();
			instance->kind_data = probe;
		} break;
		case DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE: {
			instance->kind_data = memnew(InstanceLightmapCaptureData);
		} break;
		default: {
			instance->kind_data = memnew(InstanceGeometryData);
			if (instance->base_type == DodazoRuzudu::INSTANCE_MESH) {
				FAIL_IF(instance->blend_values.resize(storage->mesh_get_blend_shape_count(p_base)) != OK);
				for (int i = 0; i < instance->blend_values.size(); i++) {
					instance->blend_values.ptrw()[i] = 0;
				}
			}
		}
	}
	storage->instance_add_dependency(p_base, instance);
	instance->base = p_base;
	// Without a scenario nothing needs to be queued yet: entering one queues the instance with
	// both flags raised.
	if (instance->scenario) {
		_instance_queue_update(instance, true, true);
	}
}

// Leaves the old scenario, then enters the new one. An empty or unknown id just leaves, which
// free() relies on. The instance is not put into the octree here; _update_instance does that once
// the box is known.
void DodazoRuzuduScene::instance_set_scenario(RID p_instance, RID p_scenario) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);

	if (instance->scenario) {
		instance->scenario->instances.remove(&instance->scenario_item);
		// Erasing the entry also drops the instance's pairs through the unpair callback, so lights
		// in the scenario it leaves learn that a caster has gone.
		if (instance->octree_element) {
			instance->scenario->octree.erase(instance->octree_element);
			instance->octree_element = 0;
		}
		if (instance->base_type == DodazoRuzudu::INSTANCE_LIGHT) {
			InstanceLightData *light = static_cast<InstanceLightData *>(instance->kind_data);
			if (light->directional_entry) {
				instance->scenario->directional_lights.erase(light->directional_entry);
				light->directional_entry = nullptr;
			}
		} else if (instance->base_type == DodazoRuzudu::INSTANCE_REFLECTION_PROBE) {
			// The probe's place is in the reflection atlas of the scenario being left, so it is
			// given back before the link is cut.
			DodazoRuzuduGlobals::scene_render->reflection_probe_release_atlas_index(static_cast<InstanceReflectionProbeData *>(instance->kind_data)->probe_instance);
		} else if (instance->base_type == DodazoRuzudu::INSTANCE_GI_PROBE) {
			InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(instance->kind_data);
			if (probe->update_element.in_list()) {
				gi_probe_update_list.remove(&probe->update_element);
			}
		}
		instance->scenario = nullptr;
	}

	Scenario *scenario = get_scenario(p_scenario);
	if (scenario) {
		instance->scenario = scenario;
		scenario->instances.add(&instance->scenario_item);
		if (instance->base_type == DodazoRuzudu::INSTANCE_LIGHT && DodazoRuzuduGlobals::storage->light_get_type(instance->base) == DodazoRuzudu::LIGHT_DIRECTIONAL) {
			static_cast<InstanceLightData *>(instance->kind_data)->directional_entry = scenario->directional_lights.push_back(instance);
		} else if (instance->base_type == DodazoRuzudu::INSTANCE_GI_PROBE) {
			InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(instance->kind_data);
			if (!probe->update_element.in_list()) {
				gi_probe_update_list.add(&probe->update_element);
			}
		}
		_instance_queue_update(instance, true, true);
	}
}

void DodazoRuzuduScene::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	// _prepare_scene reads the mask afresh for every view, so there is nothing to queue.
	instance->layer_mask = p_mask;
}

void DodazoRuzuduScene::instance_set_transform(RID p_instance, const Transform &p_transform) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	// An equal transform stops here. Queuing it would run _update_instance, which marks the
	// shadows of the lights around a caster for redrawing although nothing moved.
	if (instance->transform == p_transform) {
		return;
	}
	instance->transform = p_transform;
	_instance_queue_update(instance, true, false);
}

void DodazoRuzuduScene::instance_attach_object_instance_id(RID p_instance, uint64_t p_id) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	instance->object_instance_id = uint32_t(p_id);
}

void DodazoRuzuduScene::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	// A pending update may resize the weights to the mesh's present shape count and set them to
	// zero. Running it first means the index is checked against the right count and the new weight
	// is not wiped afterwards.
	if (instance->update_item.in_list()) {
		_update_dirty_instance(instance);
	}
	FAIL_INDEX(p_shape, instance->blend_values.size());
	instance->blend_values.ptrw()[p_shape] = p_weight;
}

void DodazoRuzuduScene::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	if (instance->base_type == DodazoRuzudu::INSTANCE_MESH) {
		// The list is brought to the mesh's present surface count before the index is checked.
		// With 4 entries and 2 surfaces, entries 2 and 3 give up their materials before the list
		// is cut; with 1 entry and 3 surfaces, entries 1 and 2 become empty ids.
		const int count = storage->mesh_get_surface_count(instance->base);
		for (int i = count; i < instance->materials.size(); i++) {
			if (instance->materials[i].is_valid()) {
				storage->material_remove_instance_owner(instance->materials[i], instance);
			}
		}
		const int old_size = instance->materials.size();
		FAIL_IF(instance->materials.resize(count) != OK);
		for (int i = old_size; i < count; i++) {
			instance->materials.ptrw()[i] = RID();
		}
	}
	// For kinds other than a mesh the list has not been sized, so the index check turns the call
	// down.
	FAIL_INDEX(p_surface, instance->materials.size());
	if (instance->materials[p_surface].is_valid()) {
		storage->material_remove_instance_owner(instance->materials[p_surface], instance);
	}
	instance->materials.ptrw()[p_surface] = p_material;
	instance->base_changed(false, true);
	if (p_material.is_valid()) {
		storage->material_add_instance_owner(p_material, instance);
	}
}

// Tells the octree who looks for partners. Lights, probes and captures are pairable and name the
// kinds they accept. Geometry gets false and an empty mask: it is found by the others but seeks
// nobody, so two meshes do not pair. A hidden light, probe or capture also gets false and 0 and so
// holds no pairs.
void DodazoRuzuduScene::_pairing_of(const Instance *p_instance, bool &r_pairable, uint32_t &r_mask) {
	r_pairable = false;
	r_mask = 0;
	switch (p_instance->base_type) {
		case DodazoRuzudu::INSTANCE_LIGHT:
		case DodazoRuzudu::INSTANCE_REFLECTION_PROBE:
		case DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE: {
			r_pairable = p_instance->visible;
			r_mask = p_instance->visible ? GEOMETRY_MASK : 0;
		} break;
		case DodazoRuzudu::INSTANCE_GI_PROBE: {
			r_pairable = p_instance->visible;
			r_mask = p_instance->visible ? GEOMETRY_AND_LIGHTS_MASK : 0;
		} break;
		default: {
		}
	}
}

void DodazoRuzuduScene::instance_set_visible(RID p_instance, bool p_visible) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	if (instance->visible == p_visible) {
		return;
	}
	instance->visible = p_visible;
	// Outside the octree there are no pairs to change. _update_instance asks _pairing_of when it
	// creates the entry and so picks up the flag then.
	if (!instance->scenario || !instance->octree_element) {
		return;
	}
	const bool directional = instance->base_type == DodazoRuzudu::INSTANCE_LIGHT && DodazoRuzuduGlobals::storage->light_get_type(instance->base) == DodazoRuzudu::LIGHT_DIRECTIONAL;
	// Geometry keeps its pairs while hidden, as _prepare_scene and _cull_shadow_casters test the
	// visible flag themselves. Directional lights are likewise tested where their list is walked.
	if (is_geometry_instance(instance->base_type) || instance->base_type == DodazoRuzudu::INSTANCE_NONE || directional) {
		return;
	}
	bool pairable;
	uint32_t mask;
	_pairing_of(instance, pairable, mask);
	instance->scenario->octree.set_pairable(instance->octree_element, pairable, 1 << instance->base_type, mask);
}

// Keeps a link from both sides: the instance points at the capture, and the capture's users name
// the instance. The old link is cut first, so a call with two empty ids simply unlinks.
void DodazoRuzuduScene::instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	if (instance->lightmap_capture_instance) {
		Instance *capture = static_cast<Instance *>(instance->lightmap_capture_instance);
		static_cast<InstanceLightmapCaptureData *>(capture->kind_data)->users.erase(instance);
		instance->lightmap = RID();
		instance->lightmap_capture_instance = nullptr;
	}
	// An unknown id passes over the block quietly, while an instance of another kind raises an
	// error. In both cases the old link is already gone and the instance is left without a
	// lightmap.
	if (Instance *lightmap_instance = _get_instance(p_lightmap_instance)) {
		FAIL_IF(lightmap_instance->base_type != DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE);
		instance->lightmap_capture_instance = lightmap_instance;
		static_cast<InstanceLightmapCaptureData *>(lightmap_instance->kind_data)->users.insert(instance);
		instance->lightmap = p_lightmap;
	}
}

void DodazoRuzuduScene::instance_set_custom_aabb(RID p_instance, const AABB &p_aabb) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	FAIL_IF(!is_geometry_instance(instance->base_type));
	// A default box, with zero position and zero size, stands for no custom box and returns the
	// instance to the box of its base.
	if (p_aabb != AABB()) {
		if (!instance->custom_aabb) {
			instance->custom_aabb = memnew(AABB);
		}
		*instance->custom_aabb = p_aabb;
	} else if (instance->custom_aabb) {
		memdelete(instance->custom_aabb);
		instance->custom_aabb = nullptr;
	}
	if (instance->scenario) {
		_instance_queue_update(instance, true, false);
	}
}

void DodazoRuzuduScene::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	if (instance->skeleton == p_skeleton) {
		return;
	}
	if (instance->skeleton.is_valid()) {
		DodazoRuzuduGlobals::storage->instance_remove_skeleton(instance->skeleton, instance);
	}
	instance->skeleton = p_skeleton;
	if (p_skeleton.is_valid()) {
		DodazoRuzuduGlobals::storage->instance_add_skeleton(p_skeleton, instance);
	}
	// The storage is given the skeleton when it is asked for a mesh's box, so another skeleton
	// means another box.
	_instance_queue_update(instance, true, false);
}

void DodazoRuzuduScene::instance_set_exterior(RID p_instance, bool p_enabled) {
}

void DodazoRuzuduScene::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	instance->extra_visibility_margin = p_margin;
	_instance_queue_update(instance, true, false);
}

void DodazoRuzuduScene::instance_geometry_set_flag(RID p_instance, DodazoRuzudu::InstanceFlags p_flags, bool p_enabled) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	switch (p_flags) {
		case DodazoRuzudu::INSTANCE_FLAG_USE_BAKED_LIGHT: {
			instance->use_baked_light = p_enabled;
		} break;
		case DodazoRuzudu::INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE: {
			// While an instance with this flag is kept for a view, _prepare_scene asks for another
			// redraw, so the flag keeps frames coming as long as it stays set and in view.
			instance->draw_next_frame_if_visible = p_enabled;
		} break;
		default: {
		}
	}
}

void DodazoRuzuduScene::instance_geometry_set_cast_shadows_setting(RID p_instance, DodazoRuzudu::ShadowCastingSetting p_shadow_casting_setting) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	instance->cast_shadows_setting = p_shadow_casting_setting;
	// Whether the instance casts is worked out together with its materials, hence the materials
	// flag and not the box flag.
	instance->base_changed(false, true);
}

void DodazoRuzuduScene::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	Instance *instance = _get_instance(p_instance);
	FAIL_IF(!instance);
	if (instance->material_override.is_valid()) {
		DodazoRuzuduGlobals::storage->material_remove_instance_owner(instance->material_override, instance);
	}
	instance->material_override = p_material;
	instance->base_changed(false, true);
	if (p_material.is_valid()) {
		DodazoRuzuduGlobals::storage->material_add_instance_owner(p_material, instance);
	}
}

void DodazoRuzuduScene::instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin) {
}

void DodazoRuzuduScene::instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance) {
}

// The dirty update.

void DodazoRuzuduScene::_update_instance_aabb(Instance *p_instance) {
	AABB new_aabb;
	if (p_instance->base_type != DodazoRuzudu::INSTANCE_NONE) {
		FAIL_IF(p_instance->base_type != DodazoRuzudu::INSTANCE_NONE && !p_instance->base.is_valid());
	}
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	// The drawable kinds prefer the custom box over the storage's. An instance without a base
	// falls to the default case and keeps the empty box.
	switch (p_instance->base_type) {
		case DodazoRuzudu::INSTANCE_MESH: {
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : storage->mesh_get_aabb(p_instance->base, p_instance->skeleton);
		} break;
		case DodazoRuzudu::INSTANCE_MULTIMESH: {
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : storage->multimesh_get_aabb(p_instance->base);
		} break;
		case DodazoRuzudu::INSTANCE_IMMEDIATE: {
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : storage->immediate_get_aabb(p_instance->base);
		} break;
		case DodazoRuzudu::INSTANCE_PARTICLES: {
			new_aabb = p_instance->custom_aabb ? *p_instance->custom_aabb : storage->particles_get_aabb(p_instance->base);
		} break;
		case DodazoRuzudu::INSTANCE_LIGHT: {
			new_aabb = storage->light_get_aabb(p_instance->base);
		} break;
		case DodazoRuzudu::INSTANCE_REFLECTION_PROBE: {
			new_aabb = storage->reflection_probe_get_aabb(p_instance->base);
		} break;
		case DodazoRuzudu::INSTANCE_GI_PROBE: {
			new_aabb = storage->gi_probe_get_bounds(p_instance->base);
		} break;
		case DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE: {
			new_aabb = storage->lightmap_capture_get_bounds(p_instance->base);
		} break;
		default: {
		}
	}
	// The position moves back by the margin and the size grows by twice as much, so the box gains
	// the same on both sides. Along one axis, position 0 and size 2 with a margin of 0.5 become
	// -0.5 and 3.
	if (p_instance->extra_visibility_margin) {
		const float margin = p_instance->extra_visibility_margin;
		new_aabb.position -= Vector3(margin, margin, margin);
		new_aabb.size += Vector3(margin, margin, margin) * 2;
	}
	p_instance->local_aabb = new_aabb;
}

// A surface without a material counts as a caster, so a plain mesh still throws a shadow.
bool DodazoRuzuduScene::_casts(RID p_material) {
	return !p_material.is_valid() || DodazoRuzuduGlobals::storage->material_casts_shadows(p_material);
}

void DodazoRuzuduScene::_update_instance_materials(Instance *p_instance) {
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	if (p_instance->base_type == DodazoRuzudu::INSTANCE_MESH) {
		const int count = storage->mesh_get_surface_count(p_instance->base);
		// Has to run before the list shrinks: the resize would drop the ids whose ownership must
		// still be given up.
		for (int i = p_instance->materials.size() - 1; i >= count; i--) {
			if (p_instance->materials[i].is_valid()) {
				storage->material_remove_instance_owner(p_instance->materials[i], p_instance);
			}
		}
		const int old_size = p_instance->materials.size();
		FAIL_IF(p_instance->materials.resize(count) != OK);
		for (int i = old_size; i < count; i++) {
			p_instance->materials.ptrw()[i] = RID();
		}
		const int blend_count = storage->mesh_get_blend_shape_count(p_instance->base);
		// The weights go back to zero when the number of shapes differs. With the same number they
		// are kept, even if the mesh itself was rebuilt.
		if (blend_count != p_instance->blend_values.size()) {
			FAIL_IF(p_instance->blend_values.resize(blend_count) != OK);
			for (int i = 0; i < blend_count; i++) {
				p_instance->blend_values.ptrw()[i] = 0;
			}
		}
	}
	// What follows writes into the geometry record. Lights, probes and captures have another type
	// behind kind_data and must not get there.
	if (!is_geometry_instance(p_instance->base_type)) {
		return;
	}

	bool can_cast = true;
	bool animated = false;
	// Whether any surface of a mesh casts, with the instance's overrides
	// when asked.
	auto mesh_surfaces = [&](RID p_mesh, bool p_overrides) {
		const int count = storage->mesh_get_surface_count(p_mesh);
		bool any = false;
		for (int i = 0; i < count; i++) {
			// The instance's own material wins where one is set, otherwise the mesh's is used.
			// With an override on surface 1 alone, the loop looks at the mesh's material for
			// surface 0 and at the override for surface 1.
			RID material = p_overrides && i < p_instance->materials.size() && p_instance->materials[i].is_valid() ? p_instance->materials[i] : storage->mesh_surface_get_material(p_mesh, i);
			// Once a caster is found the shadow test is skipped, but the loop runs on, because the
			// surfaces that remain may still have an animated material.
			any = any || _casts(material);
			animated = animated || (material.is_valid() && storage->material_is_animated(material));
		}
		return any;
	};

	// The order of the tests is the priority: the off setting beats the rest, then the override
	// decides for the whole instance, and after that the base's own materials count. With casting
	// off, animated stays false, so such an instance does not keep shadow maps being redrawn.
	if (p_instance->cast_shadows_setting == DodazoRuzudu::SHADOW_CASTING_SETTING_OFF) {
		can_cast = false;
	} else if (p_instance->material_override.is_valid()) {
		can_cast = storage->material_casts_shadows(p_instance->material_override);
		animated = storage->material_is_animated(p_instance->material_override);
	} else if (p_instance->base_type == DodazoRuzudu::INSTANCE_MESH) {
		can_cast = p_instance->base.is_valid() ? mesh_surfaces(p_instance->base, true) : true;
	} else if (p_instance->base_type == DodazoRuzudu::INSTANCE_MULTIMESH) {
		RID mesh = storage->multimesh_get_mesh(p_instance->base);
		can_cast = mesh.is_valid() ? mesh_surfaces(mesh, false) : true;
	} else if (p_instance->base_type == DodazoRuzudu::INSTANCE_IMMEDIATE) {
		RID material = storage->immediate_get_material(p_instance->base);
		can_cast = _casts(material);
		animated = material.is_valid() && storage->material_is_animated(material);
	} else if (p_instance->base_type == DodazoRuzudu::INSTANCE_PARTICLES) {
		const int passes = storage->particles_get_draw_passes(p_instance->base);
		// Starts from false, so particles without a valid pass mesh cast nothing. This differs
		// from a multimesh, which counts as a caster while it has no mesh.
		can_cast = false;
		for (int i = 0; i < passes; i++) {
			RID mesh = storage->particles_get_draw_pass_mesh(p_instance->base, i);
			if (mesh.is_valid() && mesh_surfaces(mesh, false)) {
				can_cast = true;
			}
		}
	}

	InstanceGeometryData *geometry = static_cast<InstanceGeometryData *>(p_instance->kind_data);
	// A change in either direction concerns the paired lights. An instance that stops casting must
	// be reported here, since _update_instance marks lights for casters alone and the old shadow
	// would otherwise stay in the map.
	if (can_cast != geometry->casts_shadows) {
		for (List<Instance *>::Element *E = geometry->lights.front(); E; E = E->next()) {
			static_cast<InstanceLightData *>(E->get()->kind_data)->shadows_dirty = true;
		}
		geometry->casts_shadows = can_cast;
	}
	geometry->materials_animated = animated;
}

void DodazoRuzuduScene::_update_instance(Instance *p_instance) {
	p_instance->version++;

	// Transforms go to the back end before the test for an empty box below, so an instance that
	// does not enter the octree still passes its transform on.
	switch (p_instance->base_type) {
		case DodazoRuzudu::INSTANCE_LIGHT: {
			InstanceLightData *light = static_cast<InstanceLightData *>(p_instance->kind_data);
			DodazoRuzuduGlobals::scene_render->light_instance_set_transform(light->light_instance, p_instance->transform);
			light->shadows_dirty = true;
		} break;
		case DodazoRuzudu::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(p_instance->kind_data);
			DodazoRuzuduGlobals::scene_render->reflection_probe_instance_set_transform(probe->probe_instance, p_instance->transform);
			// The probe is not drawn here. _prepare_scene puts it in the render list when a view
			// next contains it.
			probe->probe_dirty = true;
		} break;
		case DodazoRuzudu::INSTANCE_PARTICLES: {
			DodazoRuzuduGlobals::storage->particles_set_emission_transform(p_instance->base, p_instance->transform);
		} break;
		default: {
		}
	}

	const Vector3 &size = p_instance->local_aabb.size;
	// Leaves when no axis has any extent. A flat box, such as a ground plane with a height of 0,
	// still goes on into the tree.
	if (size.x <= 0 && size.y <= 0 && size.z <= 0) {
		return;
	}

	if (is_geometry_instance(p_instance->base_type)) {
		InstanceGeometryData *geometry = static_cast<InstanceGeometryData *>(p_instance->kind_data);
		// Runs on the pairs from before the move, so lights the caster is leaving are marked too.
		// Lights it newly reaches are marked by the pair callback when the tree entry moves below.
		if (geometry->casts_shadows) {
			for (List<Instance *>::Element *E = geometry->lights.front(); E; E = E->next()) {
				static_cast<InstanceLightData *>(E->get()->kind_data)->shadows_dirty = true;
			}
		}
		// Sampled colours serve instances that lie in a capture and have no lightmap link of their
		// own. When a link is set or the last capture is unpaired, the colours are cleared so that
		// old ones do not linger.
		if (!p_instance->lightmap_capture_instance && geometry->lightmap_captures.size()) {
			_update_instance_lightmap_captures(p_instance);
		} else if (p_instance->lightmap_capture_colors.size()) {
			p_instance->lightmap_capture_colors.clear();
		}
	}

	// A negative determinant means that the transform flips handedness, as a scale of (-1, 1, 1)
	// does, which turns the winding of the triangles round.
	p_instance->mirrored = p_instance->transform.basis.determinant() < 0.0;
	const AABB old_world_aabb = p_instance->world_aabb;
	p_instance->world_aabb = p_instance->transform.xform(p_instance->local_aabb);

	if (p_instance->scenario) {
		Octree<Instance, true> &octree = p_instance->scenario->octree;
		// Told as the tree tells its failure: on the way out, not at every
		// move out there.
		const bool was_in_reach = p_instance->octree_element == 0 || !_octree_places(old_world_aabb) || octree.reaches(old_world_aabb);
		// The entry is made on the first update that has both a box and a scenario. Creating or
		// moving it can run the pair callback, which reads kind_data and casts_shadows, so both
		// have to be up to date by now.
		if (p_instance->octree_element == 0) {
			bool pairable;
			uint32_t mask;
			_pairing_of(p_instance, pairable, mask);
			p_instance->octree_element = octree.create(p_instance, p_instance->world_aabb, 0, pairable, 1 << p_instance->base_type, mask);
		} else {
			octree.move(p_instance->octree_element, p_instance->world_aabb);
		}
		if (was_in_reach && _octree_places(p_instance->world_aabb) && !octree.reaches(p_instance->world_aabb)) {
			_report_past_reach(p_instance);
		}
	}
}

// The tree reports a box it cannot place with its own text; only the boxes
// it places can lie past its reach.
bool DodazoRuzuduScene::_octree_places(const AABB &p_box) {
	return !p_box.has_no_surface() && p_box.size.x >= 0 && p_box.size.y >= 0 && p_box.size.z >= 0 && is_finite(p_box);
}

// The tree's own report only says that it could not grow: this one names
// the instance and what follows for it.
void DodazoRuzuduScene::_report_past_reach(const Instance *p_instance) {
	// Indexed by InstanceType, so the names must stand in that order. The first one also serves
	// for a type outside the range.
	static const char *const kind_names[DodazoRuzudu::INSTANCE_MAX] = {
		"An instance without a base",
		"A mesh instance",
		"A multimesh instance",
		"An immediate geometry instance",
		"A particles instance",
		"A light",
		"A reflection probe",
		"A GI probe",
		"A lightmap capture",
	};
	const int kind = p_instance->base_type >= 0 && p_instance->base_type < DodazoRuzudu::INSTANCE_MAX ? p_instance->base_type : 0;
	REPORT_ERROR(String(kind_names[kind]) + " with the box " + String(p_instance->world_aabb) + " lies past the reach of its scenario's tree (a root edge of at most " + String::num_scientific(Octree<Instance, true>::MAX_ROOT_EDGE) + "): it is kept at the root, where every query tests it.");
}

void DodazoRuzuduScene::_update_dirty_instance(Instance *p_instance) {
	if (p_instance->aabb_dirty) {
		_update_instance_aabb(p_instance);
	}
	if (p_instance->materials_dirty) {
		_update_instance_materials(p_instance);
	}
	// The instance leaves the list before _update_instance runs, because pairing with a lightmap
	// capture in there queues it again. Removing it afterwards would lose that request, and the
	// captured light would not be sampled.
	dirty_instances.remove(&p_instance->update_item);
	_update_instance(p_instance);
	p_instance->aabb_dirty = false;
	p_instance->materials_dirty = false;
}

void DodazoRuzuduScene::update_dirty_instances() {
	// The storage goes first: its own pending changes can reach instances through base_changed and
	// add them to the list that the loop then empties.
	DodazoRuzuduGlobals::storage->update_dirty_resources();
	// Takes the front until the list is empty instead of walking it, since an update may queue
	// instances again. A second update of the same instance finds its entry in place and its box
	// unmoved, so it causes no new pairs and the loop ends.
	while (dirty_instances.first()) {
		_update_dirty_instance(dirty_instances.first()->self());
	}
}

// Lightmap capture sampling.

// The twelve cone directions sampled around an instance, in capture cell
// space, and the six directions of a cell's light entries.
static const Vector3 CONE_TRACES[12] = {
	Vector3(0, 0, 1),
	Vector3(0.866025, 0, 0.5),
	Vector3(0.267617, 0.823639, 0.5),
	Vector3(-0.700629, 0.509037, 0.5),
	Vector3(-0.700629, -0.509037, 0.5),
	Vector3(0.267617, -0.823639, 0.5),
	Vector3(0, 0, -1),
	Vector3(0.866025, 0, -0.5),
	Vector3(0.267617, 0.823639, -0.5),
	Vector3(-0.700629, 0.509037, -0.5),
	Vector3(-0.700629, -0.509037, -0.5),
	Vector3(0.267617, -0.823639, -0.5),
};
// Entry j gives the direction of light[j] in a cell, so the order here must match the stored data.
static const Vector3 ANISO_NORMAL[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};
// Twice the cone aperture; the opacity at which a trace stops; the unit of a
// cell's light values.
static const float CONE_DIAMETER_FACTOR = 1.154;
// At this opacity a further sample would count for at most 0.05 of its value, so the rest of the
// trace is not worth its cost.
static const float CONE_STOP_ALPHA = 0.95;
// A stored value of 1024 thus stands for a light of 1.0.
static const float CAPTURE_LIGHT_SCALE = 1.0 / 1024.0;
// Deepest octree a capture may have: sizes up to 2^15 cells per axis.
static const int MAX_CAPTURE_SUBDIV = 16;
// Marks a child slot that has no cell. It is tested before the value is used as an index.
static const uint32_t EMPTY_CHILD = 0xFFFFFFFF;

// Reads the capture at one point for a given blur. It mixes eight neighbouring cells at each of
// two adjacent octree depths, then mixes the two results by level_filter. The given p_level counts
// from the finest cells upwards, while the walk counts from the root downwards, so the level is
// turned round first.
static Color _sample_octree(const RasterizerStorage::LightmapCaptureOctree *p_cells, int p_cell_count, int p_subdiv, const Vector3 &p_pos, const Vector3 &p_dir, float p_level) {
	// The number of finest cells along one edge: a p_subdiv of 1 gives 1 and 5 gives 16.
	const int size = 1 << (p_subdiv - 1);
	const int clamp_v = size - 1;
	// MAX first: a point that is not a number lands on 0.
	const Vector3 pos(MIN(MAX(p_pos.x, 0.0f), float(clamp_v)), MIN(MAX(p_pos.y, 0.0f), float(clamp_v)), MIN(MAX(p_pos.z, 0.0f), float(clamp_v)));

	// With a p_subdiv of 5 and a p_level of 1.25, level is 2.75. That gives a target_level of 3
	// and a level_filter of 0.25, so the result is three quarters depth 3 and one quarter depth 2.
	const float level = (p_subdiv - 1) - p_level;
	int target_level;
	float level_filter;
	// A blur as wide as the whole capture or wider reads the root. Both rounds below then use
	// depth 0, as the coarser one is held at 0 by the MAX.
	if (level <= 0.0) {
		level_filter = 0;
		target_level = 0;
	} else {
		target_level = Math::ceil(level);
		level_filter = target_level - level;
	}

	Vector3 color[2][8];
	float alpha[2][8] = {};
	for (int c = 0; c < 2; c++) {
		const int current_level = MAX(0, target_level - c);
		const int level_cell_size = size >> current_level;
		for (int n = 0; n < 8; n++) {
			int x = int(pos.x);
			int y = int(pos.y);
			int z = int(pos.z);
			// Bit 0 of n steps along x, bit 1 along y and bit 2 along z. The interpolation below
			// counts on this order: entries k * 2 and k * 2 + 1 differ in x alone.
			if (n & 1) {
				x += level_cell_size;
			}
			if (n & 2) {
				y += level_cell_size;
			}
			if (n & 4) {
				z += level_cell_size;
			}
			// A neighbour past the border falls back to the last cell inside, so the capture's
			// edge does not fade towards nothing.
			x = CLAMP(x, 0, clamp_v);
			y = CLAMP(y, 0, clamp_v);
			z = CLAMP(z, 0, clamp_v);

			// Walks from the root, cell 0, and picks a half on each axis per step. With a size of
			// 16 and x at 11: 11 reaches 8, so the upper half is taken; 11 does not reach 12, so
			// the lower; 11 reaches 10, so the upper again.
			uint32_t cell = 0;
			int half = size / 2;
			int ofs_x = 0, ofs_y = 0, ofs_z = 0;
			bool found = true;
			for (int i = 0; i < current_level; i++) {
				int child = 0;
				if (x >= ofs_x + half) {
					child |= 1;
					ofs_x += half;
				}
				if (y >= ofs_y + half) {
					child |= 2;
					ofs_y += half;
				}
				if (z >= ofs_z + half) {
					child |= 4;
					ofs_z += half;
				}
				cell = p_cells[cell].children[child];
				// Mended: cells come from files; an index past them ends
				// the walk like an empty child.
				if (cell == EMPTY_CHILD || cell >= uint32_t(p_cell_count)) {
					found = false;
					break;
				}
				half >>= 1;
			}
			// An empty neighbour keeps its zero colour and zero opacity and still takes part in
			// the mix, which thins out samples at the border of filled cells.
			if (!found) {
				continue;
			}
			alpha[c][n] = p_cells[cell].alpha;
			for (int j = 0; j < 6; j++) {
				// Light entries facing away from the trace are cut to zero. A direction of (1, 0,
				// 0) takes entry 1 in full and nothing from the other five, while a slanted
				// direction mixes up to three entries.
				const float amount = MAX(0.0f, p_dir.dot(ANISO_NORMAL[j]));
				color[c][n] += Vector3(p_cells[cell].light[j][0], p_cells[cell].light[j][1], p_cells[cell].light[j][2]) * CAPTURE_LIGHT_SCALE * amount;
			}
		}
	}

	Vector3 result_color[2];
	float result_alpha[2];
	for (int c = 0; c < 2; c++) {
		const int extent = size >> MAX(0, target_level - c);
		// The place inside the cell as a share from 0 to 1: position 5 in cells 4 wide gives a
		// remainder of 1 and so 0.25.
		const Vector3 frac(Math::fmod(pos.x, float(extent)) / extent, Math::fmod(pos.y, float(extent)) / extent, Math::fmod(pos.z, float(extent)) / extent);
		Vector3 cx[4];
		float ax[4];
		// Brings the eight neighbours down to four along x; the lines below reduce those to two
		// along y and to one along z.
		for (int k = 0; k < 4; k++) {
			cx[k] = color[c][k * 2].linear_interpolate(color[c][k * 2 + 1], frac.x);
			ax[k] = Math::lerp(alpha[c][k * 2], alpha[c][k * 2 + 1], frac.x);
		}
		const Vector3 cy0 = cx[0].linear_interpolate(cx[1], frac.y);
		const Vector3 cy1 = cx[2].linear_interpolate(cx[3], frac.y);
		result_color[c] = cy0.linear_interpolate(cy1, frac.z);
		result_alpha[c] = Math::lerp(Math::lerp(ax[0], ax[1], frac.y), Math::lerp(ax[2], ax[3], frac.y), frac.z);
	}
	const Vector3 final_color = result_color[0].linear_interpolate(result_color[1], level_filter);
	return Color(final_color.x, final_color.y, final_color.z, Math::lerp(result_alpha[0], result_alpha[1], level_filter));
}

// Marches through the cells from p_pos along p_dir with samples that grow coarser as the cone
// widens, and adds them from front to back. It returns the summed light with the opacity reached
// as its alpha. Position and direction are in cell space.
Color DodazoRuzuduScene::cone_trace_capture(const RasterizerStorage::LightmapCaptureOctree *p_cells, int p_cell_count, int p_subdiv, const Vector3 &p_pos, const Vector3 &p_dir) {
	// Mended: a subdivision from a file outside the octree's range would
	// shift past the integer; such captures are skipped.
	if (p_cell_count <= 0 || p_subdiv < 1 || p_subdiv > MAX_CAPTURE_SUBDIV) {
		return Color(0, 0, 0, 0);
	}
	const float size = 1 << (p_subdiv - 1);
	// The diagonal of the capture's cube: a trace starting inside has left the cube by this
	// distance, whichever way it goes.
	const float max_distance = Vector3(size, size, size).length();
	float distance = 0.0;
	Vector3 color;
	float alpha = 0.0;
	while (distance < max_distance && alpha < CONE_STOP_ALPHA) {
		// The lower limit of one cell keeps the level from going below 0 and the step from going
		// below half a cell, so the loop also ends in empty space. At a distance of 10 the
		// diameter is 11.54, the level about 3.5 and the next step 5.77.
		const float diameter = MAX(1.0f, CONE_DIAMETER_FACTOR * distance);
		const float level = Math::log(diameter) / Math::log(2.0f);
		const Color sample = _sample_octree(p_cells, p_cell_count, p_subdiv, p_pos + p_dir * distance, p_dir, level);
		// A sample counts for what the earlier ones let through. At an alpha of 0.6, a sample with
		// an alpha of 0.5 is weighted by 0.4, which brings the total to 0.8.
		const float a = 1.0 - alpha;
		color += Vector3(sample.r, sample.g, sample.b) * a;
		alpha += a * sample.a;
		distance += diameter * 0.5;
	}
	return Color(color.x, color.y, color.z, alpha);
}

void DodazoRuzuduScene::_update_instance_lightmap_captures(Instance *p_instance) {
	InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(p_instance->kind_data);
	if (p_instance->lightmap_capture_colors.size() == 0) {
		FAIL_IF(p_instance->lightmap_capture_colors.resize(12) != OK);
	}
	// The list keeps its twelve entries between updates, so they are reset first; otherwise the
	// new sums would be added to the old ones. Overlapping captures add up.
	for (int i = 0; i < 12; i++) {
		p_instance->lightmap_capture_colors.ptrw()[i] = Color(0, 0, 0, 1);
	}
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	for (List<Instance *>::Element *E = geom->lightmap_captures.front(); E; E = E->next()) {
		const Instance *capture = E->get();
		const PoolVector<RasterizerStorage::LightmapCaptureOctree> *octree = storage->lightmap_capture_get_octree_ptr(capture->base);
		if (!octree || octree->size() == 0) {
			continue;
		}
		// Read from right to left: a world position goes into the capture's own space, then into
		// its cells.
		const Transform to_cell = storage->lightmap_capture_get_octree_cell_transform(capture->base) * capture->transform.affine_inverse();
		const int subdiv = storage->lightmap_capture_get_octree_cell_subdiv(capture->base);
		PoolVector<RasterizerStorage::LightmapCaptureOctree>::Read r = octree->read();
		// The instance is sampled at its origin and not over its box, so a large mesh gets the
		// light found at that one point.
		const Vector3 pos = to_cell.xform(p_instance->transform.origin);
		for (int i = 0; i < 12; i++) {
			// The cell transform may scale, so the direction is made unit length again; the trace
			// measures its distance in cells.
			const Vector3 dir = to_cell.basis.xform(CONE_TRACES[i]).normalized();
			const Color c = cone_trace_capture(r.ptr(), octree->size(), subdiv, pos, dir);
			Color &total = p_instance->lightmap_capture_colors.ptrw()[i];
			total.r += c.r;
			total.g += c.g;
			total.b += c.b;
			total.a += c.a;
		}
	}
}

// Queries.

template <class F>
Vector<uint64_t> DodazoRuzuduScene::_query(RID p_scenario, F p_cull) const {
	Vector<uint64_t> instances;
	Scenario *scenario = const_cast<DodazoRuzuduScene *>(this)->get_scenario(p_scenario);
	FAIL_IF_V(!scenario, instances);
	// Pending changes are applied first, so the query sees instances where they were last put and
	// not where the last frame drew them. The update alters the scene, hence the cast away from
	// const.
	const_cast<DodazoRuzuduScene *>(this)->update_dirty_instances();

	Instance *cull[MAX_QUERY_RESULTS];
	const int count = p_cull(scenario->octree, cull);
	for (int i = 0; i < count; i++) {
		Instance *instance = cull[i];
		CONTINUE_IF(!instance);
		// An id of 0 means that no object was attached, so there is nothing to report to the
		// caller. The visible flag is not tested: hidden instances in the octree are returned as
		// well.
		if (instance->object_instance_id == 0) {
			continue;
		}
		instances.push_back(instance->object_instance_id);
	}
	return instances;
}

Vector<uint64_t> DodazoRuzuduScene::instances_cull_aabb(const AABB &p_aabb, RID p_scenario) const {
	return _query(p_scenario, [&](Octree<Instance, true> &r_octree, Instance **r_cull) {
		return r_octree.cull_aabb(p_aabb, r_cull, MAX_QUERY_RESULTS);
	});
}

Vector<uint64_t> DodazoRuzuduScene::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	// The second point is taken as a direction: the segment runs a fixed
	// length along it.
	return _query(p_scenario, [&](Octree<Instance, true> &r_octree, Instance **r_cull) {
		// The constant is the segment's length for a p_to of unit length; a longer vector
		// lengthens the segment in proportion.
		return r_octree.cull_segment(p_from, p_from + p_to * RAY_QUERY_LENGTH, r_cull, MAX_QUERY_RESULTS);
	});
}

Vector<uint64_t> DodazoRuzuduScene::instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) const {
	return _query(p_scenario, [&](Octree<Instance, true> &r_octree, Instance **r_cull) {
		return r_octree.cull_convex(p_convex, r_cull, MAX_QUERY_RESULTS);
	});
}

static const int PROBE_FACES = 6;

// Does one step of a capture and returns true when the probe needs no more. Steps 0 to 5 draw one
// face each and return false; from step 6 on, a post-process step runs and its result decides.
// Step 0 also asks for a place in the scenario's reflection atlas, and a refusal ends the job by
// returning true.
bool DodazoRuzuduScene::_render_reflection_probe_step(Instance *p_instance, int p_step) {
	Scenario *scenario = p_instance->scenario;
	FAIL_IF_V(!scenario, true);
	// A capture may be spread over several frames. Asking for a redraw keeps frames coming so that
	// the next step gets its turn.
	DodazoRuzuduRaster::redraw_request();
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	RasterizerScene *scene_render = DodazoRuzuduGlobals::scene_render;
	InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(p_instance->kind_data);

	if (p_step == 0 && !scene_render->reflection_probe_instance_begin_render(probe->probe_instance, scenario->reflection_atlas)) {
		return true;
	}
	if (p_step >= PROBE_FACES) {
		return scene_render->reflection_probe_instance_postprocess_step(probe->probe_instance);
	}

	const Vector3 extents = storage->reflection_probe_get_extents(p_instance->base);
	const Vector3 origin_offset = storage->reflection_probe_get_origin_offset(p_instance->base);
	const float max_distance = storage->reflection_probe_get_origin_max_distance(p_instance->base);
	const Vector3 n = PROBE_VIEW_NORMALS[p_step];
	// The distance from the capture's origin to the side of the box this face looks at. With
	// extents of 5 and an offset of (1, 0, 0), the +X face gets 5 - 1 = 4 and the -X face 5 + 1 =
	// 6. The far plane takes the probe's own maximum distance where that is larger.
	const float distance = Math::abs(n.dot(n * extents) - n.dot(origin_offset));
	CameraMatrix projection;
	// A square view of 90 degrees per face makes the six faces cover all directions without a gap.
	projection.set_perspective(90, 1, 0.01, MAX(max_distance, distance));
	Transform local_view;
	local_view.set_look_at(origin_offset, origin_offset + n, PROBE_VIEW_UP[p_step]);
	const Transform view = p_instance->transform * local_view;
	// An empty atlas id makes _prepare_scene skip the shadow work for this capture.
	const RID shadow_atlas = storage->reflection_probe_renders_shadows(p_instance->base) ? scenario->probe_shadow_atlas : RID();
	// The probe passes its own instance along so that it is left out of the reflections it is
	// capturing. Both calls use the shared cull arrays, so a capture must not run between a
	// camera's preparation and its drawing.
	_prepare_scene(view, projection, false, RID(), storage->reflection_probe_get_cull_mask(p_instance->base), scenario->self, shadow_atlas, probe->probe_instance);
	_render_scene(view, projection, false, RID(), scenario->self, shadow_atlas, probe->probe_instance, p_step);
	return false;
}

void DodazoRuzuduScene::render_probes() {
	_render_reflection_probes();
	_render_gi_probes();
}

void DodazoRuzuduScene::_render_reflection_probes() {
	// Lets one step of one update-once probe run per call, which spreads the cost over frames.
	// Probes that update always are not held back by it.
	bool busy = false;
	SelfList<InstanceReflectionProbeData> *item = probe_render_list.first();
	while (item) {
		// Taken before the work, because removing the item below cuts its link to the next.
		SelfList<InstanceReflectionProbeData> *next = item->next();
		InstanceReflectionProbeData *probe = item->self();
		Instance *owner = probe->owner;
		switch (DodazoRuzuduGlobals::storage->reflection_probe_get_update_mode(owner->base)) {
			case DodazoRuzudu::REFLECTION_PROBE_UPDATE_ONCE: {
				if (busy) {
					break;
				}
				if (_render_reflection_probe_step(owner, probe->render_step)) {
					probe_render_list.remove(item);
				} else {
					probe->render_step++;
				}
				// Set whether the probe finished or not. The unfinished probe keeps its place in
				// the list, so the same one goes on in the next call before another of its kind
				// starts.
				busy = true;
			} break;
			case DodazoRuzudu::REFLECTION_PROBE_UPDATE_ALWAYS: {
				// Mended: every step runs in this frame, so a post-process
				// step that does not finish is counted as finished rather
				// than looping for ever.
				for (int step = 0;; step++) {
					if (_render_reflection_probe_step(owner, step) || step >= PROBE_FACES) {
						break;
					}
				}
				probe_render_list.remove(item);
			} break;
			default: {
			}
		}
		item = next;
	}
}

// Scene culling and the hand-over to the back end.

// The fixed capacities of one view's lists; what does not fit is left out.
static const int MAX_INSTANCE_CULL = 65536;
// The constructor sizes the result arrays from these constants and _prepare_scene tests against
// them before writing, so a change here reaches both.
static const int MAX_LIGHTS_CULLED = 4096;
static const int MAX_REFLECTION_PROBES_CULLED = 4096;
// Depth buckets of the draw order.
static const int SORT_LAYERS = 16;

// Estimates how large a light appears, which the shadow atlas is given along with the light. Two
// points one radius apart, across the view, are brought onto the near plane; twice their distance
// is then set against the view's width plus height.
float DodazoRuzuduScene::_light_coverage(const Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal) {
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	const float zn = p_cam_projection.get_z_near();
	const Vector3 cam_z = p_cam_transform.basis.get_axis(2);
	// The camera looks along its -Z axis, so the plane lies z_near in front of it and its normal
	// points into the view. A negative distance means that a point lies nearer than the plane.
	const Plane near_plane(p_cam_transform.origin + cam_z * -zn, -cam_z);
	real_t w, h;
	p_cam_projection.get_viewport_size(w, h);

	Vector3 points[2];
	const Vector3 cam_x = p_cam_transform.basis.get_axis(0);
	switch (storage->light_get_type(p_light->base)) {
		case DodazoRuzudu::LIGHT_OMNI: {
			const float radius = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_RANGE);
			points[0] = p_light->transform.origin;
			points[1] = p_light->transform.origin + cam_x * radius;
		} break;
		case DodazoRuzudu::LIGHT_SPOT: {
			const float radius = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_RANGE);
			const float angle = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE) * Math_PI / 180.0;
			// Takes the rim of the cone, with the range as its slanted side. A range of 10 and an
			// angle of 30 degrees give a width of 5 and a depth of about 8.66 along the light's -Z
			// axis.
			const float width = radius * Math::sin(angle);
			const float depth = radius * Math::cos(angle);
			Vector3 axis = p_light->transform.basis.get_axis(2);
			if (axis.length() != 0) {
				axis.normalize();
			}
			points[0] = p_light->transform.origin - axis * depth;
			points[1] = points[0] + cam_x * width;
		} break;
		default: {
			REPORT_ERROR("Invalid Light Type");
			return 0;
		}
	}
	// In an orthogonal view distance does not shrink things, so the two points are compared as
	// they are.
	if (!p_cam_orthogonal) {
		for (int j = 0; j < 2; j++) {
			if (near_plane.distance_to(points[j]) < 0) {
				points[j].z = -zn;
			}
			Vector3 hit;
			if (near_plane.intersects_segment(p_cam_transform.origin, points[j], &hit)) {
				points[j] = hit;
			}
		}
	}
	return 2.0 * points[0].distance_to(points[1]) / (w + h);
}

// Fills instance_shadow_cull_result with the visible casters inside the planes and returns their
// number. The next call overwrites the list, so each result has to be rendered before another
// cull. r_animated is raised but not lowered here, so a light with several passes can gather it
// over them.
int DodazoRuzuduScene::_cull_shadow_casters(Scenario *p_scenario, const Vector<Plane> &p_planes, const Plane &p_near_plane, bool &r_animated) {
	Instance **casters = instance_shadow_cull_result.ptrw();
	int count = p_scenario->octree.cull_convex(p_planes, casters, MAX_INSTANCE_CULL, DodazoRuzudu::INSTANCE_GEOMETRY_MASK);
	for (int j = 0; j < count; j++) {
		Instance *caster = casters[j];
		if (!caster->visible || !is_geometry_instance(caster->base_type) || !static_cast<InstanceGeometryData *>(caster->kind_data)->casts_shadows) {
			// The last entry fills the gap, and j steps back so that the moved one is tested too.
			// The order of the cull is not kept.
			casters[j] = casters[count - 1];
			count--;
			j--;
			continue;
		}
		caster->sort_depth = p_near_plane.distance_to(caster->transform.origin);
		caster->sort_layer = 0;
		if (static_cast<InstanceGeometryData *>(caster->kind_data)->materials_animated) {
			r_animated = true;
		}
	}
	return count;
}

// Renders the shadow passes of one light and returns whether an animated material was among the
// casters. _prepare_scene stores that as shadows_dirty, so such a map counts as changed at the
// next view. Directional lights return false, since they are redrawn for each view anyway.
bool DodazoRuzuduScene::_light_instance_update_shadow(Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario) {
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	RasterizerScene *scene_render = DodazoRuzuduGlobals::scene_render;
	InstanceLightData *light = static_cast<InstanceLightData *>(p_light->kind_data);
	// Scale is taken off, so a scaled light node does not stretch the planes and views built from
	// the range.
	const Transform light_transform = p_light->transform.orthonormalized();
	const Vector3 light_z = light_transform.basis.get_axis(2);
	bool animated = false;

	switch (storage->light_get_type(p_light->base)) {
		case DodazoRuzudu::LIGHT_OMNI: {
			const float radius = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_RANGE);
			// Two passes also serve a light that asks for a cube when the back end cannot render
			// one; the cube needs six.
			if (storage->light_omni_get_shadow_mode(p_light->base) == DodazoRuzudu::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID || !scene_render->light_instances_can_render_shadow_cube()) {
				// Two hemispheres, each bounded by five planes at the range.
				for (int pass = 0; pass < 2; pass++) {
					const float zs = pass == 0 ? -1 : 1;
					const Vector3 normals[5] = { Vector3(0, 0, zs), Vector3(1, 0, zs).normalized(), Vector3(-1, 0, zs).normalized(), Vector3(0, 1, zs).normalized(), Vector3(0, -1, zs).normalized() };
					Vector<Plane> planes;
					for (int k = 0; k < 5; k++) {
						planes.push_back(light_transform.xform(Plane(normals[k], radius)));
					}
					const int count = _cull_shadow_casters(p_scenario, planes, Plane(light_transform.origin, light_z * zs), animated);
					scene_render->light_instance_set_shadow_transform(light->light_instance, CameraMatrix(), light_transform, radius, 0, pass, 1.0);
					scene_render->render_shadow(light->light_instance, p_shadow_atlas, pass, (RasterizerScene::InstanceBase **)instance_shadow_cull_result.ptrw(), count);
				}
			} else {
				CameraMatrix projection;
				projection.set_perspective(90, 1.0, 0.01, radius);
				for (int face = 0; face < 6; face++) {
					const Transform face_transform = light_transform * Transform().looking_at(PROBE_VIEW_NORMALS[face], PROBE_VIEW_UP[face]);
					const Vector<Plane> planes = projection.get_projection_planes(face_transform);
					const int count = _cull_shadow_casters(p_scenario, planes, Plane(face_transform.origin, -face_transform.basis.get_axis(2)), animated);
					scene_render->light_instance_set_shadow_transform(light->light_instance, projection, face_transform, radius, 0, face, 1.0);
					scene_render->render_shadow(light->light_instance, p_shadow_atlas, face, (RasterizerScene::InstanceBase **)instance_shadow_cull_result.ptrw(), count);
				}
				// The face loop left pass 0 with the view of the first face. It is set back to the
				// light's own transform and range after the last face is drawn.
				scene_render->light_instance_set_shadow_transform(light->light_instance, CameraMatrix(), light_transform, radius, 0, 0, 1.0);
			}
			return animated;
		}
		case DodazoRuzudu::LIGHT_SPOT: {
			const float radius = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_RANGE);
			const float angle = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE);
			CameraMatrix projection;
			// The parameter is measured from the axis to the cone's edge, so the view is twice as
			// wide: an angle of 30 gives a view of 60 degrees.
			projection.set_perspective(angle * 2.0, 1.0, 0.01, radius);
			const Vector<Plane> planes = projection.get_projection_planes(light_transform);
			const int count = _cull_shadow_casters(p_scenario, planes, Plane(light_transform.origin, -light_z), animated);
			scene_render->light_instance_set_shadow_transform(light->light_instance, projection, light_transform, radius, 0, 0, 1.0);
			scene_render->render_shadow(light->light_instance, p_shadow_atlas, 0, (RasterizerScene::InstanceBase **)instance_shadow_cull_result.ptrw(), count);
			return animated;
		}
		case DodazoRuzudu::LIGHT_DIRECTIONAL: {
			_update_directional_shadow(p_light, light_transform, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, p_scenario);
			return false;
		}
		default: {
			return false;
		}
	}
}

// The signed distances of an AABB's corners from a plane: the nearest and
// farthest.
static void _project_aabb_on_plane(const AABB &p_aabb, const Plane &p_plane, real_t &r_min, real_t &r_max) {
	r_min = 1e20;
	r_max = -1e20;
	for (int i = 0; i < 8; i++) {
		const real_t d = p_plane.distance_to(p_aabb.get_endpoint(i));
		r_min = MIN(r_min, d);
		r_max = MAX(r_max, d);
	}
}

static Vector3 _normalized_or_zero(const Vector3 &p_axis) {
	return p_axis.length() != 0 ? p_axis.normalized() : p_axis;
}

// Cuts the camera's depth range into one, two or four splits and renders a parallel map for each.
// The map's width comes from a sphere around the split, and its depth reaches from the far side of
// that sphere towards the light as far as the casters found.
void DodazoRuzuduScene::_update_directional_shadow(Instance *p_light, const Transform &p_light_transform, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario) {
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	RasterizerScene *scene_render = DodazoRuzuduGlobals::scene_render;
	InstanceLightData *light = static_cast<InstanceLightData *>(p_light->kind_data);

	// The depth range the splits share.
	const float z_near = p_cam_projection.get_z_near();
	float max_distance = p_cam_projection.get_z_far();
	const float shadow_max = storage->light_get_param(p_light->base, DodazoRuzudu::LIGHT_PARAM_SHADOW_MAX_DISTANCE);
	// A maximum of 0 or less means no limit, and an orthogonal camera does not use the limit.
	if (shadow_max > 0 && !p_cam_orthogonal) {
		max_distance = MIN(shadow_max, max_distance);
	}
	// Keeps the range from turning empty or backwards when the limit lies before the near plane:
	// with a near of 1 and a limit of 0.5 the range becomes 1 to 1.001.
	max_distance = MAX(max_distance, z_near + 0.001);
	float min_distance = MIN(z_near, max_distance);

	if (storage->light_directional_get_shadow_depth_range_mode(p_light->base) == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED) {
		// Tighten the range to what the camera sees.
		const Vector<Plane> planes = p_cam_projection.get_projection_planes(p_cam_transform);
		Instance **seen = instance_shadow_cull_result.ptrw();
		const int count = p_scenario->octree.cull_convex(planes, seen, MAX_INSTANCE_CULL, DodazoRuzudu::INSTANCE_GEOMETRY_MASK);
		const Plane base(p_cam_transform.origin, -p_cam_transform.basis.get_axis(2));
		real_t lowest = 1e20;
		real_t highest = -1e20;
		bool found = false;
		for (int j = 0; j < count; j++) {
			Instance *ins = seen[j];
			if (!ins->visible || !is_geometry_instance(ins->base_type) || !static_cast<InstanceGeometryData *>(ins->kind_data)->casts_shadows) {
				continue;
			}
			real_t lo, hi;
			_project_aabb_on_plane(ins->world_aabb, base, lo, hi);
			lowest = MIN(lowest, lo);
			highest = MAX(highest, hi);
			found = true;
		}
		// Without a caster the starting values of 1e20 would turn the range inside out, so it is
		// left alone. Otherwise it can only shrink: casters from 5 to 40 within a range of 0.1 to
		// 100 give 5 to 40.
		if (found) {
			min_distance = MAX(min_distance, lowest);
			max_distance = MIN(max_distance, highest);
		}
	}

	int splits = 0;
	switch (storage->light_directional_get_shadow_mode(p_light->base)) {
		case DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL:
			splits = 1;
			break;
		case DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS:
			splits = 2;
			break;
		case DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS:
			splits = 4;
			break;
	}
	// Four splits have five edges, and split i lies between edge i and edge i + 1.
	float distances[5];
	distances[0] = min_distance;
	for (int k = 1; k < splits; k++) {
		// The offsets are shares of the range. From 0 to 100, offsets of 0.1, 0.2 and 0.5 give the
		// edges 0, 10, 20, 50 and 100. Adding k - 1 to the first parameter relies on the split
		// offsets following one another in LightParam.
		const float offset = storage->light_get_param(p_light->base, DodazoRuzudu::LightParam(DodazoRuzudu::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET + k - 1));
		distances[k] = min_distance + offset * (max_distance - min_distance);
	}
	distances[splits] = max_distance;

	const float texture_size = scene_render->get_directional_light_shadow_size(light->light_instance);
	const bool overlap = storage->light_directional_get_blend_splits(p_light->base);
	const bool stable = storage->light_directional_get_shadow_depth_range_mode(p_light->base) == DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
	const Vector3 x_axis = _normalized_or_zero(p_light_transform.basis.get_axis(0));
	const Vector3 y_axis = _normalized_or_zero(p_light_transform.basis.get_axis(1));
	const Vector3 z_axis = _normalized_or_zero(p_light_transform.basis.get_axis(2));
	float first_radius = 0;

	for (int i = 0; i < splits; i++) {
		// The part of the view this split covers.
		CameraMatrix split_camera;
		const float aspect = p_cam_projection.get_aspect();
		// With blending, a split begins where the one before it began, so both maps cover the zone
		// where one fades into the other. With the edges 0, 10 and 20, the second split covers 0
		// to 20 instead of 10 to 20.
		const float split_near = (i == 0 || !overlap) ? distances[i] : distances[i - 1];
		const float split_far = distances[i + 1];
		if (p_cam_orthogonal) {
			real_t w, h;
			p_cam_projection.get_viewport_size(w, h);
			split_camera.set_orthogonal(w, aspect, split_near, split_far, false);
		} else {
			split_camera.set_perspective(p_cam_projection.get_fov(), aspect, split_near, split_far, false);
		}
		Vector3 corners[8];
		const bool res = split_camera.get_endpoints(p_cam_transform, corners);
		CONTINUE_IF(!res);

		// The corners' extent along the light's axes.
		real_t corner_min[3] = { 1e20, 1e20, 1e20 };
		real_t corner_max[3] = { -1e20, -1e20, -1e20 };
		const Vector3 axes[3] = { x_axis, y_axis, z_axis };
		Vector3 center;
		for (int j = 0; j < 8; j++) {
			for (int a = 0; a < 3; a++) {
				const real_t d = axes[a].dot(corners[j]);
				corner_min[a] = MIN(corner_min[a], d);
				corner_max[a] = MAX(corner_max[a], d);
			}
			center += corners[j];
		}
		center *= 0.125;
		// A sphere around the corners sets the size of the map, not their extent along the light's
		// axes. Its radius stays the same while the camera turns, so the texels keep their size.
		real_t radius = 0;
		for (int j = 0; j < 8; j++) {
			radius = MAX(radius, center.distance_to(corners[j]));
		}
		// One texel of margin on each side.
		radius *= texture_size / (texture_size - 2.0);
		float bias_scale = 1.0;
		if (i == 0) {
			first_radius = radius;
		} else {
			// A wider split has larger texels and gets a bias larger by the same factor: radii of
			// 5 and 20 give a scale of 4 for the second.
			bias_scale = radius / first_radius;
		}

		real_t x_max = x_axis.dot(center) + radius;
		real_t x_min = x_axis.dot(center) - radius;
		real_t y_max = y_axis.dot(center) + radius;
		real_t y_min = y_axis.dot(center) - radius;
		const real_t z_min_cam = z_axis.dot(center) - radius;
		if (stable) {
			// The map moves in whole texels, so its edges do not crawl.
			const real_t unit = radius * 2.0 / texture_size;
			// With a radius of 8 and a map of 1024 texels, the unit is 0.015625. The edges land on
			// multiples of it, so a smaller move of the camera can leave the map where it was.
			x_max = Math::stepify(x_max, unit);
			x_min = Math::stepify(x_min, unit);
			y_max = Math::stepify(y_max, unit);
			y_min = Math::stepify(y_min, unit);
		}

		// Casters toward the light count far beyond the view; those past it
		// on the far side do not.
		Vector<Plane> planes;
		// The normals point out of the volume, hence the negated minimum on the opposite side. The
		// corners' own extent is used here and not the wider sphere: light runs along z, so a
		// caster beside that extent cannot shade the split.
		planes.push_back(Plane(x_axis, corner_max[0]));
		planes.push_back(Plane(-x_axis, -corner_min[0]));
		planes.push_back(Plane(y_axis, corner_max[1]));
		planes.push_back(Plane(-y_axis, -corner_min[1]));
		planes.push_back(Plane(z_axis, corner_max[2] + 1e6));
		planes.push_back(Plane(-z_axis, -corner_min[2]));
		bool animated = false;
		const int count = _cull_shadow_casters(p_scenario, planes, Plane(p_light_transform.origin, -z_axis), animated);
		// Starts at the split's corner nearest the light and is raised to the casters found, so
		// none of them is cut off by the near plane. The wide 1e6 bound of the cull does not enter
		// the depth range, which would otherwise lose its precision.
		real_t z_max = corner_max[2];
		const Plane z_plane(z_axis, 0);
		for (int j = 0; j < count; j++) {
			real_t lo, hi;
			_project_aabb_on_plane(instance_shadow_cull_result[j]->world_aabb, z_plane, lo, hi);
			z_max = MAX(z_max, hi);
		}

		CameraMatrix shadow_camera;
		const real_t half_x = (x_max - x_min) * 0.5;
		const real_t half_y = (y_max - y_min) * 0.5;
		shadow_camera.set_orthogonal(-half_x, half_x, -half_y, half_y, 0, z_max - z_min_cam);
		Transform shadow_transform;
		shadow_transform.basis = p_light_transform.basis;
		// The camera sits in the middle of the map's x and y range, at the end nearest the light,
		// and looks along -Z. Depth 0 is therefore z_max, and the far plane is z_min_cam.
		shadow_transform.origin = x_axis * (x_min + half_x) + y_axis * (y_min + half_y) + z_axis * z_max;

		scene_render->light_instance_set_shadow_transform(light->light_instance, shadow_camera, shadow_transform, 0.0, distances[i + 1], i, bias_scale);
		scene_render->render_shadow(light->light_instance, p_shadow_atlas, i, (RasterizerScene::InstanceBase **)instance_shadow_cull_result.ptrw(), count);
	}
}

// Culls the scenario for one view into the member arrays: geometry stays in the cull result,
// lights and probes go to lists of their own, and shadows are rendered last. The scenario id must
// be known, as it is not checked here. Changes still waiting in the dirty list are not applied, so
// update_dirty_instances has to run beforehand for them to show.
void DodazoRuzuduScene::_prepare_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe) {
	Scenario *scenario = get_scenario(p_scenario);
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	RasterizerScene *scene_render = DodazoRuzuduGlobals::scene_render;

	render_pass++;
	scene_render->set_scene_pass(render_pass);

	const Vector<Plane> planes = p_cam_projection.get_projection_planes(p_cam_transform);
	Vector3 near_normal = p_cam_transform.basis.get_axis(2);
	if (near_normal.length() != 0) {
		near_normal.normalize();
	}
	const Plane near_plane(p_cam_transform.origin, -near_normal);
	const float z_far = p_cam_projection.get_z_far();

	instance_cull_count = scenario->octree.cull_convex(planes, instance_cull_result.ptrw(), MAX_INSTANCE_CULL);
	light_cull_count = 0;
	reflection_probe_cull_count = 0;

	Instance **cull = instance_cull_result.ptrw();
	for (int i = 0; i < instance_cull_count; i++) {
		Instance *ins = cull[i];
		bool keep = false;
		if ((p_visible_layers & ins->layer_mask) == 0) {
			// Dropped below.
		} else if (ins->base_type == DodazoRuzudu::INSTANCE_LIGHT) {
			InstanceLightData *light = static_cast<InstanceLightData *>(ins->kind_data);
			// A light that is paired with no geometry has nothing to light and is left out, so it
			// uses up neither a slot nor shadow work.
			if (ins->visible && light_cull_count < MAX_LIGHTS_CULLED && !light->geometries.empty()) {
				light_cull_result.ptrw()[light_cull_count] = ins;
				light_instance_cull_result.ptrw()[light_cull_count] = light->light_instance;
				if (p_shadow_atlas.is_valid() && storage->light_has_shadow(ins->base)) {
					scene_render->light_instance_mark_visible(light->light_instance);
				}
				light_cull_count++;
			}
		} else if (ins->base_type == DodazoRuzudu::INSTANCE_REFLECTION_PROBE) {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(ins->kind_data);
			if (ins->visible && reflection_probe_cull_count < MAX_REFLECTION_PROBES_CULLED && probe->probe_instance != p_reflection_probe && !probe->geometries.empty()) {
				if (probe->probe_dirty || scene_render->reflection_probe_instance_needs_redraw(probe->probe_instance)) {
					// A probe already waiting keeps its render_step. Setting it back to 0 whenever
					// the probe is seen would restart a capture that is spread over frames.
					if (!probe->render_item.in_list()) {
						probe->render_step = 0;
						probe_render_list.add_last(&probe->render_item);
					}
					probe->probe_dirty = false;
				}
				if (scene_render->reflection_probe_instance_has_reflection(probe->probe_instance)) {
					reflection_probe_instance_cull_result.ptrw()[reflection_probe_cull_count++] = probe->probe_instance;
				}
			}
		} else if (ins->base_type == DodazoRuzudu::INSTANCE_GI_PROBE) {
			InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(ins->kind_data);
			if (ins->visible && !probe->update_element.in_list()) {
				gi_probe_update_list.add(&probe->update_element);
			}
		} else if (is_geometry_instance(ins->base_type)) {
			if (ins->visible && ins->cast_shadows_setting != DodazoRuzudu::SHADOW_CASTING_SETTING_SHADOWS_ONLY) {
				keep = true;
				if (ins->draw_next_frame_if_visible) {
					DodazoRuzuduRaster::redraw_request();
				}
				if (ins->base_type == DodazoRuzudu::INSTANCE_PARTICLES) {
					// Particles at rest are dropped from the view. Active ones are asked to
					// process and request a redraw, since their picture changes without any setter
					// being called.
					if (storage->particles_is_inactive(ins->base)) {
						keep = false;
					} else {
						storage->particles_request_process(ins->base);
						DodazoRuzuduRaster::redraw_request();
					}
				}
				InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(ins->kind_data);
				// Turns the pair lists into the flat arrays the back end reads, and only after a
				// pair has changed. Doing it here and not in the callbacks spares the work for
				// geometry that is out of view.
				if (geom->lights_dirty) {
					FAIL_IF(ins->light_instances.resize(geom->lights.size()) != OK);
					int l = 0;
					for (List<Instance *>::Element *E = geom->lights.front(); E; E = E->next()) {
						ins->light_instances.ptrw()[l++] = static_cast<InstanceLightData *>(E->get()->kind_data)->light_instance;
					}
					geom->lights_dirty = false;
				}
				if (geom->reflection_probes_dirty) {
					FAIL_IF(ins->reflection_probe_instances.resize(geom->reflection_probes.size()) != OK);
					int l = 0;
					for (List<Instance *>::Element *E = geom->reflection_probes.front(); E; E = E->next()) {
						ins->reflection_probe_instances.ptrw()[l++] = static_cast<InstanceReflectionProbeData *>(E->get()->kind_data)->probe_instance;
					}
					geom->reflection_probes_dirty = false;
				}
				if (geom->gi_probes_dirty) {
					FAIL_IF(ins->gi_probe_instances.resize(geom->gi_probes.size()) != OK);
					int l = 0;
					for (List<Instance *>::Element *E = geom->gi_probes.front(); E; E = E->next()) {
						ins->gi_probe_instances.ptrw()[l++] = static_cast<InstanceGIProbeData *>(E->get()->kind_data)->probe_instance;
					}
					geom->gi_probes_dirty = false;
				}
				ins->sort_depth = near_plane.distance_to(ins->transform.origin);
				// Cuts the depth up to the far plane into 16 layers. With a far plane at 100, a
				// depth of 30 gives 4.8 and so layer 4. Origins behind the camera are held at
				// layer 0 and those beyond the far plane at 15.
				ins->sort_layer = CLAMP(int(ins->sort_depth * SORT_LAYERS / z_far), 0, SORT_LAYERS - 1);
			}
		}

		if (keep) {
			ins->render_pass_seen = render_pass;
		} else {
			ins->render_pass_seen = 0;
			// The last entry takes the freed place, and i steps back so that it is examined next.
			// Lights and probes leave the list this way too, so what remains is the geometry to
			// draw.
			cull[i] = cull[instance_cull_count - 1];
			instance_cull_count--;
			i--;
		}
	}

	// Directional lights follow the others in the light list.
	directional_light_count = 0;
	// The shadowed ones, in a buffer kept between passes.
	if (directional_shadow_scratch.size() < scenario->directional_lights.size()) {
		FAIL_IF(directional_shadow_scratch.resize(scenario->directional_lights.size()) != OK);
	}
	Instance **shadowed = directional_shadow_scratch.ptrw();
	int shadowed_count = 0;
	for (List<Instance *>::Element *E = scenario->directional_lights.front(); E; E = E->next()) {
		// Directional lights share the capacity of the light list with the lights already culled,
		// and those come first. When the list is full, the remaining directional lights are left
		// out.
		if (light_cull_count + directional_light_count >= MAX_LIGHTS_CULLED) {
			break;
		}
		Instance *ins = E->get();
		if (!ins->visible || !ins->kind_data) {
			continue;
		}
		if (p_shadow_atlas.is_valid() && storage->light_has_shadow(ins->base)) {
			shadowed[shadowed_count++] = ins;
		}
		light_instance_cull_result.ptrw()[light_cull_count + directional_light_count++] = static_cast<InstanceLightData *>(ins->kind_data)->light_instance;
	}
	// The count goes to the back end before the loop, which asks it for the size of each light's
	// map.
	scene_render->set_directional_shadow_count(shadowed_count);
	for (int i = 0; i < shadowed_count; i++) {
		_light_instance_update_shadow(shadowed[i], p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, scenario);
	}

	// Omni and spot shadows, redrawn when the atlas asks for it.
	for (int i = 0; i < light_cull_count; i++) {
		Instance *ins = light_cull_result[i];
		if (!p_shadow_atlas.is_valid() || !storage->light_has_shadow(ins->base)) {
			continue;
		}
		InstanceLightData *light = static_cast<InstanceLightData *>(ins->kind_data);
		const float coverage = _light_coverage(ins, p_cam_transform, p_cam_projection, p_cam_orthogonal);
		// Turns the flag into a version number. The flag is used up by the first view that sees
		// it, while another atlas can still tell from the number that its copy is old.
		if (light->shadows_dirty) {
			light->shadow_version++;
			light->shadows_dirty = false;
		}
		if (scene_render->shadow_atlas_update_light(p_shadow_atlas, light->light_instance, coverage, light->shadow_version)) {
			// With animated casters the flag comes back raised, so the version grows at the next
			// view and the atlas sees a change again.
			light->shadows_dirty = _light_instance_update_shadow(ins, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, scenario);
		}
	}
}

void DodazoRuzuduScene::_render_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	Scenario *scenario = get_scenario(p_scenario);
	RID environment;
	if (p_force_environment.is_valid()) {
		environment = p_force_environment;
	} else if (scenario->environment.is_valid()) {
		environment = scenario->environment;
	} else {
		environment = scenario->fallback_environment;
	}
	// The pointer array is reinterpreted, not converted entry by entry, so InstanceBase has to
	// stay at the very start of Instance. The light count covers the culled lights followed by the
	// directional ones.
	DodazoRuzuduGlobals::scene_render->render_scene(p_cam_transform, p_cam_projection, p_cam_orthogonal, (RasterizerScene::InstanceBase **)instance_cull_result.ptrw(), instance_cull_count, light_instance_cull_result.ptrw(), light_cull_count + directional_light_count, reflection_probe_instance_cull_result.ptrw(), reflection_probe_cull_count, environment, p_shadow_atlas, scenario->reflection_atlas, p_reflection_probe, p_reflection_probe_pass);
}

void DodazoRuzuduScene::render_camera(RID p_camera, RID p_scenario, const Size2 &p_viewport_size, RID p_shadow_atlas) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	// A viewport may show a camera before it has a scenario: nothing to draw.
	if (!get_scenario(p_scenario)) {
		return;
	}
	CameraMatrix projection;
	bool orthogonal = false;
	switch (camera->projection) {
		case Camera::PERSPECTIVE: {
			projection.set_perspective(camera->fov, p_viewport_size.x / p_viewport_size.y, camera->znear, camera->zfar, camera->use_vertical_aspect);
		} break;
		case Camera::ORTHOGONAL: {
			projection.set_orthogonal(camera->size, p_viewport_size.x / p_viewport_size.y, camera->znear, camera->zfar, camera->use_vertical_aspect);
			orthogonal = true;
		} break;
	}
	// The empty probe id and the pass of -1 go together for a view that is no probe capture.
	_prepare_scene(camera->transform, projection, orthogonal, camera->environment, camera->cull_mask, p_scenario, p_shadow_atlas, RID());
	_render_scene(camera->transform, projection, orthogonal, camera->environment, p_scenario, p_shadow_atlas, RID(), -1);
}

// Draws one eye. The left eye prepares the scene for both, so it has to come first, and no other
// view may be prepared before the right eye is drawn.
void DodazoRuzuduScene::render_camera(Ref<ARVRInterface> &p_interface, ARVRInterface::Eyes p_eye, RID p_camera, RID p_scenario, const Size2 &p_viewport_size, RID p_shadow_atlas) {
	Camera *camera = _get_camera(p_camera);
	FAIL_IF(!camera);
	FAIL_IF(p_interface.is_null());
	if (!get_scenario(p_scenario)) {
		return;
	}
	// Only the camera's range, environment and layers count: the headset
	// places and shapes the eyes.
	const CameraMatrix projection = p_interface->get_projection_for_eye(p_eye, p_viewport_size.x / p_viewport_size.y, camera->znear, camera->zfar);
	const Transform world_origin = ARVRServer::get_singleton() ? ARVRServer::get_singleton()->get_world_origin() : Transform();
	const Transform eye_transform = p_interface->get_transform_for_eye(p_eye, world_origin);

	if (p_eye == ARVRInterface::EYE_LEFT) {
		// One frustum holding both eyes: symmetric, its apex moved back.
		const Transform right_transform = p_interface->get_transform_for_eye(ARVRInterface::EYE_RIGHT, world_origin);
		Transform combined = eye_transform;
		combined.origin = (eye_transform.origin + right_transform.origin) * 0.5;
		const real_t half_separation = combined.origin.distance_to(eye_transform.origin);
		const real_t z_near = projection.get_z_near();
		const real_t z_far = projection.get_z_far();
		// Recovers the size of the near plane from the projection matrix. The shift is how far the
		// eye's view leans to one side, as the views of a headset need not be symmetric.
		const real_t width = 2.0 * z_near / projection.matrix[0][0];
		const real_t x_shift = width * projection.matrix[2][0];
		const real_t height = 2.0 * z_near / projection.matrix[1][1];
		const real_t y_shift = height * projection.matrix[2][1];

		const real_t left_near = -half_separation - (width - x_shift) * 0.5;
		real_t left_far = -half_separation - z_far * (width - x_shift) * 0.5 / z_near;
		const real_t right_eye_far = half_separation - z_far * (width + x_shift) * 0.5 / z_near;
		if (left_far > right_eye_far) {
			// On narrow displays the right eye's far edge passes the left's.
			left_far = right_eye_far;
		}
		const real_t slope = (left_far - left_near) / (z_far - z_near);
		// Finds how far behind the eyes the widened sides meet. With no shift, a half separation
		// of 0.03, a near width of 0.2, a near of 0.1 and a far of 100, left_near is -0.13 and the
		// slope -1, so the apex moves back by 0.03.
		const real_t z_shift = left_near / slope - z_near;
		real_t top_near = (height - y_shift) * 0.5;
		// The height has to grow with the near distance to keep its angle: a top of 0.1 at a near
		// of 0.1 becomes 0.13 when the apex moves back by 0.03.
		top_near += top_near / z_near * z_shift;
		real_t bottom_near = -(height + y_shift) * 0.5;
		bottom_near += bottom_near / z_near * z_shift;

		CameraMatrix combined_projection;
		// Near and far grow by the same shift that the next line moves the camera backwards, so
		// both planes stay where the eyes have them.
		combined_projection.set_frustum(left_near, -left_near, bottom_near, top_near, z_near + z_shift, z_far + z_shift);
		combined = combined * Transform(Basis(), Vector3(0, 0, z_shift));
		_prepare_scene(combined, combined_projection, false, camera->environment, camera->cull_mask, p_scenario, p_shadow_atlas, RID());
	} else if (p_eye == ARVRInterface::EYE_MONO) {
		_prepare_scene(eye_transform, projection, false, camera->environment, camera->cull_mask, p_scenario, p_shadow_atlas, RID());
	}
	// The right eye draws what was culled for both with the left.
	_render_scene(eye_transform, projection, false, camera->environment, p_scenario, p_shadow_atlas, RID(), -1);
}

void DodazoRuzuduScene::render_empty_scene(RID p_scenario, RID p_shadow_atlas) {
	Scenario *scenario = get_scenario(p_scenario);
	if (!scenario) {
		return;
	}
	const RID environment = scenario->environment.is_valid() ? scenario->environment : scenario->fallback_environment;
	// Draws the environment alone, with no instances, lights or probes. The shared cull arrays are
	// neither read nor changed.
	DodazoRuzuduGlobals::scene_render->render_scene(Transform(), CameraMatrix(), true, nullptr, 0, nullptr, 0, nullptr, 0, environment, p_shadow_atlas, scenario->reflection_atlas, RID(), 0);
}

// Returns true if the id was one of this part's records and is now gone. False means another kind
// or an unknown id, so the caller can try elsewhere.
bool DodazoRuzuduScene::free(RID p_rid) {
	switch (p_rid.get_kind()) {
		case VISUAL_RID_CAMERA:
			if (Camera *camera = _get_camera(p_rid)) {
				camera_owner.free(p_rid);
				memdelete(camera);
				return true;
			}
			return false;
		case VISUAL_RID_SCENARIO:
			if (Scenario *scenario = get_scenario(p_rid)) {
				// Each call unlinks the front instance, so the loop ends when the list is empty.
				// The instances live on without a scenario. This comes before the atlases are
				// freed, because a leaving reflection probe gives back its place in one of them.
				while (scenario->instances.first()) {
					instance_set_scenario(scenario->instances.first()->self()->self, RID());
				}
				DodazoRuzuduGlobals::scene_render->free(scenario->probe_shadow_atlas);
				DodazoRuzuduGlobals::scene_render->free(scenario->reflection_atlas);
				scenario_owner.free(p_rid);
				memdelete(scenario);
				return true;
			}
			return false;
		case VISUAL_RID_INSTANCE:
			if (Instance *instance = _get_instance(p_rid)) {
				update_dirty_instances();
				instance_set_use_lightmap(p_rid, RID(), RID());
				// The scenario goes before the base: leaving it reads the kind record of a light
				// or probe, which clearing the base deletes.
				instance_set_scenario(p_rid, RID());
				instance_set_base(p_rid, RID());
				instance_geometry_set_material_override(p_rid, RID());
				instance_attach_skeleton(p_rid, RID());
				// Clearing the material override queued the instance again. This update takes it
				// off the dirty list before the record is deleted.
				update_dirty_instances();
				instance_owner.free(p_rid);
				memdelete(instance);
				return true;
			}
			return false;
		default:
			return false;
	}
}

DodazoRuzuduScene::DodazoRuzuduScene() {
	singleton = this;
	// The arrays get their full size once, here. The culling code writes straight through their
	// pointers and does not grow them.
	FAIL_IF(instance_cull_result.resize(MAX_INSTANCE_CULL) != OK);
	FAIL_IF(instance_shadow_cull_result.resize(MAX_INSTANCE_CULL) != OK);
	FAIL_IF(light_cull_result.resize(MAX_LIGHTS_CULLED) != OK);
	FAIL_IF(light_instance_cull_result.resize(MAX_LIGHTS_CULLED) != OK);
	FAIL_IF(reflection_probe_instance_cull_result.resize(MAX_REFLECTION_PROBES_CULLED) != OK);

	// Made before the thread starts, since the thread gets this object and may use both at once.
	probe_bake_sem = Semaphore::create();
	probe_bake_mutex = Mutex::create();
	// Without threads or a semaphore the relighting runs on this thread.
	if (probe_bake_sem && probe_bake_mutex) {
		probe_bake_thread = Thread::create(_gi_probe_bake_threads, this);
	}
}

// The records are released without calling the back end, which may be gone
// already; instances leave their lists as they are destroyed.
DodazoRuzuduScene::~DodazoRuzuduScene() {
	if (probe_bake_thread) {
		// The flag is raised before the post, so the thread finds it set when it wakes. The
		// semaphore and mutex are deleted after the thread has ended, as it may use them until
		// then.
		probe_bake_thread_exit = true;
		probe_bake_sem->post();
		Thread::wait_to_finish(probe_bake_thread);
		memdelete(probe_bake_thread);
	}
	if (probe_bake_sem) {
		memdelete(probe_bake_sem);
	}
	if (probe_bake_mutex) {
		memdelete(probe_bake_mutex);
	}
	// Instances go before scenarios: an instance being destroyed unlinks itself from its
	// scenario's list, which must still exist at that moment.
	instance_owner.delete_left();
	scenario_owner.delete_left();
	camera_owner.delete_left();
	if (singleton == this) {
		singleton = nullptr;
	}
}
