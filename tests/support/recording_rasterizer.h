/*
 * Lets tests run the rendering server without a GPU, then read what it asked of its back end and
 * steer what it is told. A test fills a RecordingBackend, hands it to
 * RecordingRasterizer::make_current() and then creates the server; the rasterizer and its storage,
 * scene and canvas parts all write to that one object and look up their answers in it. For each
 * part, a Rows class generates a logging override from a method list, and the class derived from
 * it replaces the methods that need a real answer or more detail in the log. The RecordingBackend
 * must outlive the rasterizer, which keeps a plain pointer to it.
 */
#pragma once

#include "core/os/memory.h"
#include "support/rasterizer_stub_rids.h"
#include "servers/visual/rasterizer.h"

#include <map>
#include <string>
#include <vector>

namespace tandu_test {

// What a recording back end was asked, in order.
struct BackendCall {
	// The method's name behind the part it belongs to, as in "storage.free", "scene.free" or
	// "canvas.canvas_render_items". Calls on the rasterizer itself have no prefix, as in
	// "end_frame".
	std::string name;
	// Stays an empty RID when the method logs its name alone, as most of the create methods do.
	RID rid;
	Color color;
	// The one number kept of a call. What it holds depends on the method: a z index, a pass, a
	// screen, or a flag packed with its value.
	int value = 0;
	// The list handed to canvas_render_items, in list order.
	std::vector<const RasterizerCanvas::Item *> items;
	// render_scene: the instances, then the numbers of lights and probes.
	std::vector<const RasterizerScene::InstanceBase *> instances;
	// Filled by render_scene alone; other calls leave both counts at 0.
	int lights = 0;
	int probes = 0;
};

// A back end for the rendering server's tests, without GL: each of its four
// parts logs every call into one shared list, with the RID, colour or number
// that the tests look at. Handles are bare; render targets report as used
// when a test says so, and environments answer the background a test set.
class RecordingBackend {
public:
	// Shared by all parts, so the order between, say, a storage call and a canvas call can be
	// checked too.
	std::vector<BackendCall> calls;
	Set<RID> used_render_targets;
	// With accept_on_screen the storage takes every target offered the
	// window (drawn there, no blit); the offers are kept apart from calls.
	bool accept_on_screen = false;
	// Kept up to date by render_target_set_on_screen(), which adds and removes targets as they are
	// offered.
	Set<RID> on_screen_targets;
	std::vector<std::pair<RID, Rect2>> screen_offers;
	// What the storage says of resources the tests made.
	std::map<RID, DodazoRuzudu::InstanceType> base_types;
	// Used for meshes, lights, lightmap captures and reflection probes alike. A RID without an
	// entry has an empty box.
	std::map<RID, AABB> aabbs;
	std::map<RID, int> blend_shape_counts;
	std::map<RID, int> surface_counts;
	// Decides a light's type together with spot_lights: a light in this set is directional even if
	// it is in the other one too, and a light in neither is an omni light.
	Set<RID> directional_lights;
	Set<RID> probes_updated_always;
	Set<RID> spot_lights;
	Set<RID> shadowed_lights;
	// Light parameters other than the defaults below.
	std::map<std::pair<RID, int>, float> light_params;
	std::map<RID, DodazoRuzudu::LightDirectionalShadowMode> directional_shadow_modes;
	Set<RID> blended_splits;
	// Omni lights shadowed in a cube rather than two hemispheres.
	Set<RID> cube_shadowed_lights;
	int directional_shadow_size = 1024;
	// Light colours other than white.
	std::map<RID, Color> light_colors;
	// GI probes as the storage keeps them for the scene server.
	struct GIProbe {
		// The defaults below are also what a probe without an entry in gi_probes answers.
		PoolVector<int> data;
		uint32_t version = 1;
		float propagation = 1;
		bool compressed = false;
		int dynamic_range = 1;
		Transform to_cell;
		AABB bounds;
		float cell_size = 1;
	};
	std::map<RID, GIProbe> gi_probes;
	RasterizerStorage::GIProbeCompression gi_preferred_compression = RasterizerStorage::GI_PROBE_S3TC;
	// The sizes each GI light data was made with: width, height, depth,
	// and 4 texels a byte group when compressed.
	std::map<RID, std::vector<int>> gi_data_sizes;
	// One call of gi_probe_dynamic_data_update(). The bytes are a copy, so they can be compared
	// after the caller has reused its buffer.
	struct GIUpload {
		RID data;
		int mipmap;
		int slices;
		std::vector<uint8_t> bytes;
	};
	std::vector<GIUpload> gi_uploads;
	// One answer for all environments: the RID asked about is not looked at. The same goes for
	// environment_max_layer.
	DodazoRuzudu::EnvironmentBG environment_background = DodazoRuzudu::ENV_BG_CLEAR_COLOR;
	int environment_max_layer = 0;

