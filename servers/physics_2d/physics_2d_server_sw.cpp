/*
 * Owns the shapes, spaces, areas, bodies and joints of the 2D physics behind RIDs, and drives the
 * simulation of the active spaces. After init(), step() advances each active space and publishes
 * the totals, and flush_queries() then lets the spaces deliver their callbacks; finish() frees
 * whatever is left. sync() and end_sync() bracket the time in which direct space access is allowed
 * when the server runs threaded. Freeing goes through one entry that picks the owner by the
 * handle's kind, and spaces and areas freed during a flush wait until it ends.
 */
#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_direct_state_2d_sw.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/physics_2d_rid_kind.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/physics_2d_direct_space_state_sw.h"
#include "servers/physics_2d/space_2d_sw.h"
#include "servers/physics_2d/step_2d_sw.h"
#include "servers/physics_2d_direct_space_state.h"

#include <cmath>

// Lets the static lookups below reach the server, as they are handed out as plain function
// pointers without an instance.
Physics2DServerSW *Physics2DServerSW::singletonsw = nullptr;

// Orders spaces by handle rather than by address, so that they step and flush in the same order
// from run to run. A space's handle must therefore be set before it enters such a set and stay
// unchanged while it is in there.
bool Space2DSWHandleOrder::operator()(const Space2DSW *p_a, const Space2DSW *p_b) const {
	return p_a->get_self() < p_b->get_self();
}

// Shapes.

RID Physics2DServerSW::_shape_create(ShapeType p_shape) {
	// Builds the shape first and registers it second; an invalid RID tells the caller that either
	// part failed.
	Shape2DSW *shape = nullptr;
	switch (p_shape) {
		case SHAPE_LINE:
			shape = memnew(LineShape2DSW);
			break;
		case SHAPE_RAY:
			shape = memnew(RayShape2DSW);
			break;
		case SHAPE_SEGMENT:
			shape = memnew(SegmentShape2DSW);
			break;
		case SHAPE_CIRCLE:
			shape = memnew(CircleShape2DSW);
			break;
		case SHAPE_RECTANGLE:
			shape = memnew(RectangleShape2DSW);
			break;
		case SHAPE_CAPSULE:
			shape = memnew(CapsuleShape2DSW);
			break;
		case SHAPE_CONVEX_POLYGON:
			shape = memnew(ConvexPolygonShape2DSW);
			break;
		case SHAPE_CONCAVE_POLYGON:
			shape = memnew(ConcavePolygonShape2DSW);
			break;
		case SHAPE_CUSTOM:
			// Custom shapes have no class here, so asking for one fails.
			FAIL_NOW_V(RID());
	}
	FAIL_NULL_V(shape, RID());
	const RID id = shape_owner.make_rid(shape);
	// Without a handle nobody could ever free the shape, so it is deleted at once.
	if (!id.is_valid()) {
		memdelete(shape);
		return RID();
	}
	shape->set_self(id);
	return id;
}

RID Physics2DServerSW::line_shape_create() {
	return _shape_create(SHAPE_LINE);
}
RID Physics2DServerSW::ray_shape_create() {
	return _shape_create(SHAPE_RAY);
}
RID Physics2DServerSW::segment_shape_create() {
	return _shape_create(SHAPE_SEGMENT);
}
RID Physics2DServerSW::circle_shape_create() {
	return _shape_create(SHAPE_CIRCLE);
}
RID Physics2DServerSW::rectangle_shape_create() {
	return _shape_create(SHAPE_RECTANGLE);
}
RID Physics2DServerSW::capsule_shape_create() {
	return _shape_create(SHAPE_CAPSULE);
}
RID Physics2DServerSW::convex_polygon_shape_create() {
	return _shape_create(SHAPE_CONVEX_POLYGON);
}
RID Physics2DServerSW::concave_polygon_shape_create() {
	return _shape_create(SHAPE_CONCAVE_POLYGON);
}

