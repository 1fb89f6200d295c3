// Steps of the 2D physics engine against Box2D on the same scenes, each in
// its own units (32 px = 1 m), 1/60 s steps, 8 solver iterations (Box2D: 8
// velocity and 3 position iterations): a pyramid of boxes on a floor and
// circles falling into a box, sleep off, and heaps of 2,000 boxes asleep
// (also with the floor's place and the space's gravity set to what they are
// before each step, against the plain steps). Each case steps the world 60 times
// before timing, then times 600 steps, so both sides are measured over the
// same stretch of the scene's life (a pile costs more than a fall). After the
// run each side reports its highest body, its pair count, its deepest
// overlap and when it settled, all measured the same way for both: the
// overlap by the engine's shape test on the bodies' final placements, the
// settling as the last step at which a body moved faster than 5 cm/s; once
// every case has run, a table puts the two sides' figures beside each other.
// The deepest overlap and the highest body are each row's quality too
// (bench_quality.h): a row whose two sides ended apart by more than 2 cm of
// overlap or a quarter of a metre in height fails instead of printing a ratio.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/checked_rid_owner.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace {

constexpr float PB_PX = 32; // pixels per metre
constexpr float PB_DT = 1.0f / 60;
constexpr int PB_WARMUP = 60;
constexpr int PB_TIMED_STEPS = 600;
// A body slower than this (m/s) counts as at rest.
constexpr float PB_REST_SPEED = 0.05f;
// How far the two sides may end apart and still be the same work.
constexpr double PB_OVERLAP_BOUND_CM = 2;
constexpr double PB_TOP_BOUND_M = 0.25;

// Where the bodies start, in metres, y up; the engine flips y.
struct PhysicsScene {
	bool circles = false;
	std::vector<b2Vec2> positions;
	float half = 0.5f; // box half size, or circle radius
	float floor_half = 60; // the floor runs from -floor_half to floor_half
	bool sleep = false; // whether bodies may fall asleep
	int warmup = PB_WARMUP; // steps before the timed ones
	// Before every timed step, the floor's place and the space's gravity are
	// set to what they are, as a game applying its settings at each frame.
	bool set_again = false;
};

PhysicsScene pb_pyramid(int p_rows) {
	PhysicsScene scene;
	for (int row = 0; row < p_rows; row++) {
		for (int i = 0; i < p_rows - row; i++) {
			scene.positions.push_back(b2Vec2(i - (p_rows - row) * 0.5f, 0.5f + row));
		}
	}
	return scene;
}

// p_count half-metre boxes in heaps of 105 a metre apart (10 rows, 15 boxes
// at the bottom), left to fall asleep before the timed steps: what a level
// full of resting crates costs per step while nothing moves.
PhysicsScene pb_resting(int p_count) {
	PhysicsScene scene;
	scene.half = 0.25f;
	scene.sleep = true;
	scene.warmup = 300;
	const int heaps = (p_count + 104) / 105;
	scene.floor_half = heaps * 4.25f + 1;
	for (int heap = 0; heap < heaps; heap++) {
		const float middle = (heap - (heaps - 1) * 0.5f) * 8.5f;
		for (int row = 0; row < 10; row++) {
			const int across = 15 - row;
			for (int i = 0; i < across && int(scene.positions.size()) < p_count; i++) {
				scene.positions.push_back(b2Vec2(middle + (i - (across - 1) * 0.5f) * 0.5f, 0.25f + row * 0.5f));
			}
		}
	}
	return scene;
}

PhysicsScene pb_circles(int p_count) {
	PhysicsScene scene;
	scene.circles = true;
	scene.half = 0.25f;
	const int columns = 40;
	for (int i = 0; i < p_count; i++) {
		scene.positions.push_back(b2Vec2((i % columns - columns / 2) * 0.55f + (i / columns % 2) * 0.2f, 1 + (i / columns) * 0.55f));
	}
	return scene;
}

// A moving body's placement in metres, y up, angle counter-clockwise.
struct PlacedBody {
	Vector2 origin;
	float angle;
};

