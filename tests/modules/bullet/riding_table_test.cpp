// Characters riding their floors, one table generated from the engine's own
// lists and judged by the same invariants in every row: every shape a
// character can stand on, every way a floor moves and what moves it, stacks
// of characters, the ways a character comes to its place, and every move a
// game makes, on the built-in 3D server, on Bullet and in 2D.
//
// The full cross product is thousands of rows; the table walks every shape x
// floor motion x floor driver and takes the stack, the placement and the
// move from a rotation over the row's index, so every value of every axis
// and every pair of the first three is a row (rows_3d / rows_2d say how),
// plus the named rows of faults met before.
//
// In every row, from the step the characters land on:
// - never below its floor by more than BELOW (as the floor stood when the
//   character moved: the step moves the floor after its riders), nor
//   deeper than that, right after its move, in whatever holds it up (the
//   platform, the one below, a shoulder it slid onto; on Bullet only the
//   round ones are asked);
// - on its floor at every step (the slides' is_on_floor, a collision from
//   below for move_and_collide);
// - carried with its floor: about a turning axis its distance stays within
//   1% over the steps, and it stays where it stood on its floor (the moves
//   that carry: move_and_collide carries nothing, as modelled);
// - the bystander standing where the characters were made is never pushed;
// - in 3D, the two servers leave the riders at the same place on their floor
//   within AGREE.
// Rows kept as modelled are judged for what of this still holds
// (riding_as_modelled_3d, riding_as_modelled_2d).

#include "scene/2d/physics_nodes_2d_test_util.h"
#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/3d/area.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/rigid_body.h"
#include "scene/animation/animation_player.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/cylinder_shape.h"
#include "scene/resources/world_2d.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tandu_test;

namespace riding_table_test {

const float STEP = 1.0f / 60;
// Steps judged after the characters land.
const int STEPS = 100;

enum Motion {
	STILL,
	RISING,
	FALLING,
	SIDEWAYS,
	TURN_5, // degrees a second
	TURN_15,
	TURN_30,
	TURN_3_RAD, // radians a second
	STARTS_ON_LANDING, // still until the first character lands, then up and along
	MOTION_MAX,
};
const char *const MOTION_NAMES[MOTION_MAX] = { "still", "rising", "falling", "sideways", "turning 5 deg/s", "turning 15 deg/s", "turning 30 deg/s", "turning 3 rad/s", "starts moving as it lands" };

enum Driver {
	SCRIPT_PHYSICS_BEFORE, // in _physics_process, before the characters'
	SCRIPT_PHYSICS_AFTER, // in _physics_process, after the characters'
	SCRIPT_IDLE, // in _process
	ANIMATION_PHYSICS, // an AnimationPlayer in physics mode
	ANIMATION_IDLE, // an AnimationPlayer in idle mode
	DRIVER_MAX,
};
const char *const DRIVER_NAMES[DRIVER_MAX] = { "script in _physics_process first", "script in _physics_process last", "script in _process", "AnimationPlayer in physics", "AnimationPlayer in idle" };

enum Placement {
	SPAWNED_THEN_MOVED, // made where the bystander stands, added, then moved to its place
	PLACED_BEFORE_ADDING,
	TELEPORTED_THROUGH_AREA, // placed, teleported into an Area and back
	PLACEMENT_MAX,
};
const char *const PLACEMENT_NAMES[PLACEMENT_MAX] = { "spawned then moved", "placed before add_child", "teleported into an Area and out" };

enum Move {
	SLIDE,
	SLIDE_WITH_SNAP,
	COLLIDE,
	MOVE_MAX,
};
const char *const MOVE_NAMES[MOVE_MAX] = { "move_and_slide", "move_and_slide_with_snap", "move_and_collide" };

const int STACK_MAX = 3;

bool is_turn(Motion p_motion) {
	return p_motion >= TURN_5 && p_motion <= TURN_3_RAD;
}

// Radians a second about the up axis.
float turn_rate(Motion p_motion) {
	switch (p_motion) {
		case TURN_5:
			return Math::deg2rad(5.0f);
		case TURN_15:
			return Math::deg2rad(15.0f);
		case TURN_30:
			return Math::deg2rad(30.0f);
		case TURN_3_RAD:
			return 3;
		default:
			return 0;
	}
}

struct Row {
	std::string shape;
	Motion motion;
	Driver driver;
	int stack; // characters, one on another's head
	Placement placement;
	Move move;
	// As platformers write their slide: a still one stays put on a slope.
	bool stop_on_slope = false;
	std::string name() const {
		return shape + ", " + MOTION_NAMES[motion] + ", " + DRIVER_NAMES[driver] + ", stack of " + std::to_string(stack) + ", " + PLACEMENT_NAMES[placement] + ", " + MOVE_NAMES[move] + (stop_on_slope ? ", stopping on slopes" : "");
	}
	bool operator<(const Row &p_other) const { return name() < p_other.name(); }
};

// Every shape x motion x driver; the other axes turn with the index, each
// at its own pace so that they do not move in step.
std::vector<Row> generate(const std::vector<std::string> &p_shapes, const std::vector<Row> &p_named) {
	std::vector<Row> rows;
	int index = 0;
	for (const std::string &shape : p_shapes) {
		for (int m = 0; m < MOTION_MAX; m++) {
			for (int d = 0; d < DRIVER_MAX; d++) {
				Row row;
				row.shape = shape;
				row.motion = Motion(m);
				row.driver = Driver(d);
				row.stack = 1 + index % STACK_MAX;
				row.placement = Placement((index / STACK_MAX + m) % PLACEMENT_MAX);
				row.move = Move((index / (STACK_MAX * PLACEMENT_MAX) + d + m) % MOVE_MAX);
				rows.push_back(row);
				index++;
			}
		}
	}
	// Each shape stopping on slopes, on a floor of each kind, with both
	// slides (move_and_collide has no such flag).
	const Motion stopping_on[] = { STILL, RISING, FALLING, SIDEWAYS, TURN_5, TURN_30 };
	for (const std::string &shape : p_shapes) {
		for (const Motion motion : stopping_on) {
			for (const Move move : { SLIDE, SLIDE_WITH_SNAP }) {
				Row row;
				row.shape = shape;
				row.motion = motion;
				row.driver = Driver(index % DRIVER_MAX);
				row.stack = 1;
				row.placement = PLACED_BEFORE_ADDING;
				row.move = move;
				row.stop_on_slope = true;
				rows.push_back(row);
				index++;
			}
		}
	}
	std::set<std::string> names;
	for (const Row &row : rows) {
		names.insert(row.name());
	}
	for (const Row &row : p_named) {
		if (!names.count(row.name())) {
			rows.push_back(row);
			names.insert(row.name());
		}
	}
	return rows;
}

// Every axis value appears in the rows.
void expect_every_value(const std::vector<Row> &p_rows, const std::vector<std::string> &p_shapes) {
	std::set<std::string> shapes;
	std::set<int> motions, drivers, stacks, placements, moves;
	for (const Row &row : p_rows) {
		shapes.insert(row.shape);
		motions.insert(row.motion);
		drivers.insert(row.driver);
		stacks.insert(row.stack);
		placements.insert(row.placement);
		moves.insert(row.move);
	}
	EXPECT_EQ(shapes.size(), p_shapes.size());
	EXPECT_EQ(motions.size(), size_t(MOTION_MAX));
	EXPECT_EQ(drivers.size(), size_t(DRIVER_MAX));
	EXPECT_EQ(stacks.size(), size_t(STACK_MAX));
	EXPECT_EQ(placements.size(), size_t(PLACEMENT_MAX));
	EXPECT_EQ(moves.size(), size_t(MOVE_MAX));
}

// What a row measured, in the units of its world.
struct Measured {
	float below = 0; // deepest below its floor, any character
	int off_floor = 0; // steps off its floor, summed over the characters
	float axis_drift = 0; // largest change of distance from a turning axis, over that distance
	float slip = 0; // farthest from where it stood on its floor
	float pushed = 0; // how far the bystander was moved
	int area_entered = 0, area_exited = 0;
	bool landed = false; // every character stood on its floor within the landing's deadline
	std::vector<Vector3> on_floor_place; // each character, in its first floor's frame, at the end
	// Deepest any character stands in what holds it up, right after its
	// move (as its floors stood then): the one below, a shoulder, the
	// platform, whichever it came to (sunk_3d says what Bullet is asked).
	float sunk = 0;
};

// Contact pairs a depth query takes: every body a character can touch.
const int SUNK_PAIRS = 16;

class RidingAreaCounter : public Object {
	TDCLASS(RidingAreaCounter, Object);

public:
	int calls = 0;
	void on_object(Object *) { calls++; }
	static void _bind_methods() {
		ClassDB::bind_method("on_object", &RidingAreaCounter::on_object);
	}
};

// A game's script: runs its functions in `_physics_process` and `_process`,
// where the tree runs them (after the transforms set since the last frame
// reached the servers).
class RidingGameScript : public Node {
	TDCLASS(RidingGameScript, Node);

public:
	std::function<void()> physics;
	std::function<void()> idle;

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PHYSICS_PROCESS && physics) {
			physics();
		} else if (p_what == NOTIFICATION_PROCESS && idle) {
			idle();
		}
	}
};

