#include "scene/gui/tab_container.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/box_container.h"
#include "scene/gui/label.h"
#include "scene/gui/layout_length.h"
#include "scene/gui/popup.h"
#include "scene/gui/texture_rect.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// The kind of payload a tab container's drag carries.
static const char *const TABC_DRAG_TYPE = "tabc_element";

static int _width_of(const Ref<Texture> &p_texture) {
	return p_texture.is_valid() ? p_texture->get_width() : 0;
}

static float _tab_styles_min_height(const Control *p_control) {
	float h = 0;
	for (const char *name : { "tab_bg", "tab_fg", "tab_disabled" }) {
		Ref<StyleBox> style = p_control->get_stylebox(name);
		if (style.is_valid()) {
			h = MAX(h, style->get_minimum_size().y);
		}
	}
	return h;
}

// The pages are the container's child controls, in order; a top-level
// child (a popup, say) is carried but is not a page.
Vector<Control *> TabContainer::_get_tabs() const {
	Vector<Control *> controls;
	for (int i = 0; i < get_child_count(); i++) {
		Control *control = Object::cast_to<Control>(get_child(i));
		if (!control || control->is_toplevel_control()) {
			continue;
		}
		controls.push_back(control);
	}
	return controls;
}

int TabContainer::get_tab_count() const {
	return _get_tabs().size();
}

Control *TabContainer::get_tab_control(int p_idx) const {
	Vector<Control *> tabs = _get_tabs();
	return p_idx >= 0 && p_idx < tabs.size() ? tabs[p_idx] : nullptr;
}

Control *TabContainer::get_current_tab_control() const {
	return get_tab_control(current_tab);
}

int TabContainer::_get_top_margin() const {
	if (!tabs_visible) {
		return 0;
	}
	Ref<Font> font = get_font("font");
	int content_height = font.is_valid() ? int(font->get_height()) : 0;
	Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		Ref<Texture> icon = tabs[i]->has_meta("_tab_icon") ? tabs[i]->get_meta("_tab_icon") : Variant();
		if (icon.is_valid()) {
			content_height = MAX(content_height, icon->get_height());
		}
	}
	// The header is as tall as a tab: the tallest tab style around the font
	// or the tallest icon.
	return int(_tab_styles_min_height(this)) + content_height;
}

// The per-tab helpers take the page itself: finding a page by its index
// walks the children, and the header, its input and its resizing ask every
// tab (10,000 pages took seconds a frame when each tab walked them again).
static bool _page_disabled(const Control *p_page) {
	return p_page->has_meta("_tab_disabled") && bool(p_page->get_meta("_tab_disabled"));
}

static Ref<Texture> _page_icon(const Control *p_page) {
	return p_page->has_meta("_tab_icon") ? Ref<Texture>(p_page->get_meta("_tab_icon")) : Ref<Texture>();
}

Ref<StyleBox> TabContainer::_tab_style(const Control *p_page, int p_tab) const {
	if (_page_disabled(p_page)) {
		return get_stylebox("tab_disabled");
	}
	return get_stylebox(p_tab == current_tab ? "tab_fg" : "tab_bg");
}

String TabContainer::_displayed_title(const Control *p_page) const {
	// A title set for the tab wins over the page's node name, and is
	// translated.
	if (p_page->has_meta("_tab_name")) {
		return tr(String(p_page->get_meta("_tab_name")));
	}
	return p_page->get_name();
}

int TabContainer::_tab_width(const Control *p_page, int p_tab) const {
	if (p_page->is_set_as_toplevel()) {
		return 0;
	}
	Ref<Font> font = get_font("font");
	const String text = _displayed_title(p_page);
	int width = font.is_valid() ? int(font->get_string_size(text).x) : 0;
	Ref<Texture> icon = _page_icon(p_page);
	if (icon.is_valid()) {
		width += icon->get_width();
		if (!text.empty()) {
			width += theme_length(get_constant("hseparation"));
		}
	}
	Ref<StyleBox> style = _tab_style(p_page, p_tab);
	return int(width + (style.is_valid() ? style->get_minimum_size().x : 0));
}

