#include "scene/animation/animation_node_transition.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/animation/animation_reports.h"

// The usage bit that makes an editor refresh every property when this one
// changes (the input count decides which slot properties are listed).
static const uint32_t TRANSITION_USAGE_UPDATE_ALL_IF_MODIFIED = 1 << 16;

void AnimationNodeTransition::get_parameter_list(List<PropertyInfo> *r_list) const {
	String anims;
	for (int i = 0; i < enabled_inputs; i++) {
		if (i > 0) {
			anims += ",";
		}
		anims += inputs[i].name;
	}

	r_list->push_back(PropertyInfo(Variant::INT, current, PROPERTY_HINT_ENUM, anims));
	r_list->push_back(PropertyInfo(Variant::INT, prev_current, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::INT, prev, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, time, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, prev_xfading, PROPERTY_HINT_NONE, "", 0));
}

Variant AnimationNodeTransition::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == time || p_parameter == prev_xfading) {
		return 0.0;
	}
	if (p_parameter == prev || p_parameter == prev_current) {
		return -1;
	}
	return 0;
}

String AnimationNodeTransition::get_caption() const {
	return "Transition";
}

void AnimationNodeTransition::_update_inputs() {
	while (get_input_count() < enabled_inputs) {
		const int before = get_input_count();
		add_input(inputs[before].name);
		// A caption the input naming refuses adds nothing: stop rather than
		// wait for it (captions are checked when set; this guards old data).
		BREAK_IF(get_input_count() == before);
	}
	while (get_input_count() > enabled_inputs) {
		remove_input(get_input_count() - 1);
	}
}

void AnimationNodeTransition::set_enabled_inputs(int p_inputs) {
	FAIL_INDEX(p_inputs, MAX_INPUTS);
	enabled_inputs = p_inputs;
	_update_inputs();
}

int AnimationNodeTransition::get_enabled_inputs() {
	return enabled_inputs;
}

void AnimationNodeTransition::set_input_as_auto_advance(int p_input, bool p_enable) {
	FAIL_INDEX(p_input, MAX_INPUTS);
	inputs[p_input].auto_advance = p_enable;
}

bool AnimationNodeTransition::is_input_set_as_auto_advance(int p_input) const {
	FAIL_INDEX_V(p_input, MAX_INPUTS, false);
	return inputs[p_input].auto_advance;
}

void AnimationNodeTransition::set_input_caption(int p_input, const String &p_name) {
	FAIL_INDEX(p_input, MAX_INPUTS);
	// Captions name inputs, which may hold neither.
	FAIL_IF_MSG(p_name.find(".") != -1 || p_name.find("/") != -1, refused_input_name_text(this, "the caption for input " + itos(p_input), p_name, "the caption is not set"));
	inputs[p_input].name = p_name;
	set_input_name(p_input, p_name);
}

String AnimationNodeTransition::get_input_caption(int p_input) const {
	FAIL_INDEX_V(p_input, MAX_INPUTS, String());
	return inputs[p_input].name;
}

void AnimationNodeTransition::set_cross_fade_time(float p_fade) {
	// A fade of no number or of infinity never ends: every switch would
	// leave both inputs without weight for good.
	FAIL_IF_MSG(!is_finite(p_fade), refused_number_text(this, "xfade_time", p_fade, true, "the node keeps its fade"));
	xfade = p_fade;
}

float AnimationNodeTransition::get_cross_fade_time() const {
	return xfade;
}

