// The built-in 3D physics server against Bullet doing the same work in the
// same run:
// - one step of a pile that has fallen for a second: 100, 1,000 and 4,000
//   boxes, and 1,000 spheres and capsules, dropped in columns onto a floor
//   box, both worlds built from one scene description with the engine's
//   sleep settings (thresholds and time to sleep) given to Bullet; the
//   sleeping counts are printed beside the times, and each side's quality
//   after its timed steps (columns standing, greatest overlap, top body
//   height, bench_quality.h): a row whose two piles ended apart by more than
//   a quality's bound fails instead of printing a ratio. Both sides time the same
//   fixed stretch of steps after the same settling, so they do the same
//   part of the pile's life (as the pile comes to rest its bodies fall
//   asleep, and a count chosen by each side's own speed would not). Aim:
//   within 1.5x, and the time per body flat from 100 to 4,000.
// - one step of a space of 2,000 boxes set down at rest on the floor and
//   asleep (both sides settle for two seconds first): what a resting scene
//   costs per step, which the sleeping bodies' wake rules must keep flat.
//   Aim: within 1.5x.
// - freeing the floor under 1,000 and 4,000 boxes set down at rest on it,
//   one step after they were put there (each side has made its pair or
//   manifold with each box; the quality is their count): the floor's
//   pairs go one after another, which must cost in proportion to their
//   number. Aim: the time per box flat from 1,000 to 4,000, as Bullet's.
// - one pair test: two overlapping boxes, and a box against a convex hull,
//   the engine's separating-axis test with contacts against Bullet's own
//   algorithm for the pair (box-box detector, GJK with EPA) filling a
//   manifold. Aim: within 2x.
// - one cull of a concave mesh by a small box: 10^6 triangles against 10^3,
//   the same box (two engine paths): flat means the face hierarchy, not the
//   mesh size, sets the cost.
#include "bench_engine.h"
#include "bench_pair.h"
#include "physics_quality_3d.h"

#include "core/math/random_pcg.h"
#include "core/os/memory.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics/shape_sw.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

constexpr float PILE_DT = 1.0f / 60;
// Steps before timing: the pile has landed and begun to rest.
constexpr int PILE_SETTLE_STEPS = 60;
// Steps timed after them, the same on both sides: half a second of the pile.
constexpr int PILE_TIMED_STEPS = 30;
constexpr int PILE_COLUMNS_SPACING = 3;
constexpr int PILE_LEVELS = 10;
// Where a column's top box rests: ten unit boxes on the floor.
constexpr real_t PILE_TOP_REST = PILE_LEVELS - 0.5f;
// How far the two sides' piles may end apart and still be the same work: 5
// of 100 columns, 2 cm of overlap (twice the engine's allowed penetration),
// a quarter of a box in the top body's height.
constexpr double PILE_COLUMNS_BOUND_SHARE = 0.05;
constexpr double PILE_OVERLAP_BOUND = 0.02;
constexpr double PILE_TOP_BOUND = 0.25;

// Apart on the floor, the resting boxes: two units from centre to centre.
constexpr int REST_SPACING = 2;
// Steps before timing a resting space: every box has fallen asleep.
constexpr int REST_SETTLE_STEPS = 120;

enum PileKind {
	PILE_BOXES,
	PILE_ROUND, // spheres and capsules, alternating
};

// One body of the pile: where it starts and what it is.
struct PileBody {
	Vector3 origin;
	int shape = 0; // 0 box, 1 sphere, 2 capsule
};

std::vector<PileBody> pile_scene(int p_count, PileKind p_kind) {
	std::vector<PileBody> bodies;
	// Columns of ten, spread on a square: the pile is as tall at 4,000 as at
	// 100, so the time per body can stay flat.
	const int columns = (p_count + PILE_LEVELS - 1) / PILE_LEVELS;
	int side = 1;
	while (side * side < columns) {
		side++;
	}
	RandomPCG rng(p_count);
	for (int i = 0; i < p_count; i++) {
		const int column = i / PILE_LEVELS;
		const int level = i % PILE_LEVELS;
		PileBody b;
		b.origin = Vector3((column % side - side / 2) * PILE_COLUMNS_SPACING + rng.random(-0.1f, 0.1f), 1 + level * 1.1f, (column / side - side / 2) * PILE_COLUMNS_SPACING + rng.random(-0.1f, 0.1f));
		b.shape = p_kind == PILE_BOXES ? 0 : 1 + (i % 2);
		bodies.push_back(b);
	}
	return bodies;
}

