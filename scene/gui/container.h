#pragma once

#include "scene/gui/control.h"

// The base of controls that place their children themselves. It batches
// every reason to lay out again (children added, removed, moved, resized,
// re-flagged; its own resize and theme change) into one deferred pass per
// frame, in which it sends itself NOTIFICATION_SORT_CHILDREN and then emits
// "sort_children". Concrete containers place each child with
// fit_child_in_rect in their handler of that notification.
class Container : public Control {
	TDCLASS(Container, Control);

	bool pending_sort = false;

	void _sort_children();
	void _child_minsize_changed();

protected:
	void add_child_notify(Node *p_child) override;
	void move_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

	void _notification(int p_what);
	static void _bind_methods();

	// fit_child_in_rect for a pass over the children (see
	// Node::get_children_now): FREED when this container was freed on the way
	// (by the child's script or "resized" handlers, say), and the pass ends;
	// ENDED when the child left it, and the pass goes on with the next.
	Went _fit_child(Control *p_child, const Rect2 &p_rect);

public:
	// Asks for one layout pass at the next flush of the message queue.
	void queue_sort();

	enum {
		NOTIFICATION_SORT_CHILDREN = 50,
	};

	// Places and sizes a child inside p_rect (in this container's space) by
	// the child's size flags, leaving it unrotated, unscaled and anchored at
	// the top-left.
	void fit_child_in_rect(Control *p_child, const Rect2 &p_rect);

	String get_configuration_warning() const override;

	Container();
};
