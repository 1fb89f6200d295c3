// Meshes and the instance dependencies of the GLES2 storage.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <GLES2/gl2ext.h>

// Bit 20 of a surface format: the vertex buffer is rewritten often.
static const uint32_t ARRAY_FLAG_USE_DYNAMIC_UPDATE = 1 << 20;

/* Instance dependencies */

void RasterizerStorageGLES2::Instantiable::instance_change_notify(bool p_aabb, bool p_materials) {
	// The next entry is read after base_changed returns, so that call must leave the entry linked.
	// A callee that unlinks needs the loop of instance_remove_deps instead.
	for (SelfList<RasterizerScene::InstanceBase> *e = instance_list.first(); e; e = e->next()) {
		e->self()->base_changed(p_aabb, p_materials);
	}
}

// For a base that is going away: each listed instance is told through base_removed, which takes it
// off the list, so the list is empty once the walk is done.
void RasterizerStorageGLES2::Instantiable::instance_remove_deps() {
	SelfList<RasterizerScene::InstanceBase> *e = instance_list.first();
	while (e) {
		// base_removed unlinks the entry: take the next one first.
		SelfList<RasterizerScene::InstanceBase> *next = e->next();
		e->self()->base_removed();
		e = next;
	}
}

// Tells nobody. Instances that are still listed hear that their base has gone only through
// instance_remove_deps.
RasterizerStorageGLES2::Instantiable::~Instantiable() {
}

// A handle does not carry its kind, so each owner is asked in turn whether it holds it. An invalid
// handle, or one that none of these owners holds, gives INSTANCE_NONE. The six kinds returned are
// the same six that _dependency_base can look up; a new kind with a list of instances has to be
// added to both.
DodazoRuzudu::InstanceType RasterizerStorageGLES2::get_base_type(RID p_rid) const {
	if (!p_rid.is_valid()) {
		return DodazoRuzudu::INSTANCE_NONE;
	}
	if (mesh_owner.owns(p_rid)) {
		return DodazoRuzudu::INSTANCE_MESH;
	}
	if (light_owner.owns(p_rid)) {
		return DodazoRuzudu::INSTANCE_LIGHT;
	}
	if (multimesh_owner.owns(p_rid)) {
		return DodazoRuzudu::INSTANCE_MULTIMESH;
	}
	if (immediate_owner.owns(p_rid)) {
		return DodazoRuzudu::INSTANCE_IMMEDIATE;
	}
	if (reflection_probe_owner.owns(p_rid)) {
		return DodazoRuzudu::INSTANCE_REFLECTION_PROBE;
	}
	if (lightmap_capture_owner.owns(p_rid)) {
		return DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE;
	}
	return DodazoRuzudu::INSTANCE_NONE;
}

// The record of an instance's base, through the owner of the instance's
// kind (null for a handle that owner does not hold); false for a kind that
// keeps no list of instances.
bool RasterizerStorageGLES2::_dependency_base(RID p_base, DodazoRuzudu::InstanceType p_type, Instantiable *&r_base) const {
	switch (p_type) {
		case DodazoRuzudu::INSTANCE_MESH: {
			r_base = mesh_get(p_base);
		} break;
		case DodazoRuzudu::INSTANCE_LIGHT: {
			r_base = light_get(p_base);
		} break;
		case DodazoRuzudu::INSTANCE_MULTIMESH: {
			r_base = multimesh_get(p_base);
		} break;
		case DodazoRuzudu::INSTANCE_IMMEDIATE: {
			r_base = immediate_get(p_base);
		} break;
		case DodazoRuzudu::INSTANCE_REFLECTION_PROBE: {
			r_base = reflection_probe_get(p_base);
		} break;
		case DodazoRuzudu::INSTANCE_LIGHTMAP_CAPTURE: {
			r_base = lightmap_capture_get(p_base);
		} break;
		default: {
			// Cleared as well as refused, so the caller is not left with a pointer from elsewhere.
			r_base = nullptr;
			return false;
		}
	}
	return true;
}

