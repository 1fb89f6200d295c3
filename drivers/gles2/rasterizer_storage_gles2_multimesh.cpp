// Multimeshes and immediate geometry of the GLES2 storage.

#include "drivers/gles2/rasterizer_storage_gles2.h"

/* Multimeshes */

RID RasterizerStorageGLES2::multimesh_create() {
	// A new multimesh has to go through multimesh_allocate before instances can be set, as the
	// index checks compare with its size.
	MultiMesh *multimesh = memnew(MultiMesh);
	RID rid = multimesh_owner.make_rid(multimesh);
	return rid;
}

// Puts a multimesh in line for update_dirty_multimeshes. The entry can be linked only once, so
// many edits between two updates cost a single pass.
static void _multimesh_queue(SelfList<RasterizerStorageGLES2::MultiMesh>::List &r_list, RasterizerStorageGLES2::MultiMesh *p_multimesh) {
	if (!p_multimesh->update_list.in_list()) {
		r_list.add(&p_multimesh->update_list);
	}
}

// Four components as bytes in one float slot, each clamped and truncated.
static float _pack_color_8bit(const Color &p_color) {
	uint8_t bytes[4];
	const float components[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	for (int i = 0; i < 4; i++) {
		// 0.5 becomes 127.5 and is stored as 127; 1.5 is held at 255 and -0.2 at 0.
		bytes[i] = uint8_t(CLAMP(components[i] * 255.0f, 0.0f, 255.0f));
	}
	float slot;
	// The bits are copied, not converted. As a number the slot is meaningless and may even be a
	// NaN, so it should only be moved around, never used in arithmetic.
	memcpy(&slot, bytes, 4);
	return slot;
}

static Color _unpack_color_8bit(float p_slot) {
	uint8_t bytes[4];
	memcpy(bytes, &p_slot, 4);
	return Color(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}

// Sets the count and formats and starts all instances afresh: identity transform, white colour,
// zero custom data. Each instance is one run of floats in the order transform, colour, custom
// data, which the setters and getters below depend on.
void RasterizerStorageGLES2::multimesh_allocate(RID p_multimesh, int p_instances, DodazoRuzudu::MultimeshTransformFormat p_transform_format, DodazoRuzudu::MultimeshColorFormat p_color_format, DodazoRuzudu::MultimeshCustomDataFormat p_data_format) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);
	// The float array is sized from the count.
	FAIL_IF(p_instances < 0);

	// Asking for what is already there keeps the instances' present values; it is not a way to
	// reset them.
	if (multimesh->size == p_instances && multimesh->transform_format == p_transform_format && multimesh->color_format == p_color_format && multimesh->custom_data_format == p_data_format) {
		return;
	}

	// Just the 2D format gets the short layout of two rows; every other value gets three rows of
	// four.
	const int xform_floats = p_transform_format == DodazoRuzudu::MULTIMESH_TRANSFORM_2D ? 8 : 12;
	// None takes no float, 8-bit packs four components into one, and any other value takes four. A
	// 3D transform with 8-bit colour and no custom data has a stride of 12 + 1 + 0 = 13.
	const int color_floats = p_color_format == DodazoRuzudu::MULTIMESH_COLOR_NONE ? 0 : (p_color_format == DodazoRuzudu::MULTIMESH_COLOR_8BIT ? 1 : 4);
	const int custom_data_floats = p_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE ? 0 : (p_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_8BIT ? 1 : 4);
	const int stride = xform_floats + color_floats + custom_data_floats;
	// Checked before anything changes: a refused count must leave the size
	// that the index checks compare with the array it describes.
	FAIL_IF(int64_t(p_instances) * stride > INT32_MAX);
	// The array is had first: a count the machine cannot hold (a file may ask
	// for billions of floats) is refused with the multimesh as it was.
	Vector<float> floats;
	FAIL_IF_MSG(floats.resize(p_instances * stride) != OK, "MultiMesh: there is no memory for " + itos(p_instances) + " instances; it keeps " + itos(multimesh->size) + ".");

	// Nothing can fail from here on, so size, formats and float counts change together with the
	// array.
	multimesh->size = p_instances;
	multimesh->transform_format = p_transform_format;
	multimesh->color_format = p_color_format;
	multimesh->custom_data_format = p_data_format;
	multimesh->xform_floats = xform_floats;
	multimesh->color_floats = color_floats;
	multimesh->custom_data_floats = custom_data_floats;

	// The array is filled while it is still local, and reaches the multimesh once complete.
	float *data = floats.ptrw();

	for (int i = 0; i < p_instances; i++) {
		float *d = data + i * stride;
		for (int j = 0; j < stride; j++) {
			d[j] = 0.0f;
		}
		if (multimesh->xform_floats == 12) {
			// In rows of four, slots 0, 5 and 10 are the diagonal of the basis. The 2D layout has
			// two rows, so its diagonal ends at slot 5.
			d[0] = 1;
			d[5] = 1;
			d[10] = 1;
		} else {
			d[0] = 1;
			d[5] = 1;
		}
		// Steps over the transform to the colour; the second step below goes on to the custom
		// data. A part with no floats moves the pointer by nothing.
		d += multimesh->xform_floats;
		if (multimesh->color_floats == 1) {
			d[0] = _pack_color_8bit(Color(1, 1, 1, 1));
		} else if (multimesh->color_floats == 4) {
			d[0] = d[1] = d[2] = d[3] = 1.0f;
		}
		d += multimesh->color_floats;
		// The four-float form needs no branch, as the loop above has already set it to zero.
		if (multimesh->custom_data_floats == 1) {
			d[0] = _pack_color_8bit(Color(0, 0, 0, 0));
		}
	}
	multimesh->data = floats;

	multimesh->dirty_aabb = true;
	multimesh->dirty_data = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

int RasterizerStorageGLES2::multimesh_get_instance_count(RID p_multimesh) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, 0);
	return multimesh->size;
}

