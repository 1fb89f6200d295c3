/*
 * Checks Animation by building tracks in memory and reading back what they store, sample and
 * report. Each test makes its own animations, so none leans on keys left by another. The tests go
 * from track bookkeeping to key storage, then to sampling and range queries, and last to the
 * optimizer that thins transform keys. Calls with bad input run inside EXPECT_REPORT, which takes
 * the call and the expected report text. Where behaviour depends on numbers, a table of cases
 * feeds one loop, and the expected values follow from the few keys set just above it.
 */
#include "scene/resources/animation.h"

#include "../scene_test_util.h"
#include "core/array.h"
#include "core/dictionary.h"
#include "support/test_os.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace tandu_test;

namespace {

using AnimationTest = SceneTest;

// Copies the list in order into a vector, so that a whole result can be compared with an expected
// vector in one check. An empty list gives an empty vector.
std::vector<int> indices(const List<int> &p_list) {
	std::vector<int> out;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

TEST_F(AnimationTest, TracksAndSettings) {
	Ref<Animation> a;
	a.instance();
	EXPECT_EQ(a->get_length(), 1);
	EXPECT_FLOAT_EQ(a->get_step(), 0.1f);
	EXPECT_FALSE(a->has_loop());
	// Zero, a negative length and the minimum itself all read back as 0.001, so a length is never
	// zero or below after a set.
	for (float l : { 0.0f, -5.0f, 0.001f }) {
		a->set_length(l);
		EXPECT_FLOAT_EQ(a->get_length(), 0.001f);
	}
	EXPECT_REPORT(a->set_length(NAN), "Condition ' !is_finite_time(p_length) ' is true.");

	EXPECT_EQ(a->add_track(Animation::TYPE_VALUE), 0);
	a->add_track(Animation::TYPE_TRANSFORM);
	a->add_track(Animation::TYPE_METHOD);
	// A position past the end appends: 99 becomes index 3. The next call inserts at 1 and shifts
	// the later tracks, which is why the transform track is found at 2 from there on. Track
	// indices held across an insert go stale.
	EXPECT_EQ(a->add_track(Animation::TYPE_BEZIER, 99), 3);
	EXPECT_EQ(a->add_track(Animation::TYPE_AUDIO, 1), 1);
	EXPECT_EQ(a->track_get_type(2), Animation::TYPE_TRANSFORM);
	EXPECT_EQ(a->track_get_interpolation_type(0), Animation::INTERPOLATION_LINEAR);
	EXPECT_TRUE(a->track_get_interpolation_loop_wrap(0));
	EXPECT_TRUE(a->track_is_enabled(0));
	EXPECT_FALSE(a->track_is_imported(0));
	EXPECT_EQ(a->value_track_get_update_mode(0), Animation::UPDATE_CONTINUOUS);
	// The inner EXPECT_EQ checks the returned value while the outer macro checks the report. A
	// refused type still returns 5, the index a new track would have had, so the return value
	// alone does not tell a caller that nothing was added.
	EXPECT_REPORT(EXPECT_EQ(a->add_track(Animation::TrackType(7)), 5), "Unknown track type");
	EXPECT_EQ(a->get_track_count(), 5);
	// A bad index yields TYPE_TRANSFORM as a fallback, which looks the same as a real transform
	// track; only the report tells them apart.
	EXPECT_REPORT(EXPECT_EQ(a->track_get_type(-1), Animation::TYPE_TRANSFORM), "Index p_track=-1 out of size (tracks.size()=5)");

	// Moves: "up" goes towards the end.
	Ref<Animation> m;
	m.instance();
	for (const char *p : { "A", "B", "C" }) {
		m->track_set_path(m->add_track(Animation::TYPE_VALUE), NodePath(p));
	}
	// Joins the paths in track order, so one string such as "BAC" shows the whole arrangement
	// after a move.
	auto order = [&]() {
		std::string s;
		for (int i = 0; i < m->get_track_count(); i++) {
			s += utf8(String(m->track_get_path(i)));
		}
		return s;
	};
	m->track_move_up(0);
	EXPECT_EQ(order(), "BAC");
	// The first track cannot go down and the last cannot go up; both calls leave the order alone
	// and report nothing.
	m->track_move_down(0);
	m->track_move_up(2);
	EXPECT_EQ(order(), "BAC");
	m->track_swap(0, 2);
	EXPECT_EQ(order(), "CAB");
	// Two tracks now share the path "C", at 0 and 1. Paths need not be unique, and find_track
	// gives the first match.
	m->track_set_path(1, NodePath("C"));
	EXPECT_EQ(m->find_track(NodePath("C")), 0);
	EXPECT_EQ(m->find_track(NodePath("Z")), -1);

	EXPECT_REPORT(m->track_set_interpolation_type(0, Animation::InterpolationType(3)), "Index p_interp=3 out of size (3=3)");
	EXPECT_REPORT(a->value_track_set_update_mode(2, Animation::UPDATE_DISCRETE), "Condition ' t->type != TYPE_VALUE ' is true.");
	EXPECT_REPORT(EXPECT_EQ(a->value_track_get_update_mode(2), Animation::UPDATE_CONTINUOUS), "Condition ' t->type != TYPE_VALUE ' is true. returned: UPDATE_CONTINUOUS");

	a->set_step(0.5);
	a->set_loop(true);
	// Clearing drops the tracks and puts loop and length back to their defaults, but the step of
	// 0.5 survives.
	a->clear();
	EXPECT_EQ(a->get_step(), 0.5f);
	EXPECT_FALSE(a->has_loop());
	EXPECT_EQ(a->get_length(), 1);
	EXPECT_EQ(a->get_track_count(), 0);
}

TEST_F(AnimationTest, KeyEditing) {
	Ref<Animation> a;
	a.instance();
	int v = a->add_track(Animation::TYPE_VALUE);
	// Inserted out of time order on purpose: keys are kept sorted by time, so an index is a rank
	// in time and not the order of insertion.
	a->track_insert_key(v, 1.0, "one");
	a->track_insert_key(v, 0.5, "half");
	a->track_insert_key(v, 2.0, "two");
	EXPECT_EQ(a->track_get_key_time(v, 0), 0.5f);
	EXPECT_EQ(a->track_get_key_time(v, 2), 2.0f);
	a->track_insert_key(v, 1.0, "ONE", 0.3); // replaces
	EXPECT_EQ(a->track_get_key_count(v), 3);
	EXPECT_EQ(String(a->track_get_key_value(v, 1)), "ONE");
	EXPECT_FLOAT_EQ(a->track_get_key_transition(v, 1), 0.3f);
	// Replacing needs the very same time. A key one millionth later is a new key, although
	// track_find_key without its exact flag would accept a gap that small. The track now holds
	// 0.5, 1.0, 1.000001 and 2.0, and the removal below brings it back to three.
	a->track_insert_key(v, 1.000001, "after");
	EXPECT_EQ(String(a->track_get_key_value(v, 2)), "after");
	EXPECT_REPORT(a->track_insert_key(v, NAN, 1), "Condition ' !is_finite_time(p_time) ' is true.");
	EXPECT_REPORT(a->track_remove_key_at_position(v, 0.7), "Condition ' idx < 0 ' is true.");
	a->track_remove_key_at_position(v, 0.5);
	EXPECT_EQ(a->track_get_key_count(v), 3);

	int t = a->add_track(Animation::TYPE_TRANSFORM);
	// Parts missing from the dictionary read as defaults: zero location, identity rotation and a
	// zero scale, not a scale of one. The outputs start with other values so that each default is
	// seen to be written.
	a->track_insert_key(t, 0, Dictionary());
	Vector3 loc(9, 9, 9), scale(9, 9, 9);
	Quat rot(1, 0, 0, 0);
	EXPECT_EQ(a->transform_track_get_key(t, 0, &loc, &rot, &scale), OK);
	EXPECT_EQ(loc, Vector3());
	EXPECT_EQ(rot, Quat());
	EXPECT_EQ(scale, Vector3());
	Dictionary only_scale;
	only_scale["scale"] = Vector3(2, 2, 2);
	// Setting a key's value keeps nothing of the old one: a part left out is again its default.
	// Null may be passed for outputs that are not wanted, even for all three.
	a->track_set_key_value(t, 0, only_scale);
	a->transform_track_get_key(t, 0, &loc, nullptr, &scale);
	EXPECT_EQ(scale, Vector3(2, 2, 2));
	EXPECT_EQ(loc, Vector3());
	EXPECT_EQ(a->transform_track_get_key(t, 0, nullptr, nullptr, nullptr), OK);

	int m = a->add_track(Animation::TYPE_METHOD);
	Dictionary call;
	call["method"] = "foo";
	call["args"] = Array();
	a->track_insert_key(m, 0, call);
	EXPECT_EQ(String(a->method_track_get_name(m, 0)), "foo");
	// A method key must be a dictionary with a String under "method". Both bad inserts are refused
	// with a report.
	EXPECT_REPORT(a->track_insert_key(m, 1, 5), "Condition ' p_key.get_type() != Variant::DICTIONARY ' is true.");
	Dictionary nameless;
	nameless["args"] = Array();
	EXPECT_REPORT(a->track_insert_key(m, 1, nameless), "Condition ' !d.has(\"method\") || d[\"method\"].get_type() != Variant::STRING ' is true.");
	EXPECT_REPORT(a->method_track_get_name(v, 0), "Condition ' t->type != TYPE_METHOD ' is true. returned: StringName()");

	int b = a->add_track(Animation::TYPE_BEZIER);
	// The array form of a bezier key is five numbers: value, in handle x and y, out handle x and
	// y. Any other count is refused, as the array of four shows further down.
	Array pts;
	for (float f : { 1.0f, 0.5f, 0.0f, -0.5f, 0.0f }) {
		pts.push_back(f);
	}
	// The transition of 0.5 is not kept: a bezier key reads back 1.
	a->track_insert_key(b, 0, pts, 0.5);
	EXPECT_EQ(a->bezier_track_get_key_in_handle(b, 0), Vector2(0.5, 0)); // unclamped on this path
	EXPECT_EQ(a->track_get_key_transition(b, 0), 1);
	// This path clamps the handles in time: an in handle may not point forward, nor an out handle
	// backward. So x = 0.5 and x = -0.5 both become 0.
	a->bezier_track_insert_key(b, 1, 1, Vector2(0.5, 0), Vector2(-0.5, 0));
	EXPECT_EQ(a->bezier_track_get_key_in_handle(b, 1), Vector2(0, 0));
	EXPECT_EQ(a->bezier_track_get_key_out_handle(b, 1), Vector2(0, 0));
	Array four;
	ASSERT_EQ(four.resize(4), OK);
	EXPECT_REPORT(a->track_insert_key(b, 2, four), "Condition ' arr.size() != 5 ' is true.");

	int au = a->add_track(Animation::TYPE_AUDIO);
	// Negative offsets are raised to 0 here, while the dictionary form below stores -1 as given.
	// Code that reads offsets must expect both.
	a->audio_track_insert_key(au, 0, RES(), -1, -2);
	EXPECT_EQ(a->audio_track_get_key_start_offset(au, 0), 0);
	EXPECT_EQ(a->audio_track_get_key_end_offset(au, 0), 0);
	Dictionary clip;
	clip["start_offset"] = -1;
	clip["end_offset"] = -2;
	clip["stream"] = Variant();
	a->track_insert_key(au, 1, clip);
	EXPECT_EQ(a->audio_track_get_key_start_offset(au, 1), -1);
	EXPECT_REPORT(a->track_set_key_value(au, 5, clip), "Index p_key_idx=5 out of size (at->values.size()=2)");

	int an = a->add_track(Animation::TYPE_ANIMATION);
	a->animation_track_insert_key(an, 1, "b");
	// The returned index is where the key landed. "a" at time 0 goes in front of "b", so "c" at
	// time 5 gets index 2.
	EXPECT_EQ(a->animation_track_insert_key(an, 0, "a"), 0);
	EXPECT_EQ(a->animation_track_insert_key(an, 5, "c"), 2);

	// Copies, also into the animation itself.
	a->copy_track(b, a);
	// The copy is appended as the last track. It has two keys, since the array of four never
	// became a third.
	EXPECT_EQ(a->track_get_type(a->get_track_count() - 1), Animation::TYPE_BEZIER);
	EXPECT_EQ(a->track_get_key_count(a->get_track_count() - 1), 2);
	EXPECT_REPORT(a->copy_track(0, Ref<Animation>()), "Condition ' p_to_animation.is_null() ' is true.");
}

TEST_F(AnimationTest, FindKeyAndInterpolation) {
	Ref<Animation> a;
	a.instance();
	int v = a->add_track(Animation::TYPE_VALUE);
	// An empty track has no key to find and gives NIL as a value. For a transform track the call
	// returns ERR_UNAVAILABLE and leaves the caller's output as it was.
	EXPECT_EQ(a->track_find_key(v, 0.5), -1);
	EXPECT_TRUE(a->value_track_interpolate(v, 0.5).get_type() == Variant::NIL);
	int t = a->add_track(Animation::TYPE_TRANSFORM);
	Vector3 untouched(7, 7, 7);
	EXPECT_EQ(a->transform_track_interpolate(t, 0.5, &untouched, nullptr, nullptr), ERR_UNAVAILABLE);
	EXPECT_EQ(untouched, Vector3(7, 7, 7));

	a->track_insert_key(v, 0.25, 0.0);
	a->track_insert_key(v, 0.75, 1.0);
	// Keys sit at 0.25 (value 0) and 0.75 (value 1) in a length of 1. With loop and wrap, the span
	// over the seam is also 0.5 long: at 0.875 a quarter of it has passed, giving 0.75, and at
	// 0.125 three quarters, giving 0.25. Without wrap the end keys hold. Without loop, a time
	// before the first key gives NIL. The nearest mode takes the earlier key, so 0.125 gives 1
	// from the key across the seam, although 0.25 is closer.
	const struct {
		bool loop, wrap;
		Animation::InterpolationType interp;
		float t;
		Variant expect;
	} cases[] = {
		{ false, true, Animation::INTERPOLATION_LINEAR, 0.5, 0.5 },
		{ false, true, Animation::INTERPOLATION_LINEAR, 0.9, 1.0 },
		{ false, true, Animation::INTERPOLATION_LINEAR, 0.1, Variant() },
		{ true, true, Animation::INTERPOLATION_LINEAR, 0.875, 0.75 },
		{ true, true, Animation::INTERPOLATION_LINEAR, 0.125, 0.25 },
		{ true, false, Animation::INTERPOLATION_LINEAR, 0.125, 0.0 },
		{ true, false, Animation::INTERPOLATION_LINEAR, 0.875, 1.0 },
		{ true, true, Animation::INTERPOLATION_NEAREST, 0.125, 1.0 },
	};
	for (const auto &c : cases) {
		a->set_loop(c.loop);
		a->track_set_interpolation_loop_wrap(v, c.wrap);
		a->track_set_interpolation_type(v, c.interp);
		Variant got = a->value_track_interpolate(v, c.t);
		// The type is asserted first, because NIL converted to a float could pass for a real 0.
		ASSERT_EQ(got.get_type(), c.expect.get_type()) << c.t;
		if (c.expect.get_type() != Variant::NIL) {
			EXPECT_NEAR(float(got), float(c.expect), 1e-5) << c.t;
		}
	}
	a->set_loop(false);
	a->track_set_interpolation_type(v, Animation::INTERPOLATION_LINEAR);
	// The transition of the earlier key shapes the blend: half way with a transition of 2 is 0.5
	// squared, 0.25. A transition of 0 keeps the earlier value right up to the next key.
	a->track_set_key_transition(v, 0, 2);
	EXPECT_NEAR(float(a->value_track_interpolate(v, 0.5)), 0.25, 1e-5); // c squared
	a->track_set_key_transition(v, 0, 0);
	EXPECT_EQ(float(a->value_track_interpolate(v, 0.7)), 0); // holds
	a->value_track_set_update_mode(v, Animation::UPDATE_DISCRETE);
	// Back to a plain transition, so that the 0 held at 0.7 comes from the discrete mode and not
	// from the transition.
	a->track_set_key_transition(v, 0, 1);
	EXPECT_EQ(float(a->value_track_interpolate(v, 0.7)), 0);

	// The key search's tolerance.
	int one = a->add_track(Animation::TYPE_VALUE);
	a->track_insert_key(one, 1.0, 3);
	// The time is 0.000005 short of the key. The default search counts that as reached; the exact
	// search does not, and matches only the key's own time.
	EXPECT_EQ(a->track_find_key(one, 0.999995), 0);
	EXPECT_EQ(a->track_find_key(one, 0.999995, true), -1);
	EXPECT_EQ(a->track_find_key(one, 1.0, true), 0);
	EXPECT_EQ(a->track_find_key(one, 0.5), -1);
	EXPECT_EQ(int(a->value_track_interpolate(one, 0.1)), 3); // one key holds everywhere

	// Cubic blends by value kind.
	int cubic = a->add_track(Animation::TYPE_VALUE);
	a->track_set_interpolation_type(cubic, Animation::INTERPOLATION_CUBIC);
	// An int key and a real key still blend, and the result is a real. A number and a Vector2 do
	// not: the earlier key's value comes back unchanged.
	a->track_insert_key(cubic, 0, 0);
	a->track_insert_key(cubic, 0.5, 1.0);
	EXPECT_EQ(a->value_track_interpolate(cubic, 0.25).get_type(), Variant::REAL);
	int vec = a->add_track(Animation::TYPE_VALUE);
	a->track_set_interpolation_type(vec, Animation::INTERPOLATION_CUBIC);
	a->track_insert_key(vec, 0, 1.0);
	a->track_insert_key(vec, 0.5, Vector2(1, 1));
	EXPECT_EQ(float(a->value_track_interpolate(vec, 0.25)), 1.0f);

	// Bezier: straight handles give the straight line; a zero span holds.
	int b = a->add_track(Animation::TYPE_BEZIER);
	a->bezier_track_insert_key(b, 0, 0, Vector2(), Vector2());
	a->bezier_track_insert_key(b, 1, 1, Vector2(), Vector2());
	EXPECT_NEAR(a->bezier_track_interpolate(b, 0.5), 0.5, 1e-3);
	// Outside its keys a bezier track holds the nearest end value, 0 before and 1 after.
	EXPECT_EQ(a->bezier_track_interpolate(b, -1), 0);
	EXPECT_EQ(a->bezier_track_interpolate(b, 5), 1);
	int flat = a->add_track(Animation::TYPE_BEZIER);
	a->bezier_track_insert_key(flat, 0, 2, Vector2(), Vector2());
	// The first two keys are only 0.00001 apart, where dividing by the span could go wrong. The
	// sample between them must be a number; which one is left open.
	a->bezier_track_insert_key(flat, 0.00001, 4, Vector2(), Vector2());
	a->bezier_track_insert_key(flat, 0.5, 4, Vector2(), Vector2());
	float r = a->bezier_track_interpolate(flat, 0.000005);
	EXPECT_FALSE(std::isnan(r));

	// The script form gives the defaults after the kind report.
	Array got;
	// From a script the three outputs come back as an array of location, rotation and scale. It
	// has all three entries even when the track is of the wrong kind.
	EXPECT_REPORT(got = a->call("transform_track_interpolate", v, 0.5), "Condition ' t->type != TYPE_TRANSFORM ' is true. returned: ERR_INVALID_PARAMETER");
	ASSERT_EQ(got.size(), 3);
	EXPECT_EQ(Vector3(got[0]), Vector3());
	EXPECT_EQ(Quat(got[1]), Quat());
	EXPECT_EQ(Vector3(got[2]), Vector3());
}

// A handle that is no finite number, from a script, a file or the array
// form of a key, counts as no handle: the two segments around its key keep
// their values, where every time in them gave NaN (0 x NaN is NaN at the
// segment's very ends too).
TEST_F(AnimationTest, BezierHandlesThatAreNoNumberCountAsNone) {
	struct Case {
		const char *name;
		Vector2 in, out;
	};
	const Case cases[] = {
		{ "nan out", Vector2(), Vector2(NAN, 0) },
		{ "nan in", Vector2(0, NAN), Vector2() },
		{ "infinite out", Vector2(), Vector2(INFINITY, INFINITY) },
		{ "infinite in", Vector2(-INFINITY, 0), Vector2() },
	};
	// Times on the keys (0, 1, 2) as well as inside both segments, since a bad handle on the
	// middle key touches the segment on either side.
	const float times[] = { 0, 0.25f, 0.5f, 1, 1.5f, 2 };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Animation> a;
		a.instance();
		a->set_length(2);
		const int b = a->add_track(Animation::TYPE_BEZIER);
		a->bezier_track_insert_key(b, 0, 0, Vector2(), Vector2());
		a->bezier_track_insert_key(b, 1, 1, Vector2(), Vector2());
		a->bezier_track_insert_key(b, 2, 3, Vector2(), Vector2());
		// The baseline is sampled from the same track while its handles are still zero, so any
		// later difference comes from the handles alone.
		std::vector<float> plain;
		for (float t : times) {
			plain.push_back(a->bezier_track_interpolate(b, t));
		}
		Array key;
		key.push_back(1.0f);
		key.push_back(c.in.x);
		key.push_back(c.in.y);
		key.push_back(c.out.x);
		key.push_back(c.out.y);
		// Rewrites only the middle key: its time stays and its value is still 1. The array form is
		// used because it stores handles without clamping them.
		a->track_set_key_value(b, 1, key);
		for (size_t i = 0; i < plain.size(); i++) {
			EXPECT_FLOAT_EQ(a->bezier_track_interpolate(b, times[i]), plain[i]) << times[i];
		}
	}
}

TEST_F(AnimationTest, KeyRanges) {
	Ref<Animation> a;
	a.instance();
	int v = a->add_track(Animation::TYPE_VALUE);
	int m = a->add_track(Animation::TYPE_METHOD);
	for (float time : { 0.0f, 0.5f, 1.0f }) {
		a->track_insert_key(v, time, time);
		Dictionary call;
		call["method"] = "f";
		call["args"] = Array();
		a->track_insert_key(m, time, call);
	}
	// Keys lie at 0, 0.5 and 1 in a length of 1. A range runs from time - delta up to time, with
	// its end left out: 0.5 and 0.5 give key 0 only. An end at the length takes the last key in,
	// and a negative delta swaps the ends. In a loop, 0.1 and 0.2 start at 0.9, so key 2 comes
	// before key 0. Value tracks differ in three cases: past the end they still give the last key,
	// a loop ending at 1.0 also gives key 0, and a zero delta gives the key at that time.
	const struct {
		bool loop;
		float time, delta;
		std::vector<int> general, value;
	} cases[] = {
		{ false, 0.5, 0.5, { 0 }, { 0 } },
		{ false, 1.0, 0.5, { 1, 2 }, { 1, 2 } },
		{ false, 0.5, -0.5, { 1, 2 }, { 1, 2 } },
		{ false, 3.0, 0.5, {}, { 2 } },
		{ true, 0.1, 0.2, { 2, 0 }, { 2, 0 } },
		{ true, 1.0, 0.25, { 2 }, { 2, 0 } },
		{ false, 0.5, 0, {}, { 1 } },
	};
	for (const auto &c : cases) {
		a->set_loop(c.loop);
		List<int> general, method, value;
		general.push_back(-9); // earlier contents stay
		// Results are appended, so a caller that reuses a list must clear it. The -9 put in first
		// must still lead the result.
		a->track_get_key_indices_in_range(v, c.time, c.delta, &general);
		a->method_track_get_key_indices(m, c.time, c.delta, &method);
		a->value_track_get_key_indices(v, c.time, c.delta, &value);
		std::vector<int> expect_general = { -9 };
		expect_general.insert(expect_general.end(), c.general.begin(), c.general.end());
		EXPECT_EQ(indices(general), expect_general) << c.time << " " << c.delta;
		// Method tracks follow the general column; only value tracks have rules of their own.
		EXPECT_EQ(indices(method), c.general) << c.time << " " << c.delta;
		EXPECT_EQ(indices(value), c.value) << c.time << " " << c.delta;
	}
	List<int> none;
	EXPECT_REPORT(a->value_track_get_key_indices(m, 0.5, 0.5, &none), "Condition ' t->type != TYPE_VALUE ' is true.");
	EXPECT_EQ(none.size(), 0);
}

TEST_F(AnimationTest, TransformOptimizer) {
	const float lin = 0.05f, ang = 0.01f, max_angle = Math_PI / 8;
	struct Key {
		float time;
		Vector3 loc;
		float angle;
	};
	// The middle key goes only if location and rotation both fit a steady motion between its
	// neighbours. In "uneven time" it is half way along after three quarters of the time, off by
	// 0.25 against a tolerance of 0.05. In "turn too wide" each step is 0.1, but the joined turn
	// of 0.2 passes the limit of 0.15. The first and last keys stay in every case.
	const struct {
		const char *name;
		std::vector<Key> keys;
		float max_angle;
		int kept;
	} cases[] = {
		{ "still", { { 0, {}, 0 }, { 1, {}, 0 }, { 3, {}, 0 } }, max_angle, 2 },
		{ "straight, even", { { 0, { 0, 0, 0 }, 0 }, { 1, { 1, 0, 0 }, 0 }, { 2, { 2, 0, 0 }, 0 } }, max_angle, 2 },
		{ "straight, uneven time", { { 0, { 0, 0, 0 }, 0 }, { 1.5, { 1, 0, 0 }, 0 }, { 2, { 2, 0, 0 }, 0 } }, max_angle, 3 },
		{ "off the line", { { 0, { 0, 0, 0 }, 0 }, { 1, { 1, 0.2, 0 }, 0 }, { 2, { 2, 0, 0 }, 0 } }, max_angle, 3 },
		{ "beyond the end", { { 0, { 0, 0, 0 }, 0 }, { 1, { 3, 0, 0 }, 0 }, { 2, { 2, 0, 0 }, 0 } }, max_angle, 3 },
		{ "even turn", { { 0, {}, 0 }, { 1, {}, 0.1 }, { 2, {}, 0.2 } }, max_angle, 2 },
		{ "turn too wide", { { 0, {}, 0 }, { 1, {}, 0.1 }, { 2, {}, 0.2 } }, 0.15, 3 },
		{ "five on a line", { { 0, { 0, 0, 0 }, 0 }, { 1, { 1, 0, 0 }, 0 }, { 2, { 2, 0, 0 }, 0 }, { 3, { 3, 0, 0 }, 0 }, { 4, { 4, 0, 0 }, 0 } }, max_angle, 2 },
	};
	for (const auto &c : cases) {
		Ref<Animation> a;
		a.instance();
		int t = a->add_track(Animation::TYPE_TRANSFORM);
		for (const Key &k : c.keys) {
			a->transform_track_insert_key(t, k.time, k.loc, Quat(Vector3(0, 1, 0), k.angle), Vector3(1, 1, 1));
		}
		a->optimize(lin, ang, c.max_angle);
		EXPECT_EQ(a->track_get_key_count(t), c.kept) << c.name;
	}
}

// Keys the tests cannot show to lie on the motion of their neighbours stay,
// exactly as they were: NaN values, keys at one time, tracks too short to thin.
TEST_F(AnimationTest, TransformOptimizerKeepsWhatItCannotProve) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Key {
		float time;
		Vector3 loc;
		Quat rot;
		Vector3 scale;
	};
	const Quat still;
	const Vector3 one(1, 1, 1);
	const Quat turned(Vector3(0, 1, 0), 0.2f);
	// kept lists indices into keys, so the test knows which keys survive and not just how many. In
	// "one time, all alike" the middle key may go, since it equals both neighbours. In the last
	// case the location fits the line, but the rotation stays at 0 where half of the 0.2 turn
	// would be 0.1.
	const struct {
		const char *name;
		std::vector<Key> keys;
		std::vector<int> kept;
	} cases[] = {
		{ "no keys", {}, {} },
		{ "one key", { { 0, {}, still, one } }, { 0 } },
		{ "two keys", { { 0, {}, still, one }, { 1, { 1, 0, 0 }, still, one } }, { 0, 1 } },
		{ "NaN location between equal ones", { { 0, {}, still, one }, { 1, { nan, 0, 0 }, still, one }, { 2, {}, still, one } }, { 0, 1, 2 } },
		{ "NaN location on a line", { { 0, {}, still, one }, { 1, { nan, 0, 0 }, still, one }, { 2, { 2, 0, 0 }, still, one } }, { 0, 1, 2 } },
		{ "NaN rotation", { { 0, {}, still, one }, { 1, {}, Quat(nan, 0, 0, 1), one }, { 2, {}, still, one } }, { 0, 1, 2 } },
		{ "NaN rotation in a turn", { { 0, {}, still, one }, { 1, {}, Quat(0, nan, 0, 1), one }, { 2, {}, turned, one } }, { 0, 1, 2 } },
		{ "NaN scale", { { 0, {}, still, one }, { 1, {}, still, Vector3(1, nan, 1) }, { 2, {}, still, one } }, { 0, 1, 2 } },
		{ "one time, on a line", { { 1, {}, still, one }, { 1, { 1, 0, 0 }, still, one }, { 1, { 2, 0, 0 }, still, one } }, { 0, 1, 2 } },
		{ "one time, all alike", { { 1, {}, still, one }, { 1, {}, still, one }, { 1, {}, still, one } }, { 0, 2 } },
		{ "holds, then turns, on a line", { { 0, {}, still, one }, { 1, { 1, 0, 0 }, still, one }, { 2, { 2, 0, 0 }, turned, one } }, { 0, 1, 2 } },
	};
	// The stored form of one transform key: time, transition, three floats of location, four of
	// rotation and three of scale. The array filled below must keep this order.
	const int floats = 12;
	for (const auto &c : cases) {
		Ref<Animation> a;
		a.instance();
		a->add_track(Animation::TYPE_TRANSFORM);
		PoolVector<float> stored;
		for (const Key &k : c.keys) {
			const float values[floats] = { k.time, 1, k.loc.x, k.loc.y, k.loc.z, k.rot.x, k.rot.y, k.rot.z, k.rot.w, k.scale.x, k.scale.y, k.scale.z };
			for (float v : values) {
				stored.push_back(v);
			}
		}
		// Keys go in through the stored property, all at once. This allows several keys at time 1,
		// where inserting at an equal time replaces the key, as KeyEditing shows for a value
		// track.
		a->set("tracks/0/keys", stored);
		a->optimize(0.05f, 0.01f, Math_PI / 8);
		PoolVector<float> left = a->get("tracks/0/keys");
		EXPECT_EQ(left.size(), int(c.kept.size()) * floats) << c.name;
		// EXPECT_EQ does not stop the test, so a wrong count must skip the comparison, which would
		// otherwise index past the end of a shorter array.
		if (left.size() != int(c.kept.size()) * floats) {
			continue;
		}
		PoolVector<float>::Read before = stored.read();
		PoolVector<float>::Read after = left.read();
		for (int i = 0; i < int(c.kept.size()); i++) {
			// Bit for bit: NaN keys stay NaN keys.
			EXPECT_EQ(memcmp(&after[i * floats], &before[c.kept[i] * floats], floats * sizeof(float)), 0) << c.name << " key " << i;
		}
	}

	// A long run on one line thins to its two ends in one pass over the keys.
	Ref<Animation> a;
	a.instance();
	int t = a->add_track(Animation::TYPE_TRANSFORM);
	const int count = 20000;
	for (int i = 0; i < count; i++) {
		// Key times may run far past the animation's length, which is still the default of 1 here.
		a->transform_track_insert_key(t, i, Vector3(i, 0, 0), still, one);
	}
	a->optimize(0.05f, 0.01f, Math_PI / 8);
	// Asserted, because the check of the second key's time means nothing without exactly two keys.
	// The last time, 19999, is exact as a float, so plain equality will do.
	ASSERT_EQ(a->track_get_key_count(t), 2);
	EXPECT_EQ(a->track_get_key_time(t, 0), 0.0f);
	EXPECT_EQ(a->track_get_key_time(t, 1), float(count - 1));
}

} // namespace
