// What a game pays to let a level's worth of nodes go, for N = 1,000, 4,000
// and 8,000 crates made from one packed crate, so that every crate's shape
// (and, in 3D, mesh) is the one resource they share, on the 2D server, the
// built-in 3D server and Bullet:
// - reloading the level (change_scene_to its own scene: the new level made,
//   then the old one freed, in one frame) against freeing it into an empty
//   scene and entering it from one (two frames) (paths; aim: within 1.5x);
// - clearing the crates in the order they were made, by a queue_free loop
//   and by call_group, against the same loop in reverse order, each timed
//   with the frame that frees them (paths; aim: within 2x);
// - a script freeing the N bodies, as nodes and through the server API,
//   timed with the step after it, against Box2D or Bullet destroying the
//   same bodies and stepping once (peers; aim: within 3x), and the nodes
//   against as many plain Node2D or Spatial nodes freed by the same script
//   (floor; aim: within 3x).
// Both sides of every row print the crates or bodies they held.
#include "bench_pair.h"
#include "bodies_frame.h"
#include "rovozazu_corpus.h"

#include "core/class_db.h"
#include "core/reference.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/rigid_body.h"
#include "scene/main/viewport.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

#include <type_traits>

namespace {

Ref<ROVozazu> lt_script(const char *p_source) {
	ROVozazuCorpus::ensure_language();
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(p_source);
	if (script->reload() != OK) {
		return Ref<ROVozazu>();
	}
	return script;
}

// The level, packed: N crates under one root, each in the group "crates",
// every crate's shape (and mesh) the one resource.
Ref<PackedScene> lt_pack(Node *p_level) {
	for (int i = 0; i < p_level->get_child_count(); i++) {
		Node *crate = p_level->get_child(i);
		crate->set_owner(p_level);
		crate->add_to_group("crates", true);
		for (int j = 0; j < crate->get_child_count(); j++) {
			crate->get_child(j)->set_owner(p_level);
		}
	}
	Ref<PackedScene> packed;
	packed.instance();
	packed->pack(p_level);
	memdelete(p_level);
	return packed;
}

Ref<PackedScene> level_2d(int p_count) {
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	box->set_extents(Vector2(BODIES_HALF_2D, BODIES_HALF_2D));
	Node2D *level = memnew(Node2D);
	level->set_name("Level");
	for (int i = 0; i < p_count; i++) {
		RigidBody2D *crate = memnew(RigidBody2D);
		crate->set_name("Crate" + itos(i));
		crate->set_position(bodies_position_2d(i));
		CollisionShape2D *shape = memnew(CollisionShape2D);
		shape->set_name("Shape");
		shape->set_shape(box);
		crate->add_child(shape);
		level->add_child(crate);
	}
	return lt_pack(level);
}

Ref<PackedScene> level_3d(int p_count) {
	Ref<BoxShape> box = memnew(BoxShape);
	box->set_extents(Vector3(BODIES_HALF_3D, BODIES_HALF_3D, BODIES_HALF_3D));
	Ref<CubeMesh> mesh = memnew(CubeMesh);
	Spatial *level = memnew(Spatial);
	level->set_name("Level");
	for (int i = 0; i < p_count; i++) {
		RigidBody *crate = memnew(RigidBody);
		crate->set_name("Crate" + itos(i));
		crate->set_transform(Transform(Basis(), bodies_position_3d(i)));
		CollisionShape *shape = memnew(CollisionShape);
		shape->set_name("Shape");
		shape->set_shape(box);
		crate->add_child(shape);
		MeshInstance *look = memnew(MeshInstance);
		look->set_name("Mesh");
		look->set_mesh(mesh);
		crate->add_child(look);
		level->add_child(crate);
	}
	return lt_pack(level);
}

template <class Server>
Ref<PackedScene> level_for(int p_count);
template <>
Ref<PackedScene> level_for<Physics2DServerSW>(int p_count) { return level_2d(p_count); }
template <>
Ref<PackedScene> level_for<PhysicsServerSW>(int p_count) { return level_3d(p_count); }
template <>
Ref<PackedScene> level_for<BulletPhysicsServer>(int p_count) { return level_3d(p_count); }

// The reload frame (p_reload), or the frame freeing the level into an empty
// scene and the frame entering it from one.
template <class Server>
void reload(benchmark::State &p_state, bool p_reload) {
	const int n = int(p_state.range(0));
	BodiesFrame<Server> frame(true);
	const Ref<PackedScene> level = level_for<Server>(n);
	frame.change_to(level);
	int held = 0;
	for (auto _ : p_state) {
		if (p_reload) {
			frame.change_to(level);
		} else {
			frame.change_to(Ref<PackedScene>());
			frame.change_to(level);
		}
		p_state.PauseTiming();
		held = frame.level() ? frame.level()->get_child_count() : 0;
		p_state.ResumeTiming();
	}
	frame.change_to(Ref<PackedScene>());
	tandu_bench_quality(p_state, "crates", held, 0);
}

enum ClearOrder {
	CLEAR_IN_ORDER,
	CLEAR_BY_GROUP,
	CLEAR_REVERSED,
};

// The crates queued for deletion in the order asked, timed with the frame
// that frees them; the level is made again untimed.
template <class Server>
void clear(benchmark::State &p_state, ClearOrder p_order) {
	const int n = int(p_state.range(0));
	BodiesFrame<Server> frame(true);
	const Ref<PackedScene> level = level_for<Server>(n);
	int held = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		frame.change_to(level);
		Node *current = frame.level();
		held = current->get_child_count();
		p_state.ResumeTiming();
		if (p_order == CLEAR_BY_GROUP) {
			frame.tree->call_group("crates", "queue_free");
		} else {
			const Array crates = current->call("get_children");
			for (int i = 0; i < crates.size(); i++) {
				Object *crate = crates[p_order == CLEAR_IN_ORDER ? i : crates.size() - 1 - i];
				Object::cast_to<Node>(crate)->queue_delete();
			}
		}
		frame.step();
	}
	frame.change_to(Ref<PackedScene>());
	tandu_bench_quality(p_state, "crates", held, 0);
}

