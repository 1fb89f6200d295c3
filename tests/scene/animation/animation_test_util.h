#pragma once

// Targets for the animation player and tween tests: a node that logs every
// property write and method call it receives, with the tick it came in, and
// a listener that logs the signals of a player or a tween.

#include "scene/3d/spatial.h"
#include "scene/scene_test_util.h"
#include "support/test_os.h"

#include <functional>
#include <string>

namespace tandu_test {

// The tick a test is in; every logged line starts with it.
inline int &anim_tick() {
	static int tick = 0;
	return tick;
}

inline std::string anim_text(const Variant &p_value) {
	return utf8(String(p_value));
}

inline void anim_log(const std::string &p_line) {
	trace().push_back(std::to_string(anim_tick()) + " " + p_line);
}

// A spatial node with properties of several types; each write is logged as
// "<tick> <name>.<property>=<value>", each call of take as
// "<tick> <name>.take(<args>)". `on_write` runs inside every property
// setter, for tests whose setters act on the tree.
class AnimTarget : public Spatial {
	TDCLASS(AnimTarget, Spatial);

	float value = 0;
	Vector2 offset;
	bool flag = false;
	int count = 0;
	Quat turn;
	Color tint;

	void _logged(const char *p_property, const Variant &p_value) {
		anim_log(utf8(String(get_name())) + "." + p_property + "=" + anim_text(p_value));
		if (on_write) {
			on_write(this);
		}
	}

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_TRANSFORM_CHANGED && log_transforms) {
			anim_log(utf8(String(get_name())) + ".transform=" + anim_text(get_transform().origin));
		}
	}

	static void _bind_methods() {
		ClassDB::bind_method("set_value", &AnimTarget::set_value);
		ClassDB::bind_method("get_value", &AnimTarget::get_value);
		ClassDB::bind_method("set_offset", &AnimTarget::set_offset);
		ClassDB::bind_method("get_offset", &AnimTarget::get_offset);
		ClassDB::bind_method("set_flag", &AnimTarget::set_flag);
		ClassDB::bind_method("get_flag", &AnimTarget::get_flag);
		ClassDB::bind_method("set_count", &AnimTarget::set_count);
		ClassDB::bind_method("get_count", &AnimTarget::get_count);
		ClassDB::bind_method("set_turn", &AnimTarget::set_turn);
		ClassDB::bind_method("get_turn", &AnimTarget::get_turn);
		ClassDB::bind_method("set_tint", &AnimTarget::set_tint);
		ClassDB::bind_method("get_tint", &AnimTarget::get_tint);
		ClassDB::bind_method("take", &AnimTarget::take, Variant(), Variant(), Variant(), Variant(), Variant());
		ClassDB::bind_method("fail", &AnimTarget::fail);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flag"), "set_flag", "get_flag");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "count"), "set_count", "get_count");
		ADD_PROPERTY(PropertyInfo(Variant::QUAT, "turn"), "set_turn", "get_turn");
		ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint"), "set_tint", "get_tint");
	}

public:
	std::function<void(AnimTarget *)> on_write;
	bool log_transforms = false;

	void set_value(float p_value) {
		value = p_value;
		_logged("value", p_value);
	}
	float get_value() const { return value; }
	void set_offset(const Vector2 &p_offset) {
		offset = p_offset;
		_logged("offset", p_offset);
	}
	Vector2 get_offset() const { return offset; }
	void set_flag(bool p_flag) {
		flag = p_flag;
		_logged("flag", p_flag);
	}
	bool get_flag() const { return flag; }
	void set_count(int p_count) {
		count = p_count;
		_logged("count", p_count);
	}
	int get_count() const { return count; }
	void set_turn(const Quat &p_turn) {
		turn = p_turn;
		_logged("turn", p_turn);
	}
	Quat get_turn() const { return turn; }
	void set_tint(const Color &p_tint) {
		tint = p_tint;
		_logged("tint", p_tint);
	}
	Color get_tint() const { return tint; }

	// Logs its arguments up to the first nil one.
	void take(const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, const Variant &p_e) {
		const Variant *args[] = { &p_a, &p_b, &p_c, &p_d, &p_e };
		std::string line = utf8(String(get_name())) + ".take(";
		for (int i = 0; i < 5 && args[i]->get_type() != Variant::NIL; i++) {
			line += (i ? "," : "") + anim_text(*args[i]);
		}
		anim_log(line + ")");
	}
	// A method whose calls never succeed: it needs an argument nobody gives.
	int fail(Object *p_never) { return p_never ? 1 : 0; }

	void watch_transforms() {
		log_transforms = true;
		set_notify_transform(true);
	}
};

inline AnimTarget *make_anim_target(const char *p_name) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<AnimTarget>();
		registered = true;
	}
	AnimTarget *t = memnew(AnimTarget);
	t->set_name(p_name);
	return t;
}

} // namespace tandu_test
