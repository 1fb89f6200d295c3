/*
 * Evaluates animation graph nodes during a pass and checks a graph's shape before a container
 * takes it. A running node reaches its children through blend_node or blend_input; both lead to
 * _blend_node, which fills the child's track weights and enters it through _pre_process, whose
 * process call may blend further children. blend_animation ends a branch by appending a record to
 * the State shared by the whole pass, which also carries the depth, the entry count and the
 * reasons for invalidity. The methods that use this State fail outside a pass. The shape walk is
 * separate: it only lists children, recursively, to find cycles and measure depth.
 */
#include "scene/animation/animation_node.h"

#include "core/class_db.h"
#include "core/script_language.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_reports.h"
#include "scene/animation/animation_tree.h"

const char *const AnimationNode::GRAPH_CYCLE_REFUSED = "An animation node can't hold a graph that contains the node itself.";
// The "%d" here and in the next text is filled by vformat with the bound, so each must keep
// exactly one placeholder.
const char *const AnimationNode::GRAPH_TOO_DEEP_REFUSED = "An animation node can't hold a graph that nests more than %d levels deep.";
const char *const AnimationNode::PASS_TOO_COSTLY = "The animation graph's pass enters more than %d nodes; it is given up and writes nothing.";

// ---- Script hooks ----------------------------------------------------------

void AnimationNode::get_parameter_list(List<PropertyInfo> *r_list) const {
	if (!get_script_instance()) {
		return;
	}
	const Array parameters = get_script_instance()->call("get_parameter_list");
	for (int i = 0; i < parameters.size(); i++) {
		const Dictionary d = parameters[i];
		// An empty dictionary describes no property, so it is passed over and the rest of the list
		// still counts.
		CONTINUE_IF(d.empty());
		r_list->push_back(PropertyInfo::from_dict(d));
	}
}

Variant AnimationNode::get_parameter_default_value(const StringName &p_parameter) const {
	if (!get_script_instance()) {
		return Variant();
	}
	return get_script_instance()->call("get_parameter_default_value", p_parameter);
}

// The script answers with a dictionary of child name to node. Children listed this way keep
// pass_offset 0, so the depth checks count them as blended directly by this node.
void AnimationNode::get_child_nodes(List<ChildNode> *r_child_nodes) {
	if (!get_script_instance()) {
		return;
	}
	const Dictionary children = get_script_instance()->call("get_child_nodes");
	List<Variant> keys;
	children.get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		ChildNode child;
		child.name = E->get();
		// A value that is no AnimationNode becomes a null reference but is still listed;
		// walk_graph_shape and _refuse_too_deep_pass skip such entries.
		child.node = Ref<AnimationNode>(Object::cast_to<AnimationNode>((Object *)children[E->get()]));
		r_child_nodes->push_back(child);
	}
}

float AnimationNode::process(float p_time, bool p_seek) {
	if (!get_script_instance()) {
		return 0;
	}
	return get_script_instance()->call("process", p_time, p_seek);
}

String AnimationNode::get_caption() const {
	if (!get_script_instance()) {
		return "Node";
	}
	return get_script_instance()->call("get_caption");
}

bool AnimationNode::has_filter() const {
	return false;
}

Ref<AnimationNode> AnimationNode::get_child_by_name(const StringName &p_name) {
	if (!get_script_instance()) {
		return Ref<AnimationNode>();
	}
	const Variant child = get_script_instance()->call("get_child_by_name", p_name);
	return Ref<AnimationNode>(Object::cast_to<AnimationNode>((Object *)child));
}

// ---- Parameters ------------------------------------------------------------

// One look-up per map: a pass reads and writes parameters of every node.
void AnimationNode::set_parameter(const StringName &p_name, const Variant &p_value) {
	// The value is found in two steps: base_path and the parameter's name give a full key, and
	// that key leads into property_map. Two places of one resource thus have separate values, and
	// without a running pass there is no base path to start from.
	FAIL_IF(!state);
	const HashMap<StringName, StringName> *params = state->tree->property_parent_map.getptr(base_path);
	if (!params) {
		// A null from getptr makes this condition true, so the macro returns before params is
		// used. The second look-up is paid only on failure.
		FAIL_IF(!state->tree->property_parent_map.has(base_path));
	}
	const StringName *path = params->getptr(p_name);
	if (!path) {
		FAIL_IF(!state->tree->property_parent_map[base_path].has(p_name));
	}
	state->tree->property_map[*path] = p_value;
}

