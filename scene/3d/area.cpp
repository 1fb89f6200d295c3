/*
 * Turns the physics server's shape pair reports into enter and exit signals, and mirrors the
 * area's settings to the server. Reports for bodies and for areas arrive by separate callbacks and
 * share one path, _inout, which keeps a record per object id: a pair count, the pairs, and whether
 * the node is in the tree. While a record exists, the node's own tree signals announce it or take
 * it back without a server report. Signal handlers may free either side, so code that goes on
 * after a signal checks first, and the locked flag holds off clearing during a report.
 */
#include "scene/3d/area.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/scene_string_names.h"
#include "servers/audio_server.h"
#include "servers/physics_server.h"

// Layers and masks are 32-bit words: bit numbers are taken modulo 32.
static const int AREA_LAYER_BITS = 32;

// The names that differ between watching bodies and watching areas, so that one set of functions
// serves both. Signals and methods are reached by these strings, so each must match a name
// registered in _bind_methods.
struct Area::MonitorKind {
	const char *entered;
	const char *exited;
	const char *shape_entered;
	const char *shape_exited;
	const char *enter_tree_method;
	const char *exit_tree_method;
	// Reports of objects that are not nodes (gone, or never nodes) still
	// give the shape signals for areas; for bodies they only count.
	bool shape_signals_without_node;
};

// Filled by position: the first six fields are all strings, so reordering them in the struct would
// mix up signals without a compile error.
const Area::MonitorKind Area::BODY_KIND = { "body_entered", "body_exited", "body_shape_entered", "body_shape_exited", "_body_enter_tree", "_body_exit_tree", false };
const Area::MonitorKind Area::AREA_KIND = { "area_entered", "area_exited", "area_shape_entered", "area_shape_exited", "_area_enter_tree", "_area_exit_tree", true };

// Makes the server area before the base class is constructed, which is why it is a free function
// and uses no member. Without a server the area gets an empty RID.
static RID _area_create() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->area_create() : RID();
}

// Creates the server area first, then sends the values that have to be set on it.
Area::Area() :
		CollisionObject(_area_create(), true) {
	// A new server area has every other value already.
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY, gravity);
		ps->area_set_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vec);
	}
	// Both go through the setters so that the server is told. The setters return early when the
	// flag already has the value, so a field that started as true would leave the callbacks
	// unregistered here.
	set_monitoring(true);
	set_monitorable(true);
}

Area::~Area() {
}

// The mode is cast by number, so SpaceOverride and the server's AreaSpaceOverrideMode must keep
// the same values in the same order.
void Area::set_space_override_mode(SpaceOverride p_mode) {
	space_override = p_mode;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->area_set_space_override_mode(get_rid(), PhysicsServer::AreaSpaceOverrideMode(p_mode));
	}
}

// Shared by the parameter setters below. Without a server nothing is sent, but the caller has
// stored its field already, so the getters still answer.
static void _area_send_param(RID p_area, PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->area_set_param(p_area, p_param, p_value);
	}
}

void Area::set_gravity_is_point(bool p_enabled) {
	gravity_is_point = p_enabled;
	_area_send_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT, p_enabled);
}

void Area::set_gravity_distance_scale(real_t p_scale) {
	gravity_distance_scale = p_scale;
	_area_send_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE, p_scale);
}

void Area::set_gravity_vector(const Vector3 &p_vec) {
	gravity_vec = p_vec;
	_area_send_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, p_vec);
}

void Area::set_gravity(real_t p_gravity) {
	gravity = p_gravity;
	_area_send_param(get_rid(), PhysicsServer::AREA_PARAM_GRAVITY, p_gravity);
}

void Area::set_angular_damp(real_t p_angular_damp) {
	angular_damp = p_angular_damp;
	_area_send_param(get_rid(), PhysicsServer::AREA_PARAM_ANGULAR_DAMP, p_angular_damp);
}

void Area::set_linear_damp(real_t p_linear_damp) {
	linear_damp = p_linear_damp;
	_area_send_param(get_rid(), PhysicsServer::AREA_PARAM_LINEAR_DAMP, p_linear_damp);
}