int TabContainer::_get_tab_width(int p_index) const {
	FAIL_INDEX_V(p_index, get_tab_count(), 0);
	Control *page = get_tab_control(p_index);
	return page ? _tab_width(page, p_index) : 0;
}

// A page fills the container below the header, inside the panel's margins.
// Each margin set may ask the page's minimum size, whose script may free the
// page or this container: the frees wait, the page's until it is laid out,
// this container's until the answer is given: FREED when this container
// went, ENDED when only the page did.
Went TabContainer::_layout_page(Control *p_page) const {
	const CallOutScope scope(const_cast<TabContainer *>(this));
	bool page_goes = false;
	{
		const CallOutScope page_scope(p_page);
		p_page->set_anchors_and_margins_preset(Control::PRESET_WIDE);
		if (tabs_visible) {
			p_page->set_margin(MARGIN_TOP, _get_top_margin());
		}
		Ref<StyleBox> panel = get_stylebox("panel");
		if (panel.is_valid()) {
			const Margin sides[] = { MARGIN_TOP, MARGIN_LEFT, MARGIN_RIGHT, MARGIN_BOTTOM };
			const real_t inward[] = { 1, 1, -1, -1 };
			for (int i = 0; i < 4; i++) {
				p_page->set_margin(sides[i], p_page->get_margin(sides[i]) + inward[i] * panel->get_margin(sides[i]));
			}
		}
		page_goes = page_scope.freed();
	}
	return page_goes ? scope.ends_here() : scope.went();
}

void TabContainer::add_child_notify(Node *p_child) {
	Container::add_child_notify(p_child);
	Control *c = Object::cast_to<Control>(p_child);
	if (!c || c->is_set_as_toplevel()) {
		return;
	}
	// The page's scripts (its visibility notice, its minimum size) may free
	// the page or this container: the frees wait, and the adding ends with
	// either on its way out. The removal then tells this container.
	const CallOutScope scope(this);
	const CallOutScope page_scope(c);
	// The first page shows and becomes current; later ones wait hidden.
	const bool first = get_tab_count() == 1;
	if (first) {
		c->show();
		current_tab = 0;
		previous_tab = 0;
	} else {
		c->hide();
	}
	if (_layout_page(c) != Went::ON) {
		return;
	}
	update();
	p_child->connect("renamed", this, "_child_renamed_callback");
	if (first) {
		emit_signal("tab_changed", current_tab);
	}
}

void TabContainer::remove_child_notify(Node *p_child) {
	Container::remove_child_notify(p_child);
	// Deferred: the child is still counted while it is being removed.
	call_deferred("_update_current_tab");
	if (p_child->is_connected("renamed", this, "_child_renamed_callback")) {
		p_child->disconnect("renamed", this, "_child_renamed_callback");
	}
	update();
}

void TabContainer::_update_current_tab() {
	const int count = get_tab_count();
	if (current_tab >= count) {
		current_tab = count - 1;
	}
	if (current_tab < 0) {
		current_tab = 0;
		return;
	}
	set_current_tab(current_tab);
}

void TabContainer::_child_renamed_callback() {
	update();
}

void TabContainer::_on_theme_changed() {
	if (get_tab_count() > 0) {
		set_current_tab(current_tab);
	}
}

void TabContainer::set_current_tab(int p_current) {
	const CallOutScope call_out(this);
	FAIL_INDEX(p_current, get_tab_count());
	const int old = current_tab;
	current_tab = p_current;
	// A page's scripts (its visibility notice, its minimum size) may free
	// or take away pages, or free this container: the pages left are shown
	// or hidden, and then the removal, which asked for the current tab to
	// be chosen again, has the last word.
	const int child_count = get_child_count();
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		Control *page = tabs[i];
		if (page->get_parent() != this) {
			continue;
		}
		if (i == current_tab) {
			page->show();
			if (call_out.freed()) {
				return;
			}
			if (page->get_parent() == this && _layout_page(page) == Went::FREED) {
				return;
			}
		} else {
			page->hide();
			if (call_out.freed()) {
				return;
			}
		}
	}
	if (get_child_count() < child_count) {
		return;
	}
	if (current_tab != old) {
		previous_tab = old;
		emit_signal("tab_selected", current_tab);
		emit_signal("tab_changed", current_tab);
	} else {
		emit_signal("tab_selected", current_tab);
	}
	update();
}

