/*
 * Plays one state of a graph at a time and decides on each step whether to move to another,
 * cross-fading between the two. The machine holds the states, the transitions and the marked start
 * and end; the playback, kept as a tree parameter, holds where play stands and runs the step on
 * the machine passed to it. Calls to travel, start and stop only leave a request, which process()
 * takes up before it evaluates states. Edits to the graph keep transitions and marks on states
 * that exist, and signal the owner when the list of parameters may have changed.
 */
#include "scene/animation/animation_node_state_machine.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/animation/animation_reports.h"

// The bound of the automatic advance's priority search: any priority ranks
// below it.
static const float STATE_MACHINE_PRIORITY_BOUND = 1e20;

// ---- Transition ------------------------------------------------------------

void AnimationNodeStateMachineTransition::set_switch_mode(SwitchMode p_mode) {
	switch_mode = p_mode;
}

AnimationNodeStateMachineTransition::SwitchMode AnimationNodeStateMachineTransition::get_switch_mode() const {
	return switch_mode;
}

void AnimationNodeStateMachineTransition::set_auto_advance(bool p_enable) {
	auto_advance = p_enable;
}

bool AnimationNodeStateMachineTransition::has_auto_advance() const {
	return auto_advance;
}

void AnimationNodeStateMachineTransition::set_advance_condition(const StringName &p_condition) {
	const String cs = p_condition;
	// The condition names a parameter under "conditions/".
	FAIL_IF(cs.find("/") != -1 || cs.find(":") != -1);
	advance_condition = p_condition;
	// A condition "grounded" becomes the parameter "conditions/grounded"; an empty one clears the
	// name, which the playback reads as no condition.
	if (cs != String()) {
		advance_condition_name = "conditions/" + cs;
	} else {
		advance_condition_name = StringName();
	}
	// Sent after both fields are set, because a machine holding this transition passes it on as
	// "tree_changed" and a listener may read the new name at once.
	emit_signal("advance_condition_changed");
}

StringName AnimationNodeStateMachineTransition::get_advance_condition() const {
	return advance_condition;
}

StringName AnimationNodeStateMachineTransition::get_advance_condition_name() const {
	return advance_condition_name;
}

void AnimationNodeStateMachineTransition::set_xfade_time(float p_xfade) {
	FAIL_IF(p_xfade < 0);
	// An endless fade would never end, and a machine waits for its fade to
	// end before it switches again; no number slips past the test above.
	FAIL_IF_MSG(!is_finite(p_xfade), refused_number_text(this, "xfade_time", p_xfade, true, "the transition keeps its fade"));
	xfade = p_xfade;
	emit_changed();
}

float AnimationNodeStateMachineTransition::get_xfade_time() const {
	return xfade;
}

void AnimationNodeStateMachineTransition::set_disabled(bool p_disabled) {
	disabled = p_disabled;
	emit_changed();
}

bool AnimationNodeStateMachineTransition::is_disabled() const {
	return disabled;
}

// The automatic advance prefers the lower number, and the search for a travel route multiplies
// distances by it, with negative values counted as 0.
void AnimationNodeStateMachineTransition::set_priority(int p_priority) {
	priority = p_priority;
	emit_changed();
}

int AnimationNodeStateMachineTransition::get_priority() const {
	return priority;
}

void AnimationNodeStateMachineTransition::_bind_methods() {
	ClassDB::bind_method("set_switch_mode", &AnimationNodeStateMachineTransition::set_switch_mode);
	ClassDB::bind_method("get_switch_mode", &AnimationNodeStateMachineTransition::get_switch_mode);

	ClassDB::bind_method("set_auto_advance", &AnimationNodeStateMachineTransition::set_auto_advance);
	ClassDB::bind_method("has_auto_advance", &AnimationNodeStateMachineTransition::has_auto_advance);

	ClassDB::bind_method("set_advance_condition", &AnimationNodeStateMachineTransition::set_advance_condition);
	ClassDB::bind_method("get_advance_condition", &AnimationNodeStateMachineTransition::get_advance_condition);

	ClassDB::bind_method("set_xfade_time", &AnimationNodeStateMachineTransition::set_xfade_time);
	ClassDB::bind_method("get_xfade_time", &AnimationNodeStateMachineTransition::get_xfade_time);

	ClassDB::bind_method("set_disabled", &AnimationNodeStateMachineTransition::set_disabled);
	ClassDB::bind_method("is_disabled", &AnimationNodeStateMachineTransition::is_disabled);

	ClassDB::bind_method("set_priority", &AnimationNodeStateMachineTransition::set_priority);
	ClassDB::bind_method("get_priority", &AnimationNodeStateMachineTransition::get_priority);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "switch_mode", PROPERTY_HINT_ENUM, "Immediate,Sync,AtEnd"), "set_switch_mode", "get_switch_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "auto_advance"), "set_auto_advance", "has_auto_advance");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "advance_condition"), "set_advance_condition", "get_advance_condition");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "xfade_time", PROPERTY_HINT_RANGE, "0,240,0.01"), "set_xfade_time", "get_xfade_time");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "priority", PROPERTY_HINT_RANGE, "0,32,1"), "set_priority", "get_priority");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");

	BIND_ENUM_CONSTANT(SWITCH_MODE_IMMEDIATE);
	BIND_ENUM_CONSTANT(SWITCH_MODE_SYNC);
	BIND_ENUM_CONSTANT(SWITCH_MODE_AT_END);

	ADD_SIGNAL(MethodInfo("advance_condition_changed"));
}

