/*
 * Generates the vertex, normal, tangent, UV and index arrays of cubes, prisms, planes, quads,
 * spheres, cylinders and capsules, and keeps them as surface 0 of one server mesh. A setter stores
 * its value and calls _request_update; a getter that needs the surface calls _generate_pending
 * first. Both routes end in _update, which gets its arrays from _generate_arrays, and that runs
 * the shape's _create_mesh_array. There a PrimitiveArrays is sized from _vertex_count and
 * _index_count, filled row by row, and stored. The counts and the loops therefore have to be
 * changed together.
 */
#include "scene/resources/primitive_meshes.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/resources/material.h"
#include "scene/resources/shown_resource.h"
#include "servers/visual_server.h"

#include <cmath>

// Sizes that are no number are refused by the setters: every vertex would be
// NaN, and the mesh's box with them.
static bool _size_is_finite(const Vector3 &p_v) {
	return is_finite(p_v);
}

// Serves the plane and the quad, whose Size2 is a Vector2.
static bool _size_is_finite(const Vector2 &p_v) {
	return is_finite(p_v);
}

// One third and two thirds of the texture, as 32-bit floats.
static const float ONE_THIRD = 1.0f / 3.0f;
static const float TWO_THIRDS = 2.0f / 3.0f;

namespace {

// The arrays one generator fills, in one common vertex order. They are
// made at the generator's counts at once and written in place; a count
// that falls short of what the generator adds is a fault of its own,
// reported once, and leaves the arrays empty.
struct PrimitiveArrays {
	// These five stay parallel: vertex k has its position, normal and UV at k and its tangent at
	// 4k to 4k + 3. The indices refer to k.
	PoolVector<Vector3> points;
	PoolVector<Vector3> normals;
	PoolVector<float> tangents;
	PoolVector<Vector2> uvs;
	PoolVector<int> indices;
	// The index the next vertex will get. Generators read it between rows to remember where a row
	// begins, so it must move only through add.
	int point = 0;

private:
	// The write handles live as long as the filling does, so each element is written without
	// fetching a handle again. store releases them.
	PoolVector<Vector3>::Write point_w;
	PoolVector<Vector3>::Write normal_w;
	PoolVector<float>::Write tangent_w;
	PoolVector<Vector2>::Write uv_w;
	PoolVector<int>::Write index_w;
	// Both capacities stay 0 when the constructor gives up, which makes add and triangle turn away
	// whatever comes next.
	int vertex_capacity = 0;
	int index_capacity = 0;
	int index = 0;
	// Once set, this stays set: the loops run on harmlessly and store then drops everything, so a
	// half-filled surface does not get out.
	bool overflow = false;

public:
	// The setters keep the counts within MAX_VERTICES, so within an int.
	PrimitiveArrays(int64_t p_vertices, int64_t p_indices) {
		// The index limit follows from the vertex limit: a grid cell takes 6 indices and a grid
		// has fewer cells than vertices, while a cap triangle takes 3 for each rim vertex. Shapes
		// within the first limit stay within the second.
		if (REPORT_IF(p_vertices > PrimitiveMesh::MAX_VERTICES || p_indices > 6 * PrimitiveMesh::MAX_VERTICES)) {
			overflow = true;
			return;
		}
		const int vertices = int(p_vertices);
		const int corners = int(p_indices);
		// The chain stops at the first resize that fails, so some arrays may already have their
		// full size by then. That is why the failure branch clears all five.
		const bool had = points.resize(vertices) == OK && normals.resize(vertices) == OK && tangents.resize(vertices * 4) == OK && uvs.resize(vertices) == OK && indices.resize(corners) == OK;
		// Arrays that cannot be had hold nothing, so nothing is written.
		if (REPORT_IF(!had)) {
			overflow = true;
			points.clear();
			normals.clear();
			tangents.clear();
			uvs.clear();
			indices.clear();
			return;
		}
		// Set only after every resize has succeeded, since add and triangle check nothing but
		// these before they write.
		vertex_capacity = vertices;
		index_capacity = corners;
		point_w = points.write();
		normal_w = normals.write();
		tangent_w = tangents.write();
		uv_w = uvs.write();
		index_w = indices.write();
	}

	void add(const Vector3 &p_position, const Vector3 &p_normal, float p_tx, float p_ty, float p_tz, const Vector2 &p_uv) {
		// Tested before any write, so a vertex past the count leaves memory alone and only raises
		// the flag.
		if (unlikely(point >= vertex_capacity)) {
			overflow = true;
			return;
		}
		point_w[point] = p_position;
		normal_w[point] = p_normal;
		// Four floats a vertex: the direction, then the sign that gives the binormal its side. The
		// generators choose the direction in which u grows on the surface.
		float *t = &tangent_w[point * 4];
		t[0] = p_tx;
		t[1] = p_ty;
		t[2] = p_tz;
		t[3] = 1.0f;
		uv_w[point] = p_uv;
		point++;
	}

	void triangle(int p_a, int p_b, int p_c) {
		// A triangle goes in whole or not at all, so the stored index count stays a multiple of 3.
		if (unlikely(index + 3 > index_capacity)) {
			overflow = true;
			return;
		}
		index_w[index] = p_a;
		index_w[index + 1] = p_b;
		index_w[index + 2] = p_c;
		index += 3;
	}

	// One vertex per grid position.
	void stitch(int p_prevrow, int p_thisrow, int p_i) {
		// Fills the cell that ends at column p_i with two triangles, so p_i must be at least 1 and
		// the current row must already hold column p_i. With rows starting at 0 and 2 and p_i = 1
		// it adds (0, 1, 2) and (1, 3, 2).
		triangle(p_prevrow + p_i - 1, p_prevrow + p_i, p_thisrow + p_i - 1);
		triangle(p_prevrow + p_i, p_thisrow + p_i, p_thisrow + p_i - 1);
	}

	// Two vertices per grid position, face A's first.
	void stitch_pair(int p_prevrow, int p_thisrow, int p_i) {
		// Column i of face A is at row + 2i and that of face B one later. With rows starting at 0
		// and 4 and p_i = 1, face A gets (0, 2, 4) and (2, 6, 4), face B (1, 3, 5) and (3, 7, 5).
		const int i2 = p_i * 2;
		triangle(p_prevrow + i2 - 2, p_prevrow + i2, p_thisrow + i2 - 2);
		triangle(p_prevrow + i2, p_thisrow + i2, p_thisrow + i2 - 2);
		triangle(p_prevrow + i2 - 1, p_prevrow + i2 + 1, p_thisrow + i2 - 1);
		triangle(p_prevrow + i2 + 1, p_thisrow + i2 + 1, p_thisrow + i2 - 1);
	}

