#include "scene/gui/progress_bar.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

Size2 ProgressBar::get_minimum_size() const {
	const Ref<StyleBox> bg = get_stylebox("bg");
	const Ref<StyleBox> fg = get_stylebox("fg");
	const Ref<Font> font = get_font("font");
	const Size2 b = bg.is_valid() ? bg->get_minimum_size() : Size2();
	const Size2 g = fg.is_valid() ? fg->get_minimum_size() : Size2();
	Size2 size(MAX(b.x, g.x), MAX(b.y, g.y));
	if (percent_visible) {
		size.y = MAX(size.y, b.y + (font.is_valid() ? font->get_height() : 0));
	} else {
		size.x = MAX(size.x, 1);
		size.y = MAX(size.y, 1);
	}
	return size;
}

void ProgressBar::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	const Ref<StyleBox> bg = get_stylebox("bg");
	const Ref<StyleBox> fg = get_stylebox("fg");
	const Size2 size = get_size();
	const float ratio = get_as_ratio();
	if (bg.is_valid()) {
		bg->draw(get_canvas_item(), Rect2(Point2(), size));
	}
	if (fg.is_valid()) {
		const int mp = int(fg->get_minimum_size().x);
		// The fill's own minimum width comes off after the product.
		const int p = int(ratio * size.x - mp);
		if (p > 0) {
			fg->draw(get_canvas_item(), Rect2(0, 0, p + fg->get_minimum_size().x, size.y));
		}
	}
	const Ref<Font> font = get_font("font");
	if (percent_visible && font.is_valid()) {
		const String text = itos(int(ratio * 100)) + "%";
		font->draw_halign(get_canvas_item(), Point2(0, font->get_ascent() + (size.y - font->get_height()) * 0.5f), HALIGN_CENTER, size.x, text, get_color("font_color"), Color(1, 1, 1));
	}
}

void ProgressBar::set_percent_visible(bool p_visible) {
	percent_visible = p_visible;
	update();
}

void ProgressBar::_bind_methods() {
	ClassDB::bind_method("set_percent_visible", &ProgressBar::set_percent_visible);
	ClassDB::bind_method("is_percent_visible", &ProgressBar::is_percent_visible);

	ADD_GROUP("Percent", "percent_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "percent_visible"), "set_percent_visible", "is_percent_visible");
}

ProgressBar::ProgressBar() {
	set_v_size_flags(0);
	set_step(0.01);
}