struct PenetrationProbe {
	float deepest = 0;
	static void add(const Vector2 &p_a, const Vector2 &p_b, void *p_self) {
		PenetrationProbe *probe = static_cast<PenetrationProbe *>(p_self);
		probe->deepest = MAX(probe->deepest, p_a.distance_to(p_b));
	}
};

// The deepest overlap in metres among the bodies and against the floor and
// walls, by the engine's shape test in metres (the same for both sides).
float pb_deepest_overlap(const PhysicsScene &p_scene, std::vector<PlacedBody> p_bodies) {
	CircleShape2DSW circle;
	circle.set_data(p_scene.half);
	RectangleShape2DSW box;
	box.set_data(Vector2(p_scene.half, p_scene.half));
	const Shape2DSW *shape = p_scene.circles ? static_cast<Shape2DSW *>(&circle) : static_cast<Shape2DSW *>(&box);
	SegmentShape2DSW floor;
	floor.set_data(Rect2(Vector2(-p_scene.floor_half, 0), Vector2(p_scene.floor_half, 0)));
	SegmentShape2DSW wall;
	wall.set_data(Rect2(Vector2(0, 0), Vector2(0, 80)));

	PenetrationProbe probe;
	std::sort(p_bodies.begin(), p_bodies.end(), [](const PlacedBody &a, const PlacedBody &b) { return a.origin.x < b.origin.x; });
	const float reach = p_scene.half * 2 * 1.5f; // beyond any two touching bodies
	for (size_t i = 0; i < p_bodies.size(); i++) {
		const Transform2D xform_i(p_bodies[i].angle, p_bodies[i].origin);
		CollisionSolver2DSW::solve(shape, xform_i, Vector2(), &floor, Transform2D(), Vector2(), PenetrationProbe::add, &probe);
		if (p_scene.circles) {
			for (float x : { -12.0f, 12.0f }) {
				CollisionSolver2DSW::solve(shape, xform_i, Vector2(), &wall, Transform2D(0, Vector2(x, 0)), Vector2(), PenetrationProbe::add, &probe);
			}
		}
		for (size_t j = i + 1; j < p_bodies.size() && p_bodies[j].origin.x - p_bodies[i].origin.x < reach; j++) {
			if (Math::abs(p_bodies[j].origin.y - p_bodies[i].origin.y) < reach) {
				CollisionSolver2DSW::solve(shape, xform_i, Vector2(), shape, Transform2D(p_bodies[j].angle, p_bodies[j].origin), Vector2(), PenetrationProbe::add, &probe);
			}
		}
	}
	return probe.deepest;
}

struct EngineWorld {
	CheckedRIDOwner<CollisionObject2DSW> handles;
	Space2DSW space;
	Area2DSW default_area;
	Step2DSW stepper;
	std::vector<std::unique_ptr<Shape2DSW>> shapes;
	std::vector<std::unique_ptr<Body2DSW>> bodies;

	Body2DSW *add(Shape2DSW *p_shape, const Transform2D &p_xform, Physics2DServer::BodyMode p_mode) {
		bodies.emplace_back(new Body2DSW);
		Body2DSW *b = bodies.back().get();
		b->set_self(handles.make_rid(b));
		b->add_shape(p_shape);
		b->set_mode(p_mode);
		b->set_state(Physics2DServer::BODY_STATE_TRANSFORM, p_xform);
		b->set_space(&space);
		return b;
	}

