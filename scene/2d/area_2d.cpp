/*
 * Passes an area's settings to the 2D physics server and turns the server's overlap reports into
 * enter and exit signals. set_monitoring registers two callbacks; both lead to _inout, which
 * counts a node's overlapping shape pairs in body_map or area_map and emits signals while that
 * node is inside the tree. The first pair also connects the node's tree signals, so _enter_tree_of
 * and _exit_tree_of can report it as it comes and goes during the overlap. Handlers run in the
 * middle of this and may free the area, so a CallOutScope is checked after a signal before members
 * are touched again.
 */
#include "scene/2d/area_2d.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/scene_string_names.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"

#include <cmath>

// Layers and masks are 32-bit words: bit numbers run from 0 to 31.
static const int AREA_LAYER_BITS = 32;

// These strings are looked up at run time: the signal names must match the ADD_SIGNAL lines and
// the method names the bind_method lines in _bind_methods, and the compiler checks neither.
struct Area2D::MonitorKind {
	const char *entered;
	const char *exited;
	const char *shape_entered;
	const char *shape_exited;
	const char *enter_tree_method;
	const char *exit_tree_method;
};

// Filled by position in the order of the struct's fields, which share one type, so two swapped
// names would still compile and send the wrong signal.
const Area2D::MonitorKind Area2D::BODY_KIND = { "body_entered", "body_exited", "body_shape_entered", "body_shape_exited", "_body_enter_tree", "_body_exit_tree" };
const Area2D::MonitorKind Area2D::AREA_KIND = { "area_entered", "area_exited", "area_shape_entered", "area_shape_exited", "_area_enter_tree", "_area_exit_tree" };

Area2D::Area2D() :
		CollisionObject2D(Physics2DServer::get_singleton()->area_create(), true) {
	// A new server area has every other value already.
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY, gravity);
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vec);
	// Both members start as false in the class, so these calls get past the unchanged-value test
	// and reach the server. With a default of true, set_monitoring would return early and register
	// no callbacks.
	set_monitoring(true);
	set_monitorable(true);
}

Area2D::~Area2D() {
}

// The cast carries the number over unchanged, so SpaceOverride and the server's
// AreaSpaceOverrideMode have to give the same modes the same values.
void Area2D::set_space_override_mode(SpaceOverride p_mode) {
	space_override = p_mode;
	Physics2DServer::get_singleton()->area_set_space_override_mode(get_rid(), Physics2DServer::AreaSpaceOverrideMode(p_mode));
}

// Here and in the setters below, the member is what the getter returns and the server's copy is
// what the simulation uses. Both have to be written together or they drift apart.
void Area2D::set_gravity_is_point(bool p_enabled) {
	gravity_is_point = p_enabled;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT, p_enabled);
}

void Area2D::set_gravity_distance_scale(real_t p_scale) {
	gravity_distance_scale = p_scale;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE, p_scale);
}

void Area2D::set_gravity_vector(const Vector2 &p_vec) {
	gravity_vec = p_vec;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, p_vec);
}

void Area2D::set_gravity(real_t p_gravity) {
	gravity = p_gravity;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_GRAVITY, p_gravity);
}

void Area2D::set_linear_damp(real_t p_linear_damp) {
	linear_damp = p_linear_damp;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_LINEAR_DAMP, p_linear_damp);
}

void Area2D::set_angular_damp(real_t p_angular_damp) {
	angular_damp = p_angular_damp;
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_ANGULAR_DAMP, p_angular_damp);
}

void Area2D::set_priority(real_t p_priority) {
	// NaN and the infinities are refused before either copy changes. For 2.7 the member becomes 2,
	// which get_priority returns, while the server receives 2.7.
	FAIL_IF(!std::isfinite(p_priority));
	// Saturated as the server converts it: a plain conversion of a real past
	// the integers gave the lowest one.
	priority = Math::truncate_to_int(p_priority);
	Physics2DServer::get_singleton()->area_set_param(get_rid(), Physics2DServer::AREA_PARAM_PRIORITY, p_priority);
}

void Area2D::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	Physics2DServer::get_singleton()->area_set_collision_mask(get_rid(), p_mask);
}

void Area2D::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	Physics2DServer::get_singleton()->area_set_collision_layer(get_rid(), p_layer);
}

