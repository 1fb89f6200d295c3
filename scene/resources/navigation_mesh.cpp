/*
 * Stores walkable 3D geometry, fills it from a triangle mesh and draws its outline for debugging.
 * Polygons are index lists into one shared vertex array, and they arrive by hand through
 * add_polygon, in bulk through _set_polygons, or from create_from_mesh, which replaces the
 * vertices and the polygons together. get_debug_mesh reads both, drops the edges that triangles
 * share and keeps the resulting line mesh for later calls. The binding code at the end publishes
 * the accessors and the properties through which the data is saved and loaded.
 */
#include "scene/resources/navigation_mesh.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/map.h"
#include "scene/resources/mesh.h"

// Outline ends are snapped to this step before edges are compared, so that
// edges computed through different transforms still meet.
static const real_t NAVIGATION_MESH_OUTLINE_SNAP = 0.00001;

// Replaces the whole list, one polygon for each array element, each element being a list of vertex
// indices. The indices are not compared with the vertex array here, so the two properties can be
// loaded in either order.
void NavigationMesh::_set_polygons(const Array &p_array) {
	FAIL_IF(polygons.resize(p_array.size()) != OK);
	for (int i = 0; i < p_array.size(); i++) {
		polygons.write_proxy[i].indices = p_array[i];
	}
}

// Builds a new array on each call, in polygon order, so that _set_polygons given the result
// restores the same list.
Array NavigationMesh::_get_polygons() const {
	Array ret;
	FAIL_IF_V(ret.resize(polygons.size()) != OK, Array());
	for (int i = 0; i < ret.size(); i++) {
		ret[i] = polygons[i].indices;
	}
	return ret;
}

void NavigationMesh::add_polygon(const Vector<int> &p_polygon) {
	Polygon polygon;
	polygon.indices = p_polygon;
	polygons.push_back(polygon);
}

Vector<int> NavigationMesh::get_polygon(int p_idx) {
	// An index outside the list gives an empty polygon, which a caller can tell from a real one by
	// its size.
	FAIL_INDEX_V(p_idx, polygons.size(), Vector<int>());
	return polygons[p_idx].indices;
}

void NavigationMesh::create_from_mesh(const Ref<Mesh> &p_mesh) {
	// Tested before anything is cleared, so a null mesh leaves the present geometry untouched.
	FAIL_IF(p_mesh.is_null());

	// Both go together: the old polygons would otherwise index into the new vertices.
	vertices = PoolVector<Vector3>();
	clear_polygons();

	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		// Strips, fans, lines and points are passed over, because the loop below reads the indices
		// as separate triples.
		if (p_mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES) {
			continue;
		}
		const Array arrays = p_mesh->surface_get_arrays(i);
		// Guards the two lookups below: an array too short to have an index slot holds no surface
		// that can be used.
		if (arrays.size() <= Mesh::ARRAY_INDEX) {
			continue;
		}
		const PoolVector<Vector3> surface_vertices = arrays[Mesh::ARRAY_VERTEX];
		const PoolVector<int> indices = arrays[Mesh::ARRAY_INDEX];
		// A surface without indices is skipped as a whole, and its vertices are not added either.
		if (surface_vertices.size() == 0 || indices.size() == 0) {
			continue;
		}

		// Each surface counts its indices from 0, so they are shifted by the vertices already
		// stored. This must be read before the append: if the first surface brought 4 vertices,
		// base is 4 for the second and its triple 0, 1, 2 becomes 4, 5, 6.
		const int base = vertices.size();
		vertices.append_array(surface_vertices);
		PoolVector<int>::Read r = indices.read();
		// The bound j + 2 keeps all three reads inside the array: with 7 indices the loop runs for
		// j = 0 and j = 3, and the seventh is left out.
		for (int j = 0; j + 2 < indices.size(); j += 3) {
			Vector<int> polygon;
			FAIL_IF(polygon.resize(3) != OK);
			polygon.write_proxy[0] = r[j] + base;
			polygon.write_proxy[1] = r[j + 1] + base;
			polygon.write_proxy[2] = r[j + 2] + base;
			add_polygon(polygon);
		}
	}
}

