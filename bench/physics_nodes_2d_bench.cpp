// The 2D physics nodes against what they stand on:
// - one physics frame of 1,000 RigidBody2D with contact monitoring piled on
//   a floor (state sync, contact lists, the tree's physics pass), against
//   the floor of the same scene built straight on the server and stepped by
//   the same calls (aim: at most 1.3x);
// - one frame of 500 KinematicBody2D sliding through a field of static
//   rectangles with move_and_slide, against Box2D's b2TimeOfImpact run for
//   each candidate rectangle of the same sweeps (a peer doing part of the
//   work, for reference only). Both report their query counts.
// Both rows run the same frames on both sides and print what they left as
// their quality: the pile's top, deepest overlap and contacts; the
// characters' distance from their starts and their hits.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d_direct_body_state.h"
#include "tests/support/canvas_recording_server.h"
#include "tests/support/engine_frame_stepper.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>

#include <vector>

namespace {

constexpr int PN_RIGID_COLUMNS = 50;
constexpr int PN_RIGID_ROWS = 20;
constexpr real_t PN_RIGID_RADIUS = 4;
constexpr int PN_WARMUP = 60;
constexpr float PN_DT = 1.0f / 60;

constexpr int PN_CHARACTERS = 500;
constexpr int PN_FIELD = 20; // rectangles a side
constexpr real_t PN_FIELD_SPACING = 100;
constexpr real_t PN_BLOCK = 20; // a rectangle's half size
constexpr real_t PN_CHARACTER = 4; // a character's half size
constexpr int PN_MAX_SLIDES = 4;

// Timed frames, the same on both sides of a row: the pile has landed by
// them, and the characters have met blocks many times over.
constexpr int PN_RIGID_FRAMES = 120;
constexpr int PN_KINEMATIC_FRAMES = 120;

// The pile's quality from its balls' centres and the contacts the server
// reports for them: the highest ball (y grows downwards, the floor's top at
// 0), the deepest two balls or a ball and the floor overlap, in pixels.
void pn_rigid_quality(benchmark::State &p_state, const std::vector<Vector2> &p_centres, int p_contacts) {
	real_t top = 0;
	real_t deepest = 0;
	for (size_t i = 0; i < p_centres.size(); i++) {
		top = MAX(top, -p_centres[i].y);
		deepest = MAX(deepest, p_centres[i].y + PN_RIGID_RADIUS);
		for (size_t j = i + 1; j < p_centres.size(); j++) {
			deepest = MAX(deepest, 2 * PN_RIGID_RADIUS - p_centres[i].distance_to(p_centres[j]));
		}
	}
	tandu_bench_quality(p_state, "top_body_px", top, 2 * PN_RIGID_RADIUS);
	tandu_bench_quality(p_state, "deepest_overlap_px", deepest, 0.5);
	tandu_bench_quality(p_state, "contacts", p_contacts, 0.02 * PN_RIGID_COLUMNS * PN_RIGID_ROWS);
}

int pn_contacts(Physics2DServer *p_server, const std::vector<RID> &p_bodies) {
	int contacts = 0;
	for (const RID &body : p_bodies) {
		contacts += p_server->body_get_direct_state(body)->get_contact_count();
	}
	return contacts;
}

// The engine's frame counters, which the nodes read; made once for the run
// when no other benchmark made them.
Engine &pn_engine() {
	if (!Engine::get_singleton()) {
		memnew(Engine);
	}
	return *Engine::get_singleton();
}

// Where the frame loop would be: the engine's frame counters, a drawing
// server with nothing to draw and a 2D physics server of the benchmark's own.
struct PhysicsFrame {
	tandu_test::CanvasRecordingServer *canvas = nullptr;
	Physics2DServerSW *physics = nullptr;
	SceneTree *tree = nullptr;
	uint64_t frames = 0;

	explicit PhysicsFrame(bool p_with_tree) {
		bench_ensure_core();
		bench_ensure_os(Size2(64, 64), false);
		bench_ensure_scene_types();
		canvas = memnew(tandu_test::CanvasRecordingServer);
		physics = memnew(Physics2DServerSW);
		physics->init();
		if (p_with_tree) {
			tree = memnew(SceneTree);
			tree->init();
		}
	}
	~PhysicsFrame() {
		bench_finish_physics_tree(tree, physics, canvas);
		EngineFrameStepper::set(pn_engine(), 0, 0, false);
	}