	explicit EngineWorld(const PhysicsScene &p_scene) {
		// The step times its stages by the platform's clock; spaces read
		// their sleep settings.
		bench_ensure_core();
		bench_ensure_os(Size2(64, 64), false);
		default_area.set_self(handles.make_rid(&default_area));
		default_area.set_param(Physics2DServer::AREA_PARAM_GRAVITY, 9.8f * PB_PX);
		default_area.set_param(Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		default_area.set_param(Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0);
		default_area.set_param(Physics2DServer::AREA_PARAM_ANGULAR_DAMP, 0);
		default_area.set_space(&space);
		space.set_default_area(&default_area);

		shapes.emplace_back(new SegmentShape2DSW);
		shapes.back()->set_data(Rect2(Vector2(-p_scene.floor_half, 0) * PB_PX, Vector2(p_scene.floor_half, 0) * PB_PX));
		add(shapes.back().get(), Transform2D(), Physics2DServer::BODY_MODE_STATIC);
		if (p_scene.circles) {
			for (float x : { -12.0f, 12.0f }) {
				shapes.emplace_back(new SegmentShape2DSW);
				shapes.back()->set_data(Rect2(Vector2(0, 0), Vector2(0, -80) * PB_PX));
				add(shapes.back().get(), Transform2D(0, Vector2(x * PB_PX, 0)), Physics2DServer::BODY_MODE_STATIC);
			}
			shapes.emplace_back(new CircleShape2DSW);
			shapes.back()->set_data(p_scene.half * PB_PX);
		} else {
			shapes.emplace_back(new RectangleShape2DSW);
			shapes.back()->set_data(Vector2(p_scene.half, p_scene.half) * PB_PX);
		}
		Shape2DSW *shape = shapes.back().get();
		for (const b2Vec2 &p : p_scene.positions) {
			add(shape, Transform2D(0, Vector2(p.x, -p.y) * PB_PX), Physics2DServer::BODY_MODE_RIGID)->set_state(Physics2DServer::BODY_STATE_CAN_SLEEP, p_scene.sleep);
		}
	}

	~EngineWorld() {
		for (auto &b : bodies) {
			b->set_space(nullptr);
			b->remove_shape(0);
			handles.free(b->get_self());
		}
		default_area.set_space(nullptr);
		handles.free(default_area.get_self());
	}

	void step() { stepper.step(&space, PB_DT, 8); }
	void set_again() {
		Body2DSW *floor = bodies.front().get();
		floor->set_state(Physics2DServer::BODY_STATE_TRANSFORM, floor->get_transform());
		default_area.set_param(Physics2DServer::AREA_PARAM_GRAVITY, 9.8f * PB_PX);
	}

	// The step's own stage clocks, summed over the timed steps: where the
	// engine's time goes.
	uint64_t stage_usec[Space2DSW::ELAPSED_TIME_MAX] = {};
	void after_step() {
		for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
			stage_usec[i] += space.get_elapsed_time(Space2DSW::ElapsedTime(i));
		}
	}
	void report_stages(benchmark::State &state, int p_steps) {
		static const char *const names[Space2DSW::ELAPSED_TIME_MAX] = { "forces_ms", "islands_ms", "setup_ms", "solve_ms", "moves_ms" };
		for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
			state.counters[names[i]] = p_steps ? stage_usec[i] / 1000.0 / p_steps : 0;
		}
	}

	// The fastest body, in m/s.
	float max_speed() const {
		float fastest = 0;
		for (const auto &b : bodies) {
			fastest = MAX(fastest, b->get_linear_velocity().length_squared());
		}
		return Math::sqrt(fastest) / PB_PX;
	}

	// Where the moving bodies stand, in metres, y up.
	std::vector<PlacedBody> placements() const {
		std::vector<PlacedBody> placed;
		for (const auto &b : bodies) {
			if (b->get_mode() == Physics2DServer::BODY_MODE_RIGID) {
				const Transform2D &xform = b->get_transform();
				placed.push_back({ Vector2(xform.get_origin().x, -xform.get_origin().y) / PB_PX, -xform.get_rotation() });
			}
		}
		return placed;
	}

	// The highest body, in metres, and the shape pairs whose boxes meet.
	void report(benchmark::State &state) {
		float top = 0;
		for (auto &b : bodies) {
			top = MIN(top, b->get_transform().get_origin().y);
		}
		state.counters["top_m"] = -top / PB_PX;
		state.counters["pairs"] = space.get_collision_pairs();
	}
};

struct PeerWorld {
	b2World world{ b2Vec2(0, -9.8f) };