// Goes through set_collision_mask so that the server hears of the change too. With a mask of 1,
// setting bit 2 gives 1 | 4 = 5, and clearing it again gives 5 & ~4 = 1.
void Area2D::set_collision_mask_bit(int p_bit, bool p_value) {
	FAIL_INDEX(p_bit, AREA_LAYER_BITS);
	// The shifted 1 is unsigned, so bit 31 gives 0x80000000 without running into a sign bit.
	const uint32_t bit = uint32_t(1) << p_bit;
	set_collision_mask(p_value ? (collision_mask | bit) : (collision_mask & ~bit));
}

bool Area2D::get_collision_mask_bit(int p_bit) const {
	FAIL_INDEX_V(p_bit, AREA_LAYER_BITS, false);
	return collision_mask & (uint32_t(1) << p_bit);
}

// Works on the layer word as set_collision_mask_bit does on the mask: a layer of 5 with bit 0
// cleared becomes 5 & ~1 = 4.
void Area2D::set_collision_layer_bit(int p_bit, bool p_value) {
	FAIL_INDEX(p_bit, AREA_LAYER_BITS);
	const uint32_t bit = uint32_t(1) << p_bit;
	set_collision_layer(p_value ? (collision_layer | bit) : (collision_layer & ~bit));
}

bool Area2D::get_collision_layer_bit(int p_bit) const {
	FAIL_INDEX_V(p_bit, AREA_LAYER_BITS, false);
	return collision_layer & (uint32_t(1) << p_bit);
}

// Monitoring.

void Area2D::_inout(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map, int p_status, int p_instance, int p_other_shape, int p_self_shape) {
	// Any status other than AREA_BODY_ADDED is handled as a removal.
	const bool added = p_status == Physics2DServer::AREA_BODY_ADDED;
	// The server hands over 32 bits: widened with the sign.
	const ObjectID objid = ObjectID(int64_t(p_instance));
	Object *obj = ObjectDB::get_instance(objid);
	Node *node = Object::cast_to<Node>(obj);
	// Kept apart from node, which is set to null below when a handler frees it. The later steps
	// still need to know that the record was made for a node.
	const bool is_node = node != nullptr;

	Map<ObjectID, BodyState>::Element *E = r_map.find(objid);
	if (!added && !E) {
		return; // Left before this area knew it; nothing to tell.
	}

	// A handler may free this area or the other node: every step after a
	// signal asks.
	const Object::CallOutScope scope(this);
	const Object::CallOutScope other_scope(obj);
	// set_monitoring and set_monitorable refuse to work while this is set. The returns after
	// scope.freed() leave it alone because the member went away with the area.
	locked = true;
	if (added) {
		if (!E) {
			E = r_map.insert(objid, BodyState());
			if (node) {
				// A node already in the tree is reported at once. One outside it is only recorded,
				// and its tree_entered signal reports it later through _enter_tree_of.
				E->get().in_tree = node->is_inside_tree();
				// The id is bound to the connection because the tree signals do not say which node
				// sent them; the hooks use it to find the record.
				node->connect(SceneStringNames::get_singleton()->tree_entered, this, p_kind.enter_tree_method, make_binds(objid));
				node->connect(SceneStringNames::get_singleton()->tree_exiting, this, p_kind.exit_tree_method, make_binds(objid));
				if (E->get().in_tree) {
					emit_signal(p_kind.entered, node);
					if (scope.freed()) {
						return;
					}
					// A handler that takes this area out of the tree empties the map through
					// _clear_monitoring, which would leave E dangling. With the record gone, this
					// pair is neither counted nor reported.
					E = r_map.find(objid);
					if (!E) {
						locked = false;
						return;
					}
					if (other_scope.freed()) {
						node = nullptr;
					}
				}
			}
		}
		// One count per reported shape pair. A body with two shapes inside a one-shape area
		// arrives as two reports: the count goes to 1 and then 2, the entered signal goes out once
		// and the shape signal twice.
		E->get().ref_count++;
		if (is_node) {
			// Stored before the signal below, and also for a node outside the tree, since
			// _enter_tree_of later announces the pairs it finds here.
			E->get().shapes.insert(ShapePair(p_other_shape, p_self_shape));
		}
		// An object that is not a node has no tree state to wait for, so its pairs are reported
		// right away, with a null node and the id to tell it by.
		if (!is_node || E->get().in_tree) {
			emit_signal(p_kind.shape_entered, objid, node, p_other_shape, p_self_shape);
			if (scope.freed()) {
				return;
			}
		}
	} else {
		// The count alone decides when the record ends. If the object has already been freed, the
		// pair is not erased from shapes, but the count still falls.
		E->get().ref_count--;
		if (node) {
			E->get().shapes.erase(ShapePair(p_other_shape, p_self_shape));
		}
		// Both answers are taken now because the erase below destroys what E points to.
		const bool last = E->get().ref_count == 0;
		const bool tell = !node || E->get().in_tree;
		if (last) {
			// Forgotten before the handlers run: one that frees or takes out
			// this area clears the rest of its records, and this one, already
			// disconnected, is no longer among them to be told again.
			r_map.erase(objid);
		}
		if (last && node) {
			// Disconnected before the exited signal: a handler that removes the node from the tree
			// would otherwise call _exit_tree_of for a record that no longer exists.
			node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, p_kind.enter_tree_method);
			node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, p_kind.exit_tree_method);
			// A node that left the tree earlier was reported by _exit_tree_of at that time, so its
			// last pair ends quietly here.
			if (tell) {
				emit_signal(p_kind.exited, obj);
				if (scope.freed()) {
					return;
				}
				if (other_scope.freed()) {
					// The shape signal below still goes out after a handler freed the node, but
					// with a null object instead of a dangling pointer.
					obj = nullptr;
				}
			}
		}
		if (tell) {
			emit_signal(p_kind.shape_exited, objid, obj, p_other_shape, p_self_shape);
			if (scope.freed()) {
				return;
			}
		}
	}
	locked = false;
}