	// One physics frame in the frame loop's order.
	void step() {
		physics->sync();
		physics->flush_queries();
		frames++;
		if (tree) {
			EngineFrameStepper::set(pn_engine(), frames, frames, true);
			tree->iteration(PN_DT);
			EngineFrameStepper::set(pn_engine(), frames, frames, false);
		}
		physics->end_sync();
		physics->step(PN_DT);
		MessageQueue::get_singleton()->flush();
	}
};

Vector2 pn_rigid_position(int p_index) {
	return Vector2((p_index % PN_RIGID_COLUMNS - PN_RIGID_COLUMNS / 2) * 9.0f + (p_index / PN_RIGID_COLUMNS % 2) * 2, -10 - (p_index / PN_RIGID_COLUMNS) * 9.0f);
}

void rigid_1000_nodes(benchmark::State &state) {
	PhysicsFrame frame(true);
	Node *root = frame.tree->get_root();
	StaticBody2D *floor = memnew(StaticBody2D);
	Ref<RectangleShape2D> floor_shape = memnew(RectangleShape2D);
	floor_shape->set_extents(Vector2(1000, 10));
	CollisionShape2D *floor_node = memnew(CollisionShape2D);
	floor_node->set_shape(floor_shape);
	floor_node->set_position(Vector2(0, 10));
	floor->add_child(floor_node);
	root->add_child(floor);
	Ref<CircleShape2D> ball = memnew(CircleShape2D);
	ball->set_radius(PN_RIGID_RADIUS);
	std::vector<RigidBody2D *> balls;
	for (int i = 0; i < PN_RIGID_COLUMNS * PN_RIGID_ROWS; i++) {
		RigidBody2D *body = memnew(RigidBody2D);
		balls.push_back(body);
		body->set_position(pn_rigid_position(i));
		body->set_contact_monitor(true);
		body->set_max_contacts_reported(4);
		CollisionShape2D *shape = memnew(CollisionShape2D);
		shape->set_shape(ball);
		body->add_child(shape);
		root->add_child(body);
	}
	for (int i = 0; i < PN_WARMUP; i++) {
		frame.step();
	}
	for (auto _ : state) {
		frame.step();
	}
	state.SetItemsProcessed(state.iterations() * PN_RIGID_COLUMNS * PN_RIGID_ROWS);
	std::vector<Vector2> centres;
	std::vector<RID> rids;
	for (RigidBody2D *body : balls) {
		centres.push_back(Transform2D(frame.physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM)).get_origin());
		rids.push_back(body->get_rid());
	}
	pn_rigid_quality(state, centres, pn_contacts(frame.physics, rids));
}

void rigid_1000_server(benchmark::State &state) {
	PhysicsFrame frame(false);
	Physics2DServer *ps = frame.physics;
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, 98);
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, 0.1);
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, 1);
	const RID floor_shape = ps->rectangle_shape_create();
	ps->shape_set_data(floor_shape, Vector2(1000, 10));
	const RID floor = ps->body_create();
	ps->body_set_mode(floor, Physics2DServer::BODY_MODE_STATIC);
	ps->body_add_shape(floor, floor_shape, Transform2D(0, Vector2(0, 10)));
	ps->body_set_space(floor, space);
	const RID ball = ps->circle_shape_create();
	ps->shape_set_data(ball, PN_RIGID_RADIUS);
	std::vector<RID> bodies;
	for (int i = 0; i < PN_RIGID_COLUMNS * PN_RIGID_ROWS; i++) {
		const RID body = ps->body_create();
		ps->body_add_shape(body, ball);
		ps->body_set_max_contacts_reported(body, 4);
		ps->body_set_state(body, Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, pn_rigid_position(i)));
		ps->body_set_space(body, space);
		bodies.push_back(body);
	}
	for (int i = 0; i < PN_WARMUP; i++) {
		frame.step();
	}
	for (auto _ : state) {
		frame.step();
	}
	state.SetItemsProcessed(state.iterations() * PN_RIGID_COLUMNS * PN_RIGID_ROWS);
	std::vector<Vector2> centres;
	for (const RID &body : bodies) {
		centres.push_back(Transform2D(ps->body_get_state(body, Physics2DServer::BODY_STATE_TRANSFORM)).get_origin());
	}
	pn_rigid_quality(state, centres, pn_contacts(ps, bodies));
	for (const RID &body : bodies) {
		ps->free(body);
	}
	ps->free(floor);
	ps->free(ball);
	ps->free(floor_shape);
	ps->free(space);
}

