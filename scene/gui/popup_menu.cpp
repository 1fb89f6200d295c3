#include "scene/gui/popup_menu.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "scene/gui/layout_length.h"
#include "scene/gui/shortcut.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

#include <climits>

// The mouse travel after a popup beyond which the release of the opening
// press counts as a choice: a press, a drag onto an item and a release.
static const float OPENING_CLICK_SLOP = 4;
// The submenu delay given for a non-positive one: the timer refuses zero.
static const float MIN_SUBMENU_DELAY = 0.01;
// Rows moved per wheel step when a menu taller than the viewport scrolls.
static const int SCROLL_ROWS_PER_STEP = 3;
// Menus a chain of submenu paths is followed through at once (by the
// shortcut search, and by hiding, which hides the open submenus), as deep as
// the node tree may nest: each level takes a few frames of stack. Submenu
// paths may chain menus that are siblings, so the tree's limit does not
// bound the chains by itself.
static const int MAX_SUBMENU_CHAIN_DEPTH = 1024;

// Menus being hidden on this thread, one inside the other's hide, and the
// submenus handed back past the chain limit, for the outermost to hide.
static thread_local int submenu_hide_depth = 0;
static thread_local Vector<ObjectID> submenu_hide_backlog;

static int _font_width(const Ref<Font> &p_font, const String &p_text) {
	return p_font.is_valid() ? int(p_font->get_string_size(p_text).x) : 0;
}

/* Items */

void PopupMenu::_ref_shortcut(const Ref<ShortCut> &p_sc) {
	if (!shortcut_refcount.has(p_sc)) {
		shortcut_refcount[p_sc] = 1;
		Ref<ShortCut>(p_sc)->connect("changed", this, "update");
	} else {
		shortcut_refcount[p_sc] += 1;
	}
}

void PopupMenu::_unref_shortcut(const Ref<ShortCut> &p_sc) {
	FAIL_IF(!shortcut_refcount.has(p_sc));
	shortcut_refcount[p_sc]--;
	if (shortcut_refcount[p_sc] == 0) {
		Ref<ShortCut>(p_sc)->disconnect("changed", this, "update");
		shortcut_refcount.erase(p_sc);
	}
}

void PopupMenu::_item_added() {
	update();
	minimum_size_changed();
}

void PopupMenu::add_item(const String &p_label, int p_id, uint32_t p_accel) {
	Item item;
	item.text = p_label;
	item.translated_text = tr(p_label);
	item.id = p_id;
	item.accelerator = p_accel;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	Item item;
	item.icon = p_icon;
	item.text = p_label;
	item.translated_text = tr(p_label);
	item.id = p_id;
	item.accelerator = p_accel;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_check_item(const String &p_label, int p_id, uint32_t p_accel) {
	Item item;
	item.text = p_label;
	item.translated_text = tr(p_label);
	item.id = p_id;
	item.accelerator = p_accel;
	item.check_kind = CHECK_KIND_BOX;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_icon_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	Item item;
	item.icon = p_icon;
	item.text = p_label;
	item.translated_text = tr(p_label);
	item.id = p_id;
	item.accelerator = p_accel;
	item.check_kind = CHECK_KIND_BOX;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_radio_check_item(const String &p_label, int p_id, uint32_t p_accel) {
	add_check_item(p_label, p_id, p_accel);
	items.write_proxy[items.size() - 1].check_kind = CHECK_KIND_RADIO;
	_item_added();
}

void PopupMenu::add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	add_icon_check_item(p_icon, p_label, p_id, p_accel);
	items.write_proxy[items.size() - 1].check_kind = CHECK_KIND_RADIO;
	_item_added();
}

void PopupMenu::add_multistate_item(const String &p_label, int p_max_states, int p_default_state, int p_id, uint32_t p_accel) {
	Item item;
	item.text = p_label;
	item.translated_text = tr(p_label);
	item.id = p_id;
	item.accelerator = p_accel;
	item.state_count = p_max_states;
	item.state = p_default_state;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_submenu_item(const String &p_label, const String &p_submenu, int p_id) {
	Item item;
	item.text = p_label;
	item.translated_text = tr(p_label);
	item.id = p_id;
	item.submenu = p_submenu;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_separator(const String &p_label) {
	Item item;
	item.separator = true;
	item.id = -1;
	if (!p_label.empty()) {
		item.text = p_label;
		item.translated_text = tr(p_label);
	}
	items.push_back(item);
	update();
}

void PopupMenu::add_shortcut(const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	FAIL_IF(p_shortcut.is_null());
	_ref_shortcut(p_shortcut);
	Item item;
	item.id = p_id;
	item.shortcut = p_shortcut;
	item.shortcut_global = p_global;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_icon_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	FAIL_IF(p_shortcut.is_null());
	_ref_shortcut(p_shortcut);
	Item item;
	item.id = p_id;
	item.icon = p_icon;
	item.shortcut = p_shortcut;
	item.shortcut_global = p_global;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	FAIL_IF(p_shortcut.is_null());
	_ref_shortcut(p_shortcut);
	Item item;
	item.id = p_id;
	item.shortcut = p_shortcut;
	item.shortcut_global = p_global;
	item.check_kind = CHECK_KIND_BOX;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_icon_check_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	FAIL_IF(p_shortcut.is_null());
	_ref_shortcut(p_shortcut);
	Item item;
	item.id = p_id;
	item.icon = p_icon;
	item.shortcut = p_shortcut;
	item.shortcut_global = p_global;
	item.check_kind = CHECK_KIND_BOX;
	items.push_back(item);
	_item_added();
}

void PopupMenu::add_radio_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id, bool p_global) {
	// Refused before the check adder so that a null shortcut reports once
	// and leaves even a filled menu's last item alone.
	FAIL_IF(p_shortcut.is_null());
	add_check_shortcut(p_shortcut, p_id, p_global);
	items.write_proxy[items.size() - 1].check_kind = CHECK_KIND_RADIO;
	_item_added();
}

void PopupMenu::set_item_text(int p_idx, const String &p_text) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].text = p_text;
	items.write_proxy[p_idx].translated_text = tr(p_text);
	_item_added();
}