	// Lets go of the writes and trims the arrays to what was added (a
	// cylinder without caps adds less than its count).
	void store(Array &p_arr, bool p_indexed = true) {
		// A PoolVector is locked against resizing while a Write on it lives, so the handles have
		// to go before the trimming below.
		point_w = PoolVector<Vector3>::Write();
		normal_w = PoolVector<Vector3>::Write();
		tangent_w = PoolVector<float>::Write();
		uv_w = PoolVector<Vector2>::Write();
		index_w = PoolVector<int>::Write();
		// Counting back to zero makes the two trims below empty the arrays. If the constructor
		// failed they are empty already and the capacities are 0.
		if (REPORT_IF(overflow)) {
			point = 0;
			index = 0;
		}
		if (point < vertex_capacity) {
			points.resize_shrink(point);
			normals.resize_shrink(point);
			tangents.resize_shrink(point * 4);
			uvs.resize_shrink(point);
		}
		if (index < index_capacity) {
			indices.resize_shrink(index);
		}
		// These slots are written by their Mesh names and read back by their DodazoRuzudu names in
		// _generate_arrays and _update, so the two enumerations must agree on them.
		p_arr[Mesh::ARRAY_VERTEX] = points;
		p_arr[Mesh::ARRAY_NORMAL] = normals;
		p_arr[Mesh::ARRAY_TANGENT] = tangents;
		p_arr[Mesh::ARRAY_TEX_UV] = uvs;
		// Without indices the slot is left unset, and the vertices are then taken three at a time
		// as triangles.
		if (p_indexed) {
			p_arr[Mesh::ARRAY_INDEX] = indices;
		}
	}
};

} // namespace

// One rule for every generator: a count is checked before anything is made
// of it, against the arrays a mesh may have. Below the least it is the
// least; past MAX_SEGMENTS, or where the mesh would pass MAX_VERTICES with
// the other counts as they are, it is refused whole, naming the mesh, and
// the count stays: a file asking for billions of vertices costs nothing.
void PrimitiveMesh::_set_segments(int &r_count, int p_value, int p_least, const char *p_property) {
	// Raising comes first, so a value that is too small is accepted rather than refused: -3 with a
	// least of 1 becomes 1.
	const int value = MAX(p_value, p_least);
	if (value > MAX_SEGMENTS) {
		REPORT_ERROR(shown_resource(this) + ": " + itos(p_value) + " for " + p_property + " is refused; it takes at most " + itos(MAX_SEGMENTS) + ".");
		return;
	}
	// _vertex_count reads the member itself, so the new value has to be in place to be judged.
	// r_count must therefore be the very field that the shape's _vertex_count uses.
	const int old = r_count;
	r_count = value;
	const int64_t vertices = _vertex_count();
	if (vertices > MAX_VERTICES) {
		// Put back before the report, so the object holds a valid count again by then. The calling
		// setter goes on to _request_update and works with the old count.
		r_count = old;
		REPORT_ERROR(shown_resource(this) + ": " + itos(p_value) + " for " + p_property + " is refused; the mesh would have " + itos(vertices) + " vertices, past the " + itos(MAX_VERTICES) + " a primitive mesh may have.");
	}
}

// Returns fresh arrays on each call and touches neither the server nor the box, so
// surface_get_arrays can use it without disturbing the surface in place.
Array PrimitiveMesh::_generate_arrays() const {
	Array arr;
	// Every slot exists from here on, so generators can assign by slot number; those they leave
	// alone stay null and read as empty arrays.
	FAIL_IF_V(arr.resize(DodazoRuzudu::ARRAY_MAX) != OK, Array());
	_create_mesh_array(arr);

	if (flip_faces) {
		PoolVector<Vector3> normals = arr[DodazoRuzudu::ARRAY_NORMAL];
		PoolVector<int> indices = arr[DodazoRuzudu::ARRAY_INDEX];
		// Both arrays must hold something. The quad stores no indices and so comes through as
		// generated.
		if (normals.size() && indices.size()) {
			// Private copies of the arrays: without records for them the
			// mesh gets no arrays rather than unflipped ones.
			PoolVector<Vector3>::Write nw = normals.write();
			PoolVector<int>::Write iw = indices.write();
			if (REPORT_IF(!nw.ptr() || !iw.ptr())) {
				Array none;
				FAIL_IF_V(none.resize(DodazoRuzudu::ARRAY_MAX) != OK, Array());
				return none;
			}
			for (int i = 0; i < normals.size(); i++) {
				// The normals turn along with the winding below; with only one of the two changed,
				// lighting and face culling would disagree about which side is the front.
				nw[i] = -nw[i];
			}
			for (int i = 0; i + 1 < indices.size(); i += 3) {
				// Exchanging two corners of a triangle reverses its winding: (0, 1, 2) becomes (1,
				// 0, 2).
				SWAP(iw[i + 0], iw[i + 1]);
			}
			// Released before the vectors are handed on, so that nothing in arr is still locked
			// for writing.
			nw = PoolVector<Vector3>::Write();
			iw = PoolVector<int>::Write();
			// The writes went into copies of what arr holds, so without these two assignments the
			// flip would be lost.
			arr[DodazoRuzudu::ARRAY_NORMAL] = normals;
			arr[DodazoRuzudu::ARRAY_INDEX] = indices;
		}
	}
	return arr;
}

// Rebuilds box and surface from the current settings and announces the change. It is const because
// const getters start the first generation through it.
void PrimitiveMesh::_update() const {
	Array arr = _generate_arrays();

	PoolVector<Vector3> points = arr[DodazoRuzudu::ARRAY_VERTEX];
	aabb = AABB();
	const int pc = points.size();
	// Without points the old surface stays on the server, the box is already reset, and
	// pending_request is unchanged, so a generation that was pending is tried again at the next
	// getter.
	FAIL_IF(pc == 0);
	{
		PoolVector<Vector3>::Read r = points.read();
		for (int i = 0; i < pc; i++) {
			if (i == 0) {
				// The box starts at the first point, not at the origin. Otherwise a mesh reaching
				// from 1 to 2 on an axis would get a box from 0 to 2.
				aabb.position = r[i];
			} else {
				aabb.expand_to(r[i]);
			}
		}
	}

	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// The old surface goes first, so the new one becomes surface 0, the index used by the
		// getters and by set_material.
		vs->mesh_clear(mesh);
		vs->mesh_add_surface_from_arrays(mesh, (DodazoRuzudu::PrimitiveType)primitive_type, arr, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
		// The material belongs to the surface just replaced, so it has to be set again after every
		// generation.
		vs->mesh_surface_set_material(mesh, 0, material.is_null() ? RID() : material->get_rid());
	}

	// Cleared before the signal: a listener that asks for the RID or the box gets the finished
	// mesh instead of starting another generation.
	pending_request = false;
	clear_cache();
	const_cast<PrimitiveMesh *>(this)->emit_changed();
}

