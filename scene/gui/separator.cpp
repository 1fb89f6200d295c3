/*
 * Sizes and paints a separator line, with both steps branching on the orientation that the
 * HSeparator or VSeparator constructor sets.
 */
#include "scene/gui/separator.h"

#include "scene/resources/style_box.h"

Size2 Separator::get_minimum_size() const {
	// The theme constant replaces the 3 across the line only; along it, 3 pixels remain the
	// minimum.
	Size2 ms(3, 3);
	if (orientation == VERTICAL) {
		ms.x = get_constant("separation");
	} else {
		ms.y = get_constant("separation");
	}
	return ms;
}

void Separator::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const int width = int(get_size().x);
	const int height = int(get_size().y);
	Ref<StyleBox> style = get_stylebox("separator");
	if (style.is_null()) {
		return;
	}
	const Size2 line = style->get_minimum_size() + style->get_center_size();
	if (orientation == VERTICAL) {
		// The drawn thickness comes from the style, not from "separation": width 11 and thickness
		// 4 start at x 3.
		const int thickness = int(line.x);
		style->draw(get_canvas_item(), Rect2((width - thickness) / 2, 0, thickness, height));
	} else {
		const int thickness = int(line.y);
		style->draw(get_canvas_item(), Rect2(0, (height - thickness) / 2, width, thickness));
	}
}

Separator::~Separator() {
}

HSeparator::HSeparator() {
	orientation = HORIZONTAL;
}

HSeparator::~HSeparator() {
}

VSeparator::VSeparator() {
	orientation = VERTICAL;
}

VSeparator::~VSeparator() {
}
