#include "scene/gui/tabs.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/layout_length.h"
#include "scene/gui/texture_rect.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

static int _texture_width(const Ref<Texture> &p_texture) {
	return p_texture.is_valid() ? p_texture->get_width() : 0;
}

static int _texture_height(const Ref<Texture> &p_texture) {
	return p_texture.is_valid() ? p_texture->get_height() : 0;
}

static float _min_height(const Ref<StyleBox> &p_style) {
	return p_style.is_valid() ? p_style->get_minimum_size().y : 0;
}

bool Tabs::_shows_close(int p_tab) const {
	return tab_close_display_policy == CLOSE_BUTTON_SHOW_ALWAYS || (tab_close_display_policy == CLOSE_BUTTON_SHOW_ACTIVE_ONLY && p_tab == current_tab);
}

Ref<StyleBox> Tabs::_tab_style(int p_tab) const {
	if (tabs[p_tab].disabled) {
		return get_stylebox("tab_disabled");
	}
	return get_stylebox(p_tab == current_tab ? "tab_fg" : "tab_bg");
}

// Tabs are drawn up to where the scroll arrows would start, at the right
// edge; past it they are hidden behind the arrows.
int Tabs::_arrow_limit() const {
	return int(get_size().x - _texture_width(get_icon("increment")) - _texture_width(get_icon("decrement")));
}

// Tall as the tallest of the styles with a line of text, an icon, a right
// button or a close button in it; as narrow as the caller likes, since tabs
// that do not fit scroll.
Size2 Tabs::get_minimum_size() const {
	Ref<Font> font = get_font("font");
	const float style_h = MAX(MAX(_min_height(get_stylebox("tab_bg")), _min_height(get_stylebox("tab_fg"))), _min_height(get_stylebox("tab_disabled")));
	float height = style_h + (font.is_valid() ? font->get_height() : 0);
	const float bg_h = _min_height(get_stylebox("tab_bg"));
	const int close_h = _texture_height(get_icon("close"));
	for (int i = 0; i < tabs.size(); i++) {
		if (tabs[i].icon.is_valid()) {
			height = MAX(height, tabs[i].icon->get_height());
		}
		if (tabs[i].right_button.is_valid()) {
			height = MAX(height, tabs[i].right_button->get_height() + bg_h);
		}
		if (_shows_close(i)) {
			height = MAX(height, close_h + bg_h);
		}
	}
	return Size2(0, height);
}

int Tabs::get_tab_width(int p_idx) const {
	FAIL_INDEX_V(p_idx, tabs.size(), 0);
	const int hseparation = theme_length(get_constant("hseparation"));
	Ref<Font> font = get_font("font");
	const Tab &tab = tabs[p_idx];
	int x = 0;
	if (tab.icon.is_valid()) {
		x += tab.icon->get_width();
		if (!tab.text.empty()) {
			x += hseparation;
		}
	}
	x = int(x + Math::ceil(font.is_valid() ? font->get_string_size(tab.text).x : 0));
	Ref<StyleBox> style = _tab_style(p_idx);
	x = int(x + (style.is_valid() ? style->get_minimum_size().x : 0));
	if (tab.right_button.is_valid()) {
		x += tab.right_button->get_width() + hseparation;
	}
	if (_shows_close(p_idx)) {
		x += _texture_width(get_icon("close")) + hseparation;
	}
	return x;
}

// The layout is a cache of the tabs, so reading it from a const method may
// bring it up to date.
void Tabs::_ensure_cache() const {
	if (layout_stale) {
		const_cast<Tabs *>(this)->_update_cache();
	}
}

void Tabs::_queue_hover_update() {
	if (!hover_update_queued) {
		hover_update_queued = true;
		call_deferred("_update_hover");
	}
}

