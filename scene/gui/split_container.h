#pragma once

#include "scene/gui/container.h"

class InputEvent;

// Lays out its first two visible child controls side by side (or one above
// the other) with a separator between them that the user can drag. The
// split offset is kept as a signed pixel offset from the place the
// children's expand flags and stretch ratios give, and is clamped to both
// children's minimum sizes for the layout.
class SplitContainer : public Container {
	TDCLASS(SplitContainer, Container);

public:
	enum DraggerVisibility : uint32_t {
		DRAGGER_VISIBLE,
		DRAGGER_HIDDEN,
		DRAGGER_HIDDEN_COLLAPSED,
	};

private:
	bool should_clamp_split_offset = false;
	int split_offset = 0;
	int middle_sep = 0;
	bool vertical;
	bool dragging = false;
	int drag_from = 0;
	int drag_ofs = 0;
	bool collapsed = false;
	DraggerVisibility dragger_visibility = DRAGGER_VISIBLE;
	bool mouse_inside = false;

	Control *_getch(int p_idx) const;
	bool _is_on_dragger(float p_pos, int p_sep) const;
	int _get_layout_separation() const;
	void _resort();

protected:
	void _gui_input(const Ref<InputEvent> &p_event);
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_split_offset(int p_offset);
	int get_split_offset() const { return split_offset; }
	// Writes the offset the next layout clamps to back into split_offset.
	void clamp_split_offset();

	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const { return collapsed; }

	void set_dragger_visibility(DraggerVisibility p_visibility);
	DraggerVisibility get_dragger_visibility() const { return dragger_visibility; }

	CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const override;
	Size2 get_minimum_size() const override;

	explicit SplitContainer(bool p_vertical = false);
	~SplitContainer();
};

class HSplitContainer : public SplitContainer {
	TDCLASS(HSplitContainer, SplitContainer);

protected:
	static void _bind_methods() {}

public:
	HSplitContainer() :
			SplitContainer(false) {}
};

class VSplitContainer : public SplitContainer {
	TDCLASS(VSplitContainer, SplitContainer);

protected:
	static void _bind_methods() {}

public:
	VSplitContainer() :
			SplitContainer(true) {}
};
