/*
 * Keeps the sort flag and hands it to the server's canvas item, which does the ordering; the
 * constructor goes through the same setter, and with no server the flag is stored but not sent.
 */
#include "scene/2d/y_sort.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

void YSort::set_sort_enabled(bool p_enabled) {
	sort_enabled = p_enabled;
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->canvas_item_set_sort_children_by_y(get_canvas_item(), sort_enabled);
	}
}

void YSort::_bind_methods() {
	ClassDB::bind_method("set_sort_enabled", &YSort::set_sort_enabled);
	ClassDB::bind_method("is_sort_enabled", &YSort::is_sort_enabled);
	ADD_GROUP("Sort", "sort_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sort_enabled"), "set_sort_enabled", "is_sort_enabled");
}

// A new server item keeps its children in child order.
YSort::YSort() {
	set_sort_enabled(true);
}