void Tabs::_update_cache() {
	layout_stale = false;
	const int hseparation = theme_length(get_constant("hseparation"));
	Ref<Font> font = get_font("font");
	const int close_w = _texture_width(get_icon("close"));
	const int limit = _arrow_limit();

	int total = 0;
	int fixed = 0;
	int shrinkable = 0;
	for (int i = 0; i < tabs.size(); i++) {
		Tab &tab = tabs.write_proxy[i];
		tab.x_offset = total;
		tab.width = get_tab_width(i);
		tab.text_width = int(Math::ceil(font.is_valid() ? font->get_string_size(tab.text).x : 0));
		total += tab.width;
		if (tab.width > min_width && i != current_tab) {
			shrinkable++;
		} else {
			fixed += tab.width;
		}
	}
	// With a minimum tab width set, tabs that do not fit share the room the
	// others leave, evenly, but never below that minimum; the current tab
	// keeps its whole width. Their text is cut to what is left.
	int shrink_to = min_width;
	if (shrinkable > 0) {
		shrink_to = MAX(min_width, (limit - fixed) / shrinkable);
	}

	int w = 0;
	for (int i = tab_offset; i < tabs.size(); i++) {
		Tab &tab = tabs.write_proxy[i];
		int size = tab.width;
		int room = tab.text_width;
		if (min_width > 0 && total > limit && i != current_tab && size > shrink_to) {
			Ref<StyleBox> style = _tab_style(i);
			room = int(shrink_to - (style.is_valid() ? style->get_margin(MARGIN_LEFT) + style->get_margin(MARGIN_RIGHT) : 0));
			if (tab.icon.is_valid()) {
				room -= tab.icon->get_width() + hseparation;
			}
			if (tab.right_button.is_valid()) {
				room -= tab.right_button->get_width() + hseparation;
			}
			if (_shows_close(i)) {
				room -= close_w + hseparation;
			}
			room = MAX(room, 1);
			size = shrink_to;
		}
		tab.x_offset = w;
		tab.width = size;
		tab.text_width = room;
		w += size;
	}
}

void Tabs::_draw() {
	_update_cache();
	Ref<Font> font = get_font("font");
	Ref<Texture> close = get_icon("close");
	Ref<Texture> incr = get_icon("increment");
	Ref<Texture> decr = get_icon("decrement");
	Ref<Texture> incr_hl = get_icon("increment_highlight");
	Ref<Texture> decr_hl = get_icon("decrement_highlight");
	Ref<StyleBox> button = get_stylebox("button");
	Ref<StyleBox> button_pressed = get_stylebox("button_pressed");
	if (font.is_null() || close.is_null() || incr.is_null() || decr.is_null() || incr_hl.is_null() || decr_hl.is_null() || button.is_null() || button_pressed.is_null()) {
		return;
	}
	const RID ci = get_canvas_item();
	const Size2 size = get_size();
	const int h = int(size.y);
	const int hseparation = theme_length(get_constant("hseparation"));

	int mw = 0;
	for (int i = 0; i < tabs.size(); i++) {
		tabs.write_proxy[i].x_offset = mw;
		mw += get_tab_width(i);
	}
	int w = 0;
	if (tab_align == ALIGN_CENTER) {
		w = int((size.x - mw) / 2);
	} else if (tab_align == ALIGN_RIGHT) {
		w = int(size.x - mw);
	}
	w = MAX(w, 0);

	const int limit = _arrow_limit();
	tabs_hidden_right = false;
	for (int i = tab_offset; i < tabs.size(); i++) {
		Tab &tab = tabs.write_proxy[i];
		tab.x_offset = w;
		const int tab_w = tab.width;
		Ref<StyleBox> style = _tab_style(i);
		const Color color = tab.disabled ? get_color("font_color_disabled") : (i == current_tab ? get_color("font_color_fg") : get_color("font_color_bg"));
		if (style.is_null()) {
			continue;
		}
		// The first tab that would reach under the arrows and all after it are
		// hidden; the right arrow then scrolls to them.
		if (w + tab_w > limit) {
			tabs_hidden_right = true;
			break;
		}
		style->draw(ci, Rect2(w, 0, tab_w, h));
		w = int(w + style->get_margin(MARGIN_LEFT));
		const float top = style->get_margin(MARGIN_TOP);
		const int avail = h - int(style->get_minimum_size().y);

		if (tab.icon.is_valid()) {
			tab.icon->draw(ci, Point2(w, int(top + (avail - tab.icon->get_height()) / 2)));
			w += tab.icon->get_width();
			if (!tab.text.empty()) {
				w += hseparation;
			}
		}
		font->draw(ci, Point2(w, int(top + (avail - font->get_height()) / 2 + font->get_ascent())), tab.text, color, tab.text_width);
		w += tab.text_width;

		if (tab.right_button.is_valid()) {
			w += hseparation;
			Rect2 area;
			area.size = button->get_minimum_size() + tab.right_button->get_size();
			area.position = Point2(w, top + (avail - area.size.y) / 2);
			// A button's frame shows only under the mouse; its icon always.
			if (right_button_hover == i) {
				(right_button_pressing ? button_pressed : button)->draw(ci, area);
			}
			tab.right_button->draw(ci, Point2(int(w + button->get_margin(MARGIN_LEFT)), int(area.position.y + button->get_margin(MARGIN_TOP))));
			tab.right_button_area = area;
			w += tab.right_button->get_width();
		}
		if (_shows_close(i)) {
			w += hseparation;
			Rect2 area;
			area.size = button->get_minimum_size() + close->get_size();
			area.position = Point2(w, top + (avail - area.size.y) / 2);
			if (!tab.disabled && close_button_hover == i) {
				(close_button_pressing ? button_pressed : button)->draw(ci, area);
			}
			close->draw(ci, Point2(int(w + button->get_margin(MARGIN_LEFT)), int(area.position.y + button->get_margin(MARGIN_TOP))));
			tab.close_button_area = area;
			w += close->get_width();
		}
		w = int(w + style->get_margin(MARGIN_RIGHT));
	}

	if (tab_offset > 0 || tabs_hidden_right) {
		const int y = int((size.y - incr->get_height()) / 2);
		// An arrow with nothing more to scroll to is drawn faded.
		const Color faded(1, 1, 1, 0.5);
		if (tab_offset > 0) {
			(highlighted_arrow == 0 ? decr_hl : decr)->draw(ci, Point2(limit, y));
		} else {
			decr->draw(ci, Point2(limit, y), faded);
		}
		if (tabs_hidden_right) {
			(highlighted_arrow == 1 ? incr_hl : incr)->draw(ci, Point2(limit + decr->get_width(), y));
		} else {
			incr->draw(ci, Point2(limit + decr->get_width(), y), faded);
		}
		arrows_visible = true;
	} else {
		arrows_visible = false;
	}
}