// Moves the multimesh from the list of its old mesh to that of the new one. The old link must go
// first, since mesh_list can sit in one list at a time. Only the box is marked dirty: the instance
// floats do not depend on the mesh.
void RasterizerStorageGLES2::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);

	if (multimesh->mesh.is_valid()) {
		Mesh *mesh = mesh_get(multimesh->mesh);
		// The old mesh may no longer exist, or the entry may have been unlinked already; in either
		// case there is nothing to remove.
		if (mesh && multimesh->mesh_list.in_list()) {
			mesh->multimeshes.remove(&multimesh->mesh_list);
		}
	}
	multimesh->mesh = p_mesh;
	if (multimesh->mesh.is_valid()) {
		Mesh *mesh = mesh_get(multimesh->mesh);
		// A handle that finds no mesh is still stored, but the multimesh joins no list.
		if (mesh) {
			mesh->multimeshes.add(&multimesh->mesh_list);
		}
	}
	multimesh->dirty_aabb = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

// Writes the three rows with the origin as fourth column. Refused for the 2D layout, whose 8
// floats could not take the 12 written here.
void RasterizerStorageGLES2::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);
	FAIL_INDEX(p_index, multimesh->size);
	FAIL_IF(multimesh->transform_format == DodazoRuzudu::MULTIMESH_TRANSFORM_2D);

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	// With a stride of 13, instance 2 starts at float 26.
	float *d = multimesh->data.ptrw() + stride * p_index;
	for (int row = 0; row < 3; row++) {
		d[row * 4 + 0] = p_transform.basis.rows[row][0];
		d[row * 4 + 1] = p_transform.basis.rows[row][1];
		d[row * 4 + 2] = p_transform.basis.rows[row][2];
		d[row * 4 + 3] = p_transform.origin[row];
	}
	// The change is only marked here; the box is worked out and the instances told when
	// update_dirty_multimeshes next runs.
	multimesh->dirty_data = true;
	multimesh->dirty_aabb = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

