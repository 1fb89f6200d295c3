/*
 * Builds one mesh surface at a time from a list of vertices and an optional list of indices into
 * it, then packs both into the per-attribute arrays a mesh takes. Data comes in either through
 * begin() and the add_* calls, which latch attribute values that add_vertex() stamps onto each new
 * vertex, or whole from existing arrays and meshes. The steps in between rewrite the same two
 * lists in place: welding, expanding, normals, tangents. The format bits tie it together, since
 * they record which attributes the surface has and decide which slots are filled on commit.
 * Normals and texture coordinates must be there before tangents are made.
 */
#include "scene/resources/surface_tool.h"

#include "core/class_db.h"
#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "scene/resources/material.h"
#include "scene/resources/tangent_space_kit.h"
#include "servers/visual_server.h"

#include <cstring>

bool SurfaceTool::Vertex::operator==(const Vertex &p_vertex) const {
	// A NaN in one of these members makes a vertex unequal even to itself; _weld_numbers() relies
	// on that to spot vertices that welding can't match.
	if (vertex != p_vertex.vertex || uv != p_vertex.uv || uv2 != p_vertex.uv2 || normal != p_vertex.normal || binormal != p_vertex.binormal || color != p_vertex.color) {
		return false;
	}
	// Lengths are compared first so that the loop can't index past the end of the other vertex's
	// bones; weights are handled the same way below.
	if (bones.size() != p_vertex.bones.size()) {
		return false;
	}
	for (int i = 0; i < bones.size(); i++) {
		if (bones[i] != p_vertex.bones[i]) {
			return false;
		}
	}
	if (weights.size() != p_vertex.weights.size()) {
		return false;
	}
	for (int i = 0; i < weights.size(); i++) {
		if (weights[i] != p_vertex.weights[i]) {
			return false;
		}
	}
	return true;
}

// Runs one djb2 hash through the raw bytes of the members, each call seeded with the result of the
// one before. The byte counts assume that a vector's components lie next to each other from its
// first byte.
uint32_t SurfaceTool::VertexHasher::hash(const Vertex &p_vtx) {
	uint32_t h = hash_djb2_buffer((const uint8_t *)&p_vtx.vertex, sizeof(real_t) * 3);
	h = hash_djb2_buffer((const uint8_t *)&p_vtx.normal, sizeof(real_t) * 3, h);
	h = hash_djb2_buffer((const uint8_t *)&p_vtx.binormal, sizeof(real_t) * 3, h);
	h = hash_djb2_buffer((const uint8_t *)&p_vtx.tangent, sizeof(real_t) * 3, h);
	h = hash_djb2_buffer((const uint8_t *)&p_vtx.uv, sizeof(real_t) * 2, h);
	h = hash_djb2_buffer((const uint8_t *)&p_vtx.uv2, sizeof(real_t) * 2, h);
	h = hash_djb2_buffer((const uint8_t *)&p_vtx.color, sizeof(real_t) * 4, h);
	h = hash_djb2_buffer((const uint8_t *)p_vtx.bones.ptr(), p_vtx.bones.size() * sizeof(int), h);
	h = hash_djb2_buffer((const uint8_t *)p_vtx.weights.ptr(), p_vtx.weights.size() * sizeof(float), h);
	return h;
}

// Drops everything the tool held, the material included, so set_material() has to come after this
// call to have an effect. Setting first to true opens the window in which new attributes may be
// introduced.
void SurfaceTool::begin(Mesh::PrimitiveType p_primitive) {
	clear();
	primitive = p_primitive;
	begun = true;
	first = true;
}

// Stamps the latched values onto a new vertex, so attributes are set before the vertex they belong
// to and stay in force for later ones until changed.
void SurfaceTool::add_vertex(const Vector3 &p_vertex) {
	FAIL_IF(!begun);

	Vertex vtx;
	vtx.vertex = p_vertex;
	vtx.color = last_color;
	vtx.normal = last_normal;
	vtx.uv = last_uv;
	vtx.uv2 = last_uv2;
	vtx.weights = last_weights;
	vtx.bones = last_bones;
	vtx.tangent = last_tangent.normal;
	// The tangent's d carries the handedness. With normal (0,0,1), tangent (1,0,0) and d = -1 the
	// cross product is (0,1,0) and the binormal becomes (0,-1,0), from which commit_to_arrays()
	// gets -1 back.
	vtx.binormal = last_normal.cross(last_tangent.normal).normalized() * last_tangent.d;
	vertex_array.push_back(vtx);
	first = false;
	format |= Mesh::ARRAY_FORMAT_VERTEX;
}

void SurfaceTool::add_color(Color p_color) {
	FAIL_IF(!begun);
	// An attribute must be introduced before the first vertex, or the vertices already added would
	// have no value of their own for it. After begin(), add_vertex(), a first add_color() is
	// refused; had a colour been set before that vertex, later changes pass. The other attribute
	// setters keep the same rule.
	FAIL_IF(!first && !(format & Mesh::ARRAY_FORMAT_COLOR));
	format |= Mesh::ARRAY_FORMAT_COLOR;
	last_color = p_color;
}

void SurfaceTool::add_normal(const Vector3 &p_normal) {
	FAIL_IF(!begun);
	FAIL_IF(!first && !(format & Mesh::ARRAY_FORMAT_NORMAL));
	format |= Mesh::ARRAY_FORMAT_NORMAL;
	last_normal = p_normal;
}

void SurfaceTool::add_tangent(const Plane &p_tangent) {
	FAIL_IF(!begun);
	FAIL_IF(!first && !(format & Mesh::ARRAY_FORMAT_TANGENT));
	format |= Mesh::ARRAY_FORMAT_TANGENT;
	last_tangent = p_tangent;
}

void SurfaceTool::add_uv(const Vector2 &p_uv) {
	FAIL_IF(!begun);
	FAIL_IF(!first && !(format & Mesh::ARRAY_FORMAT_TEX_UV));
	format |= Mesh::ARRAY_FORMAT_TEX_UV;
	last_uv = p_uv;
}