void Tabs::set_current_tab(int p_current) {
	if (current_tab == p_current) {
		return;
	}
	FAIL_INDEX(p_current, get_tab_count());
	current_tab = p_current;
	_update_cache();
	update();
	emit_signal("tab_changed", p_current);
}

void Tabs::set_tab_title(int p_tab, const String &p_title) {
	FAIL_INDEX(p_tab, tabs.size());
	tabs.write_proxy[p_tab].text = p_title;
	update();
	minimum_size_changed();
}

String Tabs::get_tab_title(int p_tab) const {
	FAIL_INDEX_V(p_tab, tabs.size(), "");
	return tabs[p_tab].text;
}

void Tabs::set_tab_icon(int p_tab, const Ref<Texture> &p_icon) {
	FAIL_INDEX(p_tab, tabs.size());
	tabs.write_proxy[p_tab].icon = p_icon;
	update();
	minimum_size_changed();
}

Ref<Texture> Tabs::get_tab_icon(int p_tab) const {
	FAIL_INDEX_V(p_tab, tabs.size(), Ref<Texture>());
	return tabs[p_tab].icon;
}

void Tabs::set_tab_disabled(int p_tab, bool p_disabled) {
	FAIL_INDEX(p_tab, tabs.size());
	tabs.write_proxy[p_tab].disabled = p_disabled;
	update();
}

bool Tabs::get_tab_disabled(int p_tab) const {
	FAIL_INDEX_V(p_tab, tabs.size(), false);
	return tabs[p_tab].disabled;
}

void Tabs::set_tab_right_button(int p_tab, const Ref<Texture> &p_right_button) {
	FAIL_INDEX(p_tab, tabs.size());
	tabs.write_proxy[p_tab].right_button = p_right_button;
	_update_cache();
	update();
	minimum_size_changed();
}

Ref<Texture> Tabs::get_tab_right_button(int p_tab) const {
	FAIL_INDEX_V(p_tab, tabs.size(), Ref<Texture>());
	return tabs[p_tab].right_button;
}