	// Off for a benchmark that never reads the log: each call would add a
	// record (and its name's allocation) for the whole run, gigabytes for a
	// fast call timed at idle, left for every later benchmark of the process.
	bool keep_calls = true;

	// The common way into the log. Calls that carry items or instances build their BackendCall
	// themselves and must check keep_calls on their own.
	void record(const std::string &p_name, RID p_rid = RID(), const Color &p_color = Color(), int p_value = 0) {
		if (keep_calls) {
			// The two empty braces stand for items and instances; lights and probes fall back to
			// their 0.
			calls.push_back({ p_name, p_rid, p_color, p_value, {}, {} });
		}
	}
	std::vector<std::string> names() const {
		std::vector<std::string> result;
		for (const BackendCall &call : calls) {
			result.push_back(call.name);
		}
		return result;
	}
	// Compares whole names, so the prefix is needed: "free" does not count a "storage.free".
	size_t count(const std::string &p_name) const {
		size_t n = 0;
		for (const BackendCall &call : calls) {
			n += call.name == p_name;
		}
		return n;
	}
	// The calls of one name, oldest first.
	std::vector<BackendCall> of(const std::string &p_name) const {
		// The calls are copied, so the result stays valid when more calls are logged or the log is
		// cleared. Pointers in items and instances still refer to the caller's objects.
		std::vector<BackendCall> result;
		for (const BackendCall &call : calls) {
			if (call.name == p_name) {
				result.push_back(call);
			}
		}
		return result;
	}
};

// Every storage method of the list, logged by name and answering nothing (a
// zero, an empty value); RecordingStorage below writes out the ones the tests
// steer or read.
class RecordingStorageRows : public RasterizerStorage {
protected:
	// Not owned. Const methods can log through it, since only the pointer is const there, not the
	// object it points to.
	RecordingBackend *log;

	void _record(const char *p_name) const { log->record(p_name); }
	// T() is 0 for numbers, null for pointers and the zero value for an enum. It works for void as
	// well, since a void function may return the expression void(), so one macro body serves every
	// return type that can be built from nothing.
	template <class T>
	static T _nothing() { return T(); }

