// What a game pays around the physics step when it makes, places and frees
// many bodies at once (a level spawned, a pool emptied), for N = 1,000,
// 4,000 and 8,000 boxes sharing one shape, on a grid that keeps them apart:
// - spawning nodes the usual way, add_child and then the global position
//   (2D) or global transform (3D), against placing each one before
//   add_child, both timed to the end of the frame that spawned them
//   (paths; aim: within 3x, and linear; N = 1,000 only for now, see below);
// - making bodies on the built-in 2D server against Box2D making the same
//   bodies, and on the built-in 3D server against Bullet (peers; aim: within
//   3x);
// - freeing the same bodies through the server against the peer destroying
//   them (peers; aim: within 3x, and linear);
// - the same on the built-in 3D server for bodies that entered the space
//   before they were placed (peers, Bullet adding them where they go; aim:
//   within 3x, and linear);
// - freeing N RigidBody2D nodes with their parent against freeing as many
//   plain Node2D (floor: the price of the physics nodes).
// Both sides of every row print the pairs the space holds, or the bodies
// they hold, as their quality.
#include "bench_pair.h"
#include "bodies_frame.h"

#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/rigid_body.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <vector>

namespace {

// Spawning N RigidBody2D, each with a CollisionShape2D of the one shape, in
// one frame, placed after or before add_child; the level is freed untimed.
void spawn_2d(benchmark::State &p_state, bool p_place_after) {
	const int n = int(p_state.range(0));
	BodiesFrame<Physics2DServerSW> frame(true);
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	box->set_extents(Vector2(BODIES_HALF_2D, BODIES_HALF_2D));
	int pairs = 0;
	for (auto _ : p_state) {
		Node2D *level = memnew(Node2D);
		frame.tree->get_root()->add_child(level);
		for (int i = 0; i < n; i++) {
			RigidBody2D *body = memnew(RigidBody2D);
			CollisionShape2D *shape = memnew(CollisionShape2D);
			shape->set_shape(box);
			body->add_child(shape);
			if (p_place_after) {
				level->add_child(body);
				body->set_global_position(bodies_position_2d(i));
			} else {
				body->set_position(bodies_position_2d(i));
				level->add_child(body);
			}
		}
		frame.step();
		p_state.PauseTiming();
		pairs = frame.physics->get_process_info(Physics2DServer::INFO_COLLISION_PAIRS);
		memdelete(level);
		frame.step();
		p_state.ResumeTiming();
	}
	tandu_bench_quality(p_state, "collision_pairs", pairs, 0);
}

void spawn_2d_add_then_place(benchmark::State &p_state) { spawn_2d(p_state, true); }
void spawn_2d_place_first(benchmark::State &p_state) { spawn_2d(p_state, false); }

// The same in 3D: RigidBody with a CollisionShape of one BoxShape, placed by
// its global transform.
void spawn_3d(benchmark::State &p_state, bool p_place_after) {
	const int n = int(p_state.range(0));
	BodiesFrame<PhysicsServerSW> frame(true);
	Ref<BoxShape> box = memnew(BoxShape);
	box->set_extents(Vector3(BODIES_HALF_3D, BODIES_HALF_3D, BODIES_HALF_3D));
	int pairs = 0;
	for (auto _ : p_state) {
		Spatial *level = memnew(Spatial);
		frame.tree->get_root()->add_child(level);
		for (int i = 0; i < n; i++) {
			RigidBody *body = memnew(RigidBody);
			CollisionShape *shape = memnew(CollisionShape);
			shape->set_shape(box);
			body->add_child(shape);
			const Transform at(Basis(), bodies_position_3d(i));
			if (p_place_after) {
				level->add_child(body);
				body->set_global_transform(at);
			} else {
				body->set_transform(at);
				level->add_child(body);
			}
		}
		frame.step();
		p_state.PauseTiming();
		pairs = frame.physics->get_process_info(PhysicsServer::INFO_COLLISION_PAIRS);
		memdelete(level);
		frame.step();
		p_state.ResumeTiming();
	}
	tandu_bench_quality(p_state, "collision_pairs", pairs, 0);
}

void spawn_3d_add_then_place(benchmark::State &p_state) { spawn_3d(p_state, true); }
void spawn_3d_place_first(benchmark::State &p_state) { spawn_3d(p_state, false); }

// Making and freeing straight on the 2D server: a rigid body with the one
// rectangle, placed, entered into the space.
struct Server2DBodies {
	BodiesFrame<Physics2DServerSW> frame{ false };
	RID space;
	RID box;
	std::vector<RID> bodies;