void TabContainer::set_tab_align(TabAlign p_align) {
	// The three alignments; the enum keeps no count of its own.
	FAIL_INDEX(p_align, 3);
	align = p_align;
	update();
}

void TabContainer::set_tabs_visible(bool p_visible) {
	if (p_visible == tabs_visible) {
		return;
	}
	tabs_visible = p_visible;
	// A page's "resized" handlers may free or take away pages, or free this
	// container.
	const CallOutScope scope(this);
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		if (tabs[i]->get_parent() != this) {
			continue;
		}
		tabs[i]->set_margin(MARGIN_TOP, p_visible ? _get_top_margin() : 0);
		if (scope.freed()) {
			return;
		}
	}
	update();
}

void TabContainer::set_tab_title(int p_tab, const String &p_title) {
	Control *child = get_tab_control(p_tab);
	FAIL_IF(!child);
	child->set_meta("_tab_name", p_title);
}

String TabContainer::get_tab_title(int p_tab) const {
	Control *child = get_tab_control(p_tab);
	FAIL_IF_V(!child, "");
	if (child->has_meta("_tab_name")) {
		return child->get_meta("_tab_name");
	}
	return child->get_name();
}

void TabContainer::set_tab_icon(int p_tab, const Ref<Texture> &p_icon) {
	Control *child = get_tab_control(p_tab);
	FAIL_IF(!child);
	child->set_meta("_tab_icon", p_icon);
}

Ref<Texture> TabContainer::get_tab_icon(int p_tab) const {
	Control *child = get_tab_control(p_tab);
	FAIL_IF_V(!child, Ref<Texture>());
	if (child->has_meta("_tab_icon")) {
		return child->get_meta("_tab_icon");
	}
	return Ref<Texture>();
}

void TabContainer::set_tab_disabled(int p_tab, bool p_disabled) {
	Control *child = get_tab_control(p_tab);
	FAIL_IF(!child);
	child->set_meta("_tab_disabled", p_disabled);
	update();
}

bool TabContainer::get_tab_disabled(int p_tab) const {
	Control *child = get_tab_control(p_tab);
	FAIL_IF_V(!child, false);
	return _page_disabled(child);
}

Size2 TabContainer::get_minimum_size() const {
	Size2 ms;
	// A page's script may free it, another page or this container.
	const CallOutScope scope(const_cast<TabContainer *>(this));
	const Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		// Only the shown page's minimum counts: the others are hidden.
		if (tabs[i]->get_parent() != this || !tabs[i]->is_visible_in_tree()) {
			continue;
		}
		const Size2 cms = tabs[i]->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (tabs[i]->get_parent() != this) {
			continue;
		}
		ms.x = MAX(ms.x, cms.x);
		ms.y = MAX(ms.y, cms.y);
	}
	Ref<Font> font = get_font("font");
	ms.y += _tab_styles_min_height(this) + (font.is_valid() ? font->get_height() : 0);
	Ref<StyleBox> panel = get_stylebox("panel");
	if (panel.is_valid()) {
		ms += panel->get_minimum_size();
	}
	return ms;
}

void TabContainer::get_translatable_strings(List<String> *p_strings) const {
	Vector<Control *> tabs = _get_tabs();
	for (int i = 0; i < tabs.size(); i++) {
		if (!tabs[i]->has_meta("_tab_name")) {
			continue;
		}
		const String name = tabs[i]->get_meta("_tab_name");
		if (!name.empty()) {
			p_strings->push_back(name);
		}
	}
}

