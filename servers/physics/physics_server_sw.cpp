/*
 * Creates shapes and spaces, frees objects of every kind by their RIDs, and runs the tick. After
 * init() has made the stepper and the shared body state, a tick is step() and then
 * flush_queries(): the first closes access to direct states and advances the active spaces, the
 * second opens it again and delivers the spaces' callbacks. free() picks a handle table by the
 * RID's kind, and the matching helper unties the object from the others before its memory goes.
 * finish() sends whatever is left through the same path.
 */
#include "servers/physics/physics_server_sw.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/os/os.h"
#include "core/script_debugger.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_direct_state_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/broad_phase_octree.h"
#include "servers/physics/joints_sw.h"
#include "servers/physics/physics_rid_kind.h"
#include "servers/physics/shape_owner_sw.h"
#include "servers/physics/shape_sw.h"
#include "servers/physics/space_sw.h"
#include "servers/physics/step_sw.h"

#include <cmath>

// Set by the constructor and cleared by the destructor of the server it still points to.
PhysicsServerSW *PhysicsServerSW::singleton = nullptr;

// The set of active spaces treats equal handles as one space, so a space needs its handle before
// it is inserted; space_create sets it before returning the RID.
bool SpaceSWHandleOrder::operator()(const SpaceSW *p_a, const SpaceSW *p_b) const {
	return p_a->get_self() < p_b->get_self();
}

// Squared distances are enough to rank pairs. With room for 2 pairs and stored squared distances 1
// and 4, a new pair at 2.25 replaces the 1, while one at 0.5 is dropped. The kept pairs are in no
// sorted order.
void PhysicsServerSW::_shape_col_cbk(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	CollCbkData *cbk = static_cast<CollCbkData *>(p_userdata);
	if (cbk->max <= 0) {
		return;
	}
	if (cbk->amount < cbk->max) {
		// Pair i fills points 2i and 2i + 1, so the third pair goes to 4 and 5; the caller's array
		// must hold twice max points.
		cbk->ptr[cbk->amount * 2 + 0] = p_point_A;
		cbk->ptr[cbk->amount * 2 + 1] = p_point_B;
		cbk->amount++;
		return;
	}
	// Full: the new pair replaces the closest stored one unless it is closer
	// still; of equal ones the first is replaced, and ties replace.
	real_t min_depth = 1e20;
	int min_depth_idx = 0;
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
}

// Shapes.

RID PhysicsServerSW::shape_create(ShapeType p_shape) {
	ShapeSW *shape = nullptr;
	switch (p_shape) {
		case SHAPE_PLANE:
			shape = memnew(PlaneShapeSW);
			break;
		case SHAPE_RAY:
			shape = memnew(RayShapeSW);
			break;
		case SHAPE_SPHERE:
			shape = memnew(SphereShapeSW);
			break;
		case SHAPE_BOX:
			shape = memnew(BoxShapeSW);
			break;
		case SHAPE_CAPSULE:
			shape = memnew(CapsuleShapeSW);
			break;
		case SHAPE_CONVEX_POLYGON:
			shape = memnew(ConvexPolygonShapeSW);
			break;
		case SHAPE_CONCAVE_POLYGON:
			shape = memnew(ConcavePolygonShapeSW);
			break;
		case SHAPE_HEIGHTMAP:
			shape = memnew(HeightMapShapeSW);
			break;
		default:
			// No cylinder in this engine, no custom shapes, and nothing for a
			// number outside the kinds.
			FAIL_NOW_V(RID());
	}
	// Until the table takes the shape nothing else points to it, so a refused handle means
	// deleting it here.
	const RID id = shape_owner.make_rid(shape);
	if (!id.is_valid()) {
		memdelete(shape);
		return RID();
	}
	// The shape carries its own RID because body_get_shape and area_get_shape answer with it.
	shape->set_self(id);
	return id;
}

void PhysicsServerSW::shape_set_margin(RID p_shape, real_t p_margin) {
	// The software engine has no shape margins.
}

// Answers without looking the handle up, so an empty or freed RID gets 0 too and no error.
real_t PhysicsServerSW::shape_get_margin(RID p_shape) const {
	return 0;
}

// Spaces.

