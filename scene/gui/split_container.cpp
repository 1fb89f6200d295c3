/*
 * Places two children around a draggable gap and turns pointer input into a new gap position.
 * Setters and drags only record state and queue a sort; _resort then computes middle_sep, the
 * pixel where the gap starts, which drawing, hit testing and the cursor all read. Because of that,
 * those three reflect the last finished layout, not a split_offset set since. Along the split axis
 * sizes are summed or divided, while across it both children get the full extent.
 */
#include "scene/gui/split_container.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "scene/resources/texture.h"

// Indexes count only the controls that take part in the layout, so hiding the first child makes
// the next visible one index 0. Null means there are too few, which callers use to test for a
// complete pair.
Control *SplitContainer::_getch(int p_idx) const {
	int idx = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		if (idx == p_idx) {
			return c;
		}
		idx++;
	}
	return nullptr;
}

// The gap the layout keeps: the grabber widens it past "separation", and
// it closes with the collapsed dragger. Input, cursor and drawing use the
// plain constant.
int SplitContainer::_get_layout_separation() const {
	if (dragger_visibility == DRAGGER_HIDDEN_COLLAPSED) {
		return 0;
	}
	const int sep = get_constant("separation");
	Ref<Texture> g = get_icon("grabber");
	const int extent = g.is_valid() ? (vertical ? g->get_height() : g->get_width()) : 0;
	return MAX(sep, extent);
}

void SplitContainer::_resort() {
	const int axis = vertical ? 1 : 0;
	Control *first = _getch(0);
	Control *second = _getch(1);

	if (!first || !second) {
		if (first) {
			// A lone child gets the whole area: no gap is reserved and split_offset stays as it
			// was.
			fit_child_in_rect(first, Rect2(Point2(), get_size()));
		} else if (second) {
			fit_child_in_rect(second, Rect2(Point2(), get_size()));
		}
		return;
	}

	// Size flags are a bit mask, so the test picks out SIZE_EXPAND whatever other flags are set.
	const bool first_expanded = (vertical ? first->get_v_size_flags() : first->get_h_size_flags()) & SIZE_EXPAND;
	const bool second_expanded = (vertical ? second->get_v_size_flags() : second->get_h_size_flags()) & SIZE_EXPAND;

	const int sep = _get_layout_separation();
	// The children's scripts and "resized" handlers may free either child
	// or this split. With one child gone the layout for two is stale, and
	// the removal asked for another.
	const CallOutScope scope(this);
	const Size2 ms_first = first->get_combined_minimum_size();
	if (scope.freed()) {
		return;
	}
	const Size2 ms_second = second->get_combined_minimum_size();
	if (scope.freed() || first->get_parent() != this || second->get_parent() != this) {
		return;
	}
	const float ratio_total = first->get_stretch_ratio() + second->get_stretch_ratio();
	// Two ratios of 0 share evenly rather than place the divider at 0 / 0.
	const float ratio = ratio_total > 0 ? first->get_stretch_ratio() / ratio_total : 0.5f;
	const float size = get_size()[axis];

	int no_offset_middle_sep;
	if (first_expanded && second_expanded) {
		// The gap is centred on the ratio point. With size 400, equal ratios and sep 12, this
		// gives 200 - 6 = 194, so the gap spans 194 to 206.
		no_offset_middle_sep = Math::truncate_to_int(size * ratio - sep / 2);
	} else if (first_expanded) {
		no_offset_middle_sep = Math::truncate_to_int(size - ms_second[axis] - sep);
	} else {
		// Reached when only the second child expands or neither does: the first stays at its
		// minimum and the second takes the rest.
		no_offset_middle_sep = Math::truncate_to_int(ms_first[axis]);
	}
	middle_sep = no_offset_middle_sep;

	if (!collapsed) {
		// The limits are offsets from the base position, not positions. With size 400, minimums 50
		// and 100, sep 12 and base 194, they are -144 and 94; an offset of 150 becomes 94, so the
		// gap starts at 288 and the second child keeps 400 - 300 = 100.
		const float clamp_min = ms_first[axis] - no_offset_middle_sep;
		const float clamp_max = size - ms_second[axis] - sep - no_offset_middle_sep;
		// Minimums past the int range saturate rather than wrap.
		int clamped;
		if (split_offset < clamp_min) {
			clamped = Math::truncate_to_int(clamp_min);
		} else if (split_offset > clamp_max) {
			clamped = Math::truncate_to_int(clamp_max);
		} else {
			clamped = split_offset;
		}
		middle_sep = Math::truncate_to_int(double(no_offset_middle_sep) + clamped);
		// Without a request the clamp affects only this layout. The stored offset survives a
		// temporary shrink, and the divider returns to it when there is room again.
		if (should_clamp_split_offset) {
			split_offset = clamped;
			should_clamp_split_offset = false;
		}
	}

	const int s = Math::truncate_to_int(double(middle_sep) + sep);
	// The first child's handlers may free the second: it is left out then.
	if (_fit_child(first, vertical ? Rect2(0, 0, get_size().x, middle_sep) : Rect2(0, 0, middle_sep, get_size().y)) == Went::FREED) {
		return;
	}
	if (second->get_parent() == this && _fit_child(second, vertical ? Rect2(0, s, get_size().x, get_size().y - s) : Rect2(s, 0, get_size().x - s, get_size().y)) == Went::FREED) {
		return;
	}
	// The grabber is drawn from middle_sep, so a new layout needs a redraw.
	update();
}

