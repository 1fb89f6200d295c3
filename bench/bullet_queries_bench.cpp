// Queries and areas of the Bullet server against plain Bullet doing the same
// work in the same run, one thread:
// - intersect_ray against Bullet's rayTest with the closest-hit callback,
//   over 400 boxes and spheres, one ray per iteration (aim: within 1.2x);
// - a space step with 10 monitoring areas and 200 falling balls against
//   plain Bullet stepping the same scene with 10 ghost objects whose
//   overlapping pairs are checked by a contact test each step (aim: within
//   1.5x);
// - one frame of 100 kinematic capsules sliding across a floor into walls,
//   each moving by up to four motion tests along what it hits, against the
//   same slides done with plain Bullet's tools: contact tests to get out of
//   penetration before each sweep and after it, and a convex sweep (aim:
//   within 1.5x).
// Each row prints what its work left as its quality: the rays' hits and
// where they met, the balls' entries into the areas and their height, the
// capsules' places and hits after the same frames.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/os/memory.h"
#include "modules/bullet/bullet_physics_server.h"
#include "servers/physics_direct_space_state.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

constexpr real_t BULLET_QUERY_BENCH_STEP = 1.0 / 60.0;

// Plain Bullet with the server's world kind and margins.
struct BulletBenchWorld {
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btSoftRigidDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btMotionState>> states;
	std::vector<std::unique_ptr<btRigidBody>> bodies;

	BulletBenchWorld() { world.setGravity(btVector3(0, -10, 0)); }
	~BulletBenchWorld() {
		for (auto &b : bodies) {
			world.removeRigidBody(b.get());
		}
	}
	btCollisionShape *shape(btCollisionShape *p_shape) {
		p_shape->setMargin(0.04);
		shapes.emplace_back(p_shape);
		return p_shape;
	}
	btRigidBody *add(btCollisionShape *p_shape, btScalar p_mass, const btVector3 &p_at, int p_flags = 0) {
		btVector3 inertia(0, 0, 0);
		if (p_mass) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		states.emplace_back(new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), p_at)));
		bodies.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(p_mass, states.back().get(), p_shape, inertia)));
		btRigidBody *body = bodies.back().get();
		body->setCollisionFlags(body->getCollisionFlags() | p_flags);
		body->setSleepingThresholds(0.2, 0.2);
		world.addRigidBody(body);
		return body;
	}
};

// The engine side's server and space, freed with it.
struct BulletBenchServer {
	BulletPhysicsServer *server = memnew(BulletPhysicsServer);
	PhysicsServer *ps = server;
	RID space;
	std::vector<RID> made;

	BulletBenchServer() {
		bench_ensure_core();
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
	}
	~BulletBenchServer() {
		for (auto it = made.rbegin(); it != made.rend(); ++it) {
			ps->free(*it);
		}
		ps->free(space);
		ps->finish();
		memdelete(server);
	}
	RID shape(PhysicsServer::ShapeType p_type, const Variant &p_data) {
		made.push_back(ps->shape_create(p_type));
		ps->shape_set_data(made.back(), p_data);
		return made.back();
	}
	RID body(PhysicsServer::BodyMode p_mode, RID p_shape, const Vector3 &p_at) {
		const RID b = ps->body_create(p_mode);
		ps->body_add_shape(b, p_shape);
		ps->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), p_at));
		ps->body_set_space(b, space);
		made.push_back(b);
		return b;
	}
};

// 20 x 20 static objects, boxes and spheres in turn, 2 m apart.
Vector3 bullet_bench_grid(int p_i) {
	return Vector3((p_i % 20) * 2.0 - 19, 0, (p_i / 20) * 2.0 - 19);
}

// Rays straight down through the grid, some hitting, some between objects;
// the pattern repeats every 41 rays.
Vector3 bullet_bench_ray_x(int p_i) {
	return Vector3(((p_i * 7) % 41) - 20.0, 10, ((p_i * 13) % 41) - 20.0);
}