// Contact callback that stores pairs in a flat array: pair i has its A point at 2 * i and its B
// point at 2 * i + 1. The array must hold 2 * max vectors.
void Physics2DServerSW::_shape_col_cbk(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_userdata) {
	CollCbkData *cbk = static_cast<CollCbkData *>(p_userdata);
	if (cbk->max <= 0) {
		return;
	}
	// Only with a direction set does the one-way filter run. It turns away pairs that are too deep
	// or lie outside the cone around that direction, and counts them in invalid_by_dir.
	if (cbk->valid_dir != Vector2()) {
		if (p_point_A.distance_squared_to(p_point_B) > cbk->valid_depth * cbk->valid_depth) {
			cbk->invalid_by_dir++;
			return;
		}
		const Vector2 rel_dir = (p_point_A - p_point_B).normalized();
		if (cbk->valid_dir.dot(rel_dir) < VALID_DIR_COSINE) {
			cbk->invalid_by_dir++;
			return;
		}
	}

	if (cbk->amount == cbk->max) {
		// Full: the new pair replaces the shallowest stored one, if deeper.
		real_t min_depth = 1e20;
		int min_depth_idx = 0;
		// Depths are compared squared, which gives the same order. With room for two pairs of
		// depth 1 and 4, a new one of depth 3 compares 9 with 1 and takes the first slot, leaving
		// 3 and 4. The stored pairs are not sorted by depth.
		for (int i = 0; i < cbk->amount; i++) {
			const real_t d = cbk->ptr[i * 2 + 0].distance_squared_to(cbk->ptr[i * 2 + 1]);
			if (d < min_depth) {
				min_depth = d;
				min_depth_idx = i;
			}
		}
		const real_t d = p_point_A.distance_squared_to(p_point_B);
		if (d < min_depth) {
			return;
		}
		cbk->ptr[min_depth_idx * 2 + 0] = p_point_A;
		cbk->ptr[min_depth_idx * 2 + 1] = p_point_B;
		// A replacement counts as passed although amount stays at max, so passed can exceed the
		// number of stored pairs.
		cbk->passed++;
	} else {
		cbk->ptr[cbk->amount * 2 + 0] = p_point_A;
		cbk->ptr[cbk->amount * 2 + 1] = p_point_B;
		cbk->amount++;
		cbk->passed++;
	}
}

bool Physics2DServerSW::shape_collide(RID p_shape_A, const Transform2D &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Transform2D &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count) {
	const Shape2DSW *shape_A = shape_owner.getornull(p_shape_A);
	FAIL_IF_V(!shape_A, false);
	const Shape2DSW *shape_B = shape_owner.getornull(p_shape_B);
	FAIL_IF_V(!shape_B, false);

	// A negative capacity is no room: only whether they collide.
	if (p_result_max <= 0) {
		// Without a callback the solver only answers yes or no. The caller's array is not touched,
		// so it may be null here.
		return CollisionSolver2DSW::solve(shape_A, p_xform_A, p_motion_A, shape_B, p_xform_B, p_motion_B, nullptr, nullptr);
	}
	CollCbkData cbk;
	cbk.max = p_result_max;
	cbk.ptr = r_results;
	const bool res = CollisionSolver2DSW::solve(shape_A, p_xform_A, p_motion_A, shape_B, p_xform_B, p_motion_B, _shape_col_cbk, &cbk);
	r_result_count = cbk.amount;
	return res;
}

// Spaces.

RID Physics2DServerSW::space_create() {
	Space2DSW *space = memnew(Space2DSW);
	const RID id = space_owner.make_rid(space);
	if (!id.is_valid()) {
		memdelete(space);
		return RID();
	}
	space->set_self(id);
	// Each space gets one query object for its whole life. The map owns it, and _free_space
	// deletes it along with the space.
	Physics2DDirectSpaceStateSW *state = memnew(Physics2DDirectSpaceStateSW);
	state->space = space;
	state->server = this;
	space_states.insert(id, state);

	// The default area is an ordinary area with a handle of its own. The space points at it and
	// the area is placed in the space, so both links have to be undone when the space goes.
	const RID area_id = area_create();
	Area2DSW *area = area_owner.getornull(area_id);
	FAIL_IF_V(!area, RID());
	space->set_default_area(area);
	area->set_space(space);
	// Below every area a game makes.
	area->set_param(AREA_PARAM_PRIORITY, -1);
	return id;
}

