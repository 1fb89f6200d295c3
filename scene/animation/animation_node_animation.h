#pragma once

#include "scene/animation/animation_node.h"

// The leaf of an animation graph: plays one animation of the tree's player.
// Its play position is the parameter "time", kept by the tree per place, so
// one leaf resource in two places plays two positions.
class AnimationNodeAnimation : public AnimationRootNode {
	TDCLASS(AnimationNodeAnimation, AnimationRootNode);

	StringName animation;
	StringName time = "time";

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	// Set by an editing host to offer the player's animation names; never set
	// by the run-time.
	static Vector<String> (*get_editable_animation_list)();

	void get_parameter_list(List<PropertyInfo> *r_list) const override;

	String get_caption() const override;
	float process(float p_time, bool p_seek) override;

	void set_animation(const StringName &p_name);
	StringName get_animation() const;

	AnimationNodeAnimation();
};

// The pass-through node a blend tree uses as its result: whatever feeds its
// one input "output".
class AnimationNodeOutput : public AnimationNode {
	TDCLASS(AnimationNodeOutput, AnimationNode);

public:
	String get_caption() const override;
	float process(float p_time, bool p_seek) override;

	AnimationNodeOutput();
};