void PopupMenu::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].icon = p_icon;
	_item_added();
}

void PopupMenu::set_item_checked(int p_idx, bool p_checked) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].checked = p_checked;
	_item_added();
}

void PopupMenu::set_item_id(int p_idx, int p_id) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].id = p_id;
	_item_added();
}

void PopupMenu::set_item_accelerator(int p_idx, uint32_t p_accel) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].accelerator = p_accel;
	_item_added();
}

void PopupMenu::set_item_metadata(int p_idx, const Variant &p_meta) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].metadata = p_meta;
	_item_added();
}

void PopupMenu::set_item_disabled(int p_idx, bool p_disabled) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].disabled = p_disabled;
	_item_added();
}

void PopupMenu::set_item_submenu(int p_idx, const String &p_submenu) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].submenu = p_submenu;
	_item_added();
}

void PopupMenu::toggle_item_checked(int p_idx) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].checked = !items[p_idx].checked;
	_item_added();
}

void PopupMenu::set_item_h_offset(int p_idx, int p_offset) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].h_offset = p_offset;
	_item_added();
}

void PopupMenu::set_item_as_separator(int p_idx, bool p_separator) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].separator = p_separator;
	update();
}

void PopupMenu::set_item_as_checkable(int p_idx, bool p_checkable) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].check_kind = p_checkable ? CHECK_KIND_BOX : CHECK_KIND_NONE;
	update();
}

void PopupMenu::set_item_as_radio_checkable(int p_idx, bool p_radio_checkable) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].check_kind = p_radio_checkable ? CHECK_KIND_RADIO : CHECK_KIND_NONE;
	update();
}

void PopupMenu::set_item_tooltip(int p_idx, const String &p_tooltip) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].tooltip = p_tooltip;
	update();
}

void PopupMenu::set_item_multistate(int p_idx, int p_state) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].state = p_state;
	update();
}

void PopupMenu::set_item_shortcut_disabled(int p_idx, bool p_disabled) {
	FAIL_INDEX(p_idx, items.size());
	items.write_proxy[p_idx].shortcut_disabled = p_disabled;
	update();
}

void PopupMenu::toggle_item_multistate(int p_idx) {
	FAIL_INDEX(p_idx, items.size());
	Item &item = items.write_proxy[p_idx];
	if (item.state_count < 1) {
		return;
	}
	// One on, and 0 once it reaches the count; a state set past the count
	// counts on, wrapping at the int's top instead of overflowing.
	item.state = item.state == INT_MAX ? INT_MIN : item.state + 1;
	if (item.state == item.state_count) {
		item.state = 0;
	}
	update();
}

void PopupMenu::set_item_shortcut(int p_idx, const Ref<ShortCut> &p_shortcut, bool p_global) {
	FAIL_INDEX(p_idx, items.size());
	// Counted before the old one is dropped, so that setting an item's own
	// shortcut again never lets its count pass through zero.
	if (p_shortcut.is_valid()) {
		_ref_shortcut(p_shortcut);
	}
	if (items[p_idx].shortcut.is_valid()) {
		_unref_shortcut(items[p_idx].shortcut);
	}
	items.write_proxy[p_idx].shortcut = p_shortcut;
	items.write_proxy[p_idx].shortcut_global = p_global;
	update();
}

String PopupMenu::get_item_text(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), String());
	return items[p_idx].text;
}

int PopupMenu::get_item_idx_from_text(const String &p_text) const {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].text == p_text) {
			return i;
		}
	}
	return -1;
}

Ref<Texture> PopupMenu::get_item_icon(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), Ref<Texture>());
	return items[p_idx].icon;
}

bool PopupMenu::is_item_checked(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].checked;
}

int PopupMenu::get_item_id(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), 0);
	return items[p_idx].id;
}

int PopupMenu::get_item_index(int p_id) const {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].id == p_id) {
			return i;
		}
	}
	return -1;
}

uint32_t PopupMenu::get_item_accelerator(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), 0);
	return items[p_idx].accelerator;
}

Variant PopupMenu::get_item_metadata(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), Variant());
	return items[p_idx].metadata;
}

bool PopupMenu::is_item_disabled(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].disabled;
}

String PopupMenu::get_item_submenu(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), String());
	return items[p_idx].submenu;
}

bool PopupMenu::is_item_separator(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].separator;
}

bool PopupMenu::is_item_checkable(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].check_kind != CHECK_KIND_NONE;
}

bool PopupMenu::is_item_radio_checkable(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].check_kind == CHECK_KIND_RADIO;
}

bool PopupMenu::is_item_shortcut_disabled(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].shortcut_disabled;
}

String PopupMenu::get_item_tooltip(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), String());
	return items[p_idx].tooltip;
}

Ref<ShortCut> PopupMenu::get_item_shortcut(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), Ref<ShortCut>());
	return items[p_idx].shortcut;
}

int PopupMenu::get_item_state(int p_idx) const {
	FAIL_INDEX_V(p_idx, items.size(), -1);
	return items[p_idx].state;
}

String PopupMenu::_get_accel_text(int p_item) const {
	FAIL_INDEX_V(p_item, items.size(), String());
	if (items[p_item].shortcut.is_valid()) {
		return items[p_item].shortcut->get_as_text();
	}
	if (items[p_item].accelerator) {
		return keycode_get_string(items[p_item].accelerator);
	}
	return String();
}

// An index that named the removed item no longer names anything; one past
// it moves up with its item.
static int _index_after_removal(int p_index, int p_removed) {
	if (p_index == p_removed) {
		return -1;
	}
	return p_index > p_removed ? p_index - 1 : p_index;
}

void PopupMenu::remove_item(int p_idx) {
	FAIL_INDEX(p_idx, items.size());
	if (items[p_idx].shortcut.is_valid()) {
		_unref_shortcut(items[p_idx].shortcut);
	}
	items.remove(p_idx);
	mouse_over = _index_after_removal(mouse_over, p_idx);
	pending_submenu = _index_after_removal(pending_submenu, p_idx);
	_item_added();
}

void PopupMenu::clear() {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].shortcut.is_valid()) {
			_unref_shortcut(items[i].shortcut);
		}
	}
	items.clear();
	mouse_over = -1;
	// No item is left for a pending submenu to name.
	pending_submenu = -1;
	_item_added();
}

