#include "scene/resources/mesh_data_tool.h"

#include "core/class_db.h"
#include "core/map.h"
#include "scene/resources/material.h"

namespace {

// The two ends of an edge, the lower first; ordered by the first, then the
// second.
struct EdgeKey {
	int a = 0;
	int b = 0;
	bool operator<(const EdgeKey &p_other) const { return a != p_other.a ? a < p_other.a : b < p_other.b; }
};

} // namespace

void MeshDataTool::clear() {
	vertices.clear();
	edges.clear();
	faces.clear();
	material = Ref<Material>();
	format = 0;
}

// Reads p_slot as an array of the type T when it holds at least p_needed
// elements; a shorter one is reported and read as absent.
template <class T>
static PoolVector<T> _surface_array(const Array &p_arrays, int p_slot, int p_needed) {
	if (p_arrays[p_slot].get_type() == Variant::NIL) {
		return PoolVector<T>();
	}
	PoolVector<T> array = p_arrays[p_slot];
	if (array.size() == 0) {
		return array;
	}
	FAIL_IF_V(array.size() < p_needed, PoolVector<T>());
	return array;
}

Error MeshDataTool::create_from_surface(const Ref<ArrayMesh> &p_mesh, int p_surface) {
	FAIL_IF_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_mesh->surface_get_primitive_type(p_surface) != Mesh::PRIMITIVE_TRIANGLES, ERR_INVALID_PARAMETER);

	const Array arrays = p_mesh->surface_get_arrays(p_surface);
	FAIL_IF_V(arrays.empty(), ERR_INVALID_PARAMETER);

	const PoolVector<Vector3> varray = arrays[Mesh::ARRAY_VERTEX];
	const int vcount = varray.size();
	FAIL_IF_V(vcount == 0, ERR_INVALID_PARAMETER);

	clear();
	format = p_mesh->surface_get_format(p_surface);
	material = p_mesh->surface_get_material(p_surface);

	const PoolVector<Vector3> narray = _surface_array<Vector3>(arrays, Mesh::ARRAY_NORMAL, vcount);
	const PoolVector<real_t> tarray = _surface_array<real_t>(arrays, Mesh::ARRAY_TANGENT, vcount * 4);
	const PoolVector<Vector2> uvarray = _surface_array<Vector2>(arrays, Mesh::ARRAY_TEX_UV, vcount);
	const PoolVector<Vector2> uv2array = _surface_array<Vector2>(arrays, Mesh::ARRAY_TEX_UV2, vcount);
	const PoolVector<Color> carray = _surface_array<Color>(arrays, Mesh::ARRAY_COLOR, vcount);
	const PoolVector<int> barray = _surface_array<int>(arrays, Mesh::ARRAY_BONES, vcount * 4);
	const PoolVector<real_t> warray = _surface_array<real_t>(arrays, Mesh::ARRAY_WEIGHTS, vcount * 4);

	PoolVector<Vector3>::Read vr = varray.read();
	PoolVector<Vector3>::Read nr = narray.read();
	PoolVector<real_t>::Read ta = tarray.read();
	PoolVector<Vector2>::Read uv = uvarray.read();
	PoolVector<Vector2>::Read uv2 = uv2array.read();
	PoolVector<Color>::Read col = carray.read();
	PoolVector<int>::Read bo = barray.read();
	PoolVector<real_t>::Read we = warray.read();

	FAIL_IF_V(vertices.resize(vcount) != OK, ERR_OUT_OF_MEMORY);
	for (int i = 0; i < vcount; i++) {
		Vertex v;
		v.vertex = vr[i];
		if (narray.size()) {
			v.normal = nr[i];
		}
		if (tarray.size()) {
			v.tangent = Plane(ta[i * 4 + 0], ta[i * 4 + 1], ta[i * 4 + 2], ta[i * 4 + 3]);
		}
		if (uvarray.size()) {
			v.uv = uv[i];
		}
		if (uv2array.size()) {
			v.uv2 = uv2[i];
		}
		if (carray.size()) {
			v.color = col[i];
		}
		if (warray.size()) {
			for (int j = 0; j < 4; j++) {
				v.weights.push_back(we[i * 4 + j]);
			}
		}
		if (barray.size()) {
			for (int j = 0; j < 4; j++) {
				v.bones.push_back(bo[i * 4 + j]);
			}
		}
		vertices.write_proxy[i] = v;
	}

	PoolVector<int> indices;
	if (arrays[Mesh::ARRAY_INDEX].get_type() != Variant::NIL) {
		indices = arrays[Mesh::ARRAY_INDEX];
	} else {
		FAIL_IF_V(indices.resize(vcount) != OK, ERR_OUT_OF_MEMORY);
		PoolVector<int>::Write iw = indices.write();
		for (int i = 0; i < vcount; i++) {
			iw[i] = i;
		}
	}

	const int icount = indices.size();
	PoolVector<int>::Read r = indices.read();
	// A trailing part of a triangle names no face.
	REPORT_IF(icount % 3 != 0);

	Map<EdgeKey, int> edge_indices;
	for (int i = 0; i + 2 < icount; i += 3) {
		// A face naming a vertex the surface lacks would make every record
		// built from it point outside the vertices.
		CONTINUE_IF(r[i] < 0 || r[i] >= vcount || r[i + 1] < 0 || r[i + 1] >= vcount || r[i + 2] < 0 || r[i + 2] >= vcount);

		const int fidx = faces.size();
		Face face;
		for (int j = 0; j < 3; j++) {
			face.v[j] = r[i + j];

			EdgeKey edge;
			edge.a = MIN(r[i + j], r[i + (j + 1) % 3]);
			edge.b = MAX(r[i + j], r[i + (j + 1) % 3]);

			if (edge_indices.has(edge)) {
				face.edges[j] = edge_indices[edge];
			} else {
				face.edges[j] = edge_indices.size();
				edge_indices[edge] = face.edges[j];
				Edge e;
				e.vertex[0] = edge.a;
				e.vertex[1] = edge.b;
				edges.push_back(e);
			}

			edges.write_proxy[face.edges[j]].faces.push_back(fidx);
			vertices.write_proxy[face.v[j]].faces.push_back(fidx);
			vertices.write_proxy[face.v[j]].edges.push_back(face.edges[j]);
		}
		faces.push_back(face);
	}

	return OK;
}