// Runs on the node's tree_entered signal, for an overlap that the server reported while the node
// was outside the tree or that lasted through an earlier exit. A missing record or one already
// marked as inside is refused, so nothing is announced twice.
void Area2D::_enter_tree_of(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map, ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_NULL(node);
	Map<ObjectID, BodyState>::Element *E = r_map.find(p_id);
	FAIL_NULL(E);
	FAIL_IF(E->get().in_tree);
	// Set before the signals, so a handler that calls overlaps_body or overlaps_area for this node
	// gets true.
	E->get().in_tree = true;
	// A copy: a handler may clear the records under this walk.
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	emit_signal(p_kind.entered, node);
	// The freed test comes before each emit because emitting uses this area; the pairs are a local
	// copy and outlive it.
	for (int i = 0; i < shapes.size() && !scope.freed(); i++) {
		emit_signal(p_kind.shape_entered, p_id, node, shapes[i].body_shape, shapes[i].area_shape);
	}
}

// Runs on tree_exiting and announces the exit of the node and its pairs, although the server has
// not reported the overlap as over.
void Area2D::_exit_tree_of(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map, ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_NULL(node);
	Map<ObjectID, BodyState>::Element *E = r_map.find(p_id);
	FAIL_NULL(E);
	FAIL_IF(!E->get().in_tree);
	// Only the flag changes; the count and the pairs stay. A node with two pairs keeps a count of
	// 2, is announced again if it returns to the tree, and is dropped without signals if the
	// server removes both pairs while it is outside.
	E->get().in_tree = false;
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	emit_signal(p_kind.exited, node);
	for (int i = 0; i < shapes.size() && !scope.freed(); i++) {
		emit_signal(p_kind.shape_exited, p_id, node, shapes[i].body_shape, shapes[i].area_shape);
	}
}

// Reached by name from the server, through the callback that set_monitoring registers. The
// monitored body's shape comes first, then this area's own shape.
void Area2D::_body_inout(int p_status, const RID &p_body, int p_instance, int p_body_shape, int p_area_shape) {
	_inout(BODY_KIND, body_map, p_status, p_instance, p_body_shape, p_area_shape);
}

// The other area's shape lands in ShapePair::body_shape and this area's own in area_shape: shape 2
// of the other area touching shape 0 of this one is stored as (2, 0).
void Area2D::_area_inout(int p_status, const RID &p_area, int p_instance, int p_area_shape, int p_self_shape) {
	_inout(AREA_KIND, area_map, p_status, p_instance, p_area_shape, p_self_shape);
}

// This hook and the three below exist because a connection needs a bound method with a plain id
// argument; they add the kind and the map that belong to it.
void Area2D::_body_enter_tree(ObjectID p_id) {
	_enter_tree_of(BODY_KIND, body_map, p_id);
}

