#include "scene/gui/container.h"

#include "core/class_db.h"
#include "core/message_queue.h"

Container::Container() {}

void Container::_child_minsize_changed() {
	minimum_size_changed();
	queue_sort();
}

void Container::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	Control *control = Object::cast_to<Control>(p_child);
	if (!control) {
		return;
	}
	control->connect("size_flags_changed", this, "queue_sort");
	control->connect("minimum_size_changed", this, "_child_minsize_changed");
	control->connect("visibility_changed", this, "_child_minsize_changed");
	minimum_size_changed();
	queue_sort();
}

void Container::move_child_notify(Node *p_child) {
	Control::move_child_notify(p_child);
	if (!Object::cast_to<Control>(p_child)) {
		return;
	}
	minimum_size_changed();
	queue_sort();
}

void Container::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	Control *control = Object::cast_to<Control>(p_child);
	if (!control) {
		return;
	}
	control->disconnect("size_flags_changed", this, "queue_sort");
	control->disconnect("minimum_size_changed", this, "_child_minsize_changed");
	control->disconnect("visibility_changed", this, "_child_minsize_changed");
	minimum_size_changed();
	queue_sort();
}

void Container::_sort_children() {
	if (!is_inside_tree()) {
		return;
	}
	// The layout and the listeners may free the container: the free waits
	// until the sort is over.
	const CallOutScope scope(this);
	const int child_count = get_child_count();
	notification(NOTIFICATION_SORT_CHILDREN);
	if (scope.freed()) {
		return;
	}
	emit_signal("sort_children");
	if (scope.freed()) {
		return;
	}
	pending_sort = false;
	// A child freed while the pass ran (by a script answering a minimum
	// size, by its own "resized" handler, by a "sort_children" listener)
	// asked for a layout while this one was pending, so its room is still
	// held: the children left are placed by one more. Only after a removal,
	// so a script that adds a child at every look-up does not lay out for
	// ever.
	if (get_child_count() < child_count) {
		queue_sort();
	}
}

void Container::fit_child_in_rect(Control *p_child, const Rect2 &p_rect) {
	FAIL_IF(!p_child);
	FAIL_IF(p_child->get_parent() != this);
	// Of one child: the caller's pass, if any, asks its own.
	static_cast<void>(_fit_child(p_child, p_rect));
}

Went Container::_fit_child(Control *p_child, const Rect2 &p_rect) {
	// Each step may run the child's handlers (its script's minimum size,
	// "resized" ...), which may free the child or this container.
	const CallOutScope scope(this);
	Size2 minsize = p_child->get_combined_minimum_size();
	if (scope.freed()) {
		return Went::FREED;
	}
	if (p_child->get_parent() != this) {
		return Went::ENDED;
	}
	Rect2 r = p_rect;

	if (!(p_child->get_h_size_flags() & SIZE_FILL)) {
		r.size.x = minsize.x;
		if (p_child->get_h_size_flags() & SIZE_SHRINK_END) {
			r.position.x += p_rect.size.x - minsize.x;
		} else if (p_child->get_h_size_flags() & SIZE_SHRINK_CENTER) {
			r.position.x += Math::floor((double(p_rect.size.x) - double(minsize.x)) * 0.5);
		}
	}
	if (!(p_child->get_v_size_flags() & SIZE_FILL)) {
		r.size.y = minsize.y;
		if (p_child->get_v_size_flags() & SIZE_SHRINK_END) {
			r.position.y += p_rect.size.y - minsize.y;
		} else if (p_child->get_v_size_flags() & SIZE_SHRINK_CENTER) {
			r.position.y += Math::floor((double(p_rect.size.y) - double(minsize.y)) * 0.5);
		}
	}

	for (int m = 0; m < 4; m++) {
		p_child->set_anchor(Margin(m), ANCHOR_BEGIN, true, true);
	}
	p_child->set_position(r.position);
	p_child->set_size(r.size);
	p_child->set_rotation(0);
	p_child->set_scale(Vector2(1, 1));
	if (scope.freed()) {
		return Went::FREED;
	}
	return p_child->get_parent() == this ? Went::ON : Went::ENDED;
}

void Container::queue_sort() {
	if (!is_inside_tree() || pending_sort) {
		return;
	}
	// A call the queue refuses leaves the flag clear, so the next request
	// tries again instead of the container never laying out again.
	pending_sort = MessageQueue::get_singleton()->push_call(this, "_sort_children") == OK;
}

void Container::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			pending_sort = false;
			queue_sort();
			break;
		case NOTIFICATION_RESIZED:
		case NOTIFICATION_THEME_CHANGED:
			queue_sort();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_visible_in_tree()) {
				queue_sort();
			}
			break;
	}
}

String Container::get_configuration_warning() const {
	String warning = Control::get_configuration_warning();
	// A plain container places nothing by itself; its script does.
	if (get_class() == "Container" && get_script().is_null()) {
		if (!warning.empty()) {
			warning += "\n";
		}
	}
	return warning;
}

void Container::_bind_methods() {
	ClassDB::bind_method("_sort_children", &Container::_sort_children);
	ClassDB::bind_method("_child_minsize_changed", &Container::_child_minsize_changed);
	ClassDB::bind_method("queue_sort", &Container::queue_sort);
	ClassDB::bind_method("fit_child_in_rect", &Container::fit_child_in_rect);

	BIND_CONSTANT(NOTIFICATION_SORT_CHILDREN);
	ADD_SIGNAL(MethodInfo("sort_children"));
}
