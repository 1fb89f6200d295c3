#pragma once

#include "core/map.h"
#include "core/math/vector2.h"
#include "scene/animation/animation_node.h"

class AnimationNodeStateMachine;

// The switching rules of one transition of a state machine: when the switch
// happens, whether it fires by itself or by a condition parameter, its
// cross-fade time and its priority (the lower ranks first among automatic
// advances and costs less in the travel search).
class AnimationNodeStateMachineTransition : public Resource {
	TDCLASS(AnimationNodeStateMachineTransition, Resource);

public:
	enum SwitchMode : uint32_t {
		SWITCH_MODE_IMMEDIATE,
		SWITCH_MODE_SYNC,
		SWITCH_MODE_AT_END,
	};

private:
	SwitchMode switch_mode = SWITCH_MODE_IMMEDIATE;
	bool auto_advance = false;
	StringName advance_condition;
	StringName advance_condition_name;
	float xfade = 0;
	bool disabled = false;
	int priority = 1;

protected:
	static void _bind_methods();

public:
	void set_switch_mode(SwitchMode p_mode);
	SwitchMode get_switch_mode() const;

	void set_auto_advance(bool p_enable);
	bool has_auto_advance() const;

	void set_advance_condition(const StringName &p_condition);
	StringName get_advance_condition() const;

	StringName get_advance_condition_name() const;

	void set_xfade_time(float p_xfade);
	float get_xfade_time() const;

	void set_disabled(bool p_disabled);
	bool is_disabled() const;

	void set_priority(int p_priority);
	int get_priority() const;

	AnimationNodeStateMachineTransition() {}
};

// The run-time state of one state machine in one tree: the playing state,
// the state fading out, the play position, the route of a travel and the
// requests made since the last step. Kept as the machine's "playback"
// parameter, so each tree (and each copy of a scene) has its own.
class AnimationNodeStateMachinePlayback : public Resource {
	TDCLASS(AnimationNodeStateMachinePlayback, Resource);

	friend class AnimationNodeStateMachine;

	struct AStarCost {
		float cost = 0;
		StringName came_from;
	};

	StringName current;
	StringName fade_from_node;
	float fade_duration = 0;
	float fade_elapsed = 0;
	float current_length = 0;
	float current_play_pos = 0;
	int wrap_count = 0;
	Vector<StringName> travel_path;
	bool playing = false;
	StringName pending_node;
	bool pending_is_travel = false;
	bool stop_requested = false;

	float _evaluate(AnimationNodeStateMachine *p_state_machine, const StringName &p_state, float p_time, bool p_seek, float p_weight);
	bool _travel(AnimationNodeStateMachine *p_state_machine, const StringName &p_travel);
	float process(AnimationNodeStateMachine *p_state_machine, float p_time, bool p_seek);

protected:
	static void _bind_methods();

public:
	void travel(const StringName &p_state);
	void start(const StringName &p_state);
	void stop();
	bool is_playing() const;
	StringName get_current_node() const;
	StringName get_blend_from_node() const;
	Vector<StringName> get_travel_path() const;
	float get_current_play_pos() const;
	float get_current_length() const;

	AnimationNodeStateMachinePlayback();
};

// A graph of named states, each holding a root node, joined by directed
// transitions. Which state plays lives in the tree's "playback" parameter;
// each transition's condition is a bool parameter "conditions/<name>".
// Saved through "states/<name>/node", "states/<name>/position" and the flat
// "transitions" triples.
class AnimationNodeStateMachine : public AnimationRootNode {
	TDCLASS(AnimationNodeStateMachine, AnimationRootNode);

	friend class AnimationNodeStateMachinePlayback;

	struct State {
		Ref<AnimationRootNode> node;
		Vector2 position;
	};

	struct Transition {
		StringName from;
		StringName to;
		Ref<AnimationNodeStateMachineTransition> transition;
	};

	Map<StringName, State> states;
	Vector<Transition> transitions;

	StringName playback_param = "playback";
	StringName start_node;
	StringName end_node;

	Vector2 graph_offset;

	void _tree_changed();
	void _drop_transition(int p_index);
	// The same, telling the owner when a condition parameter goes with it.
	void _drop_transition_and_condition(int p_index);

protected:
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	void add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position = Vector2());
	Ref<AnimationNode> get_node(const StringName &p_name) const;
	void remove_node(const StringName &p_name);
	void rename_node(const StringName &p_name, const StringName &p_new_name);
	bool has_node(const StringName &p_name) const;
	StringName get_node_name(const Ref<AnimationNode> &p_node) const;
	void get_node_list(List<StringName> *r_nodes) const;

	void set_node_position(const StringName &p_name, const Vector2 &p_position);
	Vector2 get_node_position(const StringName &p_name) const;

	bool has_transition(const StringName &p_from, const StringName &p_to) const;
	int find_transition(const StringName &p_from, const StringName &p_to) const;
	void add_transition(const StringName &p_from, const StringName &p_to, const Ref<AnimationNodeStateMachineTransition> &p_transition);
	Ref<AnimationNodeStateMachineTransition> get_transition(int p_transition) const;
	StringName get_transition_from(int p_transition) const;
	StringName get_transition_to(int p_transition) const;
	int get_transition_count() const;
	void remove_transition_by_index(int p_transition);
	void remove_transition(const StringName &p_from, const StringName &p_to);

	void set_start_node(const StringName &p_node);
	String get_start_node() const;

	void set_end_node(const StringName &p_node);
	String get_end_node() const;

	void set_graph_offset(const Vector2 &p_offset);
	Vector2 get_graph_offset() const;

	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void get_child_nodes(List<ChildNode> *r_child_nodes) override;
	float process(float p_time, bool p_seek) override;
	String get_caption() const override;
	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override;

	AnimationNodeStateMachine() {}
};