void Tabs::add_tab(const String &p_str, const Ref<Texture> &p_icon) {
	Tab t;
	t.text = p_str;
	t.icon = p_icon;
	tabs.push_back(t);
	layout_stale = true;
	// The new tab may now be under the mouse; its rectangle is known once the
	// layout has run.
	_queue_hover_update();
	update();
	minimum_size_changed();
}

void Tabs::clear_tabs() {
	tabs.clear();
	current_tab = 0;
	_queue_hover_update();
	update();
}

void Tabs::remove_tab(int p_idx) {
	FAIL_INDEX(p_idx, tabs.size());
	tabs.remove(p_idx);
	// The current tab stays the same tab, or becomes its left neighbour when
	// it is the one removed; the clamps below keep it valid.
	if (current_tab >= p_idx) {
		current_tab--;
	}
	layout_stale = true;
	_queue_hover_update();
	update();
	minimum_size_changed();
	if (current_tab < 0) {
		current_tab = 0;
	}
	if (current_tab >= tabs.size()) {
		current_tab = tabs.size() - 1;
	}
	_ensure_no_over_offset();
}

void Tabs::move_tab(int p_from, int p_to) {
	if (p_from == p_to) {
		return;
	}
	FAIL_INDEX(p_from, tabs.size());
	FAIL_INDEX(p_to, tabs.size());
	// A copy: removing the tab first would leave a reference dangling.
	const Tab moved = tabs[p_from];
	tabs.remove(p_from);
	tabs.insert(p_to, moved);
	_update_cache();
	update();
}

void Tabs::set_tab_align(TabAlign p_align) {
	FAIL_INDEX(p_align, ALIGN_MAX);
	tab_align = p_align;
	update();
}

void Tabs::set_tab_close_display_policy(CloseButtonDisplayPolicy p_policy) {
	FAIL_INDEX(p_policy, CLOSE_BUTTON_MAX);
	tab_close_display_policy = p_policy;
	update();
}

Rect2 Tabs::get_tab_rect(int p_tab) const {
	// Any other index has no rectangle.
	FAIL_INDEX_V(p_tab, tabs.size(), Rect2());
	_ensure_cache();
	return Rect2(tabs[p_tab].x_offset, 0, tabs[p_tab].width, get_size().y);
}

/* Input, scrolling and dragging */

int Tabs::get_tab_idx_at_point(const Point2 &p_point) const {
	int hover = -1;
	for (int i = tab_offset; i < tabs.size(); i++) {
		// Tabs scrolled off to the left are never hit.
		if (get_tab_rect(i).has_point(p_point)) {
			hover = i;
		}
	}
	return hover;
}

void Tabs::_update_hover() {
	const CallOutScope call_out(this);
	hover_update_queued = false;
	if (!is_inside_tree()) {
		return;
	}
	const Point2 pos = get_local_mouse_position();
	int hover_now = -1;
	bool button_hit = false;
	for (int i = tab_offset; i < tabs.size(); i++) {
		if (get_tab_rect(i).has_point(pos)) {
			hover_now = i;
		}
		// The buttons' areas are from the last draw; a disabled tab's close
		// button takes no hover.
		if (tabs[i].right_button_area.has_point(pos)) {
			right_button_hover = i;
			close_button_hover = -1;
			button_hit = true;
			break;
		}
		if (!tabs[i].disabled && tabs[i].close_button_area.has_point(pos)) {
			close_button_hover = i;
			right_button_hover = -1;
			button_hit = true;
			break;
		}
	}
	if (hover_now != hovered_tab) {
		hovered_tab = hover_now;
		emit_signal("tab_hover", hover_now);
	}
	if (!button_hit) {
		right_button_hover = -1;
		close_button_hover = -1;
	}
}

void Tabs::_ensure_no_over_offset() {
	if (!is_inside_tree()) {
		return;
	}
	_ensure_cache();
	const int limit = _arrow_limit();
	// After tabs are removed or widened, scroll back left while the tabs from
	// one further left still fit before the arrows, so that no room is left
	// empty at the right.
	while (tab_offset > 0) {
		int total_w = 0;
		for (int i = tab_offset - 1; i < tabs.size(); i++) {
			total_w += tabs[i].width;
		}
		if (total_w >= limit) {
			break;
		}
		tab_offset--;
		update();
	}
}