void TabContainer::set_popup(Node *p_popup) {
	FAIL_NULL(p_popup);
	Popup *popup = Object::cast_to<Popup>(p_popup);
	// Held by id, so a popup freed elsewhere is not used.
	popup_id = popup ? popup->get_instance_id() : 0;
	update();
}

Popup *TabContainer::get_popup() const {
	// A popup freed since it was set reads as none.
	return popup_id ? Object::cast_to<Popup>(ObjectDB::get_instance(popup_id)) : nullptr;
}

void TabContainer::_draw() {
	const RID canvas = get_canvas_item();
	const Size2 size = get_size();
	Ref<StyleBox> panel = get_stylebox("panel");
	if (panel.is_null()) {
		return;
	}
	if (!tabs_visible) {
		panel->draw(canvas, Rect2(0, 0, size.x, size.y));
		return;
	}
	Ref<Font> font = get_font("font");
	Ref<Texture> increment = get_icon("increment");
	Ref<Texture> decrement = get_icon("decrement");
	Ref<Texture> menu = get_icon("menu");
	Popup *popup = get_popup();
	const int side_margin = theme_length(get_constant("side_margin"));
	const int hseparation = theme_length(get_constant("hseparation"));
	const int header_height = _get_top_margin();
	const Vector<Control *> tabs = _get_tabs();
	const int count = tabs.size();

	int header_width = int(size.x - side_margin * 2);
	if (popup) {
		header_width -= _width_of(menu);
	}
	int all_tabs_width = 0;
	for (int i = 0; i < count; i++) {
		all_tabs_width += _tab_width(tabs[i], i);
	}
	// The header holds the tabs between the side margins, less the menu
	// button; when they do not all fit, the scroll arrows take room too and
	// only the tabs from first_visible_tab that fit are drawn. The menu and
	// the arrows sit at the right edge, so they eat into the right margin.
	arrows_visible = all_tabs_width > header_width;
	if (arrows_visible) {
		header_width -= _width_of(decrement) + _width_of(increment);
	}
	if (popup || arrows_visible) {
		header_width += side_margin;
	}
	if (!arrows_visible) {
		first_visible_tab = 0;
	}

	Vector<int> taken_widths;
	int used = 0;
	for (int i = first_visible_tab; i < count; i++) {
		const int w = _tab_width(tabs[i], i);
		// At least one tab is drawn, however narrow the header.
		if (taken_widths.size() > 0 && used + w > header_width) {
			break;
		}
		taken_widths.push_back(w);
		used += w;
	}

	switch (align) {
		case ALIGN_LEFT:
			tabs_x = side_margin;
			break;
		case ALIGN_CENTER:
			tabs_x = side_margin + header_width / 2 - used / 2;
			break;
		case ALIGN_RIGHT:
			tabs_x = side_margin + header_width - used;
			break;
	}

	panel->draw(canvas, Rect2(0, header_height, size.x, size.y - header_height));

	int x = tabs_x;
	for (int k = 0; k < taken_widths.size(); k++) {
		const int i = first_visible_tab + k;
		const int w = taken_widths[k];
		const Control *page = tabs[i];
		Ref<StyleBox> style = _tab_style(page, i);
		const Color color = _page_disabled(page) ? get_color("font_color_disabled") : (i == current_tab ? get_color("font_color_fg") : get_color("font_color_bg"));
		if (style.is_valid()) {
			style->draw(canvas, Rect2(x, 0, w, header_height));
			int content_x = int(x + style->get_margin(MARGIN_LEFT));
			const int top = int(style->get_margin(MARGIN_TOP));
			const int centre = int(top + (header_height - style->get_minimum_size().y) / 2);
			const String text = _displayed_title(page);
			Ref<Texture> icon = _page_icon(page);
			if (icon.is_valid()) {
				icon->draw(canvas, Point2(content_x, centre - icon->get_height() / 2));
				if (!text.empty()) {
					content_x += icon->get_width() + hseparation;
				}
			}
			if (font.is_valid()) {
				font->draw(canvas, Point2(content_x, int(centre - font->get_height() / 2 + font->get_ascent())), text, color);
			}
		}
		last_visible_tab = i;
		x += w;
	}

	x = int(size.x);
	if (popup && menu.is_valid()) {
		x -= menu->get_width();
		menu->draw(canvas, Point2(x, (header_height - menu->get_height()) / 2));
	}
	if (arrows_visible && increment.is_valid() && decrement.is_valid()) {
		x -= increment->get_width();
		// An arrow with nothing more that way is drawn faded.
		increment->draw(canvas, Point2(x, header_height / 2 - increment->get_height() / 2), Color(1, 1, 1, last_visible_tab < count - 1 ? 1.0 : 0.5));
		x -= decrement->get_width();
		decrement->draw(canvas, Point2(x, header_height / 2 - decrement->get_height() / 2), Color(1, 1, 1, first_visible_tab > 0 ? 1.0 : 0.5));
	}
}

void TabContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_RESIZED: {
			const Vector<Control *> tabs = _get_tabs();
			const int count = tabs.size();
			if (count == 0) {
				break;
			}
			const int side_margin = theme_length(get_constant("side_margin"));
			int header_width = int(get_size().x - side_margin * 2);
			if (get_popup()) {
				header_width -= _width_of(get_icon("menu"));
			}
			if (arrows_visible) {
				header_width -= _width_of(get_icon("increment")) + _width_of(get_icon("decrement"));
			}
			if (get_popup() || arrows_visible) {
				header_width += side_margin;
			}
			int used = 0;
			for (int i = first_visible_tab; i < count; i++) {
				used += _tab_width(tabs[i], i);
			}
			// Grown wider: scroll back left while the tabs before the first still
			// fit, so no room stays empty at the right.
			for (int i = MIN(first_visible_tab, count) - 1; i >= 0; i--) {
				used += _tab_width(tabs[i], i);
				if (used > header_width) {
					break;
				}
				first_visible_tab--;
			}
		} break;
		case NOTIFICATION_THEME_CHANGED: {
			minimum_size_changed();
			// The page's margins follow the new header height once the theme has
			// settled.
			call_deferred("_on_theme_changed");
		} break;
		case NOTIFICATION_DRAW: {
			_draw();
		} break;
	}
}

void TabContainer::_gui_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_null() || !mb->is_pressed() || mb->get_button_index() != BUTTON_LEFT) {
		return;
	}
	Point2 pos = mb->get_position();
	const Size2 size = get_size();
	if (pos.x < tabs_x || pos.y > _get_top_margin()) {
		return;
	}
	Ref<Texture> menu = get_icon("menu");
	Popup *popup = get_popup();
	if (popup && pos.x > size.x - _width_of(menu)) {
		emit_signal("pre_popup_pressed");
		// A handler may have freed it.
		popup = get_popup();
		if (!popup) {
			return;
		}
		// The popup opens under the menu button, aligned to the right edge.
		const Vector2 popup_pos = get_global_position() + Vector2(size.x - popup->get_size().x, _width_of(menu) ? menu->get_height() : 0);
		popup->set_global_position(popup_pos);
		popup->popup();
		return;
	}
	const Vector<Control *> tabs = _get_tabs();
	const int count = tabs.size();
	if (count == 0) {
		return;
	}
	if (arrows_visible) {
		const int menu_w = popup ? _width_of(menu) : 0;
		const int increment_w = _width_of(get_icon("increment"));
		const int decrement_w = _width_of(get_icon("decrement"));
		if (pos.x > size.x - increment_w - menu_w) {
			if (last_visible_tab < count - 1) {
				first_visible_tab++;
				update();
			}
			return;
		}
		if (pos.x > size.x - increment_w - decrement_w - menu_w) {
			if (first_visible_tab > 0) {
				first_visible_tab--;
				update();
			}
			return;
		}
	}
	pos.x -= tabs_x;
	for (int i = first_visible_tab; i <= last_visible_tab && i < count; i++) {
		const int w = _tab_width(tabs[i], i);
		if (pos.x < w) {
			// A click on a disabled tab is taken but changes nothing.
			if (!_page_disabled(tabs[i])) {
				set_current_tab(i);
			}
			break;
		}
		pos.x -= w;
	}
}

