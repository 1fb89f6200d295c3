#pragma once

#include "scene/gui/control.h"

class Texture;

// A horizontal row of tabs, one of them current. It owns no pages: programs
// react to its signals. Tabs wider than the control scroll by whole tabs
// with two arrows at the right end (their room is always reserved), and the
// tabs that are not current can shrink to a minimum width. Tabs can be
// dragged to a new place, or into another bar of the same rearrange group.
class Tabs : public Control {
	TDCLASS(Tabs, Control);

public:
	enum TabAlign : uint32_t {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_MAX
	};

	enum CloseButtonDisplayPolicy : uint32_t {
		CLOSE_BUTTON_SHOW_NEVER,
		CLOSE_BUTTON_SHOW_ACTIVE_ONLY,
		CLOSE_BUTTON_SHOW_ALWAYS,
		CLOSE_BUTTON_MAX
	};

private:
	struct Tab {
		String text;
		Ref<Texture> icon;
		int x_offset = 0; // Layout cache: left edge in the control.
		bool disabled = false;
		int width = 0; // Layout cache: the tab box's width.
		int text_width = 0; // Layout cache: room for the title.
		Ref<Texture> right_button;
		Rect2 right_button_area; // Where the buttons were last drawn.
		Rect2 close_button_area;
	};

	int tab_offset = 0; // The first tab drawn.
	int highlighted_arrow = -1; // -1 none, 0 decrement, 1 increment.
	bool arrows_visible = false;
	bool tabs_hidden_right = false;
	Vector<Tab> tabs;
	int current_tab = 0;
	TabAlign tab_align = ALIGN_CENTER;
	int right_button_hover = -1;
	bool right_button_pressing = false;
	bool select_with_rmb = false;
	int close_button_hover = -1;
	bool close_button_pressing = false;
	CloseButtonDisplayPolicy tab_close_display_policy = CLOSE_BUTTON_SHOW_NEVER;
	int hovered_tab = -1;
	int min_width = 0; // 0: no shrinking.
	bool scrolling_enabled = true;
	bool drag_to_rearrange_enabled = false;
	int tabs_rearrange_group = -1;
	// Adding and removing tabs leave the layout to be worked out when next
	// read (each pass measures every tab: 10,000 tabs added one by one took
	// over a minute); every reader of the layout asks first.
	bool layout_stale = false;
	// One deferred hover update serves any number of tabs added meanwhile.
	bool hover_update_queued = false;

	bool _shows_close(int p_tab) const;
	Ref<StyleBox> _tab_style(int p_tab) const;
	int _arrow_limit() const;
	void _update_cache();
	void _ensure_cache() const;
	void _queue_hover_update();
	void _update_hover();
	void _ensure_no_over_offset();
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void _gui_input(const Ref<InputEvent> &p_event);

	Variant get_drag_data(const Point2 &p_point) override;
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	void drop_data(const Point2 &p_point, const Variant &p_data) override;
	Size2 get_minimum_size() const override;

	int get_tab_idx_at_point(const Point2 &p_point) const;

	void add_tab(const String &p_str = "", const Ref<Texture> &p_icon = Ref<Texture>());
	void set_tab_title(int p_tab, const String &p_title);
	String get_tab_title(int p_tab) const;
	void set_tab_icon(int p_tab, const Ref<Texture> &p_icon);
	Ref<Texture> get_tab_icon(int p_tab) const;
	void set_tab_disabled(int p_tab, bool p_disabled);
	bool get_tab_disabled(int p_tab) const;
	void set_tab_right_button(int p_tab, const Ref<Texture> &p_right_button);
	Ref<Texture> get_tab_right_button(int p_tab) const;

	void set_tab_align(TabAlign p_align);
	TabAlign get_tab_align() const { return tab_align; }
	void move_tab(int p_from, int p_to);
	void set_tab_close_display_policy(CloseButtonDisplayPolicy p_policy);
	CloseButtonDisplayPolicy get_tab_close_display_policy() const { return tab_close_display_policy; }

	int get_tab_count() const { return tabs.size(); }
	void set_current_tab(int p_current);
	int get_current_tab() const { return current_tab; }
	int get_hovered_tab() const { return hovered_tab; }
	int get_tab_offset() const { return tab_offset; }
	bool get_offset_buttons_visible() const { return arrows_visible; }

	void set_scrolling_enabled(bool p_enabled) { scrolling_enabled = p_enabled; }
	bool get_scrolling_enabled() const { return scrolling_enabled; }
	void set_drag_to_rearrange_enabled(bool p_enabled) { drag_to_rearrange_enabled = p_enabled; }
	bool get_drag_to_rearrange_enabled() const { return drag_to_rearrange_enabled; }
	void set_tabs_rearrange_group(int p_group) { tabs_rearrange_group = p_group; }
	int get_tabs_rearrange_group() const { return tabs_rearrange_group; }
	void set_select_with_rmb(bool p_enabled) { select_with_rmb = p_enabled; }
	bool get_select_with_rmb() const { return select_with_rmb; }

	void remove_tab(int p_idx);
	void clear_tabs();

	void ensure_tab_visible(int p_idx);
	// Takes effect at the next layout pass.
	void set_min_width(int p_width) { min_width = p_width; }
	Rect2 get_tab_rect(int p_tab) const;
	int get_tab_width(int p_idx) const;

	Tabs();
};
