#include "scene/gui/viewport_container.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"

Size2 ViewportContainer::get_minimum_size() const {
	if (stretch) {
		return Size2();
	}
	Size2 ms;
	for (int i = 0; i < get_child_count(); i++) {
		Viewport *c = Object::cast_to<Viewport>(get_child(i));
		if (!c) {
			continue;
		}
		const Size2 minsize = c->get_size();
		ms.x = MAX(ms.x, minsize.x);
		ms.y = MAX(ms.y, minsize.y);
	}
	return ms;
}

void ViewportContainer::_resize_viewports() {
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size() && !scope.freed(); i++) {
		Viewport *c = children[i]->get_parent() == this ? Object::cast_to<Viewport>(children[i]) : nullptr;
		if (c) {
			c->set_size(get_size() / shrink);
		}
	}
}

void ViewportContainer::set_stretch(bool p_enable) {
	stretch = p_enable;
	queue_sort();
	update();
}

void ViewportContainer::set_stretch_shrink(int p_shrink) {
	FAIL_IF(p_shrink < 1);
	if (shrink == p_shrink) {
		return;
	}
	shrink = p_shrink;
	if (!stretch) {
		return;
	}
	const CallOutScope scope(this);
	_resize_viewports();
	if (!scope.freed()) {
		update();
	}
}

void ViewportContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_RESIZED: {
			if (!stretch) {
				return;
			}
			_resize_viewports();
		} break;
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_VISIBILITY_CHANGED: {
			for (int i = 0; i < get_child_count(); i++) {
				Viewport *c = Object::cast_to<Viewport>(get_child(i));
				if (!c) {
					continue;
				}
				c->set_update_mode(is_visible_in_tree() ? Viewport::UPDATE_ALWAYS : Viewport::UPDATE_DISABLED);
				// Input handled inside counts as handled for the whole tree.
				c->set_handle_input_locally(false);
			}
		} break;
		case NOTIFICATION_DRAW: {
			for (int i = 0; i < get_child_count(); i++) {
				Viewport *c = Object::cast_to<Viewport>(get_child(i));
				if (!c) {
					continue;
				}
				const Size2 size = stretch ? get_size() : c->get_size();
				// The negative height draws the image flipped, as the
				// viewport renders it bottom-up.
				draw_texture_rect(c->get_texture(), Rect2(Vector2(), size * Size2(1, -1)));
			}
		} break;
	}
}

Ref<InputEvent> ViewportContainer::_to_viewports(const Ref<InputEvent> &p_event) const {
	Transform2D xform = get_global_transform();
	if (stretch) {
		Transform2D scale_xf;
		scale_xf.scale(Vector2(shrink, shrink));
		xform *= scale_xf;
	}
	return p_event->xformed_by(xform.affine_inverse());
}

void ViewportContainer::_pass_to_viewports(const Ref<InputEvent> &p_event, bool p_unhandled) {
	if (p_event.is_null()) {
		return;
	}
	Ref<InputEvent> ev = _to_viewports(p_event);
	// The scripts inside a viewport may free or take away viewports, or
	// free this container.
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size() && !scope.freed(); i++) {
		Viewport *c = children[i]->get_parent() == this ? Object::cast_to<Viewport>(children[i]) : nullptr;
		if (!c || c->is_input_disabled()) {
			continue;
		}
		if (p_unhandled) {
			c->unhandled_input(ev);
		} else {
			c->input(ev);
		}
	}
}

void ViewportContainer::_input(const Ref<InputEvent> &p_event) {
	_pass_to_viewports(p_event, false);
}

void ViewportContainer::_unhandled_input(const Ref<InputEvent> &p_event) {
	_pass_to_viewports(p_event, true);
}

void ViewportContainer::_bind_methods() {
	ClassDB::bind_method("_unhandled_input", &ViewportContainer::_unhandled_input);
	ClassDB::bind_method("_input", &ViewportContainer::_input);
	ClassDB::bind_method("set_stretch", &ViewportContainer::set_stretch);
	ClassDB::bind_method("is_stretch_enabled", &ViewportContainer::is_stretch_enabled);
	ClassDB::bind_method("set_stretch_shrink", &ViewportContainer::set_stretch_shrink);
	ClassDB::bind_method("get_stretch_shrink", &ViewportContainer::get_stretch_shrink);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stretch"), "set_stretch", "is_stretch_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_shrink"), "set_stretch_shrink", "get_stretch_shrink");
}

ViewportContainer::ViewportContainer() {
	set_process_input(true);
}

ViewportContainer::~ViewportContainer() {
}