// Links the instance into the list of its base, which instance_change_notify and
// instance_remove_deps walk. The owner to search is picked from p_instance->base_type, so that
// field has to match p_base before the call. The list entry is a member of the instance itself.
void RasterizerStorageGLES2::instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	Instantiable *inst = nullptr;
	if (!_dependency_base(p_base, p_instance->base_type, inst)) {
		FAIL_NOW();
	}
	// The kind was a known one, but its owner does not hold this handle.
	FAIL_IF(!inst);
	inst->instance_list.add(&p_instance->dependency_item);
}

// The mirror of instance_add_dependency. base_type must still be the value used when adding: if it
// is changed first, the handle is looked up in the wrong owner and the entry stays linked.
void RasterizerStorageGLES2::instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	Instantiable *inst = nullptr;
	if (!_dependency_base(p_base, p_instance->base_type, inst)) {
		FAIL_NOW();
	}
	FAIL_IF(!inst);
	inst->instance_list.remove(&p_instance->dependency_item);
}

// Counts how often a geometry uses a material. A first use makes an entry of 1 and a second raises
// it to 2, so that two calls of _material_remove_geometry are needed before the entry goes. A
// handle without a material behind it is passed over silently.
void RasterizerStorageGLES2::_material_add_geometry(RID p_material, Geometry *p_geometry) {
	Material *material = _material(p_material);
	if (!material) {
		return;
	}
	Map<Geometry *, int>::Element *I = material->geometry_owners.find(p_geometry);
	if (I) {
		I->get()++;
	} else {
		material->geometry_owners[p_geometry] = 1;
	}
}

// Takes back one use counted by _material_add_geometry. A material that is already gone took its
// counts with it, so there is nothing to do for it.
void RasterizerStorageGLES2::_material_remove_geometry(RID p_material, Geometry *p_geometry) {
	Material *material = _material(p_material);
	if (!material) {
		return;
	}
	Map<Geometry *, int>::Element *I = material->geometry_owners.find(p_geometry);
	// The material exists but never counted this geometry: an add and a remove do not pair up.
	FAIL_IF(!I);
	I->get()--;
	// At zero the entry is erased, so the map names just the geometries that use the material now
	// and keeps no pointer to a surface about to be deleted.
	if (I->get() == 0) {
		material->geometry_owners.erase(I);
	}
}

/* Meshes */

RID RasterizerStorageGLES2::mesh_create() {
	// The mesh starts without surfaces; the handle is what the other methods turn back into this
	// record through mesh_get.
	Mesh *mesh = memnew(Mesh);
	RID rid = mesh_owner.make_rid(mesh);
	return rid;
}

