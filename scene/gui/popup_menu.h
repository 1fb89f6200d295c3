#pragma once

#include "core/list.h"
#include "core/map.h"
#include "scene/gui/popup.h"

class InputEvent;
class ShortCut;
class Texture;
class Timer;

// A vertical list of items shown as a modal popup that reports which one the
// user chose ("id_pressed", "index_pressed"). Items may be check boxes, radio
// items, multistate items, separators, or open a submenu: a popup found by a
// node path relative to the menu, normally a child. Menu buttons, option
// buttons and context menus own one and fill it through this interface.
//
// The highlighted and pending-submenu indices follow the items they name when
// an item is removed (cleared when that item goes), so no index ever reads
// past the list, whatever handlers or scripts remove.
class PopupMenu : public Popup {
	TDCLASS(PopupMenu, Popup);

public:
	enum CheckKind {
		CHECK_KIND_NONE,
		CHECK_KIND_BOX,
		CHECK_KIND_RADIO,
	};

private:
	struct Item {
		Ref<Texture> icon;
		String text;
		// What is measured and drawn: text through the menu's translation.
		String translated_text;
		bool checked = false;
		CheckKind check_kind = CHECK_KIND_NONE;
		int state_count = 0; // Below 1: not a multistate item.
		int state = 0;
		bool separator = false;
		bool disabled = false;
		int id = -1;
		Variant metadata;
		String submenu;
		String tooltip;
		uint32_t accelerator = 0;
		int top_offset = 0; // Written by each draw, read by submenu placement.
		int h_offset = 0;
		Ref<ShortCut> shortcut;
		bool shortcut_global = false;
		bool shortcut_disabled = false;
	};

	// Which hide flag an activated item obeys.
	enum HideKind {
		HIDE_KIND_PLAIN,
		HIDE_KIND_CHECKABLE,
		HIDE_KIND_MULTISTATE,
	};

	// The menu's own timer, which a script may free (get_children hands it
	// out): used only while its id still names it. The delay is kept here
	// too, for a menu whose timer is gone.
	Timer *submenu_timer = nullptr;
	ObjectID submenu_timer_id = 0;
	float submenu_delay = 0.3;
	Timer *_live_submenu_timer() const;
	List<Rect2> autohide_areas;
	Vector<Item> items;
	int popup_button_mask = 0;
	bool grabbed_click = false;
	int mouse_over = -1;
	int pending_submenu = -1;
	// Set while the shortcut search is inside one of this menu's submenus:
	// a submenu path leading back here would otherwise search forever.
	bool searching_submenu = false;
	Rect2 parent_rect;
	bool click_invalidated = false;
	bool hide_on_item_selection = true;
	bool hide_on_checkable_item_selection = true;
	bool hide_on_multistate_item_selection = false;
	bool hide_on_window_lose_focus = true;
	Vector2 moved_since_popup;
	// Items using each shortcut; the menu listens to a shortcut's "changed"
	// exactly while it is a key here.
	Map<Ref<ShortCut>, int> shortcut_refcount;

	void _ref_shortcut(const Ref<ShortCut> &p_sc);
	void _unref_shortcut(const Ref<ShortCut> &p_sc);
	void _item_added();
	HideKind _hide_kind(int p_item) const;
	bool _hide_flag(HideKind p_kind) const;
	String _display_text(int p_item) const;
	int _row_height(int p_item, float p_font_height) const;
	bool _shows_accel(int p_item) const;
	bool _selectable(int p_item) const;
	void _highlight_next(int p_step);
	bool _activate_item_by_event(const Ref<InputEvent> &p_event, bool p_for_global_only, int p_depth);
	void _hide_submenus();
	void _draw();
	void _draw_separator(int p_item, int p_x, int p_y, int p_h);

	Array _get_items() const;
	void _set_items(const Array &p_items);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void add_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_check_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_radio_check_item(const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id = -1, uint32_t p_accel = 0);
	void add_multistate_item(const String &p_label, int p_max_states, int p_default_state, int p_id = -1, uint32_t p_accel = 0);
	void add_submenu_item(const String &p_label, const String &p_submenu, int p_id = -1);
	void add_separator(const String &p_label = String());

