// The scene server's per-frame work on instances: culling a camera's view
// (octree cull of N instances with about 5% in view) against a brute-force
// test of every box against the six frustum planes, and the dirty update of
// 10,000 moving instances against a flat loop recomputing their world boxes.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/math/camera_matrix.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_scene.h"
#include "tests/support/recording_rasterizer.h"

#include <vector>

namespace {

// Instances spread over a square whose side makes about 5% of them fall in
// the camera's view.
AABB box_of(int p_index, int p_count) {
	const float side = Math::sqrt(float(p_count)) * 4.0;
	const uint32_t h = uint32_t(p_index) * 2654435761u;
	const float x = (h % 10007) / 10007.0 * side - side / 2;
	const float z = ((h >> 13) % 10009) / 10009.0 * side - side / 2;
	return AABB(Vector3(x, 0, z), Vector3(1, 1, 1));
}

// A camera at the origin looking along -z through a 70 degree view (about
// 100 degrees across at the 1024 by 600 aspect). Its far distance grows with
// the square so that about 5% of the instances are in view: the view covers
// tan(50 degrees) far^2 of the square's side^2.
const float VIEW_ASPECT = 1024.0 / 600.0;
float view_far(int p_count) {
	const float side = Math::sqrt(float(p_count)) * 4.0;
	return side * Math::sqrt(0.05f / Math::tan(float(Math_PI) * 50 / 180));
}

struct SceneWorld {
	tandu_test::RecordingBackend backend;
	DodazoRuzuduRaster *server;
	RID scenario;
	RID camera;
	std::vector<RID> instances;

	explicit SceneWorld(int p_count) {
		bench_ensure_core();
		tandu_test::RecordingRasterizer::make_current(&backend);
		server = memnew(DodazoRuzuduRaster);
		scenario = server->scenario_create();
		camera = server->camera_create();
		server->camera_set_perspective(camera, 70, 0.05, view_far(p_count));
		const RID mesh = server->mesh_create();
		backend.base_types[mesh] = DodazoRuzudu::INSTANCE_MESH;
		backend.aabbs[mesh] = AABB(Vector3(), Vector3(1, 1, 1));
		for (int i = 0; i < p_count; i++) {
			const RID instance = server->instance_create2(mesh, scenario);
			server->instance_set_transform(instance, Transform(Basis(), box_of(i, p_count).position));
			instances.push_back(instance);
		}
		DodazoRuzuduGlobals::scene->update_dirty_instances();
		backend.calls.clear();
	}
	~SceneWorld() {
		memdelete(server);
	}
};

void octree_cull(benchmark::State &state, int p_count) {
	SceneWorld world(p_count);
	for (auto _ : state) {
		DodazoRuzuduGlobals::scene->render_camera(world.camera, world.scenario, Size2(1024, 600), RID());
		state.counters["visible"] = double(world.backend.calls.back().instances.size()) / p_count;
		world.backend.calls.clear();
	}
}

void brute_force_cull(benchmark::State &state, int p_count) {
	const int count = p_count;
	std::vector<AABB> boxes(count);
	for (int i = 0; i < count; i++) {
		boxes[i] = box_of(i, count);
	}
	CameraMatrix projection;
	projection.set_perspective(70, VIEW_ASPECT, 0.05, view_far(count));
	const Vector<Plane> planes = projection.get_projection_planes(Transform());
	std::vector<const AABB *> visible(count);
	for (auto _ : state) {
		int found = 0;
		for (int i = 0; i < count; i++) {
			const AABB &b = boxes[i];
			bool inside = true;
			for (int p = 0; p < planes.size() && inside; p++) {
				// The box corner furthest along the plane's inward side.
				const Plane &pl = planes[p];
				const Vector3 corner(pl.normal.x < 0 ? b.position.x + b.size.x : b.position.x, pl.normal.y < 0 ? b.position.y + b.size.y : b.position.y, pl.normal.z < 0 ? b.position.z + b.size.z : b.position.z);
				inside = pl.distance_to(corner) <= 0;
			}
			if (inside) {
				visible[found++] = &b;
			}
		}
		benchmark::DoNotOptimize(found);
		state.counters["visible"] = double(found) / count;
	}
}

const int MOVING = 10000;

void dirty_update(benchmark::State &state) {
	SceneWorld world(MOVING);
	float t = 0;
	for (auto _ : state) {
		t += 0.01;
		for (int i = 0; i < MOVING; i++) {
			world.server->instance_set_transform(world.instances[i], Transform(Basis(), box_of(i, MOVING).position + Vector3(t, 0, 0)));
		}
		DodazoRuzuduGlobals::scene->update_dirty_instances();
	}
}

void flat_box_update(benchmark::State &state) {
	std::vector<Transform> transforms(MOVING);
	std::vector<AABB> world_boxes(MOVING);
	const AABB local(Vector3(), Vector3(1, 1, 1));
	float t = 0;
	for (auto _ : state) {
		t += 0.01;
		for (int i = 0; i < MOVING; i++) {
			transforms[i] = Transform(Basis(), box_of(i, MOVING).position + Vector3(t, 0, 0));
			world_boxes[i] = transforms[i].xform(local);
		}
		benchmark::DoNotOptimize(world_boxes.data());
	}
}

void octree_cull_10k(benchmark::State &state) {
	octree_cull(state, 10000);
}
void brute_force_cull_10k(benchmark::State &state) {
	brute_force_cull(state, 10000);
}
void octree_cull_100k(benchmark::State &state) {
	octree_cull(state, 100000);
}
void brute_force_cull_100k(benchmark::State &state) {
	brute_force_cull(state, 100000);
}

} // namespace

TANDU_BENCH_FLOOR(scene_cull_10k, octree_cull_10k, brute_force_cull_10k);
TANDU_BENCH_FLOOR(scene_cull_100k, octree_cull_100k, brute_force_cull_100k);
TANDU_BENCH_FLOOR(scene_dirty_update_10k, dirty_update, flat_box_update);