// A field of square blocks on a grid and characters between them, each with
// its own diagonal heading; every frame a character moves 8 px.
Vector2 pn_block(int p_index) {
	return Vector2((p_index % PN_FIELD) * PN_FIELD_SPACING, (p_index / PN_FIELD) * PN_FIELD_SPACING);
}
Vector2 pn_character(int p_index) {
	// Off the blocks: in the lanes halfway between them.
	const int lane = p_index % (PN_FIELD - 1);
	const int along = p_index / (PN_FIELD - 1);
	return Vector2((lane + 0.5f) * PN_FIELD_SPACING, along * 7.0f + 3);
}
Vector2 pn_heading(int p_index) {
	static const Vector2 headings[] = { Vector2(1, 1), Vector2(-1, 1), Vector2(1, -1), Vector2(-1, -1) };
	return headings[p_index % 4] * (8 * 60 / Math_SQRT2);
}

// The characters' mean distance from where they started (within a twentieth
// of the frames' walk), and the slides that met a block, a frame.
void pn_kinematic_quality(benchmark::State &p_state, double p_distance_sum, int64_t p_hits) {
	tandu_bench_quality(p_state, "mean_distance_px", p_distance_sum / PN_CHARACTERS, 0.05 * 8 * PN_KINEMATIC_FRAMES);
	tandu_bench_quality(p_state, "hits_per_frame", double(p_hits) / double(p_state.iterations()), 0.05 * PN_CHARACTERS);
}

void kinematic_500_nodes(benchmark::State &state) {
	PhysicsFrame frame(true);
	Node *root = frame.tree->get_root();
	Ref<RectangleShape2D> block = memnew(RectangleShape2D);
	block->set_extents(Vector2(PN_BLOCK, PN_BLOCK));
	for (int i = 0; i < PN_FIELD * PN_FIELD; i++) {
		StaticBody2D *body = memnew(StaticBody2D);
		body->set_position(pn_block(i));
		CollisionShape2D *shape = memnew(CollisionShape2D);
		shape->set_shape(block);
		body->add_child(shape);
		root->add_child(body);
	}
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	box->set_extents(Vector2(PN_CHARACTER, PN_CHARACTER));
	std::vector<KinematicBody2D *> characters;
	std::vector<Vector2> velocities;
	for (int i = 0; i < PN_CHARACTERS; i++) {
		KinematicBody2D *body = memnew(KinematicBody2D);
		body->set_position(pn_character(i));
		CollisionShape2D *shape = memnew(CollisionShape2D);
		shape->set_shape(box);
		body->add_child(shape);
		root->add_child(body);
		characters.push_back(body);
		velocities.push_back(pn_heading(i));
	}
	frame.step();
	int64_t tests = 0;
	int64_t hits = 0;
	Engine &engine = pn_engine();
	for (auto _ : state) {
		EngineFrameStepper::set(engine, frame.frames, frame.frames, true);
		for (int i = 0; i < PN_CHARACTERS; i++) {
			velocities[i] = characters[i]->move_and_slide(velocities[i], Vector2(), false, PN_MAX_SLIDES);
			// A velocity worn away by corners starts over on a new heading.
			if (velocities[i].length_squared() < 1) {
				velocities[i] = pn_heading(i + int(frame.frames));
			}
			// One test a slide, and one more that ran free unless the slides ran out.
			const int slides = characters[i]->get_slide_count();
			tests += slides < PN_MAX_SLIDES ? slides + 1 : slides;
			hits += slides;
		}
		EngineFrameStepper::set(engine, frame.frames, frame.frames, false);
		frame.step();
	}
	state.counters["motion_tests"] = benchmark::Counter(double(tests), benchmark::Counter::kIsRate);
	state.SetItemsProcessed(state.iterations() * PN_CHARACTERS);
	double distance_sum = 0;
	for (int i = 0; i < PN_CHARACTERS; i++) {
		distance_sum += characters[i]->get_position().distance_to(pn_character(i));
	}
	pn_kinematic_quality(state, distance_sum, hits);
}

