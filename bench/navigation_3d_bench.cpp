// 3D navigation and grid map costs:
// - get_simple_path across a grid of linked unit squares, corner to corner,
//   with the funnel, at 1,000 (40 x 25) and 10,000 (100 x 100) squares,
//   against an A* over the same polygon graph with a binary heap ranked by
//   (cost, insertion order), the same cost rule, and the same locating scan
//   of every triangle for the two ends (aim: within 3x at 10,000 squares,
//   under 1 ms at 1,000);
// - a grid map's full rebuild of 100,000 cells (two items, octants of 8) and
//   its deferred octant update, against a plain loop making the same
//   multimeshes and instance transforms on the same rendering server (aim:
//   within 3x; the grid map also makes one static body per octant). Each
//   case makes the grid's servers and tree for itself and frees them: the
//   engine keeps the first physics server made as the one every node
//   reaches, so a fixture that kept its own for the run would take the nodes
//   of every later case that makes a server of its own.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/face3.h"
#include "core/math/geometry.h"
#include "core/message_queue.h"
#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/register_types.h"
#include "scene/3d/navigation.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <map>
#include <tuple>
#include <queue>
#include <vector>

namespace {

// Squares a side: 40 x 25 = 1,000 and 100 x 100 = 10,000.
const int NAV3D_SMALL_X = 40;
const int NAV3D_SMALL_Z = 25;
const int NAV3D_LARGE_SIDE = 100;
// 100 x 10 x 100 cells.
const int GRID_BENCH_SIDE = 100;
const int GRID_BENCH_LAYERS = 10;

struct NavGrid {
	int side_x = 0;
	int side_z = 0;
	Navigation *nav = nullptr;

	Vector3 from() const { return Vector3(0.5, 0, 0.5); }
	Vector3 to() const { return Vector3(side_x - 0.5, 0, side_z - 0.5); }