// Runs the first generation once, whichever thread asks first. Others wait at the lock and then
// find nothing pending.
void PrimitiveMesh::_generate_pending() const {
	std::lock_guard<std::recursive_mutex> guard(first_use_lock);
	// Tested again under the lock, because another thread may have finished the work while this
	// one waited. A listener calling back on the same thread gets past the recursive lock and
	// leaves here too.
	if (!pending_request) {
		return;
	}
	// Covers the stretch in which _update has already cleared pending_request but is not done.
	// Getters test both flags, so another thread still goes to the lock and waits for the end.
	generating = true;
	_update();
	generating = false;
}

// Until the first use, setters cost nothing: a mesh given five properties is generated once, with
// the final values. After that each call generates at once.
void PrimitiveMesh::_request_update() {
	if (pending_request) {
		return;
	}
	_update();
}

int PrimitiveMesh::get_surface_count() const {
	if (pending_request || generating) {
		_generate_pending();
	}
	return 1;
}

int PrimitiveMesh::surface_get_array_len(int p_idx) const {
	// The index is checked before anything is generated, so a wrong one does no work. A primitive
	// mesh has surface 0 and no other.
	FAIL_INDEX_V(p_idx, 1, -1);
	if (pending_request || generating) {
		_generate_pending();
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// -1 stands both for a wrong index and for a missing server, so it is not a length to compute
	// with.
	return vs ? vs->mesh_surface_get_array_len(mesh, 0) : -1;
}

int PrimitiveMesh::surface_get_array_index_len(int p_idx) const {
	FAIL_INDEX_V(p_idx, 1, -1);
	if (pending_request || generating) {
		_generate_pending();
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	return vs ? vs->mesh_surface_get_array_index_len(mesh, 0) : -1;
}

// Made again by the generator rather than read back from the server: a
// server that keeps no copy of vertex data (GLES2) has none to give, and
// soft bodies, CSG meshes and the mesh data tool need the arrays. Without a
// server the mesh holds nothing, as before.
Array PrimitiveMesh::surface_get_arrays(int p_surface) const {
	FAIL_INDEX_V(p_surface, 1, Array());
	if (pending_request || generating) {
		_generate_pending();
	}
	return DodazoRuzudu::get_singleton() ? _generate_arrays() : Array();
}

Array PrimitiveMesh::surface_get_blend_shape_arrays(int p_surface) const {
	FAIL_INDEX_V(p_surface, 1, Array());
	if (pending_request || generating) {
		_generate_pending();
	}
	return Array();
}

uint32_t PrimitiveMesh::surface_get_format(int p_idx) const {
	FAIL_INDEX_V(p_idx, 1, 0);
	if (pending_request || generating) {
		_generate_pending();
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	return vs ? vs->mesh_surface_get_format(mesh, 0) : 0;
}

Mesh::PrimitiveType PrimitiveMesh::surface_get_primitive_type(int p_idx) const {
	// Known without the arrays, so asking for it does not start a generation.
	return primitive_type;
}

Ref<Material> PrimitiveMesh::surface_get_material(int p_idx) const {
	FAIL_INDEX_V(p_idx, 1, Ref<Material>());
	// Comes from the member, not from the server, and is therefore right also before the first
	// generation.
	return material;
}

AABB PrimitiveMesh::get_aabb() const {
	if (pending_request || generating) {
		_generate_pending();
	}
	// The box of the generated points. The custom box is kept apart and does not change this
	// result.
	return aabb;
}

RID PrimitiveMesh::get_rid() const {
	if (pending_request || generating) {
		// Whoever takes the RID will draw with it, so the surface has to be there first.
		_generate_pending();
	}
	return mesh;
}

void PrimitiveMesh::set_material(const Ref<Material> &p_material) {
	if (material != p_material) {
		material = p_material;
	}
	// There is no surface 0 on the server yet. _update sets the material when it makes one, and
	// emits the change signal then.
	if (pending_request) {
		return; // Goes with the first generation.
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		vs->mesh_surface_set_material(mesh, 0, material.is_null() ? RID() : material->get_rid());
	}
	emit_changed();
}

Array PrimitiveMesh::get_mesh_arrays() const {
	return surface_get_arrays(0);
}

void PrimitiveMesh::set_custom_aabb(const AABB &p_custom) {
	custom_aabb = p_custom;
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Sent at once, even with a generation pending: the box belongs to the mesh, which exists
		// since the constructor, and not to a surface.
		vs->mesh_set_custom_aabb(mesh, custom_aabb);
	}
	emit_changed();
}

void PrimitiveMesh::set_flip_faces(bool p_enable) {
	flip_faces = p_enable;
	_request_update();
}

void PrimitiveMesh::_bind_methods() {
	// Bound so that it can be called by name, which forces a new generation even when nothing is
	// pending.
	ClassDB::bind_method("_update", &PrimitiveMesh::_update);

	ClassDB::bind_method("set_material", &PrimitiveMesh::set_material);
	ClassDB::bind_method("get_material", &PrimitiveMesh::get_material);

	ClassDB::bind_method("get_mesh_arrays", &PrimitiveMesh::get_mesh_arrays);

	ClassDB::bind_method("set_custom_aabb", &PrimitiveMesh::set_custom_aabb);
	ClassDB::bind_method("get_custom_aabb", &PrimitiveMesh::get_custom_aabb);

	ClassDB::bind_method("set_flip_faces", &PrimitiveMesh::set_flip_faces);
	ClassDB::bind_method("get_flip_faces", &PrimitiveMesh::get_flip_faces);

	// The strings must match the methods bound above, since the property reaches its setter and
	// getter by name.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "custom_aabb", PROPERTY_HINT_NONE, ""), "set_custom_aabb", "get_custom_aabb");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_faces"), "set_flip_faces", "get_flip_faces");
}

PrimitiveMesh::PrimitiveMesh() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		// Only the empty mesh is made here. Filling it needs _create_mesh_array and the counts,
		// and virtual calls from a base constructor would not reach the derived shape.
		mesh = vs->mesh_create();
	}
}

PrimitiveMesh::~PrimitiveMesh() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// The RID is invalid if no server existed at construction, and then there is nothing to free.
	if (vs && mesh.is_valid()) {
		vs->free(mesh);
	}
}

// Cube.

int64_t CubeMesh::_vertex_count() const {
	// n subdivisions give n + 2 grid positions along an edge. With none, each of the six faces has
	// 4 vertices, 24 in all: faces share no vertices because their normals and UVs differ. The
	// 64-bit factors let _set_segments compare totals beyond an int.
	const int64_t w = subdivide_w + 2, h = subdivide_h + 2, d = subdivide_d + 2;
	return 2 * (w * h + d * h + w * d);
}

int64_t CubeMesh::_index_count() const {
	const int64_t w = subdivide_w + 1, h = subdivide_h + 1, d = subdivide_d + 1;
	// Cells, not positions: 6 indices a cell on each of two opposite faces. Without subdivisions
	// that is 12 * 3 = 36.
	return 12 * (w * h + d * h + w * d);
}