void Area::set_priority(real_t p_priority) {
	// Stored as an integer: a value with none (no number, or past what an
	// integer holds) would make one up.
	FAIL_IF(!(p_priority > -2147483648.0 && p_priority < 2147483648.0));
	priority = int(p_priority);
	_area_send_param(get_rid(), PhysicsServer::AREA_PARAM_PRIORITY, p_priority);
}

void Area::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->area_set_collision_mask(get_rid(), p_mask);
	}
}

void Area::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->area_set_collision_layer(get_rid(), p_layer);
	}
}

// The cast to unsigned comes before the modulo, so negative numbers wrap instead of giving a
// negative shift: -1 becomes 4294967295 and picks bit 31, while 33 picks bit 1. The shift thus
// stays below 32, past which it would be undefined.
static uint32_t _area_bit(int p_bit) {
	return uint32_t(1) << (uint32_t(p_bit) % AREA_LAYER_BITS);
}

// Builds the whole word and passes it to set_collision_mask, so the field and the server change
// together. With a mask of 5 (bits 0 and 2), switching bit 1 on gives 7, and switching bit 0 off
// gives 4.
void Area::set_collision_mask_bit(int p_bit, bool p_value) {
	set_collision_mask(p_value ? (collision_mask | _area_bit(p_bit)) : (collision_mask & ~_area_bit(p_bit)));
}

bool Area::get_collision_mask_bit(int p_bit) const {
	return collision_mask & _area_bit(p_bit);
}

// Works like the mask version, through set_collision_layer.
void Area::set_collision_layer_bit(int p_bit, bool p_value) {
	set_collision_layer(p_value ? (collision_layer | _area_bit(p_bit)) : (collision_layer & ~_area_bit(p_bit)));
}

bool Area::get_collision_layer_bit(int p_bit) const {
	return collision_layer & _area_bit(p_bit);
}

// Monitoring.

void Area::_unlock() {
	// Released before the postponed clearing below: with the flag still set, _clear_monitoring
	// would only postpone itself again. That clearing sends signals which may free the area, so
	// callers return right after this function.
	locked = false;
	if (clear_pending) {
		clear_pending = false;
		// Asked again because a handler may have put the area back into the tree since the
		// clearing was requested; in that case the records are kept.
		if (!monitoring || !is_inside_tree()) {
			_clear_monitoring();
		}
	}
}

