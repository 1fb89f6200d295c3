#pragma once

#include "core/map.h"
#include "scene/3d/spatial.h"

// Lets nodes near each other exchange calls without holding each other.
// Space is cut into cubic cells; the node joins one scene-tree group per
// cell within its grid radius around its own cell ("name|x|y|z"), rejoining
// at every move, and a broadcast reaches every node that shares a cell group
// with it (the sender too), once per shared group, at the next flush of the
// message queue. A receiver calls the method on its parent or emits
// "broadcast".
//
// Groups a move leaves behind are left in the scene tree too, so far nodes
// stop hearing each other and the tree's group table does not grow with the
// distance travelled.
class ProximityGroup : public Spatial {
	TDCLASS(ProximityGroup, Spatial);

public:
	enum DispatchMode : int {
		MODE_PROXY,
		MODE_SIGNAL,
	};

	enum {
		// Cells a radius reaches on each side of the node's own, per axis:
		// (2 x 16 + 1)^3 = 35,937 groups a move at most.
		MAX_GRID_RADIUS = 16,
		// Stale names dropped per walk of the joined groups.
		CLEAR_BATCH = 16,
	};

private:
	String group_name;
	DispatchMode dispatch_mode = MODE_PROXY;
	Vector3 grid_radius = Vector3(1, 1, 1);
	float cell_size = 1.0;
	Map<StringName, uint32_t> groups;
	uint32_t group_version = 0;

	void _clear_groups();
	void _update_groups();
	void _add_groups(int *p_cell, const String &p_base, int p_depth);
	void _new_group(const StringName &p_name);
	void _proximity_group_broadcast(const String &p_method, const Variant &p_parameters);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_group_name(const String &p_group_name) { group_name = p_group_name; }
	String get_group_name() const { return group_name; }
	void set_dispatch_mode(DispatchMode p_mode) { dispatch_mode = p_mode; }
	DispatchMode get_dispatch_mode() const { return dispatch_mode; }
	// Each axis kept within 0..MAX_GRID_RADIUS; values that are not finite
	// are refused.
	void set_grid_radius(const Vector3 &p_radius);
	Vector3 get_grid_radius() const { return grid_radius; }
	// Edge of a cell; positive and finite.
	void set_cell_size(float p_size);
	float get_cell_size() const { return cell_size; }

	void broadcast(const String &p_method, const Variant &p_parameters);

	// The groups joined now.
	int get_joined_group_count() const { return groups.size(); }

	ProximityGroup();
};
