#pragma once

#include "scene/gui/button.h"

class PopupMenu;

// A button showing one item chosen from a list, which it opens as a
// drop-down below itself. The items live in a popup menu the button owns,
// each a radio item; the button keeps only the selected index and shows
// that item's text and icon, with an arrow at its right edge.
class OptionButton : public Button {
	TDCLASS(OptionButton, Button);

	// The menu get_popup() hands out: a script may free it, so it is used
	// only while its id still names it.
	PopupMenu *popup = nullptr;
	ObjectID popup_id = 0;
	int current = -1;

	bool _popup_freed() const;

	void _focused(int p_which);
	void _selected(int p_which);
	void _select(int p_which, bool p_emit = false);
	void _select_int(int p_which);

	Array _get_items() const;
	void _set_items(const Array &p_items);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;
	void pressed() override;

	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1);
	void add_item(const String &p_label, int p_id = -1);

	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_id(int p_idx, int p_id);
	void set_item_metadata(int p_idx, const Variant &p_metadata);
	void set_item_disabled(int p_idx, bool p_disabled);

	String get_item_text(int p_idx) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	int get_item_id(int p_idx) const;
	int get_item_index(int p_id) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;

	int get_item_count() const;

	void add_separator();
	void clear();

	void select(int p_idx);
	int get_selected() const { return current; }
	int get_selected_id() const;
	Variant get_selected_metadata() const;

	void remove_item(int p_idx);

	// Null once the menu was freed.
	PopupMenu *get_popup() const;

	void get_translatable_strings(List<String> *p_strings) const override;

	OptionButton();
};