// ---- Playback --------------------------------------------------------------

void AnimationNodeStateMachinePlayback::travel(const StringName &p_state) {
	// Only notes the request; process() carries it out. A later request replaces one not yet
	// taken, and a stop asked for before is withdrawn.
	pending_is_travel = true;
	pending_node = p_state;
	stop_requested = false;
}

// Unlike travel(), this works while nothing plays; it drops the travel path and begins the state
// at 0.
void AnimationNodeStateMachinePlayback::start(const StringName &p_state) {
	pending_is_travel = false;
	pending_node = p_state;
	stop_requested = false;
}

// With nothing playing and no request pending, a stop stays noted and holds back the automatic
// start until travel() or start() is called.
void AnimationNodeStateMachinePlayback::stop() {
	stop_requested = true;
}

bool AnimationNodeStateMachinePlayback::is_playing() const {
	return playing;
}

StringName AnimationNodeStateMachinePlayback::get_current_node() const {
	return current;
}

StringName AnimationNodeStateMachinePlayback::get_blend_from_node() const {
	return fade_from_node;
}

// The states still ahead, without the current one; empty once the target is reached.
Vector<StringName> AnimationNodeStateMachinePlayback::get_travel_path() const {
	return travel_path;
}

float AnimationNodeStateMachinePlayback::get_current_play_pos() const {
	return current_play_pos;
}

// Not asked of the animation but taken from the remaining time a state returned at position 0, and
// raised when a later step reports more.
float AnimationNodeStateMachinePlayback::get_current_length() const {
	return current_length;
}

// p_state must exist in the machine; process() tests current, fade_from_node and end_node before
// it comes here. The last argument is false so that a state of weight 0 is evaluated too, which
// the switch and the end state need to learn a length.
float AnimationNodeStateMachinePlayback::_evaluate(AnimationNodeStateMachine *p_state_machine, const StringName &p_state, float p_time, bool p_seek, float p_weight) {
	return p_state_machine->blend_node(p_state, p_state_machine->states[p_state].node, p_time, p_seek, p_weight, AnimationNode::FILTER_IGNORE, false);
}

// Transitions the search and the automatic advance consult: a disabled one
// is skipped, as a game developer setting the flag expects.
static bool _transition_usable(const Ref<AnimationNodeStateMachineTransition> &p_transition) {
	return !p_transition->is_disabled();
}

// A priority as a cost factor: negative ones would let costs fall along a
// route, which the search's order relies on not happening.
static float _transition_cost_factor(const Ref<AnimationNodeStateMachineTransition> &p_transition) {
	return MAX(0, p_transition->get_priority());
}