Error MeshDataTool::commit_to_surface(const Ref<ArrayMesh> &p_mesh) {
	FAIL_IF_V(p_mesh.is_null(), ERR_INVALID_PARAMETER);
	Array arr;
	FAIL_IF_V(arr.resize(Mesh::ARRAY_MAX) != OK, ERR_OUT_OF_MEMORY);

	const int vcount = vertices.size();

	PoolVector<Vector3> v;
	PoolVector<Vector3> n;
	PoolVector<real_t> t;
	PoolVector<Vector2> u;
	PoolVector<Vector2> u2;
	PoolVector<Color> c;
	PoolVector<int> b;
	PoolVector<real_t> w;
	PoolVector<int> in;

	// Every array first: one that cannot be had leaves the mesh as it was.
	const bool had = v.resize(vcount) == OK && in.resize(faces.size() * 3) == OK &&
			(!(format & Mesh::ARRAY_FORMAT_NORMAL) || n.resize(vcount) == OK) &&
			(!(format & Mesh::ARRAY_FORMAT_TANGENT) || t.resize(vcount * 4) == OK) &&
			(!(format & Mesh::ARRAY_FORMAT_TEX_UV) || u.resize(vcount) == OK) &&
			(!(format & Mesh::ARRAY_FORMAT_TEX_UV2) || u2.resize(vcount) == OK) &&
			(!(format & Mesh::ARRAY_FORMAT_COLOR) || c.resize(vcount) == OK) &&
			(!(format & Mesh::ARRAY_FORMAT_BONES) || b.resize(vcount * 4) == OK) &&
			(!(format & Mesh::ARRAY_FORMAT_WEIGHTS) || w.resize(vcount * 4) == OK);
	FAIL_IF_V(!had, ERR_OUT_OF_MEMORY);

	{
		PoolVector<Vector3>::Write vr = v.write();
		PoolVector<Vector3>::Write nr = n.write();
		PoolVector<real_t>::Write ta = t.write();
		PoolVector<Vector2>::Write uv = u.write();
		PoolVector<Vector2>::Write uv2 = u2.write();
		PoolVector<Color>::Write col = c.write();
		PoolVector<int>::Write bo = b.write();
		PoolVector<real_t>::Write we = w.write();

		int short_weights = 0;
		int short_bones = 0;
		for (int i = 0; i < vcount; i++) {
			const Vertex &vtx = vertices[i];

			vr[i] = vtx.vertex;
			if (nr.ptr()) {
				nr[i] = vtx.normal;
			}
			if (ta.ptr()) {
				ta[i * 4 + 0] = vtx.tangent.normal.x;
				ta[i * 4 + 1] = vtx.tangent.normal.y;
				ta[i * 4 + 2] = vtx.tangent.normal.z;
				ta[i * 4 + 3] = vtx.tangent.d;
			}
			if (uv.ptr()) {
				uv[i] = vtx.uv;
			}
			if (uv2.ptr()) {
				uv2[i] = vtx.uv2;
			}
			if (col.ptr()) {
				col[i] = vtx.color;
			}
			// Shorter bone and weight lists than four are filled with zeros
			// (reported once below), longer ones cut to their first four.
			if (we.ptr()) {
				short_weights += vtx.weights.size() < 4;
				for (int j = 0; j < 4; j++) {
					we[i * 4 + j] = j < vtx.weights.size() ? vtx.weights[j] : 0;
				}
			}
			if (bo.ptr()) {
				short_bones += vtx.bones.size() < 4;
				for (int j = 0; j < 4; j++) {
					bo[i * 4 + j] = j < vtx.bones.size() ? vtx.bones[j] : 0;
				}
			}
		}
		REPORT_IF(short_weights > 0);
		REPORT_IF(short_bones > 0);

		PoolVector<int>::Write iw = in.write();
		for (int i = 0; i < faces.size(); i++) {
			for (int j = 0; j < 3; j++) {
				iw[i * 3 + j] = faces[i].v[j];
			}
		}
	}

	arr[Mesh::ARRAY_VERTEX] = v;
	arr[Mesh::ARRAY_INDEX] = in;
	if (n.size()) {
		arr[Mesh::ARRAY_NORMAL] = n;
	}
	if (c.size()) {
		arr[Mesh::ARRAY_COLOR] = c;
	}
	if (u.size()) {
		arr[Mesh::ARRAY_TEX_UV] = u;
	}
	if (u2.size()) {
		arr[Mesh::ARRAY_TEX_UV2] = u2;
	}
	if (t.size()) {
		arr[Mesh::ARRAY_TANGENT] = t;
	}
	if (b.size()) {
		arr[Mesh::ARRAY_BONES] = b;
	}
	if (w.size()) {
		arr[Mesh::ARRAY_WEIGHTS] = w;
	}

	Ref<ArrayMesh> ncmesh = p_mesh;
	const int sc = ncmesh->get_surface_count();
	ncmesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arr, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
	// A surface the mesh refused (it has said why) is no success, and has no
	// index to give the material to.
	if (ncmesh->get_surface_count() != sc + 1) {
		return ERR_INVALID_PARAMETER;
	}
	ncmesh->surface_set_material(sc, material);
	return OK;
}