Timer *PopupMenu::_live_submenu_timer() const {
	return ObjectDB::get_instance(submenu_timer_id) == submenu_timer ? submenu_timer : nullptr;
}

void PopupMenu::set_submenu_popup_delay(float p_time) {
	// Written so that a delay that is not a number takes the least one too.
	submenu_delay = !(p_time > 0) ? MIN_SUBMENU_DELAY : p_time;
	if (Timer *timer = _live_submenu_timer()) {
		timer->set_wait_time(submenu_delay);
	}
}

float PopupMenu::get_submenu_popup_delay() const {
	Timer *timer = _live_submenu_timer();
	return timer ? timer->get_wait_time() : submenu_delay;
}

void PopupMenu::get_translatable_strings(List<String> *p_strings) const {
	for (int i = 0; i < items.size(); i++) {
		if (!items[i].translated_text.empty()) {
			p_strings->push_back(items[i].translated_text);
		}
	}
}

// Ten values per item, in the order loaders and savers expect.
static const int VALUES_PER_ITEM = 10;

Array PopupMenu::_get_items() const {
	Array result;
	for (int i = 0; i < items.size(); i++) {
		const Item &item = items[i];
		result.push_back(item.text);
		result.push_back(item.icon.is_valid() ? Variant(item.icon) : Variant((Object *)nullptr));
		result.push_back(int(item.check_kind));
		result.push_back(item.checked);
		result.push_back(item.disabled);
		result.push_back(item.id);
		result.push_back(item.accelerator);
		result.push_back(item.metadata);
		result.push_back(item.submenu);
		result.push_back(item.separator);
	}
	return result;
}

void PopupMenu::_set_items(const Array &p_items) {
	FAIL_IF(p_items.size() % 10);
	clear();
	for (int i = 0; i + VALUES_PER_ITEM <= p_items.size(); i += VALUES_PER_ITEM) {
		const String text = p_items[i + 0];
		const Ref<Texture> icon = p_items[i + 1];
		const bool checkable = p_items[i + 2];
		const bool radio = int(p_items[i + 2]) == CHECK_KIND_RADIO;
		const bool checked = p_items[i + 3];
		const bool disabled = p_items[i + 4];
		const int id = p_items[i + 5];
		const int accel = p_items[i + 6];
		const Variant meta = p_items[i + 7];
		const String submenu = p_items[i + 8];
		const bool separator = p_items[i + 9];

		const int idx = get_item_count();
		add_item(text, id);
		set_item_icon(idx, icon);
		if (checkable) {
			if (radio) {
				set_item_as_radio_checkable(idx, true);
			} else {
				set_item_as_checkable(idx, true);
			}
		}
		set_item_checked(idx, checked);
		set_item_disabled(idx, disabled);
		set_item_id(idx, id);
		set_item_metadata(idx, meta);
		set_item_as_separator(idx, separator);
		set_item_accelerator(idx, accel);
		set_item_submenu(idx, submenu);
	}
}

/* Layout and drawing */

String PopupMenu::_display_text(int p_item) const {
	const Item &item = items[p_item];
	return item.shortcut.is_valid() ? String(tr(item.shortcut->get_name())) : item.translated_text;
}

int PopupMenu::_row_height(int p_item, float p_font_height) const {
	const Item &item = items[p_item];
	if (item.icon.is_valid()) {
		return MAX(int(p_font_height), int(item.icon->get_size().y));
	}
	return int(p_font_height);
}

bool PopupMenu::_shows_accel(int p_item) const {
	const Item &item = items[p_item];
	return item.accelerator != 0 || (item.shortcut.is_valid() && item.shortcut->is_valid());
}

Size2 PopupMenu::get_minimum_size() const {
	const int vseparation = theme_length(get_constant("vseparation"));
	const int hseparation = theme_length(get_constant("hseparation"));
	Ref<StyleBox> panel = get_stylebox("panel");
	Ref<Font> font = get_font("font");
	Ref<Texture> checked = get_icon("checked");
	Ref<Texture> radio_checked = get_icon("radio_checked");
	Ref<Texture> submenu = get_icon("submenu");

	Size2 size = panel.is_valid() ? panel->get_minimum_size() : Size2();
	const int font_h = font.is_valid() ? int(font->get_height()) : 0;
	const int check_w = MAX(checked.is_valid() ? checked->get_width() : 0, radio_checked.is_valid() ? radio_checked->get_width() : 0) + hseparation;
	int max_w = 0;
	// As wide as the widest row's icon, check, label and submenu arrow, plus
	// one column for the shortcut texts, with room on both sides of them.
	int accel_w = 0;
	for (int i = 0; i < items.size(); i++) {
		const Item &item = items[i];
		Size2 row;
		if (item.icon.is_valid()) {
			const Size2 icon_size = item.icon->get_size();
			row.y = MAX(font_h, icon_size.y);
			row.x = icon_size.x + hseparation;
		} else {
			row.y = font_h;
		}
		row.x += item.h_offset;
		if (item.check_kind != CHECK_KIND_NONE) {
			row.x += check_w;
		}
		row.x += _font_width(font, _display_text(i));
		if (i > 0) {
			row.y += vseparation;
		}
		if (_shows_accel(i)) {
			accel_w = MAX(accel_w, 2 * hseparation + _font_width(font, _get_accel_text(i)));
		}
		if (!item.submenu.empty() && submenu.is_valid()) {
			row.x += submenu->get_width();
		}
		size.y += row.y;
		max_w = MAX(max_w, int(row.x));
	}
	size.x += max_w + accel_w;
	return size;
}

int PopupMenu::_get_mouse_over(const Point2 &p_over) const {
	if (p_over.x < 0 || p_over.x >= get_size().x) {
		return -1;
	}
	Ref<StyleBox> panel = get_stylebox("panel");
	Ref<Font> font = get_font("font");
	const int vseparation = theme_length(get_constant("vseparation"));
	float y = panel.is_valid() ? panel->get_offset().y : 0;
	if (p_over.y < y) {
		return -1;
	}
	const float font_h = font.is_valid() ? font->get_height() : 0;
	for (int i = 0; i < items.size(); i++) {
		// Not truncated here, unlike the drawn rows.
		y += vseparation + (items[i].icon.is_valid() ? MAX(font_h, items[i].icon->get_size().y) : font_h);
		if (p_over.y < y) {
			return i;
		}
	}
	return -1;
}