// Boxes set down on the floor, each clear of the others, already at rest.
std::vector<PileBody> rest_scene(int p_count) {
	std::vector<PileBody> bodies;
	int side = 1;
	while (side * side < p_count) {
		side++;
	}
	for (int i = 0; i < p_count; i++) {
		PileBody b;
		b.origin = Vector3((i % side - side / 2) * REST_SPACING, 0.5, (i / side - side / 2) * REST_SPACING);
		bodies.push_back(b);
	}
	return bodies;
}

real_t rest_floor(int p_count) {
	int side = 1;
	while (side * side < p_count) {
		side++;
	}
	return real_t((side / 2 + 2) * REST_SPACING);
}

struct EnginePile {
	PhysicsServerSW *server = nullptr;
	RID space;
	RID floor;
	std::vector<RID> bodies;

	EnginePile(const std::vector<PileBody> &p_scene, real_t p_floor) {
		bench_ensure_core();
		server = memnew(PhysicsServerSW);
		PhysicsServer *ps = server;
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		const RID floor_shape = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(floor_shape, Vector3(p_floor, 1, p_floor));
		floor = ps->body_create(PhysicsServer::BODY_MODE_STATIC);
		ps->body_add_shape(floor, floor_shape);
		ps->body_set_state(floor, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -1, 0)));
		ps->body_set_space(floor, space);
		RID shapes[3];
		shapes[0] = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(shapes[0], Vector3(0.5, 0.5, 0.5));
		shapes[1] = ps->shape_create(PhysicsServer::SHAPE_SPHERE);
		ps->shape_set_data(shapes[1], 0.5);
		shapes[2] = ps->shape_create(PhysicsServer::SHAPE_CAPSULE);
		Dictionary capsule;
		capsule["radius"] = 0.3;
		capsule["height"] = 0.4;
		ps->shape_set_data(shapes[2], capsule);
		for (const PileBody &b : p_scene) {
			const RID body = ps->body_create(PhysicsServer::BODY_MODE_RIGID);
			ps->body_add_shape(body, shapes[b.shape]);
			ps->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), b.origin));
			ps->body_set_state(body, PhysicsServer::BODY_STATE_CAN_SLEEP, true);
			ps->body_set_space(body, space);
			bodies.push_back(body);
		}
	}
	void step() {
		server->flush_queries();
		server->step(PILE_DT);
	}
	int sleeping() const {
		int count = 0;
		for (const RID &b : bodies) {
			count += bool(server->body_get_state(b, PhysicsServer::BODY_STATE_SLEEPING));
		}
		return count;
	}
	std::vector<Transform> places() const {
		std::vector<Transform> out;
		for (const RID &b : bodies) {
			out.push_back(server->body_get_state(b, PhysicsServer::BODY_STATE_TRANSFORM));
		}
		return out;
	}
	real_t param(PhysicsServer::SpaceParameter p_param) const { return server->space_get_param(space, p_param); }
	~EnginePile() {
		server->finish();
		memdelete(server);
	}
};

struct BulletPile {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world{ &dispatcher, &broadphase, &solver, &configuration };
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btRigidBody>> bodies;
	std::vector<std::unique_ptr<btDefaultMotionState>> states;

	// A global of Bullet's: put back when the pile goes.
	btScalar saved_deactivation_time = gDeactivationTime;

