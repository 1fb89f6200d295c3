/*
 * Carries a node's place in the tree, its settings and its shapes over to one area or body in the
 * physics server. Tree, canvas, visibility and transform notifications each send the part that
 * changed, with the area flag choosing between the two families of server calls. Shapes take
 * another path: they belong to shape owners, and each holds the index it has in the server's flat
 * list. That index and total_subshapes must change together with the server's list, so shapes are
 * added and removed only through the owner methods. Disabled and one-way switches are stored first
 * and may be sent later, after a physics flush.
 */
#include "scene/2d/collision_object_2d.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "scene/scene_string_names.h"
#include "core/script_language.h"
#include "scene/main/shape_send_after_flush.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_main_thread.h"
#include "servers/physics_2d_server.h"

CollisionObject2D::CollisionObject2D(RID p_rid, bool p_area) :
		rid(p_rid), area(p_area) {
	// Asks for NOTIFICATION_TRANSFORM_CHANGED, which is not sent by default. Without it the server
	// object would stay where it was when the node entered the tree.
	set_notify_transform(true);
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// The server object carries the node's instance id, so that what the server reports about the
	// object can be led back to this node.
	if (area) {
		ps->area_attach_object_instance_id(rid, get_instance_id());
	} else {
		ps->body_attach_object_instance_id(rid, uint32_t(get_instance_id()));
	}
}

// A scene may outlive its server at shutdown: without one there is nothing
// left to tell.
CollisionObject2D::~CollisionObject2D() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps && rid.is_valid()) {
		ps->free(rid);
	}
}

void CollisionObject2D::_release_server_objects_now() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (ps && rid.is_valid()) {
		ps->free(rid);
	}
	// With the handle cleared, the destructor's is_valid() test fails and the same server object
	// is not freed a second time.
	rid = RID();
}

// Remembers what was sent, so that the transform notification can tell a real change from a
// repeated one. The server must exist: _notification() has checked that before it calls here.
void CollisionObject2D::_send_transform(const Transform2D &p_transform) {
	if (area) {
		Physics2DServer::get_singleton()->area_set_transform(rid, p_transform);
	} else {
		Physics2DServer::get_singleton()->body_set_state(rid, Physics2DServer::BODY_STATE_TRANSFORM, p_transform);
	}
	last_transform = p_transform;
}

void CollisionObject2D::_notification(int p_what) {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!ps) {
		return;
	}
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The transform is sent before the space is set, so the object is already in its right
			// place when it joins the space and does not appear for a moment at an old one. It is
			// sent here without comparing it to last_transform.
			_send_transform(get_global_transform());
			const RID space = get_world_2d()->get_space();
			if (area) {
				ps->area_set_space(rid, space);
			} else {
				ps->body_set_space(rid, space);
			}
			_update_pickable();
			// Entering the tree also needs the canvas id attached, so it runs on into the next
			// case. That case also serves a change of canvas alone, where space and transform stay
			// as they are.
			[[fallthrough]];
		}
		case NOTIFICATION_ENTER_CANVAS: {
			if (area) {
				ps->area_attach_canvas_instance_id(rid, get_canvas_layer_instance_id());
			} else {
				ps->body_attach_canvas_instance_id(rid, uint32_t(get_canvas_layer_instance_id()));
			}
			_update_pickable();
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_pickable();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			const Transform2D global_transform = get_global_transform();
			// The comparison is made only when the subclass or KinematicBody2D asked for it.
			// Otherwise each notification sends the transform, even one equal to the last.
			if (only_update_transform_changes && global_transform == last_transform) {
				return;
			}
			_send_transform(global_transform);
		} break;
		case NOTIFICATION_EXIT_CANVAS: {
			if (area) {
				// Id 0 stands for no canvas layer. The next ENTER_CANVAS attaches the new one.
				ps->area_attach_canvas_instance_id(rid, 0);
			} else {
				ps->body_attach_canvas_instance_id(rid, 0);
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// The canvas id, the pickable flag and the shapes stay.
			if (area) {
				// An empty RID as the space takes the object out of the simulation but keeps it
				// alive, so the node can enter a tree again with the same rid.
				ps->area_set_space(rid, RID());
			} else {
				ps->body_set_space(rid, RID());
			}
		} break;
	}
}

