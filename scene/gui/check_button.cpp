/*
 * Draws the on or off icon at a toggle button's right and keeps the right internal margin as wide
 * as the wider icon, at construction and after each theme change.
 */
#include "scene/gui/check_button.h"

#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

Size2 CheckButton::get_icon_size() const {
	static const char *const names[] = { "on", "off" };
	return _get_largest_icon(names, 2);
}

Size2 CheckButton::get_minimum_size() const {
	return _get_minimum_size_with_state_icon(get_icon_size());
}

void CheckButton::_notification(int p_what) {
	if (p_what == NOTIFICATION_THEME_CHANGED) {
		_set_internal_margin(MARGIN_RIGHT, get_icon_size().x);
	} else if (p_what == NOTIFICATION_DRAW) {
		const Ref<Texture> shown = get_icon(is_pressed() ? "on" : "off");
		const Ref<StyleBox> style = get_stylebox("normal");
		if (shown.is_null()) {
			return;
		}
		// The largest size, not the shown icon's, sets the position, so both states share one left
		// edge: width 100, icon 40 and style margin 4 give x = 56.
		const Size2 icon = get_icon_size();
		// Not rounded, unlike the check box.
		const Point2 at(get_size().x - icon.x - (style.is_valid() ? style->get_margin(MARGIN_RIGHT) : 0), (get_size().y - icon.y) * 0.5f);
		shown->draw(get_canvas_item(), at);
	}
}

CheckButton::CheckButton() {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
	_set_internal_margin(MARGIN_RIGHT, get_icon_size().x);
}