	BulletPile(const std::vector<PileBody> &p_scene, real_t p_floor, real_t p_linear_sleep, real_t p_angular_sleep, real_t p_time_to_sleep) {
		world.setGravity(btVector3(0, -9.8, 0));
		gDeactivationTime = p_time_to_sleep;
		shapes.emplace_back(new btBoxShape(btVector3(p_floor, 1, p_floor)));
		shapes.emplace_back(new btBoxShape(btVector3(0.5, 0.5, 0.5)));
		shapes.emplace_back(new btSphereShape(0.5));
		// The engine's capsule lies along its Z axis.
		shapes.emplace_back(new btCapsuleShapeZ(0.3, 0.4));
		add(shapes[0].get(), Vector3(0, -1, 0), 0, p_linear_sleep, p_angular_sleep);
		for (const PileBody &b : p_scene) {
			add(shapes[1 + b.shape].get(), b.origin, 1, p_linear_sleep, p_angular_sleep);
		}
	}
	void add(btCollisionShape *p_shape, const Vector3 &p_origin, btScalar p_mass, real_t p_linear_sleep, real_t p_angular_sleep) {
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0) {
			p_shape->calculateLocalInertia(p_mass, inertia);
		}
		btTransform t;
		t.setIdentity();
		t.setOrigin(btVector3(p_origin.x, p_origin.y, p_origin.z));
		states.emplace_back(new btDefaultMotionState(t));
		btRigidBody::btRigidBodyConstructionInfo info(p_mass, states.back().get(), p_shape, inertia);
		bodies.emplace_back(new btRigidBody(info));
		bodies.back()->setSleepingThresholds(p_linear_sleep, p_angular_sleep);
		world.addRigidBody(bodies.back().get());
	}
	void step() { world.stepSimulation(PILE_DT, 0, PILE_DT); }
	// Takes the floor (the first body) out of the world for good.
	void remove_floor() {
		world.removeRigidBody(bodies[0].get());
		floor_removed = true;
	}
	bool floor_removed = false;
	std::vector<Transform> places() const {
		std::vector<Transform> out;
		for (size_t i = 1; i < bodies.size(); i++) {
			const btTransform &t = bodies[i]->getWorldTransform();
			const btMatrix3x3 &m = t.getBasis();
			out.push_back(Transform(Basis(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]), Vector3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z())));
		}
		return out;
	}
	int sleeping() const {
		int count = 0;
		for (size_t i = 1; i < bodies.size(); i++) {
			count += bodies[i]->getActivationState() == ISLAND_SLEEPING;
		}
		return count;
	}
	~BulletPile() {
		for (size_t i = floor_removed ? 1 : 0; i < bodies.size(); i++) {
			world.removeRigidBody(bodies[i].get());
		}
		gDeactivationTime = saved_deactivation_time;
	}
};

real_t pile_floor(int p_count) {
	return real_t(((p_count + PILE_LEVELS - 1) / PILE_LEVELS + 1) * PILE_COLUMNS_SPACING);
}

// The pile's quality, the same for both sides: worked out from the bodies'
// final places with the engine's shapes of the scene's sizes.
void pile_quality(benchmark::State &state, const std::vector<PileBody> &p_scene, real_t p_floor, const std::vector<Transform> &p_places) {
	BoxShapeSW floor;
	floor.set_data(Vector3(p_floor, 1, p_floor));
	BoxShapeSW box;
	box.set_data(Vector3(0.5, 0.5, 0.5));
	SphereShapeSW sphere;
	sphere.set_data(0.5);
	CapsuleShapeSW capsule;
	Dictionary capsule_data;
	capsule_data["radius"] = 0.3;
	capsule_data["height"] = 0.4;
	capsule.set_data(capsule_data);
	const ShapeSW *const kinds[3] = { &box, &sphere, &capsule };
	std::vector<const ShapeSW *> shapes;
	std::vector<Vector3> top_starts;
	bool boxes = true;
	for (size_t i = 0; i < p_scene.size(); i++) {
		shapes.push_back(kinds[p_scene[i].shape]);
		boxes = boxes && p_scene[i].shape == 0;
		if (i % PILE_LEVELS == PILE_LEVELS - 1) {
			top_starts.push_back(p_scene[i].origin);
		}
	}
	// Spheres and capsules roll off their columns on either side: only
	// boxes are counted in columns.
	if (boxes) {
		tandu_bench_quality(state, "columns_standing", bench_columns_standing(p_places, PILE_LEVELS, top_starts, PILE_TOP_REST, 1), PILE_COLUMNS_BOUND_SHARE * top_starts.size());
	}
	tandu_bench_quality(state, "greatest_overlap_m", bench_greatest_overlap(shapes, p_places, &floor, Transform(Basis(), Vector3(0, -1, 0))), PILE_OVERLAP_BOUND);
	tandu_bench_quality(state, "top_body_m", bench_top_height(p_places), PILE_TOP_BOUND);
}