// An A* search over the transitions. The cost of a route is the sum of each transition's length on
// the graph times its priority, and the estimate is the straight distance to the target. On
// success travel_path holds the states after the current one, the target last; on false, process()
// jumps to the target.
bool AnimationNodeStateMachinePlayback::_travel(AnimationNodeStateMachine *p_state_machine, const StringName &p_travel) {
	AnimationNodeStateMachine *sm = p_state_machine;
	FAIL_IF_V(!playing, false);
	FAIL_IF_V(!sm->states.has(p_travel), false);
	FAIL_IF_V(!sm->states.has(current), false);

	travel_path.clear();
	if (current == p_travel) {
		return true;
	}
	// Ends passed before the request are forgotten, so a SWITCH_MODE_AT_END transition waits for
	// the next end.
	wrap_count = 0;

	const Vector2 current_pos = sm->states[current].position;
	const Vector2 target_pos = sm->states[p_travel].position;

	Map<StringName, AStarCost> cost_map;
	List<int> open_list;

	// Opens the search with the transitions out of the current state. open_list holds indexes into
	// transitions; cost_map holds, for each state reached, its cost so far and the state before
	// it.
	for (int i = 0; i < sm->transitions.size(); i++) {
		const AnimationNodeStateMachine::Transition &t = sm->transitions[i];
		if (t.from != current || !_transition_usable(t.transition)) {
			continue;
		}
		open_list.push_back(i);
		AStarCost ap;
		ap.came_from = current;
		// States 100 apart joined with priority 2 cost 200; priority 0 makes the move free.
		ap.cost = current_pos.distance_to(sm->states[t.to].position) * _transition_cost_factor(t.transition);
		cost_map[t.to] = ap;
		// A direct transition is taken whatever its cost.
		if (t.to == p_travel) {
			travel_path.push_back(p_travel);
			return true;
		}
	}

	bool found_route = false;
	while (!found_route) {
		if (open_list.size() == 0) {
			return false;
		}

		// The open entry with the lowest estimate; the earliest among equals.
		List<int>::Element *least_cost_transition = nullptr;
		float least_cost = STATE_MACHINE_PRIORITY_BOUND;
		for (List<int>::Element *E = open_list.front(); E; E = E->next()) {
			const StringName &to = sm->transitions[E->get()].to;
			// Cost so far plus estimate: a state reached for 200 that lies 50 from the target
			// ranks as 250.
			const float cost = cost_map[to].cost + sm->states[to].position.distance_to(target_pos);
			// The null test makes sure an entry is picked even if no estimate is below the bound,
			// since the entry is read right after the loop.
			if (!least_cost_transition || cost < least_cost) {
				least_cost_transition = E;
				least_cost = cost;
			}
		}

		const StringName transition_prev = sm->transitions[least_cost_transition->get()].from;
		const StringName transition = sm->transitions[least_cost_transition->get()].to;

		for (int i = 0; i < sm->transitions.size(); i++) {
			const AnimationNodeStateMachine::Transition &t = sm->transitions[i];
			// Skips the way straight back to the state this transition came from.
			if (t.from != transition || t.to == transition_prev || !_transition_usable(t.transition)) {
				continue;
			}
			const float distance = sm->states[t.from].position.distance_to(sm->states[t.to].position) * _transition_cost_factor(t.transition) + cost_map[transition].cost;

			Map<StringName, AStarCost>::Element *known_element = cost_map.find(t.to);
			AStarCost *known = known_element ? &known_element->get() : nullptr;
			if (known) {
				// A cheaper way to a state already known replaces its cost and predecessor; the
				// state is not opened a second time.
				if (distance < known->cost) {
					known->cost = distance;
					known->came_from = transition;
				}
			} else {
				AStarCost ap;
				ap.came_from = transition;
				ap.cost = distance;
				cost_map[t.to] = ap;
				open_list.push_back(i);
				// The first arrival at the target ends the search, so the route found need not be
				// the cheapest one.
				if (t.to == p_travel) {
					found_route = true;
					break;
				}
			}
		}

		if (!found_route) {
			// This entry is explored; left in the list it could be picked again and the search
			// would not end.
			open_list.erase(least_cost_transition);
		}
	}

	// Back from the target; a route never holds more states than the machine.
	StringName at = p_travel;
	Vector<StringName> reversed;
	// came_from leads from the target back to the current state: for a route A, B, C this collects
	// C, B, and the loop below turns it into B, C. The size test ends the walk should the links
	// ever form a ring.
	while (at != current) {
		FAIL_IF_V(reversed.size() >= sm->states.size(), false);
		reversed.push_back(at);
		at = cost_map[at].came_from;
	}
	for (int i = reversed.size() - 1; i >= 0; i--) {
		travel_path.push_back(reversed[i]);
	}
	return true;
}

