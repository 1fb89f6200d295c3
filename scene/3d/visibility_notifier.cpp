/*
 * Turns enter and exit calls from the world's visibility index into signals, and switches the
 * bodies and animation players of a scene along with them. A notifier registers its box with its
 * world, sends it again when it moves or is resized, and hears back through the installed hooks.
 * The set of cameras drives the rest: the first one in and the last one out set off the screen
 * signals and the virtual _screen_enter and _screen_exit, which the enabler overrides to switch
 * the nodes it gathered on entering the tree.
 */
#include "scene/3d/visibility_notifier.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/3d/camera.h"
#include "scene/3d/rigid_body.h"
#include "scene/main/animation_pause_hooks.h"
#include "scene/resources/world.h"

// The index works in world space, so the local box goes through the node's transform. The default
// box, -1 to 1 on X, becomes 9 to 11 for an unrotated, unscaled node at X = 10.
AABB VisibilityNotifier::_world_box() const {
	return get_global_transform().xform(aabb);
}

void VisibilityNotifier::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// With no valid world nothing is registered, and the later cases pass over the node,
			// as they test this reference instead of asking for the world again.
			registered_world = get_world();
			if (registered_world.is_valid()) {
				registered_world->_register_notifier(this, _world_box());
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (registered_world.is_valid()) {
				registered_world->_update_notifier(this, _world_box());
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (registered_world.is_valid()) {
				registered_world->_remove_notifier(this);
				registered_world.unref();
			}
		} break;
	}
}

// With two cameras, the first gives screen_entered and camera_entered, the second camera_entered
// alone. The first to leave gives camera_exited alone, the last camera_exited and then
// screen_exited.
void VisibilityNotifier::_enter_camera(Camera *p_camera) {
	const CallOutScope call_out(this);
	FAIL_IF(cameras.has(p_camera));
	// Goes in before any signal, so a handler that asks is_on_screen() is told true.
	cameras.insert(p_camera);
	if (cameras.size() == 1) {
		emit_signal("screen_entered");
		// A handler may have freed this notifier or the camera, or taken
		// either out of the tree: leaving took the camera from the set.
		if (call_out.freed() || !cameras.has(p_camera)) {
			return;
		}
		_screen_enter();
		if (call_out.freed() || !cameras.has(p_camera)) {
			return;
		}
	}
	emit_signal("camera_entered", p_camera);
}

void VisibilityNotifier::_exit_camera(Camera *p_camera) {
	const CallOutScope call_out(this);
	FAIL_IF(!cameras.has(p_camera));
	// Comes out before the signals: in the last camera's camera_exited handler, is_on_screen() is
	// already false.
	cameras.erase(p_camera);
	emit_signal("camera_exited", p_camera);
	if (call_out.freed()) {
		return;
	}
	if (cameras.empty()) {
		emit_signal("screen_exited");
		_screen_exit();
	}
}

static Vector<Plane> _hook_get_frustum(const Camera *p_camera) {
	return p_camera->get_frustum();
}

static void _hook_enter_camera(VisibilityNotifier *p_notifier, Camera *p_camera) {
	p_notifier->_enter_camera(p_camera);
}

static void _hook_exit_camera(VisibilityNotifier *p_notifier, Camera *p_camera) {
	p_notifier->_exit_camera(p_camera);
}

void VisibilityNotifier::install_world_hooks() {
	World::VisibilityHooks hooks;
	hooks.get_frustum = _hook_get_frustum;
	hooks.enter_camera = _hook_enter_camera;
	hooks.exit_camera = _hook_exit_camera;
	World::set_visibility_hooks(hooks);
}

void VisibilityNotifier::set_aabb(const AABB &p_aabb) {
	// A box that is no number has no place in the index, and compares
	// unequal to itself, so it would be sent again and refused at every move.
	FAIL_IF(!is_finite(p_aabb));
	if (aabb == p_aabb) {
		return;
	}
	aabb = p_aabb;
	// Outside a world the box is only stored; entering one registers it.
	if (registered_world.is_valid()) {
		registered_world->_update_notifier(this, _world_box());
	}
}