// Writes a 2D transform into the two-row layout. Transform2D keeps columns while the array keeps
// rows, so each column is spread over slots four apart: the x axis goes to 0 and 4, the y axis to
// 1 and 5, the origin to 3 and 7.
void RasterizerStorageGLES2::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);
	FAIL_INDEX(p_index, multimesh->size);
	FAIL_IF(multimesh->transform_format == DodazoRuzudu::MULTIMESH_TRANSFORM_3D);
	// A format no constant names is laid out as 3D.
	FAIL_IF(multimesh->xform_floats != 8);

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	float *d = multimesh->data.ptrw() + stride * p_index;
	d[0] = p_transform.columns[0].x;
	d[1] = p_transform.columns[1].x;
	// Slots 2 and 6 belong to the z column, which a 2D transform does not have.
	d[2] = 0;
	d[3] = p_transform.columns[2].x;
	d[4] = p_transform.columns[0].y;
	d[5] = p_transform.columns[1].y;
	d[6] = 0;
	d[7] = p_transform.columns[2].y;
	multimesh->dirty_data = true;
	multimesh->dirty_aabb = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

// Needs a colour format chosen in multimesh_allocate; without one there is no room for a colour,
// and writing would run into the custom data or the next instance.
void RasterizerStorageGLES2::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);
	FAIL_INDEX(p_index, multimesh->size);
	FAIL_IF(multimesh->color_format == DodazoRuzudu::MULTIMESH_COLOR_NONE);

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	// The colour follows the transform: with a stride of 13 and 12 transform floats, instance 1
	// has its colour at float 25.
	float *d = multimesh->data.ptrw() + stride * p_index + multimesh->xform_floats;
	if (multimesh->color_format == DodazoRuzudu::MULTIMESH_COLOR_8BIT) {
		d[0] = _pack_color_8bit(p_color);
	} else {
		// In the float format components are stored as they are, so values above 1 survive, unlike
		// in the 8-bit format.
		d[0] = p_color.r;
		d[1] = p_color.g;
		d[2] = p_color.b;
		d[3] = p_color.a;
	}
	multimesh->dirty_data = true;
	multimesh->dirty_aabb = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

// Works like multimesh_instance_set_color, one part further on in the instance. The Color is
// merely a carrier for four numbers here, but the 8-bit format still clamps them to 0 to 1.
void RasterizerStorageGLES2::multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_custom_data) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);
	FAIL_INDEX(p_index, multimesh->size);
	FAIL_IF(multimesh->custom_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE);

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	// The colour floats must be skipped too. With a 3D transform and 8-bit colour, the data of
	// instance 0 starts at float 13.
	float *d = multimesh->data.ptrw() + stride * p_index + multimesh->xform_floats + multimesh->color_floats;
	if (multimesh->custom_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_8BIT) {
		d[0] = _pack_color_8bit(p_custom_data);
	} else {
		d[0] = p_custom_data.r;
		d[1] = p_custom_data.g;
		d[2] = p_custom_data.b;
		d[3] = p_custom_data.a;
	}
	multimesh->dirty_data = true;
	multimesh->dirty_aabb = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

RID RasterizerStorageGLES2::multimesh_get_mesh(RID p_multimesh) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, RID());
	return multimesh->mesh;
}

// Reads straight from the float array, so it returns a value just set even if the queued update
// has not run. A failed check gives a default transform.
Transform RasterizerStorageGLES2::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, Transform());
	FAIL_INDEX_V(p_index, multimesh->size, Transform());
	FAIL_IF_V(multimesh->transform_format == DodazoRuzudu::MULTIMESH_TRANSFORM_2D, Transform());

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	const float *d = multimesh->data.ptr() + stride * p_index;
	Transform t;
	for (int row = 0; row < 3; row++) {
		t.basis.rows[row] = Vector3(d[row * 4 + 0], d[row * 4 + 1], d[row * 4 + 2]);
		t.origin[row] = d[row * 4 + 3];
	}
	return t;
}