// The server gets the wish and the visibility combined: a node with pickable true under a hidden
// parent is sent false. Outside the tree nothing is sent, and ENTER_TREE works the flag out again,
// so a change made meanwhile is not lost.
void CollisionObject2D::_update_pickable() {
	if (!is_inside_tree() || !Physics2DServer::get_singleton()) {
		return;
	}
	const bool is_pickable = pickable && is_visible_in_tree();
	if (area) {
		Physics2DServer::get_singleton()->area_set_pickable(rid, is_pickable);
	} else {
		Physics2DServer::get_singleton()->body_set_pickable(rid, is_pickable);
	}
}

void CollisionObject2D::set_pickable(bool p_enabled) {
	if (pickable == p_enabled) {
		return;
	}
	pickable = p_enabled;
	_update_pickable();
}

uint32_t CollisionObject2D::create_shape_owner(Object *p_owner) {
	// The top id is given out again once freed; ids below it are not.
	uint32_t id = 0;
	ShapeData *sd = shapes.create(id);
	if (sd) {
		// An owner that is null is stored as id 0, which shape_owner_get_owner() turns back into
		// null without a lookup.
		sd->owner_id = p_owner ? p_owner->get_instance_id() : 0;
	}
	return id;
}

void CollisionObject2D::remove_shape_owner(uint32_t owner) {
	FAIL_IF(!shapes.has(owner));
	// The shapes must go before the entry does: the entry holds the indices by which the server is
	// told what to remove. Erasing it first would leave those shapes in the server with no owner
	// to name them.
	shape_owner_clear_shapes(owner);
	shapes.erase(owner);
}

void CollisionObject2D::get_shape_owners(List<uint32_t> *r_owners) {
	for (int i = 0; i < shapes.size(); i++) {
		r_owners->push_back(shapes.id_at(i));
	}
}

Array CollisionObject2D::_get_shape_owners() {
	Array owners;
	for (int i = 0; i < shapes.size(); i++) {
		owners.push_back(shapes.id_at(i));
	}
	return owners;
}

void CollisionObject2D::shape_owner_set_transform(uint32_t p_owner, const Transform2D &p_transform) {
	FAIL_IF(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	// Kept as well as sent, because shape_owner_add_shape() gives this transform to shapes added
	// later. Unlike the disabled and one-way switches, it is sent at once even during a flush.
	sd.xform = p_transform;
	for (int i = 0; i < sd.shapes.size(); i++) {
		if (area) {
			Physics2DServer::get_singleton()->area_set_shape_transform(rid, sd.shapes[i].index, p_transform);
		} else {
			Physics2DServer::get_singleton()->body_set_shape_transform(rid, sd.shapes[i].index, p_transform);
		}
	}
}

Transform2D CollisionObject2D::shape_owner_get_transform(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), Transform2D());
	return shapes[p_owner].xform;
}

Object *CollisionObject2D::shape_owner_get_owner(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), nullptr);
	const ObjectID owner_id = shapes[p_owner].owner_id;
	return owner_id ? ObjectDB::get_instance(owner_id) : nullptr;
}