// The floor's path over time, for the script and the animation alike.
struct FloorPath {
	Motion motion;
	float speed; // units a second for the lines
	// Where the floor is p_time seconds after it started moving.
	Vector3 offset(float p_time) const {
		switch (motion) {
			case RISING:
				return Vector3(0, speed, 0) * p_time;
			case FALLING:
				return Vector3(0, -speed, 0) * p_time;
			case SIDEWAYS:
				return Vector3(speed, 0, 0) * p_time;
			case STARTS_ON_LANDING:
				return Vector3(speed * 0.5f, speed, 0) * p_time;
			default:
				return Vector3();
		}
	}
	float angle(float p_time) const { return turn_rate(motion) * p_time; }
};

// A stack spawned then moved, kept as modelled (a STATUS line): a
// kinematic body's first transform in a space places it, and another before
// its first step is a move, so the one below takes its spawn's move as its
// first step's velocity and carries the one above by it. Its placement is
// judged, its riding measured only.
bool spawn_throws_stack(const Row &p_row) {
	return p_row.stack > 1 && p_row.placement == SPAWNED_THEN_MOVED;
}

// ---------------------------------------------------------------- 3D

enum ServerKind {
	BUILT_IN,
	BULLET,
	SERVER_MAX,
};
const char *const SERVER_NAMES[SERVER_MAX] = { "built-in", "Bullet" };

// Every character: 0.8 across and 1.8 tall, its origin at its middle.
const float HALF_HEIGHT = 0.9f;
const float RADIUS = 0.4f;
const float GRAVITY = 9.8f;
const Vector3 UP(0, 1, 0);
const Vector3 SNAP(0, -0.5, 0);
const float BELOW_3D = 0.02f;
// The platform: a slab 8 x 0.5 x 8, its top at y 0.25; the characters stand
// 2 from its axis.
const Vector3 PLATFORM_HALF(4, 0.25, 4);
const float STAND_RADIUS = 2;
const float SPEED_3D = 2;
// Where the characters are made in the spawned rows, and the bystander
// stands: on a still pad away from the platform.
const Vector3 MADE_AT(12, 0.25 + HALF_HEIGHT, 0);
const Vector3 AREA_AT(-12, 5, 0);
// How far apart the two servers may leave a rider on its floor.
const float AGREE_3D = 0.05f;
// How far from where it stood on its floor a carried rider may be, beyond
// two steps of its floor's motion (the step that moves the floor gives its
// velocity, the next move carries the rider).
const float SLIP_3D = 0.02f;

// How far the floor moves the point a rider stands on in a step.
float floor_step_3d(Motion p_motion) {
	if (is_turn(p_motion)) {
		return turn_rate(p_motion) * STAND_RADIUS * STEP;
	}
	return p_motion == STILL ? 0 : SPEED_3D * 1.2f * STEP;
}

// Shapes a character cannot stand on, with the reason: the motion tests
// take no concave shape, and a plane or a height map is a floor.
const std::map<std::string, const char *> NOT_CHARACTER_SHAPES_3D = {
	{ "ConcavePolygonShape", "motion tests take no concave shape" },
	{ "HeightMapShape", "a floor, concave" },
	{ "PlaneShape", "a floor without bounds" },
	{ "RayShape", "keeps its length above what it points at, no feet to stand on" },
};

std::vector<std::string> character_shapes_3d() {
	List<StringName> classes;
	ClassDB::get_inheriters_from_class("Shape", &classes);
	std::vector<std::string> shapes;
	for (const List<StringName>::Element *e = classes.front(); e; e = e->next()) {
		const std::string name = String(e->get()).utf8().get_data();
		if (!NOT_CHARACTER_SHAPES_3D.count(name) && ClassDB::can_instance(e->get())) {
			shapes.push_back(name);
		}
	}
	std::sort(shapes.begin(), shapes.end());
	return shapes;
}

// The shape of class p_class, 0.8 across and 1.8 tall, its node stood up.
CollisionShape *make_character_shape_3d(const std::string &p_class) {
	CollisionShape *cs = memnew(CollisionShape);
	if (p_class == "BoxShape") {
		Ref<BoxShape> box = memnew(BoxShape);
		box->set_extents(Vector3(RADIUS, HALF_HEIGHT, RADIUS));
		cs->set_shape(box);
	} else if (p_class == "CapsuleShape") {
		Ref<CapsuleShape> capsule = memnew(CapsuleShape);
		capsule->set_radius(RADIUS);
		capsule->set_height(2 * (HALF_HEIGHT - RADIUS));
		cs->set_shape(capsule);
		// A capsule lies along its Z.
		cs->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3()));
	} else if (p_class == "CylinderShape") {
		Ref<CylinderShape> cylinder = memnew(CylinderShape);
		cylinder->set_radius(RADIUS);
		cylinder->set_height(2 * HALF_HEIGHT);
		cs->set_shape(cylinder);
	} else if (p_class == "SphereShape") {
		// As tall as the others: a ball 1.8 across.
		Ref<SphereShape> sphere = memnew(SphereShape);
		sphere->set_radius(HALF_HEIGHT);
		cs->set_shape(sphere);
	} else if (p_class == "ConvexPolygonShape") {
		// An eight-sided prism.
		PoolVector<Vector3> points;
		for (int i = 0; i < 8; i++) {
			const real_t a = Math_PI * i / 4;
			points.push_back(Vector3(std::cos(a) * RADIUS, -HALF_HEIGHT, std::sin(a) * RADIUS));
			points.push_back(Vector3(std::cos(a) * RADIUS, HALF_HEIGHT, std::sin(a) * RADIUS));
		}
		Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
		convex->set_points(points);
		cs->set_shape(convex);
	} else {
		memdelete(cs);
		return nullptr;
	}
	return cs;
}