void PopupMenu::_scroll(float p_factor, const Point2 &p_over) {
	Ref<Font> font = get_font("font");
	const float global_y = get_global_position().y;
	const float height = get_size().y;
	const float viewport_h = get_viewport_rect().size.y;
	float dy = (theme_length(get_constant("vseparation")) + (font.is_valid() ? font->get_height() : 0)) * p_factor * SCROLL_ROWS_PER_STEP;
	if (dy > 0 && global_y < 0) {
		// A menu taller than the viewport scrolls by moving itself, but only
		// until its edge comes into view.
		dy = MIN(dy, -global_y - 1);
	} else if (dy < 0 && global_y + height > viewport_h) {
		dy = -MIN(-dy, global_y + height - viewport_h - 1);
	}
	set_position(get_position() + Vector2(0, dy));

	Ref<InputEventMouseMotion> motion;
	motion.instance();
	// The item under a still mouse changed: a made-up motion updates the
	// hover as if the mouse had moved.
	motion->set_position(p_over - Vector2(0, dy));
	motion->set_global_position(p_over - Vector2(0, dy));
	_gui_input(motion);
}

void PopupMenu::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			if (PopupMenu *parent = Object::cast_to<PopupMenu>(get_parent())) {
				// A submenu opens its own submenus after its parent's delay.
				set_submenu_popup_delay(parent->get_submenu_popup_delay());
			}
		} break;
		case NOTIFICATION_TRANSLATION_CHANGED: {
			for (int i = 0; i < items.size(); i++) {
				items.write_proxy[i].translated_text = tr(items[i].text);
			}
			minimum_size_changed();
			update();
		} break;
		case NOTIFICATION_DRAW: {
			_draw();
		} break;
		case NOTIFICATION_MOUSE_ENTER: {
			// Keys go to the menu the mouse is over, among a chain of submenus.
			grab_focus();
		} break;
		case NOTIFICATION_MOUSE_EXIT: {
			// Leaving keeps the hover on a submenu item whose submenu is open, so the
			// path to the submenu stays lit.
			if (mouse_over >= 0 && mouse_over < items.size() && (items[mouse_over].submenu.empty() || pending_submenu != -1)) {
				mouse_over = -1;
				update();
			}
		} break;
		case MainLoop::NOTIFICATION_WM_FOCUS_OUT: {
			if (hide_on_window_lose_focus) {
				hide();
			}
		} break;
		case NOTIFICATION_POST_POPUP: {
			popup_button_mask = Input::get_singleton() ? Input::get_singleton()->get_mouse_button_mask() : 0;
			// A menu opened by a press (a menu button held down) takes that press's
			// release as a possible choice: a press, a drag onto an item, a release.
			grabbed_click = popup_button_mask != 0;
		} break;
		case NOTIFICATION_POPUP_HIDE: {
			if (mouse_over >= 0) {
				mouse_over = -1;
				update();
			}
			_hide_submenus();
		} break;
	}
}

// Hiding a submenu hides its own open submenus in turn, inside this call.
// Past the chain limit the deeper menus are handed back to the outermost
// menu being hidden, which hides them after its own walk (each starting a
// chain of its own), so a chain of any length is hidden without running
// out of stack.
void PopupMenu::_hide_submenus() {
	// A hide handler may edit the list or free this menu: walk a copy of the
	// paths; the free waits until the walk is over.
	const CallOutScope scope(this);
	Vector<String> submenus;
	for (int i = 0; i < items.size(); i++) {
		if (!items[i].submenu.empty()) {
			submenus.push_back(items[i].submenu);
		}
	}
	submenu_hide_depth++;
	for (int i = 0; i < submenus.size(); i++) {
		PopupMenu *pm = Object::cast_to<PopupMenu>(get_node(submenus[i]));
		if (!pm || !pm->is_visible()) {
			continue;
		}
		if (submenu_hide_depth > MAX_SUBMENU_CHAIN_DEPTH) {
			submenu_hide_backlog.push_back(pm->get_instance_id());
		} else {
			pm->hide();
		}
	}
	submenu_hide_depth--;
	if (submenu_hide_depth > 0) {
		return;
	}
	while (!submenu_hide_backlog.empty()) {
		const int last = submenu_hide_backlog.size() - 1;
		PopupMenu *pm = Object::cast_to<PopupMenu>(ObjectDB::get_instance(submenu_hide_backlog[last]));
		submenu_hide_backlog.remove(last);
		if (pm && pm->is_visible()) {
			pm->hide();
		}
	}
}

void PopupMenu::_draw_separator(int p_item, int p_x, int p_y, int p_h) {
	const RID ci = get_canvas_item();
	Ref<StyleBox> panel = get_stylebox("panel");
	Ref<StyleBox> separator = get_stylebox("separator");
	const float width = get_size().x;
	const int sep_h = int(separator->get_center_size().y + separator->get_minimum_size().y);
	const int sep_y = p_y + int(Math::floor((p_h - sep_h) * 0.5));
	const String text = _display_text(p_item);
	if (text.empty()) {
		separator->draw(ci, Rect2(p_x, sep_y, width - panel->get_minimum_size().x, sep_h));
		return;
	}
	const int tw = _font_width(get_font("font"), text);
	// A labelled separator has its text in the middle and the separator's
	// two halves on either side of it.
	const int centre = int(width * 0.5);
	const int left = centre - tw / 2;
	const int right = centre + tw / 2;
	const float right_edge = width - panel->get_margin(MARGIN_RIGHT);
	if (left > p_x) {
		get_stylebox("labeled_separator_left")->draw(ci, Rect2(p_x, sep_y, MAX(0, left - p_x), sep_h));
	}
	if (right < right_edge) {
		get_stylebox("labeled_separator_right")->draw(ci, Rect2(right, sep_y, MAX(0.0f, right_edge - right), sep_h));
	}
}