void MeshDataTool::set_vertex(int p_idx, const Vector3 &p_vertex) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].vertex = p_vertex;
}

Vector3 MeshDataTool::get_vertex(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector3());
	return vertices[p_idx].vertex;
}

void MeshDataTool::set_vertex_normal(int p_idx, const Vector3 &p_normal) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].normal = p_normal;
	format |= Mesh::ARRAY_FORMAT_NORMAL;
}

Vector3 MeshDataTool::get_vertex_normal(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector3());
	return vertices[p_idx].normal;
}

void MeshDataTool::set_vertex_tangent(int p_idx, const Plane &p_tangent) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].tangent = p_tangent;
	format |= Mesh::ARRAY_FORMAT_TANGENT;
}

Plane MeshDataTool::get_vertex_tangent(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Plane());
	return vertices[p_idx].tangent;
}

void MeshDataTool::set_vertex_uv(int p_idx, const Vector2 &p_uv) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].uv = p_uv;
	format |= Mesh::ARRAY_FORMAT_TEX_UV;
}

Vector2 MeshDataTool::get_vertex_uv(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector2());
	return vertices[p_idx].uv;
}

void MeshDataTool::set_vertex_uv2(int p_idx, const Vector2 &p_uv2) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].uv2 = p_uv2;
	format |= Mesh::ARRAY_FORMAT_TEX_UV2;
}

