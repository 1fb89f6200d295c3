#pragma once

#include "scene/animation/animation_node.h"

// Plays one of its inputs, chosen by the parameter "current"; a change
// restarts the chosen input and cross-fades from the previous one over
// `xfade_time`. An input set to auto-advance hands over to the next one when
// it nears its end.
//
// Captions name the inputs, so a caption holding "." or "/" (which input
// names may not hold) is refused.
class AnimationNodeTransition : public AnimationNode {
	TDCLASS(AnimationNodeTransition, AnimationNode);

public:
	// Slots kept for captions and flags; at most MAX_INPUTS - 1 are enabled
	// (the saved "input_count" range stops below it).
	enum {
		MAX_INPUTS = 32
	};

private:
	struct InputData {
		String name;
		bool auto_advance = false;
	};

	InputData inputs[MAX_INPUTS];
	int enabled_inputs = 0;
	float xfade = 0;

	StringName time = "time";
	StringName current = "current";
	StringName prev_current = "prev_current";
	StringName prev = "prev";
	StringName prev_xfading = "prev_xfading";

	void _update_inputs();

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &r_property) const override;

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;

	String get_caption() const override;

	void set_enabled_inputs(int p_inputs);
	int get_enabled_inputs();

	void set_input_as_auto_advance(int p_input, bool p_enable);
	bool is_input_set_as_auto_advance(int p_input) const;

	void set_input_caption(int p_input, const String &p_name);
	String get_input_caption(int p_input) const;

	void set_cross_fade_time(float p_fade);
	float get_cross_fade_time() const;

	float process(float p_time, bool p_seek) override;

	AnimationNodeTransition();
};