void PopupMenu::_draw() {
	const RID ci = get_canvas_item();
	const Size2 size = get_size();
	Ref<StyleBox> panel = get_stylebox("panel");
	Ref<StyleBox> hover = get_stylebox("hover");
	Ref<Font> font = get_font("font");
	Ref<Texture> check[2] = { get_icon("unchecked"), get_icon("checked") };
	Ref<Texture> radio[2] = { get_icon("radio_unchecked"), get_icon("radio_checked") };
	Ref<Texture> submenu = get_icon("submenu");
	// Without these there is nothing sensible to draw; a theme supplies them.
	if (panel.is_null() || hover.is_null() || font.is_null() || get_stylebox("separator").is_null() || get_stylebox("labeled_separator_left").is_null() || get_stylebox("labeled_separator_right").is_null()) {
		return;
	}
	const int vseparation = theme_length(get_constant("vseparation"));
	const int hseparation = theme_length(get_constant("hseparation"));
	const Color font_color = get_color("font_color");
	const Color font_color_disabled = get_color("font_color_disabled");
	const Color font_color_accel = get_color("font_color_accel");
	const Color font_color_hover = get_color("font_color_hover");

	panel->draw(ci, Rect2(Point2(), size));
	const Point2 ofs = panel->get_offset();
	const float font_h = font->get_height();
	const float right_edge = size.x - panel->get_margin(MARGIN_RIGHT);
	float y = ofs.y;
	for (int i = 0; i < items.size(); i++) {
		Item &item = items.write_proxy[i];
		if (i > 0) {
			y += vseparation;
		}
		float x = ofs.x;
		const Color icon_tint = item.disabled ? Color(1, 1, 1, 0.5) : Color(1, 1, 1, 1);
		const int h = _row_height(i, font_h);
		if (i == mouse_over) {
			hover->draw(ci, Rect2(x - hseparation, y - vseparation / 2, size.x - panel->get_minimum_size().x + hseparation * 2, h + vseparation));
		}
		const String text = _display_text(i);
		x += item.h_offset;
		if (item.separator) {
			_draw_separator(i, x, y, h);
		}
		Ref<Texture> check_icon;
		if (item.check_kind == CHECK_KIND_BOX) {
			check_icon = check[item.checked ? 1 : 0];
		} else if (item.check_kind == CHECK_KIND_RADIO) {
			check_icon = radio[item.checked ? 1 : 0];
		}
		if (check_icon.is_valid()) {
			check_icon->draw(ci, Point2(x, y + Math::floor((h - check_icon->get_height()) * 0.5)), icon_tint);
			x += check_icon->get_width() + hseparation;
		}
		if (item.icon.is_valid()) {
			const Size2 icon_size = item.icon->get_size();
			item.icon->draw(ci, Point2(x, y + Math::floor((h - icon_size.y) * 0.5)), icon_tint);
			x += icon_size.x + hseparation;
		}
		if (!item.submenu.empty() && submenu.is_valid()) {
			submenu->draw(ci, Point2(right_edge - submenu->get_width(), y + Math::floor(float(h - submenu->get_height())) / 2), icon_tint);
		}
		const float baseline = y + font->get_ascent() + Math::floor((h - font_h) * 0.5);
		if (item.separator) {
			if (!text.empty()) {
				const int label_x = int((size.x - font->get_string_size(text).x) * 0.5);
				font->draw(ci, Point2(label_x, baseline), text, font_color_disabled, -1, Color(1, 1, 1));
			}
		} else {
			const Color color = item.disabled ? font_color_disabled : (i == mouse_over ? font_color_hover : font_color);
			font->draw(ci, Point2(x, baseline), text, color, -1, Color(1, 1, 1));
		}
		if (_shows_accel(i)) {
			const String accel = _get_accel_text(i);
			font->draw(ci, Point2(right_edge - font->get_string_size(accel).x, baseline), accel, i == mouse_over ? font_color_hover : font_color_accel, -1, Color(1, 1, 1));
		}
		// Kept for placing a submenu beside its item.
		item.top_offset = int(y);
		y += h;
	}
}

/* Input, activation and submenus */

void PopupMenu::popup(const Rect2 &p_bounds) {
	grab_click_focus();
	moved_since_popup = Vector2();
	// The release of the press that opened the menu is not a choice until the
	// mouse has travelled OPENING_CLICK_SLOP (see the motion handler).
	click_invalidated = true;
	Popup::popup(p_bounds);
}

bool PopupMenu::has_point(const Point2 &p_point) const {
	// A click on what opened the menu (its button) or on an autohide area
	// counts as inside: it must not close the menu as an outside click would.
	if (parent_rect.has_point(p_point)) {
		return true;
	}
	for (const List<Rect2>::Element *e = autohide_areas.front(); e; e = e->next()) {
		if (e->get().has_point(p_point)) {
			return true;
		}
	}
	return Control::has_point(p_point);
}

String PopupMenu::get_tooltip(const Point2 &p_pos) const {
	const int over = _get_mouse_over(p_pos);
	return over < 0 ? String() : items[over].tooltip;
}

PopupMenu::HideKind PopupMenu::_hide_kind(int p_item) const {
	if (items[p_item].check_kind != CHECK_KIND_NONE) {
		return HIDE_KIND_CHECKABLE;
	}
	return items[p_item].state_count < 1 ? HIDE_KIND_PLAIN : HIDE_KIND_MULTISTATE;
}

bool PopupMenu::_hide_flag(HideKind p_kind) const {
	switch (p_kind) {
		case HIDE_KIND_CHECKABLE:
			return hide_on_checkable_item_selection;
		case HIDE_KIND_MULTISTATE:
			return hide_on_multistate_item_selection;
		default:
			return hide_on_item_selection;
	}
}

