/*
 * Derives triangle meshes, collision shapes, an outline and debug geometry from whatever surfaces
 * a concrete mesh reports through its virtual methods. Triangle-list surfaces are flattened into
 * one cached TriangleMesh, and the face list, the concave shape and both debug outputs are read
 * from that. The convex shape and the outline go back to the surface arrays instead, so they
 * neither use nor fill the cache. Two fields hold state between calls, the triangle mesh and the
 * debug lines, and both stay as built until clear_cache() empties them.
 */
#include "scene/resources/mesh.h"

#include "core/class_db.h"
#include "core/map.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/material.h"
#include "servers/visual_server.h"

bool (*array_mesh_lightmap_unwrap_callback)(float p_texel_size, const float *p_vertices, const float *p_normals, int p_vertex_count, const int *p_indices, const int *p_face_materials, int p_index_count, float **r_uv, int **r_vertex, int *r_vertex_count, int **r_index, int *r_index_count, int *r_size_hint_x, int *r_size_hint_y) = nullptr;

// Format bits that make a surface one a soft body may rewrite in place: the
// dynamic buffer, with positions and normals whole.
static const uint32_t SOFTBODY_FORMAT_MASK = Mesh::ARRAY_FLAG_USE_DYNAMIC_UPDATE | Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL;

// Masking and comparing with the dynamic bit alone tests three things at once: dynamic must be set
// and both compression bits clear. Dynamic combined with ARRAY_COMPRESS_DEFAULT therefore answers
// false, because the default includes ARRAY_COMPRESS_NORMAL.
bool Mesh::surface_is_softbody_friendly(int p_idx) const {
	return (surface_get_format(p_idx) & SOFTBODY_FORMAT_MASK) == ARRAY_FLAG_USE_DYNAMIC_UPDATE;
}

// Works in two passes over the triangle-list surfaces: the first adds up their corners so the
// buffer is sized once, the second copies a position for each corner. A null result is not
// remembered, so the next call counts again.
Ref<TriangleMesh> Mesh::generate_triangle_mesh() const {
	if (triangle_mesh.is_valid()) {
		return triangle_mesh;
	}

	int corners = 0;
	for (int s = 0; s < get_surface_count(); s++) {
		if (surface_get_primitive_type(s) != PRIMITIVE_TRIANGLES) {
			continue;
		}
		// An indexed surface contributes one corner per index, any other one per vertex: a quad
		// with 4 vertices and 6 indices counts as 6.
		corners += (surface_get_format(s) & ARRAY_FORMAT_INDEX) ? surface_get_array_index_len(s) : surface_get_array_len(s);
	}
	if (corners <= 0 || corners % 3 != 0) {
		return triangle_mesh;
	}

	// The surface interface is trusted for its counts, but an index past the
	// positions (or a short array) is read as the origin rather than outside.
	PoolVector<Vector3> faces;
	FAIL_IF_V(faces.resize(corners) != OK, Ref<TriangleMesh>());
	int at = 0;
	{
		PoolVector<Vector3>::Write w = faces.write();
		// The bound on at keeps writes inside the buffer even if the arrays turn out longer than
		// the lengths counted above.
		for (int s = 0; s < get_surface_count() && at < corners; s++) {
			if (surface_get_primitive_type(s) != PRIMITIVE_TRIANGLES) {
				continue;
			}
			const Array arrays = surface_get_arrays(s);
			if (arrays.size() != ARRAY_MAX) {
				continue;
			}
			const PoolVector<Vector3> positions = arrays[ARRAY_VERTEX];
			const int vertex_count = positions.size();
			PoolVector<Vector3>::Read v = positions.read();
			if (surface_get_format(s) & ARRAY_FORMAT_INDEX) {
				const PoolVector<int> indices = arrays[ARRAY_INDEX];
				const int count = MIN(indices.size(), corners - at);
				PoolVector<int>::Read ix = indices.read();
				for (int k = 0; k < count; k++) {
					const int index = ix[k];
					w[at++] = (index >= 0 && index < vertex_count) ? v[index] : Vector3();
				}
			} else {
				const int count = MIN(vertex_count, corners - at);
				for (int k = 0; k < count; k++) {
					w[at++] = v[k];
				}
			}
		}
		// Arrays shorter than counted leave slots unwritten. They become the origin: with 12
		// corners counted and 9 copied, slots 9 to 11 form one triangle of zero area.
		for (; at < corners; at++) {
			w[at] = Vector3();
		}
	}

	triangle_mesh = Ref<TriangleMesh>(memnew(TriangleMesh));
	triangle_mesh->create(faces);
	return triangle_mesh;
}

