#pragma once

#include "scene/gui/container.h"

class Popup;
class Texture;

// A container whose child controls are its pages, shown one at a time below
// a header row with one tab per page in child order. A tab's title is the
// page's "_tab_name" metadata or its node name; "_tab_icon" and
// "_tab_disabled" metadata give an icon and a disabled flag. The header
// scrolls by whole tabs; an optional menu button at its right end opens a
// popup the program supplies (held by instance id: a freed popup reads as
// none). Pages can be dragged within the header or into another container of
// the same rearrange group. Pages are placed by their anchors and margins,
// not by the container's sort.
class TabContainer : public Container {
	TDCLASS(TabContainer, Container);

public:
	enum TabAlign : uint32_t {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT
	};

private:
	int first_visible_tab = 0;
	int tabs_x = 0; // Written by the draw: left edge of the first drawn tab.
	int last_visible_tab = 0;
	int current_tab = 0;
	int previous_tab = 0;
	bool tabs_visible = true;
	bool arrows_visible = false;
	TabAlign align = ALIGN_CENTER;
	ObjectID popup_id = 0; // Not owned.
	bool drag_to_rearrange_enabled = false;
	int tabs_rearrange_group = -1;

	int _get_top_margin() const;
	Ref<StyleBox> _tab_style(const Control *p_page, int p_tab) const;
	String _displayed_title(const Control *p_page) const;
	int _tab_width(const Control *p_page, int p_tab) const;
	int _get_tab_width(int p_index) const;
	Vector<Control *> _get_tabs() const;
	bool _holds_this(const Control *p_page) const;
	Went _layout_page(Control *p_page) const;
	void _draw();
	void _on_theme_changed();
	void _update_current_tab();
	void _child_renamed_callback();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	void _gui_input(const Ref<InputEvent> &p_event);

	int get_tab_idx_at_point(const Point2 &p_point) const;

	void set_tab_align(TabAlign p_align);
	TabAlign get_tab_align() const { return align; }
	void set_tabs_visible(bool p_visible);
	bool are_tabs_visible() const { return tabs_visible; }

	void set_tab_title(int p_tab, const String &p_title);
	String get_tab_title(int p_tab) const;
	void set_tab_icon(int p_tab, const Ref<Texture> &p_icon);
	Ref<Texture> get_tab_icon(int p_tab) const;
	void set_tab_disabled(int p_tab, bool p_disabled);
	bool get_tab_disabled(int p_tab) const;

	int get_tab_count() const;
	void set_current_tab(int p_current);
	int get_current_tab() const { return current_tab; }
	int get_previous_tab() const { return previous_tab; }
	Control *get_tab_control(int p_idx) const;
	Control *get_current_tab_control() const;

	Size2 get_minimum_size() const override;
	void get_translatable_strings(List<String> *p_strings) const override;

	void set_popup(Node *p_popup);
	Popup *get_popup() const;

	Variant get_drag_data(const Point2 &p_point) override;
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	void drop_data(const Point2 &p_point, const Variant &p_data) override;

	void set_drag_to_rearrange_enabled(bool p_enabled) { drag_to_rearrange_enabled = p_enabled; }
	bool get_drag_to_rearrange_enabled() const { return drag_to_rearrange_enabled; }
	void set_tabs_rearrange_group(int p_group) { tabs_rearrange_group = p_group; }
	int get_tabs_rearrange_group() const { return tabs_rearrange_group; }
};