RID PhysicsServerSW::space_create() {
	SpaceSW *space = memnew(SpaceSW);
	const RID id = space_owner.make_rid(space);
	if (!id.is_valid()) {
		memdelete(space);
		return RID();
	}
	// A new space is not active: it takes no part in steps until space_set_active puts it in the
	// set.
	space->set_self(id);

	// The default area is an ordinary area with its own RID, which is why _free_space can hand it
	// to free().
	const RID area_id = area_create();
	AreaSW *area = area_owner.getornull(area_id);
	if (!area) {
		// The handle goes before the memory, so no lookup can reach a deleted space.
		space_owner.free(id);
		memdelete(space);
		FAIL_IF_V(!area, RID());
	}
	space->set_default_area(area);
	area->set_space(space);
	area->set_priority(-1);

	const RID sgb = body_create(BODY_MODE_RIGID, false);
	// body_set_space finds the space through its handle, so this works only once the space is
	// registered.
	body_set_space(sgb, id);
	body_set_mode(sgb, BODY_MODE_STATIC);
	// Joints made without a body B are tied to this body; see _joint_body_b.
	space->set_static_global_body(sgb);
	return id;
}

void PhysicsServerSW::space_set_active(RID p_space, bool p_active) {
	SpaceSW *space = space_owner.getornull(p_space);
	FAIL_IF(!space);
	if (p_active) {
		// Being a set, it takes a space once however often it is activated, and erasing an
		// inactive one changes nothing.
		active_spaces.insert(space);
	} else {
		active_spaces.erase(space);
	}
}

bool PhysicsServerSW::space_is_active(RID p_space) const {
	SpaceSW *space = space_owner.getornull(p_space);
	FAIL_IF_V(!space, false);
	return active_spaces.has(space);
}

PhysicsDirectSpaceState *PhysicsServerSW::space_get_direct_state(RID p_space) {
	SpaceSW *space = space_owner.getornull(p_space);
	FAIL_IF_V(!space, NULL);
	// Access is closed from step() until the next flush_queries(), and also before init(). A step
	// skipped for its length closes it as well.
	if (!sync_access || space->is_locked()) {
		FAIL_NOW_V(NULL);
	}
	return space->get_direct_state();
}

// The same conditions as space_get_direct_state, but a plain false instead of a reported error,
// for callers that want to ask first.
bool PhysicsServerSW::space_has_direct_state(RID p_space) const {
	const SpaceSW *space = space_owner.getornull(p_space);
	return space && sync_access && !space->is_locked();
}

// Freeing.

void PhysicsServerSW::_free_shape(RID p_rid) {
	// No null check here: free() has already confirmed that the table owns the handle. The other
	// _free helpers rely on the same.
	ShapeSW *shape = shape_owner.getornull(p_rid);
	// Every owner drops its slots of the shape first; each drop ends in
	// remove_owner, so the list shrinks.
	while (shape->get_owners().size()) {
		ShapeOwnerSW *owner = shape->get_owners()[0].owner;
		if (!owner) {
			break; // Only holes left that the list could not close.
		}
		owner->remove_shape(shape);
	}
	shape_owner.free(p_rid);
	memdelete(shape);
}

void PhysicsServerSW::_free_body(RID p_rid) {
	BodySW *body = body_owner.getornull(p_rid);
	// Leaving the space first ends the contact and area pairs, so what the constraint loop below
	// still finds are joints.
	body->set_space(nullptr);
	while (body->get_shape_count()) {
		body->remove_shape(0);
	}
	// Detached, not freed: a joint outlives its bodies, inert, until it is
	// freed itself.
	while (body->get_constraint_map().size()) {
		ConstraintSW *c = body->get_constraint_map()[0].constraint;
		c->detach_bodies();
		// The loop ends only on an empty map, so the constraint is taken out here whatever
		// detach_bodies did to the map.
		body->remove_constraint(c);
	}
	body_owner.free(p_rid);
	memdelete(body);
}

void PhysicsServerSW::_free_area(RID p_rid) {
	AreaSW *area = area_owner.getornull(p_rid);
	area->set_space(nullptr);
	while (area->get_shape_count()) {
		area->remove_shape(0);
	}
	area_owner.free(p_rid);
	memdelete(area);
}

void PhysicsServerSW::_free_space(RID p_rid) {
	SpaceSW *space = space_owner.getornull(p_rid);
	// Walks a list of its own, because set_space(nullptr) changes the space's set of objects
	// during the loop.
	const Vector<CollisionObjectSW *> objects = space->get_objects_in_handle_order();
	for (int i = 0; i < objects.size(); i++) {
		if (objects[i]->get_space() == space) {
			objects[i]->set_space(nullptr);
		}
	}
	active_spaces.erase(space);
	free(space->get_default_area()->get_self());
	// At shutdown the bodies go first, the space's own static body among
	// them: freed once only.
	if (body_owner.owns(space->get_static_global_body())) {
		free(space->get_static_global_body());
	}
	// The handle dies at once even in a flush, and only the memory waits. flush_queries looks
	// spaces up by handle, so it skips this one from now on.
	space_owner.free(p_rid);
	if (flushing_queries) {
		spaces_freed_in_flush.push_back(space);
	} else {
		memdelete(space);
	}
}