PoolVector<Face3> Mesh::get_faces() const {
	Ref<TriangleMesh> tm = generate_triangle_mesh();
	if (tm.is_valid()) {
		return tm->get_faces();
	}
	return PoolVector<Face3>();
}

// A mesh without faces gives null here, whereas create_convex_shape() still returns a shape, built
// from no points.
Ref<Shape> Mesh::create_trimesh_shape() const {
	const PoolVector<Face3> faces = get_faces();
	if (faces.size() == 0) {
		return Ref<Shape>();
	}
	PoolVector<Vector3> corners;
	FAIL_IF_V(corners.resize(faces.size() * 3) != OK, Ref<Shape>());
	{
		PoolVector<Vector3>::Write w = corners.write();
		PoolVector<Face3>::Read r = faces.read();
		for (int i = 0; i < corners.size(); i++) {
			// Corner i belongs to face i / 3 and is its vertex i % 3, so corner 7 is vertex 1 of
			// face 2.
			w[i] = r[i / 3].vertex[i % 3];
		}
	}
	Ref<ConcavePolygonShape> shape = memnew(ConcavePolygonShape);
	shape->set_faces(corners);
	return shape;
}

// Primitive types are not filtered: the vertices of line and point surfaces join the hull's points
// too. Indices play no part.
Ref<Shape> Mesh::create_convex_shape() const {
	PoolVector<Vector3> points;
	for (int s = 0; s < get_surface_count(); s++) {
		const Array arrays = surface_get_arrays(s);
		if (arrays.size() != ARRAY_MAX) {
			continue;
		}
		points.append_array(PoolVector<Vector3>(arrays[ARRAY_VERTEX]));
	}
	Ref<ConvexPolygonShape> shape = memnew(ConvexPolygonShape);
	shape->set_points(points);
	return shape;
}

// Joins one attribute array of a later surface onto the merged one; an empty
// side makes the merged entry nil.
template <class T>
static Variant _join_arrays(const Variant &p_merged, const Variant &p_more) {
	PoolVector<T> merged = p_merged;
	const PoolVector<T> more = p_more;
	if (merged.size() == 0 || more.size() == 0) {
		return Variant();
	}
	merged.append_array(more);
	return merged;
}