void VisibilityNotifier::_bind_methods() {
	ClassDB::bind_method("set_aabb", &VisibilityNotifier::set_aabb);
	ClassDB::bind_method("get_aabb", &VisibilityNotifier::get_aabb);
	ClassDB::bind_method("is_on_screen", &VisibilityNotifier::is_on_screen);

	ADD_PROPERTY(PropertyInfo(Variant::AABB, "aabb"), "set_aabb", "get_aabb");

	ADD_SIGNAL(MethodInfo("camera_entered", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("camera_exited", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Camera")));
	ADD_SIGNAL(MethodInfo("screen_entered"));
	ADD_SIGNAL(MethodInfo("screen_exited"));
}

VisibilityNotifier::VisibilityNotifier() {
	// Without this no NOTIFICATION_TRANSFORM_CHANGED arrives, and the index would keep the box
	// where it was registered.
	set_notify_transform(true);
}

VisibilityNotifier::~VisibilityNotifier() {
}

void VisibilityEnabler::_screen_enter() {
	for (Set<ObjectID>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->get(), true);
	}
	// Records the state the nodes were left in. _node_removed and the exit from the tree read it
	// to decide whether a node must be switched back on.
	visible = true;
}

void VisibilityEnabler::_screen_exit() {
	for (Set<ObjectID>::Element *E = nodes.front(); E; E = E->next()) {
		_change_node_state(E->get(), false);
	}
	visible = false;
}

// The file name test is made on children only, so the starting node is itself considered even
// though a scene's root has a file name.
void VisibilityEnabler::_find_nodes(Node *p_node) {
	bool add = false;
	RigidBody *body = Object::cast_to<RigidBody>(p_node);
	// The mode is read only here: a body that changes mode later stays in the set and is still put
	// to sleep and woken.
	if (enabler[ENABLER_FREEZE_BODIES] && body && (body->get_mode() == RigidBody::MODE_RIGID || body->get_mode() == RigidBody::MODE_CHARACTER)) {
		add = true;
	} else if (enabler[ENABLER_PAUSE_ANIMATIONS] && AnimationPauseHooks::is_player(p_node)) {
		add = true;
	}
	if (add) {
		p_node->connect("tree_exiting", this, "_node_removed", varray(p_node), CONNECT_ONESHOT);
		// Must come before the switch, since _change_node_state refuses an id that is not in the
		// set. Switching off here agrees with visible, which starts as false.
		nodes.insert(p_node->get_instance_id());
		_change_node_state(p_node->get_instance_id(), false);
	}
	// Switching runs no script (servers and processing flags only; a body's
	// sleeping signal comes at the physics sync): the list stays as it is.
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *c = p_node->get_child(i);
		if (c->get_filename() != String()) {
			continue; // An instanced sub-scene keeps its own.
		}
		_find_nodes(c);
	}
}

// Goes by the node's type and not by the enabler flags, so a node already taken is still restored
// after its flag is turned off.
void VisibilityEnabler::_change_node_state(ObjectID p_node, bool p_enabled) {
	FAIL_IF(!nodes.has(p_node));
	Object *obj = ObjectDB::get_instance(p_node);
	if (RigidBody *body = Object::cast_to<RigidBody>(obj)) {
		body->set_sleeping(!p_enabled);
	}
	if (Node *node = Object::cast_to<Node>(obj)) {
		if (AnimationPauseHooks::is_player(node)) {
			AnimationPauseHooks::set_active(node, p_enabled);
		}
	}
}

void VisibilityEnabler::_node_removed(Node *p_node) {
	FAIL_NULL(p_node);
	const ObjectID id = p_node->get_instance_id();
	// A node leaving while off screen is switched back on, or it would stay stopped with nobody to
	// restart it. The id is erased afterwards, because the switch needs it in the set.
	if (!visible) {
		_change_node_state(id, true);
	}
	nodes.erase(id);
}

void VisibilityEnabler::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// Climbs to the nearest node with a file name, starting at the enabler itself, or to
			// the top of the tree if there is none. Sibling branches under that node are thus
			// searched too.
			Node *from = this;
			while (from->get_parent() && from->get_filename() == String()) {
				from = from->get_parent();
			}
			_find_nodes(from);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			for (Set<ObjectID>::Element *E = nodes.front(); E; E = E->next()) {
				Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->get()));
				if (!node) {
					continue; // Freed without leaving a tree.
				}
				if (!visible) {
					_change_node_state(E->get(), true);
				}
				// The node may stay in the tree after the enabler has gone, and its later exit
				// must not call back for an id that was cleared.
				node->disconnect("tree_exiting", this, "_node_removed");
			}
			nodes.clear();
		} break;
	}
}

void VisibilityEnabler::set_enabler(Enabler p_enabler, bool p_enable) {
	FAIL_INDEX(p_enabler, ENABLER_MAX);
	// Switching nodes never looks at this flag, only _find_nodes does: a change counts from the
	// enabler's next entry into the tree.
	enabler[p_enabler] = p_enable;
}

bool VisibilityEnabler::is_enabler_enabled(Enabler p_enabler) const {
	FAIL_INDEX_V(p_enabler, ENABLER_MAX, false);
	return enabler[p_enabler];
}

void VisibilityEnabler::_bind_methods() {
	ClassDB::bind_method("set_enabler", &VisibilityEnabler::set_enabler);
	ClassDB::bind_method("is_enabler_enabled", &VisibilityEnabler::is_enabler_enabled);
	// Bound because connect() finds the handler by this name.
	ClassDB::bind_method("_node_removed", &VisibilityEnabler::_node_removed);

	// Both properties share one setter and getter; the last argument is passed to them as the
	// Enabler index.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animations"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATIONS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "freeze_bodies"), "set_enabler", "is_enabler_enabled", ENABLER_FREEZE_BODIES);

	BIND_ENUM_CONSTANT(ENABLER_PAUSE_ANIMATIONS);
	BIND_ENUM_CONSTANT(ENABLER_FREEZE_BODIES);
	BIND_ENUM_CONSTANT(ENABLER_MAX);
}