// A script's frees: its node's children, as a game clears a level by hand,
// and bodies it made itself on the server.
const char *const free_script = R"(extends Node

func free_children():
	for c in get_children():
		c.free()

func make_bodies(server, space, shape, places):
	var bodies = []
	for place in places:
		var body = server.body_create()
		server.body_add_shape(body, shape)
		server.body_set_state(body, 0, place)
		server.body_set_space(body, space)
		bodies.append(body)
	return bodies

func free_bodies(server, bodies):
	for body in bodies:
		server.free_rid(body)
)";

// N crates of the kind given (bodies, or plain nodes of the body's base
// class) in the tree for a frame, then freed by the level's script, timed
// with the step after. The count they print is named as the other side of
// the row names it.
template <class Server>
void script_frees_nodes(benchmark::State &p_state, bool p_bodies, const char *p_counted) {
	const int n = int(p_state.range(0));
	BodiesFrame<Server> frame(true);
	const Ref<ROVozazu> script = lt_script(free_script);
	const bool two_d = std::is_same<Server, Physics2DServerSW>::value;
	Ref<RectangleShape2D> box_2d = memnew(RectangleShape2D);
	box_2d->set_extents(Vector2(BODIES_HALF_2D, BODIES_HALF_2D));
	Ref<BoxShape> box_3d = memnew(BoxShape);
	box_3d->set_extents(Vector3(BODIES_HALF_3D, BODIES_HALF_3D, BODIES_HALF_3D));
	int held = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		Node *level = two_d ? (Node *)memnew(Node2D) : (Node *)memnew(Spatial);
		level->set_script(script.get_ref_ptr());
		for (int i = 0; i < n; i++) {
			if (two_d) {
				Node2D *crate = p_bodies ? memnew(RigidBody2D) : memnew(Node2D);
				crate->set_position(bodies_position_2d(i));
				if (p_bodies) {
					CollisionShape2D *shape = memnew(CollisionShape2D);
					shape->set_shape(box_2d);
					crate->add_child(shape);
				} else {
					crate->add_child(memnew(Node2D));
				}
				level->add_child(crate);
			} else {
				Spatial *crate = p_bodies ? memnew(RigidBody) : memnew(Spatial);
				crate->set_transform(Transform(Basis(), bodies_position_3d(i)));
				if (p_bodies) {
					CollisionShape *shape = memnew(CollisionShape);
					shape->set_shape(box_3d);
					crate->add_child(shape);
				} else {
					crate->add_child(memnew(Spatial));
				}
				level->add_child(crate);
			}
		}
		frame.tree->get_root()->add_child(level);
		frame.step();
		held = level->get_child_count();
		p_state.ResumeTiming();
		level->call("free_children");
		frame.step();
		p_state.PauseTiming();
		memdelete(level);
		p_state.ResumeTiming();
	}
	tandu_bench_quality(p_state, p_counted, held, 0);
}

// N bodies a script made on the server (the crate's box, in the space),
// freed by the script through the server, timed with the step after.
template <class Server>
void script_frees_server_bodies(benchmark::State &p_state) {
	const int n = int(p_state.range(0));
	BodiesFrame<Server> frame(true);
	const Ref<ROVozazu> script = lt_script(free_script);
	Server *ps = frame.physics;
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	RID shape;
	if constexpr (std::is_same<Server, Physics2DServerSW>::value) {
		shape = ps->rectangle_shape_create();
		ps->shape_set_data(shape, Vector2(BODIES_HALF_2D, BODIES_HALF_2D));
	} else {
		shape = ps->shape_create(PhysicsServer::SHAPE_BOX);
		ps->shape_set_data(shape, Vector3(BODIES_HALF_3D, BODIES_HALF_3D, BODIES_HALF_3D));
	}
	// Each body placed on the grid (BODY_STATE_TRANSFORM is 0 on both).
	Array places;
	for (int i = 0; i < n; i++) {
		if constexpr (std::is_same<Server, Physics2DServerSW>::value) {
			places.push_back(Transform2D(0, bodies_position_2d(i)));
		} else {
			places.push_back(Transform(Basis(), bodies_position_3d(i)));
		}
	}
	Node *holder = memnew(Node);
	holder->set_script(script.get_ref_ptr());
	frame.tree->get_root()->add_child(holder);
	int held = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		const Array bodies = holder->call("make_bodies", ps, space, shape, places);
		frame.step();
		held = bodies.size();
		p_state.ResumeTiming();
		holder->call("free_bodies", ps, bodies);
		frame.step();
	}
	memdelete(holder);
	ps->free(shape);
	ps->free(space);
	tandu_bench_quality(p_state, "bodies", held, 0);
}