template <int N, PileKind K>
void BM_Physics3DPile_Engine(benchmark::State &state) {
	const std::vector<PileBody> scene = pile_scene(N, K);
	EnginePile pile(scene, pile_floor(N));
	for (int i = 0; i < PILE_SETTLE_STEPS; i++) {
		pile.step();
	}
	for (auto _ : state) {
		pile.step();
	}
	pile_quality(state, scene, pile_floor(N), pile.places());
	state.counters["sleeping"] = pile.sleeping();
	state.counters["bodies"] = N;
	state.SetItemsProcessed(state.iterations() * N);
}

template <int N, PileKind K>
void BM_Physics3DPile_Bullet(benchmark::State &state) {
	real_t linear, angular, time_to_sleep;
	{
		// The engine's own sleep settings, read from a space of its own.
		EnginePile settings(std::vector<PileBody>(), 1);
		linear = settings.param(PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD);
		angular = settings.param(PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD);
		time_to_sleep = settings.param(PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP);
	}
	const std::vector<PileBody> scene = pile_scene(N, K);
	BulletPile pile(scene, pile_floor(N), linear, angular, time_to_sleep);
	for (int i = 0; i < PILE_SETTLE_STEPS; i++) {
		pile.step();
	}
	for (auto _ : state) {
		pile.step();
	}
	pile_quality(state, scene, pile_floor(N), pile.places());
	state.counters["sleeping"] = pile.sleeping();
	state.counters["bodies"] = N;
	state.SetItemsProcessed(state.iterations() * N);
}

template <int N>
void BM_Physics3DRest_Engine(benchmark::State &state) {
	EnginePile rest(rest_scene(N), rest_floor(N));
	for (int i = 0; i < REST_SETTLE_STEPS; i++) {
		rest.step();
	}
	for (auto _ : state) {
		rest.step();
	}
	state.counters["sleeping"] = rest.sleeping();
	state.counters["bodies"] = N;
	state.SetItemsProcessed(state.iterations() * N);
}

template <int N>
void BM_Physics3DRest_Bullet(benchmark::State &state) {
	real_t linear, angular, time_to_sleep;
	{
		EnginePile settings(std::vector<PileBody>(), 1);
		linear = settings.param(PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD);
		angular = settings.param(PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD);
		time_to_sleep = settings.param(PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP);
	}
	BulletPile rest(rest_scene(N), rest_floor(N), linear, angular, time_to_sleep);
	for (int i = 0; i < REST_SETTLE_STEPS; i++) {
		rest.step();
	}
	for (auto _ : state) {
		rest.step();
	}
	state.counters["sleeping"] = rest.sleeping();
	state.counters["bodies"] = N;
	state.SetItemsProcessed(state.iterations() * N);
}

// Freeing the floor: each iteration builds the resting space anew outside
// the timing, steps it once and times the floor's removal alone.
constexpr int FREE_FLOOR_ITERATIONS = 5;

template <int N>
void BM_Physics3DFreeFloor_Engine(benchmark::State &state) {
	int pairs = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<EnginePile> rest(new EnginePile(rest_scene(N), rest_floor(N)));
		rest->step();
		pairs = rest->server->get_body(rest->floor)->get_constraint_map().size();
		state.ResumeTiming();
		rest->server->free(rest->floor);
		state.PauseTiming();
		rest.reset();
		state.ResumeTiming();
	}
	tandu_bench_quality(state, "pairs_taken", pairs, N / 100);
	state.counters["bodies"] = N;
	state.SetItemsProcessed(state.iterations() * N);
}

template <int N>
void BM_Physics3DFreeFloor_Bullet(benchmark::State &state) {
	int pairs = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<BulletPile> rest(new BulletPile(rest_scene(N), rest_floor(N), 0.1, 0.1, 0.5));
		rest->step();
		pairs = 0;
		for (int i = 0; i < rest->dispatcher.getNumManifolds(); i++) {
			const btPersistentManifold *m = rest->dispatcher.getManifoldByIndexInternal(i);
			pairs += m->getBody0() == rest->bodies[0].get() || m->getBody1() == rest->bodies[0].get();
		}
		state.ResumeTiming();
		rest->remove_floor();
		state.PauseTiming();
		rest.reset();
		state.ResumeTiming();
	}
	tandu_bench_quality(state, "pairs_taken", pairs, N / 100);
	state.counters["bodies"] = N;
	state.SetItemsProcessed(state.iterations() * N);
}

