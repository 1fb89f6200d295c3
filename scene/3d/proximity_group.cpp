/*
 * Joins the node to scene-tree groups named after the grid cells around its position, so that
 * nearby nodes with the same group name and cell size can share groups. Each transform change
 * names the cells again and drops entries whose stamp is not the current group_version. A
 * broadcast calls each group in the map, and a receiver hands the message to its parent or emits
 * it as a signal.
 */
#include "scene/3d/proximity_group.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/main/scene_tree.h"

#include <cmath>

ProximityGroup::ProximityGroup() {
	// Without this request no NOTIFICATION_TRANSFORM_CHANGED arrives, and the groups would not
	// follow the node.
	set_notify_transform(true);
}

// Names are copied out before erasing, because erasing an element during the walk would invalidate
// the iterator. A full batch stops the walk, which starts again from the front once those entries
// are gone.
void ProximityGroup::_clear_groups() {
	StringName stale[CLEAR_BATCH];
	bool walk_ended = false;
	while (!walk_ended) {
		int count = 0;
		walk_ended = true;
		for (Map<StringName, uint32_t>::Element *E = groups.front(); E; E = E->next()) {
			if (E->get() == group_version) {
				continue;
			}
			if (count == CLEAR_BATCH) {
				walk_ended = false;
				break;
			}
			stale[count++] = E->key();
		}
		for (int i = 0; i < count; i++) {
			groups.erase(stale[i]);
			// The node may have left the group by another route.
			if (is_in_group(stale[i])) {
				remove_from_group(stale[i]);
			}
		}
	}
}

void ProximityGroup::_update_groups() {
	if (grid_radius == Vector3(0, 0, 0)) {
		return;
	}
	// Order matters: the new version makes all entries stale, _add_groups restamps those in range,
	// and the rest are cleared.
	group_version++;
	const Vector3 pos = get_global_transform().get_origin();
	const Vector3 vcell = pos * (1.0f / cell_size);
	// Rounds halves away from zero, as int() truncates: with cell_size 2, x = -3 gives -1.5, then
	// -2.0, so cell -2.
	int cell[3] = {
		int(vcell.x > 0 ? vcell.x + 0.5 : vcell.x - 0.5),
		int(vcell.y > 0 ? vcell.y + 0.5 : vcell.y - 0.5),
		int(vcell.z > 0 ? vcell.z + 0.5 : vcell.z - 0.5),
	};
	_add_groups(cell, group_name, 0);
	_clear_groups();
}

// Adds one axis to the name per level. Base "g", cell (0, 0, 5) and radius 1 on each axis give 27
// names, "g|-1|-1|4" to "g|1|1|6".
void ProximityGroup::_add_groups(int *p_cell, const String &p_base, int p_depth) {
	const String base = p_base + "|";
	if (grid_radius[p_depth] == 0) {
		if (p_depth == 2) {
			_new_group(base);
		} else {
			_add_groups(p_cell, base, p_depth + 1);
		}
	}
	const int start = int(p_cell[p_depth] - grid_radius[p_depth]);
	const int end = int(p_cell[p_depth] + grid_radius[p_depth]);
	for (int i = start; i <= end; i++) {
		const String gname = base + itos(i);
		if (p_depth == 2) {
			_new_group(gname);
		} else {
			_add_groups(p_cell, gname, p_depth + 1);
		}
	}
}

void ProximityGroup::_new_group(const StringName &p_name) {
	const Map<StringName, uint32_t>::Element *E = groups.find(p_name);
	if (!E) {
		add_to_group(p_name, false);
	}
	// Restamping a known name keeps its membership through the next _clear_groups.
	groups[p_name] = group_version;
}

void ProximityGroup::set_grid_radius(const Vector3 &p_radius) {
	FAIL_IF(!std::isfinite(p_radius.x) || !std::isfinite(p_radius.y) || !std::isfinite(p_radius.z));
	// The cap matters because names multiply across axes: radius 2 on all three makes 125 per
	// update.
	grid_radius = Vector3(MIN(p_radius.x, float(MAX_GRID_RADIUS)), MIN(p_radius.y, float(MAX_GRID_RADIUS)), MIN(p_radius.z, float(MAX_GRID_RADIUS)));
}

void ProximityGroup::set_cell_size(float p_size) {
	// The negated test also catches NaN; _update_groups divides by this value.
	FAIL_IF(!(p_size > 0) || !std::isfinite(p_size));
	cell_size = p_size;
}

void ProximityGroup::broadcast(const String &p_method, const Variant &p_parameters) {
	if (!is_inside_tree()) {
		return;
	}
	for (Map<StringName, uint32_t>::Element *E = groups.front(); E; E = E->next()) {
		// This node is a member too, so it receives its own broadcast.
		get_tree()->call_group_flags(0, E->key(), "_proximity_group_broadcast", p_method, p_parameters);
	}
}

void ProximityGroup::_proximity_group_broadcast(const String &p_method, const Variant &p_parameters) {
	if (dispatch_mode == MODE_PROXY) {
		Node *parent = get_parent();
		FAIL_NULL(parent);
		parent->call(p_method, p_parameters);
	} else {
		emit_signal("broadcast", p_method, p_parameters);
	}
}

void ProximityGroup::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_EXIT_TREE:
			// With nothing restamped afterwards, every entry is stale and the map empties.
			++group_version;
			_clear_groups();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_update_groups();
			break;
	}
}

void ProximityGroup::_bind_methods() {
	ClassDB::bind_method("set_group_name", &ProximityGroup::set_group_name);
	ClassDB::bind_method("get_group_name", &ProximityGroup::get_group_name);
	ClassDB::bind_method("set_dispatch_mode", &ProximityGroup::set_dispatch_mode);
	ClassDB::bind_method("get_dispatch_mode", &ProximityGroup::get_dispatch_mode);
	ClassDB::bind_method("set_grid_radius", &ProximityGroup::set_grid_radius);
	ClassDB::bind_method("get_grid_radius", &ProximityGroup::get_grid_radius);
	ClassDB::bind_method("set_cell_size", &ProximityGroup::set_cell_size);
	ClassDB::bind_method("get_cell_size", &ProximityGroup::get_cell_size);
	ClassDB::bind_method("broadcast", &ProximityGroup::broadcast);
	ClassDB::bind_method("_proximity_group_broadcast", &ProximityGroup::_proximity_group_broadcast);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "group_name"), "set_group_name", "get_group_name");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dispatch_mode", PROPERTY_HINT_ENUM, "Proxy,Signal"), "set_dispatch_mode", "get_dispatch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "grid_radius"), "set_grid_radius", "get_grid_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell_size", PROPERTY_HINT_RANGE, "0.01,1024,0.01,or_greater"), "set_cell_size", "get_cell_size");

	ADD_SIGNAL(MethodInfo("broadcast", PropertyInfo(Variant::STRING, "group_name"), PropertyInfo(Variant::ARRAY, "parameters")));

	BIND_ENUM_CONSTANT(MODE_PROXY);
	BIND_ENUM_CONSTANT(MODE_SIGNAL);
}