// Works in three stages: check the arguments and derive the vertex layout from the format, fill a
// surface with its arrays and GL buffers, then hand it to the mesh. A refusal at any point returns
// before the mesh, the memory total or the instances are touched. Keep new checks ahead of the
// push_back for that reason.
void RasterizerStorageGLES2::mesh_add_surface(RID p_mesh, uint32_t p_format, DodazoRuzudu::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	// Positions are the one attribute that a surface cannot do without.
	FAIL_IF(!(p_format & DodazoRuzudu::ARRAY_FORMAT_VERTEX));
	// A stored surface may name a primitive the renderer has no draw mode for.
	FAIL_INDEX(p_primitive, DodazoRuzudu::PRIMITIVE_MAX);
	// Counts from outside size the buffers below.
	FAIL_IF(p_vertex_count < 0 || p_index_count < 0);

	// Bone numbers mean nothing without weights and the reverse, so a format has both bits or
	// neither.
	const uint32_t bones_weight = DodazoRuzudu::ARRAY_FORMAT_BONES | DodazoRuzudu::ARRAY_FORMAT_WEIGHTS;
	FAIL_IF((p_format & bones_weight) && (p_format & bones_weight) != bones_weight);

	Surface::VertexAttrib attribs[DodazoRuzudu::ARRAY_MAX];
	// Bytes per vertex so far. The two helpers below add to it as each attribute is laid out, so
	// it doubles as the offset of the next one.
	int stride = 0;
	bool uses_half_float = false;

	// An attribute stored as floats, or compressed to half floats.
	auto half_or_float = [&](Surface::VertexAttrib &r_attrib, int p_size, uint32_t p_compress) {
		// Three floats take 12 bytes, four half floats take 8.
		r_attrib.size = p_size;
		if (p_format & p_compress) {
			r_attrib.type = GL_HALF_FLOAT_OES;
			stride += p_size * 2;
			uses_half_float = true;
		} else {
			r_attrib.type = GL_FLOAT;
			stride += p_size * 4;
		}
		r_attrib.normalized = GL_FALSE;
	};
	// An attribute stored as floats, or compressed to normalized integers
	// taking p_fixed_bytes.
	auto fixed_or_float = [&](Surface::VertexAttrib &r_attrib, int p_size, uint32_t p_compress, GLenum p_fixed_type, int p_fixed_bytes) {
		// The byte count is passed apart from the component count because padding can make them
		// differ: a compressed normal has 3 components but takes 4 bytes. Normalized makes GL
		// scale the integers back to fractions, so the shader sees the same range as with floats.
		r_attrib.size = p_size;
		if (p_format & p_compress) {
			r_attrib.type = p_fixed_type;
			stride += p_fixed_bytes;
			r_attrib.normalized = GL_TRUE;
		} else {
			r_attrib.type = GL_FLOAT;
			stride += p_size * 4;
			r_attrib.normalized = GL_FALSE;
		}
	};

	// Attributes are interleaved in the order of their numbers, and bit i of the format says
	// whether attribute i is there. A float 3D position with a compressed normal gives 12 + 4 = 16
	// bytes per vertex, with the normal at offset 12.
	for (int i = 0; i < DodazoRuzudu::ARRAY_MAX; i++) {
		attribs[i].index = i;
		if (!(p_format & (1 << i))) {
			attribs[i].enabled = false;
			attribs[i].integer = false;
			continue;
		}
		attribs[i].enabled = true;
		// Taken before the switch adds this attribute's own bytes, so it is the sum of the ones
		// before it.
		attribs[i].offset = stride;
		attribs[i].integer = false;

		switch (i) {
			case DodazoRuzudu::ARRAY_VERTEX: {
				// Compressed 3D positions carry a fourth half float (1.0).
				int size = (p_format & DodazoRuzudu::ARRAY_COMPRESS_VERTEX) ? 4 : 3;
				// The 2D flag wins over the compressed size: two components, so 4 bytes as half
				// floats or 8 as floats.
				if (p_format & DodazoRuzudu::ARRAY_FLAG_USE_2D_VERTICES) {
					size = 2;
				}
				half_or_float(attribs[i], size, DodazoRuzudu::ARRAY_COMPRESS_VERTEX);
			} break;
			case DodazoRuzudu::ARRAY_NORMAL: {
				// Three bytes and one pad byte.
				fixed_or_float(attribs[i], 3, DodazoRuzudu::ARRAY_COMPRESS_NORMAL, GL_BYTE, 4);
			} break;
			case DodazoRuzudu::ARRAY_TANGENT: {
				fixed_or_float(attribs[i], 4, DodazoRuzudu::ARRAY_COMPRESS_TANGENT, GL_BYTE, 4);
			} break;
			case DodazoRuzudu::ARRAY_COLOR: {
				fixed_or_float(attribs[i], 4, DodazoRuzudu::ARRAY_COMPRESS_COLOR, GL_UNSIGNED_BYTE, 4);
			} break;
			case DodazoRuzudu::ARRAY_TEX_UV: {
				half_or_float(attribs[i], 2, DodazoRuzudu::ARRAY_COMPRESS_TEX_UV);
			} break;
			case DodazoRuzudu::ARRAY_TEX_UV2: {
				half_or_float(attribs[i], 2, DodazoRuzudu::ARRAY_COMPRESS_TEX_UV2);
			} break;
			case DodazoRuzudu::ARRAY_BONES: {
				attribs[i].size = 4;
				// Bone numbers are not normalized, so the shader receives the number itself and
				// not a fraction. Bytes reach bone 255; the 16-bit form reaches 65535 for twice
				// the space.
				if (p_format & DodazoRuzudu::ARRAY_FLAG_USE_16_BIT_BONES) {
					attribs[i].type = GL_UNSIGNED_SHORT;
					stride += 8;
				} else {
					attribs[i].type = GL_UNSIGNED_BYTE;
					stride += 4;
				}
				attribs[i].normalized = GL_FALSE;
				attribs[i].integer = true;
			} break;
			case DodazoRuzudu::ARRAY_WEIGHTS: {
				fixed_or_float(attribs[i], 4, DodazoRuzudu::ARRAY_COMPRESS_WEIGHTS, GL_UNSIGNED_SHORT, 8);
			} break;
			case DodazoRuzudu::ARRAY_INDEX: {
				attribs[i].size = 1;
				// The width follows from the vertex count, not from a flag: 65535 vertices use
				// 2-byte indices, 65536 use 4-byte ones. The caller's index array must have been
				// packed by the same rule, or the size check further down refuses it. Indices live
				// in their own buffer, so the vertex stride does not grow here.
				if (p_vertex_count >= (1 << 16)) {
					attribs[i].type = GL_UNSIGNED_INT;
					attribs[i].stride = 4;
				} else {
					attribs[i].type = GL_UNSIGNED_SHORT;
					attribs[i].stride = 2;
				}
				attribs[i].normalized = GL_FALSE;
			} break;
		}
	}

	// Interleaved attributes all step by the whole vertex. The last slot is left out because it is
	// the index entry, whose stride of 2 or 4 bytes is needed for the size of the index array.
	for (int i = 0; i < DodazoRuzudu::ARRAY_MAX - 1; i++) {
		attribs[i].stride = stride;
	}

	// 64-bit: a hostile count times the stride must not wrap.
	const int64_t array_size = int64_t(stride) * p_vertex_count;
	// GL and the size fields work with 32-bit sizes. With a stride of 32, 67108864 vertices come
	// to 2147483648 bytes, one more than the limit, and are refused.
	FAIL_IF(array_size > INT32_MAX);

	PoolVector<uint8_t> array = p_array;
	// Recognised by size alone: exactly two bytes short for each vertex. With a stride of 12 and
	// 100 vertices, 1200 bytes are expected and 1000 arrive. The stride must be at least 8, as the
	// copy below moves stride - 8 bytes after the position.
	if (array.size() != array_size && int64_t(array.size()) + int64_t(p_vertex_count) * 2 == array_size && stride >= 8) {
		// Older compressed positions: three half floats, widened with 1.0.
		PoolVector<uint8_t> widened;
		FAIL_IF(widened.resize(array_size) != OK);
		{
			// The inner block ends both accesses before the widened array is assigned.
			PoolVector<uint8_t>::Read r = p_array.read();
			PoolVector<uint8_t>::Write w = widened.write();
			const int old_stride = stride - 2;
			// The bit pattern of 1.0 as a half float: sign 0, exponent 15 against a bias of 15,
			// mantissa 0.
			const uint16_t one = 0x3C00;
			for (int i = 0; i < p_vertex_count; i++) {
				const uint8_t *src = &r[i * old_stride];
				uint8_t *dst = &w[i * stride];
				// For a stride of 12, 6 bytes of position are copied, 2 bytes of 1.0 are put in,
				// and the other 4 bytes move from offset 6 to offset 8. This relies on the
				// position being the first attribute.
				memcpy(dst, src, 6);
				memcpy(dst + 6, &one, 2);
				memcpy(dst + 8, src + 6, stride - 8);
			}
		}
		array = widened;
	}

	// From here on the array fits the layout exactly, so the upload can read array_size bytes from
	// it.
	FAIL_IF(array.size() != array_size);
	(void)uses_half_float; // The context always takes half-float vertices.

	// 36 indices of 2 bytes need 72 bytes. Without the index bit the expected size is 0, so index
	// data sent along with such a format is refused.
	const int64_t index_array_size = (p_format & DodazoRuzudu::ARRAY_FORMAT_INDEX) ? int64_t(attribs[DodazoRuzudu::ARRAY_INDEX].stride) * p_index_count : 0;
	FAIL_IF(p_index_array.size() != index_array_size);

	// The mesh fixes how many blend shapes each surface brings, and every one is a full vertex
	// array with the same layout as the base.
	FAIL_IF(p_blend_shapes.size() != mesh->blend_shape_count);
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		FAIL_IF(p_blend_shapes[i].size() != array_size);
	}

	// Held here until the mesh takes it: a surface whose arrays cannot be
	// had goes with the buffers it made.
	ScopedOwner<Surface *, MemdeletePolicy<Surface>> surface(memnew(Surface));
	surface->active = true;
	surface->array_len = p_vertex_count;
	surface->index_array_len = p_index_count;
	surface->array_byte_size = array.size();
	surface->index_array_byte_size = p_index_array.size();
	surface->primitive = p_primitive;
	surface->mesh = mesh;
	surface->format = p_format;
	surface->skeleton_bone_aabb = p_bone_aabbs;
	// One flag per bone box, worked out once here and read by mesh_get_aabb. A negative size on
	// any axis marks a bone that is not used; a size of zero still counts as used, since a single
	// vertex has such a box.
	FAIL_IF(surface->skeleton_bone_used.resize(p_bone_aabbs.size()) != OK);
	for (int i = 0; i < p_bone_aabbs.size(); i++) {
		const Vector3 &size = p_bone_aabbs[i].size;
		surface->skeleton_bone_used.set(i, !(size.x < 0 || size.y < 0 || size.z < 0));
	}
	surface->aabb = p_aabb;
	surface->max_bone = p_bone_aabbs.size();
	// Blend shapes are added as they are uploaded below. With 1000 bytes of vertices, 200 of
	// indices and three shapes the total becomes 1200 + 3000 = 4200.
	surface->total_data_size += surface->array_byte_size + surface->index_array_byte_size;
	for (int i = 0; i < DodazoRuzudu::ARRAY_MAX; i++) {
		surface->attribs[i] = attribs[i];
	}
	// Every surface keeps its arrays: GL gives nothing back, and saving,
	// duplicating, soft bodies, tangent rebuilds and the light bakers all
	// read a mesh back. The arrays share the caller's buffers until either
	// side writes. The scene renderer also weights bones on the processor
	// from this copy when there are no float textures.
	surface->data = array;
	surface->index_data = p_index_array;
	surface->blend_shape_data = p_blend_shapes;

	{
		PoolVector<uint8_t>::Read r = array.read();
		// The surface owns the buffer name that make() creates, as with the index and blend shape
		// buffers below.
		glBindBuffer(GL_ARRAY_BUFFER, surface->vertex_id.make());
		glBufferData(GL_ARRAY_BUFFER, array_size, array_size ? r.ptr() : nullptr, (p_format & ARRAY_FLAG_USE_DYNAMIC_UPDATE) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
		// Unbound again, because a buffer left bound would turn the pointer of a later
		// glVertexAttribPointer call into an offset within it.
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}

	if (p_format & DodazoRuzudu::ARRAY_FORMAT_INDEX) {
		PoolVector<uint8_t>::Read r = p_index_array.read();
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface->index_id.make());
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, index_array_size, index_array_size ? r.ptr() : nullptr, GL_STATIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	}

	// One buffer for each blend shape, in the order of the caller's list; they belong to the
	// surface and are deleted with it.
	surface->blend_shapes.reset(memnew_arr(GLBuffer, p_blend_shapes.size()));
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		surface->total_data_size += array_size;
		PoolVector<uint8_t>::Read r = p_blend_shapes[i].read();
		glBindBuffer(GL_ARRAY_BUFFER, surface->blend_shapes.get()[i].make());
		glBufferData(GL_ARRAY_BUFFER, array_size, array_size ? r.ptr() : nullptr, GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}

	// A true result means that the list could not grow. The surface is still held by its scoped
	// owner, which deletes it on return, and nothing has been added to the memory total yet.
	if (mesh->surfaces.push_back(surface.get())) {
		return;
	}
	// Counted while the scoped owner still gives access to the surface; release() then leaves the
	// pointer to the mesh, which mesh_remove_surface deletes later.
	info.vertex_memory += surface->total_data_size;
	surface.release();
	// Both flags, since a new surface changes the box and the set of materials.
	mesh->instance_change_notify(true, true);
}

