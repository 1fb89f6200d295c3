/*
 * Keeps a list of child graphs with positions and, on each step, turns the position parameter into
 * one weight per child. The points live packed at the front of a fixed array, and
 * blend_points_used marks the end of the part in use. Editing methods check their input first,
 * then shift slots and connect or disconnect the child's change signal, and those that change
 * which nodes are held report it upward. process() reads the array as it stands, so nothing has to
 * be rebuilt after an edit.
 */
#include "scene/animation/animation_blend_space_1d.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/indexed_name.h"
#include "scene/animation/animation_reports.h"

// The position is a parameter, not a field: process() fetches it by this same name, so the list
// and the lookup must agree.
void AnimationNodeBlendSpace1D::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::REAL, blend_position));
}

Variant AnimationNodeBlendSpace1D::get_parameter_default_value(const StringName &p_parameter) const {
	// An integer on purpose: saved scenes hold it as written.
	return 0;
}

// A child is named by its index in decimal, the same text the constructor gives the slot and
// process() hands to blend_node. get_child_by_name() turns it back into the index.
void AnimationNodeBlendSpace1D::get_child_nodes(List<ChildNode> *r_child_nodes) {
	for (int i = 0; i < blend_points_used; i++) {
		ChildNode cn;
		cn.name = itos(i);
		cn.node = blend_points[i].node;
		r_child_nodes->push_back(cn);
	}
}

// "3" becomes index 3; an index outside the used slots is refused by get_blend_point_node() and
// yields a null reference.
Ref<AnimationNode> AnimationNodeBlendSpace1D::get_child_by_name(const StringName &p_name) {
	return get_blend_point_node(String(p_name).to_int());
}

// Every slot has its properties registered for the class, so the unused ones are hidden here for
// each object. For "blend_point_7/pos" the part before the slash is "blend_point_7" and its third
// piece is "7"; with five points in use the usage drops to 0 and the property is neither saved nor
// shown.
void AnimationNodeBlendSpace1D::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name.begins_with("blend_point_")) {
		const String left = r_property.name.get_slicec('/', 0);
		const int idx = left.get_slicec('_', 2).to_int();
		if (idx >= blend_points_used) {
			r_property.usage = 0;
		}
	}
	AnimationRootNode::_validate_property(r_property);
}

// Passes a child's change on as this node's own, so an edit deep in the graph climbs to the top
// one level at a time. Children are connected to it by name, which is why it is bound in
// _bind_methods().
void AnimationNodeBlendSpace1D::_tree_changed() {
	emit_signal("tree_changed");
}

// All refusals come before the first write, so a rejected call leaves the points as they were. An
// index of -1 or one equal to the count appends; a smaller one inserts and moves the later points
// up.
void AnimationNodeBlendSpace1D::add_blend_point(const Ref<AnimationRootNode> &p_node, float p_position, int p_at_index) {
	FAIL_IF(blend_points_used >= MAX_BLEND_POINTS);
	FAIL_IF(p_node.is_null());
	FAIL_IF_MSG(!is_finite(p_position), refused_number_text(this, "the position of a new blend point", p_position, true, "the point is not added"));
	FAIL_IF(p_at_index < -1 || p_at_index > blend_points_used);
	// A point whose graph holds this space would make the graph reach itself.
	if (_refuse_container_cycle(p_node)) {
		return;
	}

	if (p_at_index == -1 || p_at_index == blend_points_used) {
		p_at_index = blend_points_used;
	} else {
		// Runs from the end down so that no slot is overwritten before it is copied: inserting at
		// 1 among three points moves 2 to 3, then 1 to 2. The count check above guarantees the
		// extra slot. Names stay with their slots.
		for (int i = blend_points_used - 1; i >= p_at_index; i--) {
			blend_points[i + 1].node = blend_points[i].node;
			blend_points[i + 1].position = blend_points[i].position;
		}
	}

	blend_points[p_at_index].node = p_node;
	blend_points[p_at_index].position = p_position;

	// The connection is counted because the same node may sit in several points: removing one of
	// them then leaves the others' connection in place.
	blend_points[p_at_index].node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	// Raised before the signal, so a listener that reads the points back already finds the new
	// one.
	blend_points_used++;

	emit_signal("tree_changed");
}

// Sends no tree_changed, unlike the methods that change which nodes are held. Points need not be
// in order of position, since process() searches them all.
void AnimationNodeBlendSpace1D::set_blend_point_position(int p_point, float p_position) {
	FAIL_INDEX(p_point, blend_points_used);
	// A position that is no number leaves the points around it without
	// weight (the space plays nothing there); an endless one is never met.
	FAIL_IF_MSG(!is_finite(p_position), refused_number_text(this, "the position of blend point " + itos(p_point), p_position, true, "the point stays where it was"));
	blend_points[p_point].position = p_position;
}