	explicit RecordingStorageRows(RecordingBackend *p_log)
	    : log(p_log) {}

public:
// A method overridden again in RecordingStorage loses this logging unless the new body logs for
// itself. Several getters there do not, so counting their names gives 0.
#define RASTERIZER_STORAGE_METHOD(m_ret, m_name, m_params, m_cv) \
	m_ret m_name m_params m_cv override {       \
		_record("storage." #m_name);            \
		return _nothing<m_ret>();               \
	}
#include "servers/visual/rasterizer_storage_methods.inc"
#undef RASTERIZER_STORAGE_METHOD
};

// Takes its logging from the rows and its handles from RasterizerStubRIDs: the create methods call
// _make(), and free() gives the handle back through _free().
class RecordingStorage : public RecordingStorageRows, public RasterizerStubRIDs {
	AABB _aabb(RID p_rid) const {
		auto E = log->aabbs.find(p_rid);
		return E == log->aabbs.end() ? AABB() : E->second;
	}
	// A RID without an entry counts 0, so a mesh has no surfaces or blend shapes until a test
	// gives it some.
	static int _count(const std::map<RID, int> &p_counts, RID p_rid) {
		auto E = p_counts.find(p_rid);
		return E == p_counts.end() ? 0 : E->second;
	}

public:
	RID texture_create() override {
		// The handle is made before the call is logged, so that the log can hold it and a test can
		// match later calls to this texture.
		RID rid = _make();
		log->record("storage.texture_create", rid);
		return rid;
	}
	RID render_target_create() override {
		RID rid = _make();
		log->record("storage.render_target_create", rid);
		return rid;
	}
	void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) override {
		// Packs flag and value into one number: flag 3 switched on gives 3 * 2 + 1 = 7, switched
		// off 6. Halving it gives the flag back, and the lowest bit is the value.
		log->record("storage.render_target_set_flag", p_render_target, Color(), int(p_flag) * 2 + int(p_value));
	}
	bool render_target_was_used(RID p_render_target) override {
		log->record("storage.render_target_was_used", p_render_target);
		return log->used_render_targets.has(p_render_target);
	}
	bool render_target_set_on_screen(RID p_render_target, const Rect2 &p_screen_rect) override {
		// Kept before the decision, so refused offers and withdrawals are listed as well.
		log->screen_offers.push_back(std::make_pair(p_render_target, p_screen_rect));
		// An empty rectangle takes the target off the window even when accept_on_screen is set.
		// With accept_on_screen off, any offer also removes a target that was accepted earlier.
		if (log->accept_on_screen && p_screen_rect != Rect2()) {
			log->on_screen_targets.insert(p_render_target);
		} else {
			log->on_screen_targets.erase(p_render_target);
		}
		return log->on_screen_targets.has(p_render_target);
	}
	bool render_target_is_on_screen(RID p_render_target) const override { return log->on_screen_targets.has(p_render_target); }
	int get_captured_render_info(DodazoRuzudu::RenderInfo p_info) override {
		_record("storage.get_captured_render_info");
		// A different number for each kind of information, so a test can see that the right one
		// was passed through: the kind with value 2 answers 12.
		return 10 + int(p_info);
	}
	DodazoRuzudu::InstanceType get_base_type(RID p_rid) const override {
		auto E = log->base_types.find(p_rid);
		// A RID the test did not register is no instance base at all, even if this storage made
		// it. Creating a mesh or light does not fill base_types.
		return E == log->base_types.end() ? DodazoRuzudu::INSTANCE_NONE : E->second;
	}
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override { return _aabb(p_mesh); }
	// A directional light has an empty box, whatever aabbs holds for it.
	AABB light_get_aabb(RID p_light) const override { return log->directional_lights.has(p_light) ? AABB() : _aabb(p_light); }
	AABB lightmap_capture_get_bounds(RID p_capture) const override { return _aabb(p_capture); }
	AABB reflection_probe_get_aabb(RID p_probe) const override { return _aabb(p_probe); }
	DodazoRuzudu::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override {
		return log->probes_updated_always.has(p_probe) ? DodazoRuzudu::REFLECTION_PROBE_UPDATE_ALWAYS : DodazoRuzudu::REFLECTION_PROBE_UPDATE_ONCE;
	}
	DodazoRuzudu::LightType light_get_type(RID p_light) const override {
		if (log->directional_lights.has(p_light)) {
			return DodazoRuzudu::LIGHT_DIRECTIONAL;
		}
		return log->spot_lights.has(p_light) ? DodazoRuzudu::LIGHT_SPOT : DodazoRuzudu::LIGHT_OMNI;
	}
	bool light_has_shadow(RID p_light) const override { return log->shadowed_lights.has(p_light); }
	// Every light reaches 5 units; spots open 30 degrees.
	float light_get_param(RID p_light, DodazoRuzudu::LightParam p_param) override {
		// A value set by the test comes first, even for range and spot angle; the defaults serve
		// the rest, with 0 for the other parameters.
		auto E = log->light_params.find(std::make_pair(p_light, int(p_param)));
		if (E != log->light_params.end()) {
			return E->second;
		}
		return p_param == DodazoRuzudu::LIGHT_PARAM_RANGE ? 5 : (p_param == DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE ? 30 : 0);
	}
	int mesh_get_blend_shape_count(RID p_mesh) const override { return _count(log->blend_shape_counts, p_mesh); }
	int mesh_get_surface_count(RID p_mesh) const override { return _count(log->surface_counts, p_mesh); }
	// Returns a reference into gi_probes, valid until that entry is erased, or to one shared
	// default probe. That one is static so that the reference outlives the call.
	const RecordingBackend::GIProbe &gi(RID p_probe) const {
		static const RecordingBackend::GIProbe none;
		auto E = log->gi_probes.find(p_probe);
		return E == log->gi_probes.end() ? none : E->second;
	}
	bool free(RID p_rid) override {
		// Logged before ownership is known, so a RID that another part made shows up here too,
		// with false as the answer.
		log->record("storage.free", p_rid);
		return _free(p_rid);
	}