	NavGrid(int p_x, int p_z) :
			side_x(p_x), side_z(p_z) {
		nav = memnew(Navigation);
		Ref<NavigationMesh> mesh;
		mesh.instance();
		PoolVector<Vector3> vertices;
		for (int x = 0; x <= side_x; x++) {
			for (int z = 0; z <= side_z; z++) {
				vertices.push_back(Vector3(x, 0, z));
			}
		}
		for (int x = 0; x < side_x; x++) {
			for (int z = 0; z < side_z; z++) {
				const int i = x * (side_z + 1) + z;
				Vector<int> quad;
				quad.push_back(i);
				quad.push_back(i + 1);
				quad.push_back(i + side_z + 2);
				quad.push_back(i + side_z + 1);
				mesh->add_polygon(quad);
			}
		}
		mesh->set_vertices(vertices);
		nav->navmesh_add(mesh, Transform());
	}
};

NavGrid &nav_grid(bool p_large) {
	static NavGrid *small = nullptr;
	static NavGrid *large = nullptr;
	bench_ensure_scene_types();
	NavGrid *&g = p_large ? large : small;
	if (!g) {
		g = p_large ? new NavGrid(NAV3D_LARGE_SIDE, NAV3D_LARGE_SIDE) : new NavGrid(NAV3D_SMALL_X, NAV3D_SMALL_Z);
	}
	return *g;
}

void nav3d_engine(benchmark::State &state, bool p_large) {
	NavGrid &g = nav_grid(p_large);
	for (auto _ : state) {
		benchmark::DoNotOptimize(g.nav->get_simple_path(g.from(), g.to(), true).size());
	}
}

// The same search on the same graph of squares: both ends located by the
// nearest point of every triangle (two per square), the first ring entered
// at the nearest point of the shared edge, then centre-to-centre costs, the
// open list a binary heap of (cost + distance to the nearest linked edge,
// insertion order); the path read back through the squares' centres.
void nav3d_reference(benchmark::State &state, bool p_large) {
	NavGrid &g = nav_grid(p_large);
	const int sx = g.side_x;
	const int sz = g.side_z;
	const int count = sx * sz;
	struct Node {
		float distance;
		Vector3 entry;
		int previous;
	};
	std::vector<Node> nodes(count);
	auto center = [&](int p) { return Vector3(p / sz + 0.5f, 0, p % sz + 0.5f); };
	auto neighbours = [&](int p, int *r_out) {
		const int x = p / sz;
		const int z = p % sz;
		int n = 0;
		if (z > 0) r_out[n++] = p - 1;
		if (x < sx - 1) r_out[n++] = p + sz;
		if (z < sz - 1) r_out[n++] = p + 1;
		if (x > 0) r_out[n++] = p - sz;
		return n;
	};
	auto exit_distance = [&](int p, const Vector3 &e) {
		const float x0 = p / sz, z0 = p % sz;
		float best = 1e30f;
		int nb[4];
		const int n = neighbours(p, nb);
		for (int k = 0; k < n; k++) {
			const int q = nb[k];
			Vector3 seg[2];
			if (q == p - 1) {
				seg[0] = Vector3(x0, 0, z0);
				seg[1] = Vector3(x0 + 1, 0, z0);
			} else if (q == p + 1) {
				seg[0] = Vector3(x0, 0, z0 + 1);
				seg[1] = Vector3(x0 + 1, 0, z0 + 1);
			} else if (q == p + sz) {
				seg[0] = Vector3(x0 + 1, 0, z0);
				seg[1] = Vector3(x0 + 1, 0, z0 + 1);
			} else {
				seg[0] = Vector3(x0, 0, z0);
				seg[1] = Vector3(x0, 0, z0 + 1);
			}
			best = MIN(best, e.distance_to(Geometry::get_closest_point_to_segment(e, seg)));
		}
		return best;
	};
	for (auto _ : state) {
		// Locate: every triangle, both ends.
		int start = -1, end = -1;
		float bd = 1e20f, ed = 1e20f;
		for (int p = 0; p < count; p++) {
			const float x0 = p / sz, z0 = p % sz;
			const Vector3 a(x0, 0, z0), b(x0, 0, z0 + 1), c(x0 + 1, 0, z0 + 1), d(x0 + 1, 0, z0);
			for (const Face3 &f : { Face3(a, b, c), Face3(a, c, d) }) {
				const float db = f.get_closest_point_to(g.from()).distance_to(g.from());
				if (db < bd) {
					bd = db;
					start = p;
				}
				const float de = f.get_closest_point_to(g.to()).distance_to(g.to());
				if (de < ed) {
					ed = de;
					end = p;
				}
			}
			nodes[p].previous = -1;
		}
		typedef std::pair<std::pair<float, int>, int> Item;
		std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
		int order = 0;
		nodes[start].entry = g.from();
		nodes[start].distance = 0;
		nodes[start].previous = start;
		int nb[4];
		bool found = false;
		const int first = neighbours(start, nb);
		for (int k = 0; k < first; k++) {
			const int q = nb[k];
			nodes[q].previous = start;
			nodes[q].entry = (center(q) + center(start)) * 0.5f;
			nodes[q].distance = g.from().distance_to(nodes[q].entry);
			open.push({ { nodes[q].distance + exit_distance(q, nodes[q].entry), order++ }, q });
			found = found || q == end;
		}
		while (!open.empty() && !found) {
			const int p = open.top().second;
			open.pop();
			const int n = neighbours(p, nb);
			for (int k = 0; k < n && !found; k++) {
				const int q = nb[k];
				const float d = center(q).distance_to(center(p)) + nodes[p].distance;
				if (nodes[q].previous == -1) {
					nodes[q].previous = p;
					nodes[q].distance = d;
					nodes[q].entry = (center(q) + center(p)) * 0.5f;
					open.push({ { d + exit_distance(q, nodes[q].entry), order++ }, q });
					found = q == end;
				} else if (nodes[q].distance > d) {
					nodes[q].previous = p;
					nodes[q].distance = d;
				}
			}
		}
		std::vector<Vector3> path;
		for (int p = end; p != start && p >= 0; p = nodes[p].previous) {
			path.push_back(center(p));
		}
		benchmark::DoNotOptimize(path.size());
	}
}

void BM_Nav3DPath1000(benchmark::State &state) { nav3d_engine(state, false); }
void BM_Nav3DHeapPath1000(benchmark::State &state) { nav3d_reference(state, false); }
void BM_Nav3DPath10000(benchmark::State &state) { nav3d_engine(state, true); }
void BM_Nav3DHeapPath10000(benchmark::State &state) { nav3d_reference(state, true); }

struct GridFixture {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server = nullptr;
	PhysicsServerSW *physics = nullptr;
	SceneTree *tree = nullptr;
	Ref<MeshLibrary> lib;
	GridMap *map = nullptr;