// Allowed only while the mesh has no surfaces: each surface was checked against this count when it
// was added and holds that many buffers. Clear the mesh first to change it.
void RasterizerStorageGLES2::mesh_set_blend_shape_count(RID p_mesh, int p_amount) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	FAIL_IF(mesh->surfaces.size() != 0);
	FAIL_IF(p_amount < 0);
	mesh->blend_shape_count = p_amount;
	mesh->instance_change_notify(true, false);
}

int RasterizerStorageGLES2::mesh_get_blend_shape_count(RID p_mesh) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, 0);
	return mesh->blend_shape_count;
}

// Only stored; instances are not notified, as neither box nor material changes.
void RasterizerStorageGLES2::mesh_set_blend_shape_mode(RID p_mesh, DodazoRuzudu::BlendShapeMode p_mode) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	mesh->blend_shape_mode = p_mode;
}

DodazoRuzudu::BlendShapeMode RasterizerStorageGLES2::mesh_get_blend_shape_mode(RID p_mesh) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, DodazoRuzudu::BLEND_SHAPE_MODE_NORMALIZED);
	return mesh->blend_shape_mode;
}

// Overwrites part of the vertex bytes, in the GL buffer and in the kept copy. Offset and size are
// in bytes of the stored layout, so the caller must know the stride and any compression. The
// surface's box is not worked out again and no instance is notified; vertices that move outside it
// need mesh_set_custom_aabb.
void RasterizerStorageGLES2::mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	FAIL_INDEX(p_surface, mesh->surfaces.size());
	// 64 bits, so the sum below cannot wrap; written without a cast, as the
	// report quotes the condition.
	const int64_t total_size = p_data.size();
	// A negative offset would write before the buffer.
	FAIL_IF(p_offset < 0);
	// With a buffer of 1200 bytes, 200 bytes at offset 1000 just fit and 201 are refused. The
	// buffer never grows here.
	FAIL_IF(p_offset + total_size > mesh->surfaces[p_surface]->array_byte_size);

	PoolVector<uint8_t>::Read r = p_data.read();
	glBindBuffer(GL_ARRAY_BUFFER, mesh->surfaces[p_surface]->vertex_id.get());
	glBufferSubData(GL_ARRAY_BUFFER, p_offset, total_size, r.ptr());
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	// A kept copy follows the buffer, so what is read back is what is drawn.
	PoolVector<uint8_t> &kept = mesh->surfaces[p_surface]->data;
	// Arrays handed out earlier by mesh_surface_get_array keep their old contents, as writing
	// separates a shared buffer first.
	if (kept.size() == mesh->surfaces[p_surface]->array_byte_size && total_size > 0) {
		PoolVector<uint8_t>::Write w = kept.write();
		memcpy(w.ptr() + p_offset, r.ptr(), total_size);
	}
}