	explicit PeerWorld(const PhysicsScene &p_scene) {
		world.SetAllowSleeping(p_scene.sleep);
		b2BodyDef ground_def;
		b2Body *ground = world.CreateBody(&ground_def);
		b2EdgeShape floor;
		floor.SetTwoSided(b2Vec2(-p_scene.floor_half, 0), b2Vec2(p_scene.floor_half, 0));
		ground->CreateFixture(&floor, 0);
		if (p_scene.circles) {
			for (float x : { -12.0f, 12.0f }) {
				b2EdgeShape wall;
				wall.SetTwoSided(b2Vec2(x, 0), b2Vec2(x, 80));
				ground->CreateFixture(&wall, 0);
			}
		}
		b2PolygonShape box;
		box.SetAsBox(p_scene.half, p_scene.half);
		b2CircleShape circle;
		circle.m_radius = p_scene.half;
		for (const b2Vec2 &p : p_scene.positions) {
			b2BodyDef def;
			def.type = b2_dynamicBody;
			def.position = p;
			b2Body *body = world.CreateBody(&def);
			b2FixtureDef fixture;
			fixture.shape = p_scene.circles ? static_cast<b2Shape *>(&circle) : static_cast<b2Shape *>(&box);
			fixture.density = 1;
			fixture.friction = 1;
			body->CreateFixture(&fixture);
		}
	}

	void step() { world.Step(PB_DT, 8, 3); }
	void set_again() {}
	void after_step() {}
	void report_stages(benchmark::State &, int) {}

	float max_speed() {
		float fastest = 0;
		for (b2Body *b = world.GetBodyList(); b; b = b->GetNext()) {
			fastest = MAX(fastest, b->GetLinearVelocity().LengthSquared());
		}
		return Math::sqrt(fastest);
	}

	std::vector<PlacedBody> placements() {
		std::vector<PlacedBody> placed;
		for (b2Body *b = world.GetBodyList(); b; b = b->GetNext()) {
			if (b->GetType() == b2_dynamicBody) {
				placed.push_back({ Vector2(b->GetPosition().x, b->GetPosition().y), b->GetAngle() });
			}
		}
		return placed;
	}

	void report(benchmark::State &state) {
		float top = 0;
		for (b2Body *b = world.GetBodyList(); b; b = b->GetNext()) {
			top = MAX(top, b->GetPosition().y);
		}
		state.counters["top_m"] = top;
		state.counters["pairs"] = world.GetContactCount();
	}
};

// What each side left behind, printed beside each other once every case has
// run (after the timing tables), so the quality of the two results is read
// as easily as their speed.
class PhysicsQualityTable {
public:
	enum Side {
		ENGINE,
		PEER,
	};
	void record(const std::string &p_case, Side p_side, const benchmark::State &p_state) {
		Row &row = rows[p_case];
		row.seen[p_side] = true;
		for (int i = 0; i < FIELD_COUNT; i++) {
			auto it = p_state.counters.find(FIELDS[i]);
			row.values[p_side][i] = it == p_state.counters.end() ? 0 : double(it->second);
		}
	}
	~PhysicsQualityTable() {
		if (rows.empty()) {
			return;
		}
		printf("\nBeside Box2D after the timed steps (engine / Box2D): pairs whose boxes meet, deepest overlap, highest body, last step a body moved faster than %.0f cm/s\n", PB_REST_SPEED * 100);
		printf("%-32s %20s %20s %20s %20s\n", "case", "pairs", "deepest cm", "top m", "settled s");
		for (const auto &entry : rows) {
			const Row &row = entry.second;
			if (!row.seen[ENGINE] || !row.seen[PEER]) {
				continue;
			}
			printf("%-32s", entry.first.c_str());
			for (int i = 0; i < FIELD_COUNT; i++) {
				printf(" %9.2f /%8.2f", row.values[ENGINE][i], row.values[PEER][i]);
			}
			printf("\n");
		}
	}

private:
	static const int FIELD_COUNT = 4;
	static constexpr const char *FIELDS[FIELD_COUNT] = { "pairs", "deepest_cm", "top_m", "settled_s" };
	struct Row {
		bool seen[2] = { false, false };
		double values[2][FIELD_COUNT] = {};
	};
	std::map<std::string, Row> rows;
};

PhysicsQualityTable pb_quality;

