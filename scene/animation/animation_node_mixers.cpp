/*
 * Passes each step on to the inputs with a weight worked out from one tree parameter, or with a
 * changed time, and returns the remaining time of one chosen input. The weights go to
 * blend_input(), whose index is the order in which the constructor added the inputs. Its last
 * argument lets an input of zero weight be skipped, which the sync flag turns off. Parameters are
 * read anew on every step, so a change takes effect at the next one.
 */
#include "scene/animation/animation_node_mixers.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

// The parameter, default and sync binding every mixer shares.
#define ANIMATION_NODE_MIXER_COMMON(m_class, m_range)                                                         \
	void m_class::get_parameter_list(List<PropertyInfo> *r_list) const {                                      \
		r_list->push_back(PropertyInfo(Variant::REAL, amount_name, PROPERTY_HINT_RANGE, m_range));             \
	}                                                                                                         \
	Variant m_class::get_parameter_default_value(const StringName &p_parameter) const {                      \
		return 0;                                                                                             \
	}                                                                                                         \
	void m_class::_bind_methods() {                                                                           \
		ClassDB::bind_method("set_use_sync", &m_class::set_use_sync);                                        \
		ClassDB::bind_method("is_using_sync", &m_class::is_using_sync);                                      \
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sync"), "set_use_sync", "is_using_sync");                  \
	}

// The range is a hint for the inspector; process() uses the amount unclamped. Nodes with one side
// input take 0 to 1, those with two take -1 to 1, where the sign picks the side.
ANIMATION_NODE_MIXER_COMMON(AnimationNodeAdd2, "0,1,0.01")
ANIMATION_NODE_MIXER_COMMON(AnimationNodeAdd3, "-1,1,0.01")
ANIMATION_NODE_MIXER_COMMON(AnimationNodeBlend2, "0,1,0.01")
ANIMATION_NODE_MIXER_COMMON(AnimationNodeBlend3, "-1,1,0.01")

// ---- Add2 ------------------------------------------------------------------

String AnimationNodeAdd2::get_caption() const {
	return "Add2";
}

bool AnimationNodeAdd2::has_filter() const {
	return true;
}

// The base plays at full weight whatever the amount, and only its remaining time is returned, so a
// longer added input does not lengthen the result.
float AnimationNodeAdd2::process(float p_time, bool p_seek) {
	const float amount = get_parameter(amount_name);
	const float rem0 = blend_input(0, p_time, p_seek, 1.0, FILTER_IGNORE, !is_using_sync());
	blend_input(1, p_time, p_seek, amount, FILTER_PASS, !is_using_sync());
	return rem0;
}

AnimationNodeAdd2::AnimationNodeAdd2() {
	amount_name = "add_amount";
	// The order sets the indexes process() uses: 0 is the base, 1 the added input.
	add_input("in");
	add_input("add");
}

// ---- Add3 ------------------------------------------------------------------

String AnimationNodeAdd3::get_caption() const {
	return "Add3";
}

bool AnimationNodeAdd3::has_filter() const {
	return true;
}

float AnimationNodeAdd3::process(float p_time, bool p_seek) {
	const float amount = get_parameter(amount_name);
	// At most one side gets weight: an amount of -0.4 gives 0.4 to "-add", 1 to "in" and 0 to
	// "+add".
	blend_input(0, p_time, p_seek, MAX(0, -amount), FILTER_PASS, !is_using_sync());
	const float rem0 = blend_input(1, p_time, p_seek, 1.0, FILTER_IGNORE, !is_using_sync());
	blend_input(2, p_time, p_seek, MAX(0, amount), FILTER_PASS, !is_using_sync());
	return rem0;
}

AnimationNodeAdd3::AnimationNodeAdd3() {
	amount_name = "add_amount";
	add_input("-add");
	add_input("in");
	add_input("+add");
}

// ---- Blend2 ----------------------------------------------------------------

String AnimationNodeBlend2::get_caption() const {
	return "Blend2";
}

bool AnimationNodeBlend2::has_filter() const {
	return true;
}

float AnimationNodeBlend2::process(float p_time, bool p_seek) {
	const float amount = get_parameter(amount_name);
	// The two weights add up to 1: an amount of 0.25 gives 0.75 to "in" and 0.25 to "blend".
	const float rem0 = blend_input(0, p_time, p_seek, 1.0 - amount, FILTER_BLEND, !is_using_sync());
	const float rem1 = blend_input(1, p_time, p_seek, amount, FILTER_PASS, !is_using_sync());
	// The heavier input gives the remaining time; at exactly 0.5 it is "in".
	return amount > 0.5 ? rem1 : rem0;
}

AnimationNodeBlend2::AnimationNodeBlend2() {
	amount_name = "blend_amount";
	add_input("in");
	add_input("blend");
}

// ---- Blend3 ----------------------------------------------------------------

String AnimationNodeBlend3::get_caption() const {
	return "Blend3";
}

float AnimationNodeBlend3::process(float p_time, bool p_seek) {
	const float amount = get_parameter(amount_name);
	const float rem0 = blend_input(0, p_time, p_seek, MAX(0, -amount), FILTER_IGNORE, !is_using_sync());
	// For amounts from -1 to 1 the three weights add up to 1: -0.25 gives 0.25, 0.75 and 0.
	const float rem1 = blend_input(1, p_time, p_seek, 1.0 - ABS(amount), FILTER_IGNORE, !is_using_sync());
	const float rem2 = blend_input(2, p_time, p_seek, MAX(0, amount), FILTER_IGNORE, !is_using_sync());
	// Past half way to either side, that side's remaining time counts: 0.6 returns rem2, -0.25
	// returns rem1.
	return amount > 0.5 ? rem2 : (amount < -0.5 ? rem0 : rem1);
}

AnimationNodeBlend3::AnimationNodeBlend3() {
	amount_name = "blend_amount";
	add_input("-blend");
	add_input("in");
	add_input("+blend");
}

// ---- TimeScale -------------------------------------------------------------

void AnimationNodeTimeScale::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::REAL, scale, PROPERTY_HINT_RANGE, "0,32,0.01,or_greater"));
}

