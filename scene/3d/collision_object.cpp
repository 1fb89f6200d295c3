/*
 * Keeps one area or body of the 3D physics server in step with a scene node, and maps the node's
 * grouped shapes onto the server's single flat shape list. World, transform and visibility
 * notifications drive the object's space, transform and pickable flag. The shape owner calls
 * change the node's own record and send the same change to the server, addressing shapes by flat
 * index; total_subshapes is the length of that list and must move with it. The area flag chooses
 * between the server's two parallel families of calls. Input runs the other way, from picking to
 * the script and then to the signals.
 */
#include "scene/3d/collision_object.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "core/project_settings.h"
#include "scene/scene_string_names.h"
#include "core/script_language.h"
#include "scene/main/shape_send_after_flush.h"
#include "scene/resources/world.h"
#include "servers/physics_main_thread.h"
#include "servers/physics_server.h"

// p_area has to match the kind of object p_rid names: it decides from here on which family of
// server calls receives the RID.
CollisionObject::CollisionObject(RID p_rid, bool p_area) :
		area(p_area), rid(p_rid) {
	// Asks for NOTIFICATION_TRANSFORM_CHANGED; without it the server would keep the transform sent
	// on entering the world while the node moves on.
	set_notify_transform(true);
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!ps) {
		return;
	}
	if (area) {
		ps->area_attach_object_instance_id(rid, get_instance_id());
	} else {
		// The body form of the server takes 32-bit ids.
		ps->body_attach_object_instance_id(rid, uint32_t(get_instance_id()));
	}
}

// A scene may outlive its server at shutdown: without one there is nothing
// left to tell. The server object goes first; the owners' shape references
// go with the fields, no removal being sent for a freed object.
CollisionObject::~CollisionObject() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps && rid.is_valid()) {
		ps->free(rid);
	}
}

void CollisionObject::_release_server_objects_now() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps && rid.is_valid()) {
		ps->free(rid);
	}
	// Cleared so that the destructor's validity check fails and the same server object is not
	// freed twice.
	rid = RID();
}

// Uses the server pointer unchecked: _notification, which calls it, has already returned when
// there is no server.
void CollisionObject::_send_transform() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (area) {
		ps->area_set_transform(rid, get_global_transform());
	} else {
		ps->body_set_state(rid, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	}
}

void CollisionObject::_notification(int p_what) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!ps) {
		return;
	}
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// The transform before and after the space: a server that places
			// the object on entering its space gets it either way.
			_send_transform();
			const Ref<World> world = get_world();
			// Without a world the space is an empty RID, the same value the exit case sends to
			// take the object out of its space.
			const RID space = world.is_valid() ? world->get_space() : RID();
			if (area) {
				ps->area_set_space(rid, space);
			} else {
				ps->body_set_space(rid, space);
			}
			// _update_pickable does nothing outside the tree, so a flag set before the node
			// entered reaches the server only here.
			_update_pickable();
			_send_transform();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_send_transform();
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_pickable();
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// The shapes stay with the object for its next world.
			if (area) {
				ps->area_set_space(rid, RID());
			} else {
				ps->body_set_space(rid, RID());
			}
		} break;
	}
}

void CollisionObject::_update_pickable() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!is_inside_tree() || !ps) {
		return;
	}
	// With ray_pickable true under a hidden ancestor the server gets false; the field keeps the
	// wish, and the visibility notification sends true once the node shows again.
	const bool pickable = ray_pickable && is_visible_in_tree();
	if (area) {
		ps->area_set_ray_pickable(rid, pickable);
	} else {
		ps->body_set_ray_pickable(rid, pickable);
	}
}

void CollisionObject::set_ray_pickable(bool p_ray_pickable) {
	ray_pickable = p_ray_pickable;
	_update_pickable();
}

uint32_t CollisionObject::create_shape_owner(Object *p_owner) {
	// The top id is given out again once freed; ids below it are not.
	uint32_t id = 0;
	// The new owner's id comes back through the argument. A null result means there is no record
	// to fill.
	ShapeData *sd = shapes.create(id);
	if (sd) {
		sd->owner_id = p_owner ? p_owner->get_instance_id() : 0;
	}
	return id;
}

// The shapes go before the record: their flat indices are stored in it, and erasing it first would
// leave them in the server and in total_subshapes with nothing to find them by.
void CollisionObject::remove_shape_owner(uint32_t owner) {
	FAIL_IF(!shapes.has(owner));
	shape_owner_clear_shapes(owner);
	shapes.erase(owner);
}

// Appends to the caller's list without clearing it, in ascending id order.
void CollisionObject::get_shape_owners(List<uint32_t> *r_owners) {
	for (int i = 0; i < shapes.size(); i++) {
		r_owners->push_back(shapes.id_at(i));
	}
}