void PopupMenu::activate_item(int p_item) {
	FAIL_INDEX(p_item, items.size());
	FAIL_IF(items[p_item].separator);
	// An item without an id answers with its index.
	const int id = items[p_item].id >= 0 ? items[p_item].id : p_item;
	const HideKind kind = _hide_kind(p_item);
	const bool hide_this = _hide_flag(kind);

	// Close the chain of menus this one opened from, as far as each agrees.
	// Each hide runs handlers ("popup_hide" of that menu and of the submenus
	// it closes, this one among them) that may free this menu or the menu
	// hidden: their frees wait, and the walk ends at a menu on its way out.
	// The menu above is named by id: the one hidden may take it along as it
	// goes.
	const CallOutScope scope(this);
	PopupMenu *pop = Object::cast_to<PopupMenu>(get_parent());
	while (pop && hide_this && pop->_hide_flag(kind)) {
		ObjectID above = 0;
		{
			const CallOutScope hidden_scope(pop);
			pop->hide();
			if (!hidden_scope.freed() && pop->get_parent()) {
				above = pop->get_parent()->get_instance_id();
			}
		}
		pop = Object::cast_to<PopupMenu>(ObjectDB::get_instance(above));
	}

	// A handler may change the flag or the items; the choice above stands.
	// It may also free the menu (with the button that owns it): then it says
	// nothing more, and goes once this is over.
	emit_signal("id_pressed", id);
	emit_signal("index_pressed", p_item);
	if (hide_this) {
		hide();
	}
}

bool PopupMenu::_selectable(int p_item) const {
	return !items[p_item].separator && !items[p_item].disabled;
}

void PopupMenu::_highlight_next(int p_step) {
	const CallOutScope call_out(this);
	const int count = items.size();
	int from = mouse_over + p_step;
	if (p_step > 0 && from >= count) {
		from = 0;
	} else if (p_step < 0 && from < 0) {
		from = count - 1;
	}
	// Up and down wrap around once and skip separators and disabled items.
	for (int i = from; i >= 0 && i < count; i += p_step) {
		if (_selectable(i)) {
			mouse_over = i;
			emit_signal("id_focused", i);
			update();
			accept_event();
			return;
		}
	}
}

void PopupMenu::_gui_input(const Ref<InputEvent> &p_event) {
	FAIL_IF(p_event.is_null());
	// Opening a submenu or activating an item may free this menu: the free
	// waits until the event is handled.
	const CallOutScope scope(this);
	if (p_event->is_action("ui_down") && p_event->is_pressed()) {
		_highlight_next(1);
	} else if (p_event->is_action("ui_up") && p_event->is_pressed()) {
		_highlight_next(-1);
	} else if (p_event->is_action("ui_left") && p_event->is_pressed()) {
		// Left closes a submenu, back to the menu that opened it; a top menu
		// stays.
		if (Object::cast_to<PopupMenu>(get_parent())) {
			hide();
			accept_event();
		}
	} else if (p_event->is_action("ui_right") && p_event->is_pressed()) {
		if (mouse_over >= 0 && mouse_over < items.size() && !items[mouse_over].separator && !items[mouse_over].submenu.empty() && mouse_over != pending_submenu) {
			_activate_submenu(mouse_over);
			accept_event();
		}
	} else if (p_event->is_action("ui_accept") && p_event->is_pressed()) {
		if (mouse_over >= 0 && mouse_over < items.size() && !items[mouse_over].separator) {
			if (!items[mouse_over].submenu.empty() && mouse_over != pending_submenu) {
				_activate_submenu(mouse_over);
			} else {
				activate_item(mouse_over);
			}
			accept_event();
		}
	}

	Ref<InputEventMouseButton> b = p_event;
	if (b.is_valid()) {
		// Menus act on releases, so that press, drag and release chooses.
		if (b->is_pressed()) {
			return;
		}
		const int button = b->get_button_index();
		if (button == BUTTON_WHEEL_UP) {
			// The wheel scrolls a menu only while part of it is off the viewport.
			if (get_global_position().y < 0) {
				_scroll(b->get_factor(), b->get_position());
			}
		} else if (button == BUTTON_WHEEL_DOWN) {
			if (get_global_position().y + get_size().y > get_viewport_rect().size.y) {
				_scroll(-b->get_factor(), b->get_position());
			}
		// The left button, or whichever button held the menu open. An event
		// may carry any button number; only 1 to 32 have a bit in the mask.
		} else if (button == BUTTON_LEFT || (button >= 1 && button <= 32 && (uint32_t(popup_button_mask) & (1u << (button - 1))))) {
			const bool was_during_grabbed_click = grabbed_click;
			grabbed_click = false;
			const int over = _get_mouse_over(b->get_position());
			if (click_invalidated) {
				click_invalidated = false;
				return;
			}
			if (over < 0) {
				// A release outside the items closes the menu, unless it ends the press
				// that opened it.
				if (!was_during_grabbed_click) {
					hide();
				}
				return;
			}
			if (items[over].separator || items[over].disabled) {
				return;
			}
			if (!items[over].submenu.empty()) {
				_activate_submenu(over);
				return;
			}
			activate_item(over);
		}
		return;
	}

	Ref<InputEventMouseMotion> m = p_event;
	if (m.is_valid()) {
		if (click_invalidated) {
			moved_since_popup += m->get_relative();
			if (moved_since_popup.length() > OPENING_CLICK_SLOP) {
				click_invalidated = false;
			}
		}
		for (const List<Rect2>::Element *e = autohide_areas.front(); e; e = e->next()) {
			// The autohide areas are the parent menu's rows above and below the
			// item that opened this submenu: the mouse going back to another of
			// them closes it (deferred, once this event is handled).
			if (!Rect2(Point2(), get_size()).has_point(m->get_position()) && e->get().has_point(m->get_position())) {
				call_deferred("hide");
				return;
			}
		}
		const int over = _get_mouse_over(m->get_position());
		if (over < 0 || !_selectable(over)) {
			mouse_over = -1;
			update();
			return;
		}
		if (!items[over].submenu.empty() && over != pending_submenu) {
			pending_submenu = over;
			// A submenu opens after the hover has rested for the delay, so that
			// sweeping across items does not flash their submenus; without its
			// timer, at once.
			if (Timer *timer = _live_submenu_timer()) {
				timer->start();
			} else {
				_submenu_timeout();
				return;
			}
		}
		if (over != mouse_over) {
			mouse_over = over;
			update();
		}
		return;
	}

	Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		if (get_global_position().y + get_size().y > get_viewport_rect().size.y || get_global_position().y < 0) {
			_scroll(-pan->get_delta().y, pan->get_position());
		}
	}
}