void CollisionObject2D::shape_owner_set_disabled(uint32_t p_owner, bool p_disabled) {
	FAIL_IF(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	// The value is stored before the flush test, since _send_shape_settings() reads it from here
	// when the sending is put off. Getters therefore show the new value at once, while the server
	// may still have the old one.
	sd.disabled = p_disabled;
	if (ShapeSendAfterFlush<CollisionObject2D>::defer(this)) {
		return;
	}
	for (int i = 0; i < sd.shapes.size(); i++) {
		if (area) {
			Physics2DServer::get_singleton()->area_set_shape_disabled(rid, sd.shapes[i].index, p_disabled);
		} else {
			Physics2DServer::get_singleton()->body_set_shape_disabled(rid, sd.shapes[i].index, p_disabled);
		}
	}
}

bool CollisionObject2D::_in_physics_flush() const {
	return caller_is_in_physics_flush(Physics2DServer::get_singleton()->is_flushing_queries());
}

// Sends the stored settings of all shapes, whichever switch was put off. An owner disabled and
// enabled again within one flush is thus sent once, as enabled. One-way settings go out for bodies
// only, as the setters ignore areas.
void CollisionObject2D::_send_shape_settings() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// Every owner as it is now: later switches may have come meanwhile.
	for (int i = 0; i < shapes.size(); i++) {
		const ShapeData &sd = shapes[shapes.id_at(i)];
		for (int j = 0; j < sd.shapes.size(); j++) {
			if (area) {
				ps->area_set_shape_disabled(rid, sd.shapes[j].index, sd.disabled);
			} else {
				ps->body_set_shape_disabled(rid, sd.shapes[j].index, sd.disabled);
				ps->body_set_shape_as_one_way_collision(rid, sd.shapes[j].index, sd.one_way_collision, sd.one_way_collision_margin);
			}
		}
	}
}

bool CollisionObject2D::is_shape_owner_disabled(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), false);
	return shapes[p_owner].disabled;
}

void CollisionObject2D::shape_owner_set_one_way_collision(uint32_t p_owner, bool p_enable) {
	// This comes before the owner check, so on an area even an unknown id passes without an error.
	// An area's owners keep one_way_collision at false, whatever is asked for.
	if (area) {
		return; // Areas never collide, one way or two.
	}
	FAIL_IF(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	sd.one_way_collision = p_enable;
	if (ShapeSendAfterFlush<CollisionObject2D>::defer(this)) {
		return;
	}
	for (int i = 0; i < sd.shapes.size(); i++) {
		// One server call takes both the flag and the margin, so each of the two setters sends the
		// stored value of the other along with its own.
		Physics2DServer::get_singleton()->body_set_shape_as_one_way_collision(rid, sd.shapes[i].index, sd.one_way_collision, sd.one_way_collision_margin);
	}
}

bool CollisionObject2D::is_shape_owner_one_way_collision_enabled(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), false);
	return shapes[p_owner].one_way_collision;
}

void CollisionObject2D::shape_owner_set_one_way_collision_margin(uint32_t p_owner, float p_margin) {
	if (area) {
		return;
	}
	FAIL_IF(!shapes.has(p_owner));
	ShapeData &sd = shapes[p_owner];
	// Stored even while one-way collision is off, so the margin is there when the flag is switched
	// on later.
	sd.one_way_collision_margin = p_margin;
	if (ShapeSendAfterFlush<CollisionObject2D>::defer(this)) {
		return;
	}
	for (int i = 0; i < sd.shapes.size(); i++) {
		Physics2DServer::get_singleton()->body_set_shape_as_one_way_collision(rid, sd.shapes[i].index, sd.one_way_collision, sd.one_way_collision_margin);
	}
}

float CollisionObject2D::get_shape_owner_one_way_collision_margin(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), 0);
	return shapes[p_owner].one_way_collision_margin;
}

void CollisionObject2D::shape_owner_add_shape(uint32_t p_owner, const Ref<Shape2D> &p_shape) {
	FAIL_IF(!shapes.has(p_owner));
	FAIL_IF(p_shape.is_null());
	ShapeData &sd = shapes[p_owner];
	ShapeData::Shape s;
	// The server appends the shape to its list, so its index is the count before the addition.
	// With three shapes at 0, 1 and 2, the new one gets 3 and the total becomes 4. The order of
	// calls here must match the server's order, or the indices would point at other shapes.
	s.index = total_subshapes;
	s.shape = p_shape;
	if (area) {
		// The owner's transform goes with the shape, so a shape added after
		// shape_owner_set_transform() needs no further call to be in place.
		Physics2DServer::get_singleton()->area_add_shape(rid, p_shape->get_rid(), sd.xform);
	} else {
		Physics2DServer::get_singleton()->body_add_shape(rid, p_shape->get_rid(), sd.xform);
	}
	sd.shapes.push_back(std::move(s));
	total_subshapes++;
}