// The form bound for scripts, with the same ids in the same order as get_shape_owners but in an
// Array, which a Variant can hold.
Array CollisionObject::_get_shape_owners() {
	Array owners;
	for (int i = 0; i < shapes.size(); i++) {
		owners.push_back(shapes.id_at(i));
	}
	return owners;
}

void CollisionObject::shape_owner_set_transform(uint32_t p_owner, const Transform &p_transform) {
	FAIL_IF(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	// One transform serves all shapes of the owner. It is kept even when the owner has none yet,
	// because shape_owner_add_shape places later shapes with it.
	sd.xform = p_transform;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	for (int i = 0; ps && i < sd.shapes.size(); i++) {
		if (area) {
			ps->area_set_shape_transform(rid, sd.shapes[i].index, p_transform);
		} else {
			ps->body_set_shape_transform(rid, sd.shapes[i].index, p_transform);
		}
	}
}

Transform CollisionObject::shape_owner_get_transform(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), Transform());
	return shapes[p_owner].xform;
}

Object *CollisionObject::shape_owner_get_owner(uint32_t p_owner) const {
	// NULL, not nullptr: the report names the value as the system always has.
	FAIL_IF_V(!shapes.has(p_owner), NULL);
	const ObjectID owner_id = shapes[p_owner].owner_id;
	// Id 0 stands for an owner created without an object, so it reads as null with no lookup.
	return owner_id ? ObjectDB::get_instance(owner_id) : nullptr;
}

void CollisionObject::shape_owner_set_disabled(uint32_t p_owner, bool p_disabled) {
	FAIL_IF(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	sd.disabled = p_disabled;
	// While the server reports, the call to it waits. The flag is already stored above, which is
	// what lets _send_shape_settings pass it on later.
	if (ShapeSendAfterFlush<CollisionObject>::defer(this)) {
		return;
	}
	PhysicsServer *ps = PhysicsServer::get_singleton();
	for (int i = 0; ps && i < sd.shapes.size(); i++) {
		if (area) {
			ps->area_set_shape_disabled(rid, sd.shapes[i].index, p_disabled);
		} else {
			ps->body_set_shape_disabled(rid, sd.shapes[i].index, p_disabled);
		}
	}
}

bool CollisionObject::_in_physics_flush() const {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps && caller_is_in_physics_flush(ps->is_flushing_queries());
}

// Sends the stored flags rather than a list of past calls, so several switches during one report
// collapse into the last: an owner disabled and then enabled again is only sent as enabled.
void CollisionObject::_send_shape_settings() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (!ps) {
		return;
	}
	// Every owner as it is now: later switches may have come meanwhile.
	for (int i = 0; i < shapes.size(); i++) {
		const ShapeData &sd = shapes[shapes.id_at(i)];
		for (int j = 0; j < sd.shapes.size(); j++) {
			if (area) {
				ps->area_set_shape_disabled(rid, sd.shapes[j].index, sd.disabled);
			} else {
				ps->body_set_shape_disabled(rid, sd.shapes[j].index, sd.disabled);
			}
		}
	}
}

bool CollisionObject::is_shape_owner_disabled(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), false);
	return shapes[p_owner].disabled;
}

void CollisionObject::shape_owner_add_shape(uint32_t p_owner, const Ref<Shape> &p_shape) {
	FAIL_IF(!shapes.has(p_owner));
	FAIL_IF(p_shape.is_null());
	ShapeData &sd = shapes[p_owner];
	PhysicsServer *ps = PhysicsServer::get_singleton();
	// A missing RID counts as a refusal only with the built-in server; with any other server the
	// shape is passed on as it is.
	if (ps && !p_shape->get_rid().is_valid() && ps->is_class("PhysicsServerSW")) {
		// The built-in server refused the kind when the shape was made
		// (Bullet has every kind): handed on, the empty shape failed in
		// every call after, naming nothing.
		const Node *node = Object::cast_to<Node>(ObjectDB::get_instance(sd.owner_id));
		// Builds the place named in the report: the owner node's full path when it is in the tree,
		// otherwise this object's name with the owner's name added, as in "Door/Shape". If the
		// owner is gone or is this node, the object's name stands alone.
		String where = String(get_name());
		if (node && node->is_inside_tree()) {
			where = String(node->get_path());
		} else if (node && node != this) {
			where += "/" + String(node->get_name());
		}
		const ProjectSettings *settings = ProjectSettings::get_singleton();
		const String &setting = PhysicsServerManager::setting_property_name;
		String engine = settings && settings->has_setting(setting) ? String(settings->get(setting)) : String();
		// An unset or default setting does not say which engine runs, so the class name of the
		// running server is reported instead.
		if (engine.empty() || engine == "DEFAULT") {
			engine = ps->get_class();
		}
		REPORT_ERROR(p_shape->get_class() + " of '" + where + "' collides with nothing: the 3D physics engine \"" + engine + "\" has no such shape. Use another shape, or Bullet.");
		// Leaves before anything is recorded: the owner gains no entry, and the flat indices still
		// match the server's list.
		return;
	}
	ShapeData::ShapeBase s;
	// The new shape goes to the end of the flat list: with three shapes in all it gets index 3,
	// and total_subshapes becomes 4 below. This holds whichever owner it joins.
	s.index = total_subshapes;
	s.shape = p_shape;
	if (ps) {
		// The server appends: its position is the new index.
		if (area) {
			ps->area_add_shape(rid, p_shape->get_rid(), sd.xform);
		} else {
			ps->body_add_shape(rid, p_shape->get_rid(), sd.xform);
		}
	}
	sd.shapes.push_back(std::move(s));
	total_subshapes++;
}