// One step of the machine in the numbered order below: requests first, then the evaluation of the
// current state, then the choice of the next one. A switch decided here gives the new state weight
// only from the next step on. Returns the remaining time, or 0 when nothing plays.
float AnimationNodeStateMachinePlayback::process(AnimationNodeStateMachine *p_state_machine, float p_time, bool p_seek) {
	AnimationNodeStateMachine *sm = p_state_machine;

	// 1. Stop, and the automatic start.
	if (playing && stop_requested) {
		stop_requested = false;
		playing = false;
		return 0;
	}
	if (!playing && pending_node == StringName()) {
		if (stop_requested || sm->start_node == StringName()) {
			return 0;
		}
		start(sm->start_node);
	}

	// 2. The pending request.
	bool took_request = false;
	bool play_start = false;
	if (pending_node != StringName()) {
		took_request = true;
		if (pending_is_travel) {
			if (!playing) {
				// Cleared before the failure, otherwise the same refused request would fail again
				// on every step.
				pending_node = StringName();
				FAIL_NOW_V(0);
			}
			if (!_travel(sm, pending_node)) {
				// No route: jump there.
				travel_path.clear();
				current = pending_node;
			}
		} else {
			travel_path.clear();
			current = pending_node;
			playing = true;
			play_start = true;
		}
		pending_node = StringName();
	}

	// 3. Restart.
	const bool do_start = play_start || (p_seek && p_time == 0) || (!took_request && current == StringName());
	if (do_start && p_seek && p_time == 0 && sm->start_node != StringName()) {
		current = sm->start_node;
	}

	// 4. A state that went away stops the playback.
	if (!sm->states.has(current)) {
		// Comes after the requests and before the first _evaluate(), so a request for a state that
		// does not exist ends here as well.
		playing = false;
		current = StringName();
		return 0;
	}

	// 5.
	if (do_start) {
		// At position 0 the remaining time is the whole length.
		current_length = _evaluate(sm, current, 0, true, 1.0);
		current_play_pos = 0;
		wrap_count = 0;
	}

	// 6. The cross-fade.
	float fade_blend = 1.0;
	if (fade_from_node != StringName()) {
		if (!sm->states.has(fade_from_node)) {
			fade_from_node = StringName();
		} else {
			if (!p_seek) {
				fade_elapsed += p_time;
			}
			// With a fade of 0.2 s, 0.05 s in gives 0.25 to the new state and leaves 0.75 for the
			// old one.
			fade_blend = fade_elapsed / fade_duration;
			// Not a number (a fade of 0 s at 0 s) counts as done.
			if (!(fade_blend < 1.0f)) {
				fade_blend = 1.0;
				// Cleared before step 7, so the old state is no longer evaluated and a switch that
				// waits for the fade can happen in this same step.
				fade_from_node = StringName();
			}
		}
	}

	// 7.
	float remaining = _evaluate(sm, current, p_time, p_seek, fade_blend);
	if (fade_from_node != StringName()) {
		_evaluate(sm, fade_from_node, p_time, p_seek, 1.0 - fade_blend);
	}

	// 8. Where the current state is.
	float new_pos;
	// A state can report more time than was measured at its start, as a nested machine may when it
	// changes state. The larger value then becomes the length and the position counts from 0.
	if (remaining > current_length) {
		current_length = remaining;
		new_pos = 0;
	} else {
		// With a length of 2 and 1.5 remaining the position is 0.5.
		new_pos = current_length - remaining;
	}
	// The evaluation returns only a remaining time and no sign of a loop, so a position that
	// falls, say from 1.9 to 0.1, is taken as the end having been passed.
	if (new_pos < current_play_pos) {
		wrap_count++;
	}
	current_play_pos = new_pos;

	// 9. The next state.
	StringName next;
	float next_xfade = 0;
	AnimationNodeStateMachineTransition::SwitchMode switch_mode = AnimationNodeStateMachineTransition::SWITCH_MODE_IMMEDIATE;

	if (travel_path.size()) {
		// A travel path goes before the automatic advance, which is not consulted until the path
		// is used up.
		const int t = sm->find_transition(current, travel_path[0]);
		if (t != -1) {
			next = travel_path[0];
			next_xfade = sm->transitions[t].transition->get_xfade_time();
			switch_mode = sm->transitions[t].transition->get_switch_mode();
		}
	} else {
		float priority_best = STATE_MACHINE_PRIORITY_BOUND;
		int auto_advance_to = -1;
		for (int i = 0; i < sm->transitions.size(); i++) {
			const Ref<AnimationNodeStateMachineTransition> &tr = sm->transitions[i].transition;
			bool auto_advance = false;
			if (tr->has_auto_advance()) {
				auto_advance = true;
			}
			const StringName advance_condition_name = tr->get_advance_condition_name();
			// The empty name is tested first, so that no parameter is asked for without a
			// condition. Either the flag or a true condition is enough to advance.
			if (advance_condition_name != StringName() && bool(sm->get_parameter(advance_condition_name))) {
				auto_advance = true;
			}
			if (sm->transitions[i].from == current && auto_advance && _transition_usable(tr)) {
				// The lowest number wins and, through the <=, the last in the list among equals:
				// priorities 1, 0, 0 pick the third.
				if (tr->get_priority() <= priority_best) {
					priority_best = tr->get_priority();
					auto_advance_to = i;
				}
			}
		}
		if (auto_advance_to != -1) {
			next = sm->transitions[auto_advance_to].to;
			next_xfade = sm->transitions[auto_advance_to].transition->get_xfade_time();
			switch_mode = sm->transitions[auto_advance_to].transition->get_switch_mode();
		}
	}

	// 10. The switch.
	if (next != StringName()) {
		bool goto_next = false;
		bool with_fade = true;
		if (switch_mode == AnimationNodeStateMachineTransition::SWITCH_MODE_AT_END) {
			// Leaves early enough for the fade to end with the animation: with a length of 2 and a
			// fade of 0.3 the switch comes once the position reaches 1.7. After a wrap the end is
			// already past, so there is no fade.
			if (next_xfade >= current_length - current_play_pos) {
				goto_next = true;
				with_fade = wrap_count == 0;
			} else if (wrap_count > 0) {
				// A loop can step over the end, from 1.9 to 0.1 with no fade time, and the test
				// above then misses it; the wrap count catches that.
				goto_next = true;
				with_fade = false;
			}
		} else {
			// The other modes switch at once, but not while an earlier fade is still running.
			goto_next = fade_from_node == StringName();
		}

		if (goto_next) {
			// A fade of 0 s takes the branch without a fade, so step 6 does not have to divide by
			// it.
			if (with_fade && next_xfade > 0) {
				fade_from_node = current;
				fade_duration = next_xfade;
				fade_elapsed = 0;
			} else {
				fade_from_node = StringName();
				fade_elapsed = 0;
			}

			if (travel_path.size()) {
				// The first entry is the state being entered now, so the path again holds only the
				// states ahead.
				travel_path.remove(0);
			}
			current = next;

			if (switch_mode == AnimationNodeStateMachineTransition::SWITCH_MODE_SYNC) {
				// The evaluation at 0 measures the length; the second one puts the state where the
				// old one stood, but not past its end. From 1.5 into a state of length 1 it lands
				// at 1. Both have weight 0, so the new state adds nothing to the pose yet.
				current_length = _evaluate(sm, current, 0, true, 0);
				current_play_pos = MIN(current_play_pos, current_length);
				_evaluate(sm, current, current_play_pos, true, 0);
			} else {
				current_length = _evaluate(sm, current, 0, true, 0);
				current_play_pos = 0;
			}
			remaining = current_length;
			wrap_count = 0;
		}
	}

	// 11. While another state plays, the end state's whole length remains.
	if (sm->end_node != StringName() && sm->end_node != current && sm->states.has(sm->end_node)) {
		// Keeps the caller from taking the end of a passing state for the end of the machine: with
		// an end state 3 s long, 3 is returned until that state is current.
		remaining = _evaluate(sm, sm->end_node, 0, true, 0);
	}

	return remaining;
}

