#pragma once

#include "core/object_db.h"
#include "scene/2d/visibility_notifier_2d.h"

// A notifier that pauses parts of its scene while its rectangle is unseen:
// on entering the tree it collects the animation players, moving rigid
// bodies, GPU particle systems and animated sprites of its scene (outside
// nested instances) and switches them off; seen switches them on, unseen off
// again. Optionally it does the same with its parent's processing.
//
// Collected nodes are kept by instance id and looked up at each use: a node
// freed while the enabler is elsewhere must not leave a dangling pointer.
class VisibilityEnabler2D : public VisibilityNotifier2D {
	TDCLASS(VisibilityEnabler2D, VisibilityNotifier2D);

public:
	enum Enabler : uint32_t {
		ENABLER_PAUSE_ANIMATIONS,
		ENABLER_FREEZE_BODIES,
		ENABLER_PAUSE_PARTICLES,
		ENABLER_PARENT_PROCESS,
		ENABLER_PARENT_PHYSICS_PROCESS,
		ENABLER_PAUSE_ANIMATED_SPRITES,
		ENABLER_MAX
	};

private:
	// The collected nodes by instance id, asked by node.
	struct CollectedNodes {
		Set<ObjectID> ids;
		bool has(const Node *p_node) const { return ids.has(p_node->get_instance_id()); }
	};

	bool visible = false;
	CollectedNodes nodes;
	bool enabler[ENABLER_MAX] = { true, true, true, false, false, true };

	bool _is_collected_kind(Node *p_node) const;
	void _find_nodes(Node *p_node);
	void _change_node_state(Node *p_node, bool p_enabled);
	void _change_all(bool p_enabled);
	void _set_parent_processing(bool p_enabled);
	void _node_removed(Node *p_node);

protected:
	void _screen_enter() override;
	void _screen_exit() override;

	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabler(Enabler p_enabler, bool p_enable);
	bool is_enabler_enabled(Enabler p_enabler) const;

	String get_configuration_warning() const override { return String(); }
};