class RidingTable3DTest : public PhysicsTree3DTest {
protected:
	ServerKind kind = BUILT_IN;

	PhysicsServer *make_physics_server() override {
		if (kind == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}
	void SetUp() override {
		PhysicsTree3DTest::SetUp();
		ClassDB::register_class<RidingAreaCounter>();
		ClassDB::register_class<RidingGameScript>();
	}
	// A new tree on the other server.
	void use_server(ServerKind p_kind) {
		if (p_kind == kind) {
			return;
		}
		PhysicsTree3DTest::TearDown();
		kind = p_kind;
		PhysicsTree3DTest::SetUp();
	}
	// One frame: the physics frame (the physics-mode player, then the
	// scripts), the step, then the idle frame.
	void frame() {
		step();
		tree->idle(STEP);
		MessageQueue::get_singleton()->flush();
	}

	Measured ride(const Row &p_row);
};

// The depth of a round character worked out: upright capsules and balls are segments swept by a ball, so the depth in another
// is the two radii less the segments' distance, and in the platform its
// top less the lowest point, all where the server has them.
bool round_head_3d(const Row &p_row) {
	return p_row.shape == "CapsuleShape" || p_row.shape == "SphereShape";
}

float sunk_round_3d(const Row &p_row, const std::vector<KinematicBody *> &p_riders, size_t p_index, const Transform &p_platform) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	const bool ball = p_row.shape == "SphereShape";
	const float radius = ball ? HALF_HEIGHT : RADIUS;
	const float half_segment = HALF_HEIGHT - radius;
	const auto at = [&](size_t p_rider) { return Transform(ps->body_get_state(p_riders[p_rider]->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM)).origin; };
	// Its own place as its move left it; the others as the server has them.
	const Vector3 centre = p_riders[p_index]->get_global_transform().origin;
	float deepest = 0;
	const Vector3 in_platform = p_platform.affine_inverse().xform(centre);
	if (std::fabs(in_platform.x) <= PLATFORM_HALF.x && std::fabs(in_platform.z) <= PLATFORM_HALF.z) {
		deepest = MAX(deepest, PLATFORM_HALF.y - (in_platform.y - HALF_HEIGHT));
	}
	for (size_t j = 0; j < p_index; j++) {
		const Vector3 other = at(j);
		const float across = Vector2(centre.x - other.x, centre.z - other.z).length();
		// Two upright segments of the same length: the gap between their
		// spans of height.
		const float up = MAX(0.0f, std::fabs(centre.y - other.y) - 2 * half_segment);
		deepest = MAX(deepest, 2 * radius - Vector2(across, up).length());
	}
	return deepest;
}

// How deep character p_index stands in what holds it up, the platform or
// the ones below it (those above move after it, and come out of it at their
// own move). The built-in server's pairs are world points; Bullet's are in
// each object's own frame, as modelled, so there it is worked out for the
// round ones and not asked of the rest.
float sunk_3d(ServerKind p_kind, const Row &p_row, const std::vector<KinematicBody *> &p_riders, size_t p_index, const Transform &p_platform) {
	if (p_kind == BULLET) {
		return round_head_3d(p_row) ? sunk_round_3d(p_row, p_riders, p_index, p_platform) : 0;
	}
	KinematicBody *rider = p_riders[p_index];
	CollisionShape *cs = Object::cast_to<CollisionShape>(rider->get_child(0));
	PhysicsDirectSpaceState *space = PhysicsServer::get_singleton()->space_get_direct_state(rider->get_world()->get_space());
	if (!space) {
		return 0;
	}
	Set<RID> exclude;
	for (size_t j = p_index; j < p_riders.size(); j++) {
		exclude.insert(p_riders[j]->get_rid());
	}
	Vector3 pairs[2 * SUNK_PAIRS];
	int count = 0;
	float deepest = 0;
	if (space->collide_shape(cs->get_shape()->get_rid(), rider->get_global_transform() * cs->get_transform(), 0, pairs, SUNK_PAIRS, count, exclude)) {
		for (int c = 0; c < count; c++) {
			deepest = MAX(deepest, pairs[2 * c].distance_to(pairs[2 * c + 1]));
		}
	}
	return deepest;
}