void AnimationNodeStateMachinePlayback::_bind_methods() {
	ClassDB::bind_method("travel", &AnimationNodeStateMachinePlayback::travel);
	ClassDB::bind_method("start", &AnimationNodeStateMachinePlayback::start);
	ClassDB::bind_method("stop", &AnimationNodeStateMachinePlayback::stop);
	ClassDB::bind_method("is_playing", &AnimationNodeStateMachinePlayback::is_playing);
	ClassDB::bind_method("get_current_node", &AnimationNodeStateMachinePlayback::get_current_node);
	ClassDB::bind_method("get_travel_path", &AnimationNodeStateMachinePlayback::get_travel_path);
}

AnimationNodeStateMachinePlayback::AnimationNodeStateMachinePlayback() {
	// Where play stands is kept in this resource, so each instance of a scene needs its own copy;
	// a shared one would make them move together.
	set_local_to_scene(true);
}

// ---- Machine ---------------------------------------------------------------

void AnimationNodeStateMachine::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::OBJECT, playback_param, PROPERTY_HINT_RESOURCE_TYPE, "AnimationNodeStateMachinePlayback", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_UNSHARED, "AnimationNodeStateMachinePlayback"));
	List<StringName> advance_conditions;
	for (int i = 0; i < transitions.size(); i++) {
		const StringName ac = transitions[i].transition->get_advance_condition_name();
		// Transitions that share a condition share one parameter, so it is listed once.
		if (ac != StringName() && advance_conditions.find(ac) == nullptr) {
			advance_conditions.push_back(ac);
		}
	}
	advance_conditions.sort_custom<StringName::AlphCompare>();
	for (List<StringName>::Element *E = advance_conditions.front(); E; E = E->next()) {
		r_list->push_back(PropertyInfo(Variant::BOOL, E->get()));
	}
}

Variant AnimationNodeStateMachine::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == playback_param) {
		// A fresh object on each call, so that two places using this machine do not begin with one
		// shared playback.
		Ref<AnimationNodeStateMachinePlayback> p;
		p.instance();
		return p;
	}
	return false;
}

// The name must be new and without "/", as saved keys such as "states/walk/node" are split there.
// The checks come before the first change, so a refused call leaves the states as they were.
void AnimationNodeStateMachine::add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position) {
	const CallOutScope call_out(this);
	FAIL_IF(states.has(p_name));
	FAIL_IF(p_node.is_null());
	FAIL_IF(String(p_name).find("/") != -1);
	// A state holds a whole graph; a kind with inputs would leave it without one.
	FAIL_IF(Object::cast_to<AnimationRootNode>(p_node.ptr()) == NULL);
	if (_refuse_container_cycle(p_node)) {
		return;
	}

	State state;
	state.node = p_node;
	state.position = p_position;
	states[p_name] = state;

	emit_changed();
	emit_signal("tree_changed");

	// Counted, because the same node may stand under two names; remove_node() takes back one
	// connection at a time.
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
}

Ref<AnimationNode> AnimationNodeStateMachine::get_node(const StringName &p_name) const {
	FAIL_IF_V(!states.has(p_name), Ref<AnimationNode>());
	return states[p_name].node;
}