// Pair tests.

struct PairContacts {
	int count = 0;
	static void add(const Vector3 &p_a, const Vector3 &p_b, void *p_userdata) { static_cast<PairContacts *>(p_userdata)->count++; }
};

const Transform PAIR_B_XFORM = Transform(Basis(Vector3(0.3, 1, 0.2).normalized(), 0.6), Vector3(0.4, 0.85, 0.1));

std::vector<Vector3> pair_hull_points() {
	// A rounded cloud: 32 points on a sphere of radius 0.6, stretched.
	std::vector<Vector3> points;
	RandomPCG rng(32);
	for (int i = 0; i < 32; i++) {
		Vector3 p(rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f));
		p = p.normalized() * 0.6f;
		p.y *= 1.5f;
		points.push_back(p);
	}
	return points;
}

template <bool CONVEX>
void BM_Physics3DPair_Engine(benchmark::State &state) {
	BoxShapeSW box;
	box.set_data(Vector3(0.5, 0.5, 0.5));
	ConvexPolygonShapeSW hull;
	PoolVector<Vector3> points;
	for (const Vector3 &p : pair_hull_points()) {
		points.push_back(p);
	}
	hull.set_data(points);
	const ShapeSW *other = CONVEX ? static_cast<const ShapeSW *>(&hull) : &box;
	PairContacts contacts;
	for (auto _ : state) {
		Vector3 axis;
		benchmark::DoNotOptimize(CollisionSolverSW::solve_static(&box, Transform(), other, PAIR_B_XFORM, PairContacts::add, &contacts, &axis));
	}
	state.counters["contacts_per_test"] = double(contacts.count) / double(state.iterations());
}

btTransform pair_bt(const Transform &p_t) {
	btTransform t;
	const Basis &b = p_t.basis;
	t.setBasis(btMatrix3x3(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]));
	t.setOrigin(btVector3(p_t.origin.x, p_t.origin.y, p_t.origin.z));
	return t;
}

template <bool CONVEX>
void BM_Physics3DPair_Bullet(benchmark::State &state) {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher(&configuration);
	btBoxShape box(btVector3(0.5, 0.5, 0.5));
	box.setMargin(0);
	btConvexHullShape hull;
	for (const Vector3 &p : pair_hull_points()) {
		hull.addPoint(btVector3(p.x, p.y, p.z), false);
	}
	hull.recalcLocalAabb();
	hull.setMargin(0);
	btCollisionObject a, b;
	a.setCollisionShape(&box);
	b.setCollisionShape(CONVEX ? static_cast<btCollisionShape *>(&hull) : &box);
	a.setWorldTransform(pair_bt(Transform()));
	b.setWorldTransform(pair_bt(PAIR_B_XFORM));
	btCollisionObjectWrapper wa(nullptr, a.getCollisionShape(), &a, a.getWorldTransform(), -1, -1);
	btCollisionObjectWrapper wb(nullptr, b.getCollisionShape(), &b, b.getWorldTransform(), -1, -1);
	btCollisionAlgorithm *algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
	btDispatcherInfo info;
	int contacts = 0;
	for (auto _ : state) {
		// The algorithm fills a manifold of its own, kept between calls as
		// a world keeps it: emptied each time, so each test starts afresh.
		btManifoldResult result(&wa, &wb);
		algorithm->processCollision(&wa, &wb, info, &result);
		if (btPersistentManifold *manifold = result.getPersistentManifold()) {
			contacts += manifold->getNumContacts();
			manifold->clearManifold();
		}
	}
	state.counters["contacts_per_test"] = double(contacts) / double(state.iterations());
	algorithm->~btCollisionAlgorithm();
	dispatcher.freeCollisionAlgorithm(algorithm);
}

// Concave culls.

struct CullCount {
	int faces = 0;
	static void face(void *p_userdata, ShapeSW *p_face) { static_cast<CullCount *>(p_userdata)->faces++; }
};

