#pragma once

#include "scene/gui/range.h"

// A range shown as a bar with a grabber, horizontal or vertical.
//
// Least form: no drawing, no input of its own and no smooth scrolling; its
// minimum size is its "scroll" style box's, so containers leave room for
// it. The full scroll bar replaces it.
class ScrollBar : public Range {
	TDCLASS(ScrollBar, Range);

	Orientation orientation;

protected:
	static void _bind_methods() {}

public:
	Size2 get_minimum_size() const override;

	explicit ScrollBar(Orientation p_orientation = VERTICAL);
	~ScrollBar();
};

class HScrollBar : public ScrollBar {
	TDCLASS(HScrollBar, ScrollBar);

protected:
	static void _bind_methods() {}

public:
	HScrollBar();
	~HScrollBar();
};

class VScrollBar : public ScrollBar {
	TDCLASS(VScrollBar, ScrollBar);

protected:
	static void _bind_methods() {}

public:
	VScrollBar();
	~VScrollBar();
};