// Compares the nodes themselves: a node held under two names gives the first in map order, and an
// unknown one fails with an empty name.
StringName AnimationNodeStateMachine::get_node_name(const Ref<AnimationNode> &p_node) const {
	for (const Map<StringName, State>::Element *E = states.front(); E; E = E->next()) {
		if (E->get().node == p_node) {
			return E->key();
		}
	}
	FAIL_NOW_V(StringName());
}

void AnimationNodeStateMachine::get_child_nodes(List<ChildNode> *r_child_nodes) {
	Vector<StringName> nodes;
	for (Map<StringName, State>::Element *E = states.front(); E; E = E->next()) {
		nodes.push_back(E->key());
	}
	nodes.sort_custom<StringName::AlphCompare>();
	for (int i = 0; i < nodes.size(); i++) {
		ChildNode cn;
		cn.name = nodes[i];
		cn.node = states[cn.name].node;
		r_child_nodes->push_back(cn);
	}
}

bool AnimationNodeStateMachine::has_node(const StringName &p_name) const {
	return states.has(p_name);
}

// Undoes the connection made in add_transition(). It sends no signal itself; that is left to the
// callers.
void AnimationNodeStateMachine::_drop_transition(int p_index) {
	Ref<AnimationNodeStateMachineTransition> transition = transitions[p_index].transition;
	transition->disconnect("advance_condition_changed", this, "_tree_changed");
	transitions.remove(p_index);
}

void AnimationNodeStateMachine::_drop_transition_and_condition(int p_index) {
	const bool had_condition = transitions[p_index].transition->get_advance_condition_name() != StringName();
	_drop_transition(p_index);
	// Only a condition adds a parameter, so without one the owner's list is unchanged.
	if (had_condition) {
		emit_signal("tree_changed");
	}
}

void AnimationNodeStateMachine::remove_node(const StringName &p_name) {
	FAIL_IF(!states.has(p_name));

	{
		// Disconnected while the state still holds the node, since erasing the state may drop the
		// last reference to it.
		Ref<AnimationNode> node = states[p_name].node;
		node->disconnect("tree_changed", this, "_tree_changed");
	}
	states.erase(p_name);

	// The index stays put after a removal, because the next entry moves into its place.
	for (int i = 0; i < transitions.size();) {
		if (transitions[i].from == p_name || transitions[i].to == p_name) {
			_drop_transition(i);
		} else {
			i++;
		}
	}

	if (start_node == p_name) {
		start_node = StringName();
	}
	if (end_node == p_name) {
		end_node = StringName();
	}

	emit_changed();
	emit_signal("tree_changed");
}

// The node, its position and its signal connection carry over; the name changes in the states, the
// transitions and the two marks. Renaming to the same name is refused by the second test.
void AnimationNodeStateMachine::rename_node(const StringName &p_name, const StringName &p_new_name) {
	FAIL_IF(!states.has(p_name));
	FAIL_IF(states.has(p_new_name));
	// The saved keys take the name between two "/": such a machine would not load back.
	FAIL_IF(String(p_new_name).find("/") != -1);

	states[p_new_name] = states[p_name];
	states.erase(p_name);

	for (int i = 0; i < transitions.size(); i++) {
		if (transitions[i].from == p_name) {
			// The vector shares its data until written, so changes go through write_proxy; the
			// plain index only reads.
			transitions.write_proxy[i].from = p_new_name;
		}
		if (transitions[i].to == p_name) {
			transitions.write_proxy[i].to = p_new_name;
		}
	}

	if (start_node == p_name) {
		start_node = p_new_name;
	}
	if (end_node == p_name) {
		end_node = p_new_name;
	}

	emit_signal("tree_changed");
}

void AnimationNodeStateMachine::get_node_list(List<StringName> *r_nodes) const {
	List<StringName> nodes;
	for (const Map<StringName, State>::Element *E = states.front(); E; E = E->next()) {
		nodes.push_back(E->key());
	}
	nodes.sort_custom<StringName::AlphCompare>();
	for (List<StringName>::Element *E = nodes.front(); E; E = E->next()) {
		r_nodes->push_back(E->get());
	}
}

bool AnimationNodeStateMachine::has_transition(const StringName &p_from, const StringName &p_to) const {
	return find_transition(p_from, p_to) != -1;
}

// Returns -1 when there is none. add_transition() allows one transition per ordered pair, so the
// first match is the only one; A to B and B to A are two.
int AnimationNodeStateMachine::find_transition(const StringName &p_from, const StringName &p_to) const {
	for (int i = 0; i < transitions.size(); i++) {
		if (transitions[i].from == p_from && transitions[i].to == p_to) {
			return i;
		}
	}
	return -1;
}