Transform2D RasterizerStorageGLES2::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, Transform2D());
	FAIL_INDEX_V(p_index, multimesh->size, Transform2D());
	FAIL_IF_V(multimesh->transform_format == DodazoRuzudu::MULTIMESH_TRANSFORM_3D, Transform2D());
	FAIL_IF_V(multimesh->xform_floats != 8, Transform2D());

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	const float *d = multimesh->data.ptr() + stride * p_index;
	Transform2D t;
	// Gathers the columns back from the two rows, the exact reverse of
	// multimesh_instance_set_transform_2d.
	t.columns[0] = Vector2(d[0], d[4]);
	t.columns[1] = Vector2(d[1], d[5]);
	t.columns[2] = Vector2(d[3], d[7]);
	return t;
}

// With the 8-bit format the result is the rounded-down, clamped colour and not the one that was
// set. A multimesh without colours returns a default Color.
Color RasterizerStorageGLES2::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, Color());
	FAIL_INDEX_V(p_index, multimesh->size, Color());
	FAIL_IF_V(multimesh->color_format == DodazoRuzudu::MULTIMESH_COLOR_NONE, Color());

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	const float *d = multimesh->data.ptr() + stride * p_index + multimesh->xform_floats;
	if (multimesh->color_format == DodazoRuzudu::MULTIMESH_COLOR_8BIT) {
		return _unpack_color_8bit(d[0]);
	}
	return Color(d[0], d[1], d[2], d[3]);
}

Color RasterizerStorageGLES2::multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, Color());
	FAIL_INDEX_V(p_index, multimesh->size, Color());
	FAIL_IF_V(multimesh->custom_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE, Color());

	const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
	// The same offset as in multimesh_instance_set_custom_data; the two must change together.
	const float *d = multimesh->data.ptr() + stride * p_index + multimesh->xform_floats + multimesh->color_floats;
	if (multimesh->custom_data_format == DodazoRuzudu::MULTIMESH_CUSTOM_DATA_8BIT) {
		return _unpack_color_8bit(d[0]);
	}
	return Color(d[0], d[1], d[2], d[3]);
}

// Replaces all instances at once. The array must already have the layout of multimesh_allocate,
// with 8-bit colours packed into one float slot, because it is copied without conversion.
void RasterizerStorageGLES2::multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);

	const int dsize = multimesh->data.size();
	// The length must match to the float: 100 instances with a stride of 13 need 1300. This call
	// cannot change the number of instances.
	FAIL_IF(dsize != p_array.size());
	if (dsize) {
		PoolVector<float>::Read r = p_array.read();
		memcpy(multimesh->data.ptrw(), r.ptr(), dsize * sizeof(float));
	}
	multimesh->dirty_data = true;
	multimesh->dirty_aabb = true;
	_multimesh_queue(multimesh_update_list, multimesh);
}

// Stores the number as given, without a check against the size. Nothing is marked dirty, and the
// box goes on covering all allocated instances, including those not shown.
void RasterizerStorageGLES2::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF(!multimesh);
	multimesh->visible_instances = p_visible;
}

int RasterizerStorageGLES2::multimesh_get_visible_instances(RID p_multimesh) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, -1);
	return multimesh->visible_instances;
}

// The stored box may be out of date, so waiting updates are run first; that changes state, hence
// the cast in a const method. It handles the whole queue, so instances of other multimeshes may be
// notified too.
AABB RasterizerStorageGLES2::multimesh_get_aabb(RID p_multimesh) const {
	MultiMesh *multimesh = multimesh_get(p_multimesh);
	FAIL_IF_V(!multimesh, AABB());
	const_cast<RasterizerStorageGLES2 *>(this)->update_dirty_multimeshes();
	return multimesh->aabb;
}