// Keeps the use counts in the materials in step with the surface. The old use is taken back while
// surface->material still names the old material; assigning first would lose the handle needed for
// that.
void RasterizerStorageGLES2::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	FAIL_INDEX(p_surface, mesh->surfaces.size());

	Surface *surface = mesh->surfaces[p_surface];
	// Setting the same material again must neither move the counts nor wake the instances.
	if (surface->material == p_material) {
		return;
	}
	if (surface->material.is_valid()) {
		_material_remove_geometry(surface->material, surface);
	}
	surface->material = p_material;
	if (surface->material.is_valid()) {
		_material_add_geometry(surface->material, surface);
	}
	mesh->instance_change_notify(false, true);
}

// An invalid handle stands both for a failed lookup and for a surface without a material.
RID RasterizerStorageGLES2::mesh_surface_get_material(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, RID());
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), RID());
	return mesh->surfaces[p_surface]->material;
}

int RasterizerStorageGLES2::mesh_surface_get_array_len(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, 0);
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), 0);
	return mesh->surfaces[p_surface]->array_len;
}

int RasterizerStorageGLES2::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, 0);
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), 0);
	return mesh->surfaces[p_surface]->index_array_len;
}

// Returns the copy kept in memory, not something read from GL. It can be longer than the array
// given to mesh_add_surface, if old compressed positions were widened there.
PoolVector<uint8_t> RasterizerStorageGLES2::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, PoolVector<uint8_t>());
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), PoolVector<uint8_t>());
	return mesh->surfaces[p_surface]->data;
}