// Both ends must exist already, so when a machine is loaded its states have to come before its
// transitions.
void AnimationNodeStateMachine::add_transition(const StringName &p_from, const StringName &p_to, const Ref<AnimationNodeStateMachineTransition> &p_transition) {
	FAIL_IF(p_from == p_to);
	FAIL_IF(!states.has(p_from));
	FAIL_IF(!states.has(p_to));
	FAIL_IF(p_transition.is_null());

	for (int i = 0; i < transitions.size(); i++) {
		FAIL_IF(transitions[i].from == p_from && transitions[i].to == p_to);
	}

	Transition tr;
	tr.from = p_from;
	tr.to = p_to;
	tr.transition = p_transition;

	// A counted connection lets one transition resource serve several pairs of states.
	tr.transition->connect("advance_condition_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);

	transitions.push_back(tr);
	// A condition is a parameter of the machine: the owner lists it anew
	// (without this, a machine edited while it plays reads an unknown
	// parameter every step).
	if (p_transition->get_advance_condition_name() != StringName()) {
		emit_signal("tree_changed");
	}
}

Ref<AnimationNodeStateMachineTransition> AnimationNodeStateMachine::get_transition(int p_transition) const {
	FAIL_INDEX_V(p_transition, transitions.size(), Ref<AnimationNodeStateMachineTransition>());
	return transitions[p_transition].transition;
}

StringName AnimationNodeStateMachine::get_transition_from(int p_transition) const {
	FAIL_INDEX_V(p_transition, transitions.size(), StringName());
	return transitions[p_transition].from;
}

StringName AnimationNodeStateMachine::get_transition_to(int p_transition) const {
	FAIL_INDEX_V(p_transition, transitions.size(), StringName());
	return transitions[p_transition].to;
}

int AnimationNodeStateMachine::get_transition_count() const {
	return transitions.size();
}

void AnimationNodeStateMachine::remove_transition(const StringName &p_from, const StringName &p_to) {
	const int i = find_transition(p_from, p_to);
	if (i != -1) {
		_drop_transition_and_condition(i);
	}
}

void AnimationNodeStateMachine::remove_transition_by_index(int p_transition) {
	FAIL_INDEX(p_transition, transitions.size());
	_drop_transition_and_condition(p_transition);
}

void AnimationNodeStateMachine::set_start_node(const StringName &p_node) {
	// An empty name means no start state, so the machine does not start by itself.
	FAIL_IF(p_node != StringName() && !states.has(p_node));
	start_node = p_node;
}

String AnimationNodeStateMachine::get_start_node() const {
	return start_node;
}

void AnimationNodeStateMachine::set_end_node(const StringName &p_node) {
	FAIL_IF(p_node != StringName() && !states.has(p_node));
	end_node = p_node;
}

String AnimationNodeStateMachine::get_end_node() const {
	return end_node;
}

void AnimationNodeStateMachine::set_graph_offset(const Vector2 &p_offset) {
	graph_offset = p_offset;
}

Vector2 AnimationNodeStateMachine::get_graph_offset() const {
	return graph_offset;
}

void AnimationNodeStateMachine::set_node_position(const StringName &p_name, const Vector2 &p_position) {
	FAIL_IF(!states.has(p_name));
	states[p_name].position = p_position;
}

Vector2 AnimationNodeStateMachine::get_node_position(const StringName &p_name) const {
	FAIL_IF_V(!states.has(p_name), Vector2());
	return states[p_name].position;
}

// The playback is fetched from the tree parameter on each step, so the machine resource itself
// holds no play position.
float AnimationNodeStateMachine::process(float p_time, bool p_seek) {
	Ref<AnimationNodeStateMachinePlayback> playback = get_parameter(playback_param);
	FAIL_IF_V(playback.is_null(), 0.0);
	return playback->process(this, p_time, p_seek);
}

String AnimationNodeStateMachine::get_caption() const {
	return "StateMachine";
}

Ref<AnimationNode> AnimationNodeStateMachine::get_child_by_name(const StringName &p_name) {
	return get_node(p_name);
}

// Passes a change in a state's graph or in a condition upwards, so that an outer graph learns of
// it too.
void AnimationNodeStateMachine::_tree_changed() {
	emit_signal("tree_changed");
}

// ---- Saved form ------------------------------------------------------------

bool AnimationNodeStateMachine::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name.begins_with("states/")) {
		// The key "states/walk/position" splits into "states", "walk" and "position".
		const String node_name = name.get_slicec('/', 1);
		const String what = name.get_slicec('/', 2);

		if (what == "node") {
			Ref<AnimationNode> anode = p_value;
			if (anode.is_valid()) {
				add_node(node_name, p_value);
			}
			return true;
		}
		if (what == "position") {
			// The position is dropped if its state is not there yet, so the node key has to come
			// first.
			if (states.has(node_name)) {
				states[node_name].position = p_value;
			}
			return true;
		}
	} else if (name == "transitions") {
		const Array trans = p_value;
		// Three entries for each transition, from, to and the transition itself, so two
		// transitions make six. A count that does not fit is refused before anything is added.
		FAIL_IF_V(trans.size() % 3 != 0, false);
		for (int i = 0; i < trans.size(); i += 3) {
			add_transition(trans[i], trans[i + 1], trans[i + 2]);
		}
		return true;
	} else if (name == "start_node") {
		set_start_node(p_value);
		return true;
	} else if (name == "end_node") {
		set_end_node(p_value);
		return true;
	} else if (name == "graph_offset") {
		set_graph_offset(p_value);
		return true;
	}
	return false;
}