Variant AnimationNodeTimeScale::get_parameter_default_value(const StringName &p_parameter) const {
	return 1.0;
}

String AnimationNodeTimeScale::get_caption() const {
	return "TimeScale";
}

float AnimationNodeTimeScale::process(float p_time, bool p_seek) {
	const float factor = get_parameter(scale);
	// A seek carries a position, not a step, so it is passed on unscaled.
	if (p_seek) {
		return blend_input(0, p_time, true, 1.0, FILTER_IGNORE, false);
	}
	// With a factor of 2 a step of 0.1 reaches the input as 0.2; a factor of 0 holds it still.
	return blend_input(0, p_time * factor, false, 1.0, FILTER_IGNORE, false);
}

AnimationNodeTimeScale::AnimationNodeTimeScale() {
	add_input("in");
}

// ---- TimeSeek --------------------------------------------------------------

void AnimationNodeTimeSeek::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::REAL, seek_pos, PROPERTY_HINT_RANGE, "-1,3600,0.01,or_greater"));
}

Variant AnimationNodeTimeSeek::get_parameter_default_value(const StringName &p_parameter) const {
	return 1.0;
}

String AnimationNodeTimeSeek::get_caption() const {
	return "Seek";
}

float AnimationNodeTimeSeek::process(float p_time, bool p_seek) {
	const float target = get_parameter(seek_pos);
	// A seek from above goes first and leaves a waiting target for a later step.
	if (p_seek) {
		return blend_input(0, p_time, true, 1.0, FILTER_IGNORE, false);
	}
	if (target >= 0) {
		const float ret = blend_input(0, target, true, 1.0, FILTER_IGNORE, false);
		// Back to -1, the mark for no target; otherwise the input would jump to the same place on
		// every step.
		set_parameter(seek_pos, -1.0);
		return ret;
	}
	return blend_input(0, p_time, false, 1.0, FILTER_IGNORE, false);
}

AnimationNodeTimeSeek::AnimationNodeTimeSeek() {
	add_input("in");
}