float AnimationNodeTransition::process(float p_time, bool p_seek) {
	int current_input = get_parameter(current);
	int prev_input = get_parameter(prev);
	int prev_current_input = get_parameter(prev_current);

	float time_pos = get_parameter(time);
	float prev_fading = get_parameter(prev_xfading);

	bool switched = false;
	if (current_input != prev_current_input) {
		set_parameter(prev_current, current_input);
		set_parameter(prev, prev_current_input);

		prev_input = prev_current_input;
		prev_fading = xfade;
		time_pos = 0;
		switched = true;
	}

	if (current_input < 0 || current_input >= enabled_inputs) {
		return 0;
	}
	// A fading input that is no input (the choice was out of range, or the
	// inputs were dropped under it) has nothing to fade: without this, the
	// node would stay silent until the choice changed twice more.
	if (prev_input >= enabled_inputs) {
		prev_input = -1;
		set_parameter(prev, -1);
	}

	float rem = 0;

	if (prev_input < 0) {
		// Nothing fades out.
		rem = blend_input(current_input, p_time, p_seek, 1.0, FILTER_IGNORE, false);

		if (p_seek) {
			time_pos = p_time;
		} else {
			time_pos += p_time;
		}

		if (inputs[current_input].auto_advance && rem <= xfade) {
			set_parameter(current, (current_input + 1) % enabled_inputs);
		}
	} else {
		float blend = xfade ? (prev_fading / xfade) : 1;

		if (!p_seek && switched) {
			// The newly chosen input restarts from its beginning.
			rem = blend_input(current_input, 0, true, 1.0 - blend, FILTER_IGNORE, false);
		} else {
			rem = blend_input(current_input, p_time, p_seek, 1.0 - blend, FILTER_IGNORE, false);
		}

		if (p_seek) {
			blend_input(prev_input, 0, false, blend, FILTER_IGNORE, false);
			time_pos = p_time;
		} else {
			blend_input(prev_input, p_time, false, blend, FILTER_IGNORE, false);
			time_pos += p_time;
			prev_fading -= p_time;
			// A fade time that is no number (a script's) ends the fade too.
			if (!(prev_fading >= 0)) {
				set_parameter(prev, -1);
			}
		}
	}

	set_parameter(time, time_pos);
	set_parameter(prev_xfading, prev_fading);

	return rem;
}

void AnimationNodeTransition::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name.begins_with("input_")) {
		const String n = r_property.name.get_slicec('/', 0).get_slicec('_', 1);
		if (n != "count") {
			const int idx = n.to_int();
			if (idx >= enabled_inputs) {
				r_property.usage = 0;
			}
		}
	}
	AnimationNode::_validate_property(r_property);
}

void AnimationNodeTransition::_bind_methods() {
	ClassDB::bind_method("set_enabled_inputs", &AnimationNodeTransition::set_enabled_inputs);
	ClassDB::bind_method("get_enabled_inputs", &AnimationNodeTransition::get_enabled_inputs);

	ClassDB::bind_method("set_input_as_auto_advance", &AnimationNodeTransition::set_input_as_auto_advance);
	ClassDB::bind_method("is_input_set_as_auto_advance", &AnimationNodeTransition::is_input_set_as_auto_advance);

	ClassDB::bind_method("set_input_caption", &AnimationNodeTransition::set_input_caption);
	ClassDB::bind_method("get_input_caption", &AnimationNodeTransition::get_input_caption);

	ClassDB::bind_method("set_cross_fade_time", &AnimationNodeTransition::set_cross_fade_time);
	ClassDB::bind_method("get_cross_fade_time", &AnimationNodeTransition::get_cross_fade_time);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "input_count", PROPERTY_HINT_RANGE, "0,64,1", PROPERTY_USAGE_DEFAULT | TRANSITION_USAGE_UPDATE_ALL_IF_MODIFIED), "set_enabled_inputs", "get_enabled_inputs");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "xfade_time", PROPERTY_HINT_RANGE, "0,120,0.01"), "set_cross_fade_time", "get_cross_fade_time");

	for (int i = 0; i < MAX_INPUTS; i++) {
		ADD_PROPERTYI(PropertyInfo(Variant::STRING, "input_" + itos(i) + "/name"), "set_input_caption", "get_input_caption", i);
		ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "input_" + itos(i) + "/auto_advance"), "set_input_as_auto_advance", "is_input_set_as_auto_advance", i);
	}
}

AnimationNodeTransition::AnimationNodeTransition() {
	for (int i = 0; i < MAX_INPUTS; i++) {
		inputs[i].name = "state " + itos(i);
	}
}
