// A grid map entering a world on the Bullet server: 100,000 cells in
// 10,000 octants (ten box cells each, the octants on a 100 x 100 floor),
// from the first cell set to the octants' bodies built and in the broad
// phase, against building the same static bodies (ten boxes each at the
// same places) straight through the server, the least the work can cost.
// The grid map's price is its cell map, the octant bookkeeping and the
// deferred update; octants far apart must never meet in the broad phase,
// so the pair count, printed beside the times, is that of neighbours only.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/space_bullet.h"
#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/register_types.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/mesh_library.h"
#include "scene/resources/world.h"
#include "tests/support/canvas_recording_server.h"

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace {

// Octants a side and cells per octant: the brief's 100,000 cells.
constexpr int GRID_BENCH_OCTANTS_SIDE = 100;
constexpr int GRID_BENCH_CELLS_PER_OCTANT = 10;
constexpr int GRID_BENCH_OCTANT_SIZE = 8;

// The cell keys of one octant: a row of eight and two of the next.
void grid_bench_cell(int p_octant_x, int p_octant_z, int p_k, int &r_x, int &r_z) {
	r_x = p_octant_x * GRID_BENCH_OCTANT_SIZE + p_k % GRID_BENCH_OCTANT_SIZE;
	r_z = p_octant_z * GRID_BENCH_OCTANT_SIZE + p_k / GRID_BENCH_OCTANT_SIZE;
}

void grid_bench_ensure_types() {
	static bool registered = false;
	if (!registered) {
		register_gridmap_types();
		registered = true;
	}
}

int grid_bench_pairs(BulletPhysicsServer *p_server, RID p_space) {
	return p_server->get_space(p_space)->get_dynamic_world()->getPairCache()->getNumOverlappingPairs();
}

void BM_GridMapEnter_Engine(benchmark::State &state) {
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	bench_ensure_scene_types();
	grid_bench_ensure_types();
	tandu_test::CanvasRecordingServer *canvas = memnew(tandu_test::CanvasRecordingServer);
	BulletPhysicsServer *physics = memnew(BulletPhysicsServer);
	physics->init();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Ref<BoxShape> box = memnew(BoxShape);
	box->set_extents(Vector3(0.5, 0.5, 0.5));
	Ref<MeshLibrary> lib = memnew(MeshLibrary);
	lib->create_item(1);
	Array shapes;
	shapes.push_back(box);
	shapes.push_back(Transform());
	lib->call("set_item_shapes", 1, shapes);
	int pairs = 0;
	for (auto _ : state) {
		GridMap *map = memnew(GridMap);
		map->set_mesh_library(lib);
		map->set_cell_size(Vector3(1, 1, 1));
		tree->get_root()->add_child(map);
		for (int ox = 0; ox < GRID_BENCH_OCTANTS_SIDE; ox++) {
			for (int oz = 0; oz < GRID_BENCH_OCTANTS_SIDE; oz++) {
				for (int k = 0; k < GRID_BENCH_CELLS_PER_OCTANT; k++) {
					int x, z;
					grid_bench_cell(ox, oz, k, x, z);
					map->set_cell_item(x, 0, z, 1);
				}
			}
		}
		MessageQueue::get_singleton()->flush();
		physics->step(1.0 / 60);
		pairs = grid_bench_pairs(physics, tree->get_root()->get_world()->get_space());
		state.PauseTiming();
		memdelete(map);
		MessageQueue::get_singleton()->flush();
		state.ResumeTiming();
	}
	state.counters["pairs"] = pairs;
	lib = Ref<MeshLibrary>();
	box = Ref<BoxShape>();
	bench_finish_physics_tree(tree, physics, canvas);
}

void BM_GridMapEnter_Floor(benchmark::State &state) {
	bench_ensure_core();
	BulletPhysicsServer *physics = memnew(BulletPhysicsServer);
	PhysicsServer *ps = physics;
	ps->init();
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	const RID box = ps->shape_create(PhysicsServer::SHAPE_BOX);
	ps->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
	std::vector<RID> bodies;
	int pairs = 0;
	for (auto _ : state) {
		for (int ox = 0; ox < GRID_BENCH_OCTANTS_SIDE; ox++) {
			for (int oz = 0; oz < GRID_BENCH_OCTANTS_SIDE; oz++) {
				const RID body = ps->body_create(PhysicsServer::BODY_MODE_STATIC);
				for (int k = 0; k < GRID_BENCH_CELLS_PER_OCTANT; k++) {
					int x, z;
					grid_bench_cell(ox, oz, k, x, z);
					ps->body_add_shape(body, box, Transform(Basis(), Vector3(x + 0.5, 0.5, z + 0.5)));
				}
				ps->body_set_space(body, space);
				bodies.push_back(body);
			}
		}
		ps->step(1.0 / 60);
		pairs = grid_bench_pairs(physics, space);
		state.PauseTiming();
		for (const RID &body : bodies) {
			ps->free(body);
		}
		bodies.clear();
		state.ResumeTiming();
	}
	state.counters["pairs"] = pairs;
	ps->free(box);
	ps->free(space);
	ps->finish();
	memdelete(physics);
}

} // namespace

TANDU_BENCH_FLOOR(grid_map_enter_100000_cells, BM_GridMapEnter_Engine, BM_GridMapEnter_Floor);
