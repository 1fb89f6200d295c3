#pragma once

#include "scene/gui/control.h"

class GraphEdit;

// The graph edit's top layer: stretched over the whole graph, it draws the
// wire being dragged and the selection box, and takes the mouse only over
// the grab zones of ports.
class GraphEditFilter : public Control {
	TDCLASS(GraphEditFilter, Control);

	friend class GraphEdit;
	GraphEdit *ge = nullptr;

protected:
	static void _bind_methods() {}

public:
	bool has_point(const Point2 &p_point) const override;

	explicit GraphEditFilter(GraphEdit *p_edit = nullptr) :
			ge(p_edit) {}
};