// Handles one report about one pair of shapes. For a body with two shapes, the first pair makes
// the record, connects the tree signals and sends the entered signal, then the shape signal (rc
// 1); the second sends only the shape signal (rc 2). On the way out the first removal sends only
// its shape signal (rc 1), and the second disconnects, sends the exited signal and the shape
// signal, and erases the record.
void Area::_inout(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map, int p_status, int p_instance, int p_other_shape, int p_self_shape) {
	// Any status other than AREA_BODY_ADDED is treated as a removal. Both kinds of report are
	// compared with this one constant.
	const bool added = p_status == PhysicsServer::AREA_BODY_ADDED;
	// The server hands over 32 bits: widened with the sign.
	const ObjectID objid = ObjectID(int64_t(p_instance));
	Object *obj = ObjectDB::get_instance(objid);
	Node *node = Object::cast_to<Node>(obj);

	// Searched by id and not by pointer, so a removal still finds its record after the object is
	// gone. Removals that arrive after _clear_map has emptied the map find none and end here.
	Map<ObjectID, ObjectState>::Element *E = r_map.find(objid);
	if (!added && !E) {
		return; // Left before this area knew it; nothing to tell.
	}

	// A handler may free this area or the other node: after every signal
	// both are asked. The record itself stays, since nothing erases records
	// while the area is locked.
	const Object::CallOutScope scope(this);
	const Object::CallOutScope other_scope(obj);
	// Until _unlock, set_monitoring and set_monitorable refuse to run and _clear_monitoring only
	// marks itself pending, which keeps E valid across the signals below.
	locked = true;
	if (added) {
		if (!E) {
			E = r_map.insert(objid, ObjectState());
			// Without a node there are no tree signals to connect and no pair to keep, so the
			// count alone tells when the last pair has left.
			if (!node) {
				E->get().rc = 1;
				if (p_kind.shape_signals_without_node) {
					emit_signal(p_kind.shape_entered, objid, (Object *)nullptr, p_other_shape, p_self_shape);
					// Returns without _unlock, here and after the other signals: the area is gone,
					// and writing its flag would touch freed memory.
					if (scope.freed()) {
						return;
					}
				}
				_unlock();
				return;
			}
			// A node outside the tree is recorded silently; its signals wait until _enter_tree_of
			// runs.
			E->get().in_tree = node->is_inside_tree();
			// The id is bound to the connection, not the pointer, because the receiving methods
			// look up both the node and its record by id.
			node->connect(SceneStringNames::get_singleton()->tree_entered, this, p_kind.enter_tree_method, make_binds(objid));
			node->connect(SceneStringNames::get_singleton()->tree_exiting, this, p_kind.exit_tree_method, make_binds(objid));
			if (E->get().in_tree) {
				emit_signal(p_kind.entered, node);
				if (scope.freed()) {
					return;
				}
				// The record is still needed for the count, but the pointer is dead, so whatever
				// follows must not use it.
				if (other_scope.freed()) {
					node = nullptr;
				}
			}
			E->get().rc++;
		} else {
			E->get().rc++;
			if (!node) {
				// A record can outlast its node. If it is still marked as in the tree, the shape
				// signal goes out for a body as well, with null in place of the node.
				if (p_kind.shape_signals_without_node || E->get().in_tree) {
					emit_signal(p_kind.shape_entered, objid, (Object *)nullptr, p_other_shape, p_self_shape);
					if (scope.freed()) {
						return;
					}
				}
				_unlock();
				return;
			}
		}
		// Stored only after the entered signal. If a handler of that signal takes the node out of
		// the tree, _exit_tree_of finds no pair yet and sends no shape exit for a shape entry that
		// was never announced.
		E->get().shapes.insert(ShapePair(p_other_shape, p_self_shape));
		// Read again from the record, since the entered handler may have changed the node's place
		// in the tree.
		if (E->get().in_tree) {
			emit_signal(p_kind.shape_entered, objid, node, p_other_shape, p_self_shape);
			if (scope.freed()) {
				return;
			}
		}
		_unlock();
		return;
	}

	// Counts pairs, not objects: the object has left only when its last pair has.
	E->get().rc--;
	const bool last = E->get().rc <= 0;
	if (!node) {
		if (p_kind.shape_signals_without_node) {
			emit_signal(p_kind.shape_exited, objid, obj, p_other_shape, p_self_shape);
			if (scope.freed()) {
				return;
			}
		}
		if (last) {
			r_map.erase(objid);
		}
		_unlock();
		return;
	}
	// Dropped before any signal, so that a handler which takes the node out of the tree does not
	// make _exit_tree_of report this pair a second time.
	E->get().shapes.erase(ShapePair(p_other_shape, p_self_shape));
	if (last) {
		// Disconnected before the exited signal; otherwise a handler that removes the node from
		// the tree would bring the same signal again through _exit_tree_of.
		node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, p_kind.enter_tree_method);
		node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, p_kind.exit_tree_method);
		if (E->get().in_tree) {
			emit_signal(p_kind.exited, obj);
			if (scope.freed()) {
				return;
			}
			if (other_scope.freed()) {
				// The shape signal below still goes out, with the id and a null object.
				obj = nullptr;
			}
		}
	}
	// A node outside the tree had its exit signals when it left, so here its pair goes silently.
	if (E->get().in_tree) {
		emit_signal(p_kind.shape_exited, objid, obj, p_other_shape, p_self_shape);
		if (scope.freed()) {
			return;
		}
	}
	if (last) {
		// Erased only after the signals, because E is read up to this point.
		r_map.erase(objid);
	}
	_unlock();
}

