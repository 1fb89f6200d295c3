#pragma once

#include "core/math/aabb.h"
#include "core/object_db.h"
#include "core/set.h"
#include "scene/3d/spatial.h"

class Camera;

// Tells when its box comes into and goes out of the view of the cameras of
// its world, through signals. The world's visibility index decides; the
// notifier only keeps the set of cameras that see it.
class VisibilityNotifier : public Spatial {
	TDCLASS(VisibilityNotifier, Spatial);

	Set<Camera *> cameras;
	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	// The world registered with, from entering the world to leaving it.
	Ref<World> registered_world;

	AABB _world_box() const;

protected:
	// Run when the first camera starts and the last one stops seeing it.
	virtual void _screen_enter() {}
	virtual void _screen_exit() {}

	void _notification(int p_what);
	static void _bind_methods();

public:
	// Called by the world's visibility index.
	void _enter_camera(Camera *p_camera);
	void _exit_camera(Camera *p_camera);
	// Gives the world's visibility index its way to the cameras and the
	// notifiers; once, with the scene types.
	static void install_world_hooks();

	void set_aabb(const AABB &p_aabb);
	AABB get_aabb() const { return aabb; }
	bool is_on_screen() const { return !cameras.empty(); }

	VisibilityNotifier();
	// Out of line, where the world is a complete type: a file that only
	// makes and frees notifiers need not know it.
	~VisibilityNotifier();
};

// Pauses the animation players (and puts to sleep the rigid bodies) of its
// own scene while its box is off screen. The nodes are found once, when the
// enabler enters the tree, and kept by instance id: a node freed before it
// could leave the tree (one never added, say) is simply not found again.
// Only rigid bodies in rigid or character mode are taken; they are put to
// sleep and woken, their mode untouched.
class VisibilityEnabler : public VisibilityNotifier {
	TDCLASS(VisibilityEnabler, VisibilityNotifier);

public:
	enum Enabler : int {
		ENABLER_PAUSE_ANIMATIONS,
		ENABLER_FREEZE_BODIES,
		ENABLER_MAX,
	};

private:
	bool visible = false;
	Set<ObjectID> nodes;
	bool enabler[ENABLER_MAX] = { true, true };

	void _find_nodes(Node *p_node);
	void _change_node_state(ObjectID p_node, bool p_enabled);
	void _node_removed(Node *p_node);

protected:
	void _screen_enter() override;
	void _screen_exit() override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabler(Enabler p_enabler, bool p_enable);
	bool is_enabler_enabled(Enabler p_enabler) const;
	// The nodes switched now.
	int get_controlled_count() const { return nodes.size(); }
};
