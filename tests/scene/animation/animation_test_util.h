#pragma once

// Targets for the animation player and tween tests: a node that logs every
// property write and method call it receives, with the tick it came in, and
// a listener that logs the signals of a player or a tween.

#include "scene/3d/spatial.h"
#include "scene/animation/animation_player.h"
#include "scene/resources/animation.h"
#include "scene/scene_test_util.h"
#include "support/test_os.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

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

// Runs a hook that is to run once, as a script's would, and clears it:
// taken out first, since the hook may free what holds it, and the hook with
// it.
inline void run_once(std::function<void()> &r_hook) {
	if (r_hook) {
		const std::function<void()> run = std::move(r_hook);
		r_hook = nullptr;
		run();
	}
}

// The numbers a setting that must be finite refuses, each with the text its
// report gives it.
struct NotFinite {
	float value;
	const char *text;
};
inline const std::vector<NotFinite> &not_finite_numbers() {
	static const std::vector<NotFinite> numbers = { { NAN, "nan" }, { INFINITY, "inf" }, { -INFINITY, "-inf" } };
	return numbers;
}

// p_node under p_parent as p_name: how the cases place every holder,
// player and tree they make.
template <typename T>
T *add_named(Node *p_parent, T *p_node, const char *p_name) {
	p_node->set_name(p_name);
	p_parent->add_child(p_node);
	return p_node;
}

// Frees what p_id names if it is still there: the end of a case that may
// have freed it itself.
inline void free_if_left(ObjectID p_id) {
	if (Object *left = ObjectDB::get_instance(p_id)) {
		memdelete(left);
	}
}

// A resource with one animated number.
class AnimResource : public Resource {
	TDCLASS(AnimResource, Resource);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_amount", &AnimResource::set_amount);
		ClassDB::bind_method("get_amount", &AnimResource::get_amount);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "amount"), "set_amount", "get_amount");
	}

public:
	float amount = 0;
	void set_amount(float p_amount) { amount = p_amount; }
	float get_amount() const { return amount; }
};

// A spatial node with properties of several types; each write is logged as
// "<tick> <name>.<property>=<value>", each call of take as
// "<tick> <name>.take(<args>)". `on_write` runs inside every property
// setter and every logged transform notice, for tests whose setters act on
// the tree.
class AnimTarget : public Spatial {
	TDCLASS(AnimTarget, Spatial);

	float value = 0;
	Vector2 offset;
	bool flag = false;
	int count = 0;
	Quat turn;
	Color tint;
	Ref<Resource> resource;

	void _logged(const char *p_property, const Variant &p_value) {
		anim_log(utf8(String(get_name())) + "." + p_property + "=" + anim_text(p_value));
		if (on_write) {
			on_write(this);
		}
	}

protected:
	void _notification(int p_what) {
		// The local notice comes at once, one per write.
		if (p_what == NOTIFICATION_LOCAL_TRANSFORM_CHANGED && log_transforms) {
			anim_log(utf8(String(get_name())) + ".transform=" + anim_text(get_transform().origin));
			if (on_write) {
				on_write(this);
			}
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
		ClassDB::bind_method("set_resource", &AnimTarget::set_resource);
		ClassDB::bind_method("get_resource", &AnimTarget::get_resource);
		ClassDB::bind_method("take", &AnimTarget::take, Variant(), Variant(), Variant(), Variant(), Variant());
		ClassDB::bind_method("fail", &AnimTarget::fail);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flag"), "set_flag", "get_flag");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "count"), "set_count", "get_count");
		ADD_PROPERTY(PropertyInfo(Variant::QUAT, "turn"), "set_turn", "get_turn");
		ADD_PROPERTY(PropertyInfo(Variant::COLOR, "tint"), "set_tint", "get_tint");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "resource", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_resource", "get_resource");
	}

public:
	std::function<void(AnimTarget *)> on_write;
	// Runs once, inside the next read of "resource", as a script's getter
	// would.
	mutable std::function<void()> on_read;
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
	void set_resource(const Ref<Resource> &p_resource) { resource = p_resource; }
	Ref<Resource> get_resource() const {
		const Ref<Resource> held = resource;
		run_once(on_read);
		return held;
	}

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
		set_notify_local_transform(true);
	}
};

inline AnimTarget *make_anim_target(const char *p_name) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<AnimTarget>();
		ClassDB::register_class<AnimResource>();
		registered = true;
	}
	AnimTarget *t = memnew(AnimTarget);
	t->set_name(p_name);
	return t;
}

// holder/stage under p_parent, with targets u and s in stage and s holding an
// AnimResource: the nodes the tests of getters freed mid-resolve animate.
struct TrackStage {
	Node *holder;
	Node *stage;
	AnimTarget *u;
	AnimTarget *s;
	Ref<AnimResource> res;
};