void Tabs::ensure_tab_visible(int p_idx) {
	if (!is_inside_tree() || tabs.size() == 0) {
		return;
	}
	FAIL_INDEX(p_idx, tabs.size());
	if (p_idx == tab_offset) {
		return;
	}
	if (p_idx < tab_offset) {
		tab_offset = p_idx;
		update();
		return;
	}
	_ensure_cache();
	const int prev_offset = tab_offset;
	const int limit = _arrow_limit();
	// Scroll right one tab for each tab up to p_idx that ends past the arrows.
	for (int i = tab_offset; i <= p_idx; i++) {
		if (tabs[i].x_offset + tabs[i].width > limit) {
			tab_offset++;
		}
	}
	if (prev_offset != tab_offset) {
		update();
	}
}

void Tabs::_gui_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		const Point2 pos = mm->get_position();
		highlighted_arrow = -1;
		if (arrows_visible) {
			const int limit = _arrow_limit();
			const int decr_w = _texture_width(get_icon("decrement"));
			if (pos.x > limit + decr_w) {
				highlighted_arrow = 1;
			} else if (pos.x > limit) {
				highlighted_arrow = 0;
			}
		}
		_update_hover();
		update();
		return;
	}

	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_null()) {
		return;
	}
	const int button = mb->get_button_index();
	// The wheel scrolls the tabs one at a time while the arrows show; Ctrl+wheel
	// does not.
	if (mb->is_pressed() && button == BUTTON_WHEEL_UP && !mb->get_command()) {
		if (scrolling_enabled && arrows_visible && tab_offset > 0) {
			tab_offset--;
			update();
		}
	}
	if (mb->is_pressed() && button == BUTTON_WHEEL_DOWN && !mb->get_command()) {
		if (scrolling_enabled && arrows_visible && tabs_hidden_right) {
			tab_offset++;
			update();
		}
	}
	// A tab's buttons act on release over the same button, as a button does.
	if (!mb->is_pressed() && button == BUTTON_LEFT && right_button_pressing) {
		if (right_button_hover != -1) {
			emit_signal("right_button_pressed", right_button_hover);
		}
		right_button_pressing = false;
		update();
	}
	if (!mb->is_pressed() && button == BUTTON_LEFT && close_button_pressing) {
		if (close_button_hover != -1) {
			emit_signal("tab_close", close_button_hover);
		}
		close_button_pressing = false;
		update();
	}
	if (mb->is_pressed() && (button == BUTTON_LEFT || (select_with_rmb && button == BUTTON_RIGHT))) {
		const Point2 pos = mb->get_position();
		if (arrows_visible) {
			const int limit = _arrow_limit();
			const int decr_w = _texture_width(get_icon("decrement"));
			if (pos.x > limit + decr_w) {
				if (tabs_hidden_right) {
					tab_offset++;
					update();
				}
				return;
			}
			if (pos.x > limit) {
				if (tab_offset > 0) {
					tab_offset--;
					update();
				}
				return;
			}
		}
		_ensure_cache();
		int found = -1;
		// A press on a tab's button only arms it (the release acts); a press on a
		// tab selects it unless it is disabled.
		for (int i = tab_offset; i < tabs.size(); i++) {
			if (tabs[i].right_button_area.has_point(pos)) {
				right_button_pressing = true;
				update();
				return;
			}
			if (tabs[i].close_button_area.has_point(pos)) {
				close_button_pressing = true;
				update();
				return;
			}
			if (pos.x >= tabs[i].x_offset && pos.x < tabs[i].x_offset + tabs[i].width) {
				if (!tabs[i].disabled) {
					found = i;
				}
				break;
			}
		}
		if (found != -1) {
			set_current_tab(found);
			emit_signal("tab_clicked", found);
		}
	}
}

// The kind of payload a tab bar's drag carries.
static const char *const TAB_DRAG_TYPE = "tab_element";

