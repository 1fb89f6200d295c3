/*
 * Draws a toggle button's mark at its left, from the radio pair of icons when it has a group and
 * the check pair otherwise. The left internal margin holds the widest mark's width, set at
 * construction and again on each theme change.
 */
#include "scene/gui/check_box.h"

#include "scene/gui/button_group.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

namespace {

const char *const CHECK_BOX_ICONS[] = { "checked", "unchecked", "radio_checked", "radio_unchecked" };

} // namespace

Size2 CheckBox::get_icon_size() const {
	// All four marks count, so toggling or joining a group leaves the size unchanged.
	return _get_largest_icon(CHECK_BOX_ICONS, 4);
}

bool CheckBox::is_radio() const {
	return get_button_group().is_valid();
}

Size2 CheckBox::get_minimum_size() const {
	return _get_minimum_size_with_state_icon(get_icon_size());
}

void CheckBox::_notification(int p_what) {
	if (p_what == NOTIFICATION_THEME_CHANGED) {
		_set_internal_margin(MARGIN_LEFT, get_icon_size().x);
	} else if (p_what == NOTIFICATION_DRAW) {
		const Ref<Texture> on = get_icon(is_radio() ? "radio_checked" : "checked");
		const Ref<Texture> off = get_icon(is_radio() ? "radio_unchecked" : "unchecked");
		const Ref<Texture> shown = is_pressed() ? on : off;
		const Ref<StyleBox> style = get_stylebox("normal");
		if (shown.is_null()) {
			return;
		}
		// Centred by the largest icon's height, with the fraction cut: height 25 and icon 16 give
		// 4.5, drawn at 4.
		const Point2 at(style.is_valid() ? style->get_margin(MARGIN_LEFT) : 0, int((get_size().y - get_icon_size().y) * 0.5f));
		shown->draw(get_canvas_item(), at);
	}
}

CheckBox::CheckBox(const String &p_text) :
		Button(p_text) {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
	_set_internal_margin(MARGIN_LEFT, get_icon_size().x);
}
