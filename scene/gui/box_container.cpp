#include "scene/gui/box_container.h"

#include "core/class_db.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"

namespace {

// One child's share in a layout pass.
struct BoxMinSizeCache {
	Control *control = nullptr;
	int min_size = 0;
	bool stretching = false;
	int final_size = 0;
};

} // namespace

void BoxContainer::_resort() {
	const int width = Math::truncate_to_int(get_size().x);
	const int height = Math::truncate_to_int(get_size().y);
	const int sep = get_constant("separation");

	// Sums in 64 bits: sizes read from files reach the int limit, and several add up past it.
	int64_t stretch_min = 0;
	int64_t stretch_avail = 0;
	float stretch_ratio_total = 0;
	// The children's scripts (their minimum sizes) and "resized" handlers
	// may free or take away children, or free this box: both walks go over
	// the children counted, skipping one that left.
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	Vector<BoxMinSizeCache> counted;
	FAIL_IF(counted.resize(children.size()) != OK);
	BoxMinSizeCache *w = counted.ptrw();
	int children_count = 0;
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 size = c->get_combined_minimum_size();
		if (scope.freed()) {
			return;
		}
		if (c->get_parent() != this) {
			continue;
		}
		BoxMinSizeCache &msc = w[children_count++];
		msc.control = c;
		if (vertical) {
			stretch_min += Math::truncate_to_int(size.y);
			msc.min_size = Math::truncate_to_int(size.y);
			msc.stretching = c->get_v_size_flags() & SIZE_EXPAND;
		} else {
			stretch_min += Math::truncate_to_int(size.x);
			msc.min_size = Math::truncate_to_int(size.x);
			msc.stretching = c->get_h_size_flags() & SIZE_EXPAND;
		}
		if (msc.stretching) {
			stretch_avail += msc.min_size;
			stretch_ratio_total += c->get_stretch_ratio();
		}
		msc.final_size = msc.min_size;
	}

	if (children_count == 0) {
		return;
	}

	const int length = vertical ? height : width;
	const int64_t stretch_max = length - int64_t(children_count - 1) * sep;
	const int64_t stretch_diff = stretch_max - stretch_min;
	const int64_t free = stretch_diff < 0 ? 0 : stretch_diff;
	stretch_avail += free;

	// Children whose share falls below their minimum leave the sharing,
	// and the rest is shared again from the start. Reads only the
	// children's own numbers: nothing here runs a handler.
	bool has_stretched = false;
	while (stretch_ratio_total > 0) {
		has_stretched = true;
		bool refit_successful = true;
		const float share = float(stretch_avail) / stretch_ratio_total;
		for (int i = 0; i < children_count; i++) {
			BoxMinSizeCache &msc = w[i];
			if (msc.stretching) {
				const float ratio = msc.control->get_stretch_ratio();
				const int final_pixel_size = Math::truncate_to_int(double(ratio) * double(share));
				if (final_pixel_size < msc.min_size) {
					msc.stretching = false;
					stretch_ratio_total -= ratio;
					refit_successful = false;
					stretch_avail -= msc.min_size;
					msc.final_size = msc.min_size;
					break;
				}
				msc.final_size = final_pixel_size;
			}
		}
		if (refit_successful) {
			break;
		}
	}

	int64_t ofs = 0;
	if (!has_stretched) {
		switch (align) {
			case ALIGN_CENTER:
				ofs = free / 2;
				break;
			case ALIGN_END:
				ofs = free;
				break;
			default:
				break;
		}
	}

	bool first = true;
	for (int idx = 0; idx < children_count; idx++) {
		const BoxMinSizeCache &msc = w[idx];
		Control *c = msc.control;
		if (c->get_parent() != this || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		if (first) {
			first = false;
		} else {
			ofs += sep;
		}
		const int64_t from = ofs;
		int64_t to = ofs + msc.final_size;
		if (msc.stretching && idx == children_count - 1) {
			// The last stretching child takes the rounding remainder.
			to = length;
		}
		const int64_t size = to - from;
		const Rect2 rect = vertical ? Rect2(0, from, width, size) : Rect2(from, 0, size, height);
		if (_fit_child(c, rect) == Went::FREED) {
			return;
		}
		ofs = to;
	}
}

Size2 BoxContainer::get_minimum_size() const {
	const int sep = get_constant("separation");
	int64_t width = 0;
	int64_t height = 0;
	bool first = true;
	// A child's script may free it, a sibling or this box.
	const CallOutScope scope(const_cast<BoxContainer *>(this));
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || c->is_set_as_toplevel() || !c->is_visible()) {
			continue;
		}
		const Size2 size = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (c->get_parent() != this) {
			continue;
		}
		const int w = Math::truncate_to_int(size.x);
		const int h = Math::truncate_to_int(size.y);
		// In 64 bits before the gap is added: a child's truncated size may
		// be the int limit already.
		if (vertical) {
			width = MAX(width, int64_t(w));
			height += int64_t(h) + (first ? 0 : sep);
		} else {
			height = MAX(height, int64_t(h));
			width += int64_t(w) + (first ? 0 : sep);
		}
		first = false;
	}
	return Size2(width, height);
}

void BoxContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_SORT_CHILDREN:
			_resort();
			break;
		case NOTIFICATION_THEME_CHANGED:
			minimum_size_changed();
			break;
	}
}

void BoxContainer::set_alignment(AlignMode p_align) {
	align = p_align;
	_resort();
}

void BoxContainer::add_spacer(bool p_begin) {
	Control *c = memnew(Control);
	c->set_mouse_filter(MOUSE_FILTER_PASS);
	if (vertical) {
		c->set_v_size_flags(SIZE_EXPAND_FILL);
	} else {
		c->set_h_size_flags(SIZE_EXPAND_FILL);
	}
	add_child(c);
	if (p_begin) {
		move_child(c, 0);
	}
}

void BoxContainer::_bind_methods() {
	ClassDB::bind_method("add_spacer", &BoxContainer::add_spacer);
	ClassDB::bind_method("get_alignment", &BoxContainer::get_alignment);
	ClassDB::bind_method("set_alignment", &BoxContainer::set_alignment);

	BIND_ENUM_CONSTANT(ALIGN_BEGIN);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_END);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "alignment", PROPERTY_HINT_ENUM, "Begin,Center,End"), "set_alignment", "get_alignment");
}

BoxContainer::BoxContainer(bool p_vertical) :
		vertical(p_vertical) {
	set_mouse_filter(MOUSE_FILTER_PASS);
}

MarginContainer *VBoxContainer::add_margin_child(const String &p_label_text, Control *p_control, bool p_expand) {
	Label *label = memnew(Label);
	label->set_text(p_label_text);
	add_child(label);
	MarginContainer *mc = memnew(MarginContainer);
	mc->add_constant_override("margin_left", 0);
	mc->add_child(p_control);
	add_child(mc);
	if (p_expand) {
		mc->set_v_size_flags(SIZE_EXPAND_FILL);
	}
	return mc;
}
