#pragma once

#include "scene/gui/range.h"

// A horizontal bar whose fill grows from the left with the range's ratio,
// with the percentage centred over it. It takes no input.
class ProgressBar : public Range {
	TDCLASS(ProgressBar, Range);

	bool percent_visible = true;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_percent_visible(bool p_visible);
	bool is_percent_visible() const { return percent_visible; }

	ProgressBar();
};