// Only spaces in this set are stepped and flushed. It is a set, so activating a space twice or
// deactivating an idle one changes nothing.
void Physics2DServerSW::space_set_active(RID p_space, bool p_active) {
	Space2DSW *space = space_owner.getornull(p_space);
	FAIL_IF(!space);
	if (p_active) {
		active_spaces.insert(space);
	} else {
		active_spaces.erase(space);
	}
}

bool Physics2DServerSW::space_is_active(RID p_space) const {
	Space2DSW *space = space_owner.getornull(p_space);
	FAIL_IF_V(!space, false);
	return active_spaces.has(space);
}

Physics2DDirectSpaceState *Physics2DServerSW::space_get_direct_state(RID p_space) {
	Space2DSW *space = space_owner.getornull(p_space);
	FAIL_IF_V(!space, NULL);
	// In threaded mode the state is handed out only between sync() and end_sync(), when doing_sync
	// is set. A locked space refuses in either mode.
	if ((using_threads && !doing_sync) || space->is_locked()) {
		FAIL_NOW_V(NULL);
	}
	return space_states[p_space];
}

// Freeing.

void Physics2DServerSW::_free_shape(RID p_rid) {
	// The handle must be live: the pointer is used unchecked, as free() and finish() pass only
	// handles their owner holds.
	Shape2DSW *shape = shape_owner.getornull(p_rid);
	// The first made first; each drops every use it holds.
	const Vector<ShapeOwner2DSW *> owners = shape->get_owners();
	// Walks a copy, because removing the shape from an owner changes the shape's own list of
	// owners.
	for (int i = 0; i < owners.size(); i++) {
		ShapeOwner2DSW *so = owners[i];
		so->remove_shape(shape);
		// An owner that kept its uses would leave the shape in use.
		FAIL_IF(shape->is_owner(so));
	}
	// The handle goes first, so that it can no longer lead to the deleted shape.
	shape_owner.free(p_rid);
	memdelete(shape);
}

void Physics2DServerSW::_free_space(RID p_rid) {
	Space2DSW *space = space_owner.getornull(p_rid);
	// A copy again, as taking an object out of the space shrinks the space's list. The objects
	// themselves live on without a space and keep their handles.
	const Vector<CollisionObject2DSW *> objects = space->get_objects();
	for (int i = 0; i < objects.size(); i++) {
		CollisionObject2DSW *co = objects[i];
		co->set_space(nullptr);
		FAIL_IF(co->get_space() == space);
	}
	// Must happen while the space is alive: the set finds its entry by reading the handles of its
	// spaces, and a leftover entry would be stepped after deletion.
	active_spaces.erase(space);
	memdelete(space_states[p_rid]);
	space_states.erase(p_rid);
	if (space->get_default_area()) {
		const RID area = space->get_default_area()->get_self();
		// The space lets go of its default area before the area is freed, so it never points at a
		// deleted one.
		space->set_default_area(nullptr);
		_free_area(area);
	}
	space_owner.free(p_rid);
	memdelete(space);
}

// The kind in the handle picks the branch, and the owner then confirms that it still holds the
// handle. A handle that was already freed or belongs elsewhere falls through to the error at the
// end.
void Physics2DServerSW::free(RID p_rid) {
	switch (p_rid.get_kind()) {
		case PHYSICS_2D_RID_SHAPE:
			if (shape_owner.owns(p_rid)) {
				_free_shape(p_rid);
				return;
			}
			break;
		case PHYSICS_2D_RID_SPACE:
		case PHYSICS_2D_RID_AREA:
			// Both kinds share this branch since both have to wait for a running flush. A handle
			// put off this way stays valid until the flush is over; shapes, bodies and joints are
			// freed at once.
			if (space_owner.owns(p_rid) || area_owner.owns(p_rid)) {
				if (flushing_queries) {
					// The flush is walking them; they go after it.
					deferred_frees.push_back(p_rid);
				} else if (space_owner.owns(p_rid)) {
					_free_space(p_rid);
				} else {
					_free_area(p_rid);
				}
				return;
			}
			break;
		case PHYSICS_2D_RID_BODY:
			if (body_owner.owns(p_rid)) {
				_free_body(p_rid);
				return;
			}
			break;
		case PHYSICS_2D_RID_JOINT:
			if (joint_owner.owns(p_rid)) {
				_free_joint(p_rid);
				return;
			}
			break;
		default:
			break;
	}
	FAIL_NOW();
}