Variant AnimationNode::get_parameter(const StringName &p_name) const {
	FAIL_IF_V(!state, Variant());
	const HashMap<StringName, StringName> *params = state->tree->property_parent_map.getptr(base_path);
	if (!params) {
		FAIL_IF_V(!state->tree->property_parent_map.has(base_path), Variant());
	}
	const StringName *path = params->getptr(p_name);
	if (!path) {
		FAIL_IF_V(!state->tree->property_parent_map[base_path].has(p_name), Variant());
	}
	const Variant *value = state->tree->property_map.getptr(*path);
	// A parameter whose key is known but which has no stored value reads as an empty Variant,
	// without an error.
	return value ? *value : Variant();
}

// ---- Inputs and filter -----------------------------------------------------

int AnimationNode::get_input_count() const {
	return inputs.size();
}

String AnimationNode::get_input_name(int p_input) {
	FAIL_INDEX_V(p_input, inputs.size(), String());
	return inputs[p_input].name;
}

void AnimationNode::add_input(const String &p_name) {
	// Root kinds have no inputs; "." and "/" would break the saved keys.
	FAIL_IF(Object::cast_to<AnimationRootNode>(this) != NULL);
	FAIL_IF_MSG(p_name.find(".") != -1 || p_name.find("/") != -1, refused_input_name_text(this, "the input name", p_name, "no input is added"));
	Input input;
	input.name = p_name;
	inputs.push_back(input);
	emit_changed();
}

void AnimationNode::set_input_name(int p_input, const String &p_name) {
	FAIL_INDEX(p_input, inputs.size());
	FAIL_IF_MSG(p_name.find(".") != -1 || p_name.find("/") != -1, refused_input_name_text(this, "the name for input " + itos(p_input), p_name, "the input keeps its name"));
	inputs.write_proxy[p_input].name = p_name;
	emit_changed();
}

void AnimationNode::remove_input(int p_index) {
	FAIL_INDEX(p_index, inputs.size());
	// Later inputs move down by one: after removing input 0 of three, the former input 1 answers
	// to index 0.
	inputs.remove(p_index);
	emit_changed();
}

void AnimationNode::set_filter_path(const NodePath &p_path, bool p_enable) {
	if (p_enable) {
		filter[p_path] = true;
	} else {
		// Erased rather than stored as false, because is_path_filtered, _get_filters and
		// _blend_node look only at which keys exist.
		filter.erase(p_path);
	}
}

bool AnimationNode::is_path_filtered(const NodePath &p_path) const {
	return filter.has(p_path);
}

void AnimationNode::set_filter_enabled(bool p_enable) {
	filter_enabled = p_enable;
}

bool AnimationNode::is_filter_enabled() const {
	return filter_enabled;
}

void AnimationNode::_set_filters(const Array &p_filters) {
	filter.clear();
	for (int i = 0; i < p_filters.size(); i++) {
		set_filter_path(p_filters[i], true);
	}
}

Array AnimationNode::_get_filters() const {
	Array paths;
	for (const NodePath *K = filter.next(nullptr); K; K = filter.next(K)) {
		paths.push_back(String(*K));
	}
	// The map's order carries no meaning; sorting makes the same set of paths give the same array.
	paths.sort();
	return paths;
}

void AnimationNode::_validate_property(PropertyInfo &r_property) const {
	if (!has_filter() && (r_property.name == "filter_enabled" || r_property.name == "filters")) {
		// Usage 0 also drops the storage flag, so a kind without a filter neither shows nor saves
		// these two properties.
		r_property.usage = 0;
	}
}

// ---- Graph shape -----------------------------------------------------------