bool AnimationNodeStateMachine::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.begins_with("states/")) {
		const StringName node_name = name.get_slicec('/', 1);
		const String what = name.get_slicec('/', 2);
		if (!states.has(node_name)) {
			return false;
		}
		if (what == "node") {
			r_ret = states[node_name].node;
			return true;
		}
		if (what == "position") {
			r_ret = states[node_name].position;
			return true;
		}
	} else if (name == "transitions") {
		Array trans;
		FAIL_IF_V(trans.resize(transitions.size() * 3) != OK, false);
		for (int i = 0; i < transitions.size(); i++) {
			trans[i * 3 + 0] = String(transitions[i].from);
			trans[i * 3 + 1] = String(transitions[i].to);
			trans[i * 3 + 2] = transitions[i].transition;
		}
		r_ret = trans;
		return true;
	} else if (name == "start_node") {
		r_ret = get_start_node();
		return true;
	} else if (name == "end_node") {
		r_ret = get_end_node();
		return true;
	} else if (name == "graph_offset") {
		r_ret = get_graph_offset();
		return true;
	}
	return false;
}

// The order matters when loading: a state's node before its position, and the states before the
// transitions and the marks, which refuse unknown names.
void AnimationNodeStateMachine::_get_property_list(List<PropertyInfo> *p_list) const {
	List<StringName> names;
	get_node_list(&names);
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		const String name = E->get();
		p_list->push_back(PropertyInfo(Variant::OBJECT, "states/" + name + "/node", PROPERTY_HINT_RESOURCE_TYPE, "AnimationNode", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::VECTOR2, "states/" + name + "/position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
	p_list->push_back(PropertyInfo(Variant::ARRAY, "transitions", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::STRING, "start_node", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::STRING, "end_node", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::VECTOR2, "graph_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
}

void AnimationNodeStateMachine::_bind_methods() {
	ClassDB::bind_method("add_node", &AnimationNodeStateMachine::add_node, Vector2());
	ClassDB::bind_method("get_node", &AnimationNodeStateMachine::get_node);
	ClassDB::bind_method("remove_node", &AnimationNodeStateMachine::remove_node);
	ClassDB::bind_method("rename_node", &AnimationNodeStateMachine::rename_node);
	ClassDB::bind_method("has_node", &AnimationNodeStateMachine::has_node);
	ClassDB::bind_method("get_node_name", &AnimationNodeStateMachine::get_node_name);

	ClassDB::bind_method("set_node_position", &AnimationNodeStateMachine::set_node_position);
	ClassDB::bind_method("get_node_position", &AnimationNodeStateMachine::get_node_position);

	ClassDB::bind_method("has_transition", &AnimationNodeStateMachine::has_transition);
	ClassDB::bind_method("add_transition", &AnimationNodeStateMachine::add_transition);
	ClassDB::bind_method("get_transition", &AnimationNodeStateMachine::get_transition);
	ClassDB::bind_method("get_transition_from", &AnimationNodeStateMachine::get_transition_from);
	ClassDB::bind_method("get_transition_to", &AnimationNodeStateMachine::get_transition_to);
	ClassDB::bind_method("get_transition_count", &AnimationNodeStateMachine::get_transition_count);
	ClassDB::bind_method("remove_transition_by_index", &AnimationNodeStateMachine::remove_transition_by_index);
	ClassDB::bind_method("remove_transition", &AnimationNodeStateMachine::remove_transition);

	ClassDB::bind_method("set_start_node", &AnimationNodeStateMachine::set_start_node);
	ClassDB::bind_method("get_start_node", &AnimationNodeStateMachine::get_start_node);

	ClassDB::bind_method("set_end_node", &AnimationNodeStateMachine::set_end_node);
	ClassDB::bind_method("get_end_node", &AnimationNodeStateMachine::get_end_node);

	ClassDB::bind_method("set_graph_offset", &AnimationNodeStateMachine::set_graph_offset);
	ClassDB::bind_method("get_graph_offset", &AnimationNodeStateMachine::get_graph_offset);

	// Bound because the signal connections look the method up by its name.
	ClassDB::bind_method("_tree_changed", &AnimationNodeStateMachine::_tree_changed);
}
