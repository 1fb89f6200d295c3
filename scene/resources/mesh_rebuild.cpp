// Array meshes rebuilt through the surface tool: fresh tangents, and second
// texture coordinates from an unwrapping plug-in.

#include "core/pair.h"
#include "core/print_string.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/surface_tool.h"

#include <cstdlib>

// Works in three passes: read every surface into its own tool, remove all surfaces, then commit
// the tools in their old order. With two surfaces, both are read before the first is removed, and
// they come back as 0 and 1.
void ArrayMesh::regen_normalmaps() {
	FAIL_IF(blend_shapes.size() != 0);
	Vector<Ref<SurfaceTool>> surfs;
	for (int i = 0; i < get_surface_count(); i++) {
		Ref<SurfaceTool> st = memnew(SurfaceTool);
		st->create_from(Ref<ArrayMesh>(this), i);
		// Rebuilt from nothing, the surface would be lost: refuse before
		// any is removed.
		if (st->get_vertex_array().size() == 0 && surface_get_array_len(i) > 0) {
			REPORT_ERROR("The rendering server gives back no arrays of surface " + itos(i) + ", so its tangents can't be rebuilt; the mesh stays as it is.");
			return;
		}
		surfs.push_back(st);
	}
	// Removing surface 0 moves the others down, so the index stays 0 until none is left. From here
	// the tools hold the only copy of the geometry.
	while (get_surface_count()) {
		surface_remove(0);
	}
	for (int i = 0; i < surfs.size(); i++) {
		// The tangents have to be there before commit, which builds the new surface from what the
		// tool holds at that moment.
		surfs.write_proxy[i]->generate_tangents();
		surfs.write_proxy[i]->commit(Ref<ArrayMesh>(this));
	}
}

namespace {

// What is kept of a surface once it has been removed. Entry i belongs to original surface i, and
// the tools used for rebuilding follow the same numbering.
struct ArrayMeshLightmapSurface {
	Ref<Material> material;
	Vector<SurfaceTool::Vertex> vertices;
	Mesh::PrimitiveType primitive = Mesh::PRIMITIVE_TRIANGLES;
	uint32_t format = 0;
};

// The plug-in's three arrays, released once whatever the outcome.
struct UnwrapAnswer {
	// Per generated vertex, uv holds two floats and vertex holds the number of the input vertex it
	// came from. The index array holds three generated vertices per triangle.
	float *uv = nullptr;
	int *vertex = nullptr;
	int *index = nullptr;
	// The plug-in has to allocate these with malloc or its kin, as free() takes them back.
	// Pointers it never set stay null, which free() accepts.
	~UnwrapAnswer() {
		::free(uv);
		::free(vertex);
		::free(index);
	}
};

} // namespace