constexpr int BULLET_BENCH_RAY_PATTERN = 41;

// The pattern's hits and the mean height where they met the objects: Bullet
// rounds box edges by its margin, so a ray on an edge may hit one side only.
void bullet_bench_ray_quality(benchmark::State &p_state, int p_hits, double p_height_sum) {
	tandu_bench_quality(p_state, "hits", p_hits, 1);
	tandu_bench_quality(p_state, "mean_hit_height_m", p_hits ? p_height_sum / p_hits : 0.0, 0.01);
}

void BM_BulletRay_Engine(benchmark::State &state) {
	BulletBenchServer s;
	const RID box = s.shape(PhysicsServer::SHAPE_BOX, Vector3(0.5, 0.5, 0.5));
	const RID ball = s.shape(PhysicsServer::SHAPE_SPHERE, 0.5);
	for (int i = 0; i < 400; i++) {
		s.body(PhysicsServer::BODY_MODE_STATIC, i % 2 ? ball : box, bullet_bench_grid(i));
	}
	s.ps->step(BULLET_QUERY_BENCH_STEP);
	PhysicsDirectSpaceState *direct = s.ps->space_get_direct_state(s.space);
	int i = 0;
	int hits = 0;
	for (auto _ : state) {
		const Vector3 from = bullet_bench_ray_x(i++);
		PhysicsDirectSpaceState::RayResult result;
		hits += direct->intersect_ray(from, from - Vector3(0, 20, 0), result);
		benchmark::DoNotOptimize(result.position);
	}
	state.counters["hits"] = hits;
	int pattern_hits = 0;
	double height_sum = 0;
	for (int k = 0; k < BULLET_BENCH_RAY_PATTERN; k++) {
		const Vector3 from = bullet_bench_ray_x(k);
		PhysicsDirectSpaceState::RayResult result;
		if (direct->intersect_ray(from, from - Vector3(0, 20, 0), result)) {
			pattern_hits++;
			height_sum += result.position.y;
		}
	}
	bullet_bench_ray_quality(state, pattern_hits, height_sum);
}

void BM_BulletRay_Peer(benchmark::State &state) {
	BulletBenchWorld w;
	btCollisionShape *box = w.shape(new btBoxShape(btVector3(0.5, 0.5, 0.5)));
	btCollisionShape *ball = w.shape(new btSphereShape(0.5));
	for (int i = 0; i < 400; i++) {
		const Vector3 at = bullet_bench_grid(i);
		w.add(i % 2 ? ball : box, 0, btVector3(at.x, at.y, at.z));
	}
	w.world.stepSimulation(BULLET_QUERY_BENCH_STEP, 0, 0);
	int i = 0;
	int hits = 0;
	for (auto _ : state) {
		const Vector3 f = bullet_bench_ray_x(i++);
		const btVector3 from(f.x, f.y, f.z);
		const btVector3 to(f.x, f.y - 20, f.z);
		btCollisionWorld::ClosestRayResultCallback result(from, to);
		w.world.rayTest(from, to, result);
		hits += result.hasHit();
		benchmark::DoNotOptimize(result.m_hitPointWorld);
	}
	state.counters["hits"] = hits;
	int pattern_hits = 0;
	double height_sum = 0;
	for (int k = 0; k < BULLET_BENCH_RAY_PATTERN; k++) {
		const Vector3 f = bullet_bench_ray_x(k);
		const btVector3 from(f.x, f.y, f.z);
		const btVector3 to(f.x, f.y - 20, f.z);
		btCollisionWorld::ClosestRayResultCallback result(from, to);
		w.world.rayTest(from, to, result);
		if (result.hasHit()) {
			pattern_hits++;
			height_sum += result.m_hitPointWorld.y();
		}
	}
	bullet_bench_ray_quality(state, pattern_hits, height_sum);
}