int TabContainer::get_tab_idx_at_point(const Point2 &p_point) const {
	const Vector<Control *> tabs = _get_tabs();
	const int count = tabs.size();
	if (count == 0 || p_point.x < tabs_x || p_point.y > _get_top_margin()) {
		return -1;
	}
	int right = int(get_size().x);
	if (get_popup()) {
		right -= _width_of(get_icon("menu"));
	}
	if (arrows_visible) {
		right -= _width_of(get_icon("increment")) + _width_of(get_icon("decrement"));
	}
	if (p_point.x > right) {
		return -1;
	}
	int px = int(p_point.x) - tabs_x;
	for (int i = first_visible_tab; i <= last_visible_tab && i < count; i++) {
		const int w = _tab_width(tabs[i], i);
		if (px < w) {
			return i;
		}
		px -= w;
	}
	return -1;
}

Variant TabContainer::get_drag_data(const Point2 &p_point) {
	if (!drag_to_rearrange_enabled) {
		return Variant();
	}
	const int tab_over = get_tab_idx_at_point(p_point);
	if (tab_over < 0) {
		return Variant();
	}
	// The preview belongs to a drag the viewport is starting; a direct call
	// (one in the last step of leaving the tree, too, where the node is still
	// inside but has no viewport) only reads the data.
	Viewport *viewport = is_inside_tree() ? get_viewport() : nullptr;
	if (viewport && viewport->gui_is_dragging()) {
		HBoxContainer *preview = memnew(HBoxContainer);
		Ref<Texture> icon = get_tab_icon(tab_over);
		if (icon.is_valid()) {
			TextureRect *tf = memnew(TextureRect);
			tf->set_texture(icon);
			preview->add_child(tf);
		}
		Label *label = memnew(Label(get_tab_title(tab_over)));
		preview->add_child(label);
		set_drag_preview(preview);
	}

	Dictionary drag_data;
	drag_data["type"] = TABC_DRAG_TYPE;
	drag_data["tabc_element"] = tab_over;
	drag_data["from_path"] = get_path();
	return drag_data;
}

bool TabContainer::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	if (!drag_to_rearrange_enabled) {
		return false;
	}
	Dictionary d = p_data;
	if (!d.has("type") || String(d["type"]) != TABC_DRAG_TYPE) {
		return false;
	}
	const NodePath from_path = d["from_path"];
	if (from_path == get_path()) {
		return true;
	}
	if (tabs_rearrange_group == -1) {
		return false;
	}
	TabContainer *from = Object::cast_to<TabContainer>(get_node(from_path));
	return from && from->get_tabs_rearrange_group() == tabs_rearrange_group && !_holds_this(from->get_tab_control(int(d["tabc_element"])));
}

// Whether the page is this container or holds it: moved here, it would have
// to become its own descendant, which the tree refuses after the page has
// left its old container (it was lost, outside any tree).
bool TabContainer::_holds_this(const Control *p_page) const {
	return p_page && (p_page == this || p_page->is_a_parent_of(this));
}