// The peer destroying the same bodies and stepping once.
template <class World>
void peer_frees(benchmark::State &p_state) {
	const int n = int(p_state.range(0));
	World world;
	int held = 0;
	for (auto _ : p_state) {
		p_state.PauseTiming();
		world.make(n);
		world.step();
		held = int(world.bodies.size());
		p_state.ResumeTiming();
		world.free_all();
		world.step();
	}
	tandu_bench_quality(p_state, "bodies", held, 0);
}

void peer_box2d(benchmark::State &p_state) { peer_frees<Box2DBodies>(p_state); }
void peer_bullet(benchmark::State &p_state) { peer_frees<BulletBodies>(p_state); }

#define LT_WORLD_CASES(m_tag, m_server)                                                                             \
	void reload_##m_tag(benchmark::State &p_state) { reload<m_server>(p_state, true); }                             \
	void free_and_enter_##m_tag(benchmark::State &p_state) { reload<m_server>(p_state, false); }                    \
	void clear_in_order_##m_tag(benchmark::State &p_state) { clear<m_server>(p_state, CLEAR_IN_ORDER); }            \
	void clear_by_group_##m_tag(benchmark::State &p_state) { clear<m_server>(p_state, CLEAR_BY_GROUP); }            \
	void clear_reversed_##m_tag(benchmark::State &p_state) { clear<m_server>(p_state, CLEAR_REVERSED); }            \
	void script_free_bodies_##m_tag(benchmark::State &p_state) { script_frees_nodes<m_server>(p_state, true, "nodes"); } \
	void script_free_bodies_as_bodies_##m_tag(benchmark::State &p_state) { script_frees_nodes<m_server>(p_state, true, "bodies"); } \
	void script_free_plain_##m_tag(benchmark::State &p_state) { script_frees_nodes<m_server>(p_state, false, "nodes"); } \
	void script_free_server_##m_tag(benchmark::State &p_state) { script_frees_server_bodies<m_server>(p_state); }

LT_WORLD_CASES(2d, Physics2DServerSW)
LT_WORLD_CASES(3d, PhysicsServerSW)
LT_WORLD_CASES(bullet, BulletPhysicsServer)

} // namespace

// One row a size, so each size prints its own ratio.
#define LT_ROW(m_function, m_case, m_side, m_count) BENCHMARK(m_function)->Name(m_case "_" #m_count "/" m_side)->Arg(m_count)->Unit(benchmark::kMillisecond)
#define LT_ROWS(m_function, m_case, m_side)        \
	LT_ROW(m_function, m_case, m_side, 1000); \
	LT_ROW(m_function, m_case, m_side, 4000); \
	LT_ROW(m_function, m_case, m_side, 8000)
#define LT_WORLD_ROWS(m_tag, m_peer)                                                             \
	LT_ROWS(reload_##m_tag, "level_" #m_tag "_reload", "path_a");                               \
	LT_ROWS(free_and_enter_##m_tag, "level_" #m_tag "_reload", "path_b");                       \
	LT_ROWS(clear_in_order_##m_tag, "level_" #m_tag "_clear_in_order", "path_a");               \
	LT_ROWS(clear_reversed_##m_tag, "level_" #m_tag "_clear_in_order", "path_b");               \
	LT_ROWS(clear_by_group_##m_tag, "level_" #m_tag "_clear_by_group", "path_a");               \
	LT_ROWS(clear_reversed_##m_tag, "level_" #m_tag "_clear_by_group", "path_b");               \
	LT_ROWS(script_free_server_##m_tag, "level_" #m_tag "_script_free_server_bodies", "engine"); \
	LT_ROWS(m_peer, "level_" #m_tag "_script_free_server_bodies", "peer");                      \
	LT_ROWS(script_free_bodies_##m_tag, "level_" #m_tag "_script_free_body_nodes", "engine");   \
	LT_ROWS(script_free_plain_##m_tag, "level_" #m_tag "_script_free_body_nodes", "floor");     \
	LT_ROWS(script_free_bodies_as_bodies_##m_tag, "level_" #m_tag "_script_free_body_nodes_vs_peer", "engine"); \
	LT_ROWS(m_peer, "level_" #m_tag "_script_free_body_nodes_vs_peer", "peer")

LT_WORLD_ROWS(2d, peer_box2d);
LT_WORLD_ROWS(3d, peer_bullet);
LT_WORLD_ROWS(bullet, peer_bullet);