// Ten 4 m boxes in a row at height 5 and 200 balls falling through them
// from 10 m in a 20 x 10 grid.
Vector3 bullet_bench_area_at(int p_i) {
	return Vector3(p_i * 4.0 - 18, 5, 0);
}

Vector3 bullet_bench_ball_at(int p_i) {
	return Vector3((p_i % 20) * 2.0 - 19.5, 10 + (p_i / 20) * 0.5, (p_i / 20) * 0.4 - 2);
}

constexpr int BULLET_BENCH_BALLS = 200;

class BulletBenchMonitor : public Object {
public:
	int events = 0;
	int entries = 0;
	int exits = 0;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		(void)p_method;
		r_error.error = Variant::CallError::CALL_OK;
		events++;
		if (p_argcount > 0 && int(*p_args[0]) == PhysicsServer::AREA_BODY_ADDED) {
			entries++;
		} else {
			exits++;
		}
		return Variant();
	}
};

// Every ball falls through one area in the 2 s: the entries into areas, the
// pairs still inside at the end, and the balls' mean height, which says both
// sides stepped the same fall.
void bullet_bench_area_quality(benchmark::State &p_state, int p_entries, int p_inside, double p_height_sum) {
	tandu_bench_quality(p_state, "area_entries", p_entries, 2);
	tandu_bench_quality(p_state, "inside_at_end", p_inside, 2);
	tandu_bench_quality(p_state, "mean_ball_height_m", p_height_sum / BULLET_BENCH_BALLS, 0.05);
}

void BM_BulletAreas_Engine(benchmark::State &state) {
	BulletBenchServer s;
	BulletBenchMonitor monitor;
	const RID zone = s.shape(PhysicsServer::SHAPE_BOX, Vector3(2, 2, 2));
	for (int i = 0; i < 10; i++) {
		const RID area = s.ps->area_create();
		s.ps->area_add_shape(area, zone);
		s.ps->area_set_transform(area, Transform(Basis(), bullet_bench_area_at(i)));
		s.ps->area_set_monitor_callback(area, &monitor, "_on_body");
		s.ps->area_set_space(area, s.space);
		s.made.push_back(area);
	}
	const RID ball = s.shape(PhysicsServer::SHAPE_SPHERE, 0.25);
	std::vector<RID> balls;
	for (int i = 0; i < BULLET_BENCH_BALLS; i++) {
		balls.push_back(s.body(PhysicsServer::BODY_MODE_RIGID, ball, bullet_bench_ball_at(i)));
	}
	// The server's first step puts the new balls in its world, which the
	// peer's did as they were added: after it both have the same steps of
	// falling to time.
	s.ps->step(BULLET_QUERY_BENCH_STEP);
	for (auto _ : state) {
		s.ps->step(BULLET_QUERY_BENCH_STEP);
	}
	state.counters["events"] = monitor.events;
	double height_sum = 0;
	for (const RID &b : balls) {
		height_sum += Transform(s.ps->body_get_state(b, PhysicsServer::BODY_STATE_TRANSFORM)).origin.y;
	}
	bullet_bench_area_quality(state, monitor.entries, monitor.entries - monitor.exits, height_sum);
}