void Area2D::_body_exit_tree(ObjectID p_id) {
	_exit_tree_of(BODY_KIND, body_map, p_id);
}

void Area2D::_area_enter_tree(ObjectID p_id) {
	_enter_tree_of(AREA_KIND, area_map, p_id);
}

void Area2D::_area_exit_tree(ObjectID p_id) {
	_exit_tree_of(AREA_KIND, area_map, p_id);
}

void Area2D::_clear_map(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map) {
	// Emptied before any signal goes out: a handler asking for the
	// overlaps gets none.
	const Map<ObjectID, BodyState> taken = r_map;
	r_map.clear();
	// And every node let go before any signal too: a handler that frees the
	// nodes (their parent) must not reach this area through a record that
	// is gone.
	for (const Map<ObjectID, BodyState>::Element *E = taken.front(); E; E = E->next()) {
		// The lookup gives null for a node that is already freed, and then there is nothing left
		// to disconnect.
		if (Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()))) {
			node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, p_kind.enter_tree_method);
			node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, p_kind.exit_tree_method);
		}
	}
	const Object::CallOutScope scope(this);
	for (const Map<ObjectID, BodyState>::Element *E = taken.front(); E; E = E->next()) {
		// Looked up anew: a handler may have freed a node still to be told.
		Object *obj = ObjectDB::get_instance(E->key());
		Node *node = Object::cast_to<Node>(obj);
		// A record marked as outside the tree was announced when its node left. The flag comes
		// from the copy: a node that an earlier handler took out of the tree no longer reaches
		// _exit_tree_of, so its exit is told here.
		if (!node || !E->get().in_tree) {
			continue;
		}
		for (int i = 0; i < E->get().shapes.size(); i++) {
			emit_signal(p_kind.shape_exited, E->key(), node, E->get().shapes[i].body_shape, E->get().shapes[i].area_shape);
			if (scope.freed()) {
				return;
			}
		}
		// Here the shape signals go out before the node's own exit signal; _inout and
		// _exit_tree_of send the node's signal first.
		emit_signal(p_kind.exited, obj);
		if (scope.freed()) {
			return;
		}
	}
}

// Also from inside a report (locked), where a handler freed the area or
// took it out: the report reads nothing of the records after its handler.
void Area2D::_clear_monitoring() {
	const Object::CallOutScope scope(this);
	_clear_map(BODY_KIND, body_map);
	// A handler of the body signals may have freed this area, and area_map with it.
	if (!scope.freed()) {
		_clear_map(AREA_KIND, area_map);
	}
}

void Area2D::_notification(int p_what) {
	// Leaving the tree ends the known overlaps with their exit signals. The monitoring flag and
	// the server callbacks stay as they are.
	if (p_what == NOTIFICATION_EXIT_TREE) {
		_clear_monitoring();
	}
}

void Area2D::set_monitoring(bool p_enable) {
	// Tested before the lock, so a handler may ask for the value already in force without an
	// error.
	if (p_enable == monitoring) {
		return;
	}
	FAIL_IF(locked);
	// Changed before the records are cleared, so handlers of the exit signals already see
	// is_monitoring() as false.
	monitoring = p_enable;
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (monitoring) {
		ps->area_set_monitor_callback(get_rid(), this, SceneStringNames::get_singleton()->_body_inout);
		ps->area_set_area_monitor_callback(get_rid(), this, SceneStringNames::get_singleton()->_area_inout);
	} else {
		// The callbacks are taken away first, then the records are cleared with exit signals for
		// the nodes still in the tree.
		ps->area_set_monitor_callback(get_rid(), nullptr, StringName());
		ps->area_set_area_monitor_callback(get_rid(), nullptr, StringName());
		_clear_monitoring();
	}
}

void Area2D::set_monitorable(bool p_enable) {
	// Unlike set_monitoring, this refuses during a report even when the value would not change.
	// Outside the tree a flush does not matter, only the lock does.
	if (locked || (is_inside_tree() && Physics2DServer::get_singleton()->is_flushing_queries())) {
		FAIL_NOW();
	}
	if (p_enable == monitorable) {
		return;
	}
	monitorable = p_enable;
	Physics2DServer::get_singleton()->area_set_monitorable(get_rid(), monitorable);
}