void RasterizerStorageGLES2::update_dirty_multimeshes() {
	// Always takes the head and unlinks it at the end of the pass, so the loop ends when the queue
	// is empty.
	while (multimesh_update_list.first()) {
		MultiMesh *multimesh = multimesh_update_list.first()->self();

		if (multimesh->size && multimesh->dirty_aabb) {
			AABB mesh_aabb;
			if (multimesh->mesh.is_valid()) {
				// No skeleton is passed, and a custom box set on the mesh is honoured.
				mesh_aabb = mesh_get_aabb(multimesh->mesh, RID());
			}
			// Gives flat meshes some thickness: a plane of 1 by 0 by 1 becomes 1.001 by 0.001 by
			// 1.001. Without a mesh each instance counts as a tiny box at its origin.
			mesh_aabb.size += Vector3(0.001, 0.001, 0.001);

			const int stride = multimesh->color_floats + multimesh->xform_floats + multimesh->custom_data_floats;
			const int count = multimesh->data.size();
			const float *data = multimesh->data.ptr();
			AABB aabb;
			// Here i counts floats and not instances, so it moves by a whole stride; i == 0 is
			// still the first instance.
			for (int i = 0; i < count; i += stride) {
				const float *d = data + i;
				Transform t;
				// By the layout: a format no constant names is laid out as 3D.
				if (multimesh->xform_floats == 12) {
					for (int row = 0; row < 3; row++) {
						t.basis.rows[row] = Vector3(d[row * 4 + 0], d[row * 4 + 1], d[row * 4 + 2]);
						t.origin[row] = d[row * 4 + 3];
					}
				} else {
					// The 2D rows lack a z axis, so it is filled in as identity and the mesh keeps
					// its depth.
					t.basis.rows[0] = Vector3(d[0], d[1], 0);
					t.basis.rows[1] = Vector3(d[4], d[5], 0);
					t.basis.rows[2] = Vector3(0, 0, 1);
					t.origin = Vector3(d[3], d[7], 0);
				}
				const AABB box = t.xform(mesh_aabb);
				// The first box is taken as it is; merging it into a default box would stretch the
				// result to the origin.
				if (i == 0) {
					aabb = box;
				} else {
					aabb.merge_with(box);
				}
			}
			multimesh->aabb = aabb;
		}

		multimesh->dirty_aabb = false;
		multimesh->dirty_data = false;
		// The multimesh is still linked while its instances are told. base_changed must therefore
		// not ask for multimesh_get_aabb at once, as that would begin again with this same entry.
		multimesh->instance_change_notify(true, false);
		multimesh_update_list.remove(&multimesh->update_list);
	}
}

/* Immediates */

RID RasterizerStorageGLES2::immediate_create() {
	Immediate *im = memnew(Immediate);
	RID rid = immediate_owner.make_rid(im);
	return rid;
}

// Opens a new chunk. Vertices and attributes are accepted only between this call and
// immediate_end, and a second begin before the end is refused. Chunks add up until
// immediate_clear.
void RasterizerStorageGLES2::immediate_begin(RID p_immediate, DodazoRuzudu::PrimitiveType p_primitive, RID p_texture) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(im->building);
	// An unknown primitive would be drawn as some other one.
	FAIL_INDEX(p_primitive, DodazoRuzudu::PRIMITIVE_MAX);

	Immediate::Chunk chunk;
	chunk.texture = p_texture;
	chunk.primitive = p_primitive;
	// The list holds its own copy of the chunk; immediate_vertex reaches it as the last element.
	im->chunks.push_back(chunk);
	// Attributes are chosen afresh for each chunk, so a normal set in the previous one does not
	// carry over.
	im->mask = 0;
	im->building = true;
}