// Sums the minimums along the split axis and takes the larger across it. Side by side, 50x20 and
// 100x30 with a gap of 12 need 162x30.
Size2 SplitContainer::get_minimum_size() const {
	const int axis = vertical ? 1 : 0;
	const int cross = vertical ? 0 : 1;
	const int sep = _get_layout_separation();
	int ms[2] = { 0, 0 };
	// A child's script may free either child or this split.
	const CallOutScope scope(const_cast<SplitContainer *>(this));
	Control *const children[2] = { _getch(0), _getch(1) };
	for (int i = 0; i < 2; i++) {
		Control *c = children[i];
		if (!c) {
			break;
		}
		if (i == 1) {
			// The gap counts only once a second child exists, matching _resort, which gives a lone
			// child everything.
			ms[axis] = Math::truncate_to_int(double(ms[axis]) + sep);
		}
		const Size2 cms = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (c->get_parent() != this) {
			continue;
		}
		ms[axis] = Math::truncate_to_int(ms[axis] + cms[axis]);
		ms[cross] = MAX(ms[cross], Math::truncate_to_int(cms[cross]));
	}
	return Size2(ms[0], ms[1]);
}

void SplitContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_SORT_CHILDREN:
			_resort();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			mouse_inside = false;
			if (get_constant("autohide")) {
				update();
			}
			break;
		case NOTIFICATION_DRAW: {
			if (!_getch(0) || !_getch(1) || collapsed) {
				return;
			}
			// An ongoing drag keeps the grabber shown even when the pointer has left the gap.
			if (!dragging && !mouse_inside && get_constant("autohide")) {
				return;
			}
			if (dragger_visibility != DRAGGER_VISIBLE) {
				return;
			}
			const int sep = get_constant("separation");
			Ref<Texture> tex = get_icon("grabber");
			if (tex.is_null()) {
				return;
			}
			const Size2 size = get_size();
			if (vertical) {
				// Centres the grabber in the gap: with middle_sep 194, separation 12 and a grabber
				// 8 high it starts at 194 + 2 = 196.
				draw_texture(tex, Point2(int((size.x - tex->get_width()) * 0.5), real_t(middle_sep) + (sep - tex->get_height()) / 2));
			} else {
				draw_texture(tex, Point2(real_t(middle_sep) + (sep - tex->get_width()) / 2, int((size.y - tex->get_height()) * 0.5)));
			}
		} break;
		case NOTIFICATION_THEME_CHANGED:
			// The separation and the grabber size both come from the theme and feed
			// get_minimum_size().
			minimum_size_changed();
			break;
	}
}

// In double: the dragger may start at the largest int when the minimum
// sizes saturate the layout.
bool SplitContainer::_is_on_dragger(float p_pos, int p_sep) const {
	// Both ends are exclusive: for a gap from 194 to 206, 195 hits but 194 and 206 do not. A
	// separation of 0 can never be hit.
	return double(p_pos) > middle_sep && double(p_pos) < double(middle_sep) + p_sep;
}