template <class World>
void pb_run(benchmark::State &state, const PhysicsScene &p_scene, const char *p_case, PhysicsQualityTable::Side p_side) {
	World world(p_scene);
	for (int i = 0; i < p_scene.warmup; i++) {
		world.step();
	}
	int last_moving = 0;
	int steps = 0;
	for (auto _ : state) {
		if (p_scene.set_again) {
			world.set_again();
		}
		world.step();
		world.after_step();
		steps++;
		// A read of every velocity, a small part of a step on either side.
		if (world.max_speed() > PB_REST_SPEED) {
			last_moving = steps;
		}
	}
	state.SetItemsProcessed(state.iterations());
	world.report(state);
	world.report_stages(state, steps);
	state.counters["deepest_cm"] = pb_deepest_overlap(p_scene, world.placements()) * 100;
	state.counters["settled_s"] = (p_scene.warmup + last_moving) * PB_DT;
	tandu_bench_quality(state, "deepest_overlap_cm", state.counters["deepest_cm"], PB_OVERLAP_BOUND_CM);
	tandu_bench_quality(state, "top_body_m", state.counters["top_m"], PB_TOP_BOUND_M);
	if (p_case) {
		pb_quality.record(p_case, p_side, state);
	}
}

void pyramid_20_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_pyramid(20), "physics_2d_pyramid_20_rows", PhysicsQualityTable::ENGINE); }
void pyramid_20_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_pyramid(20), "physics_2d_pyramid_20_rows", PhysicsQualityTable::PEER); }
void pyramid_40_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_pyramid(40), "physics_2d_pyramid_40_rows", PhysicsQualityTable::ENGINE); }
void pyramid_40_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_pyramid(40), "physics_2d_pyramid_40_rows", PhysicsQualityTable::PEER); }
void resting_2000_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_resting(2000), "physics_2d_resting_2000", PhysicsQualityTable::ENGINE); }
void resting_2000_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_resting(2000), "physics_2d_resting_2000", PhysicsQualityTable::PEER); }
// The same 2,000 resting boxes with their settings set again before each
// step, against the plain steps: a set that changes nothing wakes nothing, so
// the two paths cost the same and the boxes stay asleep in both.
PhysicsScene pb_resting_set_again(int p_count) {
	PhysicsScene scene = pb_resting(p_count);
	scene.set_again = true;
	return scene;
}
void resting_2000_set_again(benchmark::State &state) { pb_run<EngineWorld>(state, pb_resting_set_again(2000), nullptr, PhysicsQualityTable::ENGINE); }
void resting_2000_plain(benchmark::State &state) { pb_run<EngineWorld>(state, pb_resting(2000), nullptr, PhysicsQualityTable::ENGINE); }
void circles_1000_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_circles(1000), "physics_2d_circles_1000", PhysicsQualityTable::ENGINE); }
void circles_1000_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_circles(1000), "physics_2d_circles_1000", PhysicsQualityTable::PEER); }
void circles_4000_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_circles(4000), "physics_2d_circles_4000", PhysicsQualityTable::ENGINE); }
void circles_4000_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_circles(4000), "physics_2d_circles_4000", PhysicsQualityTable::PEER); }

} // namespace

// A fixed count of timed steps: the pair is the same stretch of simulation.
#define PB_CASE(m_name, m_engine, m_peer)                                                                 \
	BENCHMARK(m_engine)->Name(#m_name "/engine")->Iterations(PB_TIMED_STEPS)->Unit(benchmark::kMillisecond); \
	BENCHMARK(m_peer)->Name(#m_name "/peer")->Iterations(PB_TIMED_STEPS)->Unit(benchmark::kMillisecond)

PB_CASE(physics_2d_pyramid_20_rows, pyramid_20_engine, pyramid_20_peer);
PB_CASE(physics_2d_pyramid_40_rows, pyramid_40_engine, pyramid_40_peer);
PB_CASE(physics_2d_resting_2000, resting_2000_engine, resting_2000_peer);
BENCHMARK(resting_2000_set_again)->Name("physics_2d_resting_2000_set_again/path_a")->Iterations(PB_TIMED_STEPS)->Unit(benchmark::kMillisecond);
BENCHMARK(resting_2000_plain)->Name("physics_2d_resting_2000_set_again/path_b")->Iterations(PB_TIMED_STEPS)->Unit(benchmark::kMillisecond);
PB_CASE(physics_2d_circles_1000, circles_1000_engine, circles_1000_peer);
PB_CASE(physics_2d_circles_4000, circles_4000_engine, circles_4000_peer);