	void add_shortcut(const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_icon_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_icon_check_shortcut(const Ref<Texture> &p_icon, const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);
	void add_radio_check_shortcut(const Ref<ShortCut> &p_shortcut, int p_id = -1, bool p_global = false);

	void set_item_text(int p_idx, const String &p_text);
	void set_item_icon(int p_idx, const Ref<Texture> &p_icon);
	void set_item_checked(int p_idx, bool p_checked);
	void set_item_id(int p_idx, int p_id);
	void set_item_accelerator(int p_idx, uint32_t p_accel);
	void set_item_metadata(int p_idx, const Variant &p_meta);
	void set_item_disabled(int p_idx, bool p_disabled);
	void set_item_submenu(int p_idx, const String &p_submenu);
	void set_item_as_separator(int p_idx, bool p_separator);
	void set_item_as_checkable(int p_idx, bool p_checkable);
	void set_item_as_radio_checkable(int p_idx, bool p_radio_checkable);
	void set_item_tooltip(int p_idx, const String &p_tooltip);
	void set_item_shortcut(int p_idx, const Ref<ShortCut> &p_shortcut, bool p_global = false);
	void set_item_h_offset(int p_idx, int p_offset);
	void set_item_multistate(int p_idx, int p_state);
	void set_item_shortcut_disabled(int p_idx, bool p_disabled);
	void toggle_item_checked(int p_idx);
	void toggle_item_multistate(int p_idx);

	String get_item_text(int p_idx) const;
	int get_item_idx_from_text(const String &p_text) const;
	Ref<Texture> get_item_icon(int p_idx) const;
	bool is_item_checked(int p_idx) const;
	int get_item_id(int p_idx) const;
	int get_item_index(int p_id) const;
	uint32_t get_item_accelerator(int p_idx) const;
	Variant get_item_metadata(int p_idx) const;
	bool is_item_disabled(int p_idx) const;
	String get_item_submenu(int p_idx) const;
	bool is_item_separator(int p_idx) const;
	bool is_item_checkable(int p_idx) const;
	bool is_item_radio_checkable(int p_idx) const;
	bool is_item_shortcut_disabled(int p_idx) const;
	String get_item_tooltip(int p_idx) const;
	Ref<ShortCut> get_item_shortcut(int p_idx) const;
	int get_item_state(int p_idx) const;
	int get_item_count() const { return items.size(); }
	String _get_accel_text(int p_item) const;

	void remove_item(int p_idx);
	void clear();

	// The highlighted item, -1 for none; the pending submenu item likewise.
	int get_current_index() const { return mouse_over; }
	int get_pending_submenu() const { return pending_submenu; }

	void set_hide_on_item_selection(bool p_enabled) { hide_on_item_selection = p_enabled; }
	bool is_hide_on_item_selection() const { return hide_on_item_selection; }
	void set_hide_on_checkable_item_selection(bool p_enabled) { hide_on_checkable_item_selection = p_enabled; }
	bool is_hide_on_checkable_item_selection() const { return hide_on_checkable_item_selection; }
	void set_hide_on_multistate_item_selection(bool p_enabled) { hide_on_multistate_item_selection = p_enabled; }
	bool is_hide_on_multistate_item_selection() const { return hide_on_multistate_item_selection; }
	void set_hide_on_window_lose_focus(bool p_enabled) { hide_on_window_lose_focus = p_enabled; }
	bool is_hide_on_window_lose_focus() const { return hide_on_window_lose_focus; }

	// Zero or less becomes 0.01 s.
	void set_submenu_popup_delay(float p_time);
	float get_submenu_popup_delay() const;

	void get_translatable_strings(List<String> *p_strings) const override;

	// Layout, drawing and scrolling.
	Size2 get_minimum_size() const override;
	int _get_mouse_over(const Point2 &p_over) const;
	void _scroll(float p_factor, const Point2 &p_over);

	// Input, activation and submenus.
	void popup(const Rect2 &p_bounds = Rect2()) override;
	bool has_point(const Point2 &p_point) const override;
	String get_tooltip(const Point2 &p_pos = Point2()) const override;
	void set_parent_rect(const Rect2 &p_rect) { parent_rect = p_rect; }
	void add_autohide_area(const Rect2 &p_area) { autohide_areas.push_back(p_area); }
	void clear_autohide_areas() { autohide_areas.clear(); }
	void activate_item(int p_item);
	bool activate_item_by_event(const Ref<InputEvent> &p_event, bool p_for_global_only = false);
	void _gui_input(const Ref<InputEvent> &p_event);
	void _submenu_timeout();
	void _activate_submenu(int p_over);

	PopupMenu();
	~PopupMenu();
};