// Runs when a node with a record enters the tree: announces the object, then each pair it already
// has. The guards refuse a node that is gone, has no record or is already marked as inside, so
// nothing is announced twice.
void Area::_enter_tree_of(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map, ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_IF(!node);
	Map<ObjectID, ObjectState>::Element *E = r_map.find(p_id);
	FAIL_IF(!E);
	FAIL_IF(E->get().in_tree);
	// Set before the signals, so overlaps_body and overlaps_area already answer true in a handler.
	E->get().in_tree = true;
	// A copy: a handler may stop monitoring or free this area, which empties
	// the records under the walk.
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	const Object::CallOutScope other_scope(node);
	emit_signal(p_kind.entered, node);
	for (int i = 0; i < shapes.size(); i++) {
		// Tested before each shape signal, so it also covers the entered signal just above the
		// loop.
		if (scope.freed() || other_scope.freed()) {
			return;
		}
		emit_signal(p_kind.shape_entered, p_id, node, shapes[i].other_shape, shapes[i].self_shape);
	}
}

// The reverse of _enter_tree_of. The record, its count and its pairs stay, since the server has
// not reported the pairs as gone: if the node comes back first, the same pairs are announced
// again, and if the removals come first, _inout drops them without signals.
void Area::_exit_tree_of(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map, ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_IF(!node);
	Map<ObjectID, ObjectState>::Element *E = r_map.find(p_id);
	FAIL_IF(!E);
	FAIL_IF(!E->get().in_tree);
	E->get().in_tree = false;
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	const Object::CallOutScope other_scope(node);
	emit_signal(p_kind.exited, node);
	for (int i = 0; i < shapes.size(); i++) {
		if (scope.freed() || other_scope.freed()) {
			return;
		}
		emit_signal(p_kind.shape_exited, p_id, node, shapes[i].other_shape, shapes[i].self_shape);
	}
}

// Called by the server under the name registered in set_monitoring. The object is identified by
// its instance id; the RID is not used.
void Area::_body_inout(int p_status, const RID &p_body, int p_instance, int p_body_shape, int p_area_shape) {
	_inout(BODY_KIND, body_map, p_status, p_instance, p_body_shape, p_area_shape);
}

void Area::_area_inout(int p_status, const RID &p_area, int p_instance, int p_area_shape, int p_self_shape) {
	_inout(AREA_KIND, area_map, p_status, p_instance, p_area_shape, p_self_shape);
}

// Target of the tree_entered connection made in _inout, with the bound id as its argument. The
// three methods after it serve the other tree signal and the areas in the same way.
void Area::_body_enter_tree(ObjectID p_id) {
	_enter_tree_of(BODY_KIND, body_map, p_id);
}

void Area::_body_exit_tree(ObjectID p_id) {
	_exit_tree_of(BODY_KIND, body_map, p_id);
}

void Area::_area_enter_tree(ObjectID p_id) {
	_enter_tree_of(AREA_KIND, area_map, p_id);
}

void Area::_area_exit_tree(ObjectID p_id) {
	_exit_tree_of(AREA_KIND, area_map, p_id);
}

// Ends all overlaps of one kind at once, disconnecting each live node and sending its exit
// signals. Here the shape signals come before the exited signal, while _inout and _exit_tree_of
// send the exited signal first.
void Area::_clear_map(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map) {
	// Emptied before any signal goes out: a handler asking for the
	// overlaps gets none.
	const Map<ObjectID, ObjectState> taken = r_map;
	r_map.clear();
	const Object::CallOutScope scope(this);
	for (const Map<ObjectID, ObjectState>::Element *E = taken.front(); E; E = E->next()) {
		Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
		if (!node) {
			continue; // Gone or never a node: dropped without a signal.
		}
		const Object::CallOutScope other_scope(node);
		// Done for nodes outside the tree too, since _inout connected them just the same; a
		// connection left behind would call back for a record that no longer exists.
		node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, p_kind.enter_tree_method);
		node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, p_kind.exit_tree_method);
		// This node's exit was announced when it left the tree, or its entry never was.
		if (!E->get().in_tree) {
			continue;
		}
		for (int i = 0; i < E->get().shapes.size() && !other_scope.freed(); i++) {
			emit_signal(p_kind.shape_exited, E->key(), node, E->get().shapes[i].other_shape, E->get().shapes[i].self_shape);
			// The walk itself runs over a local copy, but the next emit_signal needs the area to
			// exist.
			if (scope.freed()) {
				return;
			}
		}
		if (!other_scope.freed()) {
			emit_signal(p_kind.exited, node);
			if (scope.freed()) {
				return;
			}
		}
	}
}

