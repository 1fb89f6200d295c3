// The 3D physics server against Bullet doing the same work in the same run:
// 100,000 rays (in batches) against 5000 static boxes, each side answering
// the nearest hit. Bullet's world is built from the same scene description
// with its default broad phase. Aim: within 2x of Bullet. The engine culls
// through its octree, testing each box against the ray with the ray's
// reciprocal extents prepared once per ray. Each side's quality is the
// batch's hits and their mean distance from the ray's start, read once more
// after the timed batches.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/random_pcg.h"
#include "core/os/memory.h"
#include "servers/physics/physics_server_sw.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace {

constexpr int PHYSICS_3D_BENCH_BOXES = 5000;
// Rays per timed iteration; the benchmark library repeats the batch.
constexpr int PHYSICS_3D_BENCH_RAYS = 1000;

struct RayScene {
	std::vector<Transform> boxes;
	std::vector<Vector3> half_extents;
	std::vector<Vector3> from, to;

	bool inside_a_box(const Vector3 &p_point) const {
		for (size_t i = 0; i < boxes.size(); i++) {
			const Vector3 d = (p_point - boxes[i].origin).abs();
			if (d.x <= half_extents[i].x && d.y <= half_extents[i].y && d.z <= half_extents[i].z) {
				return true;
			}
		}
		return false;
	}

	RayScene() {
		RandomPCG rng(5000);
		for (int i = 0; i < PHYSICS_3D_BENCH_BOXES; i++) {
			boxes.push_back(Transform(Basis(), Vector3(rng.random(-100.0f, 100.0f), rng.random(-100.0f, 100.0f), rng.random(-100.0f, 100.0f))));
			half_extents.push_back(Vector3(rng.random(0.5f, 2.0f), rng.random(0.5f, 2.0f), rng.random(0.5f, 2.0f)));
		}
		// Rays start outside every box: from inside one, the engine reports
		// the start and Bullet the next box along, a different answer.
		while (int(from.size()) < PHYSICS_3D_BENCH_RAYS) {
			const Vector3 start(rng.random(-100.0f, 100.0f), rng.random(-100.0f, 100.0f), rng.random(-100.0f, 100.0f));
			const Vector3 end(rng.random(-100.0f, 100.0f), rng.random(-100.0f, 100.0f), rng.random(-100.0f, 100.0f));
			if (!inside_a_box(start)) {
				from.push_back(start);
				to.push_back(end);
			}
		}
	}
};

const RayScene &ray_scene() {
	static RayScene scene;
	return scene;
}

// Bullet's convex cast counts some of these long rays (up to 350 m) that
// pass within a few millimetres of a box's edge as hits, which the engine
// does not: up to 1% of the batch.
constexpr double RAY_HITS_BOUND = 10;
// Those few hits move the mean by up to about half a metre; a side answering
// a farther hit than the nearest moves it by many metres.
constexpr double RAY_DISTANCE_BOUND_M = 0.5;

void ray_quality(benchmark::State &p_state, int p_hits, double p_distance_sum) {
	tandu_bench_quality(p_state, "hits", p_hits, RAY_HITS_BOUND);
	tandu_bench_quality(p_state, "mean_hit_distance_m", p_hits ? p_distance_sum / p_hits : 0.0, RAY_DISTANCE_BOUND_M);
}

void BM_Physics3DRays_Engine(benchmark::State &state) {
	const RayScene &scene = ray_scene();
	bench_ensure_core();
	PhysicsServerSW *server = memnew(PhysicsServerSW);
	PhysicsServer *ps = server;
	ps->init();
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	std::vector<RID> shapes;
	for (int i = 0; i < PHYSICS_3D_BENCH_BOXES; i++) {
		const RID shape = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(shape, scene.half_extents[i]);
		const RID body = ps->body_create(PhysicsServer::BODY_MODE_STATIC);
		ps->body_add_shape(body, shape);
		ps->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, scene.boxes[i]);
		ps->body_set_space(body, space);
	}
	ps->step(1.0 / 60);
	ps->flush_queries();
	PhysicsDirectSpaceState *direct = ps->space_get_direct_state(space);
	int hits = 0;
	for (auto _ : state) {
		for (int i = 0; i < PHYSICS_3D_BENCH_RAYS; i++) {
			PhysicsDirectSpaceState::RayResult result;
			hits += direct->intersect_ray(scene.from[i], scene.to[i], result);
		}
	}
	state.counters["hits_per_batch"] = double(hits) / double(state.iterations());
	state.SetItemsProcessed(state.iterations() * PHYSICS_3D_BENCH_RAYS);
	int batch_hits = 0;
	double distance_sum = 0;
	for (int i = 0; i < PHYSICS_3D_BENCH_RAYS; i++) {
		PhysicsDirectSpaceState::RayResult result;
		if (direct->intersect_ray(scene.from[i], scene.to[i], result)) {
			batch_hits++;
			distance_sum += scene.from[i].distance_to(result.position);
		}
	}
	ray_quality(state, batch_hits, distance_sum);
	ps->finish();
	memdelete(server);
}

void BM_Physics3DRays_Bullet(benchmark::State &state) {
	const RayScene &scene = ray_scene();
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher(&configuration);
	btDbvtBroadphase broadphase;
	btCollisionWorld world(&dispatcher, &broadphase, &configuration);
	std::vector<std::unique_ptr<btBoxShape>> shapes;
	std::vector<std::unique_ptr<btCollisionObject>> objects;
	for (int i = 0; i < PHYSICS_3D_BENCH_BOXES; i++) {
		const Vector3 &e = scene.half_extents[i];
		shapes.emplace_back(new btBoxShape(btVector3(e.x, e.y, e.z)));
		objects.emplace_back(new btCollisionObject);
		btTransform t;
		t.setIdentity();
		const Vector3 &o = scene.boxes[i].origin;
		t.setOrigin(btVector3(o.x, o.y, o.z));
		objects.back()->setWorldTransform(t);
		objects.back()->setCollisionShape(shapes.back().get());
		world.addCollisionObject(objects.back().get());
	}
	world.updateAabbs();
	int hits = 0;
	for (auto _ : state) {
		for (int i = 0; i < PHYSICS_3D_BENCH_RAYS; i++) {
			const btVector3 from(scene.from[i].x, scene.from[i].y, scene.from[i].z);
			const btVector3 to(scene.to[i].x, scene.to[i].y, scene.to[i].z);
			btCollisionWorld::ClosestRayResultCallback callback(from, to);
			world.rayTest(from, to, callback);
			hits += callback.hasHit();
		}
	}
	state.counters["hits_per_batch"] = double(hits) / double(state.iterations());
	state.SetItemsProcessed(state.iterations() * PHYSICS_3D_BENCH_RAYS);
	int batch_hits = 0;
	double distance_sum = 0;
	for (int i = 0; i < PHYSICS_3D_BENCH_RAYS; i++) {
		const btVector3 from(scene.from[i].x, scene.from[i].y, scene.from[i].z);
		const btVector3 to(scene.to[i].x, scene.to[i].y, scene.to[i].z);
		btCollisionWorld::ClosestRayResultCallback callback(from, to);
		world.rayTest(from, to, callback);
		if (callback.hasHit()) {
			batch_hits++;
			distance_sum += from.distance(callback.m_hitPointWorld);
		}
	}
	ray_quality(state, batch_hits, distance_sum);
	for (auto &object : objects) {
		world.removeCollisionObject(object.get());
	}
}

} // namespace

TANDU_BENCH_PEER(physics_3d_rays_5000_boxes, BM_Physics3DRays_Engine, BM_Physics3DRays_Bullet);