void AnimationNodeBlendSpace1D::set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node) {
	FAIL_INDEX(p_point, blend_points_used);
	FAIL_IF(p_node.is_null());
	if (_refuse_container_cycle(p_node)) {
		return;
	}

	// The old node is let go before the new one is stored; otherwise its later changes would still
	// be reported as changes of this space. Setting the same node again ends with the same number
	// of connections.
	if (blend_points[p_point].node.is_valid()) {
		blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");
	}

	blend_points[p_point].node = p_node;
	blend_points[p_point].node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);

	emit_signal("tree_changed");
}

float AnimationNodeBlendSpace1D::get_blend_point_position(int p_point) const {
	FAIL_INDEX_V(p_point, blend_points_used, 0);
	return blend_points[p_point].position;
}

Ref<AnimationRootNode> AnimationNodeBlendSpace1D::get_blend_point_node(int p_point) const {
	FAIL_INDEX_V(p_point, blend_points_used, Ref<AnimationRootNode>());
	return blend_points[p_point].node;
}

void AnimationNodeBlendSpace1D::remove_blend_point(int p_point) {
	FAIL_INDEX(p_point, blend_points_used);

	blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");

	// Closes the gap from the front: removing 1 of four points copies 2 to 1 and 3 to 2, and slot
	// 3 is then cleared.
	for (int i = p_point; i < blend_points_used - 1; i++) {
		blend_points[i].node = blend_points[i + 1].node;
		blend_points[i].position = blend_points[i + 1].position;
	}
	blend_points_used--;
	// The freed slot lets go of its node.
	blend_points[blend_points_used].node = Ref<AnimationRootNode>();
	blend_points[blend_points_used].position = 0;

	emit_signal("tree_changed");
}

int AnimationNodeBlendSpace1D::get_blend_point_count() const {
	return blend_points_used;
}

// Keeps the minimum below the maximum by moving the value just given, not the other end: with a
// maximum of 1, asking for 3 stores 0. The range does not limit playback, as process() takes
// positions outside it as they come.
void AnimationNodeBlendSpace1D::set_min_space(float p_min) {
	min_space = p_min;
	if (min_space >= max_space) {
		min_space = max_space - 1;
	}
}

float AnimationNodeBlendSpace1D::get_min_space() const {
	return min_space;
}

// The mirror of set_min_space(): with a minimum of -1, asking for -5 stores 0.
void AnimationNodeBlendSpace1D::set_max_space(float p_max) {
	max_space = p_max;
	if (max_space <= min_space) {
		max_space = min_space + 1;
	}
}

float AnimationNodeBlendSpace1D::get_max_space() const {
	return max_space;
}

void AnimationNodeBlendSpace1D::set_snap(float p_snap) {
	snap = p_snap;
}

float AnimationNodeBlendSpace1D::get_snap() const {
	return snap;
}

void AnimationNodeBlendSpace1D::set_value_label(const String &p_label) {
	value_label = p_label;
}

String AnimationNodeBlendSpace1D::get_value_label() const {
	return value_label;
}

// Setter behind the indexed "node" properties. When points are restored in index order, each index
// equals the count and appends a point at position 0, which the "pos" property then moves. An
// index already in use replaces the node, and one past the count is refused by
// set_blend_point_node().
void AnimationNodeBlendSpace1D::_add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node) {
	if (p_index == blend_points_used) {
		add_blend_point(p_node, 0);
	} else {
		set_blend_point_node(p_index, p_node);
	}
}

