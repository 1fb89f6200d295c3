#include "scene/gui/option_button.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/gui/layout_length.h"
#include "scene/gui/popup_menu.h"
#include "scene/resources/texture.h"

// Five values per item in the "items" array: text, icon, disabled, id and
// metadata.
static const int OPTION_VALUES_PER_ITEM = 5;

bool OptionButton::_popup_freed() const {
	return ObjectDB::get_instance(popup_id) != popup;
}

PopupMenu *OptionButton::get_popup() const {
	return _popup_freed() ? nullptr : popup;
}

Size2 OptionButton::get_minimum_size() const {
	Size2 minsize = Button::get_minimum_size();
	if (has_icon("arrow")) {
		minsize.x += get_icon("arrow")->get_width() + theme_length(get_constant("hseparation"));
	}
	return minsize;
}

void OptionButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || !has_icon("arrow")) {
		return;
	}
	Ref<Texture> arrow = get_icon("arrow");
	Color tint(1, 1, 1, 1);
	if (get_constant("modulate_arrow")) {
		switch (get_draw_mode()) {
			case DRAW_PRESSED:
				tint = get_color("font_color_pressed");
				break;
			case DRAW_HOVER:
				tint = get_color("font_color_hover");
				break;
			case DRAW_DISABLED:
				tint = get_color("font_color_disabled");
				break;
			default:
				tint = get_color("font_color");
		}
	}
	const Size2 size = get_size();
	const Point2 ofs(size.x - arrow->get_width() - get_constant("arrow_margin"), int(Math::abs((size.y - arrow->get_height()) * 0.5)));
	arrow->draw(get_canvas_item(), ofs, tint);
}

void OptionButton::_focused(int p_which) {
	emit_signal("item_focused", p_which);
}

void OptionButton::_selected(int p_which) {
	FAIL_IF(_popup_freed());
	int selid = -1;
	for (int i = 0; i < popup->get_item_count(); i++) {
		if (popup->get_item_id(i) == p_which) {
			selid = i;
			break;
		}
	}
	if (selid == -1 && p_which >= 0 && p_which < popup->get_item_count()) {
		_select(p_which, true);
		return;
	}
	FAIL_IF(selid == -1);
	_select(selid, true);
}

void OptionButton::pressed() {
	FAIL_IF(_popup_freed());
	const Size2 size = get_size();
	popup->set_global_position(get_global_position() + Size2(0, size.y));
	popup->set_size(Size2(size.x, 0));
	popup->popup();
}

void OptionButton::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id) {
	FAIL_IF(_popup_freed());
	popup->add_icon_radio_check_item(p_icon, p_label, p_id);
	if (popup->get_item_count() == 1) {
		select(0);
	}
}

void OptionButton::add_item(const String &p_label, int p_id) {
	FAIL_IF(_popup_freed());
	popup->add_radio_check_item(p_label, p_id);
	if (popup->get_item_count() == 1) {
		select(0);
	}
}

void OptionButton::set_item_text(int p_idx, const String &p_text) {
	FAIL_IF(_popup_freed());
	popup->set_item_text(p_idx, p_text);
}

void OptionButton::set_item_icon(int p_idx, const Ref<Texture> &p_icon) {
	FAIL_IF(_popup_freed());
	popup->set_item_icon(p_idx, p_icon);
}

void OptionButton::set_item_id(int p_idx, int p_id) {
	FAIL_IF(_popup_freed());
	popup->set_item_id(p_idx, p_id);
}

void OptionButton::set_item_metadata(int p_idx, const Variant &p_metadata) {
	FAIL_IF(_popup_freed());
	popup->set_item_metadata(p_idx, p_metadata);
}

void OptionButton::set_item_disabled(int p_idx, bool p_disabled) {
	FAIL_IF(_popup_freed());
	popup->set_item_disabled(p_idx, p_disabled);
}

String OptionButton::get_item_text(int p_idx) const {
	FAIL_IF_V(_popup_freed(), String());
	return popup->get_item_text(p_idx);
}

Ref<Texture> OptionButton::get_item_icon(int p_idx) const {
	FAIL_IF_V(_popup_freed(), Ref<Texture>());
	return popup->get_item_icon(p_idx);
}

int OptionButton::get_item_id(int p_idx) const {
	FAIL_IF_V(_popup_freed(), 0);
	return popup->get_item_id(p_idx);
}

int OptionButton::get_item_index(int p_id) const {
	FAIL_IF_V(_popup_freed(), -1);
	return popup->get_item_index(p_id);
}

Variant OptionButton::get_item_metadata(int p_idx) const {
	FAIL_IF_V(_popup_freed(), Variant());
	return popup->get_item_metadata(p_idx);
}

bool OptionButton::is_item_disabled(int p_idx) const {
	FAIL_IF_V(_popup_freed(), false);
	return popup->is_item_disabled(p_idx);
}

int OptionButton::get_item_count() const {
	FAIL_IF_V(_popup_freed(), 0);
	return popup->get_item_count();
}

void OptionButton::add_separator() {
	FAIL_IF(_popup_freed());
	popup->add_separator();
}

void OptionButton::clear() {
	// With its menu freed the button has only its own text to clear.
	if (!_popup_freed()) {
		popup->clear();
	}
	set_text("");
	current = -1;
}

