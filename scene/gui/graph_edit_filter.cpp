/*
 * Takes the mouse only where its graph edit accepts the point.
 */
#include "scene/gui/graph_edit_filter.h"

#include "scene/gui/graph_edit.h"

bool GraphEditFilter::has_point(const Point2 &p_point) const {
	return ge && ge->_filter_input(p_point);
}