	GridFixture() {
		bench_ensure_core();
		bench_ensure_os(Size2(1024, 600), false);
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		physics = memnew(PhysicsServerSW);
		physics->init();
		bench_ensure_scene_types();
		static bool gridmap_registered = false;
		if (!gridmap_registered) {
			register_gridmap_types();
			gridmap_registered = true;
		}
		tree = memnew(SceneTree);
		tree->init();

		lib.instance();
		for (int id = 0; id < 2; id++) {
			Ref<ArrayMesh> mesh;
			mesh.instance();
			Array arrays;
			FAIL_IF(arrays.resize(Mesh::ARRAY_MAX) != OK);
			PoolVector<Vector3> v;
			v.push_back(Vector3(0, 0, 0));
			v.push_back(Vector3(1, 0, 0));
			v.push_back(Vector3(0, 1, 0));
			arrays[Mesh::ARRAY_VERTEX] = v;
			mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
			lib->create_item(id);
			lib->set_item_mesh(id, mesh);
		}
		map = memnew(GridMap);
		map->set_mesh_library(lib);
		for (int x = 0; x < GRID_BENCH_SIDE; x++) {
			for (int y = 0; y < GRID_BENCH_LAYERS; y++) {
				for (int z = 0; z < GRID_BENCH_SIDE; z++) {
					map->set_cell_item(x - GRID_BENCH_SIDE / 2, y, z - GRID_BENCH_SIDE / 2, (x + y + z) & 1, (x * 3 + z) % 24);
				}
			}
		}
		tree->get_root()->add_child(map);
		MessageQueue::get_singleton()->flush();
		backend.calls.clear();
	}
	~GridFixture() {
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		// The meshes free their rendering data: before the server goes.
		lib.unref();
		MessageQueue::get_singleton()->flush();
		physics->finish();
		memdelete(physics);
		memdelete(server);
	}
};

void BM_GridMapFullRebuild(benchmark::State &state) {
	GridFixture f;
	for (auto _ : state) {
		f.map->resource_changed(f.lib);
		MessageQueue::get_singleton()->flush();
		state.PauseTiming();
		f.backend.calls.clear();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * GRID_BENCH_SIDE * GRID_BENCH_LAYERS * GRID_BENCH_SIDE);
}

// The same multimeshes made by hand: cells grouped by octant and item in
// one ordered map, each cell's transform from its orientation and place,
// one multimesh and instance per item per octant, last round's freed first.
void BM_GridMapPlainMultimeshes(benchmark::State &state) {
	GridFixture f;
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	const RID scenario = f.map->get_world()->get_scenario();
	const RID meshes[2] = { f.lib->get_item_mesh(0)->get_rid(), f.lib->get_item_mesh(1)->get_rid() };
	std::vector<RID> made;
	const int n = f.map->get_octant_size();
	for (auto _ : state) {
		for (const RID &rid : made) {
			vs->free(rid);
		}
		made.clear();
		std::map<std::tuple<int, int, int, int>, std::vector<Transform>> groups;
		for (int x = 0; x < GRID_BENCH_SIDE; x++) {
			for (int y = 0; y < GRID_BENCH_LAYERS; y++) {
				for (int z = 0; z < GRID_BENCH_SIDE; z++) {
					const int cx = x - GRID_BENCH_SIDE / 2;
					const int cz = z - GRID_BENCH_SIDE / 2;
					Transform t;
					t.basis.set_orthogonal_index((x * 3 + z) % 24);
					t.origin = Vector3(cx, y, cz) * 2 + Vector3(1, 1, 1);
					groups[std::make_tuple(cz / n, y / n, cx / n, (x + y + z) & 1)].push_back(t);
				}
			}
		}
		for (const auto &g : groups) {
			const RID mm = vs->multimesh_create();
			vs->multimesh_allocate(mm, g.second.size(), DodazoRuzudu::MULTIMESH_TRANSFORM_3D, DodazoRuzudu::MULTIMESH_COLOR_NONE, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE);
			vs->multimesh_set_mesh(mm, meshes[std::get<3>(g.first)]);
			for (size_t i = 0; i < g.second.size(); i++) {
				vs->multimesh_instance_set_transform(mm, i, g.second[i]);
			}
			const RID instance = vs->instance_create();
			vs->instance_set_base(instance, mm);
			vs->instance_set_scenario(instance, scenario);
			vs->instance_set_transform(instance, Transform());
			made.push_back(instance);
			made.push_back(mm);
		}
		state.PauseTiming();
		f.backend.calls.clear();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * GRID_BENCH_SIDE * GRID_BENCH_LAYERS * GRID_BENCH_SIDE);
	for (const RID &rid : made) {
		vs->free(rid);
	}
}

} // namespace

TANDU_BENCH_PEER(navigation_3d_path_1000, BM_Nav3DPath1000, BM_Nav3DHeapPath1000);
TANDU_BENCH_PEER(navigation_3d_path_10000, BM_Nav3DPath10000, BM_Nav3DHeapPath10000);
TANDU_BENCH_FLOOR(grid_map_rebuild_100000, BM_GridMapFullRebuild, BM_GridMapPlainMultimeshes);