// Runs in four steps: merge the triangle surfaces into one array set, weld a normal for each
// position, push the vertices out, then reverse the winding. The order matters, since the normals
// are looked up by the unmoved positions.
Ref<Mesh> Mesh::create_outline(float p_margin) const {
	Array arrays;
	int index_offset = 0;
	for (int s = 0; s < get_surface_count(); s++) {
		if (surface_get_primitive_type(s) != PRIMITIVE_TRIANGLES) {
			continue;
		}
		const Array a = surface_get_arrays(s);
		if (a.size() != ARRAY_MAX) {
			continue;
		}
		if (arrays.size() == 0) {
			// The first usable surface becomes the base of the merge. It is duplicated because its
			// slots are replaced below.
			arrays = a.duplicate();
			index_offset += PoolVector<Vector3>(arrays[ARRAY_VERTEX]).size();
			continue;
		}
		int vertex_count = 0;
		for (int j = 0; j < arrays.size(); j++) {
			// An attribute that either side lacks is dropped from the whole outline. Keeping it
			// would leave, say, 4 colours for 7 vertices once surfaces of 4 and 3 vertices are
			// joined.
			if (arrays[j].get_type() == Variant::NIL || a[j].get_type() == Variant::NIL) {
				arrays[j] = Variant();
				continue;
			}
			switch (j) {
				case ARRAY_VERTEX:
					// Remembered for the index case, which comes later in the same pass because
					// ARRAY_INDEX is the last slot.
					vertex_count = PoolVector<Vector3>(a[j]).size();
					arrays[j] = _join_arrays<Vector3>(arrays[j], a[j]);
					break;
				case ARRAY_NORMAL:
					arrays[j] = _join_arrays<Vector3>(arrays[j], a[j]);
					break;
				case ARRAY_TANGENT:
				case ARRAY_BONES:
				case ARRAY_WEIGHTS:
					arrays[j] = _join_arrays<real_t>(arrays[j], a[j]);
					break;
				case ARRAY_COLOR:
					arrays[j] = _join_arrays<Color>(arrays[j], a[j]);
					break;
				case ARRAY_TEX_UV:
				case ARRAY_TEX_UV2:
					arrays[j] = _join_arrays<Vector2>(arrays[j], a[j]);
					break;
				case ARRAY_INDEX: {
					PoolVector<int> merged = arrays[j];
					PoolVector<int> more = a[j];
					if (merged.size() == 0 || more.size() == 0) {
						arrays[j] = Variant();
						break;
					}
					{
						PoolVector<int>::Write w = more.write();
						FAIL_IF_V(!w.ptr(), Ref<Mesh>());
						for (int k = 0; k < more.size(); k++) {
							// Indices of a later surface count from its own first vertex, so they
							// move past the vertices merged before it. After a surface of 4
							// vertices, 0, 1, 2 become 4, 5, 6; with 3 vertices added, the offset
							// for the next surface is then 7.
							w[k] += index_offset;
						}
					}
					merged.append_array(more);
					arrays[j] = merged;
					index_offset += vertex_count;
				} break;
				default:
					break;
			}
		}
	}

	// The merged set is still empty when no triangle surface supplied a full set of arrays.
	FAIL_IF_V(arrays.size() != ARRAY_MAX, Ref<ArrayMesh>());

	PoolVector<Vector3> vertices = arrays[ARRAY_VERTEX];
	const int vc = vertices.size();
	FAIL_IF_V(!vc, Ref<ArrayMesh>());
	PoolVector<int> indices = arrays[ARRAY_INDEX];
	const bool has_indices = indices.size() > 0;
	const int corner_count = has_indices ? indices.size() : vc;

	// Normals welded by exact position; only whole triangles count, and an
	// index outside the positions leaves its triangle out.
	Map<Vector3, Vector3> normals;
	{
		PoolVector<Vector3>::Read v = vertices.read();
		PoolVector<int>::Read ix = indices.read();
		for (int c = 0; c + 2 < corner_count; c += 3) {
			Vector3 t[3];
			bool inside = true;
			for (int k = 0; k < 3; k++) {
				const int at = has_indices ? ix[c + k] : c + k;
				if (at < 0 || at >= vc) {
					inside = false;
					break;
				}
				t[k] = v[at];
			}
			if (!inside) {
				continue;
			}
			// The operand order makes the normal point to the side from which the corners run
			// clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1). A triangle of zero area keeps a
			// zero normal, which also avoids dividing by zero.
			Vector3 n = (t[0] - t[2]).cross(t[0] - t[1]);
			n = n.length() == 0 ? Vector3() : n / n.length();
			for (int k = 0; k < 3; k++) {
				Map<Vector3, Vector3>::Element *E = normals.find(t[k]);
				if (!E) {
					normals[t[k]] = n;
				} else {
					// Weighting by 1 - d stops coplanar triangles from pulling the sum their way.
					// A repeated normal has d = 1 and adds nothing; with (0,0,1) stored, (1,0,0)
					// has d = 0 and is added whole, giving (1,0,1) before normalizing.
					const float d = n.dot(E->get());
					if (d < 1) {
						E->get() += n * (1 - d);
					}
				}
			}
		}
	}
	for (Map<Vector3, Vector3>::Element *E = normals.front(); E; E = E->next()) {
		E->get().normalize();
	}

	{
		PoolVector<Vector3>::Write w = vertices.write();
		FAIL_IF_V(!w.ptr(), Ref<ArrayMesh>());
		for (int k = 0; k < vc; k++) {
			// The lookup needs the original position, which w[k] still holds because each vertex
			// is moved only after its own lookup. Vertices at the same position find the same
			// normal and so stay together. One that no counted triangle touches has no entry and
			// does not move.
			Map<Vector3, Vector3>::Element *E = normals.find(w[k]);
			CONTINUE_IF(!E);
			w[k] += E->get() * p_margin;
		}
	}
	// The moved positions are in a local vector, so they have to be stored back into the slot.
	arrays[ARRAY_VERTEX] = vertices;

	// Inside out: the second and third corner of each whole triangle swap; a
	// trailing part of a triangle is dropped.
	if (has_indices) {
		{
			PoolVector<int>::Write w = indices.write();
			FAIL_IF_V(!w.ptr(), Ref<ArrayMesh>());
			for (int c = 0; c + 2 < corner_count; c += 3) {
				SWAP(w[c + 1], w[c + 2]);
			}
		}
		if (corner_count % 3) {
			FAIL_IF_V(indices.resize(corner_count - corner_count % 3) != OK, Ref<Mesh>());
		}
	} else {
		// Without indices the reversed order is written as a new index array, leaving the vertices
		// in place. For 7 vertices it holds 0, 2, 1, 3, 5, 4, and the last vertex goes unused.
		FAIL_IF_V(indices.resize(vc - vc % 3) != OK, Ref<ArrayMesh>());
		PoolVector<int>::Write w = indices.write();
		for (int c = 0; c + 2 < vc; c += 3) {
			w[c + 0] = c + 0;
			w[c + 1] = c + 2;
			w[c + 2] = c + 1;
		}
	}
	arrays[ARRAY_INDEX] = indices;

	Ref<ArrayMesh> outline = memnew(ArrayMesh);
	outline->add_surface_from_arrays(PRIMITIVE_TRIANGLES, arrays, Array(), ARRAY_COMPRESS_DEFAULT);
	return outline;
}