PoolVector<uint8_t> RasterizerStorageGLES2::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, PoolVector<uint8_t>());
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), PoolVector<uint8_t>());
	return mesh->surfaces[p_surface]->index_data;
}

uint32_t RasterizerStorageGLES2::mesh_surface_get_format(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, 0);
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), 0);
	return mesh->surfaces[p_surface]->format;
}

// PRIMITIVE_MAX signals a failed lookup; it cannot be a real answer, because mesh_add_surface
// refuses it.
DodazoRuzudu::PrimitiveType RasterizerStorageGLES2::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, DodazoRuzudu::PRIMITIVE_MAX);
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), DodazoRuzudu::PRIMITIVE_MAX);
	return mesh->surfaces[p_surface]->primitive;
}

// The box given with the surface, without any skeleton; mesh_get_aabb takes the pose into account.
AABB RasterizerStorageGLES2::mesh_surface_get_aabb(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, AABB());
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), AABB());
	return mesh->surfaces[p_surface]->aabb;
}

Vector<PoolVector<uint8_t>> RasterizerStorageGLES2::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, Vector<PoolVector<uint8_t>>());
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), Vector<PoolVector<uint8_t>>());
	return mesh->surfaces[p_surface]->blend_shape_data;
}

// One box per bone, including those with a negative size that mark unused bones.
Vector<AABB> RasterizerStorageGLES2::mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, Vector<AABB>());
	FAIL_INDEX_V(p_surface, mesh->surfaces.size(), Vector<AABB>());
	return mesh->surfaces[p_surface]->skeleton_bone_aabb;
}