	Server2DBodies() {
		Physics2DServer *ps = frame.physics;
		space = ps->space_create();
		ps->space_set_active(space, true);
		box = ps->rectangle_shape_create();
		ps->shape_set_data(box, Vector2(BODIES_HALF_2D, BODIES_HALF_2D));
	}
	~Server2DBodies() {
		free_all();
		frame.physics->free(box);
		frame.physics->free(space);
	}
	void make(int p_count) {
		Physics2DServer *ps = frame.physics;
		for (int i = 0; i < p_count; i++) {
			const RID body = ps->body_create();
			ps->body_add_shape(body, box);
			ps->body_set_state(body, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, bodies_position_2d(i)));
			ps->body_set_space(body, space);
			bodies.push_back(body);
		}
	}
	void step() { frame.step(); }
	void free_all() {
		for (const RID &body : bodies) {
			frame.physics->free(body);
		}
		bodies.clear();
	}
};

// The same bodies put in the space first and placed after, as a game that
// adds a body to the tree and then sets its position makes them.
struct Server2DBodiesPlacedAfter : Server2DBodies {
	void make(int p_count) {
		Physics2DServer *ps = frame.physics;
		for (int i = 0; i < p_count; i++) {
			const RID body = ps->body_create();
			ps->body_add_shape(body, box);
			ps->body_set_space(body, space);
			ps->body_set_state(body, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, bodies_position_2d(i)));
			bodies.push_back(body);
		}
	}
};

// Making on the built-in 3D server: a rigid body with the one box, placed,
// entered into the space.
struct Server3DBodies {
	BodiesFrame<PhysicsServerSW> frame{ false };
	RID space;
	RID box;
	std::vector<RID> bodies;

	Server3DBodies() {
		PhysicsServer *ps = frame.physics;
		space = ps->space_create();
		ps->space_set_active(space, true);
		box = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(box, Vector3(BODIES_HALF_3D, BODIES_HALF_3D, BODIES_HALF_3D));
	}
	~Server3DBodies() {
		free_all();
		frame.physics->free(box);
		frame.physics->free(space);
	}
	void make(int p_count) {
		PhysicsServer *ps = frame.physics;
		for (int i = 0; i < p_count; i++) {
			const RID body = ps->body_create();
			ps->body_add_shape(body, box);
			ps->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), bodies_position_3d(i)));
			ps->body_set_space(body, space);
			bodies.push_back(body);
		}
	}
	void step() { frame.step(); }
	void free_all() {
		for (const RID &body : bodies) {
			frame.physics->free(body);
		}
		bodies.clear();
	}
};

// The same bodies entering the space first and placed after (a level reset
// or a pooled batch: a node added before it is placed), then freed.
struct Server3DBodiesPlacedAfter : Server3DBodies {
	void make(int p_count) {
		PhysicsServer *ps = frame.physics;
		for (int i = 0; i < p_count; i++) {
			const RID body = ps->body_create();
			ps->body_add_shape(body, box);
			ps->body_set_space(body, space);
			ps->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis(), bodies_position_3d(i)));
			bodies.push_back(body);
		}
	}
};

// Times making (p_time_make) or freeing the bodies, the other untimed.
template <class World>
void make_or_free(benchmark::State &p_state, bool p_time_make) {
	const int n = int(p_state.range(0));
	World world;
	int held = 0;
	for (auto _ : p_state) {
		if (!p_time_make) {
			p_state.PauseTiming();
		}
		world.make(n);
		// One step, untimed: the bodies freed have been in the world (Box2D
		// keeps bodies made since its last step in a list that each
		// destruction walks).
		world.step();
		held = int(world.bodies.size());
		if (p_time_make) {
			p_state.PauseTiming();
		} else {
			p_state.ResumeTiming();
		}
		world.free_all();
		if (p_time_make) {
			p_state.ResumeTiming();
		}
	}
	tandu_bench_quality(p_state, "bodies", held, 0);
}

void make_2d_engine(benchmark::State &p_state) { make_or_free<Server2DBodies>(p_state, true); }
void make_2d_peer(benchmark::State &p_state) { make_or_free<Box2DBodies>(p_state, true); }
void free_2d_engine(benchmark::State &p_state) { make_or_free<Server2DBodies>(p_state, false); }
void free_2d_peer(benchmark::State &p_state) { make_or_free<Box2DBodies>(p_state, false); }
void free_2d_placed_after_engine(benchmark::State &p_state) { make_or_free<Server2DBodiesPlacedAfter>(p_state, false); }
void make_3d_engine(benchmark::State &p_state) { make_or_free<Server3DBodies>(p_state, true); }
void make_3d_peer(benchmark::State &p_state) { make_or_free<BulletBodies>(p_state, true); }
void free_3d_engine(benchmark::State &p_state) { make_or_free<Server3DBodies>(p_state, false); }
void free_3d_peer(benchmark::State &p_state) { make_or_free<BulletBodies>(p_state, false); }
void free_3d_placed_after_engine(benchmark::State &p_state) { make_or_free<Server3DBodiesPlacedAfter>(p_state, false); }