namespace {

typedef AnimationNode::GraphShape GraphShape;

// Depth first, each node once: a node reached along a second path (one
// resource held under two names) is answered from `r_seen`. Without that a
// graph whose every level holds the level below twice costs 2^levels.
GraphShape walk_graph_shape(const AnimationNode *p_node, const AnimationNode *p_sought, int p_stack, HashMap<ObjectID, GraphShape> &r_seen) {
	GraphShape shape;
	// Tested before the depth limit and the cache, so that the sought node is recognised wherever
	// it turns up. _pass_levels passes null here, which matches no node, and so only measures.
	if (p_node == p_sought) {
		shape.levels = 1;
		shape.holds_sought = true;
		return shape;
	}
	if (p_stack >= AnimationNode::MAX_GRAPH_DEPTH) {
		// Answering with the full bound carries up to the start of the walk: a parent computes at
		// least 64 + 1, and the MIN below brings that back to 64.
		shape.levels = AnimationNode::MAX_GRAPH_DEPTH;
		return shape;
	}
	const ObjectID id = p_node->get_instance_id();
	const GraphShape *seen = r_seen.getptr(id);
	if (seen) {
		return *seen;
	}
	// Stored before the children are walked. A cycle that does not pass through p_sought meets
	// this entry instead of recursing again, and comes out as deep as the bound.
	GraphShape in_progress;
	in_progress.levels = AnimationNode::MAX_GRAPH_DEPTH;
	r_seen[id] = in_progress;

	int below = 0;
	List<AnimationNode::ChildNode> children;
	// Listing changes nothing, but a scripted node lists through its script.
	const_cast<AnimationNode *>(p_node)->get_child_nodes(&children);
	for (const List<AnimationNode::ChildNode>::Element *E = children.front(); E; E = E->next()) {
		if (E->get().node.is_null()) {
			continue;
		}
		const GraphShape child = walk_graph_shape(E->get().node.ptr(), p_sought, p_stack + 1, r_seen);
		// A child with pass_offset 2 and 3 levels puts 5 levels below this node, which makes 6
		// with the node itself.
		below = MAX(below, E->get().pass_offset + child.levels);
		if (child.holds_sought) {
			shape.holds_sought = true;
			// The remaining children are not measured, so levels may be too low once holds_sought
			// is set; _refuse_container_cycle therefore looks at holds_sought first.
			break;
		}
	}
	shape.levels = MIN(below + 1, (int)AnimationNode::MAX_GRAPH_DEPTH);
	r_seen[id] = shape;
	return shape;
}

} // namespace

bool AnimationNode::_refuse_container_cycle(const Ref<AnimationNode> &p_node) const {
	if (p_node.is_null()) {
		return false;
	}
	// Made anew for each check, since what a walk learned holds only while the graph stays
	// unchanged.
	HashMap<ObjectID, GraphShape> seen;
	const GraphShape shape = walk_graph_shape(p_node.ptr(), this, 0, seen);
	if (shape.holds_sought) {
		REPORT_ERROR(GRAPH_CYCLE_REFUSED);
		return true;
	}
	// Held here, the node's graph gains this container as one more level.
	if (shape.levels >= MAX_GRAPH_DEPTH) {
		// A graph of 63 levels is accepted, as the container makes it 64. The walk never answers
		// more than 64, so that value stands for any greater depth too.
		REPORT_ERROR(vformat(GRAPH_TOO_DEEP_REFUSED, MAX_GRAPH_DEPTH));
		return true;
	}
	return false;
}

int AnimationNode::_pass_levels(const AnimationNode *p_node, HashMap<ObjectID, GraphShape> &r_seen) {
	// The stack count starts at 1 because the calling container already takes the first level.
	return walk_graph_shape(p_node, nullptr, 1, r_seen).levels;
}

bool AnimationNode::_refuse_too_deep_pass() const {
	// Shared by all children of this check, so a graph held under several of them is walked once.
	HashMap<ObjectID, GraphShape> seen;
	List<ChildNode> children;
	const_cast<AnimationNode *>(this)->get_child_nodes(&children);
	for (const List<ChildNode>::Element *E = children.front(); E; E = E->next()) {
		if (E->get().node.is_null()) {
			continue;
		}
		// This container is one more level above the child's path.
		if (E->get().pass_offset + _pass_levels(E->get().node.ptr(), seen) >= MAX_GRAPH_DEPTH) {
			// With 60 levels below, a child at pass_offset 3 gives 63 and passes; at pass_offset 4
			// it gives 64 and is refused.
			REPORT_ERROR(vformat(GRAPH_TOO_DEEP_REFUSED, MAX_GRAPH_DEPTH));
			return true;
		}
	}
	return false;
}

// ---- The pass --------------------------------------------------------------