Variant Tabs::get_drag_data(const Point2 &p_point) {
	if (!drag_to_rearrange_enabled) {
		return Variant();
	}
	const int tab_over = get_tab_idx_at_point(p_point);
	if (tab_over < 0) {
		return Variant();
	}
	// The preview belongs to a drag the viewport is starting; a direct call
	// (one in the last step of leaving the tree, too, where the bar is still
	// inside but has no viewport) only reads the data.
	Viewport *viewport = is_inside_tree() ? get_viewport() : nullptr;
	if (viewport && viewport->gui_is_dragging()) {
		// The drag shows the tab's icon, title and right button under the mouse.
		HBoxContainer *preview = memnew(HBoxContainer);
		if (tabs[tab_over].icon.is_valid()) {
			TextureRect *icon = memnew(TextureRect);
			icon->set_texture(tabs[tab_over].icon);
			preview->add_child(icon);
		}
		Label *label = memnew(Label(tabs[tab_over].text));
		preview->add_child(label);
		if (tabs[tab_over].right_button.is_valid()) {
			TextureRect *button = memnew(TextureRect);
			button->set_texture(tabs[tab_over].right_button);
			preview->add_child(button);
		}
		set_drag_preview(preview);
	}

	Dictionary drag_data;
	drag_data["type"] = TAB_DRAG_TYPE;
	drag_data["tab_element"] = tab_over;
	drag_data["from_path"] = get_path();
	return drag_data;
}

bool Tabs::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	if (!drag_to_rearrange_enabled) {
		return false;
	}
	Dictionary d = p_data;
	if (!d.has("type")) {
		return false;
	}
	if (String(d["type"]) != TAB_DRAG_TYPE) {
		return false;
	}
	const NodePath from_path = d["from_path"];
	// Tabs move within their own bar, or between bars that share a rearrange
	// group (-1 is none).
	if (from_path == get_path()) {
		return true;
	}
	if (tabs_rearrange_group == -1) {
		return false;
	}
	Tabs *from_tabs = Object::cast_to<Tabs>(get_node(from_path));
	return from_tabs && from_tabs->get_tabs_rearrange_group() == tabs_rearrange_group;
}

void Tabs::drop_data(const Point2 &p_point, const Variant &p_data) {
	const CallOutScope call_out(this);
	if (!drag_to_rearrange_enabled) {
		return;
	}
	int hover_now = get_tab_idx_at_point(p_point);
	Dictionary d = p_data;
	if (!d.has("type")) {
		return;
	}
	if (String(d["type"]) == TAB_DRAG_TYPE) {
		const int from = d["tab_element"];
		const NodePath from_path = d["from_path"];
		if (from_path == get_path()) {
			// Dropped past the last tab: it becomes the last.
			if (hover_now < 0) {
				hover_now = get_tab_count() - 1;
			}
			move_tab(from, hover_now);
			emit_signal("reposition_active_tab_request", hover_now);
			set_current_tab(hover_now);
		} else if (tabs_rearrange_group != -1) {
			Tabs *from_tabs = Object::cast_to<Tabs>(get_node(from_path));
			if (from_tabs && from_tabs->get_tabs_rearrange_group() == tabs_rearrange_group) {
				if (from < 0 || from >= from_tabs->get_tab_count()) {
					return;
				}
				const Tab moved = from_tabs->tabs[from];
				if (hover_now < 0) {
					hover_now = get_tab_count();
				}
				// The tab joins this bar and leaves the other, which fixes its own
				// current tab and scroll.
				tabs.insert(hover_now, moved);
				from_tabs->remove_tab(from);
				set_current_tab(hover_now);
				emit_signal("tab_changed", hover_now);
				_update_cache();
			}
		}
	}
	update();
}

void Tabs::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_TRANSLATION_CHANGED: {
			minimum_size_changed();
			update();
		} break;
		case NOTIFICATION_RESIZED: {
			_update_cache();
			_ensure_no_over_offset();
			if (tabs.size() > 0) {
				ensure_tab_visible(current_tab);
			}
		} break;
		case NOTIFICATION_MOUSE_EXIT: {
			right_button_hover = -1;
			close_button_hover = -1;
			hovered_tab = -1;
			update();
		} break;
		case NOTIFICATION_DRAW: {
			_draw();
		} break;
	}
}