int CollisionObject2D::shape_owner_get_shape_count(uint32_t p_owner) const {
	FAIL_IF_V(!shapes.has(p_owner), 0);
	return shapes[p_owner].shapes.size();
}

Ref<Shape2D> CollisionObject2D::shape_owner_get_shape(uint32_t p_owner, int p_shape) const {
	FAIL_IF_V(!shapes.has(p_owner), Ref<Shape2D>());
	FAIL_INDEX_V(p_shape, shapes[p_owner].shapes.size(), Ref<Shape2D>());
	return shapes[p_owner].shapes[p_shape].shape;
}

bool CollisionObject2D::shape_owner_holds_as_added(uint32_t p_owner, const Ref<Shape2D> &p_shape) const {
	const ShapeData *owner = shapes.getptr(p_owner);
	if (!owner || owner->shapes.size() != 1 || p_shape.is_null()) {
		return false;
	}
	const ShapeData &data = *owner;
	// The last index matters because a shape added anew goes to the end. If the object has three
	// shapes and this one is at 1, clearing and adding would move it to 2 and renumber the one
	// behind it, so the answer is false.
	return data.shapes[0].shape == p_shape && data.shapes[0].index == total_subshapes - 1 && !data.disabled && !data.one_way_collision;
}

// Translates a position within one owner into the index in the server's list; shape_find_owner()
// goes the other way. A wrong owner or position gives -1, which is no valid index.
int CollisionObject2D::shape_owner_get_shape_index(uint32_t p_owner, int p_shape) const {
	FAIL_IF_V(!shapes.has(p_owner), -1);
	FAIL_INDEX_V(p_shape, shapes[p_owner].shapes.size(), -1);
	return shapes[p_owner].shapes[p_shape].index;
}

void CollisionObject2D::shape_owner_remove_shape(uint32_t p_owner, int p_shape) {
	FAIL_IF(!shapes.has(p_owner));
	FAIL_INDEX(p_shape, shapes[p_owner].shapes.size());
	// Read before the entry is removed below, as both the server call and the renumbering need it.
	const int index_to_remove = shapes[p_owner].shapes[p_shape].index;
	if (area) {
		Physics2DServer::get_singleton()->area_remove_shape(rid, index_to_remove);
	} else {
		Physics2DServer::get_singleton()->body_remove_shape(rid, index_to_remove);
	}
	shapes[p_owner].shapes.remove(p_shape);
	// The server's list closes up after a removal, and the stored indices of all owners must
	// follow. With indices 0 to 3, removing 1 turns 2 and 3 into 1 and 2. The count passed is the
	// one from before the removal, so it is lowered only afterwards.
	shapes.close_gap(index_to_remove, total_subshapes);
	total_subshapes--;
}

void CollisionObject2D::shape_owner_clear_shapes(uint32_t p_owner) {
	FAIL_IF(!shapes.has(p_owner));
	// The server still sees one removal per shape, first shape first.
	Physics2DServer *ps = Physics2DServer::get_singleton();
	// The callback tells the server of each index that goes, while clear_owner() looks after the
	// stored entries.
	const bool cleared = shapes.clear_owner(shapes[p_owner], total_subshapes, [&](int p_index) {
		if (area) {
			ps->area_remove_shape(rid, p_index);
		} else {
			ps->body_remove_shape(rid, p_index);
		}
	});
	// The way out when clear_owner() did not do the work: the shapes go one at a time. Position 0
	// is right each time, because the rest move down after a removal, and the loop ends when the
	// owner is empty.
	while (!cleared && shape_owner_get_shape_count(p_owner) > 0) {
		shape_owner_remove_shape(p_owner, 0);
	}
}

uint32_t CollisionObject2D::shape_find_owner(int p_shape_index) const {
	// Valid indices run from 0 to total_subshapes - 1. Any other reports an error and returns 0,
	// so a caller should check the range itself and not read 0 as a failure.
	FAIL_INDEX_V(p_shape_index, total_subshapes, 0);
	return shapes.find_owner(p_shape_index);
}