float AnimationNode::_pre_process(const StringName &p_base_path, AnimationNode *p_parent, State *p_state, float p_time, bool p_seek, const Vector<StringName> &p_connections, Vector<float> *p_blends) {
	// A nested graph deeper than the bound is a graph that reaches itself.
	if (p_state->depth >= MAX_GRAPH_DEPTH) {
		// Set before the macro, which returns: the pass must be marked invalid as well as cut
		// short.
		p_state->valid = false;
		FAIL_IF_V(p_state->depth >= MAX_GRAPH_DEPTH, 0);
	}
	if (p_state->entries >= MAX_PASS_ENTRIES) {
		// Giving up does not unwind the pass. Nodes already running go on, and every further child
		// they enter gets 0 here, so the flag keeps the reason from being added once per child.
		if (!p_state->entries_exceeded) {
			p_state->entries_exceeded = true;
			p_state->valid = false;
			const String reason = vformat(PASS_TOO_COSTLY, MAX_PASS_ENTRIES);
			if (p_state->invalid_reasons.length() > 0) {
				p_state->invalid_reasons += "\n";
			}
			p_state->invalid_reasons += "- " + reason;
			if (!p_state->entries_reported) {
				p_state->entries_reported = true;
				REPORT_ERROR(reason);
			}
		}
		return 0;
	}
	// Counts the nodes let in and, unlike depth, is not taken back on return. A container with
	// three leaf children ends at 4 entries, while depth never passes 2.
	p_state->entries++;

	// One resource may stand in a place inside another of its own places'
	// pass (one TimeScale under two names wired in series): the inner
	// place's fields hold while it runs, and the outer's are put back after.
	// Outside any pass the fields are empty, so putting them back clears them.
	// A resource that holds itself is refused by the containers, and a
	// script's that does so ends at MAX_GRAPH_DEPTH.
	const StringName outer_base_path = base_path;
	AnimationNode *const outer_parent = parent;
	const Vector<StringName> outer_connections = connections;
	State *const outer_state = state;
	Vector<float> *const outer_blends = blends;

	base_path = p_base_path;
	parent = p_parent;
	connections = p_connections;
	state = p_state;
	blends = p_blends;
	p_state->depth++;

	// The fields set above hold only during this call. Anything process starts has to finish
	// before it returns, as nothing else puts the outer values back.
	const float t = process(p_time, p_seek);

	p_state->depth--;
	base_path = outer_base_path;
	parent = outer_parent;
	connections = outer_connections;
	state = outer_state;
	blends = outer_blends;
	return t;
}

// Shared by blend_node and blend_input. A null p_new_parent means that the child is a sibling
// within the same container, so this node's parent becomes the child's parent and its path is the
// base. r_max, when given, receives the largest weight handed to the child; the first two checks
// return without writing it, so the caller sets it beforehand.
float AnimationNode::_blend_node(const StringName &p_subpath, const Vector<StringName> &p_connections, AnimationNode *p_new_parent, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize, float *r_max) {
	FAIL_IF_V(!p_node.is_valid(), 0);
	FAIL_IF_V(!state, 0);

	// The child's place: under this node, or beside it under this node's parent.
	AnimationNode *new_parent = p_new_parent;
	StringName parent_base = base_path;
	if (!new_parent) {
		// Written ahead of the check below, which returns when there is no parent.
		if (!parent) {
			if (r_max) {
				*r_max = 0;
			}
		}
		FAIL_IF_V(!parent, 0);
		new_parent = parent;
		parent_base = parent->base_path;
	}
	AnimationTree::Place *place = state->tree->_get_place(parent_base, p_subpath);
	// A reference, because the weights must remain with the place after this call: the child gets
	// their address and may put it into a record.
	Vector<float> &child_blends = place->blends;

	// Without weights of its own this node hands on none. No track can then count as active, so
	// the child is skipped unless the step seeks or p_optimize is false.
	const int blend_count = blends ? blends->size() : 0;
	if (child_blends.size() != blend_count) {
		FAIL_IF_V(child_blends.resize(blend_count) != OK, 0);
	}
	// Both pointers are taken after the resize, which may move the child's array.
	const float *r = blend_count ? blends->ptr() : nullptr;
	float *w = blend_count ? child_blends.ptrw() : nullptr;
	bool any = false;

	if (has_filter() && is_filter_enabled() && p_filter != FILTER_IGNORE) {
		// The child's array first serves as a mask: 0 everywhere, then 1 at the tracks the filter
		// names. The switch reads the mask while it writes weights into the same array.
		for (int i = 0; i < blend_count; i++) {
			w[i] = 0.0;
		}
		for (const NodePath *K = filter.next(nullptr); K; K = filter.next(K)) {
			const int *idx = state->track_map.getptr(*K);
			// A filter path may name a track that this tree does not have; it then has no effect.
			if (!idx) {
				continue;
			}
			w[*idx] = 1.0;
		}

		// Take own weights 0.8 and 0.5, a filter naming the first track, and p_blend 0.5.
		// FILTER_PASS gives 0.4 and 0, as only named tracks go through; FILTER_BLEND gives 0.4 and
		// 0.5, as only named tracks are scaled.
		switch (p_filter) {
			case FILTER_PASS:
				for (int i = 0; i < blend_count; i++) {
					if (w[i] > 0) {
						w[i] = r[i] * p_blend;
						any = any || w[i] > ZERO_WEIGHT;
					}
				}
				break;
			case FILTER_STOP:
				for (int i = 0; i < blend_count; i++) {
					if (w[i] <= 0) {
						w[i] = r[i] * p_blend;
						any = any || w[i] > ZERO_WEIGHT;
					}
				}
				break;
			case FILTER_BLEND:
				for (int i = 0; i < blend_count; i++) {
					w[i] = w[i] == 1.0f ? r[i] * p_blend : r[i];
					// Unscaled tracks count too: with p_blend 0 the child is still entered if a
					// track outside the filter has weight.
					any = any || w[i] > ZERO_WEIGHT;
				}
				break;
			default:
				break;
		}
	} else {
		// Weights multiply on the way down: a child blended at 0.5 under a node that itself has
		// 0.5 gets 0.25.
		for (int i = 0; i < blend_count; i++) {
			w[i] = r[i] * p_blend;
			any = any || w[i] > ZERO_WEIGHT;
		}
	}

	if (r_max) {
		// Starting from 0 makes an empty array, or one with only negative weights, report 0.
		float largest = 0;
		for (int i = 0; i < blend_count; i++) {
			largest = MAX(largest, w[i]);
		}
		*r_max = largest;
	}

	// Comes after the weights and r_max are written, so both are current for a skipped child as
	// well. A seek enters the child even at zero weight, so that it too receives the new time.
	if (!p_seek && p_optimize && !any) {
		return 0.0;
	}

	return p_node->_pre_process(place->path, new_parent, state, p_time, p_seek, p_connections, &child_blends);
}