Vector2 MeshDataTool::get_vertex_uv2(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector2());
	return vertices[p_idx].uv2;
}

void MeshDataTool::set_vertex_color(int p_idx, const Color &p_color) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].color = p_color;
	format |= Mesh::ARRAY_FORMAT_COLOR;
}

Color MeshDataTool::get_vertex_color(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Color());
	return vertices[p_idx].color;
}

void MeshDataTool::set_vertex_bones(int p_idx, const Vector<int> &p_bones) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].bones = p_bones;
	format |= Mesh::ARRAY_FORMAT_BONES;
}

Vector<int> MeshDataTool::get_vertex_bones(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector<int>());
	return vertices[p_idx].bones;
}

void MeshDataTool::set_vertex_weights(int p_idx, const Vector<float> &p_weights) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].weights = p_weights;
	format |= Mesh::ARRAY_FORMAT_WEIGHTS;
}

Vector<float> MeshDataTool::get_vertex_weights(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector<float>());
	return vertices[p_idx].weights;
}

void MeshDataTool::set_vertex_meta(int p_idx, const Variant &p_meta) {
	FAIL_INDEX(p_idx, vertices.size());
	vertices.write_proxy[p_idx].meta = p_meta;
}

Variant MeshDataTool::get_vertex_meta(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Variant());
	return vertices[p_idx].meta;
}

Vector<int> MeshDataTool::get_vertex_edges(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector<int>());
	return vertices[p_idx].edges;
}

Vector<int> MeshDataTool::get_vertex_faces(int p_idx) const {
	FAIL_INDEX_V(p_idx, vertices.size(), Vector<int>());
	return vertices[p_idx].faces;
}

int MeshDataTool::get_edge_vertex(int p_edge, int p_vertex) const {
	FAIL_INDEX_V(p_edge, edges.size(), -1);
	FAIL_INDEX_V(p_vertex, 2, -1);
	return edges[p_edge].vertex[p_vertex];
}

Vector<int> MeshDataTool::get_edge_faces(int p_edge) const {
	FAIL_INDEX_V(p_edge, edges.size(), Vector<int>());
	return edges[p_edge].faces;
}

void MeshDataTool::set_edge_meta(int p_idx, const Variant &p_meta) {
	FAIL_INDEX(p_idx, edges.size());
	edges.write_proxy[p_idx].meta = p_meta;
}

Variant MeshDataTool::get_edge_meta(int p_idx) const {
	FAIL_INDEX_V(p_idx, edges.size(), Variant());
	return edges[p_idx].meta;
}

int MeshDataTool::get_face_vertex(int p_face, int p_vertex) const {
	FAIL_INDEX_V(p_face, faces.size(), -1);
	FAIL_INDEX_V(p_vertex, 3, -1);
	return faces[p_face].v[p_vertex];
}

int MeshDataTool::get_face_edge(int p_face, int p_vertex) const {
	FAIL_INDEX_V(p_face, faces.size(), -1);
	FAIL_INDEX_V(p_vertex, 3, -1);
	return faces[p_face].edges[p_vertex];
}

void MeshDataTool::set_face_meta(int p_face, const Variant &p_meta) {
	FAIL_INDEX(p_face, faces.size());
	faces.write_proxy[p_face].meta = p_meta;
}

Variant MeshDataTool::get_face_meta(int p_face) const {
	FAIL_INDEX_V(p_face, faces.size(), Variant());
	return faces[p_face].meta;
}