void CubeMesh::_create_mesh_array(Array &p_arr) const {
	const float sx = size.x, sy = size.y, sz = size.z;
	const int w = subdivide_w, h = subdivide_h, d = subdivide_d;
	// Each of the three passes below adds two opposite faces at a time, alternating their vertices
	// as stitch_pair expects. The texture is split into three columns and two rows: front, right
	// and back above, left, top and bottom below.
	PrimitiveArrays a(_vertex_count(), _index_count());

	// Front and back.
	int thisrow = a.point;
	// A placeholder: the first row is not stitched, and by the second row prevrow holds a real
	// start. Each pass resets it, so faces of different passes are not joined.
	int prevrow = 0;
	float y = -sy / 2.0f;
	for (int j = 0; j <= h + 1; j++) {
		float x = -sx / 2.0f;
		for (int i = 0; i <= w + 1; i++) {
			// Runs over one third of the texture: with one subdivision the columns get 0, 1/6 and
			// 1/3. v covers half of it in the same way.
			const float u = i / (3.0f * (w + 1.0f));
			const float v = j / (2.0f * (h + 1.0f));
			// y counts up from -sy/2 and is negated here, so rows run from the top edge down, just
			// as v does.
			a.add(Vector3(x, -y, sz / 2.0f), Vector3(0, 0, 1), 1, 0, 0, Vector2(u, v));
			// Seen from behind, the back face has its left edge at +x. Mirroring x keeps the
			// texture readable there and the winding the same as in front, so stitch_pair serves
			// both.
			a.add(Vector3(-x, -y, -sz / 2.0f), Vector3(0, 0, -1), -1, 0, 0, Vector2(TWO_THIRDS + u, v));
			if (i > 0 && j > 0) {
				a.stitch_pair(prevrow, thisrow, i);
			}
			x += sx / (w + 1.0f);
		}
		y += sy / (h + 1.0f);
		// The next row begins where this one ended. Both starts move only after the whole row has
		// been added.
		prevrow = thisrow;
		thisrow = a.point;
	}

	// Right and left.
	y = -sy / 2.0f;
	thisrow = a.point;
	prevrow = 0;
	for (int j = 0; j <= h + 1; j++) {
		float z = -sz / 2.0f;
		for (int i = 0; i <= d + 1; i++) {
			const float u = i / (3.0f * (d + 1.0f));
			const float v = j / (2.0f * (h + 1.0f));
			// Across these faces the column follows z. The two faces run through it in opposite
			// directions, each with its tangent along its own growing u.
			a.add(Vector3(sx / 2.0f, -y, -z), Vector3(1, 0, 0), 0, 0, -1, Vector2(ONE_THIRD + u, v));
			a.add(Vector3(-sx / 2.0f, -y, z), Vector3(-1, 0, 0), 0, 0, 1, Vector2(u, 0.5f + v));
			if (i > 0 && j > 0) {
				a.stitch_pair(prevrow, thisrow, i);
			}
			z += sz / (d + 1.0f);
		}
		y += sy / (h + 1.0f);
		prevrow = thisrow;
		thisrow = a.point;
	}

	// Top and bottom.
	float z = -sz / 2.0f;
	thisrow = a.point;
	prevrow = 0;
	for (int j = 0; j <= d + 1; j++) {
		float x = -sx / 2.0f;
		for (int i = 0; i <= w + 1; i++) {
			const float u = i / (3.0f * (w + 1.0f));
			const float v = j / (2.0f * (d + 1.0f));
			// The top runs from +x to -x and the bottom from -x to +x, so that one winding order
			// faces outwards on both.
			a.add(Vector3(-x, sy / 2.0f, -z), Vector3(0, 1, 0), -1, 0, 0, Vector2(ONE_THIRD + u, 0.5f + v));
			a.add(Vector3(x, -sy / 2.0f, -z), Vector3(0, -1, 0), 1, 0, 0, Vector2(TWO_THIRDS + u, 0.5f + v));
			if (i > 0 && j > 0) {
				a.stitch_pair(prevrow, thisrow, i);
			}
			x += sx / (w + 1.0f);
		}
		z += sz / (d + 1.0f);
		prevrow = thisrow;
		thisrow = a.point;
	}

	a.store(p_arr);
}

void CubeMesh::set_size(const Vector3 &p_size) {
	// Returns before anything is stored, so the old size stays and nothing is generated. Zero and
	// negative sizes are finite and pass.
	FAIL_IF(!_size_is_finite(p_size));
	size = p_size;
	_request_update();
}

void CubeMesh::set_subdivide_width(int p_divisions) {
	// Cubes, prisms and planes may have 0 subdivisions, which means a single cell across the face.
	_set_segments(subdivide_w, p_divisions, 0, "subdivide_width");
	_request_update();
}

void CubeMesh::set_subdivide_height(int p_divisions) {
	_set_segments(subdivide_h, p_divisions, 0, "subdivide_height");
	_request_update();
}

void CubeMesh::set_subdivide_depth(int p_divisions) {
	_set_segments(subdivide_d, p_divisions, 0, "subdivide_depth");
	_request_update();
}

void CubeMesh::_bind_methods() {
	ClassDB::bind_method("set_size", &CubeMesh::set_size);
	ClassDB::bind_method("get_size", &CubeMesh::get_size);
	ClassDB::bind_method("set_subdivide_width", &CubeMesh::set_subdivide_width);
	ClassDB::bind_method("get_subdivide_width", &CubeMesh::get_subdivide_width);
	ClassDB::bind_method("set_subdivide_height", &CubeMesh::set_subdivide_height);
	ClassDB::bind_method("get_subdivide_height", &CubeMesh::get_subdivide_height);
	ClassDB::bind_method("set_subdivide_depth", &CubeMesh::set_subdivide_depth);
	ClassDB::bind_method("get_subdivide_depth", &CubeMesh::get_subdivide_depth);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "size"), "set_size", "get_size");
	// The slider ends at 100, but or_greater lets larger values be typed. The real limits are
	// those of _set_segments.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_width", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_width", "get_subdivide_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_height", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_height", "get_subdivide_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_depth", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_depth", "get_subdivide_depth");
}

// Prism.

int64_t PrismMesh::_vertex_count() const {
	const int64_t w = subdivide_w + 2, h = subdivide_h + 2, d = subdivide_d + 2;
	// Front and back, the two slopes, and one bottom; the top is only a ridge and has no face.
	// Without subdivisions that is 8 + 8 + 4 = 20.
	return 2 * w * h + 2 * d * h + w * d;
}

int64_t PrismMesh::_index_count() const {
	// The front and back's first row meets the ridge: one triangle a cell.
	const int64_t w = subdivide_w + 1, h = subdivide_h + 1, d = subdivide_d + 1;
	// The first row of front and back takes 3 indices a cell on each face, the rows below it 6.
	// Without subdivisions: 6 + 0 + 12 + 6 = 24, or 8 triangles.
	return 6 * w + 12 * w * (h - 1) + 12 * d * h + 6 * w * d;
}