void OptionButton::_select(int p_which, bool p_emit) {
	if (p_which < 0 || p_which == current) {
		return;
	}
	FAIL_IF(_popup_freed());
	FAIL_INDEX(p_which, popup->get_item_count());
	for (int i = 0; i < popup->get_item_count(); i++) {
		popup->set_item_checked(i, i == p_which);
	}
	current = p_which;
	set_text(popup->get_item_text(current));
	set_button_icon(popup->get_item_icon(current));
	if (is_inside_tree() && p_emit) {
		emit_signal("item_selected", current);
	}
}

void OptionButton::_select_int(int p_which) {
	FAIL_IF(_popup_freed());
	if (p_which < 0 || p_which >= popup->get_item_count()) {
		return;
	}
	_select(p_which, false);
}

void OptionButton::select(int p_idx) {
	_select(p_idx, false);
}

int OptionButton::get_selected_id() const {
	const int idx = get_selected();
	return idx < 0 ? 0 : get_item_id(idx);
}

Variant OptionButton::get_selected_metadata() const {
	const int idx = get_selected();
	return idx < 0 ? Variant() : get_item_metadata(idx);
}

void OptionButton::remove_item(int p_idx) {
	FAIL_IF(_popup_freed());
	popup->remove_item(p_idx);
}

Array OptionButton::_get_items() const {
	Array items;
	// Saving a button whose menu a script freed keeps no items, and is no fault.
	if (_popup_freed()) {
		return items;
	}
	for (int i = 0; i < get_item_count(); i++) {
		items.push_back(get_item_text(i));
		Ref<Texture> icon = get_item_icon(i);
		items.push_back(icon.is_valid() ? Variant(icon) : Variant());
		items.push_back(is_item_disabled(i));
		items.push_back(get_item_id(i));
		items.push_back(get_item_metadata(i));
	}
	return items;
}

void OptionButton::_set_items(const Array &p_items) {
	FAIL_IF(p_items.size() % 5);
	FAIL_IF(_popup_freed());
	clear();
	for (int i = 0; i + OPTION_VALUES_PER_ITEM <= p_items.size(); i += OPTION_VALUES_PER_ITEM) {
		const String text = p_items[i + 0];
		const Ref<Texture> icon = p_items[i + 1];
		const bool disabled = p_items[i + 2];
		const int id = p_items[i + 3];
		const Variant meta = p_items[i + 4];
		const int idx = get_item_count();
		add_item(text, id);
		set_item_icon(idx, icon);
		set_item_disabled(idx, disabled);
		set_item_metadata(idx, meta);
	}
}

void OptionButton::get_translatable_strings(List<String> *p_strings) const {
	if (_popup_freed()) {
		return;
	}
	popup->get_translatable_strings(p_strings);
}

void OptionButton::_bind_methods() {
	ClassDB::bind_method("_selected", &OptionButton::_selected);
	ClassDB::bind_method("_focused", &OptionButton::_focused);
	ClassDB::bind_method("add_item", &OptionButton::add_item, -1);
	ClassDB::bind_method("add_icon_item", &OptionButton::add_icon_item, -1);
	ClassDB::bind_method("set_item_text", &OptionButton::set_item_text);
	ClassDB::bind_method("set_item_icon", &OptionButton::set_item_icon);
	ClassDB::bind_method("set_item_disabled", &OptionButton::set_item_disabled);
	ClassDB::bind_method("set_item_id", &OptionButton::set_item_id);
	ClassDB::bind_method("set_item_metadata", &OptionButton::set_item_metadata);
	ClassDB::bind_method("get_item_text", &OptionButton::get_item_text);
	ClassDB::bind_method("get_item_icon", &OptionButton::get_item_icon);
	ClassDB::bind_method("get_item_id", &OptionButton::get_item_id);
	ClassDB::bind_method("get_item_index", &OptionButton::get_item_index);
	ClassDB::bind_method("get_item_metadata", &OptionButton::get_item_metadata);
	ClassDB::bind_method("is_item_disabled", &OptionButton::is_item_disabled);
	ClassDB::bind_method("get_item_count", &OptionButton::get_item_count);
	ClassDB::bind_method("add_separator", &OptionButton::add_separator);
	ClassDB::bind_method("clear", &OptionButton::clear);
	ClassDB::bind_method("select", &OptionButton::select);
	ClassDB::bind_method("get_selected", &OptionButton::get_selected);
	ClassDB::bind_method("get_selected_id", &OptionButton::get_selected_id);
	ClassDB::bind_method("get_selected_metadata", &OptionButton::get_selected_metadata);
	ClassDB::bind_method("remove_item", &OptionButton::remove_item);
	ClassDB::bind_method("_select_int", &OptionButton::_select_int);
	ClassDB::bind_method("get_popup", &OptionButton::get_popup);
	ClassDB::bind_method("_set_items", &OptionButton::_set_items);
	ClassDB::bind_method("_get_items", &OptionButton::_get_items);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_items", "_get_items");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "selected"), "_select_int", "get_selected");

	ADD_SIGNAL(MethodInfo("item_selected", PropertyInfo(Variant::INT, "ID")));
	ADD_SIGNAL(MethodInfo("item_focused", PropertyInfo(Variant::INT, "ID")));
}

OptionButton::OptionButton() {
	set_text_align(ALIGN_LEFT);
	set_action_mode(ACTION_MODE_BUTTON_PRESS);
	popup = memnew(PopupMenu);
	popup->hide();
	popup_id = popup->get_instance_id();
	add_child(popup);
	popup->set_as_toplevel(true);
	popup->set_pass_on_modal_close_click(false);
	popup->connect("id_pressed", this, "_selected");
	popup->connect("id_focused", this, "_focused");
}