// N bodies in the tree for a frame, then their parent freed: RigidBody2D
// with its CollisionShape2D against as many plain Node2D with a Node2D child.
void free_nodes_2d(benchmark::State &p_state, bool p_bodies) {
	const int n = int(p_state.range(0));
	BodiesFrame<Physics2DServerSW> frame(true);
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	box->set_extents(Vector2(BODIES_HALF_2D, BODIES_HALF_2D));
	int held = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		Node2D *level = memnew(Node2D);
		for (int i = 0; i < n; i++) {
			Node2D *node = p_bodies ? memnew(RigidBody2D) : memnew(Node2D);
			node->set_position(bodies_position_2d(i));
			if (p_bodies) {
				CollisionShape2D *shape = memnew(CollisionShape2D);
				shape->set_shape(box);
				node->add_child(shape);
			} else {
				node->add_child(memnew(Node2D));
			}
			level->add_child(node);
		}
		frame.tree->get_root()->add_child(level);
		frame.step();
		held = level->get_child_count();
		p_state.ResumeTiming();
		memdelete(level);
	}
	tandu_bench_quality(p_state, "nodes", held, 0);
}

void free_nodes_2d_engine(benchmark::State &p_state) { free_nodes_2d(p_state, true); }
void free_nodes_2d_floor(benchmark::State &p_state) { free_nodes_2d(p_state, false); }

} // namespace

#define SC_SIZES ->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)
// The 2D rows one name a size, so each size prints its own ratio.
#define SC_2D_ROW(m_function, m_case, m_side, m_count) BENCHMARK(m_function)->Name(m_case "_" #m_count "/" m_side)->Arg(m_count)->Unit(benchmark::kMillisecond)
#define SC_2D_ROWS(m_function, m_case, m_side) \
	SC_2D_ROW(m_function, m_case, m_side, 1000); \
	SC_2D_ROW(m_function, m_case, m_side, 4000); \
	SC_2D_ROW(m_function, m_case, m_side, 8000)

SC_2D_ROWS(spawn_2d_add_then_place, "physics_bodies_2d_spawn_add_then_place", "path_a");
SC_2D_ROWS(spawn_2d_place_first, "physics_bodies_2d_spawn_add_then_place", "path_b");
BENCHMARK(spawn_3d_add_then_place)->Name("physics_bodies_3d_spawn_add_then_place/path_a") SC_SIZES;
BENCHMARK(spawn_3d_place_first)->Name("physics_bodies_3d_spawn_add_then_place/path_b") SC_SIZES;
SC_2D_ROWS(make_2d_engine, "physics_bodies_2d_make", "engine");
SC_2D_ROWS(make_2d_peer, "physics_bodies_2d_make", "peer");
SC_2D_ROWS(free_2d_engine, "physics_bodies_2d_free", "engine");
SC_2D_ROWS(free_2d_peer, "physics_bodies_2d_free", "peer");
SC_2D_ROWS(free_2d_placed_after_engine, "physics_bodies_2d_free_soon_after_placing", "engine");
SC_2D_ROWS(free_2d_peer, "physics_bodies_2d_free_soon_after_placing", "peer");
BENCHMARK(make_3d_engine)->Name("physics_bodies_3d_make/engine") SC_SIZES;
BENCHMARK(make_3d_peer)->Name("physics_bodies_3d_make/peer") SC_SIZES;
BENCHMARK(free_3d_engine)->Name("physics_bodies_3d_free/engine") SC_SIZES;
BENCHMARK(free_3d_peer)->Name("physics_bodies_3d_free/peer") SC_SIZES;
BENCHMARK(free_3d_placed_after_engine)->Name("physics_bodies_3d_free_soon_after_placing/engine") SC_SIZES;
BENCHMARK(free_3d_peer)->Name("physics_bodies_3d_free_soon_after_placing/peer") SC_SIZES;
SC_2D_ROWS(free_nodes_2d_engine, "physics_bodies_2d_free_nodes", "engine");
SC_2D_ROWS(free_nodes_2d_floor, "physics_bodies_2d_free_nodes", "floor");