// The material's use is taken back before the delete, since its map is keyed by the surface's
// address. Surfaces after this one move down by one, so indices held by a caller shift.
void RasterizerStorageGLES2::mesh_remove_surface(RID p_mesh, int p_surface) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	FAIL_INDEX(p_surface, mesh->surfaces.size());

	Surface *surface = mesh->surfaces[p_surface];
	if (surface->material.is_valid()) {
		_material_remove_geometry(surface->material, surface);
	}
	// total_data_size has not changed since mesh_add_surface added it, so the sum comes out even.
	info.vertex_memory -= surface->total_data_size;
	memdelete(surface);
	mesh->surfaces.remove(p_surface);
	// Last, so that instances which look at the mesh find the surface already gone.
	mesh->instance_change_notify(true, true);
}

int RasterizerStorageGLES2::mesh_get_surface_count(RID p_mesh) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, 0);
	return mesh->surfaces.size();
}

void RasterizerStorageGLES2::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	if (mesh->custom_aabb == p_aabb) {
		return;
	}
	mesh->custom_aabb = p_aabb;
	// The instances' culling boxes follow at once, not at the next change of
	// a surface.
	mesh->instance_change_notify(true, false);
}

AABB RasterizerStorageGLES2::mesh_get_custom_aabb(RID p_mesh) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, AABB());
	return mesh->custom_aabb;
}