// Drops the records of both kinds, or leaves that to _unlock while a report is running.
void Area::_clear_monitoring() {
	if (locked) {
		// Asked from a handler of this area's own report (the area leaving
		// the tree): done when the report ends, so no record goes stale.
		clear_pending = true;
		return;
	}
	const Object::CallOutScope scope(this);
	_clear_map(BODY_KIND, body_map);
	// The body handlers may have freed the area, and area_map with it.
	if (!scope.freed()) {
		_clear_map(AREA_KIND, area_map);
	}
}

// Leaving the tree ends the overlaps but does not change the monitoring flag or the server
// callbacks.
void Area::_notification(int p_what) {
	if (p_what == NOTIFICATION_EXIT_TREE) {
		_clear_monitoring();
	}
}

// Refused during a report, because switching off would empty the records that _inout is working
// on. An unchanged value does nothing, so the callbacks are not registered again.
void Area::set_monitoring(bool p_enable) {
	FAIL_IF(locked);
	if (p_enable == monitoring) {
		return;
	}
	monitoring = p_enable;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (monitoring) {
		if (ps) {
			ps->area_set_monitor_callback(get_rid(), this, SceneStringNames::get_singleton()->_body_inout);
			ps->area_set_area_monitor_callback(get_rid(), this, SceneStringNames::get_singleton()->_area_inout);
		}
	} else {
		if (ps) {
			// A null receiver takes the callback away. This and the flag come before the clearing,
			// so handlers of the exit signals already see monitoring as off.
			ps->area_set_monitor_callback(get_rid(), nullptr, StringName());
			ps->area_set_area_monitor_callback(get_rid(), nullptr, StringName());
		}
		_clear_monitoring();
	}
}

// Refused during a report of this area and, inside the tree, while the server is flushing its
// queries. That test comes before the comparison, so even an unchanged value is refused then.
void Area::set_monitorable(bool p_enable) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (locked || (is_inside_tree() && ps && ps->is_flushing_queries())) {
		FAIL_NOW();
	}
	if (p_enable == monitorable) {
		return;
	}
	monitorable = p_enable;
	if (ps) {
		ps->area_set_monitorable(get_rid(), monitorable);
	}
}

// Resolves each recorded id and skips objects that are gone. Records of nodes outside the tree are
// included here, whereas overlaps_body and overlaps_area count only those marked as inside.
Array Area::_get_overlapping(const Map<ObjectID, ObjectState> &p_map) const {
	Array ret;
	for (const Map<ObjectID, ObjectState>::Element *E = p_map.front(); E; E = E->next()) {
		if (Object *obj = ObjectDB::get_instance(E->key())) {
			ret.push_back(obj);
		}
	}
	return ret;
}

// With monitoring off this reports an error and gives an empty array.
Array Area::get_overlapping_bodies() const {
	FAIL_IF_V(!monitoring, Array());
	return _get_overlapping(body_map);
}

Array Area::get_overlapping_areas() const {
	FAIL_IF_V(!monitoring, Array());
	return _get_overlapping(area_map);
}

// Needs no monitoring test: switching monitoring off empties the map, so the answer is then false.
// A null body gives false as well.
bool Area::overlaps_body(Node *p_body) const {
	FAIL_NULL_V(p_body, false);
	const Map<ObjectID, ObjectState>::Element *E = body_map.find(p_body->get_instance_id());
	return E && E->get().in_tree;
}

bool Area::overlaps_area(Node *p_area) const {
	FAIL_NULL_V(p_area, false);
	const Map<ObjectID, ObjectState>::Element *E = area_map.find(p_area->get_instance_id());
	return E && E->get().in_tree;
}