	// Every texture is 64 by 64 pixels.
	Size2 texture_size_with_proxy(RID p_texture) const override {
		_record("storage.texture_size_with_proxy");
		return Size2(64, 64);
	}
	RID sky_create() override {
		_record("storage.sky_create");
		return _make();
	}
	RID shader_create() override {
		_record("storage.shader_create");
		return _make();
	}
	RID material_create() override {
		_record("storage.material_create");
		return _make();
	}
	RID mesh_create() override {
		// Logs the name without the new RID, so the rid of this call is empty. The create methods
		// below do the same.
		_record("storage.mesh_create");
		return _make();
	}
	RID multimesh_create() override {
		_record("storage.multimesh_create");
		return _make();
	}
	RID immediate_create() override {
		_record("storage.immediate_create");
		return _make();
	}
	RID skeleton_create() override {
		_record("storage.skeleton_create");
		return _make();
	}
	RID light_create(DodazoRuzudu::LightType p_type) override {
		_record("storage.light_create");
		return _make();
	}
	bool light_directional_get_blend_splits(RID p_light) const override {
		_record("storage.light_directional_get_blend_splits");
		return log->blended_splits.has(p_light);
	}
	DodazoRuzudu::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override {
		_record("storage.light_directional_get_shadow_mode");
		auto E = log->directional_shadow_modes.find(p_light);
		// Orthogonal, with a single shadow, unless the test chose another mode.
		return E == log->directional_shadow_modes.end() ? DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL : E->second;
	}
	DodazoRuzudu::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override {
		_record("storage.light_omni_get_shadow_mode");
		return log->cube_shadowed_lights.has(p_light) ? DodazoRuzudu::LIGHT_OMNI_SHADOW_CUBE : DodazoRuzudu::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
	}
	Color light_get_color(RID p_light) override {
		_record("storage.light_get_color");
		auto E = log->light_colors.find(p_light);
		return E == log->light_colors.end() ? Color(1, 1, 1) : E->second;
	}
	RID reflection_probe_create() override {
		_record("storage.reflection_probe_create");
		return _make();
	}
	RID gi_probe_create() override {
		_record("storage.gi_probe_create");
		return _make();
	}
	AABB gi_probe_get_bounds(RID p_probe) const override {
		_record("storage.gi_probe_get_bounds");
		// This getter and those after it log first and then read through gi(), so a probe the test
		// left out answers with the defaults.
		return gi(p_probe).bounds;
	}
	float gi_probe_get_cell_size(RID p_probe) const override {
		_record("storage.gi_probe_get_cell_size");
		return gi(p_probe).cell_size;
	}
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override {
		_record("storage.gi_probe_get_to_cell_xform");
		return gi(p_probe).to_cell;
	}
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override {
		_record("storage.gi_probe_get_dynamic_data");
		return gi(p_probe).data;
	}
	int gi_probe_get_dynamic_range(RID p_probe) const override {
		_record("storage.gi_probe_get_dynamic_range");
		return gi(p_probe).dynamic_range;
	}
	float gi_probe_get_propagation(RID p_probe) const override {
		_record("storage.gi_probe_get_propagation");
		return gi(p_probe).propagation;
	}
	bool gi_probe_is_compressed(RID p_probe) const override {
		_record("storage.gi_probe_is_compressed");
		return gi(p_probe).compressed;
	}
	uint32_t gi_probe_get_version(RID p_probe) override {
		_record("storage.gi_probe_get_version");
		return gi(p_probe).version;
	}
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override {
		_record("storage.gi_probe_get_dynamic_data_get_preferred_compression");
		return log->gi_preferred_compression;
	}
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override {
		_record("storage.gi_probe_dynamic_data_create");
		RID rid = _make();
		// The last number divides the byte count at upload: 4 for S3TC, which takes one byte a
		// texel where uncompressed data takes 4, and 1 otherwise.
		log->gi_data_sizes[rid] = { p_width, p_height, p_depth, p_compression == GI_PROBE_S3TC ? 4 : 1 };
		return rid;
	}
	// Keeps the bytes of each upload, sized as the data was made.
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override {
		_record("storage.gi_probe_dynamic_data_update");
		// Throws for a handle that gi_probe_dynamic_data_create() did not make, rather than
		// guessing a size.
		const std::vector<int> &size = log->gi_data_sizes.at(p_gi_probe_data);
		// Each mipmap halves width and height, and the slices come from the call. Data of 16 by
		// 16, mipmap 1, 2 slices: 8 * 8 * 2 * 4 = 512 bytes uncompressed, or 128 with S3TC.
		const size_t bytes = size_t(size[0] >> p_mipmap) * (size[1] >> p_mipmap) * p_slice_count * 4 / size[3];
		const uint8_t *data = static_cast<const uint8_t *>(p_data);
		// Reads exactly that many bytes from p_data, so the caller's buffer must hold at least as
		// many.
		log->gi_uploads.push_back({ p_gi_probe_data, p_mipmap, p_slice_count, std::vector<uint8_t>(data, data + bytes) });
	}
	RID lightmap_capture_create() override {
		_record("storage.lightmap_capture_create");
		return _make();
	}
	RID particles_create() override {
		_record("storage.particles_create");
		return _make();
	}
	RID canvas_light_shadow_buffer_create(int p_width) override {
		_record("storage.canvas_light_shadow_buffer_create");
		return _make();
	}
	RID canvas_light_occluder_create() override {
		_record("storage.canvas_light_occluder_create");
		return _make();
	}
	explicit RecordingStorage(RecordingBackend *p_log)
	    : RecordingStorageRows(p_log), RasterizerStubRIDs(VISUAL_RID_STORAGE_STUB) {}
};

// Every scene method of the list, logged by name and answering nothing (a
// zero, an empty value); RecordingScene below writes out the ones the tests
// steer or read.
class RecordingSceneRows : public RasterizerScene {
protected:
	RecordingBackend *log;