void BM_BulletAreas_Peer(benchmark::State &state) {
	BulletBenchWorld w;
	btGhostPairCallback ghost_pairs;
	w.broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
	btCollisionShape *zone = w.shape(new btBoxShape(btVector3(2, 2, 2)));
	std::vector<std::unique_ptr<btGhostObject>> ghosts;
	for (int i = 0; i < 10; i++) {
		ghosts.emplace_back(new btGhostObject);
		const Vector3 at = bullet_bench_area_at(i);
		ghosts.back()->setCollisionShape(zone);
		ghosts.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
		ghosts.back()->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
		w.world.addCollisionObject(ghosts.back().get());
	}
	btCollisionShape *ball = w.shape(new btSphereShape(0.25));
	std::vector<btRigidBody *> balls;
	for (int i = 0; i < BULLET_BENCH_BALLS; i++) {
		const Vector3 at = bullet_bench_ball_at(i);
		balls.push_back(w.add(ball, 1, btVector3(at.x, at.y, at.z)));
		balls.back()->setUserIndex(i);
	}
	struct Touch : btCollisionWorld::ContactResultCallback {
		int touching = 0;
		btScalar addSingleResult(btManifoldPoint &, const btCollisionObjectWrapper *, int, int, const btCollisionObjectWrapper *, int, int) override {
			touching++;
			return 0;
		}
	};
	int overlaps = 0;
	// The step each ball last touched each ghost at, to count entries as
	// the engine's monitor reports them.
	std::vector<int> touched_at(ghosts.size() * BULLET_BENCH_BALLS, -2);
	int step = 0;
	int entries = 0;
	int inside = 0;
	for (auto _ : state) {
		w.world.stepSimulation(BULLET_QUERY_BENCH_STEP, 0, 0);
		inside = 0;
		for (size_t g = 0; g < ghosts.size(); g++) {
			btAlignedObjectArray<btCollisionObject *> &pairs = ghosts[g]->getOverlappingPairs();
			for (int i = 0; i < pairs.size(); i++) {
				Touch touch;
				w.world.contactPairTest(ghosts[g].get(), pairs[i], touch);
				overlaps += touch.touching > 0;
				// Neighbouring ghosts touch too; only the balls have an index.
				const int ball_index = pairs[i]->getUserIndex();
				if (touch.touching > 0 && ball_index >= 0) {
					inside++;
					int &at = touched_at[g * BULLET_BENCH_BALLS + ball_index];
					entries += at != step - 1;
					at = step;
				}
			}
		}
		step++;
	}
	state.counters["overlaps"] = overlaps;
	double height_sum = 0;
	for (btRigidBody *b : balls) {
		height_sum += b->getWorldTransform().getOrigin().y();
	}
	bullet_bench_area_quality(state, entries, inside, height_sum);
	for (auto &ghost : ghosts) {
		w.world.removeCollisionObject(ghost.get());
	}
}

// 100 capsules on a floor in a 10 x 10 grid, each walking diagonally into
// the walls of its own cell; one frame moves each by up to four slides.
constexpr int BULLET_BENCH_MOVERS = 100;
constexpr int BULLET_BENCH_SLIDES = 4;

Vector3 bullet_bench_mover_at(int p_i) {
	return Vector3((p_i % 10) * 4.0, 1.01, (p_i / 10) * 4.0);
}

const Vector3 BULLET_BENCH_MOTION(0.1, -0.05, 0.07);

// The same frames on both sides, so that their capsules end at the same
// places: ten times across a cell and back, and most of the way across again,
// where they press on their walls.
constexpr int BULLET_BENCH_SLIDE_FRAMES = 172;

// Where the capsules ended, as their mean offset from their starts: both
// sides stop each capsule on the floor and at its wall, within half of
// Bullet's 4 cm margin. (Their hits are counted differently, a test of the
// motion against a sweep after a way out of the floor, so they are not a
// quality.)
void bullet_bench_slide_quality(benchmark::State &p_state, const Vector3 &p_offset_sum) {
	const Vector3 mean = p_offset_sum / BULLET_BENCH_MOVERS;
	tandu_bench_quality(p_state, "mean_offset_x_m", mean.x, 0.02);
	tandu_bench_quality(p_state, "mean_offset_y_m", mean.y, 0.02);
	tandu_bench_quality(p_state, "mean_offset_z_m", mean.z, 0.02);
}