void SplitContainer::_gui_input(const Ref<InputEvent> &p_event) {
	if (collapsed || !_getch(0) || !_getch(1) || dragger_visibility != DRAGGER_VISIBLE) {
		return;
	}
	const int sep = get_constant("separation");

	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		if (mb->get_button_index() == BUTTON_LEFT) {
			if (mb->is_pressed()) {
				const float pos = vertical ? mb->get_position().y : mb->get_position().x;
				if (_is_on_dragger(pos, sep)) {
					dragging = true;
					// Both values stay fixed for the whole drag, and each motion is measured from
					// them, so rounding does not build up. Pressed at 200 with offset 10, a move
					// to 230 gives 40.
					drag_from = Math::truncate_to_int(pos);
					drag_ofs = split_offset;
				}
			} else {
				// A release ends the drag wherever it happens, on the gap or not.
				dragging = false;
			}
		}
	}

	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		const float pos = vertical ? mm->get_position().y : mm->get_position().x;
		const bool mouse_inside_state = _is_on_dragger(pos, sep);
		if (mouse_inside != mouse_inside_state) {
			mouse_inside = mouse_inside_state;
			if (get_constant("autohide")) {
				update();
			}
		}
		if (!dragging) {
			return;
		}
		split_offset = Math::truncate_to_int(double(drag_ofs) + (double(pos) - drag_from));
		// Makes the next layout store the clamped offset, so pulling past a limit does not leave
		// an excess in split_offset.
		should_clamp_split_offset = true;
		queue_sort();
		// Emitted last, so nothing here touches this object after the handlers have run.
		emit_signal("dragged", split_offset);
	}
}

Control::CursorShape SplitContainer::get_cursor_shape(const Point2 &p_pos) const {
	const CursorShape shape = vertical ? CURSOR_VSIZE : CURSOR_HSIZE;
	// The resize cursor holds during a drag, even while the pointer runs ahead of a clamped
	// divider.
	if (dragging) {
		return shape;
	}
	if (!collapsed && _getch(0) && _getch(1) && dragger_visibility == DRAGGER_VISIBLE) {
		const int sep = get_constant("separation");
		const float pos = vertical ? p_pos.y : p_pos.x;
		if (_is_on_dragger(pos, sep)) {
			return shape;
		}
	}
	return Control::get_cursor_shape(p_pos);
}

void SplitContainer::set_split_offset(int p_offset) {
	if (split_offset == p_offset) {
		return;
	}
	// Stored as given, even beyond the limits; _resort clamps what it places.
	split_offset = p_offset;
	queue_sort();
}

void SplitContainer::clamp_split_offset() {
	// The request stays pending while the container is collapsed or lacks a second child, since
	// _resort clears it only after clamping.
	should_clamp_split_offset = true;
	queue_sort();
}

void SplitContainer::set_collapsed(bool p_collapsed) {
	if (collapsed == p_collapsed) {
		return;
	}
	// Collapsing ignores split_offset but keeps it, so expanding again restores the divider.
	collapsed = p_collapsed;
	queue_sort();
}

void SplitContainer::set_dragger_visibility(DraggerVisibility p_visibility) {
	dragger_visibility = p_visibility;
	// Entering or leaving DRAGGER_HIDDEN_COLLAPSED changes the gap, hence a new layout as well as
	// a redraw.
	queue_sort();
	update();
}

void SplitContainer::_bind_methods() {
	ClassDB::bind_method("_gui_input", &SplitContainer::_gui_input);
	ClassDB::bind_method("set_split_offset", &SplitContainer::set_split_offset);
	ClassDB::bind_method("get_split_offset", &SplitContainer::get_split_offset);
	ClassDB::bind_method("clamp_split_offset", &SplitContainer::clamp_split_offset);
	ClassDB::bind_method("set_collapsed", &SplitContainer::set_collapsed);
	ClassDB::bind_method("is_collapsed", &SplitContainer::is_collapsed);
	ClassDB::bind_method("set_dragger_visibility", &SplitContainer::set_dragger_visibility);
	ClassDB::bind_method("get_dragger_visibility", &SplitContainer::get_dragger_visibility);

	ADD_SIGNAL(MethodInfo("dragged", PropertyInfo(Variant::INT, "offset")));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "split_offset"), "set_split_offset", "get_split_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collapsed"), "set_collapsed", "is_collapsed");
	// The hint names must follow the order of DraggerVisibility, as the property is stored as its
	// integer value.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dragger_visibility", PROPERTY_HINT_ENUM, "Visible,Hidden,Hidden & Collapsed"), "set_dragger_visibility", "get_dragger_visibility");

	BIND_ENUM_CONSTANT(DRAGGER_VISIBLE);
	BIND_ENUM_CONSTANT(DRAGGER_HIDDEN);
	BIND_ENUM_CONSTANT(DRAGGER_HIDDEN_COLLAPSED);
}

// The orientation has no default in the class and is set only here; the horizontal and vertical
// subclasses differ just in this argument.
SplitContainer::SplitContainer(bool p_vertical) :
		vertical(p_vertical) {
}

SplitContainer::~SplitContainer() {
}