Ref<Mesh> NavigationMesh::get_debug_mesh() {
	// The kept mesh is returned as it is, without a look at the present vertices or polygons.
	if (debug_mesh.is_valid()) {
		return debug_mesh;
	}

	const int vertex_count = vertices.size();
	PoolVector<Vector3>::Read vr = vertices.read();
	// Maps each edge to whether it has been seen exactly once. Keys are positions, not indices,
	// because create_from_mesh leaves vertices unmerged: two surfaces that meet have different
	// indices at the same place.
	Map<_EdgeKey, bool> edge_map;
	const Vector3 snap(NAVIGATION_MESH_OUTLINE_SNAP, NAVIGATION_MESH_OUTLINE_SNAP, NAVIGATION_MESH_OUTLINE_SNAP);

	for (int i = 0; i < polygons.size(); i++) {
		const Vector<int> &p = polygons[i].indices;
		bool valid = true;
		// One index out of range rejects the whole polygon before any vertex is read through it.
		for (int j = 0; j < p.size(); j++) {
			valid = valid && p[j] >= 0 && p[j] < vertex_count;
		}
		if (!valid) {
			continue;
		}
		// Splits the polygon into a fan around its first corner. For indices 0, 1, 2, 3 the
		// triangles are 0-1-2 and 0-2-3. A polygon with fewer than three indices never enters the
		// loop.
		for (int j = 2; j < p.size(); j++) {
			const Vector3 corners[3] = { vr[p[0]], vr[p[j - 1]], vr[p[j]] };
			for (int k = 0; k < 3; k++) {
				_EdgeKey ek;
				ek.from = corners[k].snapped(snap);
				ek.to = corners[(k + 1) % 3].snapped(snap);
				// Puts the greater end in `from`, so that neighbours walking the same edge in
				// opposite directions find one entry.
				if (ek.from < ek.to) {
					SWAP(ek.from, ek.to);
				}
				Map<_EdgeKey, bool>::Element *F = edge_map.find(ek);
				if (F) {
					// Any repeat makes the edge an inner one, and a third use leaves it so. In the
					// fan above, diagonal 0-2 comes up twice and is dropped, while the four sides
					// stay true.
					F->get() = false;
				} else {
					edge_map[ek] = true;
				}
			}
		}
	}

	// Two consecutive points make one line, as PRIMITIVE_LINES expects. The ends are the snapped
	// positions from the keys, so a lone quad gives 8 points.
	PoolVector<Vector3> lines;
	for (Map<_EdgeKey, bool>::Element *E = edge_map.front(); E; E = E->next()) {
		if (E->get()) {
			lines.push_back(E->key().from);
			lines.push_back(E->key().to);
		}
	}

	debug_mesh.instance();
	Array arrays;
	// The surface array needs a slot for every array kind; those left unset stay null, and only
	// the vertex slot is filled.
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<Mesh>());
	arrays[Mesh::ARRAY_VERTEX] = lines;
	debug_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, arrays);
	return debug_mesh;
}

NavigationMesh::NavigationMesh() {
}

NavigationMesh::~NavigationMesh() {
}

void NavigationMesh::set_sample_partition_type(int p_value) {
	// SAMPLE_PARTITION_MAX, which is 3, and anything above it is refused, and the earlier choice
	// stays.
	FAIL_IF(p_value >= SAMPLE_PARTITION_MAX);
	partition_type = p_value;
}