void PhysicsServerSW::free(RID p_rid) {
	// Queued shape changes are applied before anything is deleted, while the objects in the queue
	// still exist.
	_update_shapes();
	switch (p_rid.get_kind()) {
		case PHYSICS_RID_SHAPE:
			if (shape_owner.owns(p_rid)) {
				_free_shape(p_rid);
				return;
			}
			break;
		case PHYSICS_RID_SPACE:
			if (space_owner.owns(p_rid)) {
				_free_space(p_rid);
				return;
			}
			break;
		case PHYSICS_RID_AREA:
			if (area_owner.owns(p_rid)) {
				_free_area(p_rid);
				return;
			}
			break;
		case PHYSICS_RID_BODY:
			if (body_owner.owns(p_rid)) {
				_free_body(p_rid);
				return;
			}
			break;
		case PHYSICS_RID_JOINT:
			if (joint_owner.owns(p_rid)) {
				JointSW *joint = joint_owner.getornull(p_rid);
				// The bodies must let go of the joint before its memory goes, or their constraint
				// maps would lead to it.
				joint->detach_bodies();
				joint_owner.free(p_rid);
				memdelete(joint);
				return;
			}
			break;
		default:
			break;
	}
	// Reached by a kind outside the five and by a handle its own table does not hold, such as one
	// freed twice.
	FAIL_NOW();
}

void PhysicsServerSW::_update_shapes() {
	while (pending_shape_update_list.first()) {
		SelfList<CollisionObjectSW> *entry = pending_shape_update_list.first();
		// Unlinked before the call, so that _shape_changed can queue the same object again; the
		// loop then picks it up in this same drain.
		pending_shape_update_list.remove(entry);
		entry->self()->_shape_changed();
	}
}

// Life and steps.

void PhysicsServerSW::set_active(bool p_active) {
	// While inactive, step() and flush_queries() both return at once, leaving queued shape changes
	// and sync_access as they are.
	active = p_active;
}

void PhysicsServerSW::init() {
	sync_access = true;
	iterations = DEFAULT_ITERATIONS;
	// The null checks let init() run again without leaking the objects of an earlier call.
	if (!stepper) {
		stepper = memnew(StepSW);
	}
	if (!direct_state) {
		direct_state = memnew(PhysicsDirectBodyStateSW);
	}
}

void PhysicsServerSW::step(real_t p_step) {
	if (!active) {
		return;
	}
	_update_shapes();
	sync_access = false;
	// A step of zero, negative or non-finite length would divide by it or
	// run time backwards: skipped whole.
	if (!(p_step > 0) || !std::isfinite(p_step) || !stepper) {
		return;
	}
	// The shared body state carries the step's length to the callbacks that read it after the
	// step.
	direct_state->step = p_step;
	int islands = 0;
	int awake = 0;
	int pairs = 0;
	for (const Set<SpaceSW *, SpaceSWHandleOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		stepper->step(E->get(), p_step, iterations);
		islands += E->get()->get_island_count();
		awake += E->get()->get_active_objects();
		pairs += E->get()->get_collision_pairs();
	}
	// Stored after the loop, so no reader sees a partial sum; a skipped step leaves the earlier
	// figures standing.
	island_count.store(islands, std::memory_order_relaxed);
	active_objects.store(awake, std::memory_order_relaxed);
	collision_pairs.store(pairs, std::memory_order_relaxed);
}

// Nothing to wait for: step() has done its work by the time it returns.
void PhysicsServerSW::sync() {
}

void PhysicsServerSW::flush_queries() {
	if (!active) {
		return;
	}
	// Opened before the callbacks run, so that they can ask for direct states.
	sync_access = true;
	// From here _free_space defers its deletes and _is_flushing_in refuses changes.
	flushing_queries = true;
	const uint64_t time_beg = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;

	// A callback may free a space: walk a copy of the handles and look each
	// up again.
	Vector<RID> spaces;
	for (const Set<SpaceSW *, SpaceSWHandleOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		spaces.push_back(E->get()->get_self());
	}
	for (int i = 0; i < spaces.size(); i++) {
		// With spaces A and B active, a callback of A that frees B makes this lookup null for B;
		// B's memory goes in the loop below. A space activated by a callback is not in the copy
		// and waits for the next flush.
		SpaceSW *space = space_owner.getornull(spaces[i]);
		if (space) {
			space->call_queries();
		}
	}
	for (int i = 0; i < spaces_freed_in_flush.size(); i++) {
		memdelete(spaces_freed_in_flush[i]);
	}
	spaces_freed_in_flush.clear();

	flushing_queries = false;
	_send_profiling_data(time_beg);
}