void SurfaceTool::add_uv2(const Vector2 &p_uv2) {
	FAIL_IF(!begun);
	FAIL_IF(!first && !(format & Mesh::ARRAY_FORMAT_TEX_UV2));
	format |= Mesh::ARRAY_FORMAT_TEX_UV2;
	last_uv2 = p_uv2;
}

void SurfaceTool::add_bones(const PoolVector<int> &p_bones) {
	FAIL_IF(!begun);
	// Exactly four bones per vertex, since commit_to_arrays() lays them out at a fixed stride of
	// four.
	FAIL_IF(p_bones.size() != 4);
	FAIL_IF(!first && !(format & Mesh::ARRAY_FORMAT_BONES));
	format |= Mesh::ARRAY_FORMAT_BONES;
	FAIL_IF(last_bones.resize(4) != OK);
	for (int i = 0; i < 4; i++) {
		last_bones.write_proxy[i] = p_bones[i];
	}
}

void SurfaceTool::add_weights(const PoolVector<real_t> &p_weights) {
	FAIL_IF(!begun);
	FAIL_IF(p_weights.size() != 4);
	FAIL_IF(!first && !(format & Mesh::ARRAY_FORMAT_WEIGHTS));
	format |= Mesh::ARRAY_FORMAT_WEIGHTS;
	FAIL_IF(last_weights.resize(4) != OK);
	for (int i = 0; i < 4; i++) {
		last_weights.write_proxy[i] = p_weights[i];
	}
}

// Marks where a run of smooth or flat triangles begins, keyed by how many corners exist so far:
// indices if there are any, else vertices. Calling it with true, adding 6 vertices, then calling
// it with false gives {0: true, 6: false}, so two triangles are smoothed and the rest are flat.
// generate_normals() looks up multiples of three only, so call it between whole triangles.
void SurfaceTool::add_smooth_group(bool p_smooth) {
	FAIL_IF(!begun);
	if (index_array.size()) {
		smooth_groups[index_array.size()] = p_smooth;
	} else {
		smooth_groups[vertex_array.size()] = p_smooth;
	}
}

// Expands the fan into separate triangles that all share point 0: five points give (0,1,2),
// (0,2,3) and (0,3,4), which is nine vertices. An attribute array with no entry for a point leaves
// the value latched last in force, and an empty one leaves that attribute out of the fan
// altogether.
void SurfaceTool::add_triangle_fan(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uv2s, const PoolVector<Vector3> &p_normals, const Array &p_tangents) {
	FAIL_IF(!begun);
	FAIL_IF(primitive != Mesh::PRIMITIVE_TRIANGLES);
	FAIL_IF(p_vertices.size() < 3);

	auto add_point = [&](int n) {
		// Attributes go in ahead of add_vertex(), which reads them. On the very first point this
		// also introduces them to the format while that is still allowed.
		if (p_colors.size() > n) {
			add_color(p_colors[n]);
		}
		if (p_uvs.size() > n) {
			add_uv(p_uvs[n]);
		}
		if (p_uv2s.size() > n) {
			add_uv2(p_uv2s[n]);
		}
		if (p_normals.size() > n) {
			add_normal(p_normals[n]);
		}
		if (p_tangents.size() > n) {
			add_tangent(p_tangents[n]);
		}
		add_vertex(p_vertices[n]);
	};

	for (int i = 0; i < p_vertices.size() - 2; i++) {
		add_point(0);
		add_point(i + 1);
		add_point(i + 2);
	}
}

// The index isn't checked against the vertices here, so indices may be added before the vertices
// they name. deindex() and generate_normals() check the range when they use them.
void SurfaceTool::add_index(int p_index) {
	FAIL_IF(!begun);
	format |= Mesh::ARRAY_FORMAT_INDEX;
	index_array.push_back(p_index);
}