// Life and steps.

void Physics2DServerSW::set_active(bool p_active) {
	active = p_active;
}

// Given to the direct body state in init() as a function pointer. Null means that the server is
// gone or the body is no longer known.
Body2DSW *Physics2DServerSW::_resolve_body(const RID &p_body) {
	return singletonsw ? singletonsw->body_owner.getornull(p_body) : nullptr;
}

Physics2DDirectSpaceState *Physics2DServerSW::_space_state_of(const RID &p_space) {
	if (!singletonsw) {
		return nullptr;
	}
	// Looks the handle up with find() so that an unknown one gives null without adding an empty
	// entry to the map.
	const Map<RID, Physics2DDirectSpaceStateSW *>::Element *E = singletonsw->space_states.find(p_space);
	return E ? E->get() : nullptr;
}

// Has to run before the first step, which fails without a stepper. It also hands the direct body
// state the two lookups it needs to get from handles to objects.
void Physics2DServerSW::init() {
	doing_sync = false;
	iterations = DEFAULT_ITERATIONS;
	stepper = memnew(Step2DSW);
	direct_state = memnew(Physics2DDirectBodyStateSW);
	Physics2DDirectBodyStateSW::resolve_body = _resolve_body;
	Physics2DDirectBodyStateSW::space_state_of = _space_state_of;
}

void Physics2DServerSW::step(float p_step) {
	if (!active) {
		return;
	}
	// Ends the window opened by sync(), even if the step itself is then skipped for its length.
	doing_sync = false;
	// A step of no time, of negative time or of no number would divide by it
	// or run time backwards in the contacts, kinematic bodies and joints.
	if (!(p_step > 0) || !std::isfinite(p_step)) {
		return;
	}

	FAIL_NULL(stepper);
	// Set before any space is stepped, so that code reading the shared body state during the step
	// sees the current length.
	direct_state->step = p_step;
	int islands = 0;
	int awake = 0;
	int pairs = 0;
	for (const Set<Space2DSW *, Space2DSWHandleOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		stepper->step(E->get(), p_step, iterations);
		islands += E->get()->get_island_count();
		awake += E->get()->get_active_objects();
		pairs += E->get()->get_collision_pairs();
	}
	// Summed in locals and stored once, so a reader on another thread sees the total of a finished
	// step and never a partial sum. Relaxed order is enough because no other data is published
	// through these counters; the three may briefly stem from different steps.
	island_count.store(islands, std::memory_order_relaxed);
	active_objects.store(awake, std::memory_order_relaxed);
	collision_pairs.store(pairs, std::memory_order_relaxed);
}

void Physics2DServerSW::sync() {
	doing_sync = true;
}

void Physics2DServerSW::flush_queries() {
	if (!active) {
		return;
	}
	// While this is set, free() puts off spaces and areas, which keeps the pointers copied below
	// valid even if a callback frees one of them.
	flushing_queries = true;
	const uint64_t time_beg = OS::get_singleton()->get_ticks_usec();
	// A copy: a callback may take a space out of the set.
	Vector<Space2DSW *> spaces;
	for (const Set<Space2DSW *, Space2DSWHandleOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		spaces.push_back(E->get());
	}
	for (int i = 0; i < spaces.size(); i++) {
		spaces[i]->call_queries();
	}
	// Cleared before the waiting handles are freed; otherwise free() would just queue them again.
	flushing_queries = false;

	// What the callbacks freed of what the flush walks.
	Vector<RID> frees;
	// Takes the whole list and leaves an empty one behind, so nothing is freed a second time by
	// the next flush.
	SWAP(frees, deferred_frees);
	for (int i = 0; i < frees.size(); i++) {
		free(frees[i]);
	}

	// Comes last, so the reported flush time covers the callbacks and the frees they caused.
	_send_profiling_data(time_beg);
}

