#pragma once

#include "scene/2d/node_2d.h"

// Groups children that the rendering server draws in order of their y
// position, so that what stands lower on the screen covers what stands above.
class YSort : public Node2D {
	TDCLASS(YSort, Node2D);

	bool sort_enabled = true;

protected:
	static void _bind_methods();

public:
	// Sent to the server even when unchanged.
	void set_sort_enabled(bool p_enabled);
	bool is_sort_enabled() const { return sort_enabled; }

	YSort();
};