// Walks the slots of a mesh array and fills those whose format bit is set; the others stay null.
// The tool's own lists are only read, so it can be committed again or worked on further. A failed
// allocation gives up the whole result and returns an empty array.
Array SurfaceTool::commit_to_arrays() {
	const int varr_len = vertex_array.size();

	Array a;
	FAIL_IF_V(a.resize(Mesh::ARRAY_MAX) != OK, Array());

	for (int i = 0; i < Mesh::ARRAY_MAX; i++) {
		// Relies on the format bit of a slot being 1 shifted by the slot's number.
		if (!(format & (1 << i))) {
			continue; // Not in the surface.
		}
		switch (i) {
			case Mesh::ARRAY_VERTEX:
			case Mesh::ARRAY_NORMAL: {
				PoolVector<Vector3> array;
				FAIL_IF_V(array.resize(varr_len) != OK, Array());
				PoolVector<Vector3>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++) {
					w[idx] = i == Mesh::ARRAY_VERTEX ? E->get().vertex : E->get().normal;
				}
				// Ends the write access before the array is stored in the slot, so that no lock on
				// the block is still held when the result is passed on. The other slots do the
				// same.
				w = PoolVector<Vector3>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_TEX_UV:
			case Mesh::ARRAY_TEX_UV2: {
				PoolVector<Vector2> array;
				FAIL_IF_V(array.resize(varr_len) != OK, Array());
				PoolVector<Vector2>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++) {
					w[idx] = i == Mesh::ARRAY_TEX_UV ? E->get().uv : E->get().uv2;
				}
				w = PoolVector<Vector2>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_TANGENT: {
				PoolVector<float> array;
				// Four floats per vertex: the tangent's x, y and z, then the handedness.
				FAIL_IF_V(array.resize(varr_len * 4) != OK, Array());
				PoolVector<float>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					w[idx + 0] = v.tangent.x;
					w[idx + 1] = v.tangent.y;
					w[idx + 2] = v.tangent.z;
					// The binormal itself isn't stored; only the side it lies on survives. With
					// normal (0,0,1) and tangent (1,0,0) the cross product is (0,1,0), so a
					// binormal of (0,-1,0) gives d = -1 and stores -1. A zero binormal gives d = 0
					// and stores 1.
					const float d = v.binormal.dot(v.normal.cross(v.tangent));
					w[idx + 3] = d < 0 ? -1 : 1;
				}
				w = PoolVector<float>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_COLOR: {
				PoolVector<Color> array;
				FAIL_IF_V(array.resize(varr_len) != OK, Array());
				PoolVector<Color>::Write w = array.write();
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx++) {
					w[idx] = E->get().color;
				}
				w = PoolVector<Color>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_BONES: {
				// A vertex without four entries is reported and its entries
				// left at zero.
				PoolVector<int> array;
				FAIL_IF_V(array.resize(varr_len * 4) != OK, Array());
				PoolVector<int>::Write w = array.write();
				if (varr_len > 0) { // an empty array has no block
					// Needed because a vertex skipped below never writes its four entries.
					memset(w.ptr(), 0, sizeof(int) * varr_len * 4);
				}
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					// Skipping still runs the loop's idx += 4, so the vertices after it keep their
					// own places.
					CONTINUE_IF(v.bones.size() != 4);
					for (int j = 0; j < 4; j++) {
						w[idx + j] = v.bones[j];
					}
				}
				w = PoolVector<int>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_WEIGHTS: {
				PoolVector<float> array;
				FAIL_IF_V(array.resize(varr_len * 4) != OK, Array());
				PoolVector<float>::Write w = array.write();
				if (varr_len > 0) { // an empty array has no block
					memset(w.ptr(), 0, sizeof(float) * varr_len * 4);
				}
				int idx = 0;
				for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next(), idx += 4) {
					const Vertex &v = E->get();
					// Weights follow the bones: a vertex without exactly four is skipped, keeps
					// four zeros, and still takes up its place in the array.
					CONTINUE_IF(v.weights.size() != 4);
					for (int j = 0; j < 4; j++) {
						w[idx + j] = v.weights[j];
					}
				}
				w = PoolVector<float>::Write();
				a[i] = array;
			} break;
			case Mesh::ARRAY_INDEX: {
				// A one-round loop so the check can skip the slot as the
				// other per-entry checks here skip theirs.
				for (int once = 0; once < 1; once++) {
					// The format bit can be set while the list is empty, for instance after
					// index() on a tool without vertices; the slot then stays null.
					CONTINUE_IF(index_array.size() == 0);
					PoolVector<int> array;
					FAIL_IF_V(array.resize(index_array.size()) != OK, Array());
					PoolVector<int>::Write w = array.write();
					int idx = 0;
					for (const List<int>::Element *E = index_array.front(); E; E = E->next(), idx++) {
						w[idx] = E->get();
					}
					w = PoolVector<int>::Write();
					a[i] = array;
				}
			} break;
			default: {
			}
		}
	}
	return a;
}

// Adds the tool's contents as one more surface to p_existing, or to a new mesh when that is null.
// With no vertices the mesh comes back without a new surface. The tool isn't cleared, so the same
// contents can be committed to several meshes.
Ref<ArrayMesh> SurfaceTool::commit(const Ref<ArrayMesh> &p_existing, uint32_t p_flags) {
	Ref<ArrayMesh> mesh;
	if (p_existing.is_valid()) {
		mesh = p_existing;
	} else {
		mesh.instance();
	}

	const int varr_len = vertex_array.size();
	if (varr_len == 0) {
		return mesh;
	}

	// The count before adding is the index the new surface will get, so it has to be read first.
	const int surface = mesh->get_surface_count();
	const Array a = commit_to_arrays();
	mesh->add_surface_from_arrays(primitive, a, Array(), p_flags);
	// A surface the mesh refused has no index to give a material to.
	if (material.is_valid() && mesh->get_surface_count() == surface + 1) {
		mesh->surface_set_material(surface, material);
	}
	return mesh;
}

// Welds equal vertices and writes one index for each vertex there was, in order: A B C C B D
// becomes the vertices A B C D with indices 0 1 2 2 1 3. As corner k stays corner k, the positions
// kept in smooth_groups still mark the same triangles.
void SurfaceTool::index() {
	if (index_array.size()) {
		return; // Already indexed.
	}

	// Repeats leave the list where they stand, so the distinct vertices stay
	// in the order of their first occurrence without being copied.
	HashMap<Vertex, int, VertexHasher> indices;
	for (List<Vertex>::Element *E = vertex_array.front(); E;) {
		// Taken before the erase below, after which E can no longer be followed.
		List<Vertex>::Element *next = E->next();
		const int *idxptr = indices.getptr(E->get());
		int idx;
		if (!idxptr) {
			// The map's size before the insertion is the next free number, and it equals the count
			// of vertices kept so far in the list.
			idx = indices.size();
			indices.set(HashMap<Vertex, int, VertexHasher>::Pair(E->get(), idx));
		} else {
			idx = *idxptr;
			vertex_array.erase(E);
		}
		index_array.push_back(idx);
		E = next;
	}
	format |= Mesh::ARRAY_FORMAT_INDEX;
}

// Undoes index(): vertices A B C D with indices 0 1 2 2 1 3 become A B C C B D. The vertices are
// first copied to a vector because indices jump back and forth, which a linked list can't serve,
// and because the list is cleared before it is refilled.
void SurfaceTool::deindex() {
	if (index_array.size() == 0) {
		return; // Nothing to expand.
	}

	Vector<Vertex> varr;
	FAIL_IF(varr.resize(vertex_array.size()) != OK);
	int idx = 0;
	for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		varr.write_proxy[idx++] = E->get();
	}
	// Every index is checked before the list is rebuilt: one outside the
	// vertices leaves the tool as it was, not holding part of the copies
	// under indices that name vertices it no longer has.
	for (const List<int>::Element *E = index_array.front(); E; E = E->next()) {
		FAIL_INDEX(E->get(), varr.size());
	}
	vertex_array.clear();
	for (const List<int>::Element *E = index_array.front(); E; E = E->next()) {
		vertex_array.push_back(varr[E->get()]);
	}
	// The bit goes together with the list, or commit_to_arrays() would report an index slot with
	// nothing in it.
	format &= ~Mesh::ARRAY_FORMAT_INDEX;
	index_array.clear();
}