// Turns each triangle into three separate segments, six points in all, so an edge shared by two
// triangles appears twice. Triangle 1 fills points 6 to 11. When there is no triangle mesh,
// r_lines keeps what the caller had in it.
void Mesh::generate_debug_mesh_lines(Vector<Vector3> &r_lines) {
	if (debug_lines.size() > 0) {
		r_lines = debug_lines;
		return;
	}
	Ref<TriangleMesh> tm = generate_triangle_mesh();
	if (tm.is_null()) {
		return;
	}
	PoolVector<int> indices;
	tm->get_indices(&indices);
	const PoolVector<Vector3> vertices = tm->get_vertices();
	const int triangles = tm->get_triangles().size();
	FAIL_IF(debug_lines.resize(triangles * 6) != OK);
	PoolVector<int>::Read ix = indices.read();
	PoolVector<Vector3>::Read v = vertices.read();
	for (int t = 0; t < triangles; t++) {
		const int i0 = ix[t * 3 + 0], i1 = ix[t * 3 + 1], i2 = ix[t * 3 + 2];
		debug_lines.write_proxy[t * 6 + 0] = v[i0];
		debug_lines.write_proxy[t * 6 + 1] = v[i1];
		debug_lines.write_proxy[t * 6 + 2] = v[i1];
		debug_lines.write_proxy[t * 6 + 3] = v[i2];
		debug_lines.write_proxy[t * 6 + 4] = v[i2];
		debug_lines.write_proxy[t * 6 + 5] = v[i0];
	}
	r_lines = debug_lines;
}

// Fills r_points with the triangle mesh's vertex positions, not with index numbers. Unlike the
// lines, the points are copied afresh on each call.
void Mesh::generate_debug_mesh_indices(Vector<Vector3> &r_points) {
	Ref<TriangleMesh> tm = generate_triangle_mesh();
	if (tm.is_null()) {
		return;
	}
	const PoolVector<Vector3> vertices = tm->get_vertices();
	FAIL_IF(r_points.resize(vertices.size()) != OK);
	PoolVector<Vector3>::Read v = vertices.read();
	for (int i = 0; i < vertices.size(); i++) {
		r_points.write_proxy[i] = v[i];
	}
}