int CollisionObject::shape_owner_get_shape_count(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), 0);
	return shapes[p_owner].shapes.size();
}

Ref<Shape> CollisionObject::shape_owner_get_shape(uint32_t p_owner, int p_shape) const {
	FAIL_IF_V(!shapes.has(p_owner), Ref<Shape>());
	FAIL_INDEX_V(p_shape, shapes[p_owner].shapes.size(), Ref<Shape>());
	return shapes[p_owner].shapes[p_shape].shape;
}

// Adding a shape again would append it, hence the test for the last index. With three shapes in
// all, an owner whose only shape is at index 1 gets false, because clearing and adding would move
// it to 2; at index 2 nothing would change. An unknown owner gives false without a report.
bool CollisionObject::shape_owner_holds_as_added(uint32_t p_owner, const Ref<Shape> &p_shape, bool p_disabled) const {
	const ShapeData *owner = shapes.getptr(p_owner);
	if (!owner || owner->shapes.size() != 1 || p_shape.is_null()) {
		return false;
	}
	const ShapeData &data = *owner;
	return data.shapes[0].shape == p_shape && data.shapes[0].index == total_subshapes - 1 && data.disabled == p_disabled;
}

// p_shape counts within the owner, while the result counts over the whole object. An unknown owner
// or a bad place gives -1, which is no valid index.
int CollisionObject::shape_owner_get_shape_index(uint32_t p_owner, int p_shape) const {
	FAIL_IF_V(!shapes.has(p_owner), -1);
	FAIL_INDEX_V(p_shape, shapes[p_owner].shapes.size(), -1);
	return shapes[p_owner].shapes[p_shape].index;
}

PhysicsServer *CollisionObject::_shape_removal_server() const {
	// Freed out of the tree (its children go after it left: each takes its
	// shape owner away), the object is in no space and drops every shape
	// with its server object at once; removing them one by one first would
	// rebuild its server shape for each, for nothing any space sees.
	if (_is_deletion_under_way() && !is_inside_tree()) {
		// Null silences only the server calls; the callers still update their records and the
		// count.
		return nullptr;
	}
	return PhysicsServer::get_singleton();
}

void CollisionObject::shape_owner_remove_shape(uint32_t p_owner, int p_shape) {
	FAIL_IF(!shapes.has(p_owner));
	FAIL_INDEX(p_shape, shapes[p_owner].shapes.size());
	// Read before the entry is removed, since both the server call and the renumbering need it.
	const int index_to_remove = shapes[p_owner].shapes[p_shape].index;
	if (PhysicsServer *ps = _shape_removal_server()) {
		if (area) {
			ps->area_remove_shape(rid, index_to_remove);
		} else {
			ps->body_remove_shape(rid, index_to_remove);
		}
	}
	shapes[p_owner].shapes.remove(p_shape);
	// Follows the server's list, where later shapes move down: with indices 0, 1 and 2, removing 1
	// turns 2 into 1. The count passed is still the old one, so the decrement has to come after.
	shapes.close_gap(index_to_remove, total_subshapes);
	total_subshapes--;
}

void CollisionObject::shape_owner_clear_shapes(uint32_t p_owner) {
	FAIL_IF(!shapes.has(p_owner));
	// The server still sees one removal per shape, first shape first.
	PhysicsServer *ps = _shape_removal_server();
	// Tries to take the owner's shapes out in one go, calling back with a flat index for each
	// server removal; the result says whether that was done.
	const bool cleared = shapes.clear_owner(shapes[p_owner], total_subshapes, [&](int p_index) {
		if (!ps) {
			return;
		}
		if (area) {
			ps->area_remove_shape(rid, p_index);
		} else {
			ps->body_remove_shape(rid, p_index);
		}
	});
	// Otherwise the shapes go one at a time. Place 0 is asked for each time because the next shape
	// moves up into it.
	while (!cleared && shape_owner_get_shape_count(p_owner) > 0) {
		shape_owner_remove_shape(p_owner, 0);
	}
}