void BM_BulletMoveAndSlide_Engine(benchmark::State &state) {
	BulletBenchServer s;
	const RID floor = s.shape(PhysicsServer::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0));
	s.body(PhysicsServer::BODY_MODE_STATIC, floor, Vector3());
	const RID wall = s.shape(PhysicsServer::SHAPE_BOX, Vector3(0.2, 1, 2));
	for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
		s.body(PhysicsServer::BODY_MODE_STATIC, wall, bullet_bench_mover_at(i) + Vector3(1.5, 0, 0));
	}
	Dictionary capsule;
	capsule["radius"] = 0.4;
	capsule["height"] = 1.2;
	const RID pill = s.shape(PhysicsServer::SHAPE_CAPSULE, capsule);
	std::vector<RID> movers;
	std::vector<Transform> at;
	const Basis upright(Vector3(1, 0, 0), Math_PI / 2);
	for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
		at.push_back(Transform(upright, bullet_bench_mover_at(i)));
		const RID b = s.ps->body_create(PhysicsServer::BODY_MODE_KINEMATIC);
		s.ps->body_add_shape(b, pill);
		s.ps->body_set_state(b, PhysicsServer::BODY_STATE_TRANSFORM, at.back());
		s.ps->body_set_space(b, s.space);
		s.made.push_back(b);
		movers.push_back(b);
	}
	s.ps->step(BULLET_QUERY_BENCH_STEP);
	int collisions = 0;
	for (auto _ : state) {
		for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
			Vector3 motion = BULLET_BENCH_MOTION;
			for (int slide = 0; slide < BULLET_BENCH_SLIDES && motion.length_squared() > 1e-8; slide++) {
				PhysicsServer::MotionResult result;
				const bool hit = s.ps->body_test_motion(movers[i], at[i], motion, true, &result);
				at[i].origin += result.motion;
				if (!hit) {
					break;
				}
				collisions++;
				motion = result.remainder.slide(result.collision_normal);
			}
			// Back to the start when the cell is crossed, so every frame
			// does the same work.
			if ((at[i].origin - bullet_bench_mover_at(i)).length() > 1.4) {
				at[i].origin = bullet_bench_mover_at(i);
			}
		}
	}
	state.counters["collisions"] = collisions;
	Vector3 offset_sum;
	for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
		offset_sum += at[i].origin - bullet_bench_mover_at(i);
	}
	bullet_bench_slide_quality(state, offset_sum);
}

