/*
 * Switches parts of a scene off while the enabler is off screen and on again when it is seen.
 * Entering the tree collects the nodes to control, by instance id, and turns them off at once;
 * _screen_enter and _screen_exit then switch the whole set and the parent's processing. A node
 * that leaves the tree, or the enabler's own exit, turns nodes back on if they were off. The
 * visible flag tells those two paths whether that is needed.
 */
#include "scene/2d/visibility_enabler_2d.h"

#include "core/class_db.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/particles_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/main/animation_pause_hooks.h"


// The flags are read while collecting, so they decide what joins the set; _change_node_state does
// not look at them again.
bool VisibilityEnabler2D::_is_collected_kind(Node *p_node) const {
	// Rigid and character bodies sleep off screen; static and kinematic
	// bodies are left alone.
	RigidBody2D *body = enabler[ENABLER_FREEZE_BODIES] ? Object::cast_to<RigidBody2D>(p_node) : nullptr;
	if (body) {
		const RigidBody2D::Mode mode = body->get_mode();
		if (mode == RigidBody2D::MODE_RIGID || mode == RigidBody2D::MODE_CHARACTER) {
			return true;
		}
	}
	if (enabler[ENABLER_PAUSE_ANIMATIONS] && AnimationPauseHooks::is_player(p_node)) {
		return true;
	}
	if (enabler[ENABLER_PAUSE_ANIMATED_SPRITES] && Object::cast_to<AnimatedSprite>(p_node)) {
		return true;
	}
	return enabler[ENABLER_PAUSE_PARTICLES] && Object::cast_to<Particles2D>(p_node);
}

void VisibilityEnabler2D::_find_nodes(Node *p_node) {
	if (_is_collected_kind(p_node)) {
		// The node is bound as the argument so that _node_removed knows which one is leaving.
		// One-shot, so the connection is gone once it has fired.
		p_node->connect("tree_exiting", this, "_node_removed", varray(p_node), CONNECT_ONESHOT);
		// The id has to be in the set before the switch below, which refuses nodes it does not
		// find there.
		nodes.ids.insert(p_node->get_instance_id());
		_change_node_state(p_node, false);
	}
	// Switching runs no script (servers and processing flags only; a body's
	// sleeping signal comes at the physics sync): the list stays as it is.
	for (int i = 0; i < p_node->get_child_count(); i++) {
		Node *child = p_node->get_child(i);
		// A nested scene instance is its own business.
		if (child->get_filename() != String()) {
			continue;
		}
		_find_nodes(child);
	}
}

void VisibilityEnabler2D::_change_node_state(Node *p_node, bool p_enabled) {
	FAIL_IF(!nodes.has(p_node));

	if (RigidBody2D *body = Object::cast_to<RigidBody2D>(p_node)) {
		// Sleeping is the opposite of enabled, hence the negation.
		body->set_sleeping(!p_enabled);
	}
	if (AnimationPauseHooks::is_player(p_node)) {
		AnimationPauseHooks::set_active(p_node, p_enabled);
	}
	if (AnimatedSprite *as = Object::cast_to<AnimatedSprite>(p_node)) {
		if (p_enabled) {
			as->play(StringName(), false);
		} else {
			as->stop();
		}
	}
	if (Particles2D *ps = Object::cast_to<Particles2D>(p_node)) {
		ps->set_emitting(p_enabled);
	}
}

void VisibilityEnabler2D::_change_all(bool p_enabled) {
	// Switching runs no script (see _find_nodes): the set stays as it is.
	for (Set<ObjectID>::Element *E = nodes.ids.front(); E; E = E->next()) {
		// Ids are looked up each time, so a node that has been freed gives null and is skipped.
		if (Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->get()))) {
			_change_node_state(node, p_enabled);
		}
	}
}

// The parent is switched directly and is not part of the set, so its two flags are read anew on
// each call.
void VisibilityEnabler2D::_set_parent_processing(bool p_enabled) {
	Node *parent = get_parent();
	if (!parent) {
		return;
	}
	if (enabler[ENABLER_PARENT_PHYSICS_PROCESS]) {
		parent->set_physics_process(p_enabled);
	}
	if (enabler[ENABLER_PARENT_PROCESS]) {
		parent->set_process(p_enabled);
	}
}