// Three sources in order: the custom box if one is set, the posed bone boxes if the skeleton has
// bones, else the union of the surfaces' own boxes.
AABB RasterizerStorageGLES2::mesh_get_aabb(RID p_mesh, RID p_skeleton) const {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF_V(!mesh, AABB());

	// A default box means that none is set, so setting AABB() turns the custom box off.
	if (!(mesh->custom_aabb == AABB())) {
		return mesh->custom_aabb;
	}

	const Skeleton *skeleton = skeleton_get(p_skeleton);
	AABB aabb;

	if (skeleton && skeleton->size) {
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			const Surface *surface = mesh->surfaces[i];
			AABB surface_aabb;
			// Surfaces that are not skinned, or that came without bone boxes, keep their own box
			// even under a skeleton.
			if ((surface->format & DodazoRuzudu::ARRAY_FORMAT_BONES) && surface->skeleton_bone_aabb.size()) {
				const int bs = surface->skeleton_bone_aabb.size();
				const int sbs = skeleton->size;
				// With more bone boxes than the skeleton has bones, the loop would read past the
				// end of bone_data; such a surface is left out.
				CONTINUE_IF(bs > sbs);
				const float *bones = skeleton->bone_data.ptr();
				// The first used bone sets the box instead of being merged. Merging into the
				// default box would always pull in the origin.
				bool first = true;
				for (int j = 0; j < bs; j++) {
					if (!surface->skeleton_bone_used[j]) {
						continue;
					}
					Transform mtx;
					// A 2D bone is two rows of four floats: x and y of the basis, an unused slot,
					// then the origin. The z axis is filled in as identity. Bone 2 starts at float
					// 16.
					if (skeleton->use_2d) {
						const float *b = bones + j * 8;
						mtx.basis.rows[0] = Vector3(b[0], b[1], 0);
						mtx.basis.rows[1] = Vector3(b[4], b[5], 0);
						mtx.basis.rows[2] = Vector3(0, 0, 1);
						mtx.origin = Vector3(b[3], b[7], 0);
					} else {
						const float *b = bones + j * 12;
						// A 3D bone is three rows of four floats, with the origin in the fourth
						// column; bone 2 starts at float 24.
						for (int row = 0; row < 3; row++) {
							mtx.basis.rows[row] = Vector3(b[row * 4 + 0], b[row * 4 + 1], b[row * 4 + 2]);
							mtx.origin[row] = b[row * 4 + 3];
						}
					}
					const AABB box = mtx.xform(surface->skeleton_bone_aabb[j]);
					if (first) {
						surface_aabb = box;
						first = false;
					} else {
						surface_aabb.merge_with(box);
					}
				}
			} else {
				surface_aabb = surface->aabb;
			}
			if (i == 0) {
				aabb = surface_aabb;
			} else {
				aabb.merge_with(surface_aabb);
			}
		}
		return aabb;
	}

	for (int i = 0; i < mesh->surfaces.size(); i++) {
		if (i == 0) {
			aabb = mesh->surfaces[i]->aabb;
		} else {
			aabb.merge_with(mesh->surfaces[i]->aabb);
		}
	}
	return aabb;
}

// Goes through mesh_remove_surface so that material counts and the memory total stay right. Index
// 0 is taken each time because the rest move down. Instances are notified once per surface.
void RasterizerStorageGLES2::mesh_clear(RID p_mesh) {
	Mesh *mesh = mesh_get(p_mesh);
	FAIL_IF(!mesh);
	while (mesh->surfaces.size()) {
		mesh_remove_surface(p_mesh, 0);
	}
}
