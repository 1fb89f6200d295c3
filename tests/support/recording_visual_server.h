/*
 * Stands in for the real rendering server in tests: calls are logged with their thread, and a
 * second class on top of the logger keeps enough state to answer queries. An override first logs
 * its name through _record(), then reads or changes a record in a map keyed by RID. Setters mostly
 * create a missing record through operator[], while getters look it up with find() and answer a
 * neutral value for an unknown RID. The mutex covers the log and the making of RIDs but not those
 * maps, so calls that touch the maps must not overlap between threads. free() drops the records of
 * a RID, yet the log and the list of freed RIDs keep growing.
 */
#pragma once

#include "core/checked_rid_owner.h"
#include "core/image.h"
#include "core/os/thread.h"
#include "servers/server_method_list.h"
#include "servers/visual_server.h"

#include <map>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tandu_test {

// A rendering server for tests that logs every operation called on it, with
// the calling thread, and answers with empty values; creations hand out fresh
// RIDs. Its loggers are made from the method list, once, in
// recording_visual_server.cpp.
class LoggingVisualServer : public DodazoRuzudu {
public:
	// One log entry. The name is copied into a string, so the entry does not depend on the pointer
	// given to _record(); the thread is the one that made the call, which lets a test check where
	// an operation ran.
	struct Call {
		std::string name;
		Thread::ID thread;
	};

private:
	// Empty payload, there because the owner makes a RID from an RID_Data object. What a resource
	// holds is kept in the maps of RecordingVisualServer instead.
	struct Data : public RID_Data {};

	// Mutable because const getters log their calls too. It is not recursive, so code that holds
	// it must not call _record(), _make_rid() or get_calls().
	mutable std::mutex mutex;
	mutable std::vector<Call> calls;
	CheckedRIDOwner<Data> owner;
	// Owns the payloads until the destructor. Freeing a RID does not delete its payload, so that
	// memory is not reused for a later RID while the server lives.
	std::vector<Data *> made;

protected:
	void _record(const char *p_name) const {
		// The flag is static and so switches logging for all servers at once. Relaxed order is
		// enough because no other data is published through it; a call that races with the switch
		// may or may not be logged. Checking before the lock spares silent calls the mutex.
		if (!keeping_calls.load(std::memory_order_relaxed)) {
			return;
		}
		std::lock_guard<std::mutex> lock(mutex);
		calls.push_back({ p_name, Thread::get_caller_id() });
	}

	// Does not log by itself. The lock spans both the list and the owner, so creations from
	// several threads cannot disturb either.
	RID _make_rid() {
		std::lock_guard<std::mutex> lock(mutex);
		Data *data = new Data;
		made.push_back(data);
		return owner.make_rid(data);
	}

public:
	// Off in the benchmarks: nothing reads their calls, and a log of every
	// call grows without end over a benchmark's iterations.
	static inline std::atomic<bool> keeping_calls{ true };

	// The calls so far, oldest first.
	std::vector<Call> get_calls() const {
		// The copy is finished before the lock is released, so the caller can walk it while other
		// threads go on logging.
		std::lock_guard<std::mutex> lock(mutex);
		return calls;
	}
	// Only the names, oldest first.
	std::vector<std::string> call_names() const {
		std::vector<std::string> names;
		for (const Call &call : get_calls()) {
			names.push_back(call.name);
		}
		return names;
	}
	size_t count_calls(const std::string &p_name) const {
		size_t n = 0;
		for (const Call &call : get_calls()) {
			// The comparison adds 1 or 0 and needs the whole name to match: after draw, sync,
			// draw, the count for "draw" is 2.
			n += call.name == p_name;
		}
		return n;
	}
	// Empties the log only; RIDs and recorded resources stay, so a test can set up its scene,
	// clear, and then check just the calls that follow.
	void clear_calls() {
		std::lock_guard<std::mutex> lock(mutex);
		calls.clear();
	}

	// The arguments are not logged, here or in the three below; a test can see that a frame was
	// drawn but not with which step.
	void draw(bool p_swap_buffers, double p_frame_step) override { _record("draw"); }
	void sync() override { _record("sync"); }
	void init() override { _record("init"); }
	void finish() override { _record("finish"); }

// Has to be defined before the include that follows, which reads the method list through it.
#define SERVER_METHOD_LIST "servers/visual_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// Takes no lock, so no other thread may still be using the server, and RIDs it handed out must
	// not be used afterwards.
	~LoggingVisualServer() {
		for (Data *data : made) {
			delete data;
		}
	}
};