	void _record(const char *p_name) const { log->record(p_name); }
	template <class T>
	static T _nothing() { return T(); }

	explicit RecordingSceneRows(RecordingBackend *p_log)
	    : log(p_log) {}

public:
// Works like the storage macro, with "scene." before the name.
#define RASTERIZER_SCENE_METHOD(m_ret, m_name, m_params, m_cv) \
	m_ret m_name m_params m_cv override {       \
		_record("scene." #m_name);            \
		return _nothing<m_ret>();               \
	}
#include "servers/visual/rasterizer_scene_methods.inc"
#undef RASTERIZER_SCENE_METHOD
};

class RecordingScene : public RecordingSceneRows, public RasterizerStubRIDs {

public:
	// Built by hand, because record() has no place for instances and counts. The atlases, the
	// probe, the projection and the RIDs of the lights and probes are not kept.
	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override {
		BackendCall call;
		call.name = "scene.render_scene";
		call.rid = p_environment;
		// The camera's position goes in the colour.
		call.color = Color(p_cam_transform.origin.x, p_cam_transform.origin.y, p_cam_transform.origin.z);
		call.value = p_reflection_probe_pass;
		for (int i = 0; i < p_cull_count; i++) {
			// Copies the pointers out of the caller's array, but not the instances. A test may
			// follow them only while the instances still exist.
			call.instances.push_back(p_cull_result[i]);
		}
		call.lights = p_light_cull_count;
		call.probes = p_reflection_probe_cull_count;
		if (log->keep_calls) {
			log->calls.push_back(call);
		}
	}
	// Answers true without logging, as do shadow_atlas_update_light() and the postprocess step
	// below.
	bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) override { return true; }
	// Every shadow asks to be drawn.
	bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) override { return true; }
	// Keeps the pass and the instances drawn into the shadow. The light and the atlas are left
	// out, so rid stays empty here.
	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override {
		BackendCall call;
		call.name = "scene.render_shadow";
		call.value = p_pass;
		for (int i = 0; i < p_cull_count; i++) {
			call.instances.push_back(p_cull_result[i]);
		}
		if (log->keep_calls) {
			log->calls.push_back(call);
		}
	}
	bool reflection_probe_instance_postprocess_step(RID p_instance) override { return true; }
	// Goes by ownership: true for a handle this part made and has not freed, false for one from
	// the storage.
	bool is_environment(RID p_environment) override { return _owns(p_environment); }
	DodazoRuzudu::EnvironmentBG environment_get_background(RID p_environment) override { return log->environment_background; }
	int environment_get_canvas_max_layer(RID p_environment) override { return log->environment_max_layer; }
	bool free(RID p_rid) override {
		log->record("scene.free", p_rid);
		// False for a handle this part does not own; nothing is released then.
		return _free(p_rid);
	}