// Reads p_slot as an array of the type T when it holds at least p_needed
// elements; a shorter one is reported and read as absent, so nothing past
// its end is touched.
template <class T>
static PoolVector<T> _array_of_length(const Array &p_arrays, int p_slot, int p_needed) {
	PoolVector<T> array = p_arrays[p_slot];
	// An empty slot simply means the attribute isn't there, so it passes without a report.
	if (array.size() == 0) {
		return array;
	}
	FAIL_IF_V(array.size() < p_needed, PoolVector<T>());
	return array;
}

// Turns per-attribute arrays into vertices appended to r_vertex and indices appended to r_index;
// neither list is cleared here. Without positions it returns at once and leaves r_format as the
// caller set it. p_arrays must already have every slot up to ARRAY_MAX.
void SurfaceTool::_create_list_from_arrays(Array p_arrays, List<Vertex> *r_vertex, List<int> *r_index, int &r_format) {
	const PoolVector<Vector3> varr = p_arrays[Mesh::ARRAY_VERTEX];
	const int vc = varr.size();
	if (vc == 0) {
		return;
	}
	const PoolVector<Vector3> narr = _array_of_length<Vector3>(p_arrays, Mesh::ARRAY_NORMAL, vc);
	// Tangents, bones and weights hold four entries per vertex: three vertices need 12 tangent
	// floats, and 11 make the whole attribute count as absent.
	const PoolVector<float> tarr = _array_of_length<float>(p_arrays, Mesh::ARRAY_TANGENT, vc * 4);
	const PoolVector<Color> carr = _array_of_length<Color>(p_arrays, Mesh::ARRAY_COLOR, vc);
	const PoolVector<Vector2> uvarr = _array_of_length<Vector2>(p_arrays, Mesh::ARRAY_TEX_UV, vc);
	const PoolVector<Vector2> uv2arr = _array_of_length<Vector2>(p_arrays, Mesh::ARRAY_TEX_UV2, vc);
	const PoolVector<int> barr = _array_of_length<int>(p_arrays, Mesh::ARRAY_BONES, vc * 4);
	const PoolVector<float> warr = _array_of_length<float>(p_arrays, Mesh::ARRAY_WEIGHTS, vc * 4);

	// Built from the arrays that passed the length check. The loop below tests these bits before
	// each read, so an absent attribute's empty array is never indexed.
	int lformat = Mesh::ARRAY_FORMAT_VERTEX;
	lformat |= narr.size() ? Mesh::ARRAY_FORMAT_NORMAL : 0;
	lformat |= tarr.size() ? Mesh::ARRAY_FORMAT_TANGENT : 0;
	lformat |= carr.size() ? Mesh::ARRAY_FORMAT_COLOR : 0;
	lformat |= uvarr.size() ? Mesh::ARRAY_FORMAT_TEX_UV : 0;
	lformat |= uv2arr.size() ? Mesh::ARRAY_FORMAT_TEX_UV2 : 0;
	lformat |= barr.size() ? Mesh::ARRAY_FORMAT_BONES : 0;
	lformat |= warr.size() ? Mesh::ARRAY_FORMAT_WEIGHTS : 0;

	PoolVector<Vector3>::Read rv = varr.read();
	PoolVector<Vector3>::Read rn = narr.read();
	PoolVector<float>::Read rt = tarr.read();
	PoolVector<Color>::Read rc = carr.read();
	PoolVector<Vector2>::Read ruv = uvarr.read();
	PoolVector<Vector2>::Read ruv2 = uv2arr.read();
	PoolVector<int>::Read rb = barr.read();
	PoolVector<float>::Read rw = warr.read();

	for (int i = 0; i < vc; i++) {
		Vertex v;
		v.vertex = rv[i];
		if (lformat & Mesh::ARRAY_FORMAT_NORMAL) {
			v.normal = rn[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_TANGENT) {
			// The normal has to be filled in before this, since the binormal is rebuilt from
			// normal and tangent. The fourth float is the handedness and lands in the plane's d,
			// the same layout add_vertex() uses.
			const Plane p(rt[i * 4 + 0], rt[i * 4 + 1], rt[i * 4 + 2], rt[i * 4 + 3]);
			v.tangent = p.normal;
			v.binormal = v.normal.cross(v.tangent).normalized() * p.d;
		}
		if (lformat & Mesh::ARRAY_FORMAT_COLOR) {
			v.color = rc[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_TEX_UV) {
			v.uv = ruv[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_TEX_UV2) {
			v.uv2 = ruv2[i];
		}
		if (lformat & Mesh::ARRAY_FORMAT_BONES) {
			FAIL_IF(v.bones.resize(4) != OK);
			for (int b = 0; b < 4; b++) {
				v.bones.write_proxy[b] = rb[i * 4 + b];
			}
		}
		if (lformat & Mesh::ARRAY_FORMAT_WEIGHTS) {
			FAIL_IF(v.weights.resize(4) != OK);
			for (int b = 0; b < 4; b++) {
				v.weights.write_proxy[b] = rw[i * 4 + b];
			}
		}
		r_vertex->push_back(v);
	}

	const PoolVector<int> idx = p_arrays[Mesh::ARRAY_INDEX];
	if (idx.size()) {
		lformat |= Mesh::ARRAY_FORMAT_INDEX;
		PoolVector<int>::Read ri = idx.read();
		for (int i = 0; i < idx.size(); i++) {
			// Indices are taken over without a range check; the methods that follow them check or
			// skip bad ones.
			r_index->push_back(ri[i]);
		}
	}
	r_format = lformat;
}

// Replaces the tool's contents with a triangle surface. It doesn't count as begun, so the add_*
// calls are refused afterwards, and begin() would throw the loaded data away.
void SurfaceTool::create_from_triangle_arrays(const Array &p_arrays) {
	clear();
	primitive = Mesh::PRIMITIVE_TRIANGLES;
	_create_list_from_arrays(p_arrays, &vertex_array, &index_array, format);
}

// Returns the vertices in stored order, one per position, with any indices ignored rather than
// expanded.
Vector<SurfaceTool::Vertex> SurfaceTool::create_vertex_array_from_triangle_arrays(const Array &p_arrays) {
	// Works on a duplicate so that blanking the index slot or resizing doesn't show in the
	// caller's array.
	Array arrays = p_arrays.duplicate();
	if (arrays.size() >= Mesh::ARRAY_MAX) {
		arrays[Mesh::ARRAY_INDEX] = Variant();
	} else {
		// A shorter array is lengthened so that every slot the reader looks up exists; the added
		// ones are null and read as absent.
		FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Vector<SurfaceTool::Vertex>());
	}
	SurfaceTool reader;
	List<Vertex> vertices;
	List<int> indices;
	int format = 0;
	reader._create_list_from_arrays(arrays, &vertices, &indices, format);
	Vector<Vertex> ret;
	FAIL_IF_V(ret.resize(vertices.size()) != OK, Vector<SurfaceTool::Vertex>());
	int idx = 0;
	for (const List<Vertex>::Element *E = vertices.front(); E; E = E->next()) {
		ret.write_proxy[idx++] = E->get();
	}
	return ret;
}

// Dereferences p_existing at once, so the callers check it for null first. An array with the wrong
// number of slots leaves the lists and r_format untouched.
void SurfaceTool::_create_list(const Ref<Mesh> &p_existing, int p_surface, List<Vertex> *r_vertex, List<int> *r_index, int &r_format) {
	Array arr = p_existing->surface_get_arrays(p_surface);
	FAIL_IF(arr.size() != DodazoRuzudu::ARRAY_MAX);
	_create_list_from_arrays(arr, r_vertex, r_index, r_format);
}

void SurfaceTool::create_from(const Ref<Mesh> &p_existing, int p_surface) {
	// Checked before clear(), so a null mesh leaves the tool's contents as they were.
	FAIL_IF(p_existing.is_null());
	clear();
	primitive = p_existing->surface_get_primitive_type(p_surface);
	_create_list(p_existing, p_surface, &vertex_array, &index_array, format);
	material = p_existing->surface_get_material(p_surface);
}

// Adds a transformed copy of a surface behind what the tool holds. An empty tool takes over the
// source's primitive type. The source's material isn't taken; create_from() does that.
void SurfaceTool::append_from(const Ref<Mesh> &p_existing, int p_surface, const Transform &p_xform) {
	FAIL_IF(p_existing.is_null());
	if (vertex_array.size() == 0) {
		primitive = p_existing->surface_get_primitive_type(p_surface);
		format = 0;
	}

	int nformat = 0;
	List<Vertex> nvertices;
	List<int> nindices;
	_create_list(p_existing, p_surface, &nvertices, &nindices, nformat);
	// The formats are united, so a vertex from a source that lacked an attribute commits its
	// default value. Missing bones or weights are reported on commit and written as zeros.
	format |= nformat;
	// Must be read before the new vertices go in: with 4 vertices present, the source's indices 0
	// 1 2 have to become 4 5 6.
	const int vfrom = vertex_array.size();
	for (List<Vertex>::Element *E = nvertices.front(); E; E = E->next()) {
		Vertex v = E->get();
		v.vertex = p_xform.xform(v.vertex);
		if (nformat & Mesh::ARRAY_FORMAT_NORMAL) {
			// Directions go through the basis alone, since moving the surface must not change
			// them.
			v.normal = p_xform.basis.xform(v.normal);
		}
		if (nformat & Mesh::ARRAY_FORMAT_TANGENT) {
			v.tangent = p_xform.basis.xform(v.tangent);
			v.binormal = p_xform.basis.xform(v.binormal);
		}
		vertex_array.push_back(v);
	}

	for (const List<int>::Element *E = nindices.front(); E; E = E->next()) {
		index_array.push_back(E->get() + vfrom);
	}
	// Only a warning: the indices stay. generate_normals() refuses such a list, and the face count
	// for tangents drops the remainder.
	if (index_array.size() % 3) {
		REPORT_WARNING("SurfaceTool: Index array not a multiple of 3.");
	}
}

// The corner's vertex, or null for an index outside the vertices (negative
// ones included), which the kit then reads as zeros.
static SurfaceTool::Vertex *_mikkt_vertex(const SMikkTSpaceContext *p_context, int p_face, int p_vert, const Vector<List<SurfaceTool::Vertex>::Element *> &p_vertices, const Vector<List<int>::Element *> &p_indices) {
	// Corners are numbered through the faces: vertex 1 of face 2 is corner 7. On an indexed
	// surface that is a position in the index list, otherwise the vertex number itself.
	const int corner = p_face * 3 + p_vert;
	int number = corner;
	if (p_indices.size()) {
		if (corner < 0 || corner >= p_indices.size()) {
			return nullptr;
		}
		number = p_indices[corner]->get();
	}
	if (number < 0 || number >= p_vertices.size()) {
		return nullptr;
	}
	return &p_vertices[number]->get();
}

// The user data is a local of generate_tangents(), so this is valid only while that method's
// genTangSpaceDefault() call is running.
#define MIKKT_USER_DATA(m_context) (*(TangentGenerationContextUserData *)(m_context)->m_pUserData)

// The division drops an incomplete last triangle: 8 indices count as 2 faces.
int SurfaceTool::mikktGetNumFaces(const SMikkTSpaceContext *p_context) {
	const TangentGenerationContextUserData &data = MIKKT_USER_DATA(p_context);
	if (data.indices.size() > 0) {
		return data.indices.size() / 3;
	}
	return data.vertices.size() / 3;
}

int SurfaceTool::mikktGetNumVerticesOfFace(const SMikkTSpaceContext *p_context, int p_face) {
	return 3; // Always triangles.
}

void SurfaceTool::mikktGetPosition(const SMikkTSpaceContext *p_context, float r_pos[], int p_face, int p_vert) {
	const TangentGenerationContextUserData &data = MIKKT_USER_DATA(p_context);
	const Vertex *v = _mikkt_vertex(p_context, p_face, p_vert, data.vertices, data.indices);
	const Vector3 p = v ? v->vertex : Vector3();
	r_pos[0] = p.x;
	r_pos[1] = p.y;
	r_pos[2] = p.z;
}

void SurfaceTool::mikktGetNormal(const SMikkTSpaceContext *p_context, float r_norm[], int p_face, int p_vert) {
	const TangentGenerationContextUserData &data = MIKKT_USER_DATA(p_context);
	const Vertex *v = _mikkt_vertex(p_context, p_face, p_vert, data.vertices, data.indices);
	const Vector3 n = v ? v->normal : Vector3();
	r_norm[0] = n.x;
	r_norm[1] = n.y;
	r_norm[2] = n.z;
}

void SurfaceTool::mikktGetTexCoord(const SMikkTSpaceContext *p_context, float r_texc[], int p_face, int p_vert) {
	const TangentGenerationContextUserData &data = MIKKT_USER_DATA(p_context);
	const Vertex *v = _mikkt_vertex(p_context, p_face, p_vert, data.vertices, data.indices);
	const Vector2 uv = v ? v->uv : Vector2();
	r_texc[0] = uv.x;
	r_texc[1] = uv.y;
}

// Receives the tangent space of one corner and writes it straight into the tool's vertex. Corners
// that share an index write to the same vertex, so the last one written stays.
void SurfaceTool::mikktSetTSpaceDefault(const SMikkTSpaceContext *p_context, const float p_tangent[], const float p_bitangent[], float p_mag_s, float p_mag_t, bool p_orientation_preserving, int p_face, int p_vert) {
	const TangentGenerationContextUserData &data = MIKKT_USER_DATA(p_context);
	Vertex *v = _mikkt_vertex(p_context, p_face, p_vert, data.vertices, data.indices);
	if (!v) {
		return;
	}
	v->tangent = Vector3(p_tangent[0], p_tangent[1], p_tangent[2]);
	// The bitangent is stored negated, which sets the sign commit_to_arrays() derives. For normal
	// (0,0,1), tangent (1,0,0) and bitangent (0,1,0), (0,-1,0) is stored and the handedness
	// commits as -1.
	v->binormal = Vector3(-p_bitangent[0], -p_bitangent[1], -p_bitangent[2]);
}

// Hands the surface to the tangent kit through the callbacks above and lets them write the results
// back. Works with and without indices.
void SurfaceTool::generate_tangents() {
	FAIL_IF(!(format & Mesh::ARRAY_FORMAT_TEX_UV));
	FAIL_IF(!(format & Mesh::ARRAY_FORMAT_NORMAL));

	SMikkTSpaceInterface mkif;
	mkif.m_getNormal = mikktGetNormal;
	mkif.m_getNumFaces = mikktGetNumFaces;
	mkif.m_getNumVerticesOfFace = mikktGetNumVerticesOfFace;
	mkif.m_getPosition = mikktGetPosition;
	mkif.m_getTexCoord = mikktGetTexCoord;
	mkif.m_setTSpace = mikktSetTSpaceDefault;
	mkif.m_setTSpaceBasic = nullptr;

	SMikkTSpaceContext msc;
	msc.m_pInterface = &mkif;

	// The kit asks for vertices by number, which a linked list can't answer quickly, so the list
	// elements are laid out in vectors. They point into the tool's own lists, which must not gain
	// or lose elements until the call returns.
	TangentGenerationContextUserData triangle_data;
	FAIL_IF(triangle_data.vertices.resize(vertex_array.size()) != OK);
	int idx = 0;
	for (List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		triangle_data.vertices.write_proxy[idx++] = E;
		// Clears old values, so a vertex that no face names ends up with zeros instead of a stale
		// tangent.
		E->get().binormal = Vector3();
		E->get().tangent = Vector3();
	}
	FAIL_IF(triangle_data.indices.resize(index_array.size()) != OK);
	idx = 0;
	for (List<int>::Element *E = index_array.front(); E; E = E->next()) {
		triangle_data.indices.write_proxy[idx++] = E;
	}
	msc.m_pUserData = &triangle_data;

	const bool res = genTangSpaceDefault(&msc);
	FAIL_IF(!res);
	// Set only on success, so a failed run doesn't add a tangent slot to the surface.
	format |= Mesh::ARRAY_FORMAT_TANGENT;
}

namespace {

// A corner of an indexed surface after its normal is made: the welded
// vertex it names, less its normal, and the new normal's bits. Equal keys
// are one vertex of the result.
struct NormalCornerKey {
	int vertex = 0;
	Vector3 normal;

	bool operator==(const NormalCornerKey &p_other) const {
		// Compares bits, not values: 0.0 and -0.0 are equal as floats but hash differently in
		// VertexHasher, and this key has to tell them apart as well.
		return vertex == p_other.vertex && memcmp(&normal, &p_other.normal, sizeof(Vector3)) == 0;
	}
};

struct NormalCornerKeyHasher {
	static uint32_t hash(const NormalCornerKey &p_key) {
		return hash_djb2_buffer((const uint8_t *)&p_key.normal, sizeof(Vector3), hash_djb2_one_32(uint32_t(p_key.vertex)));
	}
};

// Maps over every vertex of a surface, at one element per bucket: the long
// chains of the default load would be walked once per corner.
typedef HashMap<SurfaceTool::Vertex, int, SurfaceTool::VertexHasher, HashMapComparatorDefault<SurfaceTool::Vertex>, 3, 1> VertexNumbers;
typedef HashMap<NormalCornerKey, int, NormalCornerKeyHasher, HashMapComparatorDefault<NormalCornerKey>, 3, 1> CornerNumbers;

// Numbers the vertices so that those the tool's welding takes as one share
// a number; a vertex not equal to itself (a NaN) gets one of its own and is
// marked, as welding never finds it.
void _weld_numbers(const Vector<SurfaceTool::Vertex> &p_vertices, bool p_without_normal, Vector<int> &r_number, Vector<bool> &r_alone) {
	VertexNumbers numbers;
	FAIL_IF(r_number.resize(p_vertices.size()) != OK);
	FAIL_IF(r_alone.resize(p_vertices.size()) != OK);
	int *number = r_number.ptrw();
	for (int i = 0; i < p_vertices.size(); i++) {
		SurfaceTool::Vertex key = p_vertices[i];
		if (p_without_normal) {
			// With the normal blanked, vertices that differ only in the normal they are about to
			// lose get the same number.
			key.normal = Vector3();
		}
		r_alone.write_proxy[i] = !(key == key);
		const int *found = numbers.getptr(key);
		if (found) {
			number[i] = *found;
		} else {
			// Read before the insertion grows the map. A vertex unequal to itself isn't found but
			// is still inserted, so the next vertex gets a fresh number.
			number[i] = numbers.size();
			numbers.set(VertexNumbers::Pair(key, number[i]));
		}
	}
}

} // namespace

// The same result as expanding the indices, making the normals and welding
// again, without a copy of every vertex per corner: the corners' normals
// are made from the indices, and each vertex of the result is made once.
void SurfaceTool::_generate_indexed_normals(bool p_flip) {
	// The copy gives access by index, and it is what the result is built from once vertex_array
	// has been cleared.
	Vector<Vertex> varr;
	FAIL_IF(varr.resize(vertex_array.size()) != OK);
	int idx = 0;
	for (const List<Vertex>::Element *E = vertex_array.front(); E; E = E->next()) {
		varr.write_proxy[idx++] = E->get();
	}
	// Every index is checked before anything changes, as expanding does.
	for (const List<int>::Element *E = index_array.front(); E; E = E->next()) {
		FAIL_INDEX(E->get(), varr.size());
	}
	// So is a last, incomplete triangle.
	FAIL_IF(index_array.size() % 3 != 0);
	Vector<int> corners;
	FAIL_IF(corners.resize(index_array.size()) != OK);
	idx = 0;
	for (const List<int>::Element *E = index_array.front(); E; E = E->next()) {
		corners.write_proxy[idx++] = E->get();
	}
	const int corner_count = corners.size();
	const int *corner = corners.ptr();
	const Vertex *v = varr.ptr();

	// Smoothing sums the faces around each vertex as welding sees it
	// (normal included), within a group.
	Vector<int> smooth_number, weld_number;
	Vector<bool> smooth_alone, weld_alone;
	_weld_numbers(varr, false, smooth_number, smooth_alone);
	_weld_numbers(varr, true, weld_number, weld_alone);
	Vector<Vector3> sums;
	// Holds, per welded vertex, the group its sum belongs to. A sum from an earlier group counts
	// as not begun, so the sums needn't be reset between groups; -1 matches no group, as they
	// count from 0.
	Vector<int> sum_group;
	FAIL_IF(sums.resize(varr.size()) != OK);
	FAIL_IF(sum_group.resize(varr.size()) != OK);
	for (int i = 0; i < sum_group.size(); i++) {
		sum_group.write_proxy[i] = -1;
	}

	Vector<Vector3> normals;
	FAIL_IF(normals.resize(corner_count) != OK);
	Vector3 *normal = normals.ptrw();
	// Without a group set at the very start, the surface begins flat.
	bool smooth = smooth_groups.has(0) ? smooth_groups[0] : false;
	int group = 0;
	int group_start = 0;
	for (int c = 0; c < corner_count; c += 3) {
		// Not weighted by area or angle.
		const Vector3 &p0 = v[corner[c]].vertex, &p1 = v[corner[c + 1]].vertex, &p2 = v[corner[c + 2]].vertex;
		// For p0 (0,0,0), p1 (1,0,0) and p2 (0,1,0) the unflipped product is (0,-1,0) x (-1,0,0) =
		// (0,0,-1); with p_flip it is (0,1,0) x (-1,1,0) = (0,0,1).
		const Vector3 face = p_flip ? (p2 - p0).cross(p2 - p1).normalized() : (p0 - p2).cross(p0 - p1).normalized();
		for (int k = 0; k < 3; k++) {
			const int vi = corner[c + k];
			if (!smooth) {
				normal[c + k] = face;
			} else if (!smooth_alone[vi]) {
				// The first face is taken as it is, not added to zero (which
				// would turn a -0 into 0).
				const int n = smooth_number[vi];
				if (sum_group[n] != group) {
					sum_group.write_proxy[n] = group;
					sums.write_proxy[n] = face;
				} else {
					sums.write_proxy[n] += face;
				}
			}
		}
		const int count = c + 3;
		// A smooth normal is final only once every face of its group has been added, so normals
		// are handed out when the next group's start or the last corner is reached.
		if (smooth_groups.has(count) || count == corner_count) {
			if (smooth) {
				for (int k = group_start; k < count; k++) {
					const int vi = corner[k];
					// Welding never finds a vertex unequal to itself: it
					// keeps the normal it had.
					normal[k] = smooth_alone[vi] ? v[vi].normal : sums[smooth_number[vi]].normalized();
				}
			}
			// Moving to a new number retires all sums at once, which keeps an edge hard between
			// two neighbouring smooth groups.
			group++;
			group_start = count;
			// Before the last corner this block is entered only when the key exists, so the lookup
			// finds it.
			if (count != corner_count) {
				smooth = smooth_groups[count];
			}
		}
	}

	// The result: each vertex once, in the order of the corners that first
	// name it, as welding numbers them.
	CornerNumbers made;
	// Nothing after this point refers to the old lists: corners, normals and vertices are all in
	// the vectors above. Vertices that no index names are dropped here.
	vertex_array.clear();
	index_array.clear();
	int result_count = 0;
	for (int c = 0; c < corner_count; c++) {
		const int vi = corner[c];
		NormalCornerKey key;
		key.vertex = weld_number[vi];
		key.normal = normal[c];
		// A NaN in the vertex or in its new normal rules out a match, so such a corner gets a
		// vertex of its own and is kept out of the map.
		const bool alone = weld_alone[vi] || !(normal[c] == normal[c]);
		const int *found = alone ? nullptr : made.getptr(key);
		if (found) {
			index_array.push_back(*found);
			continue;
		}
		// For two flat triangles 0 1 2 2 1 3, corners 1 and 2 are shared only if both faces have
		// the same normal: a flat quad keeps 4 vertices, a folded one gets 6.
		vertex_array.push_back(v[vi]);
		vertex_array.back()->get().normal = normal[c];
		if (!alone) {
			made.set(CornerNumbers::Pair(key, result_count));
		}
		index_array.push_back(result_count++);
	}

	format |= Mesh::ARRAY_FORMAT_NORMAL | Mesh::ARRAY_FORMAT_INDEX;
	// The groups are used up, so a second call makes flat normals unless new ones are set. The
	// path without indices keeps them.
	smooth_groups.clear();
}

// Makes one normal per triangle, or averages them over equal vertices inside a smooth group. An
// indexed surface stays indexed but may gain vertices where normals split; an unindexed one is
// changed in place, three list entries per triangle.
void SurfaceTool::generate_normals(bool p_flip) {
	FAIL_IF(primitive != Mesh::PRIMITIVE_TRIANGLES);

	if (index_array.size()) {
		_generate_indexed_normals(p_flip);
		return;
	}

	HashMap<Vertex, Vector3, VertexHasher> vertex_hash;

	int count = 0;
	bool smooth = false;
	if (smooth_groups.has(0)) {
		smooth = smooth_groups[0];
	}

	// B marks the first vertex of the current group, and E the first vertex of the next triangle.
	List<Vertex>::Element *B = vertex_array.front();
	for (List<Vertex>::Element *E = B; E;) {
		List<Vertex>::Element *v[3];
		v[0] = E;
		v[1] = v[0]->next();
		FAIL_IF(!v[1]);
		v[2] = v[1]->next();
		FAIL_IF(!v[2]);
		E = v[2]->next();

		// Not weighted by area or angle.
		const Vector3 &p0 = v[0]->get().vertex, &p1 = v[1]->get().vertex, &p2 = v[2]->get().vertex;
		const Vector3 normal = p_flip ? (p2 - p0).cross(p2 - p1).normalized() : (p0 - p2).cross(p0 - p1).normalized();

		if (smooth) {
			for (int i = 0; i < 3; i++) {
				// The key is the whole vertex with its old normal, so corners that differ in, say,
				// texture coordinates aren't smoothed together. Normals are left alone while
				// summing, since changing one would change its key.
				Vector3 *lv = vertex_hash.getptr(v[i]->get());
				if (!lv) {
					vertex_hash[v[i]->get()] = normal;
				} else {
					(*lv) += normal;
				}
			}
		} else {
			for (int i = 0; i < 3; i++) {
				v[i]->get().normal = normal;
			}
		}
		count += 3;

		if (smooth_groups.has(count) || !E) {
			// A flat group never fills the map, as its normals are already written, so B only has
			// to jump to the next group.
			if (vertex_hash.size()) {
				while (B != E) {
					// Looked up before the normal is overwritten, for the same reason. A vertex
					// that isn't found keeps the normal it had.
					Vector3 *lv = vertex_hash.getptr(B->get());
					if (lv) {
						B->get().normal = lv->normalized();
					}
					B = B->next();
				}
			} else {
				B = E;
			}

			// Emptied per group so that faces on either side of a boundary don't share a sum.
			vertex_hash.clear();
			if (E) {
				// With E set, the block was entered because a group starts at count, so the entry
				// exists.
				smooth = smooth_groups[count];
			}
		}
	}

	format |= Mesh::ARRAY_FORMAT_NORMAL;
}

void SurfaceTool::set_material(const Ref<Material> &p_material) {
	material = p_material;
}

// Also closes the add_* calls until the next begin(), and leaves the primitive as lines, which
// generate_normals() refuses. Latched bones and weights are emptied, so new vertices carry none
// until they are set again.
void SurfaceTool::clear() {
	begun = false;
	primitive = Mesh::PRIMITIVE_LINES;
	format = 0;
	last_bones.clear();
	last_weights.clear();
	index_array.clear();
	vertex_array.clear();
	smooth_groups.clear();
	material.unref();
}

void SurfaceTool::_bind_methods() {
	ClassDB::bind_method("begin", &SurfaceTool::begin);

	ClassDB::bind_method("add_vertex", &SurfaceTool::add_vertex);
	ClassDB::bind_method("add_color", &SurfaceTool::add_color);
	ClassDB::bind_method("add_normal", &SurfaceTool::add_normal);
	ClassDB::bind_method("add_tangent", &SurfaceTool::add_tangent);
	ClassDB::bind_method("add_uv", &SurfaceTool::add_uv);
	ClassDB::bind_method("add_uv2", &SurfaceTool::add_uv2);
	ClassDB::bind_method("add_bones", &SurfaceTool::add_bones);
	ClassDB::bind_method("add_weights", &SurfaceTool::add_weights);
	ClassDB::bind_method("add_smooth_group", &SurfaceTool::add_smooth_group);

	// The trailing values are defaults for the last parameters, so a script needs to pass only the
	// points; the empty arrays add no attributes.
	ClassDB::bind_method("add_triangle_fan", &SurfaceTool::add_triangle_fan, PoolVector<Vector2>(), PoolVector<Color>(), PoolVector<Vector2>(), PoolVector<Vector3>(), Array());

	ClassDB::bind_method("add_index", &SurfaceTool::add_index);

	ClassDB::bind_method("index", &SurfaceTool::index);
	ClassDB::bind_method("deindex", &SurfaceTool::deindex);
	ClassDB::bind_method("generate_normals", &SurfaceTool::generate_normals, false);
	ClassDB::bind_method("generate_tangents", &SurfaceTool::generate_tangents);

	ClassDB::bind_method("set_material", &SurfaceTool::set_material);

	ClassDB::bind_method("clear", &SurfaceTool::clear);

	ClassDB::bind_method("create_from", &SurfaceTool::create_from);
	ClassDB::bind_method("append_from", &SurfaceTool::append_from);
	// A script that leaves out the mesh passes null and so gets a new one.
	ClassDB::bind_method("commit", &SurfaceTool::commit, Variant(), int(Mesh::ARRAY_COMPRESS_DEFAULT));
}

// Starts out not begun, so the add_* calls fail until begin() is called.
SurfaceTool::SurfaceTool() {
	first = false;
	begun = false;
	primitive = Mesh::PRIMITIVE_LINES;
	format = 0;
}