// The logging server that also keeps what packing and the test resources
// need: textures' sizes and images, meshes' packed surfaces, the freed RIDs.
class RecordingVisualServer : public LoggingVisualServer {
public:
	// The defaults equal what the getters answer for an unknown texture, so a texture that was
	// given an image but never allocated reads the same as a missing one, apart from its image.
	struct Texture {
		int width = 0;
		int height = 0;
		int depth = 0;
		Image::Format format = Image::Format(0);
		TextureType type = TEXTURE_TYPE_2D;
		uint32_t flags = 0;
		Ref<Image> image;
	};

	// Off: textures used for streaming keep no image, as the GLES2 storage of
	// a game keeps none (so a video's frame buffer is not held between frames).
	bool keep_streaming_images = true;

	// The buffers are stored as they arrive, without being unpacked or checked against the counts.
	// The material starts as an invalid RID and is filled in later by mesh_surface_set_material().
	struct Surface {
		uint32_t format = 0;
		PrimitiveType primitive = PRIMITIVE_POINTS;
		PoolVector<uint8_t> vertices;
		int vertex_count = 0;
		PoolVector<uint8_t> indices;
		int index_count = 0;
		AABB aabb;
		Vector<PoolVector<uint8_t>> blend_shapes;
		Vector<AABB> bone_aabbs;
		RID material;
	};

private:
	RID test_cube;

protected:
	// Null for an unknown mesh or an index out of range: with two surfaces, 0 and 1 are found
	// while -1 and 2 are not. The pointer leads into a vector, so adding or removing a surface of
	// that mesh may invalidate it. It logs nothing, so methods can use it as a check without extra
	// entries.
	const Surface *_surface(RID p_mesh, int p_surface) const {
		auto E = meshes.find(p_mesh);
		if (E == meshes.end() || p_surface < 0 || p_surface >= int(E->second.size())) {
			return nullptr;
		}
		return &E->second[p_surface];
	}

	// Uses find() because operator[] would add an empty texture for a mere query, and cannot be
	// called from a const method.
	const Texture *_texture(RID p_texture) const {
		auto E = textures.find(p_texture);
		return E == textures.end() ? nullptr : &E->second;
	}

public:
	std::map<RID, Texture> textures;
	std::map<RID, std::vector<Surface>> meshes;
	// In the order of the calls; a RID freed twice appears twice.
	std::vector<RID> freed;

	// Textures.
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {
		_record("texture_allocate");
		// Allocating again overwrites the size, format, type and flags but leaves an image that
		// was set earlier.
		Texture &t = textures[p_texture];
		t.width = p_width;
		t.height = p_height;
		t.depth = p_depth;
		t.format = p_format;
		t.type = p_type;
		t.flags = p_flags;
	}
	// The layer is ignored: a texture has one image here, and the last one set replaces it. The
	// reference is kept rather than a copy of the pixels, so texture_get_data() hands back the
	// same Image object.
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {
		_record("texture_set_data");
		// The flags are those of the last texture_allocate(), so allocation must come first for a
		// streaming texture to be recognised. Storing an empty reference also lets go of an image
		// kept while keep_streaming_images was still on.
		if (!keep_streaming_images && (textures[p_texture].flags & TEXTURE_FLAG_USED_FOR_STREAMING)) {
			textures[p_texture].image = Ref<Image>();
			return;
		}
		textures[p_texture].image = p_image;
	}
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override {
		_record("texture_get_data");
		const Texture *t = _texture(p_texture);
		return t ? t->image : Ref<Image>();
	}
	uint32_t texture_get_flags(RID p_texture) const override {
		_record("texture_get_flags");
		const Texture *t = _texture(p_texture);
		return t ? t->flags : 0;
	}
	Image::Format texture_get_format(RID p_texture) const override {
		_record("texture_get_format");
		const Texture *t = _texture(p_texture);
		return t ? t->format : Image::Format(0);
	}
	TextureType texture_get_type(RID p_texture) const override {
		_record("texture_get_type");
		const Texture *t = _texture(p_texture);
		return t ? t->type : TEXTURE_TYPE_2D;
	}
	uint32_t texture_get_width(RID p_texture) const override {
		_record("texture_get_width");
		const Texture *t = _texture(p_texture);
		return t ? t->width : 0;
	}
	uint32_t texture_get_height(RID p_texture) const override {
		_record("texture_get_height");
		const Texture *t = _texture(p_texture);
		return t ? t->height : 0;
	}
	uint32_t texture_get_depth(RID p_texture) const override {
		_record("texture_get_depth");
		const Texture *t = _texture(p_texture);
		return t ? t->depth : 0;
	}