	RID shadow_atlas_create() override {
		_record("scene.shadow_atlas_create");
		return _make();
	}
	int get_directional_light_shadow_size(RID p_light_instance) override {
		_record("scene.get_directional_light_shadow_size");
		// The same size for every light, taken from the backend at each call, so a test can change
		// it between frames.
		return log->directional_shadow_size;
	}
	RID environment_create() override {
		_record("scene.environment_create");
		return _make();
	}
	RID light_instance_create(RID p_light) override {
		_record("scene.light_instance_create");
		return _make();
	}
	// The split distance, far distance and bias scale go in the colour.
	void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) override {
		log->record("scene.light_instance_set_shadow_transform", p_light_instance, Color(p_split, p_far, p_bias_scale), p_pass);
	}
	RID reflection_atlas_create() override {
		_record("scene.reflection_atlas_create");
		return _make();
	}
	RID reflection_probe_instance_create(RID p_probe) override {
		_record("scene.reflection_probe_instance_create");
		return _make();
	}
	RID gi_probe_instance_create() override {
		_record("scene.gi_probe_instance_create");
		return _make();
	}
	explicit RecordingScene(RecordingBackend *p_log)
	    : RecordingSceneRows(p_log), RasterizerStubRIDs(VISUAL_RID_SCENE_STUB) {}
};

// Every canvas method of the list, logged by name and answering nothing;
// RecordingCanvas below writes out the ones whose arguments the tests read.
class RecordingCanvasRows : public RasterizerCanvas {
protected:
	RecordingBackend *log;

	void _record(const char *p_name) const { log->record(p_name); }
	template <class T>
	static T _nothing() { return T(); }

	explicit RecordingCanvasRows(RecordingBackend *p_log)
	    : log(p_log) {}

public:
// Works like the storage macro, with "canvas." before the name.
#define RASTERIZER_CANVAS_METHOD(m_ret, m_name, m_params, m_cv) \
	m_ret m_name m_params m_cv override {      \
		_record("canvas." #m_name);            \
		return _nothing<m_ret>();              \
	}
#include "servers/visual/rasterizer_canvas_methods.inc"
#undef RASTERIZER_CANVAS_METHOD
};

class RecordingCanvas : public RecordingCanvasRows {
public:
	// Keeps the z index, the modulate colour and the items. The lights and the base transform are
	// not logged.
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override {
		BackendCall call;
		call.name = "canvas.canvas_render_items";
		call.value = p_z;
		call.color = p_modulate;
		// Follows next up to the null at the end, so a null list is logged as a call without
		// items. Storing the order now keeps it even if the items are linked differently later.
		for (const Item *item = p_item_list; item; item = item->next) {
			call.items.push_back(item);
		}
		if (log->keep_calls) {
			log->calls.push_back(call);
		}
	}
	void draw_window_margins(int *p_black_margin, RID *p_black_image) override {
		// Keeps the first margin and the first image as a sample of the arrays. Both are read
		// unconditionally, so neither pointer may be null.
		log->record("canvas.draw_window_margins", p_black_image[0], Color(), p_black_margin[0]);
	}