// The way back from shape_owner_get_shape_index: with three shapes in all it takes 0 to 2 and
// reports anything else.
uint32_t CollisionObject::shape_find_owner(int p_shape_index) const {
	FAIL_INDEX_V(p_shape_index, total_subshapes, 0);
	return shapes.find_owner(p_shape_index);
}

String CollisionObject::get_configuration_warning() const {
	String warning = Spatial::get_configuration_warning();
	if (shapes.empty()) {
		// The run-time carries no editor texts: the warning is empty.
		const String no_shape_warning;
		if (warning != String()) {
			warning += "\n";
		}
		warning += no_shape_warning;
	}
	return warning;
}

// The script's callback may free the object (a click that destroys it):
// the free waits for the scope, and the signal after it reaches nobody.
void CollisionObject::_input_event(Node *p_camera, const Ref<InputEvent> &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape) {
	const CallOutScope call_out(this);
	if (get_script_instance()) {
		get_script_instance()->call("_input_event", p_camera, p_input_event, p_pos, p_normal, p_shape);
	}
	// Sent whether or not there is a script, and after the script's own method.
	emit_signal("input_event", p_camera, p_input_event, p_pos, p_normal, p_shape);
}

void CollisionObject::_mouse_enter() {
	// The same guard as in _input_event: a hover handler may free this object before the signal
	// goes out.
	const CallOutScope call_out(this);
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_enter");
	}
	emit_signal("mouse_entered");
}

void CollisionObject::_mouse_exit() {
	const CallOutScope call_out(this);
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_exit");
	}
	emit_signal("mouse_exited");
}

void CollisionObject::_bind_methods() {
	ClassDB::bind_method("set_ray_pickable", &CollisionObject::set_ray_pickable);
	ClassDB::bind_method("is_ray_pickable", &CollisionObject::is_ray_pickable);
	ClassDB::bind_method("set_capture_input_on_drag", &CollisionObject::set_capture_input_on_drag);
	ClassDB::bind_method("get_capture_input_on_drag", &CollisionObject::get_capture_input_on_drag);
	ClassDB::bind_method("get_rid", &CollisionObject::get_rid);
	ClassDB::bind_method("create_shape_owner", &CollisionObject::create_shape_owner);
	ClassDB::bind_method("remove_shape_owner", &CollisionObject::remove_shape_owner);
	// Scripts get the Array form under the plain name; the List form stays for C++ callers.
	ClassDB::bind_method("get_shape_owners", &CollisionObject::_get_shape_owners);
	ClassDB::bind_method("shape_owner_set_transform", &CollisionObject::shape_owner_set_transform);
	ClassDB::bind_method("shape_owner_get_transform", &CollisionObject::shape_owner_get_transform);
	ClassDB::bind_method("shape_owner_get_owner", &CollisionObject::shape_owner_get_owner);
	ClassDB::bind_method("shape_owner_set_disabled", &CollisionObject::shape_owner_set_disabled);
	ClassDB::bind_method("is_shape_owner_disabled", &CollisionObject::is_shape_owner_disabled);
	ClassDB::bind_method("shape_owner_add_shape", &CollisionObject::shape_owner_add_shape);
	ClassDB::bind_method("shape_owner_get_shape_count", &CollisionObject::shape_owner_get_shape_count);
	ClassDB::bind_method("shape_owner_get_shape", &CollisionObject::shape_owner_get_shape);
	ClassDB::bind_method("shape_owner_get_shape_index", &CollisionObject::shape_owner_get_shape_index);
	ClassDB::bind_method("shape_owner_remove_shape", &CollisionObject::shape_owner_remove_shape);
	ClassDB::bind_method("shape_owner_clear_shapes", &CollisionObject::shape_owner_clear_shapes);
	ClassDB::bind_method("shape_find_owner", &CollisionObject::shape_find_owner);

	// The arguments are listed in the order in which _input_event emits them, so the two have to
	// change together.
	ADD_SIGNAL(MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::VECTOR3, "click_position"), PropertyInfo(Variant::VECTOR3, "click_normal"), PropertyInfo(Variant::INT, "shape_idx")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));

	// Properties find their setter and getter by these strings, which must match names bound
	// above.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_ray_pickable"), "set_ray_pickable", "is_ray_pickable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_capture_on_drag"), "set_capture_input_on_drag", "get_capture_input_on_drag");
}