// Adds a vertex together with the attribute values current at that moment, so those have to be set
// before it. A value stays in force until it is changed: one normal followed by three vertices is
// stored three times.
void RasterizerStorageGLES2::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(!im->building);

	Immediate::Chunk *c = &im->chunks.back()->get();
	// The very first vertex starts the box as a point. Vertices at x = 5 and x = 7 then give a box
	// from 5 to 7; growing from a default box would give 0 to 7. Later chunks extend the same box.
	if (c->vertices.empty() && im->chunks.size() == 1) {
		im->aabb.position = p_vertex;
		im->aabb.size = Vector3();
	} else {
		im->aabb.expand_to(p_vertex);
	}

	// The mask tells which attributes were set since immediate_begin; the others stay empty
	// arrays. The current values themselves are not kept per immediate, so set them again when
	// switching between two that are being built.
	if (im->mask & DodazoRuzudu::ARRAY_FORMAT_NORMAL) {
		c->normals.push_back(chunk_normal);
	}
	if (im->mask & DodazoRuzudu::ARRAY_FORMAT_TANGENT) {
		c->tangents.push_back(chunk_tangent);
	}
	if (im->mask & DodazoRuzudu::ARRAY_FORMAT_COLOR) {
		c->colors.push_back(chunk_color);
	}
	if (im->mask & DodazoRuzudu::ARRAY_FORMAT_TEX_UV) {
		c->uvs.push_back(chunk_uv);
	}
	if (im->mask & DodazoRuzudu::ARRAY_FORMAT_TEX_UV2) {
		c->uv2s.push_back(chunk_uv2);
	}
	im->mask |= DodazoRuzudu::ARRAY_FORMAT_VERTEX;
	c->vertices.push_back(p_vertex);
}

// Adds nothing to the chunk by itself: it notes the value and sets the bit by which
// immediate_vertex stores it. The four setters below work in the same way.
void RasterizerStorageGLES2::immediate_normal(RID p_immediate, const Vector3 &p_normal) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(!im->building);
	im->mask |= DodazoRuzudu::ARRAY_FORMAT_NORMAL;
	chunk_normal = p_normal;
}

void RasterizerStorageGLES2::immediate_tangent(RID p_immediate, const Plane &p_tangent) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(!im->building);
	im->mask |= DodazoRuzudu::ARRAY_FORMAT_TANGENT;
	chunk_tangent = p_tangent;
}

void RasterizerStorageGLES2::immediate_color(RID p_immediate, const Color &p_color) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(!im->building);
	im->mask |= DodazoRuzudu::ARRAY_FORMAT_COLOR;
	chunk_color = p_color;
}

void RasterizerStorageGLES2::immediate_uv(RID p_immediate, const Vector2 &tex_uv) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(!im->building);
	im->mask |= DodazoRuzudu::ARRAY_FORMAT_TEX_UV;
	chunk_uv = tex_uv;
}

void RasterizerStorageGLES2::immediate_uv2(RID p_immediate, const Vector2 &tex_uv) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(!im->building);
	im->mask |= DodazoRuzudu::ARRAY_FORMAT_TEX_UV2;
	chunk_uv2 = tex_uv;
}

// Closes the chunk. Instances are told here and not for each vertex, so a long chunk costs a
// single notice of the new box.
void RasterizerStorageGLES2::immediate_end(RID p_immediate) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	FAIL_IF(!im->building);
	im->building = false;
	im->instance_change_notify(true, false);
}

void RasterizerStorageGLES2::immediate_clear(RID p_immediate) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	// While building, immediate_vertex counts on a last chunk being there, so the list may not be
	// emptied until immediate_end.
	FAIL_IF(im->building);
	// The next chunk will be the only one in the list again, which is how immediate_vertex knows
	// to start the box anew.
	im->chunks.clear();
	im->instance_change_notify(true, false);
}

// The box grows with each vertex, so during building it covers the vertices given so far.
AABB RasterizerStorageGLES2::immediate_get_aabb(RID p_immediate) const {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF_V(!im, AABB());
	return im->aabb;
}

// One material serves all chunks, while each chunk has its own texture. Allowed during building as
// well, since it does not touch the chunks.
void RasterizerStorageGLES2::immediate_set_material(RID p_immediate, RID p_material) {
	Immediate *im = immediate_get(p_immediate);
	FAIL_IF(!im);
	im->material = p_material;
	im->instance_change_notify(false, true);
}

RID RasterizerStorageGLES2::immediate_get_material(RID p_immediate) const {
	const Immediate *im = immediate_get(p_immediate);
	FAIL_IF_V(!im, RID());
	return im->material;
}