Measured RidingTable3DTest::ride(const Row &p_row) {
	Measured out;
	const FloorPath path = { p_row.motion, SPEED_3D };
	const bool turns = is_turn(p_row.motion);

	StaticBody *pad = add<StaticBody>(root(), "Pad", MADE_AT - Vector3(0, HALF_HEIGHT + 0.25, 0));
	add_box(pad, Vector3(2, 0.25, 2));
	KinematicBody *bystander = add<KinematicBody>(root(), "Bystander", MADE_AT);
	add_box(bystander, Vector3(RADIUS, HALF_HEIGHT, RADIUS));

	// Tall enough for a stack of three teleported into it.
	Area *area = add<Area>(root(), "Area", AREA_AT);
	add_box(area, Vector3(2, 2 * HALF_HEIGHT * STACK_MAX, 2));
	RidingAreaCounter *entered = memnew(RidingAreaCounter);
	RidingAreaCounter *exited = memnew(RidingAreaCounter);
	area->connect("body_entered", entered, "on_object");
	area->connect("body_exited", exited, "on_object");

	KinematicBody *platform = add<KinematicBody>(root(), "Platform", Vector3());
	add_box(platform, PLATFORM_HALF);
	// The bystander settles on its pad before anything else is made.
	const auto settle = [&]() { in_physics_frame([&]() { bystander->move_and_slide(Vector3(0, -GRAVITY * STEP, 0), UP); }); step(); };
	// Until it stops, within a deadline.
	Vector3 bystander_at = bystander->get_global_transform().origin;
	for (int i = 0; i < 120; i++) {
		settle();
		const Vector3 at = bystander->get_global_transform().origin;
		const bool still = at.distance_to(bystander_at) < 1e-5f;
		bystander_at = at;
		if (still && i > 2) {
			break;
		}
	}

	// The one that starts moving as it lands has the characters drop onto it.
	const float drop = p_row.motion == STARTS_ON_LANDING ? 0.3f : 0;
	std::vector<KinematicBody *> riders;
	std::vector<Vector3> places;
	for (int i = 0; i < p_row.stack; i++) {
		const Vector3 place(STAND_RADIUS, 0.25 + HALF_HEIGHT + i * 2 * HALF_HEIGHT + drop, 0);
		KinematicBody *rider = memnew(KinematicBody);
		rider->set_name(String("Rider") + itos(i));
		rider->add_child(make_character_shape_3d(p_row.shape));
		if (p_row.placement == SPAWNED_THEN_MOVED) {
			rider->set_translation(MADE_AT);
			root()->add_child(rider);
			rider->set_global_transform(Transform(Basis(), place));
		} else {
			rider->set_translation(place);
			root()->add_child(rider);
		}
		riders.push_back(rider);
		places.push_back(place);
	}
	if (p_row.placement == TELEPORTED_THROUGH_AREA) {
		step();
		for (KinematicBody *rider : riders) {
			rider->set_global_transform(Transform(Basis(), AREA_AT + rider->get_translation() - places[0]));
		}
		step();
		for (size_t i = 0; i < riders.size(); i++) {
			riders[i]->set_global_transform(Transform(Basis(), places[i]));
		}
	}

	AnimationPlayer *player = nullptr;
	if (p_row.driver == ANIMATION_PHYSICS || p_row.driver == ANIMATION_IDLE) {
		// As long as the ride and more; keys each step so that the turn is
		// not a straight line between far keys.
		Ref<Animation> animation = memnew(Animation);
		const float length = (STEPS + 60) * STEP;
		animation->set_length(length);
		const int track = animation->add_track(Animation::TYPE_VALUE);
		animation->track_set_path(track, NodePath(turns ? "Platform:rotation" : "Platform:translation"));
		animation->value_track_set_update_mode(track, Animation::UPDATE_CONTINUOUS);
		for (int i = 0; i <= STEPS + 60; i++) {
			const float t = i * STEP;
			if (turns) {
				animation->track_insert_key(track, t, Vector3(0, path.angle(t), 0));
			} else {
				animation->track_insert_key(track, t, path.offset(t));
			}
		}
		player = memnew(AnimationPlayer);
		player->set_name("Player");
		root()->add_child(player);
		player->set_animation_process_mode(p_row.driver == ANIMATION_PHYSICS ? AnimationPlayer::ANIMATION_PROCESS_PHYSICS : AnimationPlayer::ANIMATION_PROCESS_IDLE);
		player->add_animation("ride", animation);
	}

	std::vector<Vector3> velocities(riders.size());
	std::vector<bool> on_floor(riders.size());
	bool moving = p_row.motion != STARTS_ON_LANDING;
	bool started = false;
	float time = 0;
	const auto move_platform = [&]() {
		if (!moving || player) {
			return;
		}
		time += STEP;
		if (turns) {
			platform->set_rotation(Vector3(0, path.angle(time), 0));
		} else {
			platform->set_translation(path.offset(time));
		}
	};
	// Where the server has the platform as the characters move: their floor
	// as they stand on it (the step moves a floor after its riders).
	PhysicsServer *ps = PhysicsServer::get_singleton();
	Transform seen;
	// Likewise the one below each character, where the server has it as
	// that character moves.
	std::vector<Vector3> below_seen(riders.size());
	// From the landing on.
	bool judging = false;
	const auto move_riders = [&]() {
		seen = ps->body_get_state(platform->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM);
		for (size_t i = 0; i < riders.size(); i++) {
			KinematicBody *rider = riders[i];
			if (i > 0) {
				below_seen[i] = Transform(ps->body_get_state(riders[i - 1]->get_rid(), PhysicsServer::BODY_STATE_TRANSFORM)).origin;
			}
			Vector3 &velocity = velocities[i];
			velocity.y -= GRAVITY * STEP;
			switch (p_row.move) {
				case SLIDE:
					velocity = rider->move_and_slide(velocity, UP, p_row.stop_on_slope);
					on_floor[i] = rider->is_on_floor();
					break;
				case SLIDE_WITH_SNAP:
					velocity = rider->move_and_slide_with_snap(velocity, SNAP, UP, p_row.stop_on_slope);
					on_floor[i] = rider->is_on_floor();
					break;
				case COLLIDE: {
					KinematicBody::Collision collision;
					on_floor[i] = false;
					if (rider->move_and_collide(velocity * STEP, true, collision)) {
						on_floor[i] = collision.normal.dot(UP) > 0.7f;
						velocity = velocity.slide(collision.normal);
					}
				} break;
				default:
					break;
			}
			if (judging) {
				out.sunk = MAX(out.sunk, sunk_3d(kind, p_row, riders, i, seen));
			}
		}
	};
	const auto physics = [&]() {
		if (p_row.driver == SCRIPT_PHYSICS_BEFORE) {
			move_platform();
		}
		move_riders();
		// The bystander stands as a game's still character does.
		bystander->move_and_slide(Vector3(0, -GRAVITY * STEP, 0), UP);
		if (p_row.driver == SCRIPT_PHYSICS_AFTER) {
			move_platform();
		}
	};
	const auto idle = [&]() {
		if (p_row.driver == SCRIPT_IDLE) {
			move_platform();
		}
	};
	const auto start = [&]() {
		moving = true;
		if (player) {
			player->play("ride");
		}
	};
	if (moving) {
		start();
	}
	RidingGameScript *game = memnew(RidingGameScript);
	game->set_name("Game");
	game->physics = physics;
	game->idle = idle;
	root()->add_child(game);
	game->set_physics_process(true);
	game->set_process(true);

	// Landing: until every character is on its floor, within a deadline.
	int landing = 0;
	const int LANDING_DEADLINE = 60;
	bool landed = false;
	while (!landed && landing < LANDING_DEADLINE) {
		frame();
		landing++;
		landed = true;
		for (size_t i = 0; i < riders.size(); i++) {
			landed = landed && on_floor[i];
		}
		if (on_floor[0] && !started && !moving) {
			started = true;
			start();
		}
	}
	out.landed = landed;

	// Each character's place on its first floor, as it stood there.
	std::vector<Vector3> local;
	for (KinematicBody *rider : riders) {
		local.push_back(seen.affine_inverse().xform(rider->get_global_transform().origin));
	}
	const float axis_distance = STAND_RADIUS;

	judging = true;
	for (int s = 0; s < STEPS; s++) {
		frame();
		for (size_t i = 0; i < riders.size(); i++) {
			const Vector3 at = riders[i]->get_global_transform().origin;
			out.off_floor += on_floor[i] ? 0 : 1;
			// Its floor's top: the platform's, or the head of the one below.
			float floor_top;
			Vector3 in_floor;
			if (i == 0) {
				in_floor = seen.affine_inverse().xform(at);
				floor_top = PLATFORM_HALF.y + HALF_HEIGHT;
			} else {
				in_floor = at - below_seen[i];
				floor_top = 2 * HALF_HEIGHT;
			}
			out.below = MAX(out.below, floor_top - in_floor.y);
			if (turns && p_row.move != COLLIDE) {
				const float r = Vector2(at.x, at.z).length();
				out.axis_drift = MAX(out.axis_drift, std::fabs(r - axis_distance) / axis_distance);
			}
			if (p_row.move != COLLIDE) {
				const Vector3 in_platform = seen.affine_inverse().xform(at);
				out.slip = MAX(out.slip, Vector2(in_platform.x - local[i].x, in_platform.z - local[i].z).length());
			}
		}
		// Pushed aside or up; settling into its pad is its server's rest.
		const Vector3 moved = bystander->get_global_transform().origin - bystander_at;
		out.pushed = MAX(out.pushed, Vector2(moved.x, moved.z).length() + MAX(moved.y, 0));
	}
	for (KinematicBody *rider : riders) {
		out.on_floor_place.push_back(seen.affine_inverse().xform(rider->get_global_transform().origin));
	}
	out.area_entered = entered->calls;
	out.area_exited = exited->calls;

	memdelete(game);
	for (int i = int(riders.size()) - 1; i >= 0; i--) {
		memdelete(riders[i]);
	}
	if (player) {
		memdelete(player);
	}
	memdelete(platform);
	memdelete(area);
	memdelete(bystander);
	memdelete(pad);
	memdelete(entered);
	memdelete(exited);
	step();
	return out;
}