String CollisionObject2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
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
void CollisionObject2D::_input_event(Object *p_viewport, const Ref<InputEvent> &p_input_event, int p_shape) {
	const CallOutScope call_out(this);
	// The script's own method runs before the signal, so it sees the event ahead of the connected
	// receivers. Nodes without a script send only the signal.
	if (get_script_instance()) {
		get_script_instance()->call("_input_event", p_viewport, p_input_event, p_shape);
	}
	emit_signal("input_event", p_viewport, p_input_event, p_shape);
}

void CollisionObject2D::_mouse_enter() {
	// A hover callback can free the node just as a click can, so the same guard has to be in place
	// before the script is called.
	const CallOutScope call_out(this);
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_enter");
	}
	emit_signal("mouse_entered");
}

void CollisionObject2D::_mouse_exit() {
	const CallOutScope call_out(this);
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_exit");
	}
	emit_signal("mouse_exited");
}

void CollisionObject2D::_bind_methods() {
	ClassDB::bind_method("get_rid", &CollisionObject2D::get_rid);
	ClassDB::bind_method("set_pickable", &CollisionObject2D::set_pickable);
	ClassDB::bind_method("is_pickable", &CollisionObject2D::is_pickable);
	ClassDB::bind_method("create_shape_owner", &CollisionObject2D::create_shape_owner);
	ClassDB::bind_method("remove_shape_owner", &CollisionObject2D::remove_shape_owner);
	// Scripts get the form that returns an Array under the public name. The one that fills a List
	// through a pointer is for C++ callers.
	ClassDB::bind_method("get_shape_owners", &CollisionObject2D::_get_shape_owners);
	ClassDB::bind_method("shape_owner_set_transform", &CollisionObject2D::shape_owner_set_transform);
	ClassDB::bind_method("shape_owner_get_transform", &CollisionObject2D::shape_owner_get_transform);
	ClassDB::bind_method("shape_owner_get_owner", &CollisionObject2D::shape_owner_get_owner);
	ClassDB::bind_method("shape_owner_set_disabled", &CollisionObject2D::shape_owner_set_disabled);
	ClassDB::bind_method("is_shape_owner_disabled", &CollisionObject2D::is_shape_owner_disabled);
	ClassDB::bind_method("shape_owner_set_one_way_collision", &CollisionObject2D::shape_owner_set_one_way_collision);
	ClassDB::bind_method("is_shape_owner_one_way_collision_enabled", &CollisionObject2D::is_shape_owner_one_way_collision_enabled);
	ClassDB::bind_method("shape_owner_set_one_way_collision_margin", &CollisionObject2D::shape_owner_set_one_way_collision_margin);
	ClassDB::bind_method("get_shape_owner_one_way_collision_margin", &CollisionObject2D::get_shape_owner_one_way_collision_margin);
	ClassDB::bind_method("shape_owner_add_shape", &CollisionObject2D::shape_owner_add_shape);
	ClassDB::bind_method("shape_owner_get_shape_count", &CollisionObject2D::shape_owner_get_shape_count);
	ClassDB::bind_method("shape_owner_get_shape", &CollisionObject2D::shape_owner_get_shape);
	ClassDB::bind_method("shape_owner_get_shape_index", &CollisionObject2D::shape_owner_get_shape_index);
	ClassDB::bind_method("shape_owner_remove_shape", &CollisionObject2D::shape_owner_remove_shape);
	ClassDB::bind_method("shape_owner_clear_shapes", &CollisionObject2D::shape_owner_clear_shapes);
	ClassDB::bind_method("shape_find_owner", &CollisionObject2D::shape_find_owner);

	ADD_SIGNAL(MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::INT, "shape_idx")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));

	ADD_GROUP("Pickable", "input_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_pickable"), "set_pickable", "is_pickable");
	// An empty group ends "Pickable", so that properties bound by subclasses are not listed under
	// it.
	ADD_GROUP("", "");
}