void PrismMesh::_create_mesh_array(Array &p_arr) const {
	const float sx = size.x, sy = size.y, sz = size.z;
	const float t = left_to_right;
	const int w = subdivide_w, h = subdivide_h, d = subdivide_d;
	PrimitiveArrays a(_vertex_count(), _index_count());

	// Front and back, narrowing towards the ridge.
	int thisrow = 0;
	int prevrow = 0;
	float y = -sy / 2.0f;
	for (int j = 0; j <= h + 1; j++) {
		// Goes from 0 at the ridge to 1 at the base; the width of a row is this share of sx.
		const float scale = (y - (-sy / 2.0f)) / sy;
		const float row_width = sx * scale;
		// t places the ridge: 0 above the left edge, 0.5 in the middle, 1 above the right edge,
		// and outside that range it overhangs. With sx = 2, t = 0.5 and scale = 0.5 the row runs
		// from -0.5 to 0.5.
		const float row_start = -sx / 2.0f + t * sx * (1.0f - scale);
		// Moves the shortened row within its third of the texture just as the row is moved in
		// space, so the image is cut to the triangle and not squeezed into it. The back is
		// mirrored and therefore uses 1 - t.
		const float front_offset = (1.0f - scale) * ONE_THIRD * t;
		const float back_offset = (1.0f - scale) * ONE_THIRD * (1.0f - t);
		float x = 0;
		for (int i = 0; i <= w + 1; i++) {
			const float u = i / (3.0f * (w + 1.0f)) * scale;
			const float v = j / (2.0f * (h + 1.0f));
			a.add(Vector3(row_start + x, -y, sz / 2.0f), Vector3(0, 0, 1), 1, 0, 0, Vector2(front_offset + u, v));
			a.add(Vector3(row_start + row_width - x, -y, -sz / 2.0f), Vector3(0, 0, -1), -1, 0, 0, Vector2(TWO_THIRDS + back_offset + u, v));
			if (i > 0 && j == 1) {
				// The row above has collapsed to the ridge: one triangle.
				const int i2 = i * 2;
				// All vertices of the ridge row lie at one point, so the cell's other triangle
				// would have no area. _index_count leaves it out as well.
				a.triangle(prevrow + i2, thisrow + i2, thisrow + i2 - 2);
				a.triangle(prevrow + i2 + 1, thisrow + i2 + 1, thisrow + i2 - 1);
			} else if (i > 0 && j > 0) {
				a.stitch_pair(prevrow, thisrow, i);
			}
			x += scale * sx / (w + 1.0f);
		}
		y += sy / (h + 1.0f);
		prevrow = thisrow;
		thisrow = a.point;
	}

	// Right and left slopes.
	const Vector3 normal_left = Vector3(-sy, t * sx, 0).normalized();
	const Vector3 normal_right = Vector3(sy, (1.0f - t) * sx, 0).normalized();
	y = -sy / 2.0f;
	thisrow = a.point;
	prevrow = 0;
	for (int j = 0; j <= h + 1; j++) {
		const float scale = (y - (-sy / 2.0f)) / sy;
		const float left = -sx / 2.0f + t * sx * (1.0f - scale);
		const float right = left + sx * scale;
		float z = -sz / 2.0f;
		for (int i = 0; i <= d + 1; i++) {
			const float u = i / (3.0f * (d + 1.0f));
			const float v = j / (2.0f * (h + 1.0f));
			// The slopes stay full rectangles, as deep at the ridge as at the base, so they are
			// stitched from their first cells on, unlike front and back.
			a.add(Vector3(right, -y, -z), normal_right, 0, 0, -1, Vector2(ONE_THIRD + u, v));
			a.add(Vector3(left, -y, z), normal_left, 0, 0, 1, Vector2(u, 0.5f + v));
			if (i > 0 && j > 0) {
				a.stitch_pair(prevrow, thisrow, i);
			}
			z += sz / (d + 1.0f);
		}
		y += sy / (h + 1.0f);
		prevrow = thisrow;
		thisrow = a.point;
	}

	// Bottom.
	float z = -sz / 2.0f;
	thisrow = a.point;
	prevrow = 0;
	for (int j = 0; j <= d + 1; j++) {
		float x = -sx / 2.0f;
		for (int i = 0; i <= w + 1; i++) {
			const float u = i / (3.0f * (w + 1.0f));
			const float v = j / (2.0f * (d + 1.0f));
			// A single face, so one vertex per position and the plain stitch.
			a.add(Vector3(x, -sy / 2.0f, -z), Vector3(0, -1, 0), 1, 0, 0, Vector2(TWO_THIRDS + u, 0.5f + v));
			if (i > 0 && j > 0) {
				a.stitch(prevrow, thisrow, i);
			}
			x += sx / (w + 1.0f);
		}
		z += sz / (d + 1.0f);
		prevrow = thisrow;
		thisrow = a.point;
	}

	a.store(p_arr);
}

void PrismMesh::set_left_to_right(float p_left_to_right) {
	// t enters each row's start and both slope normals, so one value that is no number would spoil
	// nearly the whole mesh.
	FAIL_IF(!std::isfinite(p_left_to_right));
	left_to_right = p_left_to_right;
	_request_update();
}

void PrismMesh::set_size(const Vector3 &p_size) {
	FAIL_IF(!_size_is_finite(p_size));
	size = p_size;
	_request_update();
}

void PrismMesh::set_subdivide_width(int p_divisions) {
	_set_segments(subdivide_w, p_divisions, 0, "subdivide_width");
	_request_update();
}

void PrismMesh::set_subdivide_height(int p_divisions) {
	_set_segments(subdivide_h, p_divisions, 0, "subdivide_height");
	_request_update();
}

void PrismMesh::set_subdivide_depth(int p_divisions) {
	_set_segments(subdivide_d, p_divisions, 0, "subdivide_depth");
	_request_update();
}

void PrismMesh::_bind_methods() {
	ClassDB::bind_method("set_left_to_right", &PrismMesh::set_left_to_right);
	ClassDB::bind_method("get_left_to_right", &PrismMesh::get_left_to_right);
	ClassDB::bind_method("set_size", &PrismMesh::set_size);
	ClassDB::bind_method("get_size", &PrismMesh::get_size);
	ClassDB::bind_method("set_subdivide_width", &PrismMesh::set_subdivide_width);
	ClassDB::bind_method("get_subdivide_width", &PrismMesh::get_subdivide_width);
	ClassDB::bind_method("set_subdivide_height", &PrismMesh::set_subdivide_height);
	ClassDB::bind_method("get_subdivide_height", &PrismMesh::get_subdivide_height);
	ClassDB::bind_method("set_subdivide_depth", &PrismMesh::set_subdivide_depth);
	ClassDB::bind_method("get_subdivide_depth", &PrismMesh::get_subdivide_depth);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "left_to_right", PROPERTY_HINT_RANGE, "-2.0,2.0,0.1"), "set_left_to_right", "get_left_to_right");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_width", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_width", "get_subdivide_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_height", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_height", "get_subdivide_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_depth", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_depth", "get_subdivide_depth");
}