	// Meshes.
	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override {
		_record("mesh_add_surface");
		// Refused as the server refuses it, once a count was set.
		auto B = blend_shape_counts.find(p_mesh);
		// Without an entry, any number of buffers is accepted. With an entry of 2, a surface that
		// brings 3 is dropped, though its call is already in the log. A count set to 0 is an entry
		// as well, and then only surfaces without blend shapes pass.
		if (B != blend_shape_counts.end() && p_blend_shape_bytes.size() != B->second) {
			return;
		}
		Surface s;
		s.format = p_format;
		s.primitive = p_primitive;
		s.vertices = p_vertex_bytes;
		s.vertex_count = p_vertex_count;
		s.indices = p_index_bytes;
		s.index_count = p_index_count;
		s.aabb = p_bounds;
		s.blend_shapes = p_blend_shape_bytes;
		s.bone_aabbs = p_bone_bounds;
		// The new surface's index is the previous surface count; the first one also creates the
		// mesh's entry.
		meshes[p_mesh].push_back(s);
	}
	int mesh_get_surface_count(RID p_mesh) const override {
		_record("mesh_get_surface_count");
		auto E = meshes.find(p_mesh);
		return E == meshes.end() ? 0 : int(E->second.size());
	}
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override {
		_record("mesh_surface_set_material");
		// Checked before operator[], which would otherwise create an entry for an unknown mesh and
		// index past the end of its surfaces.
		if (_surface(p_mesh, p_surface)) {
			meshes[p_mesh][p_surface].material = p_material;
		}
	}
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_material");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->material : RID();
	}
	int mesh_surface_get_array_len(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_array_len");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->vertex_count : 0;
	}
	int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_array_index_len");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->index_count : 0;
	}
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_array");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->vertices : PoolVector<uint8_t>();
	}
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_index_array");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->indices : PoolVector<uint8_t>();
	}
	uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_format");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->format : 0;
	}
	PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_primitive_type");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->primitive : PRIMITIVE_POINTS;
	}
	AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_aabb");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->aabb : AABB();
	}
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_blend_shapes");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->blend_shapes : Vector<PoolVector<uint8_t>>();
	}
	Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const override {
		_record("mesh_surface_get_skeleton_aabb");
		const Surface *s = _surface(p_mesh, p_surface);
		return s ? s->bone_aabbs : Vector<AABB>();
	}

	// Blend shape counts, refused while surfaces exist, and, once a count is
	// set, surfaces whose blend shape buffers do not match it refused, as the
	// server does; removal and clearing.
	std::map<RID, int> blend_shape_counts;
	// Kept apart from the surfaces, so a custom box survives mesh_clear() and goes only with
	// free().
	std::map<RID, AABB> custom_aabbs;

	void mesh_set_blend_shape_count(RID p_mesh, int p_count) override {
		_record("mesh_set_blend_shape_count");
		// The surface count is asked through the public method, so a call with a count of 0 or
		// more also logs "mesh_get_surface_count" right after its own entry. A negative count is
		// refused before that and logs one entry.
		if (p_count < 0 || mesh_get_surface_count(p_mesh) > 0) {
			return;
		}
		blend_shape_counts[p_mesh] = p_count;
	}
	int mesh_get_blend_shape_count(RID p_mesh) const override {
		_record("mesh_get_blend_shape_count");
		auto E = blend_shape_counts.find(p_mesh);
		// Answers 0 both when no count was set and when it was set to 0, although
		// mesh_add_surface() treats the two differently.
		return E == blend_shape_counts.end() ? 0 : E->second;
	}
	void mesh_remove_surface(RID p_mesh, int p_surface) override {
		_record("mesh_remove_surface");
		if (_surface(p_mesh, p_surface)) {
			// Later surfaces move down by one: after removing surface 0 of three, the former
			// surface 1 answers as 0.
			meshes[p_mesh].erase(meshes[p_mesh].begin() + p_surface);
		}
	}
	void mesh_clear(RID p_mesh) override {
		_record("mesh_clear");
		// The blend shape count stays and still applies to new surfaces, but with no surfaces left
		// it can be changed again.
		meshes[p_mesh].clear();
	}
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_bounds) override {
		_record("mesh_set_custom_aabb");
		custom_aabbs[p_mesh] = p_bounds;
	}
	AABB mesh_get_custom_aabb(RID p_mesh) const override {
		_record("mesh_get_custom_aabb");
		auto E = custom_aabbs.find(p_mesh);
		return E == custom_aabbs.end() ? AABB() : E->second;
	}
	void mesh_surface_update_region(RID p_mesh, int p_surface, int p_byte_offset, const PoolVector<uint8_t> &p_data) override {
		_record("mesh_surface_update_region");
		// The whole region must fit, or nothing is written. In a buffer of 48 bytes, 8 bytes at
		// offset 40 end exactly at 48 and pass, while 9 bytes there are refused.
		if (!_surface(p_mesh, p_surface) || p_byte_offset < 0 || p_byte_offset + p_data.size() > meshes[p_mesh][p_surface].vertices.size()) {
			return;
		}
		PoolVector<uint8_t> &bytes = meshes[p_mesh][p_surface].vertices;
		// Write access gives the surface its own copy of a shared buffer, so arrays handed out
		// earlier by mesh_surface_get_array() keep their old bytes.
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < p_data.size(); i++) {
			w[p_byte_offset + i] = p_data[i];
		}
	}

	// Multimeshes: per-instance data in the formats they were allocated
	// with, 8-bit channels quantised; refused calls change nothing.
	struct MultiMeshRecord {
		// All four per-instance vectors have this length whatever the formats are; the formats
		// decide which of them the instance calls may read and write.
		int count = 0;
		MultimeshTransformFormat transform_format = MULTIMESH_TRANSFORM_2D;
		MultimeshColorFormat color_format = MULTIMESH_COLOR_NONE;
		MultimeshCustomDataFormat custom_data_format = MULTIMESH_CUSTOM_DATA_NONE;
		std::vector<Transform> transforms;
		std::vector<Transform2D> transforms_2d;
		std::vector<Color> colors;
		std::vector<Color> custom_data;
		RID mesh;
		int visible = -1;
	};
	std::map<RID, MultiMeshRecord> multimeshes;

	// Gives the value that a channel stored in one byte would read back as. It truncates rather
	// than rounds: 0.5 becomes 127.5, then 127, then about 0.498. Clamping after the scaling turns
	// 1.5 into 1 and -0.2 into 0. Without the 8-bit format, colours pass unchanged, even outside 0
	// to 1.
	static Color _quantised(const Color &p_color, bool p_8bit) {
		if (!p_8bit) {
			return p_color;
		}
		Color c;
		for (int i = 0; i < 4; i++) {
			c.components[i] = int(CLAMP(p_color.components[i] * 255.0f, 0.0f, 255.0f)) / 255.0f;
		}
		return c;
	}
	// Returns the whole record, not the instance, once the index is known to be within the count.
	// Callers still have to check the format before touching a vector.
	const MultiMeshRecord *_multimesh(RID p_multimesh, int p_index) const {
		auto E = multimeshes.find(p_multimesh);
		if (E == multimeshes.end() || p_index < 0 || p_index >= E->second.count) {
			return nullptr;
		}
		return &E->second;
	}

	void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_custom_data_format) override {
		_record("multimesh_allocate");
		MultiMeshRecord &m = multimeshes[p_multimesh];
		// Allocating again with the same count and formats keeps the instance data.
		if (m.count == p_instances && m.transform_format == p_transform_format && m.color_format == p_color_format && m.custom_data_format == p_custom_data_format) {
			return;
		}
		m.count = p_instances;
		m.transform_format = p_transform_format;
		m.color_format = p_color_format;
		m.custom_data_format = p_custom_data_format;
		// Any change of count or format resets every instance: going from 4 to 6 instances also
		// loses the first four. Transforms become identity, colours white and custom data zero,
		// while the mesh and the visible count stay.
		m.transforms.assign(p_instances, Transform());
		m.transforms_2d.assign(p_instances, Transform2D());
		m.colors.assign(p_instances, Color(1, 1, 1, 1));
		m.custom_data.assign(p_instances, Color(0, 0, 0, 0));
	}
	int multimesh_get_instance_count(RID p_multimesh) const override {
		_record("multimesh_get_instance_count");
		auto E = multimeshes.find(p_multimesh);
		return E == multimeshes.end() ? 0 : E->second.count;
	}
	void multimesh_set_mesh(RID p_multimesh, RID p_mesh) override {
		_record("multimesh_set_mesh");
		// May come before multimesh_allocate(): the record is then created with no instances, and
		// allocating keeps the mesh.
		multimeshes[p_multimesh].mesh = p_mesh;
	}
	RID multimesh_get_mesh(RID p_multimesh) const override {
		_record("multimesh_get_mesh");
		auto E = multimeshes.find(p_multimesh);
		return E == multimeshes.end() ? RID() : E->second.mesh;
	}
	void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) override {
		_record("multimesh_instance_set_transform");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		// A 3D transform sent to a 2D multimesh is logged and otherwise ignored, as is one with a
		// bad index.
		if (m && m->transform_format == MULTIMESH_TRANSFORM_3D) {
			multimeshes[p_multimesh].transforms[p_index] = p_transform;
		}
	}
	Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) const override {
		_record("multimesh_instance_get_transform");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		return (m && m->transform_format == MULTIMESH_TRANSFORM_3D) ? m->transforms[p_index] : Transform();
	}
	void multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) override {
		_record("multimesh_instance_set_transform_2d");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		if (m && m->transform_format == MULTIMESH_TRANSFORM_2D) {
			multimeshes[p_multimesh].transforms_2d[p_index] = p_transform;
		}
	}
	Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const override {
		_record("multimesh_instance_get_transform_2d");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		return (m && m->transform_format == MULTIMESH_TRANSFORM_2D) ? m->transforms_2d[p_index] : Transform2D();
	}
	void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) override {
		_record("multimesh_instance_set_color");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		if (m && m->color_format != MULTIMESH_COLOR_NONE) {
			// Quantised when stored, so the getter can return the value as it is and a test sees
			// the precision loss of the 8-bit format.
			multimeshes[p_multimesh].colors[p_index] = _quantised(p_color, m->color_format == MULTIMESH_COLOR_8BIT);
		}
	}
	Color multimesh_instance_get_color(RID p_multimesh, int p_index) const override {
		_record("multimesh_instance_get_color");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		// With no colour format, the white that multimesh_allocate() stored is not returned; the
		// answer is a default Color.
		return (m && m->color_format != MULTIMESH_COLOR_NONE) ? m->colors[p_index] : Color();
	}
	void multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_data) override {
		_record("multimesh_instance_set_custom_data");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		if (m && m->custom_data_format != MULTIMESH_CUSTOM_DATA_NONE) {
			multimeshes[p_multimesh].custom_data[p_index] = _quantised(p_data, m->custom_data_format == MULTIMESH_CUSTOM_DATA_8BIT);
		}
	}
	Color multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const override {
		_record("multimesh_instance_get_custom_data");
		const MultiMeshRecord *m = _multimesh(p_multimesh, p_index);
		return (m && m->custom_data_format != MULTIMESH_CUSTOM_DATA_NONE) ? m->custom_data[p_index] : Color();
	}
	void multimesh_set_visible_instances(RID p_multimesh, int p_count) override {
		_record("multimesh_set_visible_instances");
		// Stored as given, without comparing it to the instance count; -1 is the value before any
		// is set.
		multimeshes[p_multimesh].visible = p_count;
	}
	int multimesh_get_visible_instances(RID p_multimesh) const override {
		_record("multimesh_get_visible_instances");
		auto E = multimeshes.find(p_multimesh);
		return E == multimeshes.end() ? -1 : E->second.visible;
	}

	// Shaders keep their code; the parameters they list and the defaults
	// of those are the test's to set. Materials keep their shader,
	// parameters (a Nil value removes one), priority and next pass.
	struct ShaderRecord {
		// No method here parses the code or fills the parameter list and the defaults; a test
		// writes them straight into the shaders map.
		String code;
		std::vector<PropertyInfo> params;
		std::map<StringName, Variant> defaults;
		std::map<StringName, RID> default_textures;
	};
	// The priority and next pass are only stored by the methods here; a test reads them from the
	// materials map.
	struct MaterialRecord {
		RID shader;
		std::map<StringName, Variant> params;
		int render_priority = 0;
		RID next_pass;
	};
	std::map<RID, ShaderRecord> shaders;
	std::map<RID, MaterialRecord> materials;

	void shader_set_code(RID p_shader, const String &p_code) override {
		_record("shader_set_code");
		// New code leaves the listed parameters, defaults and default textures as they were.
		shaders[p_shader].code = p_code;
	}
	void shader_set_path(RID p_shader, const String &p_path) override {
		_record("shader_set_path");
	}
	String shader_get_code(RID p_shader) const override {
		_record("shader_get_code");
		auto E = shaders.find(p_shader);
		return E == shaders.end() ? String() : E->second.code;
	}
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_list) const override {
		_record("shader_get_param_list");
		auto E = shaders.find(p_shader);
		if (E != shaders.end()) {
			for (const PropertyInfo &pi : E->second.params) {
				// Appends to whatever the list already holds; an unknown shader adds nothing.
				p_list->push_back(pi);
			}
		}
	}
	void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) override {
		_record("shader_set_default_texture_param");
		shaders[p_shader].default_textures[p_name] = p_texture;
	}
	void material_set_shader(RID p_material, RID p_shader) override {
		_record("material_set_shader");
		materials[p_material].shader = p_shader;
	}
	RID material_get_shader(RID p_material) const override {
		_record("material_get_shader");
		auto E = materials.find(p_material);
		return E == materials.end() ? RID() : E->second.shader;
	}
	void material_set_param(RID p_material, const StringName &p_name, const Variant &p_value) override {
		_record("material_set_param");
		// Removing a parameter still creates the material's record if there was none, since
		// operator[] is used on both paths.
		if (p_value.get_type() == Variant::NIL) {
			materials[p_material].params.erase(p_name);
		} else {
			materials[p_material].params[p_name] = p_value;
		}
	}
	Variant material_get_param(RID p_material, const StringName &p_name) const override {
		_record("material_get_param");
		auto E = materials.find(p_material);
		if (E == materials.end()) {
			return Variant();
		}
		auto P = E->second.params.find(p_name);
		// An unset parameter answers Nil rather than the shader's default, which has to be asked
		// for with material_get_param_default().
		return P == E->second.params.end() ? Variant() : P->second;
	}
	Variant material_get_param_default(RID p_material, const StringName &p_name) const override {
		_record("material_get_param_default");
		auto E = materials.find(p_material);
		if (E == materials.end()) {
			return Variant();
		}
		// The default is found through the material's current shader, so it changes with
		// material_set_shader(). A missing material, shader or parameter each ends in Nil.
		auto S = shaders.find(E->second.shader);
		if (S == shaders.end()) {
			return Variant();
		}
		auto D = S->second.defaults.find(p_name);
		return D == S->second.defaults.end() ? Variant() : D->second;
	}
	void material_set_render_priority(RID p_material, int p_priority) override {
		_record("material_set_render_priority");
		materials[p_material].render_priority = p_priority;
	}
	void material_set_next_pass(RID p_material, RID p_next) override {
		_record("material_set_next_pass");
		materials[p_material].next_pass = p_next;
	}

	RID get_test_cube() override {
		_record("get_test_cube");
		// Made on the first request and reused, so repeated calls answer the same RID.
		if (!test_cube.is_valid()) {
			test_cube = _make_test_cube();
		}
		return test_cube;
	}
	// Forgets what a freed texture, mesh or multimesh held, so a server kept
	// for a whole run does not keep their images and buffers.
	void free(RID p_rid) override {
		_record("free");
		// Noted even when no map knows the RID, so a test can check the freeing of resources that
		// are only logged.
		freed.push_back(p_rid);
		// The kind of resource is not known from the RID, so each map is tried; erasing a missing
		// key does nothing. Other records that name this RID, such as a material's shader or a
		// multimesh's mesh, keep it, and looking up a default through a freed shader then gives
		// Nil.
		textures.erase(p_rid);
		meshes.erase(p_rid);
		multimeshes.erase(p_rid);
		shaders.erase(p_rid);
		materials.erase(p_rid);
		blend_shape_counts.erase(p_rid);
		custom_aabbs.erase(p_rid);
	}
};

} // namespace tandu_test