// Gives the name back if a bus has it, and "Master" otherwise or without an audio server. With the
// buses Master and Music, asking for Cave gives Master. The stored setting is not changed.
StringName Area::_existing_bus(const StringName &p_bus) const {
	AudioServer *audio = AudioServer::get_singleton();
	for (int i = 0; audio && i < audio->get_bus_count(); i++) {
		if (audio->get_bus_name(i) == String(p_bus)) {
			return p_bus;
		}
	}
	return "Master";
}

// Offers the current buses as choices for the two bus name properties and leaves other properties
// alone. Buses Master and Music give the hint "Master,Music".
void Area::_validate_property(PropertyInfo &property) const {
	if (property.name != "audio_bus_name" && property.name != "reverb_bus_name") {
		return;
	}
	String options;
	AudioServer *audio = AudioServer::get_singleton();
	for (int i = 0; audio && i < audio->get_bus_count(); i++) {
		if (i > 0) {
			options += ",";
		}
		options += audio->get_bus_name(i);
	}
	property.hint_string = options;
}

void Area::_bind_methods() {
	// These four, and _body_inout and _area_inout further down, are bound because signals and the
	// server call them by name. A renamed method must also change in BODY_KIND, AREA_KIND or the
	// scene string names.
	ClassDB::bind_method("_body_enter_tree", &Area::_body_enter_tree);
	ClassDB::bind_method("_body_exit_tree", &Area::_body_exit_tree);
	ClassDB::bind_method("_area_enter_tree", &Area::_area_enter_tree);
	ClassDB::bind_method("_area_exit_tree", &Area::_area_exit_tree);

	ClassDB::bind_method("set_space_override_mode", &Area::set_space_override_mode);
	ClassDB::bind_method("get_space_override_mode", &Area::get_space_override_mode);
	ClassDB::bind_method("set_gravity_is_point", &Area::set_gravity_is_point);
	ClassDB::bind_method("is_gravity_a_point", &Area::is_gravity_a_point);
	ClassDB::bind_method("set_gravity_distance_scale", &Area::set_gravity_distance_scale);
	ClassDB::bind_method("get_gravity_distance_scale", &Area::get_gravity_distance_scale);
	ClassDB::bind_method("set_gravity_vector", &Area::set_gravity_vector);
	ClassDB::bind_method("get_gravity_vector", &Area::get_gravity_vector);
	ClassDB::bind_method("set_gravity", &Area::set_gravity);
	ClassDB::bind_method("get_gravity", &Area::get_gravity);
	ClassDB::bind_method("set_angular_damp", &Area::set_angular_damp);
	ClassDB::bind_method("get_angular_damp", &Area::get_angular_damp);
	ClassDB::bind_method("set_linear_damp", &Area::set_linear_damp);
	ClassDB::bind_method("get_linear_damp", &Area::get_linear_damp);
	ClassDB::bind_method("set_priority", &Area::set_priority);
	ClassDB::bind_method("get_priority", &Area::get_priority);
	ClassDB::bind_method("set_collision_mask", &Area::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &Area::get_collision_mask);
	ClassDB::bind_method("set_collision_layer", &Area::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &Area::get_collision_layer);
	ClassDB::bind_method("set_collision_mask_bit", &Area::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &Area::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &Area::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &Area::get_collision_layer_bit);
	ClassDB::bind_method("set_monitorable", &Area::set_monitorable);
	ClassDB::bind_method("is_monitorable", &Area::is_monitorable);
	ClassDB::bind_method("set_monitoring", &Area::set_monitoring);
	ClassDB::bind_method("is_monitoring", &Area::is_monitoring);
	ClassDB::bind_method("get_overlapping_bodies", &Area::get_overlapping_bodies);
	ClassDB::bind_method("get_overlapping_areas", &Area::get_overlapping_areas);
	ClassDB::bind_method("overlaps_body", &Area::overlaps_body);
	ClassDB::bind_method("overlaps_area", &Area::overlaps_area);
	ClassDB::bind_method("_body_inout", &Area::_body_inout);
	ClassDB::bind_method("_area_inout", &Area::_area_inout);
	ClassDB::bind_method("set_audio_bus_override", &Area::set_audio_bus_override);
	ClassDB::bind_method("is_overriding_audio_bus", &Area::is_overriding_audio_bus);
	ClassDB::bind_method("set_audio_bus", &Area::set_audio_bus);
	ClassDB::bind_method("get_audio_bus", &Area::get_audio_bus);
	ClassDB::bind_method("set_use_reverb_bus", &Area::set_use_reverb_bus);
	ClassDB::bind_method("is_using_reverb_bus", &Area::is_using_reverb_bus);
	ClassDB::bind_method("set_reverb_bus", &Area::set_reverb_bus);
	ClassDB::bind_method("get_reverb_bus", &Area::get_reverb_bus);
	ClassDB::bind_method("set_reverb_amount", &Area::set_reverb_amount);
	ClassDB::bind_method("get_reverb_amount", &Area::get_reverb_amount);
	ClassDB::bind_method("set_reverb_uniformity", &Area::set_reverb_uniformity);
	ClassDB::bind_method("get_reverb_uniformity", &Area::get_reverb_uniformity);

	// The signal names must match the strings in BODY_KIND and AREA_KIND. Shape signals carry the
	// id beside the object because the object can be null when it is already gone.
	ADD_SIGNAL(MethodInfo("body_shape_entered", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ADD_SIGNAL(MethodInfo("body_shape_exited", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ADD_SIGNAL(MethodInfo("body_entered", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("body_exited", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("area_shape_entered", PropertyInfo(Variant::INT, "area_id"), PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area"), PropertyInfo(Variant::INT, "area_shape"), PropertyInfo(Variant::INT, "self_shape")));
	ADD_SIGNAL(MethodInfo("area_shape_exited", PropertyInfo(Variant::INT, "area_id"), PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area"), PropertyInfo(Variant::INT, "area_shape"), PropertyInfo(Variant::INT, "self_shape")));
	ADD_SIGNAL(MethodInfo("area_entered", PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area")));
	ADD_SIGNAL(MethodInfo("area_exited", PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area")));

	// The choices stand in the same order as the constants bound at the end of this function.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "space_override", PROPERTY_HINT_ENUM, "Disabled,Combine,Combine-Replace,Replace,Replace-Combine"), "set_space_override_mode", "get_space_override_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gravity_point"), "set_gravity_is_point", "is_gravity_a_point");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_distance_scale", PROPERTY_HINT_EXP_RANGE, "0,1024,0.001,or_greater"), "set_gravity_distance_scale", "get_gravity_distance_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "gravity_vec"), "set_gravity_vector", "get_gravity_vector");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_gravity", "get_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "0,1024,0.001"), "set_linear_damp", "get_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "0,1024,0.001"), "set_angular_damp", "get_angular_damp");
	// The range is a hint for the editor; set_priority itself accepts values beyond it.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,128,1"), "set_priority", "get_priority");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitoring"), "set_monitoring", "is_monitoring");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitorable"), "set_monitorable", "is_monitorable");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Audio Bus", "audio_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_bus_override"), "set_audio_bus_override", "is_overriding_audio_bus");
	// The list of choices comes from _validate_property, which finds this property and
	// reverb_bus_name by their names; renaming either one here means changing it there.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "audio_bus_name", PROPERTY_HINT_ENUM, ""), "set_audio_bus", "get_audio_bus");
	ADD_GROUP("Reverb Bus", "reverb_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "reverb_bus_enable"), "set_use_reverb_bus", "is_using_reverb_bus");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "reverb_bus_name", PROPERTY_HINT_ENUM, ""), "set_reverb_bus", "get_reverb_bus");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "reverb_bus_amount", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_reverb_amount", "get_reverb_amount");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "reverb_bus_uniformity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_reverb_uniformity", "get_reverb_uniformity");

	BIND_CONSTANT(SPACE_OVERRIDE_DISABLED);
	BIND_CONSTANT(SPACE_OVERRIDE_COMBINE);
	BIND_CONSTANT(SPACE_OVERRIDE_COMBINE_REPLACE);
	BIND_CONSTANT(SPACE_OVERRIDE_REPLACE);
	BIND_CONSTANT(SPACE_OVERRIDE_REPLACE_COMBINE);
}
