// Steps of the 2D physics engine against Box2D on the same scenes, each in
// its own units (32 px = 1 m), sleep off, 1/60 s steps, 8 solver iterations
// (Box2D: 8 velocity and 3 position iterations): a pyramid of boxes on a
// floor, and circles falling into a box. Each case steps the world 60 times
// before timing; each timed iteration is one step. The engine side reports
// each side reports its highest body and its pair count after the run.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/checked_rid_owner.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <memory>
#include <vector>

namespace {

constexpr float PB_PX = 32; // pixels per metre
constexpr float PB_DT = 1.0f / 60;
constexpr int PB_WARMUP = 60;

// Where the bodies start, in metres, y up; the engine flips y.
struct PhysicsScene {
	bool circles = false;
	std::vector<b2Vec2> positions;
	float half = 0.5f; // box half size, or circle radius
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
		shapes.back()->set_data(Rect2(Vector2(-60, 0) * PB_PX, Vector2(60, 0) * PB_PX));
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
			add(shape, Transform2D(0, Vector2(p.x, -p.y) * PB_PX), Physics2DServer::BODY_MODE_RIGID);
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
		world.SetAllowSleeping(false);
		b2BodyDef ground_def;
		b2Body *ground = world.CreateBody(&ground_def);
		b2EdgeShape floor;
		floor.SetTwoSided(b2Vec2(-60, 0), b2Vec2(60, 0));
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

	void report(benchmark::State &state) {
		float top = 0;
		for (b2Body *b = world.GetBodyList(); b; b = b->GetNext()) {
			top = MAX(top, b->GetPosition().y);
		}
		state.counters["top_m"] = top;
		state.counters["pairs"] = world.GetContactCount();
	}
};

template <class World>
void pb_run(benchmark::State &state, const PhysicsScene &p_scene) {
	World world(p_scene);
	for (int i = 0; i < PB_WARMUP; i++) {
		world.step();
	}
	for (auto _ : state) {
		world.step();
	}
	state.SetItemsProcessed(state.iterations());
	world.report(state);
}

void pyramid_20_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_pyramid(20)); }
void pyramid_20_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_pyramid(20)); }
void pyramid_40_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_pyramid(40)); }
void pyramid_40_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_pyramid(40)); }
void circles_1000_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_circles(1000)); }
void circles_1000_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_circles(1000)); }
void circles_4000_engine(benchmark::State &state) { pb_run<EngineWorld>(state, pb_circles(4000)); }
void circles_4000_peer(benchmark::State &state) { pb_run<PeerWorld>(state, pb_circles(4000)); }

} // namespace

TANDU_BENCH_PEER(physics_2d_pyramid_20_rows, pyramid_20_engine, pyramid_20_peer);
TANDU_BENCH_PEER(physics_2d_pyramid_40_rows, pyramid_40_engine, pyramid_40_peer);
TANDU_BENCH_PEER(physics_2d_circles_1000, circles_1000_engine, circles_1000_peer);
TANDU_BENCH_PEER(physics_2d_circles_4000, circles_4000_engine, circles_4000_peer);