void TabContainer::drop_data(const Point2 &p_point, const Variant &p_data) {
	const CallOutScope call_out(this);
	if (!drag_to_rearrange_enabled) {
		return;
	}
	int hover_now = get_tab_idx_at_point(p_point);
	Dictionary d = p_data;
	if (!d.has("type")) {
		return;
	}
	if (String(d["type"]) == TABC_DRAG_TYPE) {
		const int from_index = d["tabc_element"];
		const NodePath from_path = d["from_path"];
		// Within the container the page moves among its siblings; from another
		// container of the same group it is reparented here. Dropped past the
		// last tab, it becomes the last.
		if (from_path == get_path()) {
			if (hover_now < 0) {
				hover_now = get_tab_count() - 1;
			}
			Control *page = get_tab_control(from_index);
			FAIL_NULL(page);
			move_child(page, hover_now);
			set_current_tab(hover_now);
		} else if (tabs_rearrange_group != -1) {
			TabContainer *from = Object::cast_to<TabContainer>(get_node(from_path));
			if (from && from->get_tabs_rearrange_group() == tabs_rearrange_group) {
				Control *moving = from->get_tab_control(from_index);
				FAIL_NULL(moving);
				FAIL_IF(_holds_this(moving));
				from->remove_child(moving);
				add_child(moving);
				if (hover_now < 0) {
					hover_now = get_tab_count() - 1;
				}
				move_child(moving, hover_now);
				set_current_tab(hover_now);
				emit_signal("tab_changed", hover_now);
			}
		}
	}
	update();
}

void TabContainer::_bind_methods() {
	ClassDB::bind_method("_gui_input", &TabContainer::_gui_input);
	ClassDB::bind_method("get_tab_count", &TabContainer::get_tab_count);
	ClassDB::bind_method("set_current_tab", &TabContainer::set_current_tab);
	ClassDB::bind_method("get_current_tab", &TabContainer::get_current_tab);
	ClassDB::bind_method("get_previous_tab", &TabContainer::get_previous_tab);
	ClassDB::bind_method("get_current_tab_control", &TabContainer::get_current_tab_control);
	ClassDB::bind_method("get_tab_control", &TabContainer::get_tab_control);
	ClassDB::bind_method("set_tab_align", &TabContainer::set_tab_align);
	ClassDB::bind_method("get_tab_align", &TabContainer::get_tab_align);
	ClassDB::bind_method("set_tabs_visible", &TabContainer::set_tabs_visible);
	ClassDB::bind_method("are_tabs_visible", &TabContainer::are_tabs_visible);
	ClassDB::bind_method("set_tab_title", &TabContainer::set_tab_title);
	ClassDB::bind_method("get_tab_title", &TabContainer::get_tab_title);
	ClassDB::bind_method("set_tab_icon", &TabContainer::set_tab_icon);
	ClassDB::bind_method("get_tab_icon", &TabContainer::get_tab_icon);
	ClassDB::bind_method("set_tab_disabled", &TabContainer::set_tab_disabled);
	ClassDB::bind_method("get_tab_disabled", &TabContainer::get_tab_disabled);
	ClassDB::bind_method("set_popup", &TabContainer::set_popup);
	ClassDB::bind_method("get_popup", &TabContainer::get_popup);
	ClassDB::bind_method("set_drag_to_rearrange_enabled", &TabContainer::set_drag_to_rearrange_enabled);
	ClassDB::bind_method("get_drag_to_rearrange_enabled", &TabContainer::get_drag_to_rearrange_enabled);
	ClassDB::bind_method("set_tabs_rearrange_group", &TabContainer::set_tabs_rearrange_group);
	ClassDB::bind_method("get_tabs_rearrange_group", &TabContainer::get_tabs_rearrange_group);
	ClassDB::bind_method("_child_renamed_callback", &TabContainer::_child_renamed_callback);
	ClassDB::bind_method("_on_theme_changed", &TabContainer::_on_theme_changed);
	ClassDB::bind_method("_update_current_tab", &TabContainer::_update_current_tab);

	ADD_SIGNAL(MethodInfo("tab_changed", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("tab_selected", PropertyInfo(Variant::INT, "tab")));
	ADD_SIGNAL(MethodInfo("pre_popup_pressed"));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "tab_align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_tab_align", "get_tab_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "current_tab", PROPERTY_HINT_RANGE, "-1,4096,1", PROPERTY_USAGE_EDITOR), "set_current_tab", "get_current_tab");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "tabs_visible"), "set_tabs_visible", "are_tabs_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "drag_to_rearrange_enabled"), "set_drag_to_rearrange_enabled", "get_drag_to_rearrange_enabled");

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);
}