// The same characters, moved by time of impact against every block whose
// box meets the sweep's (found through the grid the blocks sit on), each
// sweep followed by up to three slides along the face hit.
void kinematic_500_peer(benchmark::State &state) {
	b2PolygonShape block;
	block.SetAsBox(PN_BLOCK, PN_BLOCK);
	b2PolygonShape box;
	box.SetAsBox(PN_CHARACTER, PN_CHARACTER);
	b2DistanceProxy block_proxy;
	block_proxy.Set(&block, 0);
	b2DistanceProxy box_proxy;
	box_proxy.Set(&box, 0);
	std::vector<b2Vec2> positions;
	std::vector<b2Vec2> velocities;
	for (int i = 0; i < PN_CHARACTERS; i++) {
		const Vector2 p = pn_character(i);
		const Vector2 v = pn_heading(i);
		positions.push_back(b2Vec2(p.x, p.y));
		velocities.push_back(b2Vec2(v.x, v.y));
	}
	int64_t tois = 0;
	int64_t frames = 0;
	int64_t hits = 0;
	for (auto _ : state) {
		frames++;
		for (int i = 0; i < PN_CHARACTERS; i++) {
			b2Vec2 motion = PN_DT * velocities[i];
			for (int slide = 0; slide < PN_MAX_SLIDES && motion.LengthSquared() > 1e-6f; slide++) {
				const b2Vec2 from = positions[i];
				const b2Vec2 to = from + motion;
				const real_t reach = PN_CHARACTER + PN_BLOCK;
				const int x0 = MAX(0, int(Math::floor((MIN(from.x, to.x) - reach) / PN_FIELD_SPACING + 0.5f)));
				const int x1 = MIN(PN_FIELD - 1, int(Math::floor((MAX(from.x, to.x) + reach) / PN_FIELD_SPACING + 0.5f)));
				const int y0 = MAX(0, int(Math::floor((MIN(from.y, to.y) - reach) / PN_FIELD_SPACING + 0.5f)));
				const int y1 = MIN(PN_FIELD - 1, int(Math::floor((MAX(from.y, to.y) + reach) / PN_FIELD_SPACING + 0.5f)));
				float first = 1;
				b2Vec2 normal(0, 0);
				for (int y = y0; y <= y1; y++) {
					for (int x = x0; x <= x1; x++) {
						const b2Vec2 centre(x * PN_FIELD_SPACING, y * PN_FIELD_SPACING);
						if (MAX(Math::abs(from.x - centre.x), Math::abs(from.y - centre.y)) > reach + motion.Length()) {
							continue;
						}
						b2TOIInput input;
						input.proxyA = box_proxy;
						input.proxyB = block_proxy;
						input.sweepA.localCenter.SetZero();
						input.sweepA.c0 = from;
						input.sweepA.c = to;
						input.sweepA.a0 = input.sweepA.a = 0;
						input.sweepA.alpha0 = 0;
						input.sweepB.localCenter.SetZero();
						input.sweepB.c0 = input.sweepB.c = centre;
						input.sweepB.a0 = input.sweepB.a = 0;
						input.sweepB.alpha0 = 0;
						input.tMax = 1;
						b2TOIOutput output;
						b2TimeOfImpact(&output, &input);
						tois++;
						if (output.state != b2TOIOutput::e_touching || output.t >= first) {
							continue;
						}
						const b2Vec2 d = from + output.t * motion - centre;
						const b2Vec2 face = Math::abs(d.x) > Math::abs(d.y) ? b2Vec2(d.x > 0 ? 1 : -1, 0) : b2Vec2(0, d.y > 0 ? 1 : -1);
						// A block the character rests on stops only a motion
						// into it, not one along or away from its face, as in
						// the engine's slide: else a character stays where it
						// first touched a block.
						if (b2Dot(motion, face) < 0) {
							first = output.t;
							normal = face;
						}
					}
				}
				positions[i] = from + first * motion;
				if (first >= 1) {
					break;
				}
				hits++;
				// The rest of the motion and the velocity along the face.
				motion = (1 - first) * motion;
				motion -= b2Dot(motion, normal) * normal;
				velocities[i] -= b2Dot(velocities[i], normal) * normal;
			}
			if (velocities[i].LengthSquared() < 1) {
				const Vector2 v = pn_heading(i + int(frames));
				velocities[i] = b2Vec2(v.x, v.y);
			}
		}
	}
	state.counters["toi_calls"] = benchmark::Counter(double(tois), benchmark::Counter::kIsRate);
	state.SetItemsProcessed(state.iterations() * PN_CHARACTERS);
	double distance_sum = 0;
	for (int i = 0; i < PN_CHARACTERS; i++) {
		distance_sum += Vector2(positions[i].x, positions[i].y).distance_to(pn_character(i));
	}
	pn_kinematic_quality(state, distance_sum, hits);
}

} // namespace

BENCHMARK(rigid_1000_nodes)->Name("physics_nodes_2d_rigid_1000_contact_monitor/engine")->Iterations(PN_RIGID_FRAMES);
BENCHMARK(rigid_1000_server)->Name("physics_nodes_2d_rigid_1000_contact_monitor/floor")->Iterations(PN_RIGID_FRAMES);
BENCHMARK(kinematic_500_nodes)->Name("physics_nodes_2d_kinematic_500_slide/engine")->Iterations(PN_KINEMATIC_FRAMES);
BENCHMARK(kinematic_500_peer)->Name("physics_nodes_2d_kinematic_500_slide/peer")->Iterations(PN_KINEMATIC_FRAMES);