// Plane.

int64_t PlaneMesh::_vertex_count() const {
	// The cast widens the first factor, so the product is worked out in 64 bits. An undivided
	// plane has 4 vertices and 6 indices.
	return int64_t(subdivide_w + 2) * (subdivide_d + 2);
}

int64_t PlaneMesh::_index_count() const {
	return int64_t(6) * (subdivide_w + 1) * (subdivide_d + 1);
}

void PlaneMesh::_create_mesh_array(Array &p_arr) const {
	const int w = subdivide_w, d = subdivide_d;
	PrimitiveArrays a(_vertex_count(), _index_count());
	int thisrow = 0;
	int prevrow = 0;
	float z = -size.y / 2.0f;
	for (int j = 0; j <= d + 1; j++) {
		float x = -size.x / 2.0f;
		for (int i = 0; i <= w + 1; i++) {
			const float u = i / (w + 1.0f);
			const float v = j / (d + 1.0f);
			// Position and UV both run backwards, which keeps u growing with x and v with z. A 2
			// by 2 plane starts at (1, 0, 1) with UV (1, 1) and ends at (-1, 0, -1) with UV (0,
			// 0).
			a.add(Vector3(-x, 0, -z), Vector3(0, 1, 0), 1, 0, 0, Vector2(1.0f - u, 1.0f - v));
			if (i > 0 && j > 0) {
				a.stitch(prevrow, thisrow, i);
			}
			x += size.x / (w + 1.0f);
		}
		z += size.y / (d + 1.0f);
		prevrow = thisrow;
		thisrow = a.point;
	}
	a.store(p_arr);
}

void PlaneMesh::set_size(const Size2 &p_size) {
	FAIL_IF(!_size_is_finite(p_size));
	size = p_size;
	_request_update();
}

void PlaneMesh::set_subdivide_width(int p_divisions) {
	_set_segments(subdivide_w, p_divisions, 0, "subdivide_width");
	_request_update();
}

void PlaneMesh::set_subdivide_depth(int p_divisions) {
	_set_segments(subdivide_d, p_divisions, 0, "subdivide_depth");
	_request_update();
}

void PlaneMesh::_bind_methods() {
	ClassDB::bind_method("set_size", &PlaneMesh::set_size);
	ClassDB::bind_method("get_size", &PlaneMesh::get_size);
	ClassDB::bind_method("set_subdivide_width", &PlaneMesh::set_subdivide_width);
	ClassDB::bind_method("get_subdivide_width", &PlaneMesh::get_subdivide_width);
	ClassDB::bind_method("set_subdivide_depth", &PlaneMesh::set_subdivide_depth);
	ClassDB::bind_method("get_subdivide_depth", &PlaneMesh::get_subdivide_depth);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_width", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_width", "get_subdivide_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_depth", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_subdivide_depth", "get_subdivide_depth");
}

// Quad.

int64_t QuadMesh::_vertex_count() const {
	// Two separate triangles with three vertices each; the corners on the shared diagonal are
	// stored twice.
	return 6;
}

int64_t QuadMesh::_index_count() const {
	return 0;
}

void QuadMesh::_create_mesh_array(Array &p_arr) const {
	const float hx = size.x * 0.5f, hy = size.y * 0.5f;
	const Vector3 corners[4] = { Vector3(-hx, -hy, 0), Vector3(-hx, hy, 0), Vector3(hx, hy, 0), Vector3(hx, -hy, 0) };
	const Vector2 uvs[4] = { Vector2(0, 1), Vector2(0, 0), Vector2(1, 0), Vector2(1, 1) };
	// Corners 0 and 2 form the diagonal. Both triangles go round the same way, clockwise seen from
	// +z, where the normal points.
	static const int order[6] = { 0, 1, 2, 0, 2, 3 };
	PrimitiveArrays a(_vertex_count(), _index_count());
	for (int k = 0; k < 6; k++) {
		a.add(corners[order[k]], Vector3(0, 0, 1), 1, 0, 0, uvs[order[k]]);
	}
	// Nothing was added as an index, so no index array is handed over.
	a.store(p_arr, false);
}

void QuadMesh::set_size(const Size2 &p_size) {
	FAIL_IF(!_size_is_finite(p_size));
	size = p_size;
	_request_update();
}

void QuadMesh::_bind_methods() {
	ClassDB::bind_method("set_size", &QuadMesh::set_size);
	ClassDB::bind_method("get_size", &QuadMesh::get_size);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
}

// Sphere.

int64_t SphereMesh::_vertex_count() const {
	// The rings plus one row at each pole. Each row has one vertex more than it has segments,
	// because the seam needs u = 0 and u = 1 at the same place. 4 segments and 1 ring give 3 * 5 =
	// 15.
	return int64_t(rings + 2) * (radial_segments + 1);
}

int64_t SphereMesh::_index_count() const {
	return int64_t(6) * radial_segments * (rings + 1);
}