void Physics2DServerSW::_send_profiling_data(uint64_t p_flush_start_usec) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || !debugger->is_profiling()) {
		return;
	}
	// The names are matched to the times by index, so their order must follow the ElapsedTime
	// values.
	static const char *time_name[Space2DSW::ELAPSED_TIME_MAX] = {
		"integrate_forces",
		"generate_islands",
		"setup_constraints",
		"solve_constraints",
		"integrate_velocities",
	};
	uint64_t total_time[Space2DSW::ELAPSED_TIME_MAX] = {};
	for (const Set<Space2DSW *, Space2DSWHandleOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
			total_time[i] += E->get()->get_elapsed_time(Space2DSW::ElapsedTime(i));
		}
	}
	// A flat list of name and seconds in turn, with the flush appended as the last pair. The times
	// are sums over the active spaces in microseconds: 2500 becomes 0.0025.
	Array values;
	FAIL_IF(values.resize(Space2DSW::ELAPSED_TIME_MAX * 2) != OK);
	for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
		values[i * 2 + 0] = time_name[i];
		values[i * 2 + 1] = total_time[i] * 0.000001;
	}
	values.push_back("flush_queries");
	values.push_back((OS::get_singleton()->get_ticks_usec() - p_flush_start_usec) * 0.000001);
	debugger->add_profiling_frame_data("physics_2d", values);
}

void Physics2DServerSW::end_sync() {
	doing_sync = false;
}

void Physics2DServerSW::finish() {
	// Everything still alive goes with the server, each kind before what it
	// points at: joints, bodies, spaces (with their default areas), the
	// other areas, shapes.
	deferred_frees.clear();
	// A switch rather than a table of member pointers: the sanitizer build
	// misreads the index of such a table.
	RID_OwnerBase *owners[] = { &joint_owner, &body_owner, &space_owner, &area_owner, &shape_owner };
	// The index ties the order of owners to the cases of the switch, so the two must be changed
	// together, along with the count of 5.
	for (int i = 0; i < 5; i++) {
		List<RID> owned;
		// Each list is fetched only when its kind's turn comes. By then the spaces have freed
		// their default areas, so the area list holds just the others and none is freed twice.
		owners[i]->get_owned_list(&owned);
		for (const List<RID>::Element *E = owned.front(); E; E = E->next()) {
			switch (i) {
				case 0:
					_free_joint(E->get());
					break;
				case 1:
					_free_body(E->get());
					break;
				case 2:
					_free_space(E->get());
					break;
				case 3:
					_free_area(E->get());
					break;
				default:
					_free_shape(E->get());
					break;
			}
		}
	}
	// The pointers are cleared after deletion, so a second finish() finds nothing to delete.
	if (stepper) {
		memdelete(stepper);
		stepper = nullptr;
	}
	if (direct_state) {
		memdelete(direct_state);
		direct_state = nullptr;
	}
}

bool Physics2DServerSW::is_flushing_queries() const {
	return flushing_queries;
}

// Reports the totals of the last completed step. A skipped step leaves them as they were.
int Physics2DServerSW::get_process_info(ProcessInfo p_info) {
	switch (p_info) {
		case INFO_ACTIVE_OBJECTS:
			return active_objects;
		case INFO_COLLISION_PAIRS:
			return collision_pairs;
		case INFO_ISLAND_COUNT:
			return island_count;
	}
	return 0;
}

Physics2DServerSW::Physics2DServerSW() :
		shape_owner(PHYSICS_2D_RID_SHAPE),
		space_owner(PHYSICS_2D_RID_SPACE),
		area_owner(PHYSICS_2D_RID_AREA),
		body_owner(PHYSICS_2D_RID_BODY),
		joint_owner(PHYSICS_2D_RID_JOINT) {
	// Each owner above stamps its kind into the handles it makes, which is what free() switches
	// on.
	singletonsw = this;
	BroadPhase2DSW::create_func = BroadPhase2DHashGrid::_create;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Only the value 2 turns threaded mode on; a missing setting or missing project settings leave
	// it off. It is read once, so later changes to the setting have no effect on this server.
	using_threads = settings && settings->has_setting("physics/2d/thread_model") && int(settings->get("physics/2d/thread_model")) == 2;
}

Physics2DServerSW::~Physics2DServerSW() {
	// If a newer server has taken the pointer over, it stays untouched.
	if (singletonsw == this) {
		singletonsw = nullptr;
	}
}