void BM_BulletMoveAndSlide_Peer(benchmark::State &state) {
	BulletBenchWorld w;
	w.add(w.shape(new btStaticPlaneShape(btVector3(0, 1, 0), 0)), 0, btVector3(0, 0, 0));
	btCollisionShape *wall = w.shape(new btBoxShape(btVector3(0.2, 1, 2)));
	for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
		const Vector3 p = bullet_bench_mover_at(i) + Vector3(1.5, 0, 0);
		w.add(wall, 0, btVector3(p.x, p.y, p.z));
	}
	btCapsuleShapeZ *pill = static_cast<btCapsuleShapeZ *>(w.shape(new btCapsuleShapeZ(0.4, 1.2)));
	std::vector<btRigidBody *> movers;
	std::vector<btTransform> at;
	const btQuaternion upright(btVector3(1, 0, 0), Math_PI / 2);
	for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
		const Vector3 p = bullet_bench_mover_at(i);
		at.push_back(btTransform(upright, btVector3(p.x, p.y, p.z)));
		movers.push_back(w.add(pill, 0, at.back().getOrigin(), btCollisionObject::CF_KINEMATIC_OBJECT));
		movers.back()->setWorldTransform(at.back());
	}
	w.world.stepSimulation(BULLET_QUERY_BENCH_STEP, 0, 0);
	struct Sweep : btCollisionWorld::ClosestConvexResultCallback {
		const btCollisionObject *self;
		Sweep(const btCollisionObject *p_self, const btVector3 &p_from, const btVector3 &p_to) :
				ClosestConvexResultCallback(p_from, p_to), self(p_self) {}
		bool needsCollision(btBroadphaseProxy *p_proxy) const override {
			return p_proxy->m_clientObject != self && ClosestConvexResultCallback::needsCollision(p_proxy);
		}
	};
	// Plain Bullet's way out of penetration: a contact test of the mover
	// where it stands, moved out along the deepest contact by the given
	// share of its depth.
	struct Depth : btCollisionWorld::ContactResultCallback {
		const btCollisionObject *self;
		btScalar deepest = 0;
		btVector3 normal = btVector3(0, 0, 0);
		explicit Depth(const btCollisionObject *p_self) :
				self(p_self) {}
		btScalar addSingleResult(btManifoldPoint &p_point, const btCollisionObjectWrapper *p_a, int, int, const btCollisionObjectWrapper *, int, int) override {
			if (p_point.getDistance() < deepest) {
				deepest = p_point.getDistance();
				normal = p_a->getCollisionObject() == self ? p_point.m_normalWorldOnB : -p_point.m_normalWorldOnB;
			}
			return 0;
		}
	};
	auto recover = [&](int p_i, btScalar p_scale) {
		movers[p_i]->setWorldTransform(at[p_i]);
		Depth depth(movers[p_i]);
		w.world.contactTest(movers[p_i], depth);
		at[p_i].getOrigin() += depth.normal * (-depth.deepest * p_scale);
		return depth.deepest < 0;
	};
	int collisions = 0;
	for (auto _ : state) {
		for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
			btVector3 motion(BULLET_BENCH_MOTION.x, BULLET_BENCH_MOTION.y, BULLET_BENCH_MOTION.z);
			for (int slide = 0; slide < BULLET_BENCH_SLIDES && motion.length2() > 1e-8; slide++) {
				for (int pass = 0; pass < 4 && recover(i, 0.4); pass++) {
				}
				btTransform to = at[i];
				to.getOrigin() += motion;
				Sweep sweep(movers[i], at[i].getOrigin(), to.getOrigin());
				w.world.convexSweepTest(pill, at[i], to, sweep, 0.001);
				if (!sweep.hasHit()) {
					at[i].getOrigin() += motion;
					break;
				}
				collisions++;
				const btScalar safe = btMax(btScalar(0), sweep.m_closestHitFraction - btScalar(0.01));
				at[i].getOrigin() += motion * safe;
				recover(i, 1);
				const btVector3 rest = motion * (1 - safe);
				const btVector3 &n = sweep.m_hitNormalWorld;
				motion = rest - n * rest.dot(n);
			}
			const Vector3 start = bullet_bench_mover_at(i);
			if ((at[i].getOrigin() - btVector3(start.x, start.y, start.z)).length() > 1.4) {
				at[i].setOrigin(btVector3(start.x, start.y, start.z));
			}
		}
	}
	state.counters["collisions"] = collisions;
	Vector3 offset_sum;
	for (int i = 0; i < BULLET_BENCH_MOVERS; i++) {
		const btVector3 &o = at[i].getOrigin();
		offset_sum += Vector3(o.x(), o.y(), o.z()) - bullet_bench_mover_at(i);
	}
	bullet_bench_slide_quality(state, offset_sum);
}

} // namespace

TANDU_BENCH_PEER(bullet_intersect_ray_400, BM_BulletRay_Engine, BM_BulletRay_Peer);
// The same 2 s of falling on both sides, so they meet the same overlaps.
BENCHMARK(BM_BulletAreas_Engine)->Name("bullet_areas_10_balls_200/engine")->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletAreas_Peer)->Name("bullet_areas_10_balls_200/peer")->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletMoveAndSlide_Engine)->Name("bullet_move_and_slide_100/engine")->Iterations(BULLET_BENCH_SLIDE_FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletMoveAndSlide_Peer)->Name("bullet_move_and_slide_100/peer")->Iterations(BULLET_BENCH_SLIDE_FRAMES)->Unit(benchmark::kMicrosecond);