Vector3 MeshDataTool::get_face_normal(int p_face) const {
	FAIL_INDEX_V(p_face, faces.size(), Vector3());
	const Vector3 v0 = vertices[faces[p_face].v[0]].vertex;
	const Vector3 v1 = vertices[faces[p_face].v[1]].vertex;
	const Vector3 v2 = vertices[faces[p_face].v[2]].vertex;
	return (v0 - v2).cross(v0 - v1).normalized();
}

Ref<Material> MeshDataTool::get_material() const {
	return material;
}

void MeshDataTool::set_material(const Ref<Material> &p_material) {
	material = p_material;
}

void MeshDataTool::_bind_methods() {
	ClassDB::bind_method("clear", &MeshDataTool::clear);
	ClassDB::bind_method("create_from_surface", &MeshDataTool::create_from_surface);
	ClassDB::bind_method("commit_to_surface", &MeshDataTool::commit_to_surface);

	ClassDB::bind_method("get_format", &MeshDataTool::get_format);

	ClassDB::bind_method("get_vertex_count", &MeshDataTool::get_vertex_count);
	ClassDB::bind_method("get_edge_count", &MeshDataTool::get_edge_count);
	ClassDB::bind_method("get_face_count", &MeshDataTool::get_face_count);

	ClassDB::bind_method("set_vertex", &MeshDataTool::set_vertex);
	ClassDB::bind_method("get_vertex", &MeshDataTool::get_vertex);

	ClassDB::bind_method("set_vertex_normal", &MeshDataTool::set_vertex_normal);
	ClassDB::bind_method("get_vertex_normal", &MeshDataTool::get_vertex_normal);

	ClassDB::bind_method("set_vertex_tangent", &MeshDataTool::set_vertex_tangent);
	ClassDB::bind_method("get_vertex_tangent", &MeshDataTool::get_vertex_tangent);

	ClassDB::bind_method("set_vertex_uv", &MeshDataTool::set_vertex_uv);
	ClassDB::bind_method("get_vertex_uv", &MeshDataTool::get_vertex_uv);

	ClassDB::bind_method("set_vertex_uv2", &MeshDataTool::set_vertex_uv2);
	ClassDB::bind_method("get_vertex_uv2", &MeshDataTool::get_vertex_uv2);

	ClassDB::bind_method("set_vertex_color", &MeshDataTool::set_vertex_color);
	ClassDB::bind_method("get_vertex_color", &MeshDataTool::get_vertex_color);

	ClassDB::bind_method("set_vertex_bones", &MeshDataTool::set_vertex_bones);
	ClassDB::bind_method("get_vertex_bones", &MeshDataTool::get_vertex_bones);

	ClassDB::bind_method("set_vertex_weights", &MeshDataTool::set_vertex_weights);
	ClassDB::bind_method("get_vertex_weights", &MeshDataTool::get_vertex_weights);

	ClassDB::bind_method("set_vertex_meta", &MeshDataTool::set_vertex_meta);
	ClassDB::bind_method("get_vertex_meta", &MeshDataTool::get_vertex_meta);

	ClassDB::bind_method("get_vertex_edges", &MeshDataTool::get_vertex_edges);
	ClassDB::bind_method("get_vertex_faces", &MeshDataTool::get_vertex_faces);

	ClassDB::bind_method("get_edge_vertex", &MeshDataTool::get_edge_vertex);
	ClassDB::bind_method("get_edge_faces", &MeshDataTool::get_edge_faces);

	ClassDB::bind_method("set_edge_meta", &MeshDataTool::set_edge_meta);
	ClassDB::bind_method("get_edge_meta", &MeshDataTool::get_edge_meta);

	ClassDB::bind_method("get_face_vertex", &MeshDataTool::get_face_vertex);
	ClassDB::bind_method("get_face_edge", &MeshDataTool::get_face_edge);

	ClassDB::bind_method("set_face_meta", &MeshDataTool::set_face_meta);
	ClassDB::bind_method("get_face_meta", &MeshDataTool::get_face_meta);

	ClassDB::bind_method("get_face_normal", &MeshDataTool::get_face_normal);

	ClassDB::bind_method("set_material", &MeshDataTool::set_material);
	ClassDB::bind_method("get_material", &MeshDataTool::get_material);
}

MeshDataTool::MeshDataTool() {
	clear();
}