float AnimationNodeBlendSpace1D::process(float p_time, bool p_seek) {
	if (blend_points_used == 0) {
		return 0.0;
	}

	if (blend_points_used == 1) {
		// The only point plays whole, wherever the position is.
		return blend_node(blend_points[0].name, blend_points[0].node, p_time, p_seek, 1.0, FILTER_IGNORE, false);
	}

	const float blend_pos = get_parameter(blend_position);

	// Starts all at zero, so only the one or two points chosen below get a weight.
	float weights[MAX_BLEND_POINTS] = {};

	int point_lower = -1;
	float pos_lower = 0.0;
	int point_higher = -1;
	float pos_higher = 0.0;

	// The nearest point at or below the position and the nearest above it;
	// among equal positions the lowest index stays.
	for (int i = 0; i < blend_points_used; i++) {
		const float pos = blend_points[i].position;

		// A position that is NaN fails this test for every point, so all count as higher and the
		// one with the lowest position plays whole.
		if (pos <= blend_pos) {
			if (point_lower == -1 || pos > pos_lower) {
				point_lower = i;
				pos_lower = pos;
			}
		} else if (point_higher == -1 || pos < pos_higher) {
			point_higher = i;
			pos_higher = pos;
		}
	}

	// Outside the outermost points there is nothing to blend with, so the nearest end plays at
	// full weight. With two or more points at least one side has been found.
	if (point_lower == -1 && point_higher != -1) {
		weights[point_higher] = 1.0;
	} else if (point_higher == -1) {
		weights[point_lower] = 1.0;
	} else {
		// Above zero, because the higher point lies strictly above the position and the lower one
		// does not. With points at -1 and 1 and a position of 0.5 the share is 1.5 / 2 = 0.75: the
		// lower gets 0.25, the higher 0.75.
		const float distance_between = pos_higher - pos_lower;
		const float current_pos_inbetween = blend_pos - pos_lower;
		const float blend_percentage = current_pos_inbetween / distance_between;

		weights[point_lower] = 1.0 - blend_percentage;
		weights[point_higher] = blend_percentage;
	}

	// Every point advances, weighted or not, so none falls out of step.
	float max_time_remaining = 0.0;
	for (int i = 0; i < blend_points_used; i++) {
		const float remaining = blend_node(blend_points[i].name, blend_points[i].node, p_time, p_seek, weights[i], FILTER_IGNORE, false);
		// The longest time left wins, including that of points at zero weight, and the answer is
		// not below 0.
		max_time_remaining = MAX(max_time_remaining, remaining);
	}

	return max_time_remaining;
}

String AnimationNodeBlendSpace1D::get_caption() const {
	return "BlendSpace1D";
}

void AnimationNodeBlendSpace1D::_bind_methods() {
	// The trailing -1 is the default for the last argument, so scripts that leave out the index
	// append.
	ClassDB::bind_method("add_blend_point", &AnimationNodeBlendSpace1D::add_blend_point, -1);
	ClassDB::bind_method("set_blend_point_position", &AnimationNodeBlendSpace1D::set_blend_point_position);
	ClassDB::bind_method("get_blend_point_position", &AnimationNodeBlendSpace1D::get_blend_point_position);
	ClassDB::bind_method("set_blend_point_node", &AnimationNodeBlendSpace1D::set_blend_point_node);
	ClassDB::bind_method("get_blend_point_node", &AnimationNodeBlendSpace1D::get_blend_point_node);
	ClassDB::bind_method("remove_blend_point", &AnimationNodeBlendSpace1D::remove_blend_point);
	ClassDB::bind_method("get_blend_point_count", &AnimationNodeBlendSpace1D::get_blend_point_count);

	ClassDB::bind_method("set_min_space", &AnimationNodeBlendSpace1D::set_min_space);
	ClassDB::bind_method("get_min_space", &AnimationNodeBlendSpace1D::get_min_space);

	ClassDB::bind_method("set_max_space", &AnimationNodeBlendSpace1D::set_max_space);
	ClassDB::bind_method("get_max_space", &AnimationNodeBlendSpace1D::get_max_space);

	ClassDB::bind_method("set_snap", &AnimationNodeBlendSpace1D::set_snap);
	ClassDB::bind_method("get_snap", &AnimationNodeBlendSpace1D::get_snap);

	ClassDB::bind_method("set_value_label", &AnimationNodeBlendSpace1D::set_value_label);
	ClassDB::bind_method("get_value_label", &AnimationNodeBlendSpace1D::get_value_label);

	ClassDB::bind_method("_add_blend_point", &AnimationNodeBlendSpace1D::_add_blend_point);

	ClassDB::bind_method("_tree_changed", &AnimationNodeBlendSpace1D::_tree_changed);

	// The names the points' properties share, made once for all of them.
	const StringName add_point = "_add_blend_point", get_point_node = "get_blend_point_node";
	const StringName set_point_position = "set_blend_point_position", get_point_position = "get_blend_point_position";
	const String node_hint = "AnimationRootNode";
	// Properties belong to the class, not to one object, so every possible slot is registered.
	// "node" comes before "pos" because a position is refused until its point exists.
	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		IndexedName point("blend_point_", i);
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, point.with("/node"), PROPERTY_HINT_RESOURCE_TYPE, node_hint, PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), add_point, get_point_node, i);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, point.with("/pos"), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), set_point_position, get_point_position, i);
	}

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_space", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_min_space", "get_min_space");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_space", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_max_space", "get_max_space");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "snap", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_snap", "get_snap");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "value_label", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_value_label", "get_value_label");
}

AnimationNodeBlendSpace1D::AnimationNodeBlendSpace1D() {
	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		// Named once here and not touched by later edits, so process() needs no new string on each
		// step.
		blend_points[i].name = itos(i);
	}
}

AnimationNodeBlendSpace1D::~AnimationNodeBlendSpace1D() {
}