void PhysicsServerSW::_send_profiling_data(uint64_t p_flush_start_usec) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || !debugger->is_profiling() || !OS::get_singleton()) {
		return;
	}
	// Indexed by SpaceSW::ElapsedTime, so the names must keep that enum's order.
	static const char *time_name[SpaceSW::ELAPSED_TIME_MAX] = {
		"integrate_forces",
		"generate_islands",
		"setup_constraints",
		"solve_constraints",
		"integrate_velocities",
	};
	uint64_t total_time[SpaceSW::ELAPSED_TIME_MAX] = {};
	for (const Set<SpaceSW *, SpaceSWHandleOrder>::Element *E = active_spaces.front(); E; E = E->next()) {
		for (int i = 0; i < SpaceSW::ELAPSED_TIME_MAX; i++) {
			total_time[i] += E->get()->get_elapsed_time(SpaceSW::ElapsedTime(i));
		}
	}
	Array values;
	FAIL_IF(values.resize(SpaceSW::ELAPSED_TIME_MAX * 2) != OK);
	for (int i = 0; i < SpaceSW::ELAPSED_TIME_MAX; i++) {
		values[i * 2 + 0] = time_name[i];
		// Microseconds to seconds: 2500 becomes 0.0025. Names and times alternate, so phase 1 sits
		// at indices 2 and 3.
		values[i * 2 + 1] = total_time[i] * 0.000001;
	}
	values.push_back("flush_queries");
	values.push_back((OS::get_singleton()->get_ticks_usec() - p_flush_start_usec) * 0.000001);
	debugger->add_profiling_frame_data("physics", values);
}

void PhysicsServerSW::finish() {
	// Everything still alive goes with the server, each kind before what it
	// points at: bodies, spaces (with their default areas and static
	// bodies), the other areas, shapes.
	RID_OwnerBase *owners[] = { &joint_owner, &body_owner, &space_owner, &area_owner, &shape_owner };
	// The bound is the length of the owners array and must change with it.
	for (int i = 0; i < 5; i++) {
		List<RID> owned;
		owners[i]->get_owned_list(&owned);
		for (const List<RID>::Element *E = owned.front(); E; E = E->next()) {
			// Freeing a space frees its default area and static body too.
			if (joint_owner.owns(E->get()) || body_owner.owns(E->get()) || space_owner.owns(E->get()) || area_owner.owns(E->get()) || shape_owner.owns(E->get())) {
				free(E->get());
			}
		}
	}
	active_spaces.clear();
	if (stepper) {
		memdelete(stepper);
		// Nulled so that the destructor does not delete it again and a later init() makes a new
		// one.
		stepper = nullptr;
	}
	if (direct_state) {
		memdelete(direct_state);
		direct_state = nullptr;
	}
}

bool PhysicsServerSW::is_flushing_queries() const {
	return flushing_queries;
}

int PhysicsServerSW::get_process_info(ProcessInfo p_info) {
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

// The kind given to a table is the one free() switches on, so the two must agree.
PhysicsServerSW::PhysicsServerSW()
    : shape_owner(PHYSICS_RID_SHAPE),
      space_owner(PHYSICS_RID_SPACE),
      area_owner(PHYSICS_RID_AREA),
      body_owner(PHYSICS_RID_BODY),
      joint_owner(PHYSICS_RID_JOINT) {
	singleton = this;
	// Chosen here, before this server can make its first space.
	BroadPhaseSW::create_func = BroadPhaseOctree::_create;
}

PhysicsServerSW::~PhysicsServerSW() {
	// Still set only when finish() did not run after init().
	if (stepper) {
		memdelete(stepper);
	}
	if (direct_state) {
		memdelete(direct_state);
	}
	// The entries belong to collision objects; left linked, they would point into a list that is
	// gone.
	pending_shape_update_list.unlink_all_reported();
	// A server constructed later may have taken the pointer over, and it must keep it.
	if (singleton == this) {
		singleton = nullptr;
	}
}
