// 3D navigation from arbitrary bytes: a navigation mesh of vertices (three
// signed bytes each, a quarter unit per step; 0x7f gives a value that is not a
// number, 0x80 one far outside the grid) and polygons (a corner count, then
// signed indices, past the array or negative as they come), registered with
// a navigation several times (duplicates wait on shared edges) and under a
// turned transform, then path, closest-point and segment queries between
// points taken from the input, before and after a registration is moved and
// removed. Every query must end; a path is never a single point.
#include "fuzz_target.h"

#include "scene/3d/navigation.h"
#include "scene/resources/mesh.h"

#include <cstdlib>
#include <initializer_list>
#include <limits>

// Enough corners for a mesh with many shared edges, few enough that one
// input stays quick.
static const int NAVIGATION_MESH_FUZZ_MAX_VERTICES = 96;
static const int NAVIGATION_MESH_FUZZ_MAX_POLYGONS = 160;
static const int NAVIGATION_MESH_FUZZ_MAX_CORNERS = 8;
static const int NAVIGATION_MESH_FUZZ_QUERIES = 12;

static real_t navigation_mesh_fuzz_coord(uint8_t p_byte) {
	if (p_byte == 0x7f) {
		return std::numeric_limits<real_t>::quiet_NaN();
	}
	if (p_byte == 0x80) {
		return 1e6;
	}
	return int8_t(p_byte) * 0.25f;
}

static void navigation_mesh_fuzz_queries(Navigation *p_nav, const uint8_t *data, size_t size) {
	for (int q = 0; q < NAVIGATION_MESH_FUZZ_QUERIES; q++) {
		Vector3 ends[2];
		for (int e = 0; e < 2; e++) {
			for (int c = 0; c < 3; c++) {
				ends[e][c] = size ? int8_t(data[(q * 6 + e * 3 + c) % size]) * 0.25f : 0;
			}
		}
		for (bool optimize : { true, false }) {
			const Vector<Vector3> path = p_nav->get_simple_path(ends[0], ends[1], optimize);
			if (path.size() == 1) {
				abort();
			}
		}
		p_nav->get_closest_point(ends[0]);
		p_nav->get_closest_point_normal(ends[1]);
		p_nav->get_closest_point_owner(ends[0]);
		p_nav->get_closest_point_to_segment(ends[0], ends[1], q & 1);
	}
}

TANDU_FUZZ_TARGET(navigation_mesh_paths) {
	Ref<NavigationMesh> mesh;
	mesh.instance();
	size_t i = 0;
	const int vertex_count = size ? data[i++] % (NAVIGATION_MESH_FUZZ_MAX_VERTICES + 1) : 0;
	PoolVector<Vector3> vertices;
	for (int v = 0; v < vertex_count && i + 3 <= size; v++, i += 3) {
		vertices.push_back(Vector3(navigation_mesh_fuzz_coord(data[i]), navigation_mesh_fuzz_coord(data[i + 1]), navigation_mesh_fuzz_coord(data[i + 2])));
	}
	mesh->set_vertices(vertices);
	while (i < size && mesh->get_polygon_count() < NAVIGATION_MESH_FUZZ_MAX_POLYGONS) {
		const int corners = data[i++] % (NAVIGATION_MESH_FUZZ_MAX_CORNERS + 1);
		Vector<int> polygon;
		for (int c = 0; c < corners && i < size; c++) {
			polygon.push_back(int8_t(data[i++]));
		}
		mesh->add_polygon(polygon);
	}

	Navigation *nav = memnew(Navigation);
	const int first = nav->navmesh_add(mesh, Transform());
	const int twin = nav->navmesh_add(mesh, Transform());
	nav->navmesh_add(mesh, Transform());
	nav->navmesh_add(mesh, Transform(Basis(Vector3(0, 1, 0), 0.5), Vector3(3, 0, 0)));
	navigation_mesh_fuzz_queries(nav, data, size);

	nav->navmesh_set_transform(first, Transform(Basis(), Vector3(0.004, 0, -0.004)));
	nav->navmesh_remove(twin);
	nav->set_up_vector(Vector3(0, -1, 0));
	navigation_mesh_fuzz_queries(nav, data, size);
	memdelete(nav);

	mesh->get_debug_mesh();
	return 0;
}