// Merges all surfaces into one vertex and triangle list, has the plug-in unwrap it, checks the
// answer, and rebuilds each surface from the answered triangles. Blend shapes, surfaces that are
// not triangles and surfaces without normals give ERR_UNAVAILABLE, all before anything is removed.
Error ArrayMesh::lightmap_unwrap(const Transform &p_base_transform, float p_texel_size) {
	FAIL_IF_V(!array_mesh_lightmap_unwrap_callback, ERR_UNCONFIGURED);
	FAIL_IF_V(blend_shapes.size() != 0, ERR_UNAVAILABLE);

	Vector<float> vertices;
	Vector<float> normals;
	Vector<int> indices;
	Vector<int> face_materials;
	// Leads from a merged vertex back to its surface and its place there. If surface 0 has 4
	// vertices and surface 1 has 3, merged vertex 5 is the pair (1, 1).
	Vector<Pair<int, int>> uv_index;
	Vector<ArrayMeshLightmapSurface> surfaces_tools;

	for (int i = 0; i < get_surface_count(); i++) {
		ArrayMeshLightmapSurface s;
		s.primitive = surface_get_primitive_type(i);
		if (s.primitive != Mesh::PRIMITIVE_TRIANGLES) {
			FAIL_NOW_V(ERR_UNAVAILABLE);
		}
		s.format = surface_get_format(i);
		if (!(s.format & ARRAY_FORMAT_NORMAL)) {
			FAIL_NOW_V(ERR_UNAVAILABLE);
		}

		const Array arrays = surface_get_arrays(i);
		s.material = surface_get_material(i);
		// Read later with the vertex numbers kept in uv_index, so entry j here has to be the
		// vertex at position j of the arrays.
		s.vertices = SurfaceTool::create_vertex_array_from_triangle_arrays(arrays);

		const PoolVector<Vector3> rvertices = arrays[Mesh::ARRAY_VERTEX];
		const int vc = rvertices.size();
		PoolVector<Vector3>::Read r = rvertices.read();
		PoolVector<Vector3> rnormals = arrays[Mesh::ARRAY_NORMAL];
		if (rnormals.size() < vc) {
			// Shorter normals than positions: no surface here to unwrap.
			FAIL_NOW_V(ERR_UNAVAILABLE);
		}
		PoolVector<Vector3>::Read rn = rnormals.read();

		// Three floats make a vertex: after a surface of 4 vertices the list holds 12 floats, the
		// offset is 4, and corner 2 of the next surface becomes merged vertex 6.
		const int vertex_ofs = vertices.size() / 3;
		FAIL_IF_V(vertices.resize((vertex_ofs + vc) * 3) != OK, ERR_OUT_OF_MEMORY);
		FAIL_IF_V(normals.resize((vertex_ofs + vc) * 3) != OK, ERR_OUT_OF_MEMORY);
		FAIL_IF_V(uv_index.resize(vertex_ofs + vc) != OK, ERR_OUT_OF_MEMORY);
		for (int j = 0; j < vc; j++) {
			// Only the plug-in sees the transformed positions and normals. The rebuild takes the
			// vertices from s.vertices, so the mesh stays in its own space.
			const Vector3 v = p_base_transform.xform(r[j]);
			const Vector3 n = p_base_transform.basis.xform(rn[j]).normalized();
			vertices.write_proxy[(j + vertex_ofs) * 3 + 0] = v.x;
			vertices.write_proxy[(j + vertex_ofs) * 3 + 1] = v.y;
			vertices.write_proxy[(j + vertex_ofs) * 3 + 2] = v.z;
			normals.write_proxy[(j + vertex_ofs) * 3 + 0] = n.x;
			normals.write_proxy[(j + vertex_ofs) * 3 + 1] = n.y;
			normals.write_proxy[(j + vertex_ofs) * 3 + 2] = n.z;
			uv_index.write_proxy[j + vertex_ofs] = Pair<int, int>(i, j);
		}

		const PoolVector<int> rindices = arrays[Mesh::ARRAY_INDEX];
		const int ic = rindices.size();
		PoolVector<int>::Read ri = rindices.read();
		// Without an index array, consecutive vertices form the triangles: 6 vertices give 2, with
		// corners 0, 1, 2 and 3, 4, 5.
		const int triangles = ic ? ic / 3 : vc / 3;
		for (int j = 0; j < triangles; j++) {
			int corner[3];
			for (int k = 0; k < 3; k++) {
				corner[k] = ic ? ri[j * 3 + k] : j * 3 + k;
			}
			if (corner[0] < 0 || corner[0] >= vc || corner[1] < 0 || corner[1] >= vc || corner[2] < 0 || corner[2] >= vc) {
				continue; // The server holds no such index; nothing to read.
			}
			// A triangle without area never reaches the plug-in, and since the rebuild draws on
			// the answer alone, it is not in the new mesh either.
			if (Face3(r[corner[0]], r[corner[1]], r[corner[2]]).is_degenerate()) {
				continue;
			}
			for (int k = 0; k < 3; k++) {
				indices.push_back(vertex_ofs + corner[k]);
			}
			// One entry per kept triangle against three in indices; a triangle has to be skipped
			// in both or the two lists drift apart.
			face_materials.push_back(i);
		}
		surfaces_tools.push_back(s);
	}

	UnwrapAnswer answer;
	int gen_vertex_count = 0;
	int gen_index_count = 0;
	int size_x = 0;
	int size_y = 0;
	const bool ok = array_mesh_lightmap_unwrap_callback(p_texel_size, vertices.ptr(), normals.ptr(), vertices.size() / 3, indices.ptr(), face_materials.ptr(), indices.size(), &answer.uv, &answer.vertex, &gen_vertex_count, &answer.index, &gen_index_count, &size_x, &size_y);
	if (!ok) {
		return ERR_CANT_CREATE;
	}

	// Checked whole before a surface is touched, so a bad answer leaves the
	// mesh as it was.
	const int *gen_vertices = answer.vertex;
	const int *gen_indices = answer.index;
	FAIL_IF_V(gen_index_count < 0 || gen_vertex_count < 0, ERR_BUG);
	FAIL_IF_V(gen_index_count > 0 && (!gen_indices || !gen_vertices || !answer.uv), ERR_BUG);
	// Same bounds as the rebuilding loop below, so every index read there has been checked here.
	// The inner loop comes first because its values are then used to index gen_vertices.
	for (int i = 0; i + 2 < gen_index_count; i += 3) {
		for (int k = 0; k < 3; k++) {
			FAIL_INDEX_V(gen_indices[i + k], gen_vertex_count, ERR_BUG);
		}
		FAIL_INDEX_V(gen_vertices[gen_indices[i + 0]], uv_index.size(), ERR_BUG);
		FAIL_INDEX_V(gen_vertices[gen_indices[i + 1]], uv_index.size(), ERR_BUG);
		FAIL_INDEX_V(gen_vertices[gen_indices[i + 2]], uv_index.size(), ERR_BUG);
		// The rebuild sends each corner to the tool of its own surface. A triangle across two
		// surfaces would leave both tools with broken groups of three.
		FAIL_IF_V(uv_index[gen_vertices[gen_indices[i + 0]]].first != uv_index[gen_vertices[gen_indices[i + 1]]].first || uv_index[gen_vertices[gen_indices[i + 0]]].first != uv_index[gen_vertices[gen_indices[i + 2]]].first, ERR_BUG);
	}

	while (get_surface_count()) {
		surface_remove(0);
	}

	Vector<Ref<SurfaceTool>> tools;
	for (int i = 0; i < surfaces_tools.size(); i++) {
		Ref<SurfaceTool> st;
		st.instance();
		st->begin(Mesh::PRIMITIVE_TRIANGLES);
		st->set_material(surfaces_tools[i].material);
		tools.push_back(st);
	}

	print_verbose("Mesh: Gen indices: " + itos(gen_index_count));

	for (int i = 0; i + 2 < gen_index_count; i += 3) {
		for (int j = 0; j < 3; j++) {
			// Three steps lead to the source: generated vertex 7 may come from merged vertex 5,
			// which uv_index resolves to surface 1, vertex 1. g itself is still needed for the new
			// coordinates, at uv[14] and uv[15], as several generated vertices may share one
			// source vertex.
			const int g = gen_indices[i + j];
			const Pair<int, int> &at = uv_index[gen_vertices[g]];
			const ArrayMeshLightmapSurface &s = surfaces_tools[at.first];
			const SurfaceTool::Vertex &v = s.vertices[at.second];
			Ref<SurfaceTool> st = tools[at.first];

			if (s.format & ARRAY_FORMAT_COLOR) {
				st->add_color(v.color);
			}
			if (s.format & ARRAY_FORMAT_TEX_UV) {
				st->add_uv(v.uv);
			}
			if (s.format & ARRAY_FORMAT_NORMAL) {
				st->add_normal(v.normal);
			}
			if (s.format & ARRAY_FORMAT_TANGENT) {
				Plane t;
				t.normal = v.tangent;
				// The plane's d carries the side the binormal lies on. With normal (0, 0, 1) and
				// tangent (1, 0, 0) the cross product is (0, 1, 0), so a binormal of (0, -1, 0)
				// gives -1.
				t.d = v.binormal.dot(v.normal.cross(v.tangent)) < 0 ? -1 : 1;
				st->add_tangent(t);
			}
			if (s.format & ARRAY_FORMAT_BONES) {
				PoolVector<int> bones;
				for (int b = 0; b < v.bones.size(); b++) {
					bones.push_back(v.bones[b]);
				}
				st->add_bones(bones);
			}
			if (s.format & ARRAY_FORMAT_WEIGHTS) {
				PoolVector<real_t> weights;
				for (int b = 0; b < v.weights.size(); b++) {
					weights.push_back(v.weights[b]);
				}
				st->add_weights(weights);
			}
			st->add_uv2(Vector2(answer.uv[g * 2 + 0], answer.uv[g * 2 + 1]));
			// Comes last, because the tool gives the vertex the attributes set before this call.
			st->add_vertex(v.vertex);
		}
	}

	for (int i = 0; i < tools.size(); i++) {
		// The loop above adds three separate vertices per triangle; index() merges the equal ones
		// before the surface is made.
		tools.write_proxy[i]->index();
		tools.write_proxy[i]->commit(Ref<ArrayMesh>(this), surfaces_tools[i].format);
	}

	set_lightmap_size_hint(Vector2(size_x, size_y));
	return OK;
}