// A flat grid of about p_triangles triangles, one unit a cell.
ConcavePolygonShapeSW *cull_mesh(int p_triangles) {
	int side = 1;
	while (side * side * 2 < p_triangles) {
		side++;
	}
	PoolVector<Vector3> faces;
	FAIL_IF_V(faces.resize(side * side * 6) != OK, nullptr);
	{
		PoolVector<Vector3>::Write w = faces.write();
		int k = 0;
		RandomPCG rng(p_triangles);
		for (int z = 0; z < side; z++) {
			for (int x = 0; x < side; x++) {
				const real_t h = rng.random(0.0f, 0.2f);
				const Vector3 a(x, h, z), b(x + 1, h, z), c(x + 1, h, z + 1), d(x, h, z + 1);
				w[k++] = a;
				w[k++] = b;
				w[k++] = c;
				w[k++] = a;
				w[k++] = c;
				w[k++] = d;
			}
		}
	}
	ConcavePolygonShapeSW *mesh = new ConcavePolygonShapeSW;
	mesh->set_data(faces);
	return mesh;
}

template <int TRIANGLES>
void BM_Physics3DConcaveCull(benchmark::State &state) {
	std::unique_ptr<ConcavePolygonShapeSW> mesh(cull_mesh(TRIANGLES));
	// A 2 x 2 x 2 box at a fixed place on the grid, whatever its size.
	const AABB box(Vector3(10, -1, 10), Vector3(2, 2, 2));
	CullCount count;
	for (auto _ : state) {
		mesh->cull(box, CullCount::face, &count);
	}
	state.counters["faces_per_cull"] = double(count.faces) / double(state.iterations());
}

} // namespace

// A pile case: both sides registered as a peer pair, each timing
// PILE_TIMED_STEPS steps.
#define PILE_BENCH(name, count, kind)                                                                   \
	BENCHMARK((BM_Physics3DPile_Engine<count, kind>))->Name(#name "/engine")->Iterations(PILE_TIMED_STEPS); \
	BENCHMARK((BM_Physics3DPile_Bullet<count, kind>))->Name(#name "/peer")->Iterations(PILE_TIMED_STEPS)

PILE_BENCH(physics_3d_pile_100_boxes, 100, PILE_BOXES);
PILE_BENCH(physics_3d_pile_1000_boxes, 1000, PILE_BOXES);
PILE_BENCH(physics_3d_pile_4000_boxes, 4000, PILE_BOXES);
PILE_BENCH(physics_3d_pile_1000_spheres_capsules, 1000, PILE_ROUND);
BENCHMARK(BM_Physics3DRest_Engine<2000>)->Name("physics_3d_rest_2000_boxes/engine")->Iterations(PILE_TIMED_STEPS);
BENCHMARK(BM_Physics3DRest_Bullet<2000>)->Name("physics_3d_rest_2000_boxes/peer")->Iterations(PILE_TIMED_STEPS);
BENCHMARK(BM_Physics3DFreeFloor_Engine<1000>)->Name("physics_3d_free_floor_1000_boxes/engine")->Iterations(FREE_FLOOR_ITERATIONS);
BENCHMARK(BM_Physics3DFreeFloor_Bullet<1000>)->Name("physics_3d_free_floor_1000_boxes/peer")->Iterations(FREE_FLOOR_ITERATIONS);
BENCHMARK(BM_Physics3DFreeFloor_Engine<4000>)->Name("physics_3d_free_floor_4000_boxes/engine")->Iterations(FREE_FLOOR_ITERATIONS);
BENCHMARK(BM_Physics3DFreeFloor_Bullet<4000>)->Name("physics_3d_free_floor_4000_boxes/peer")->Iterations(FREE_FLOOR_ITERATIONS);
TANDU_BENCH_PEER(physics_3d_pair_box_box, BM_Physics3DPair_Engine<false>, BM_Physics3DPair_Bullet<false>);
TANDU_BENCH_PEER(physics_3d_pair_box_convex, BM_Physics3DPair_Engine<true>, BM_Physics3DPair_Bullet<true>);
TANDU_BENCH_PATHS(physics_3d_concave_cull_1e6_vs_1e3, BM_Physics3DConcaveCull<1000000>, BM_Physics3DConcaveCull<1000>);
TANDU_BENCH_PATHS(physics_3d_concave_cull_1e5_vs_1e3, BM_Physics3DConcaveCull<100000>, BM_Physics3DConcaveCull<1000>);