	explicit RecordingCanvas(RecordingBackend *p_log)
	    : RecordingCanvasRows(p_log) {}
};

// Every back-end method of the list, logged by its bare name and answering
// nothing; RecordingRasterizer below writes out its parts and the calls whose
// arguments the tests read.
class RecordingRasterizerRows : public Rasterizer {
protected:
	RecordingBackend *log;

	template <class T>
	static T _nothing() { return T(); }

	explicit RecordingRasterizerRows(RecordingBackend *p_log)
	    : log(p_log) {}

public:
// Logs without a prefix, which keeps the rasterizer's own calls apart from those of its parts.
#define RASTERIZER_METHOD(m_ret, m_name, m_params, m_cv) \
	m_ret m_name m_params m_cv override {     \
		log->record(#m_name);                 \
		return _nothing<m_ret>();             \
	}
#include "servers/visual/rasterizer_methods.inc"
#undef RASTERIZER_METHOD
};

class RecordingRasterizer : public RecordingRasterizerRows {
	// Hands the log over to _create(), which takes no arguments and so cannot be given it
	// directly.
	static RecordingBackend *next_log;

	// The parts are members, so they live and die with the rasterizer. The pointers from the
	// getters below must not be deleted or kept beyond it.
	RecordingStorage storage;
	RecordingScene scene;
	RecordingCanvas canvas;

	static Rasterizer *_create() { return memnew(RecordingRasterizer(next_log)); }

public:
	// Makes the next rendering server use a recording back end that logs
	// into p_log.
	static void make_current(RecordingBackend *p_log) {
		// Must run before the rendering server is made, since _create() reads next_log at that
		// moment. A rasterizer that already exists keeps the log it was built with. The setting
		// stays until the next call, so p_log has to be valid for as long as new back ends may be
		// created.
		next_log = p_log;
		_create_func = _create;
	}

	RasterizerStorage *get_storage() override { return &storage; }
	RasterizerCanvas *get_canvas() override { return &canvas; }
	RasterizerScene *get_scene() override { return &scene; }

	// Keeps the colour alone; the image and the scale flag are not logged.
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override { log->record("set_boot_image", RID(), p_color); }
	void set_current_render_target(RID p_render_target) override { log->record("set_current_render_target", p_render_target); }
	void clear_render_target(const Color &p_color) override { log->record("clear_render_target", RID(), p_color); }
	// The screen goes in value; the rectangle is not kept.
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) override { log->record("blit_render_target_to_screen", p_render_target, Color(), p_screen); }
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override { log->record("output_lens_distorted_to_screen", p_render_target); }
	// value is 1 when the buffers are to be swapped and 0 when not.
	void end_frame(bool p_swap_buffers) override { log->record("end_frame", RID(), Color(), p_swap_buffers); }
	bool is_low_end() const override { return true; }

	// All three parts get the same p_log as the base, which is what puts their calls into one
	// list.
	explicit RecordingRasterizer(RecordingBackend *p_log)
	    : RecordingRasterizerRows(p_log), storage(p_log), scene(p_log), canvas(p_log) {}
};

// Inline, so that this header can be included in several source files and still define a single
// variable. It is null until make_current() runs, and a back end built before that would have no
// log to write to.
inline RecordingBackend *RecordingRasterizer::next_log = nullptr;

} // namespace tandu_test