void PopupMenu::_submenu_timeout() {
	// Scripts may call this too, at any time: check the index first.
	// Opening the submenu may free this menu: the free waits.
	const CallOutScope scope(this);
	if (mouse_over == pending_submenu && mouse_over >= 0 && mouse_over < items.size()) {
		_activate_submenu(mouse_over);
	}
	pending_submenu = -1;
}

void PopupMenu::_activate_submenu(int p_over) {
	FAIL_INDEX(p_over, items.size());
	Node *n = get_node(items[p_over].submenu);
	FAIL_IF(!n);
	Popup *pm = Object::cast_to<Popup>(n);
	FAIL_IF(!pm);
	if (pm->is_visible_in_tree()) {
		return;
	}

	const Point2 p = get_global_position();
	Rect2 pr(p, get_size());
	Ref<StyleBox> panel = get_stylebox("panel");
	const float oy = panel.is_valid() ? panel->get_offset().y : 0;
	// Read now: the submenu's "about_to_show" handlers may edit this menu.
	const int top = items[p_over].top_offset;
	const bool last = p_over == items.size() - 1;
	const int next_top = last ? 0 : items[p_over + 1].top_offset;

	// Beside the menu at its item's row; on the left instead when it would
	// leave the viewport on the right.
	Point2 pos(p.x + pr.size.x, p.y + top - oy);
	if (pos.x + pm->get_size().x > get_viewport_rect().size.x) {
		pos.x = p.x - pm->get_size().x;
	}
	pm->set_position(pos);
	// The submenu's opening handlers may free it, or this menu with it: the
	// frees wait until it is open.
	const CallOutScope scope(this);
	const CallOutScope shown_scope(pm);
	pm->popup();

	PopupMenu *sub = Object::cast_to<PopupMenu>(pm);
	if (!sub) {
		return;
	}
	pr.position -= sub->get_global_position();
	// This menu's rows above and below the item become the submenu's autohide
	// areas (in its coordinates): hovering another item closes the submenu.
	sub->clear_autohide_areas();
	sub->add_autohide_area(Rect2(pr.position.x, pr.position.y, pr.size.x, top));
	if (!last) {
		sub->add_autohide_area(Rect2(pr.position.x, pr.position.y + next_top, pr.size.x, pr.size.y - next_top));
	}
}

bool PopupMenu::activate_item_by_event(const Ref<InputEvent> &p_event, bool p_for_global_only) {
	FAIL_IF_V(p_event.is_null(), false);
	return _activate_item_by_event(p_event, p_for_global_only, 1);
}

bool PopupMenu::_activate_item_by_event(const Ref<InputEvent> &p_event, bool p_for_global_only, int p_depth) {
	// Submenu paths may chain any menus of the tree, not only nested ones: a
	// chain past the limit is a script's doing, and searching on would run
	// out of stack.
	if (p_depth > MAX_SUBMENU_CHAIN_DEPTH) {
		REPORT_ERROR("Submenu chain is deeper than " + itos(MAX_SUBMENU_CHAIN_DEPTH) + " menus: passed over.");
		return false;
	}
	uint32_t code = 0;
	Ref<InputEventKey> k = p_event;
	if (k.is_valid()) {
		code = k->get_scancode();
		// A key without a scancode (typed through an input method) matches by
		// its character.
		if (code == 0) {
			code = k->get_unicode();
		}
		if (k->get_control()) {
			code |= KEY_MASK_CTRL;
		}
		if (k->get_alt()) {
			code |= KEY_MASK_ALT;
		}
		if (k->get_metakey()) {
			code |= KEY_MASK_META;
		}
		if (k->get_shift()) {
			code |= KEY_MASK_SHIFT;
		}
	}
	for (int i = 0; i < items.size(); i++) {
		const Item &item = items[i];
		if (item.disabled || item.shortcut_disabled) {
			continue;
		}
		if (item.shortcut.is_valid() && item.shortcut->is_shortcut(p_event) && (item.shortcut_global || !p_for_global_only)) {
			activate_item(i);
			return true;
		}
		if (code != 0 && item.accelerator == code) {
			activate_item(i);
			return true;
		}
		if (!item.submenu.empty()) {
			PopupMenu *pm = Object::cast_to<PopupMenu>(get_node(item.submenu));
			if (!pm) {
				continue;
			}
			if (pm->searching_submenu) {
				REPORT_ERROR("Submenu path leads back to a menu being searched: passed over.");
				continue;
			}
			// A handler of the activated item may free this menu.
			const CallOutScope scope(this);
			searching_submenu = true;
			const bool found = pm->_activate_item_by_event(p_event, p_for_global_only, p_depth + 1);
			if (scope.freed()) {
				return found;
			}
			searching_submenu = false;
			if (found) {
				return true;
			}
		}
	}
	return false;
}