float AnimationNode::blend_node(const StringName &p_sub_path, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize) {
	// The child lies under this node's own path and gets no connections, so a blend_input call
	// made inside it fails.
	return _blend_node(p_sub_path, Vector<StringName>(), this, p_node, p_time, p_seek, p_blend, p_filter, p_optimize, nullptr);
}

float AnimationNode::blend_input(int p_input, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize) {
	FAIL_INDEX_V(p_input, inputs.size(), 0);
	FAIL_IF_V(!state, 0);

	AnimationNodeBlendTree *blend_tree = Object::cast_to<AnimationNodeBlendTree>(parent);
	FAIL_IF_V(!blend_tree, 0);
	// The blend tree keeps one slot per input; a node whose inputs changed
	// mid-pass may not have it yet.
	FAIL_INDEX_V(p_input, connections.size(), 0);

	const StringName node_name = connections[p_input];
	// An input with no node behind it is reported through the pass's reasons, naming the input and
	// the node, instead of failing as a wrong call.
	if (!blend_tree->has_node(node_name)) {
		const String name = blend_tree->get_node_name(Ref<AnimationNode>(this));
		make_invalid(vformat(RTR("Nothing connected to input '%s' of node '%s'."), get_input_name(p_input), name));
		return 0;
	}

	Ref<AnimationNode> node = blend_tree->get_node(node_name);
	float activity = 0;
	// The null parent makes the connected node a sibling, placed under the blend tree. It is
	// handed its own connection array, from which its own blend_input calls find their nodes.
	const float ret = _blend_node(node_name, blend_tree->get_node_connection_array(node_name), nullptr, node, p_time, p_seek, p_blend, p_filter, p_optimize, &activity);

	// base_path is this node's again here, even if the same resource ran in another place further
	// down, since _pre_process put it back. A missing or too short activity array just means that
	// nothing is recorded.
	Vector<AnimationTree::Activity> *activity_ptr = state->tree->input_activity_map.getptr(base_path);
	if (activity_ptr && p_input < activity_ptr->size()) {
		activity_ptr->write_proxy[p_input].last_pass = state->last_pass;
		activity_ptr->write_proxy[p_input].activity = activity;
	}
	return ret;
}