// The array starts at the number of records and loses one slot for each object that no longer
// exists. With three records and the second one freed, the size goes from 3 to 2 and the others
// fill slots 0 and 1.
Array Area2D::_get_overlapping(const Map<ObjectID, BodyState> &p_map) const {
	Array ret;
	FAIL_IF_V(ret.resize(p_map.size()) != OK, Array());
	int idx = 0;
	for (const Map<ObjectID, BodyState>::Element *E = p_map.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (!obj) {
			ret.resize_shrink(ret.size() - 1);
		} else {
			ret[idx++] = obj;
		}
	}
	return ret;
}

Array Area2D::get_overlapping_bodies() const {
	FAIL_IF_V(!monitoring, Array());
	return _get_overlapping(body_map);
}

Array Area2D::get_overlapping_areas() const {
	FAIL_IF_V(!monitoring, Array());
	return _get_overlapping(area_map);
}

// Needs no monitoring test: switching monitoring off empties the map, so the answer is then false.
bool Area2D::overlaps_body(Node *p_body) const {
	FAIL_NULL_V(p_body, false);
	const Map<ObjectID, BodyState>::Element *E = body_map.find(p_body->get_instance_id());
	return E && E->get().in_tree;
}

bool Area2D::overlaps_area(Node *p_area) const {
	FAIL_NULL_V(p_area, false);
	const Map<ObjectID, BodyState>::Element *E = area_map.find(p_area->get_instance_id());
	return E && E->get().in_tree;
}

// Checks the bus list on every call and leaves audio_bus untouched, so a name whose bus is missing
// reads as "Master" and reads as itself again once such a bus exists. AudioStreamPlayer2D uses the
// result to route its sound.
StringName Area2D::get_audio_bus_name() const {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(audio_bus)) {
			return audio_bus;
		}
	}
	return "Master";
}