void Tabs::_bind_methods() {
	ClassDB::bind_method("_gui_input", &Tabs::_gui_input);
	ClassDB::bind_method("_update_hover", &Tabs::_update_hover);
	ClassDB::bind_method("get_tab_count", &Tabs::get_tab_count);
	ClassDB::bind_method("set_current_tab", &Tabs::set_current_tab);
	ClassDB::bind_method("get_current_tab", &Tabs::get_current_tab);
	ClassDB::bind_method("set_tab_title", &Tabs::set_tab_title);
	ClassDB::bind_method("get_tab_title", &Tabs::get_tab_title);
	ClassDB::bind_method("set_tab_icon", &Tabs::set_tab_icon);
	ClassDB::bind_method("get_tab_icon", &Tabs::get_tab_icon);
	ClassDB::bind_method("set_tab_disabled", &Tabs::set_tab_disabled);
	ClassDB::bind_method("get_tab_disabled", &Tabs::get_tab_disabled);
	ClassDB::bind_method("remove_tab", &Tabs::remove_tab);
	ClassDB::bind_method("add_tab", &Tabs::add_tab, String(""), Ref<Texture>());
	ClassDB::bind_method("set_tab_align", &Tabs::set_tab_align);
	ClassDB::bind_method("get_tab_align", &Tabs::get_tab_align);
	ClassDB::bind_method("get_tab_offset", &Tabs::get_tab_offset);
	ClassDB::bind_method("get_offset_buttons_visible", &Tabs::get_offset_buttons_visible);
	ClassDB::bind_method("ensure_tab_visible", &Tabs::ensure_tab_visible);
	ClassDB::bind_method("get_tab_rect", &Tabs::get_tab_rect);
	ClassDB::bind_method("move_tab", &Tabs::move_tab);
	ClassDB::bind_method("set_tab_close_display_policy", &Tabs::set_tab_close_display_policy);
	ClassDB::bind_method("get_tab_close_display_policy", &Tabs::get_tab_close_display_policy);
	ClassDB::bind_method("set_scrolling_enabled", &Tabs::set_scrolling_enabled);
	ClassDB::bind_method("get_scrolling_enabled", &Tabs::get_scrolling_enabled);
	ClassDB::bind_method("set_drag_to_rearrange_enabled", &Tabs::set_drag_to_rearrange_enabled);
	ClassDB::bind_method("get_drag_to_rearrange_enabled", &Tabs::get_drag_to_rearrange_enabled);
	ClassDB::bind_method("set_tabs_rearrange_group", &Tabs::set_tabs_rearrange_group);
	ClassDB::bind_method("get_tabs_rearrange_group", &Tabs::get_tabs_rearrange_group);
	ClassDB::bind_method("set_select_with_rmb", &Tabs::set_select_with_rmb);
	ClassDB::bind_method("get_select_with_rmb", &Tabs::get_select_with_rmb);

	ADD_SIGNAL(MethodInfo("tab_changed", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("right_button_pressed", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("tab_close", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("tab_hover", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("reposition_active_tab_request", PropertyInfo(Variant::INT, "idx_to")));
	ADD_SIGNAL(MethodInfo("tab_clicked", PropertyInfo(Variant::INT, "tab")));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "current_tab", PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR), "set_current_tab", "get_current_tab");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_tab_align", "get_tab_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_close_display_policy", PROPERTY_HINT_ENUM, "Show Never,Show Active Only,Show Always"), "set_tab_close_display_policy", "get_tab_close_display_policy");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scrolling_enabled"), "set_scrolling_enabled", "get_scrolling_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_to_rearrange_enabled"), "set_drag_to_rearrange_enabled", "get_drag_to_rearrange_enabled");

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);
	BIND_ENUM_CONSTANT(ALIGN_MAX);
	BIND_ENUM_CONSTANT(CLOSE_BUTTON_SHOW_ACTIVE_ONLY);
	BIND_ENUM_CONSTANT(CLOSE_BUTTON_SHOW_ALWAYS);
	BIND_ENUM_CONSTANT(CLOSE_BUTTON_SHOW_NEVER);
	BIND_ENUM_CONSTANT(CLOSE_BUTTON_MAX);
}

Tabs::Tabs() {
}