void SphereMesh::_create_mesh_array(Array &p_arr) const {
	const int n = radial_segments, r = rings;
	// For a sphere, height is the whole extent from pole to pole; for a hemisphere it is the
	// distance from the flat base to the pole.
	const float scale = is_hemisphere ? 1.0f : 0.5f;
	PrimitiveArrays a(_vertex_count(), _index_count());
	int thisrow = 0;
	int prevrow = 0;
	for (int j = 0; j <= r + 1; j++) {
		const float v = j / (r + 1.0f);
		// The share of the radius this row has: 0 at the poles and 1 at the equator, with v as the
		// angle down from the top.
		const float w = std::sin(Math_PI * v);
		const float y = std::cos(Math_PI * v) * height * scale;
		for (int i = 0; i <= n; i++) {
			const float u = i / float(n);
			const float x = std::sin(u * Math_TAU);
			const float z = std::cos(u * Math_TAU);
			if (is_hemisphere && y < 0.0f) {
				// Rows below the equator are pressed onto y = 0 and become the base. Their radius
				// still shrinks with w, so with 3 rings the row at v = 0.75 is a circle of about
				// 0.71 radius and the last row is the centre.
				a.add(Vector3(x * radius * w, 0.0f, z * radius * w), Vector3(0, -1, 0), z, 0, -x, Vector2(u, v));
			} else {
				const Vector3 p(x * radius * w, y, z * radius * w);
				// (z, 0, -x) is the derivative of (sin, 0, cos) and so points in the direction of
				// growing u. At u = 0.25 the point lies on +x and the tangent is -z.
				a.add(p, p.normalized(), z, 0, -x, Vector2(u, v));
			}
			if (i > 0 && j > 0) {
				a.stitch(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = a.point;
	}
	a.store(p_arr);
}

void SphereMesh::set_radius(float p_radius) {
	FAIL_IF(!std::isfinite(p_radius));
	radius = p_radius;
	_request_update();
}

void SphereMesh::set_height(float p_height) {
	FAIL_IF(!std::isfinite(p_height));
	height = p_height;
	_request_update();
}

void SphereMesh::set_radial_segments(int p_segments) {
	// Fewer than 4 are raised to 4, which also keeps the division by n in the generator away from
	// zero.
	_set_segments(radial_segments, p_segments, 4, "radial_segments");
	_request_update();
}

void SphereMesh::set_rings(int p_rings) {
	// At least one ring, since two poles alone would enclose nothing.
	_set_segments(rings, p_rings, 1, "rings");
	_request_update();
}

void SphereMesh::set_is_hemisphere(bool p_is_hemisphere) {
	is_hemisphere = p_is_hemisphere;
	_request_update();
}

void SphereMesh::_bind_methods() {
	ClassDB::bind_method("set_radius", &SphereMesh::set_radius);
	ClassDB::bind_method("get_radius", &SphereMesh::get_radius);
	ClassDB::bind_method("set_height", &SphereMesh::set_height);
	ClassDB::bind_method("get_height", &SphereMesh::get_height);
	ClassDB::bind_method("set_radial_segments", &SphereMesh::set_radial_segments);
	ClassDB::bind_method("get_radial_segments", &SphereMesh::get_radial_segments);
	ClassDB::bind_method("set_rings", &SphereMesh::set_rings);
	ClassDB::bind_method("get_rings", &SphereMesh::get_rings);
	ClassDB::bind_method("set_is_hemisphere", &SphereMesh::set_is_hemisphere);
	ClassDB::bind_method("get_is_hemisphere", &SphereMesh::get_is_hemisphere);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.001,100.0,0.001,or_greater"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "0.001,100.0,0.001,or_greater"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, "1,100,1,or_greater"), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, "1,100,1,or_greater"), "set_rings", "get_rings");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "is_hemisphere"), "set_is_hemisphere", "get_is_hemisphere");
}

// Cylinder.

int64_t CylinderMesh::_vertex_count() const {
	// Both caps whatever the radii, so that a radius set later cannot pass
	// the cap on vertices.
	const int64_t n = radial_segments;
	// A cap is its centre and n + 1 rim vertices. 4 segments and no rings give 2 * 5 + 2 * 6 = 22;
	// with one cap missing, store trims that to 16.
	return (rings + 2) * (n + 1) + 2 * (n + 2);
}

int64_t CylinderMesh::_index_count() const {
	const int64_t n = radial_segments;
	return 6 * n * (rings + 1) + 2 * 3 * n;
}

void CylinderMesh::_create_mesh_array(Array &p_arr) const {
	const int n = radial_segments, r = rings;
	const float tr = top_radius, br = bottom_radius, hh = height;
	PrimitiveArrays a(_vertex_count(), _index_count());

	// Side; its normals stay horizontal also for a cone.
	int thisrow = 0;
	int prevrow = 0;
	for (int j = 0; j <= r + 1; j++) {
		const float v = j / (r + 1.0f);
		// Goes evenly from the top radius at v = 0 to the bottom radius at v = 1. Radii 1 and 3
		// give 2 halfway down.
		const float radius = tr + ((br - tr) * v);
		const float y = hh * 0.5f - hh * v;
		for (int i = 0; i <= n; i++) {
			const float u = i / float(n);
			const float x = std::sin(u * Math_TAU);
			const float z = std::cos(u * Math_TAU);
			// The side takes the upper half of the texture; the caps share the lower half, the top
			// one on the left and the bottom one on the right.
			a.add(Vector3(x * radius, y, z * radius), Vector3(x, 0, z), z, 0, -x, Vector2(u, v * 0.5f));
			if (i > 0 && j > 0) {
				a.stitch(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = a.point;
	}

	// With a radius of 0 the side itself closes to a point and needs no cap.
	if (tr > 0.0f) {
		const float y = hh * 0.5f;
		thisrow = a.point;
		// The rim repeats positions of the side's edge, but with vertical normals and other UVs,
		// so its vertices cannot be shared. thisrow keeps the index of the centre.
		a.add(Vector3(0, y, 0), Vector3(0, 1, 0), 1, 0, 0, Vector2(0.25f, 0.75f));
		for (int i = 0; i <= n; i++) {
			const float r_i = i / float(n);
			const float x = std::sin(r_i * Math_TAU);
			const float z = std::cos(r_i * Math_TAU);
			a.add(Vector3(x * tr, y, z * tr), Vector3(0, 1, 0), 1, 0, 0, Vector2((x + 1.0f) * 0.25f, (z + 1.0f) * 0.25f + 0.5f));
			if (i > 0) {
				// a.point - 1 is the rim vertex just added and a.point - 2 the one before it;
				// together with the centre they make one slice.
				a.triangle(thisrow, a.point - 1, a.point - 2);
			}
		}
	}

	if (br > 0.0f) {
		const float y = hh * -0.5f;
		thisrow = a.point;
		a.add(Vector3(0, y, 0), Vector3(0, -1, 0), 1, 0, 0, Vector2(0.75f, 0.75f));
		for (int i = 0; i <= n; i++) {
			const float r_i = i / float(n);
			const float x = std::sin(r_i * Math_TAU);
			const float z = std::cos(r_i * Math_TAU);
			a.add(Vector3(x * br, y, z * br), Vector3(0, -1, 0), 1, 0, 0, Vector2((x + 1.0f) * 0.25f + 0.5f, 1.0f - ((z + 1.0f) * 0.25f)));
			if (i > 0) {
				// The rim runs round in the same direction as above but is seen from below, so the
				// last two corners change places.
				a.triangle(thisrow, a.point - 2, a.point - 1);
			}
		}
	}

	a.store(p_arr);
}

void CylinderMesh::set_top_radius(float p_radius) {
	FAIL_IF(!std::isfinite(p_radius));
	top_radius = p_radius;
	_request_update();
}

void CylinderMesh::set_bottom_radius(float p_radius) {
	FAIL_IF(!std::isfinite(p_radius));
	bottom_radius = p_radius;
	_request_update();
}

void CylinderMesh::set_height(float p_height) {
	FAIL_IF(!std::isfinite(p_height));
	height = p_height;
	_request_update();
}

void CylinderMesh::set_radial_segments(int p_segments) {
	_set_segments(radial_segments, p_segments, 4, "radial_segments");
	_request_update();
}

void CylinderMesh::set_rings(int p_rings) {
	// No rings are needed here: the top and bottom rows already make a closed side.
	_set_segments(rings, p_rings, 0, "rings");
	_request_update();
}

void CylinderMesh::_bind_methods() {
	ClassDB::bind_method("set_top_radius", &CylinderMesh::set_top_radius);
	ClassDB::bind_method("get_top_radius", &CylinderMesh::get_top_radius);
	ClassDB::bind_method("set_bottom_radius", &CylinderMesh::set_bottom_radius);
	ClassDB::bind_method("get_bottom_radius", &CylinderMesh::get_bottom_radius);
	ClassDB::bind_method("set_height", &CylinderMesh::set_height);
	ClassDB::bind_method("get_height", &CylinderMesh::get_height);
	ClassDB::bind_method("set_radial_segments", &CylinderMesh::set_radial_segments);
	ClassDB::bind_method("get_radial_segments", &CylinderMesh::get_radial_segments);
	ClassDB::bind_method("set_rings", &CylinderMesh::set_rings);
	ClassDB::bind_method("get_rings", &CylinderMesh::get_rings);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "top_radius", PROPERTY_HINT_RANGE, "0.001,100.0,0.001,or_greater"), "set_top_radius", "get_top_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bottom_radius", PROPERTY_HINT_RANGE, "0.001,100.0,0.001,or_greater"), "set_bottom_radius", "get_bottom_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "0.001,100.0,0.001,or_greater"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, "1,100,1,or_greater"), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, "1,100,1,or_greater"), "set_rings", "get_rings");
}

// Capsule.

int64_t CapsuleMesh::_vertex_count() const {
	// Three sections of rings + 2 rows each. The rows where sections meet are stored twice, as
	// each section starts its own grid. 4 segments and 1 ring give 3 * 3 * 5 = 45.
	return int64_t(3) * (rings + 2) * (radial_segments + 1);
}

int64_t CapsuleMesh::_index_count() const {
	return int64_t(18) * radial_segments * (rings + 1);
}

void CapsuleMesh::_create_mesh_array(Array &p_arr) const {
	const int n = radial_segments, r = rings;
	// The capsule's axis is z. With radius 1 and mid_height 2 the sections run from 2 to 1, from 1
	// to -1 and from -1 to -2, and each takes one third of the texture's height.
	PrimitiveArrays a(_vertex_count(), _index_count());

	// Top hemisphere.
	int thisrow = 0;
	int prevrow = 0;
	for (int j = 0; j <= r + 1; j++) {
		const float v = j / (r + 1.0f);
		// A quarter turn over the section: w grows from 0 at the pole to 1 where the middle
		// begins, while z falls from radius to 0.
		const float w = std::sin(0.5 * Math_PI * v);
		const float z = radius * std::cos(0.5 * Math_PI * v);
		for (int i = 0; i <= n; i++) {
			const float u = i / float(n);
			const float x = std::sin(u * Math_TAU);
			const float y = -std::cos(u * Math_TAU);
			const Vector3 p(x * radius * w, y * radius * w, z);
			// The normal comes from p before the shift, as the hemisphere's own centre is the
			// origin at that point. Taken after the shift it would lean towards the axis.
			a.add(p + Vector3(0, 0, 0.5f * mid_height), p.normalized(), -y, x, 0, Vector2(u, v * ONE_THIRD));
			if (i > 0 && j > 0) {
				a.stitch(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = a.point;
	}

	// Middle.
	thisrow = a.point;
	prevrow = 0;
	for (int j = 0; j <= r + 1; j++) {
		const float v = j / (r + 1.0f);
		const float z = mid_height * 0.5f - mid_height * v;
		for (int i = 0; i <= n; i++) {
			const float u = i / float(n);
			const float x = std::sin(u * Math_TAU);
			const float y = -std::cos(u * Math_TAU);
			// The normals have no z part, which matches those of the hemispheres at both joins, so
			// the shading runs on without an edge.
			a.add(Vector3(x * radius, y * radius, z), Vector3(x, y, 0), -y, x, 0, Vector2(u, (v + 1.0f) * ONE_THIRD));
			if (i > 0 && j > 0) {
				a.stitch(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = a.point;
	}

	// Bottom hemisphere.
	thisrow = a.point;
	prevrow = 0;
	for (int j = 0; j <= r + 1; j++) {
		// Continues the quarter turn of the top from 1 to 2: w falls from 1 to 0 and z from 0 to
		// -radius. The UV line takes the 1 off again.
		const float v = j / (r + 1.0f) + 1.0f;
		const float w = std::sin(0.5 * Math_PI * v);
		const float z = radius * std::cos(0.5 * Math_PI * v);
		for (int i = 0; i <= n; i++) {
			const float u = i / float(n);
			const float x = std::sin(u * Math_TAU);
			const float y = -std::cos(u * Math_TAU);
			const Vector3 p(x * radius * w, y * radius * w, z);
			a.add(p + Vector3(0, 0, -0.5f * mid_height), p.normalized(), -y, x, 0, Vector2(u, (v - 1.0f) * ONE_THIRD + TWO_THIRDS));
			if (i > 0 && j > 0) {
				a.stitch(prevrow, thisrow, i);
			}
		}
		prevrow = thisrow;
		thisrow = a.point;
	}

	a.store(p_arr);
}

void CapsuleMesh::set_radius(float p_radius) {
	FAIL_IF(!std::isfinite(p_radius));
	radius = p_radius;
	_request_update();
}

void CapsuleMesh::set_mid_height(float p_mid_height) {
	// Zero passes, and the middle section then has no height, leaving the two hemispheres joined
	// as a sphere.
	FAIL_IF(!std::isfinite(p_mid_height));
	mid_height = p_mid_height;
	_request_update();
}

void CapsuleMesh::set_radial_segments(int p_segments) {
	_set_segments(radial_segments, p_segments, 4, "radial_segments");
	_request_update();
}

void CapsuleMesh::set_rings(int p_rings) {
	_set_segments(rings, p_rings, 1, "rings");
	_request_update();
}

void CapsuleMesh::_bind_methods() {
	ClassDB::bind_method("set_radius", &CapsuleMesh::set_radius);
	ClassDB::bind_method("get_radius", &CapsuleMesh::get_radius);
	ClassDB::bind_method("set_mid_height", &CapsuleMesh::set_mid_height);
	ClassDB::bind_method("get_mid_height", &CapsuleMesh::get_mid_height);
	ClassDB::bind_method("set_radial_segments", &CapsuleMesh::set_radial_segments);
	ClassDB::bind_method("get_radial_segments", &CapsuleMesh::get_radial_segments);
	ClassDB::bind_method("set_rings", &CapsuleMesh::set_rings);
	ClassDB::bind_method("get_rings", &CapsuleMesh::get_rings);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.001,100.0,0.001,or_greater"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mid_height", PROPERTY_HINT_RANGE, "0.001,100.0,0.001,or_greater"), "set_mid_height", "get_mid_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, "1,100,1,or_greater"), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, "1,100,1,or_greater"), "set_rings", "get_rings");
}