void AnimationNode::blend_animation(const StringName &p_animation, float p_time, float p_delta, bool p_seeked, float p_blend) {
	FAIL_IF(!state);
	FAIL_IF(!state->player->has_animation(p_animation));

	Ref<Animation> animation = state->player->get_animation(p_animation);
	// The player knows the name but holds no animation under it. The pass becomes invalid, and the
	// reason names this node when its parent is a blend tree.
	if (animation.is_null()) {
		AnimationNodeBlendTree *btree = Object::cast_to<AnimationNodeBlendTree>(parent);
		if (btree) {
			const String name = btree->get_node_name(Ref<AnimationNode>(this));
			make_invalid(vformat(RTR("In node '%s', invalid animation: '%s'."), name, p_animation));
		} else {
			make_invalid(vformat(RTR("Invalid animation: '%s'."), p_animation));
		}
		return;
	}

	// The array's size is capacity and the count is what is in use. Starting empty it grows to 4,
	// 8, 16 and so on, and a failed resize leaves before the count changes.
	if (state->animation_state_count == state->animation_states.size()) {
		FAIL_IF(state->animation_states.resize(MAX(4, state->animation_states.size() * 2)) != OK);
	}
	AnimationState &record = state->animation_states.write_proxy[state->animation_state_count++];
	// The slot may still hold a record of an earlier pass, so every field has to be assigned.
	record.animation = animation;
	record.time = p_time;
	record.delta = p_delta;
	// Keeps the address of the place's weights, not a copy, so that array must stay alive and in
	// place until the tree has applied the records.
	record.track_blends = blends;
	record.blend = p_blend;
	record.seeked = p_seeked;
}

void AnimationNode::make_invalid(const String &p_reason) {
	FAIL_IF(!state);
	// Only marks the pass: the caller has to return by itself, and nodes evaluated later still
	// run. Each call adds its own line, so several reasons can stand together.
	state->valid = false;
	if (state->invalid_reasons.length() > 0) {
		state->invalid_reasons += "\n";
	}
	state->invalid_reasons += "- " + p_reason;
}

// ---- Registration ----------------------------------------------------------

void AnimationNode::_bind_methods() {
	ClassDB::bind_method("get_input_count", &AnimationNode::get_input_count);
	ClassDB::bind_method("get_input_name", &AnimationNode::get_input_name);
	ClassDB::bind_method("add_input", &AnimationNode::add_input);
	ClassDB::bind_method("remove_input", &AnimationNode::remove_input);

	ClassDB::bind_method("set_filter_path", &AnimationNode::set_filter_path);
	ClassDB::bind_method("is_path_filtered", &AnimationNode::is_path_filtered);
	ClassDB::bind_method("set_filter_enabled", &AnimationNode::set_filter_enabled);
	ClassDB::bind_method("is_filter_enabled", &AnimationNode::is_filter_enabled);
	ClassDB::bind_method("_set_filters", &AnimationNode::_set_filters);
	ClassDB::bind_method("_get_filters", &AnimationNode::_get_filters);

	ClassDB::bind_method("blend_animation", &AnimationNode::blend_animation);
	// The trailing values are the script-side defaults of p_filter and p_optimize, here and for
	// blend_input; they repeat those in the header and must be changed together with them.
	ClassDB::bind_method("blend_node", &AnimationNode::blend_node, FILTER_IGNORE, true);
	ClassDB::bind_method("blend_input", &AnimationNode::blend_input, FILTER_IGNORE, true);

	ClassDB::bind_method("set_parameter", &AnimationNode::set_parameter);
	ClassDB::bind_method("get_parameter", &AnimationNode::get_parameter);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter_enabled", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_filter_enabled", "is_filter_enabled");
	// The filter is saved as a plain array of paths through the private accessors, while scripts
	// change single paths with set_filter_path.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "filters", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_filters", "_get_filters");

	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::NIL, "get_parameter_default_value", PropertyInfo(Variant::STRING, "name")));

	ADD_SIGNAL(MethodInfo("removed_from_graph"));
	ADD_SIGNAL(MethodInfo("tree_changed"));

	BIND_ENUM_CONSTANT(FILTER_IGNORE);
	BIND_ENUM_CONSTANT(FILTER_PASS);
	BIND_ENUM_CONSTANT(FILTER_STOP);
	BIND_ENUM_CONSTANT(FILTER_BLEND);
}
