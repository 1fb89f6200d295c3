#include "scene/gui/scroll_bar.h"

#include "scene/resources/style_box.h"

Size2 ScrollBar::get_minimum_size() const {
	Ref<StyleBox> bg = get_stylebox("scroll");
	return bg.is_valid() ? bg->get_minimum_size() : Size2();
}

ScrollBar::ScrollBar(Orientation p_orientation) :
		orientation(p_orientation) {
}

ScrollBar::~ScrollBar() {
}

HScrollBar::HScrollBar() :
		ScrollBar(HORIZONTAL) {
	set_v_size_flags(0);
}

HScrollBar::~HScrollBar() {
}

VScrollBar::VScrollBar() :
		ScrollBar(VERTICAL) {
	set_h_size_flags(0);
}

VScrollBar::~VScrollBar() {
}