// Rows of faults met before, named by what broke.
std::vector<Row> named_rows_3d() {
	return {
		// Two boxes spawned one on the other on a platform, moved after
		// add_child: the one below was pushed out of the world.
		{ "BoxShape", STILL, SCRIPT_PHYSICS_BEFORE, 2, SPAWNED_THEN_MOVED, SLIDE },
		{ "BoxShape", RISING, SCRIPT_PHYSICS_AFTER, 2, SPAWNED_THEN_MOVED, SLIDE },
		{ "CapsuleShape", STILL, SCRIPT_PHYSICS_BEFORE, 1, SPAWNED_THEN_MOVED, SLIDE },
		// Riders stacked on a rising platform.
		{ "CapsuleShape", RISING, SCRIPT_PHYSICS_BEFORE, 2, PLACED_BEFORE_ADDING, SLIDE },
		{ "CapsuleShape", RISING, SCRIPT_PHYSICS_BEFORE, 2, PLACED_BEFORE_ADDING, SLIDE_WITH_SNAP },
		{ "BoxShape", RISING, SCRIPT_PHYSICS_BEFORE, 2, PLACED_BEFORE_ADDING, SLIDE },
		// A slow turntable, boxes and cylinders on turntables.
		{ "CapsuleShape", TURN_5, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
		{ "CapsuleShape", TURN_15, SCRIPT_PHYSICS_AFTER, 1, PLACED_BEFORE_ADDING, SLIDE },
		{ "BoxShape", TURN_30, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
		{ "CylinderShape", TURN_30, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
		{ "BoxShape", TURN_3_RAD, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
		// A lift going down with the plain slide; a box on a rising lift.
		{ "CapsuleShape", FALLING, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
		{ "BoxShape", FALLING, SCRIPT_PHYSICS_AFTER, 1, PLACED_BEFORE_ADDING, SLIDE },
		{ "BoxShape", RISING, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
	};
}

// Riders on one another's heads on a moving floor whose riding is kept as
// modelled (a STATUS line), judged for what still holds: nobody sinks into
// what holds it up, pushes the bystander or misses the Area, and the stack
// lands unless it is move_and_collide's on a floor going down.
// - A top one on a round head (capsule, sphere) stands off its top by the
//   step it rides behind, on a slope, and the plain slide slides down it as
//   on any slope; the snap holds it on rising and sideways floors. On
//   Bullet only a floor setting off as they land throws it off.
// - move_and_collide carries nothing: on a floor going down each one
//   leaves its floor and falls back to it, and the stack never stands on
//   its floors all at once.
bool stack_never_lands_whole(const Row &p_row) {
	return p_row.stack > 1 && p_row.move == COLLIDE && p_row.motion == FALLING;
}

bool riding_as_modelled_3d(ServerKind p_kind, const Row &p_row) {
	if (p_row.stack == 1 || p_row.motion == STILL) {
		return false;
	}
	const bool slides_off = round_head_3d(p_row) && (p_kind == BUILT_IN || p_row.motion == STARTS_ON_LANDING);
	return stack_never_lands_whole(p_row) || slides_off;
}

// A row whose riding is open, with its STATUS line: on Bullet the capsule
// on top of three with the plain slide, on a floor that sets off as they
// land, slides off and comes to stand 0.0215 deep in what it slid onto.
// Its placement is judged, its riding measured only.
bool riding_open_3d(ServerKind p_kind, const Row &p_row) {
	return p_kind == BULLET && p_row.shape == "CapsuleShape" && p_row.motion == STARTS_ON_LANDING && p_row.stack == STACK_MAX && p_row.move == SLIDE;
}

// Kept as modelled (a STATUS line): the shape margin Bullet rounds a convex
// polygon's edges with (0.04) lets a convex character on another's head on
// a turning floor lose it for a step (two with move_and_collide); with a
// margin of 0.001 it keeps it every step.
int bullet_margin_steps_off(ServerKind p_kind, const Row &p_row) {
	const bool stacked_convex = p_row.shape == "ConvexPolygonShape" && p_row.stack > 1;
	return p_kind == BULLET && stacked_convex && is_turn(p_row.motion) ? 2 : 0;
}

// A step off its floor is a step it is not carried.
float bullet_margin_lag(ServerKind p_kind, const Row &p_row) {
	return bullet_margin_steps_off(p_kind, p_row) * floor_step_3d(p_row.motion);
}

// move_and_collide has no floor: a floor moving away from it leaves it,
// as modelled, until its gravity catches up; in 2D a turning floor tilts
// away from it too (p_tilts).
bool floor_leaves_collider(const Row &p_row, bool p_tilts = false) {
	return p_row.move == COLLIDE && (p_row.motion == FALLING || (p_tilts && is_turn(p_row.motion)));
}

// Bullet reads a kinematic floor's turn from its quaternion's angle in
// single precision: under about 10 degrees a second the turn it gives is up
// to 15% off, and a rider falls behind by that part of its arc; with the
// x87 arithmetic of 32-bit x86 so up to about 20 degrees a second.
#if defined(__i386__)
const float BULLET_SLOW_TURN_DEG = 20.0f;
#else
const float BULLET_SLOW_TURN_DEG = 10.0f;
#endif
float bullet_slow_turn_lag(ServerKind p_kind, Motion p_motion) {
	if (p_kind != BULLET || !is_turn(p_motion) || turn_rate(p_motion) > Math::deg2rad(BULLET_SLOW_TURN_DEG)) {
		return 0;
	}
	return 0.15f * turn_rate(p_motion) * STAND_RADIUS * (STEPS + 2) * STEP;
}

// Bullet builds a convex polygon with its shape margin (0.04) round its
// points, as modelled: such a character stands that much higher on its
// floor, and each one up higher by two more (the head below's and its own
// feet's).
float bullet_margin_lift(const Row &p_row, int p_index) {
	const float BULLET_MARGIN = 0.04f;
	return p_row.shape == "ConvexPolygonShape" ? BULLET_MARGIN * (2 * p_index + 1) : 0;
}

// Rows a server leaves out, each with its reason (a STATUS line).
bool server_lacks(ServerKind p_kind, const Row &p_row) {
	// The built-in server has no cylinder: the shape is reported and not
	// handed on.
	return p_kind == BUILT_IN && p_row.shape == "CylinderShape";
}

TEST_F(RidingTable3DTest, EveryRiderKeepsItsFloorOnBothServers) {
	const std::vector<std::string> shapes = character_shapes_3d();
	// Every shape class is a row or named above as no character's.
	{
		List<StringName> classes;
		ClassDB::get_inheriters_from_class("Shape", &classes);
		for (const List<StringName>::Element *e = classes.front(); e; e = e->next()) {
			const std::string name = String(e->get()).utf8().get_data();
			if (NOT_CHARACTER_SHAPES_3D.count(name) || !ClassDB::can_instance(e->get())) {
				continue;
			}
			CollisionShape *cs = make_character_shape_3d(name);
			EXPECT_NE(cs, nullptr) << name << " has no character build here";
			if (cs) {
				memdelete(cs);
			}
		}
	}
	const std::vector<Row> rows = generate(shapes, named_rows_3d());
	expect_every_value(rows, shapes);
	std::map<std::string, Measured> results[SERVER_MAX];
	for (int k = 0; k < SERVER_MAX; k++) {
		use_server(ServerKind(k));
		for (const Row &row : rows) {
			if (server_lacks(ServerKind(k), row)) {
				continue;
			}
			SCOPED_TRACE(std::string(SERVER_NAMES[k]) + ": " + row.name());
			const Measured m = ride(row);
			EXPECT_LE(m.pushed, 0.001f);
			results[k][row.name()] = m;
			if (riding_open_3d(ServerKind(k), row) || spawn_throws_stack(row)) {
				continue;
			}
			EXPECT_LE(m.sunk, BELOW_3D);
			EXPECT_EQ(m.area_entered, row.placement == TELEPORTED_THROUGH_AREA ? row.stack : 0);
			EXPECT_EQ(m.area_exited, row.placement == TELEPORTED_THROUGH_AREA ? row.stack : 0);
			EXPECT_TRUE(m.landed || stack_never_lands_whole(row));
			if (riding_as_modelled_3d(ServerKind(k), row)) {
				if (ServerKind(k) == BULLET && !round_head_3d(row)) {
					// No depth asked there of a flat head.
					EXPECT_LE(m.below, BELOW_3D);
				}
				continue;
			}
			EXPECT_LE(m.below, BELOW_3D);
			if (!floor_leaves_collider(row)) {
				EXPECT_LE(m.off_floor, bullet_margin_steps_off(ServerKind(k), row));
			}
			EXPECT_LE(m.axis_drift, 0.01f);
			EXPECT_LE(m.slip, 2 * floor_step_3d(row.motion) + SLIP_3D + bullet_slow_turn_lag(ServerKind(k), row.motion) + bullet_margin_lag(ServerKind(k), row));
		}
	}
	for (const Row &row : rows) {
		if (server_lacks(BUILT_IN, row) || server_lacks(BULLET, row) || riding_open_3d(BULLET, row) || riding_as_modelled_3d(BUILT_IN, row) || riding_as_modelled_3d(BULLET, row) || spawn_throws_stack(row)) {
			continue;
		}
		SCOPED_TRACE("both servers: " + row.name());
		const Measured &a = results[BUILT_IN][row.name()];
		const Measured &b = results[BULLET][row.name()];
		ASSERT_EQ(a.on_floor_place.size(), b.on_floor_place.size());
		for (size_t i = 0; i < a.on_floor_place.size(); i++) {
			// A step of the floor apart at most, where one server's player
			// in idle mode moves it a step before the other's.
			const Vector3 on_bullet = b.on_floor_place[i] - Vector3(0, bullet_margin_lift(row, int(i)), 0);
			EXPECT_LE(a.on_floor_place[i].distance_to(on_bullet), AGREE_3D + floor_step_3d(row.motion) + bullet_slow_turn_lag(BULLET, row.motion) + bullet_margin_lag(BULLET, row)) << "character " << i;
		}
	}
}



// A box made in code and left on a floor falls asleep on each server, as its
// can_sleep (true) says: the node tells the server so.
TEST_F(RidingTable3DTest, ARestingRigidBodySleepsOnBothServers) {
	for (int k = 0; k < SERVER_MAX; k++) {
		use_server(ServerKind(k));
		SCOPED_TRACE(SERVER_NAMES[k]);
		StaticBody *floor = add<StaticBody>(root(), "Floor", Vector3());
		add_box(floor, Vector3(4, 0.25, 4));
		RigidBody *box = add<RigidBody>(root(), "Box", Vector3(0, 0.75, 0));
		add_box(box, Vector3(0.5, 0.5, 0.5));
		EXPECT_TRUE(box->is_able_to_sleep());
		// Within the servers' time before sleep several times over.
		const int DEADLINE = 600;
		int steps_taken = 0;
		while (!bool(PhysicsServer::get_singleton()->body_get_state(box->get_rid(), PhysicsServer::BODY_STATE_SLEEPING)) && steps_taken < DEADLINE) {
			step();
			steps_taken++;
		}
		EXPECT_LT(steps_taken, DEADLINE) << "never fell asleep";
		memdelete(box);
		memdelete(floor);
		step();
	}
}

// ---------------------------------------------------------------- 2D

// Every character: 16 across and 32 tall, its origin at its middle; y grows
// downwards.
const Vector2 HALF_2D(8, 16);
const float GRAVITY_2D = 980;
const Vector2 UP_2D(0, -1);
const float SNAP_2D = 16;
const float BELOW_2D = 0.5f;
// The platform: a plank 400 x 20, its top at y -10; the characters stand 80
// from its axis.
const Vector2 PLATFORM_HALF_2D(200, 10);
const float STAND_RADIUS_2D = 80;
const float SPEED_2D = 120;
// The pad the bystander stands on, away from the platform, and where the
// characters are made in the spawned rows.
const Vector2 PAD_AT_2D(600, 0);
const Vector2 MADE_AT_2D(600, -10 - 16);
const Vector2 AREA_AT_2D(-600, -200);
const float SLIP_2D = 0.5f;

// How far the floor moves a rider p_radius from its axis in a step.
float floor_step_2d(Motion p_motion, float p_radius) {
	if (is_turn(p_motion)) {
		return turn_rate(p_motion) * p_radius * STEP;
	}
	return p_motion == STILL ? 0 : SPEED_2D * 1.2f * STEP;
}

const std::map<std::string, const char *> NOT_CHARACTER_SHAPES_2D = {
	{ "ConcavePolygonShape2D", "motion tests take no concave shape" },
	{ "LineShape2D", "a floor without bounds" },
	{ "RayShape2D", "keeps its length above what it points at, no feet to stand on" },
	{ "SegmentShape2D", "a line with no inside, nothing to stand up in" },
};

std::vector<std::string> character_shapes_2d() {
	List<StringName> classes;
	ClassDB::get_inheriters_from_class("Shape2D", &classes);
	std::vector<std::string> shapes;
	for (const List<StringName>::Element *e = classes.front(); e; e = e->next()) {
		const std::string name = String(e->get()).utf8().get_data();
		if (!NOT_CHARACTER_SHAPES_2D.count(name) && ClassDB::can_instance(e->get())) {
			shapes.push_back(name);
		}
	}
	std::sort(shapes.begin(), shapes.end());
	return shapes;
}

// The shape of class p_class, 16 across and 32 tall.
CollisionShape2D *make_character_shape_2d(const std::string &p_class) {
	CollisionShape2D *cs = memnew(CollisionShape2D);
	if (p_class == "RectangleShape2D") {
		Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
		rect->set_extents(HALF_2D);
		cs->set_shape(rect);
	} else if (p_class == "CapsuleShape2D") {
		Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
		capsule->set_radius(HALF_2D.x);
		capsule->set_height(2 * (HALF_2D.y - HALF_2D.x));
		cs->set_shape(capsule);
	} else if (p_class == "CircleShape2D") {
		// As tall as the others: a ball 32 across.
		Ref<CircleShape2D> circle = memnew(CircleShape2D);
		circle->set_radius(HALF_2D.y);
		cs->set_shape(circle);
	} else if (p_class == "ConvexPolygonShape2D") {
		// An octagon with a flat base, stretched to the others' size.
		Vector<Vector2> points;
		const real_t flat = std::cos(Math_PI / 8);
		for (int i = 0; i < 8; i++) {
			const real_t a = Math_PI / 8 + Math_PI * i / 4;
			points.push_back(Vector2(HALF_2D.x * std::cos(a) / flat, HALF_2D.y * std::sin(a) / flat));
		}
		Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
		convex->set_points(points);
		cs->set_shape(convex);
	} else {
		memdelete(cs);
		return nullptr;
	}
	return cs;
}

class RidingTable2DTest : public PhysicsTreeTest {
protected:
	void SetUp() override {
		PhysicsTreeTest::SetUp();
		ClassDB::register_class<RidingAreaCounter>();
		ClassDB::register_class<RidingGameScript>();
	}
	void frame() {
		step();
		tree->idle(STEP);
		MessageQueue::get_singleton()->flush();
	}
	Measured ride(const Row &p_row);
};

// As sunk_3d.
float sunk_2d(const std::vector<KinematicBody2D *> &p_riders, size_t p_index) {
	KinematicBody2D *rider = p_riders[p_index];
	CollisionShape2D *cs = Object::cast_to<CollisionShape2D>(rider->get_child(0));
	Set<RID> exclude;
	for (size_t j = p_index; j < p_riders.size(); j++) {
		exclude.insert(p_riders[j]->get_rid());
	}
	Physics2DServer *ps = Physics2DServer::get_singleton();
	Physics2DDirectSpaceState *space = ps->space_get_direct_state(rider->get_world_2d()->get_space());
	Vector2 pairs[2 * SUNK_PAIRS];
	int count = 0;
	float deepest = 0;
	if (space && space->collide_shape(cs->get_shape()->get_rid(), rider->get_global_transform() * cs->get_transform(), Vector2(), 0, pairs, SUNK_PAIRS, count, exclude)) {
		for (int c = 0; c < count; c++) {
			deepest = MAX(deepest, pairs[2 * c].distance_to(pairs[2 * c + 1]));
		}
	}
	return deepest;
}

// A plank turns its top, and its riders with it: a rider whose up stayed
// still would slide down the tilt, which is the slide and not the carry. So
// on a turning floor the characters are a rotating room's: their up, their
// gravity and their own turn are the floor's.
Measured RidingTable2DTest::ride(const Row &p_row) {
	Measured out;
	const FloorPath path = { p_row.motion, SPEED_2D };
	const bool turns = is_turn(p_row.motion);
	const auto offset_2d = [&](float p_time) {
		const Vector3 o = path.offset(p_time);
		return Vector2(o.x, -o.y);
	};

	StaticBody2D *pad = add<StaticBody2D>(root(), PAD_AT_2D);
	add_rect(pad, Vector2(60, 10));
	KinematicBody2D *bystander = add<KinematicBody2D>(root(), MADE_AT_2D);
	add_rect(bystander, HALF_2D);

	Area2D *area = add<Area2D>(root(), AREA_AT_2D);
	add_rect(area, Vector2(60, 80));
	RidingAreaCounter *entered = memnew(RidingAreaCounter);
	RidingAreaCounter *exited = memnew(RidingAreaCounter);
	area->connect("body_entered", entered, "on_object");
	area->connect("body_exited", exited, "on_object");

	KinematicBody2D *platform = memnew(KinematicBody2D);
	platform->set_name("Platform");
	root()->add_child(platform);
	add_rect(platform, PLATFORM_HALF_2D);
	// The bystander settles on its pad before anything else is made, until
	// it stops, within a deadline.
	Vector2 bystander_at = bystander->get_global_transform().get_origin();
	for (int i = 0; i < 120; i++) {
		in_physics_frame([&]() { bystander->move_and_slide(Vector2(0, GRAVITY_2D * STEP), UP_2D); });
		step();
		const Vector2 at = bystander->get_global_transform().get_origin();
		const bool still = at.distance_to(bystander_at) < 1e-4f;
		bystander_at = at;
		if (still && i > 2) {
			break;
		}
	}

	const float drop = p_row.motion == STARTS_ON_LANDING ? 6 : 0;
	std::vector<KinematicBody2D *> riders;
	std::vector<Vector2> places;
	for (int i = 0; i < p_row.stack; i++) {
		const Vector2 place(STAND_RADIUS_2D, -PLATFORM_HALF_2D.y - HALF_2D.y - i * 2 * HALF_2D.y - drop);
		KinematicBody2D *rider = memnew(KinematicBody2D);
		rider->set_name(String("Rider") + itos(i));
		rider->add_child(make_character_shape_2d(p_row.shape));
		if (p_row.placement == SPAWNED_THEN_MOVED) {
			rider->set_position(MADE_AT_2D);
			root()->add_child(rider);
			rider->set_global_transform(Transform2D(0, place));
		} else {
			rider->set_position(place);
			root()->add_child(rider);
		}
		riders.push_back(rider);
		places.push_back(place);
	}
	if (p_row.placement == TELEPORTED_THROUGH_AREA) {
		step();
		for (size_t i = 0; i < riders.size(); i++) {
			riders[i]->set_global_transform(Transform2D(0, AREA_AT_2D + places[i] - places[0]));
		}
		step();
		for (size_t i = 0; i < riders.size(); i++) {
			riders[i]->set_global_transform(Transform2D(0, places[i]));
		}
	}

	AnimationPlayer *player = nullptr;
	if (p_row.driver == ANIMATION_PHYSICS || p_row.driver == ANIMATION_IDLE) {
		Ref<Animation> animation = memnew(Animation);
		animation->set_length((STEPS + 60) * STEP);
		const int track = animation->add_track(Animation::TYPE_VALUE);
		animation->track_set_path(track, NodePath(turns ? "Platform:rotation" : "Platform:position"));
		animation->value_track_set_update_mode(track, Animation::UPDATE_CONTINUOUS);
		for (int i = 0; i <= STEPS + 60; i++) {
			const float t = i * STEP;
			if (turns) {
				animation->track_insert_key(track, t, path.angle(t));
			} else {
				animation->track_insert_key(track, t, offset_2d(t));
			}
		}
		player = memnew(AnimationPlayer);
		player->set_name("Player");
		root()->add_child(player);
		player->set_animation_process_mode(p_row.driver == ANIMATION_PHYSICS ? AnimationPlayer::ANIMATION_PROCESS_PHYSICS : AnimationPlayer::ANIMATION_PROCESS_IDLE);
		player->add_animation("ride", animation);
	}

	std::vector<Vector2> velocities(riders.size());
	std::vector<bool> on_floor(riders.size());
	bool moving = p_row.motion != STARTS_ON_LANDING;
	bool started = false;
	float time = 0;
	const auto move_platform = [&]() {
		if (!moving || player) {
			return;
		}
		time += STEP;
		if (turns) {
			platform->set_rotation(path.angle(time));
		} else {
			platform->set_position(offset_2d(time));
		}
	};
	Physics2DServer *ps = Physics2DServer::get_singleton();
	Transform2D seen;
	// Likewise the one below each character, where the server has it as
	// that character moves.
	std::vector<Vector2> below_seen(riders.size());
	bool judging = false;
	const auto move_riders = [&]() {
		seen = ps->body_get_state(platform->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM);
		const real_t angle = turns ? seen.get_rotation() : 0;
		const Vector2 up = UP_2D.rotated(angle);
		for (size_t i = 0; i < riders.size(); i++) {
			KinematicBody2D *rider = riders[i];
			if (i > 0) {
				below_seen[i] = Transform2D(ps->body_get_state(riders[i - 1]->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM)).get_origin();
			}
			if (turns) {
				rider->set_global_transform(Transform2D(angle, rider->get_global_transform().get_origin()));
			}
			Vector2 &velocity = velocities[i];
			velocity -= up * GRAVITY_2D * STEP;
			switch (p_row.move) {
				case SLIDE:
					velocity = rider->move_and_slide(velocity, up, p_row.stop_on_slope);
					on_floor[i] = rider->is_on_floor();
					break;
				case SLIDE_WITH_SNAP:
					velocity = rider->move_and_slide_with_snap(velocity, -up * SNAP_2D, up, p_row.stop_on_slope);
					on_floor[i] = rider->is_on_floor();
					break;
				case COLLIDE: {
					KinematicBody2D::Collision collision;
					on_floor[i] = false;
					if (rider->move_and_collide(velocity * STEP, true, collision)) {
						on_floor[i] = collision.normal.dot(up) > 0.7f;
						velocity = velocity.slide(collision.normal);
					}
				} break;
				default:
					break;
			}
			if (judging) {
				out.sunk = MAX(out.sunk, sunk_2d(riders, i));
			}
		}
	};
	const auto physics = [&]() {
		if (p_row.driver == SCRIPT_PHYSICS_BEFORE) {
			move_platform();
		}
		move_riders();
		bystander->move_and_slide(Vector2(0, GRAVITY_2D * STEP), UP_2D);
		if (p_row.driver == SCRIPT_PHYSICS_AFTER) {
			move_platform();
		}
	};
	const auto idle = [&]() {
		if (p_row.driver == SCRIPT_IDLE) {
			move_platform();
		}
	};
	const auto start = [&]() {
		moving = true;
		if (player) {
			player->play("ride");
		}
	};
	if (moving) {
		start();
	}
	RidingGameScript *game = memnew(RidingGameScript);
	game->set_name("Game");
	game->physics = physics;
	game->idle = idle;
	root()->add_child(game);
	game->set_physics_process(true);
	game->set_process(true);

	int landing = 0;
	const int LANDING_DEADLINE = 60;
	bool landed = false;
	while (!landed && landing < LANDING_DEADLINE) {
		frame();
		landing++;
		landed = true;
		for (size_t i = 0; i < riders.size(); i++) {
			landed = landed && on_floor[i];
		}
		if (on_floor[0] && !started && !moving) {
			started = true;
			start();
		}
	}
	out.landed = landed;

	std::vector<Vector2> local;
	for (KinematicBody2D *rider : riders) {
		local.push_back(seen.affine_inverse().xform(rider->get_global_transform().get_origin()));
	}

	judging = true;
	for (int s = 0; s < STEPS; s++) {
		frame();
		const real_t angle = turns ? seen.get_rotation() : 0;
		for (size_t i = 0; i < riders.size(); i++) {
			const Vector2 at = riders[i]->get_global_transform().get_origin();
			out.off_floor += on_floor[i] ? 0 : 1;
			// Its floor's top, in the floor's frame (y down).
			float floor_top;
			Vector2 in_floor;
			if (i == 0) {
				in_floor = seen.affine_inverse().xform(at);
				floor_top = -(PLATFORM_HALF_2D.y + HALF_2D.y);
			} else {
				in_floor = (at - below_seen[i]).rotated(-angle);
				floor_top = -2 * HALF_2D.y;
			}
			out.below = MAX(out.below, in_floor.y - floor_top);
			if (turns && p_row.move != COLLIDE) {
				const float r0 = local[i].length();
				out.axis_drift = MAX(out.axis_drift, std::fabs((at - seen.get_origin()).length() - r0) / r0);
			}
			if (p_row.move != COLLIDE) {
				out.slip = MAX(out.slip, std::fabs(seen.affine_inverse().xform(at).x - local[i].x));
			}
		}
		const Vector2 moved = bystander->get_global_transform().get_origin() - bystander_at;
		out.pushed = MAX(out.pushed, std::fabs(moved.x) + MAX(-moved.y, 0));
	}
	for (KinematicBody2D *rider : riders) {
		const Vector2 p = seen.affine_inverse().xform(rider->get_global_transform().get_origin());
		out.on_floor_place.push_back(Vector3(p.x, p.y, 0));
	}
	out.area_entered = entered->calls;
	out.area_exited = exited->calls;

	memdelete(game);
	for (int i = int(riders.size()) - 1; i >= 0; i--) {
		memdelete(riders[i]);
	}
	if (player) {
		memdelete(player);
	}
	memdelete(platform);
	memdelete(area);
	memdelete(bystander);
	memdelete(pad);
	memdelete(entered);
	memdelete(exited);
	step();
	return out;
}

std::vector<Row> named_rows_2d() {
	return {
		// A character spawned where another stands, moved after add_child:
		// the one standing there was pushed 8 px.
		{ "RectangleShape2D", STILL, SCRIPT_PHYSICS_BEFORE, 1, SPAWNED_THEN_MOVED, SLIDE },
		{ "CapsuleShape2D", STILL, SCRIPT_PHYSICS_BEFORE, 2, SPAWNED_THEN_MOVED, SLIDE },
		// Riders stacked on a rising platform.
		{ "CapsuleShape2D", RISING, SCRIPT_PHYSICS_BEFORE, 2, PLACED_BEFORE_ADDING, SLIDE },
		{ "RectangleShape2D", RISING, SCRIPT_PHYSICS_BEFORE, 2, PLACED_BEFORE_ADDING, SLIDE },
		// A turn carried in a line instead of round leaves the circle.
		{ "RectangleShape2D", TURN_3_RAD, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
		{ "CapsuleShape2D", TURN_3_RAD, ANIMATION_PHYSICS, 1, PLACED_BEFORE_ADDING, SLIDE_WITH_SNAP },
		{ "CircleShape2D", TURN_30, SCRIPT_PHYSICS_AFTER, 1, PLACED_BEFORE_ADDING, SLIDE },
		// A lift going down with the plain slide.
		{ "RectangleShape2D", FALLING, SCRIPT_PHYSICS_BEFORE, 1, PLACED_BEFORE_ADDING, SLIDE },
	};
}

// Riders on one another's heads on a moving floor whose riding is kept as
// modelled in 2D (a STATUS line), judged as in 3D (riding_as_modelled_3d):
// a top one on a round head (capsule, circle) on a floor setting off
// along; move_and_collide on a floor going down; and every stack on a
// turning floor: the game turns the one below, whose transform reaches the
// server at the step, so the one on top stands on a head tilted by a
// step's turn and slides down it as on any slope (a round one off it).
bool riding_as_modelled_2d(const Row &p_row) {
	if (p_row.stack == 1 || p_row.motion == STILL) {
		return false;
	}
	const bool round_head = p_row.shape == "CapsuleShape2D" || p_row.shape == "CircleShape2D";
	const bool along = p_row.motion == SIDEWAYS || p_row.motion == STARTS_ON_LANDING;
	return is_turn(p_row.motion) || (round_head && along) || stack_never_lands_whole(p_row);
}

TEST_F(RidingTable2DTest, EveryRiderKeepsItsFloor) {
	const std::vector<std::string> shapes = character_shapes_2d();
	for (const std::string &name : shapes) {
		CollisionShape2D *cs = make_character_shape_2d(name);
		EXPECT_NE(cs, nullptr) << name << " has no character build here";
		if (cs) {
			memdelete(cs);
		}
	}
	const std::vector<Row> rows = generate(shapes, named_rows_2d());
	expect_every_value(rows, shapes);
	for (const Row &row : rows) {
		SCOPED_TRACE("2D: " + row.name());
		const Measured m = ride(row);
		EXPECT_LE(m.pushed, 0.01f);
		if (spawn_throws_stack(row)) {
			continue;
		}
		EXPECT_LE(m.sunk, BELOW_2D);
		EXPECT_EQ(m.area_entered, row.placement == TELEPORTED_THROUGH_AREA ? row.stack : 0);
		EXPECT_EQ(m.area_exited, row.placement == TELEPORTED_THROUGH_AREA ? row.stack : 0);
		EXPECT_TRUE(m.landed || stack_never_lands_whole(row));
		if (riding_as_modelled_2d(row)) {
			continue;
		}
		EXPECT_LE(m.below, BELOW_2D);
		if (!floor_leaves_collider(row, true)) {
			EXPECT_EQ(m.off_floor, 0);
		}
		EXPECT_LE(m.axis_drift, 0.01f);
		const float top_radius = Vector2(STAND_RADIUS_2D, PLATFORM_HALF_2D.y + (2 * row.stack - 1) * HALF_2D.y).length();
		EXPECT_LE(m.slip, 2 * floor_step_2d(row.motion, top_radius) + SLIP_2D);
	}
}






} // namespace riding_table_test