void VisibilityEnabler2D::_screen_enter() {
	_change_all(true);
	_set_parent_processing(true);
	visible = true;
}

void VisibilityEnabler2D::_screen_exit() {
	_change_all(false);
	_set_parent_processing(false);
	visible = false;
}

void VisibilityEnabler2D::_node_removed(Node *p_node) {
	// Nothing leaves the tree switched off.
	if (!visible) {
		// This comes before the erase, because _change_node_state works only on nodes still in the
		// set.
		_change_node_state(p_node, true);
	}
	nodes.ids.erase(p_node->get_instance_id());
}

void VisibilityEnabler2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The scene the enabler belongs to: the nearest instanced node
			// above it, else the top of the tree.
			Node *from = this;
			// The walk starts at the enabler itself: if it carries a filename, only its own branch
			// is searched. For a scene root holding a plain node that holds the enabler, it climbs
			// two steps and stops at the root.
			while (from->get_parent() && from->get_filename() == String()) {
				from = from->get_parent();
			}
			// Everything found starts switched off and waits for _screen_enter.
			_find_nodes(from);
			_set_parent_processing(false);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			for (Set<ObjectID>::Element *E = nodes.ids.front(); E; E = E->next()) {
				Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->get()));
				if (!node) {
					continue;
				}
				if (!visible) {
					_change_node_state(node, true);
				}
				// The one-shot has not fired for these nodes, so it is removed by hand; otherwise
				// it would still be there when the enabler enters again and connects anew.
				node->disconnect("tree_exiting", this, "_node_removed");
			}
			// Emptied only after the loop, which walks this set. The next entry collects from
			// scratch.
			nodes.ids.clear();
		} break;
	}
}

void VisibilityEnabler2D::set_enabler(Enabler p_enabler, bool p_enable) {
	FAIL_INDEX(p_enabler, ENABLER_MAX);
	// Only stored: a change to a node kind counts from the next entry into the tree, a change to a
	// parent flag from the next switch.
	enabler[p_enabler] = p_enable;
}

bool VisibilityEnabler2D::is_enabler_enabled(Enabler p_enabler) const {
	FAIL_INDEX_V(p_enabler, ENABLER_MAX, false);
	return enabler[p_enabler];
}

void VisibilityEnabler2D::_bind_methods() {
	ClassDB::bind_method("set_enabler", &VisibilityEnabler2D::set_enabler);
	ClassDB::bind_method("is_enabler_enabled", &VisibilityEnabler2D::is_enabler_enabled);
	ClassDB::bind_method_needing_objects("_node_removed", &VisibilityEnabler2D::_node_removed);

	// All these properties share one setter and getter, told apart by the index: "freeze_bodies"
	// calls set_enabler with ENABLER_FREEZE_BODIES and the value.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animations"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATIONS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "freeze_bodies"), "set_enabler", "is_enabler_enabled", ENABLER_FREEZE_BODIES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_particles"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_PARTICLES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "pause_animated_sprites"), "set_enabler", "is_enabler_enabled", ENABLER_PAUSE_ANIMATED_SPRITES);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "process_parent"), "set_enabler", "is_enabler_enabled", ENABLER_PARENT_PROCESS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "physics_process_parent"), "set_enabler", "is_enabler_enabled", ENABLER_PARENT_PHYSICS_PROCESS);

	BIND_CONSTANT(ENABLER_PAUSE_ANIMATIONS);
	BIND_CONSTANT(ENABLER_FREEZE_BODIES);
	BIND_CONSTANT(ENABLER_PAUSE_PARTICLES);
	BIND_CONSTANT(ENABLER_PARENT_PROCESS);
	BIND_CONSTANT(ENABLER_PARENT_PHYSICS_PROCESS);
	BIND_CONSTANT(ENABLER_PAUSE_ANIMATED_SPRITES);
	BIND_CONSTANT(ENABLER_MAX);
}