inline TrackStage make_track_stage(Node *p_parent) {
	TrackStage t;
	t.holder = add_named(p_parent, memnew(Node), "holder");
	t.stage = add_named(t.holder, memnew(Node), "stage");
	t.u = make_anim_target("u");
	t.stage->add_child(t.u);
	t.s = make_anim_target("s");
	t.stage->add_child(t.s);
	t.res.instance();
	t.s->set_resource(t.res);
	return t;
}

// Logs the signals of an animation player as "<tick> <signal>(<args>)".
class AnimListener : public Node {
	TDCLASS(AnimListener, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_started", &AnimListener::on_started);
		ClassDB::bind_method("on_finished", &AnimListener::on_finished);
		ClassDB::bind_method("on_changed", &AnimListener::on_changed);
		ClassDB::bind_method("on_caches_cleared", &AnimListener::on_caches_cleared);
	}

public:
	std::function<void(const String &)> on_finished_action;
	std::function<void(const String &)> on_started_action;
	// Runs after every signal's own action, with the signal's short name
	// ("started", "finished", "changed", "caches_cleared").
	std::function<void(const char *)> on_any_action;

	void _any(const char *p_signal) {
		if (on_any_action) {
			on_any_action(p_signal);
		}
	}
	void on_started(const String &p_name) {
		anim_log("started(" + utf8(p_name) + ")");
		if (on_started_action) {
			on_started_action(p_name);
		}
		_any("started");
	}
	void on_finished(const String &p_name) {
		anim_log("finished(" + utf8(p_name) + ")");
		if (on_finished_action) {
			on_finished_action(p_name);
		}
		_any("finished");
	}
	void on_changed(const String &p_old, const String &p_new) {
		anim_log("changed(" + utf8(p_old) + "," + utf8(p_new) + ")");
		_any("changed");
	}
	void on_caches_cleared() {
		anim_log("caches_cleared");
		_any("caches_cleared");
	}

	// p_playback: its starts and ends too.
	void listen(AnimationPlayer *p_player, bool p_playback = true) {
		if (p_playback) {
			p_player->connect("animation_started", this, "on_started");
			p_player->connect("animation_finished", this, "on_finished");
		}
		p_player->connect("animation_changed", this, "on_changed");
		p_player->connect("caches_cleared", this, "on_caches_cleared");
	}
};

// An animation of the given length with one value track on <p_path>,
// keyed at each (time, value) pair.
inline Ref<Animation> value_animation(float p_length, const char *p_path, std::vector<std::pair<float, Variant>> p_keys, Animation::UpdateMode p_mode = Animation::UPDATE_CONTINUOUS, bool p_loop = false) {
	Ref<Animation> a;
	a.instance();
	a->set_length(p_length);
	a->set_loop(p_loop);
	const int t = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(t, NodePath(p_path));
	a->value_track_set_update_mode(t, p_mode);
	for (const auto &k : p_keys) {
		a->track_insert_key(t, k.first, k.second);
	}
	return a;
}

// Scene tests of animation players: under the tree's root a node "scene"
// holding the target "t", the listener and the player "player", whose root
// is the scene node.
class PlayerTreeTest : public TreeTest {
protected:
	Node *scene = nullptr;
	AnimTarget *target = nullptr;
	AnimationPlayer *player = nullptr;
	AnimListener *listener = nullptr;
	ObjectID player_id = 0;
	// The listener hears the player's starts and ends; set before SetUp.
	bool hear_playback = true;

	void SetUp() override {
		TreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<AnimListener>();
			registered = true;
		}
		anim_tick() = 0;
		scene = add_named(root(), memnew(Node), "scene");
		target = make_anim_target("t");
		scene->add_child(target);
		listener = add_named(scene, memnew(AnimListener), "listener");
		renew_player();
		trace().clear();
	}

	// The player as SetUp makes it, in place of the one there, which is
	// freed unless a case freed it: a row of a table that may free the
	// player starts with one, so that no row leans on what another left.
	void renew_player() {
		free_if_left(player_id);
		player = add_named(scene, memnew(AnimationPlayer), "player");
		player_id = player->get_instance_id();
		listener->listen(player, hear_playback);
	}

	// One manual step of the player, logged under the next tick.
	void advance(float p_delta) {
		anim_tick()++;
		player->advance(p_delta);
	}
	std::vector<std::string> advances(std::vector<float> p_deltas) {
		trace().clear();
		for (float d : p_deltas) {
			advance(d);
		}
		return trace();
	}
};

} // namespace tandu_test
