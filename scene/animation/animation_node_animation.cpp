/*
 * Moves a stored play position through one animation of the player on each step, blends the
 * animation at that position and reports how much time is left. The position is read from a tree
 * parameter, advanced or sought, wrapped or clamped, handed to blend_animation() and written back.
 * The remaining time goes up to the nodes above, which can tell from it when an animation ends.
 * The second class only passes a step on to its one input and returns that input's result.
 */
#include "scene/animation/animation_node_animation.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_player.h"
#include "scene/resources/animation.h"

Vector<String> (*AnimationNodeAnimation::get_editable_animation_list)() = nullptr;

void AnimationNodeAnimation::get_parameter_list(List<PropertyInfo> *r_list) const {
	// The usage flags are 0, so the play position is neither shown in the inspector nor saved.
	r_list->push_back(PropertyInfo(Variant::REAL, time, PROPERTY_HINT_NONE, "", 0));
}

void AnimationNodeAnimation::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "animation" && get_editable_animation_list) {
		const Vector<String> names = get_editable_animation_list();
		String anims;
		for (int i = 0; i < names.size(); i++) {
			if (i > 0) {
				anims += ",";
			}
			anims += names[i];
		}
		// With no names to offer, the property keeps its plain text hint.
		if (anims != String()) {
			r_property.hint = PROPERTY_HINT_ENUM;
			r_property.hint_string = anims;
		}
	}
	AnimationRootNode::_validate_property(r_property);
}

float AnimationNodeAnimation::process(float p_time, bool p_seek) {
	AnimationPlayer *ap = get_pass_state() ? get_pass_state()->player : nullptr;
	FAIL_IF_V(!ap, 0);

	float time_pos = get_parameter(time);
	// A stored position that is no number (a script's) counts as the start.
	if ((Math::is_nan(time_pos) || Math::is_inf(time_pos))) {
		time_pos = 0;
	}

	if (!ap->has_animation(animation)) {
		AnimationNodeBlendTree *tree = Object::cast_to<AnimationNodeBlendTree>(get_pass_parent());
		if (tree) {
			const String name = tree->get_node_name(Ref<AnimationNodeAnimation>(this));
			make_invalid(vformat(RTR("On BlendTree node '%s', animation not found: '%s'"), name, animation));
		} else {
			make_invalid(vformat(RTR("Animation not found: '%s'"), animation));
		}
		return 0;
	}

	Ref<Animation> anim = ap->get_animation(animation);
	const float anim_size = anim->get_length();
	const float old_pos = time_pos;
	float step;

	if (p_seek) {
		time_pos = p_time;
		step = 0;
	} else {
		// The clamp keeps a backward step from going below the start: 0.1 with a step of -0.3
		// gives 0.
		time_pos = MAX(0, time_pos + p_time);
		step = p_time;
	}

	if (anim->has_loop()) {
		// A loop of length 2 at 1.9 goes to 0.1 after a step of 0.2. A length of 0 is left out,
		// because a modulo by it gives no number.
		if (anim_size) {
			time_pos = Math::fposmod(time_pos, anim_size);
		}
	} else if (time_pos > anim_size) {
		time_pos = anim_size;
	}
	// A step or a seek target that is no number (an endless time scale on a
	// loop, say) would keep the position from ever being one again.
	if ((Math::is_nan(time_pos) || Math::is_inf(time_pos))) {
		time_pos = old_pos;
		step = 0;
	}

	blend_animation(animation, time_pos, step, p_seek, 1.0);

	set_parameter(time, time_pos);
	// Reaches 0 at the end of an animation without loop, which AnimationNodeOneShot reads as
	// finished.
	return anim_size - time_pos;
}

String AnimationNodeAnimation::get_caption() const {
	return "Animation";
}

void AnimationNodeAnimation::set_animation(const StringName &p_name) {
	animation = p_name;
}

StringName AnimationNodeAnimation::get_animation() const {
	return animation;
}

void AnimationNodeAnimation::_bind_methods() {
	ClassDB::bind_method("set_animation", &AnimationNodeAnimation::set_animation);
	ClassDB::bind_method("get_animation", &AnimationNodeAnimation::get_animation);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "animation"), "set_animation", "get_animation");
}

AnimationNodeAnimation::AnimationNodeAnimation() {
}

// ---- Output ----------------------------------------------------------------

String AnimationNodeOutput::get_caption() const {
	return "Output";
}

float AnimationNodeOutput::process(float p_time, bool p_seek) {
	return blend_input(0, p_time, p_seek, 1.0);
}

AnimationNodeOutput::AnimationNodeOutput() {
	add_input("output");
}
