#include "scene/gui/panel_container.h"

#include "scene/resources/style_box.h"

Ref<StyleBox> PanelContainer::_get_panel() const {
	if (has_stylebox("panel")) {
		return get_stylebox("panel");
	}
	return get_stylebox("panel", "PanelContainer");
}

Size2 PanelContainer::get_minimum_size() const {
	Ref<StyleBox> style = _get_panel();
	Size2 ms;
	// A child's script may free it, a sibling or this container.
	const CallOutScope scope(const_cast<PanelContainer *>(this));
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (c->get_parent() != this) {
			continue;
		}
		ms.x = MAX(ms.x, minsize.x);
		ms.y = MAX(ms.y, minsize.y);
	}
	if (style.is_valid()) {
		ms += style->get_minimum_size();
	}
	return ms;
}

void PanelContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			Ref<StyleBox> style = _get_panel();
			if (style.is_valid()) {
				style->draw(get_canvas_item(), Rect2(Point2(), get_size()));
			}
		} break;
		case NOTIFICATION_SORT_CHILDREN: {
			Ref<StyleBox> style = _get_panel();
			Size2 size = get_size();
			Point2 ofs;
			if (style.is_valid()) {
				size -= style->get_minimum_size();
				ofs += style->get_offset();
			}
			// Placing a child runs its script and handlers, which may
			// free or take away children, or free this container.
			const CallOutScope scope(this);
			const Vector<Node *> children = get_children_now();
			for (int i = 0; i < children.size(); i++) {
				Control *c = Object::cast_to<Control>(children[i]);
				if (!c || c->get_parent() != this || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
					continue;
				}
				if (_fit_child(c, Rect2(ofs, size)) == Went::FREED) {
					return;
				}
			}
		} break;
	}
}

PanelContainer::~PanelContainer() {
}