void NavigationMesh::_bind_methods() {
	ClassDB::bind_method("set_vertices", &NavigationMesh::set_vertices);
	ClassDB::bind_method("get_vertices", &NavigationMesh::get_vertices);
	ClassDB::bind_method("add_polygon", &NavigationMesh::add_polygon);
	ClassDB::bind_method("get_polygon_count", &NavigationMesh::get_polygon_count);
	ClassDB::bind_method("get_polygon", &NavigationMesh::get_polygon);
	ClassDB::bind_method("clear_polygons", &NavigationMesh::clear_polygons);
	ClassDB::bind_method("create_from_mesh", &NavigationMesh::create_from_mesh);
	// The underscored pair is bound because the "polygons" property below finds its accessors by
	// these names.
	ClassDB::bind_method("_set_polygons", &NavigationMesh::_set_polygons);
	ClassDB::bind_method("_get_polygons", &NavigationMesh::_get_polygons);

	ClassDB::bind_method("set_sample_partition_type", &NavigationMesh::set_sample_partition_type);
	ClassDB::bind_method("get_sample_partition_type", &NavigationMesh::get_sample_partition_type);
	ClassDB::bind_method("set_cell_size", &NavigationMesh::set_cell_size);
	ClassDB::bind_method("get_cell_size", &NavigationMesh::get_cell_size);
	ClassDB::bind_method("set_cell_height", &NavigationMesh::set_cell_height);
	ClassDB::bind_method("get_cell_height", &NavigationMesh::get_cell_height);
	ClassDB::bind_method("set_agent_height", &NavigationMesh::set_agent_height);
	ClassDB::bind_method("get_agent_height", &NavigationMesh::get_agent_height);
	ClassDB::bind_method("set_agent_radius", &NavigationMesh::set_agent_radius);
	ClassDB::bind_method("get_agent_radius", &NavigationMesh::get_agent_radius);
	ClassDB::bind_method("set_agent_max_climb", &NavigationMesh::set_agent_max_climb);
	ClassDB::bind_method("get_agent_max_climb", &NavigationMesh::get_agent_max_climb);
	ClassDB::bind_method("set_agent_max_slope", &NavigationMesh::set_agent_max_slope);
	ClassDB::bind_method("get_agent_max_slope", &NavigationMesh::get_agent_max_slope);
	ClassDB::bind_method("set_region_min_size", &NavigationMesh::set_region_min_size);
	ClassDB::bind_method("get_region_min_size", &NavigationMesh::get_region_min_size);
	ClassDB::bind_method("set_region_merge_size", &NavigationMesh::set_region_merge_size);
	ClassDB::bind_method("get_region_merge_size", &NavigationMesh::get_region_merge_size);
	ClassDB::bind_method("set_edge_max_length", &NavigationMesh::set_edge_max_length);
	ClassDB::bind_method("get_edge_max_length", &NavigationMesh::get_edge_max_length);
	ClassDB::bind_method("set_edge_max_error", &NavigationMesh::set_edge_max_error);
	ClassDB::bind_method("get_edge_max_error", &NavigationMesh::get_edge_max_error);
	ClassDB::bind_method("set_verts_per_poly", &NavigationMesh::set_verts_per_poly);
	ClassDB::bind_method("get_verts_per_poly", &NavigationMesh::get_verts_per_poly);
	ClassDB::bind_method("set_detail_sample_distance", &NavigationMesh::set_detail_sample_distance);
	ClassDB::bind_method("get_detail_sample_distance", &NavigationMesh::get_detail_sample_distance);
	ClassDB::bind_method("set_detail_sample_max_error", &NavigationMesh::set_detail_sample_max_error);
	ClassDB::bind_method("get_detail_sample_max_error", &NavigationMesh::get_detail_sample_max_error);
	ClassDB::bind_method("set_filter_low_hanging_obstacles", &NavigationMesh::set_filter_low_hanging_obstacles);
	ClassDB::bind_method("get_filter_low_hanging_obstacles", &NavigationMesh::get_filter_low_hanging_obstacles);
	ClassDB::bind_method("set_filter_ledge_spans", &NavigationMesh::set_filter_ledge_spans);
	ClassDB::bind_method("get_filter_ledge_spans", &NavigationMesh::get_filter_ledge_spans);
	ClassDB::bind_method("set_filter_walkable_low_height_spans", &NavigationMesh::set_filter_walkable_low_height_spans);
	ClassDB::bind_method("get_filter_walkable_low_height_spans", &NavigationMesh::get_filter_walkable_low_height_spans);

	// SAMPLE_PARTITION_MAX is not bound: it only marks the end of the values for the setter's
	// test.
	BIND_CONSTANT(SAMPLE_PARTITION_WATERSHED);
	BIND_CONSTANT(SAMPLE_PARTITION_MONOTONE);
	BIND_CONSTANT(SAMPLE_PARTITION_LAYERS);

	// Geometry is saved with the resource but kept out of the inspector. Property names are what
	// saved files refer to, so renaming one cuts off the data stored under it.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "vertices", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_vertices", "get_vertices");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "polygons", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_polygons", "_get_polygons");
	// The hint's words stand for 0, 1 and 2 by position, so their order must follow the enum in
	// the header.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "sample_partition_type/sample_partition_type", PROPERTY_HINT_ENUM, "Watershed,Monotone,Layers"), "set_sample_partition_type", "get_sample_partition_type");
	// The ranges here and below guide the inspector only; the setters behind them store whatever
	// value a script passes.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell/size", PROPERTY_HINT_RANGE, "0.1,1.0,0.01"), "set_cell_size", "get_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell/height", PROPERTY_HINT_RANGE, "0.1,1.0,0.01"), "set_cell_height", "get_cell_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "agent/height", PROPERTY_HINT_RANGE, "0.1,5.0,0.01"), "set_agent_height", "get_agent_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "agent/radius", PROPERTY_HINT_RANGE, "0.1,5.0,0.01"), "set_agent_radius", "get_agent_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "agent/max_climb", PROPERTY_HINT_RANGE, "0.1,5.0,0.01"), "set_agent_max_climb", "get_agent_max_climb");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "agent/max_slope", PROPERTY_HINT_RANGE, "0.0,90.0,0.1"), "set_agent_max_slope", "get_agent_max_slope");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "region/min_size", PROPERTY_HINT_RANGE, "0.0,150.0,0.01"), "set_region_min_size", "get_region_min_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "region/merge_size", PROPERTY_HINT_RANGE, "0.0,150.0,0.01"), "set_region_merge_size", "get_region_merge_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "edge/max_length", PROPERTY_HINT_RANGE, "0.0,50.0,0.01"), "set_edge_max_length", "get_edge_max_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "edge/max_error", PROPERTY_HINT_RANGE, "0.1,3.0,0.01"), "set_edge_max_error", "get_edge_max_error");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "polygon/verts_per_poly", PROPERTY_HINT_RANGE, "3.0,12.0,1.0"), "set_verts_per_poly", "get_verts_per_poly");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "detail/sample_distance", PROPERTY_HINT_RANGE, "0.0,16.0,0.01"), "set_detail_sample_distance", "get_detail_sample_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "detail/sample_max_error", PROPERTY_HINT_RANGE, "0.0,16.0,0.01"), "set_detail_sample_max_error", "get_detail_sample_max_error");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter/low_hanging_obstacles"), "set_filter_low_hanging_obstacles", "get_filter_low_hanging_obstacles");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter/ledge_spans"), "set_filter_ledge_spans", "get_filter_ledge_spans");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter/filter_walkable_low_height_spans"), "set_filter_walkable_low_height_spans", "get_filter_walkable_low_height_spans");
}