void PopupMenu::_bind_methods() {
	ClassDB::bind_method("_gui_input", &PopupMenu::_gui_input);
	ClassDB::bind_method("add_icon_item", &PopupMenu::add_icon_item, -1, 0);
	ClassDB::bind_method("add_item", &PopupMenu::add_item, -1, 0);
	ClassDB::bind_method("add_icon_check_item", &PopupMenu::add_icon_check_item, -1, 0);
	ClassDB::bind_method("add_check_item", &PopupMenu::add_check_item, -1, 0);
	ClassDB::bind_method("add_radio_check_item", &PopupMenu::add_radio_check_item, -1, 0);
	ClassDB::bind_method("add_submenu_item", &PopupMenu::add_submenu_item, -1);
	ClassDB::bind_method("add_icon_shortcut", &PopupMenu::add_icon_shortcut, -1, false);
	ClassDB::bind_method("add_shortcut", &PopupMenu::add_shortcut, -1, false);
	ClassDB::bind_method("add_icon_check_shortcut", &PopupMenu::add_icon_check_shortcut, -1, false);
	ClassDB::bind_method("add_check_shortcut", &PopupMenu::add_check_shortcut, -1, false);
	ClassDB::bind_method("add_radio_check_shortcut", &PopupMenu::add_radio_check_shortcut, -1, false);
	ClassDB::bind_method("set_item_text", &PopupMenu::set_item_text);
	ClassDB::bind_method("set_item_icon", &PopupMenu::set_item_icon);
	ClassDB::bind_method("set_item_checked", &PopupMenu::set_item_checked);
	ClassDB::bind_method("set_item_id", &PopupMenu::set_item_id);
	ClassDB::bind_method("set_item_accelerator", &PopupMenu::set_item_accelerator);
	ClassDB::bind_method("set_item_metadata", &PopupMenu::set_item_metadata);
	ClassDB::bind_method("set_item_disabled", &PopupMenu::set_item_disabled);
	ClassDB::bind_method("set_item_submenu", &PopupMenu::set_item_submenu);
	ClassDB::bind_method("set_item_as_separator", &PopupMenu::set_item_as_separator);
	ClassDB::bind_method("set_item_as_checkable", &PopupMenu::set_item_as_checkable);
	ClassDB::bind_method("set_item_as_radio_checkable", &PopupMenu::set_item_as_radio_checkable);
	ClassDB::bind_method("set_item_tooltip", &PopupMenu::set_item_tooltip);
	ClassDB::bind_method("set_item_shortcut", &PopupMenu::set_item_shortcut, false);
	ClassDB::bind_method("set_item_multistate", &PopupMenu::set_item_multistate);
	ClassDB::bind_method("set_item_shortcut_disabled", &PopupMenu::set_item_shortcut_disabled);
	ClassDB::bind_method("toggle_item_checked", &PopupMenu::toggle_item_checked);
	ClassDB::bind_method("toggle_item_multistate", &PopupMenu::toggle_item_multistate);
	ClassDB::bind_method("get_item_text", &PopupMenu::get_item_text);
	ClassDB::bind_method("get_item_icon", &PopupMenu::get_item_icon);
	ClassDB::bind_method("is_item_checked", &PopupMenu::is_item_checked);
	ClassDB::bind_method("get_item_id", &PopupMenu::get_item_id);
	ClassDB::bind_method("get_item_index", &PopupMenu::get_item_index);
	ClassDB::bind_method("get_item_accelerator", &PopupMenu::get_item_accelerator);
	ClassDB::bind_method("get_item_metadata", &PopupMenu::get_item_metadata);
	ClassDB::bind_method("is_item_disabled", &PopupMenu::is_item_disabled);
	ClassDB::bind_method("get_item_submenu", &PopupMenu::get_item_submenu);
	ClassDB::bind_method("is_item_separator", &PopupMenu::is_item_separator);
	ClassDB::bind_method("is_item_checkable", &PopupMenu::is_item_checkable);
	ClassDB::bind_method("is_item_radio_checkable", &PopupMenu::is_item_radio_checkable);
	ClassDB::bind_method("is_item_shortcut_disabled", &PopupMenu::is_item_shortcut_disabled);
	ClassDB::bind_method("get_item_tooltip", &PopupMenu::get_item_tooltip);
	ClassDB::bind_method("get_item_shortcut", &PopupMenu::get_item_shortcut);
	ClassDB::bind_method("get_item_count", &PopupMenu::get_item_count);
	ClassDB::bind_method("remove_item", &PopupMenu::remove_item);
	ClassDB::bind_method("add_separator", &PopupMenu::add_separator, String());
	ClassDB::bind_method("clear", &PopupMenu::clear);
	ClassDB::bind_method("_set_items", &PopupMenu::_set_items);
	ClassDB::bind_method("_get_items", &PopupMenu::_get_items);
	ClassDB::bind_method("set_hide_on_item_selection", &PopupMenu::set_hide_on_item_selection);
	ClassDB::bind_method("is_hide_on_item_selection", &PopupMenu::is_hide_on_item_selection);
	ClassDB::bind_method("set_hide_on_checkable_item_selection", &PopupMenu::set_hide_on_checkable_item_selection);
	ClassDB::bind_method("is_hide_on_checkable_item_selection", &PopupMenu::is_hide_on_checkable_item_selection);
	ClassDB::bind_method("set_hide_on_state_item_selection", &PopupMenu::set_hide_on_multistate_item_selection);
	ClassDB::bind_method("is_hide_on_state_item_selection", &PopupMenu::is_hide_on_multistate_item_selection);
	ClassDB::bind_method("set_submenu_popup_delay", &PopupMenu::set_submenu_popup_delay);
	ClassDB::bind_method("get_submenu_popup_delay", &PopupMenu::get_submenu_popup_delay);
	ClassDB::bind_method("set_hide_on_window_lose_focus", &PopupMenu::set_hide_on_window_lose_focus);
	ClassDB::bind_method("is_hide_on_window_lose_focus", &PopupMenu::is_hide_on_window_lose_focus);
	ClassDB::bind_method("_submenu_timeout", &PopupMenu::_submenu_timeout);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_items", "_get_items");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_on_item_selection"), "set_hide_on_item_selection", "is_hide_on_item_selection");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_on_checkable_item_selection"), "set_hide_on_checkable_item_selection", "is_hide_on_checkable_item_selection");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hide_on_state_item_selection"), "set_hide_on_state_item_selection", "is_hide_on_state_item_selection");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "submenu_popup_delay"), "set_submenu_popup_delay", "get_submenu_popup_delay");

	ADD_SIGNAL(MethodInfo("id_pressed", PropertyInfo(Variant::INT, "ID")));
	ADD_SIGNAL(MethodInfo("id_focused", PropertyInfo(Variant::INT, "ID")));
	ADD_SIGNAL(MethodInfo("index_pressed", PropertyInfo(Variant::INT, "index")));
}

PopupMenu::PopupMenu() {
	set_focus_mode(FOCUS_ALL);
	set_as_toplevel(true);
	submenu_timer = memnew(Timer);
	submenu_timer_id = submenu_timer->get_instance_id();
	submenu_timer->set_wait_time(submenu_delay);
	submenu_timer->set_one_shot(true);
	submenu_timer->connect("timeout", this, "_submenu_timeout");
	add_child(submenu_timer);
}

PopupMenu::~PopupMenu() {
	shortcut_refcount.clear();
}
