#pragma once

#include "scene/gui/container.h"

// Arranges its visible child controls in a grid of a fixed number of
// columns, filled left to right, then top to bottom. Each column is as wide
// as its widest child's minimum and each row as tall as its tallest's;
// columns and rows with an expanding child share the space left over.
class GridContainer : public Container {
	TDCLASS(GridContainer, Container);

	int columns = 1;

	void _sort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_columns(int p_columns);
	int get_columns() const { return columns; }

	Size2 get_minimum_size() const override;

	GridContainer();
	~GridContainer();
};