// Fills the list of choices for the bus property from the present buses, for example
// "Master,Music". Without an audio server the list stays empty.
void Area2D::_validate_property(PropertyInfo &property) const {
	if (property.name != "audio_bus_name") {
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

void Area2D::_bind_methods() {
	// These four are called by name from the tree signal connections, so the strings must equal
	// the method names in BODY_KIND and AREA_KIND.
	ClassDB::bind_method("_body_enter_tree", &Area2D::_body_enter_tree);
	ClassDB::bind_method("_body_exit_tree", &Area2D::_body_exit_tree);
	ClassDB::bind_method("_area_enter_tree", &Area2D::_area_enter_tree);
	ClassDB::bind_method("_area_exit_tree", &Area2D::_area_exit_tree);

	ClassDB::bind_method("set_space_override_mode", &Area2D::set_space_override_mode);
	ClassDB::bind_method("get_space_override_mode", &Area2D::get_space_override_mode);
	ClassDB::bind_method("set_gravity_is_point", &Area2D::set_gravity_is_point);
	ClassDB::bind_method("is_gravity_a_point", &Area2D::is_gravity_a_point);
	ClassDB::bind_method("set_gravity_distance_scale", &Area2D::set_gravity_distance_scale);
	ClassDB::bind_method("get_gravity_distance_scale", &Area2D::get_gravity_distance_scale);
	ClassDB::bind_method("set_gravity_vector", &Area2D::set_gravity_vector);
	ClassDB::bind_method("get_gravity_vector", &Area2D::get_gravity_vector);
	ClassDB::bind_method("set_gravity", &Area2D::set_gravity);
	ClassDB::bind_method("get_gravity", &Area2D::get_gravity);
	ClassDB::bind_method("set_linear_damp", &Area2D::set_linear_damp);
	ClassDB::bind_method("get_linear_damp", &Area2D::get_linear_damp);
	ClassDB::bind_method("set_angular_damp", &Area2D::set_angular_damp);
	ClassDB::bind_method("get_angular_damp", &Area2D::get_angular_damp);
	ClassDB::bind_method("set_priority", &Area2D::set_priority);
	ClassDB::bind_method("get_priority", &Area2D::get_priority);
	ClassDB::bind_method("set_collision_mask", &Area2D::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &Area2D::get_collision_mask);
	ClassDB::bind_method("set_collision_layer", &Area2D::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &Area2D::get_collision_layer);
	ClassDB::bind_method("set_collision_mask_bit", &Area2D::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &Area2D::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &Area2D::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &Area2D::get_collision_layer_bit);
	ClassDB::bind_method("set_monitoring", &Area2D::set_monitoring);
	ClassDB::bind_method("is_monitoring", &Area2D::is_monitoring);
	ClassDB::bind_method("set_monitorable", &Area2D::set_monitorable);
	ClassDB::bind_method("is_monitorable", &Area2D::is_monitorable);
	ClassDB::bind_method("get_overlapping_bodies", &Area2D::get_overlapping_bodies);
	ClassDB::bind_method("get_overlapping_areas", &Area2D::get_overlapping_areas);
	ClassDB::bind_method("overlaps_body", &Area2D::overlaps_body);
	ClassDB::bind_method("overlaps_area", &Area2D::overlaps_area);
	ClassDB::bind_method("set_audio_bus_name", &Area2D::set_audio_bus_name);
	ClassDB::bind_method("get_audio_bus_name", &Area2D::get_audio_bus_name);
	ClassDB::bind_method("set_audio_bus_override", &Area2D::set_audio_bus_override);
	ClassDB::bind_method("is_overriding_audio_bus", &Area2D::is_overriding_audio_bus);
	// Bound so the server can call them by the names handed over in set_monitoring.
	ClassDB::bind_method("_body_inout", &Area2D::_body_inout);
	ClassDB::bind_method("_area_inout", &Area2D::_area_inout);

	// The arguments follow the emit_signal calls: id, object, the other side's shape, this area's
	// shape. The id comes along because the object can be null.
	ADD_SIGNAL(MethodInfo("body_shape_entered", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsBody2D"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ADD_SIGNAL(MethodInfo("body_shape_exited", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsBody2D"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "area_shape")));
	ADD_SIGNAL(MethodInfo("body_entered", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsBody2D")));
	ADD_SIGNAL(MethodInfo("body_exited", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsBody2D")));
	ADD_SIGNAL(MethodInfo("area_shape_entered", PropertyInfo(Variant::INT, "area_id"), PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area2D"), PropertyInfo(Variant::INT, "area_shape"), PropertyInfo(Variant::INT, "self_shape")));
	ADD_SIGNAL(MethodInfo("area_shape_exited", PropertyInfo(Variant::INT, "area_id"), PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area2D"), PropertyInfo(Variant::INT, "area_shape"), PropertyInfo(Variant::INT, "self_shape")));
	ADD_SIGNAL(MethodInfo("area_entered", PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area2D")));
	ADD_SIGNAL(MethodInfo("area_exited", PropertyInfo(Variant::OBJECT, "area", PROPERTY_HINT_RESOURCE_TYPE, "Area2D")));

	// The labels stand for the values 0 to 4 in this order, so they must follow the order of
	// SpaceOverride.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "space_override", PROPERTY_HINT_ENUM, "Disabled,Combine,Combine-Replace,Replace,Replace-Combine"), "set_space_override_mode", "get_space_override_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gravity_point"), "set_gravity_is_point", "is_gravity_a_point");
	// The range only guides the editor; the setter does not clamp.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_distance_scale", PROPERTY_HINT_EXP_RANGE, "0,1024,0.001,or_greater"), "set_gravity_distance_scale", "get_gravity_distance_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "gravity_vec"), "set_gravity_vector", "get_gravity_vector");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity", PROPERTY_HINT_RANGE, "-1024,1024,0.001"), "set_gravity", "get_gravity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "0,100,0.01,or_greater"), "set_linear_damp", "get_linear_damp");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "0,100,0.01,or_greater"), "set_angular_damp", "get_angular_damp");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,128,1"), "set_priority", "get_priority");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitoring"), "set_monitoring", "is_monitoring");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "monitorable"), "set_monitorable", "is_monitorable");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_2D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_GROUP("Audio Bus", "audio_bus_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_bus_override"), "set_audio_bus_override", "is_overriding_audio_bus");
	// The empty choice list is replaced by _validate_property.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "audio_bus_name", PROPERTY_HINT_ENUM, ""), "set_audio_bus_name", "get_audio_bus_name");

	BIND_ENUM_CONSTANT(SPACE_OVERRIDE_DISABLED);
	BIND_ENUM_CONSTANT(SPACE_OVERRIDE_COMBINE);
	BIND_ENUM_CONSTANT(SPACE_OVERRIDE_COMBINE_REPLACE);
	BIND_ENUM_CONSTANT(SPACE_OVERRIDE_REPLACE);
	BIND_ENUM_CONSTANT(SPACE_OVERRIDE_REPLACE_COMBINE);
}