// Both caches go together because the lines are derived from the triangle mesh. A caller still
// holding a Ref to the old TriangleMesh keeps it alive.
void Mesh::clear_cache() const {
	triangle_mesh.unref();
	debug_lines.clear();
}

// The strings are the names scripts use, so changing one breaks the scripts that call it. The
// accessors are bound ahead of the property that refers to them by name.
void Mesh::_bind_methods() {
	ClassDB::bind_method("set_lightmap_size_hint", &Mesh::set_lightmap_size_hint);
	ClassDB::bind_method("get_lightmap_size_hint", &Mesh::get_lightmap_size_hint);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "lightmap_size_hint"), "set_lightmap_size_hint", "get_lightmap_size_hint");

	ClassDB::bind_method("get_surface_count", &Mesh::get_surface_count);
	ClassDB::bind_method("surface_get_arrays", &Mesh::surface_get_arrays);
	ClassDB::bind_method("surface_get_blend_shape_arrays", &Mesh::surface_get_blend_shape_arrays);
	ClassDB::bind_method("surface_get_material", &Mesh::surface_get_material);

	BIND_ENUM_CONSTANT(PRIMITIVE_POINTS);
	BIND_ENUM_CONSTANT(PRIMITIVE_LINES);
	BIND_ENUM_CONSTANT(PRIMITIVE_LINE_STRIP);
	BIND_ENUM_CONSTANT(PRIMITIVE_LINE_LOOP);
	BIND_ENUM_CONSTANT(PRIMITIVE_TRIANGLES);
	BIND_ENUM_CONSTANT(PRIMITIVE_TRIANGLE_STRIP);
	BIND_ENUM_CONSTANT(PRIMITIVE_TRIANGLE_FAN);

	BIND_ENUM_CONSTANT(BLEND_SHAPE_MODE_NORMALIZED);
	BIND_ENUM_CONSTANT(BLEND_SHAPE_MODE_RELATIVE);

	BIND_ENUM_CONSTANT(ARRAY_FORMAT_VERTEX);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_NORMAL);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_TANGENT);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_COLOR);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_TEX_UV);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_TEX_UV2);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_BONES);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_WEIGHTS);
	BIND_ENUM_CONSTANT(ARRAY_FORMAT_INDEX);

	// A shift rather than a flag: its value is 9, the first bit after the nine format bits, which
	// makes ARRAY_COMPRESS_VERTEX 1 << 9, or 512.
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_BASE);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_VERTEX);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_NORMAL);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_TANGENT);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_COLOR);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_TEX_UV);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_TEX_UV2);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_BONES);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_WEIGHTS);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_INDEX);

	BIND_ENUM_CONSTANT(ARRAY_FLAG_USE_2D_VERTICES);
	BIND_ENUM_CONSTANT(ARRAY_FLAG_USE_16_BIT_BONES);
	BIND_ENUM_CONSTANT(ARRAY_COMPRESS_DEFAULT);

	// These are slot positions in a surface's array set, while the ARRAY_FORMAT_ values are the
	// matching bits: ARRAY_INDEX is 8 and ARRAY_FORMAT_INDEX is 1 << 8, or 256.
	BIND_ENUM_CONSTANT(ARRAY_VERTEX);
	BIND_ENUM_CONSTANT(ARRAY_NORMAL);
	BIND_ENUM_CONSTANT(ARRAY_TANGENT);
	BIND_ENUM_CONSTANT(ARRAY_COLOR);
	BIND_ENUM_CONSTANT(ARRAY_TEX_UV);
	BIND_ENUM_CONSTANT(ARRAY_TEX_UV2);
	BIND_ENUM_CONSTANT(ARRAY_BONES);
	BIND_ENUM_CONSTANT(ARRAY_WEIGHTS);
	BIND_ENUM_CONSTANT(ARRAY_INDEX);
	BIND_ENUM_CONSTANT(ARRAY_MAX);
}
