// Reflection costs of the object model: a method call, a property set and a
// property get by name against a direct C++ call and against Lua's C API
// (field lookup, then call), and a signal emission against a loop of direct
// member calls; the registry's id look-up against a plain hash map.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/resource.h"

#include <lua.hpp>

#include <unordered_map>
#include <vector>

namespace {

class BenchTarget : public Object {
	TDCLASS(BenchTarget, Object);

public:
	int64_t value = 0;

	_NO_INLINE_ int64_t add(int64_t p_amount) {
		value += p_amount;
		return value;
	}
	_NO_INLINE_ void set_value(int64_t p_value) { value = p_value; }
	_NO_INLINE_ int64_t get_value() const { return value; }
	_NO_INLINE_ void on_signal(int64_t p_amount) { value += p_amount; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("add", &BenchTarget::add);
		ClassDB::bind_method("set_value", &BenchTarget::set_value);
		ClassDB::bind_method("get_value", &BenchTarget::get_value);
		ClassDB::bind_method("on_signal", &BenchTarget::on_signal);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ADD_SIGNAL(MethodInfo("ping"));
	}
};

// The object model as start-up brings it up, once.
void setup_object_model() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	bench_ensure_core();
	BenchTarget::initialize_class();
}

// Method call by name.

void object_call(benchmark::State &state) {
	setup_object_model();
	BenchTarget *t = memnew(BenchTarget);
	StringName method = "add";
	Variant amount = 1;
	const Variant *args[1] = { &amount };
	for (auto _ : state) {
		Variant::CallError ce;
		benchmark::DoNotOptimize(t->call(method, args, 1, ce));
	}
	memdelete(t);
}

void direct_call(benchmark::State &state) {
	setup_object_model();
	BenchTarget *t = memnew(BenchTarget);
	for (auto _ : state) {
		benchmark::DoNotOptimize(t->add(1));
	}
	memdelete(t);
}

// The Lua counterpart: a table with a C function, looked up by name and
// called with the table and one argument, one result. Like the engine's
// method, the function keeps its value in C memory (an upvalue), so each call
// does one name lookup, as the engine's call does, and no more.
struct LuaTarget {
	lua_Integer value = 0;
};

int lua_add(lua_State *L) {
	LuaTarget *target = static_cast<LuaTarget *>(lua_touserdata(L, lua_upvalueindex(1)));
	target->value += luaL_checkinteger(L, 2);
	lua_pushinteger(L, target->value);
	return 1;
}

lua_State *make_lua_target(LuaTarget *p_target) {
	lua_State *L = luaL_newstate();
	lua_newtable(L);
	lua_pushlightuserdata(L, p_target);
	lua_pushcclosure(L, lua_add, 1);
	lua_setfield(L, -2, "add");
	lua_pushinteger(L, 0);
	lua_setfield(L, -2, "value");
	return L; // The table stays at index 1.
}

void lua_call_by_name(benchmark::State &state) {
	LuaTarget target;
	lua_State *L = make_lua_target(&target);
	for (auto _ : state) {
		lua_getfield(L, 1, "add");
		lua_pushvalue(L, 1);
		lua_pushinteger(L, 1);
		lua_call(L, 2, 1);
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		lua_pop(L, 1);
	}
	lua_close(L);
}

// Property set and get by name.

void object_set(benchmark::State &state) {
	setup_object_model();
	BenchTarget *t = memnew(BenchTarget);
	StringName property = "value";
	Variant v = 5;
	for (auto _ : state) {
		t->set(property, v);
	}
	benchmark::DoNotOptimize(t->value);
	memdelete(t);
}

void object_get(benchmark::State &state) {
	setup_object_model();
	BenchTarget *t = memnew(BenchTarget);
	StringName property = "value";
	for (auto _ : state) {
		benchmark::DoNotOptimize(t->get(property));
	}
	memdelete(t);
}

void direct_set(benchmark::State &state) {
	setup_object_model();
	BenchTarget *t = memnew(BenchTarget);
	for (auto _ : state) {
		t->set_value(5);
	}
	benchmark::DoNotOptimize(t->value);
	memdelete(t);
}

void direct_get(benchmark::State &state) {
	setup_object_model();
	BenchTarget *t = memnew(BenchTarget);
	for (auto _ : state) {
		benchmark::DoNotOptimize(t->get_value());
	}
	memdelete(t);
}

void lua_set_field(benchmark::State &state) {
	LuaTarget target;
	lua_State *L = make_lua_target(&target);
	for (auto _ : state) {
		lua_pushinteger(L, 5);
		lua_setfield(L, 1, "value");
	}
	lua_close(L);
}

void lua_get_field(benchmark::State &state) {
	LuaTarget target;
	lua_State *L = make_lua_target(&target);
	for (auto _ : state) {
		lua_getfield(L, 1, "value");
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		lua_pop(L, 1);
	}
	lua_close(L);
}

// Signal emission to N slots against N direct member calls.

template <int N>
void emit_signal_slots(benchmark::State &state) {
	setup_object_model();
	BenchTarget *source = memnew(BenchTarget);
	std::vector<BenchTarget *> targets;
	for (int i = 0; i < N; i++) {
		targets.push_back(memnew(BenchTarget));
		source->connect("ping", targets.back(), "on_signal");
	}
	StringName signal = "ping";
	Variant amount = 1;
	const Variant *args[1] = { &amount };
	for (auto _ : state) {
		source->emit_signal(signal, args, 1);
	}
	memdelete(source);
	for (BenchTarget *t : targets) {
		memdelete(t);
	}
}

// The same emission from a resource (a shared texture or mesh), beside a
// node's. Both walk a copy of their slots taken under their stripe of the
// connection locks and call each target found by id while holding it, as
// any object's slots may change and its targets go on other threads: the
// row shows that a counted source costs no more than a plain one.
template <int N>
void emit_signal_shared_source(benchmark::State &state) {
	setup_object_model();
	Ref<Resource> source;
	source.instance();
	std::vector<BenchTarget *> targets;
	for (int i = 0; i < N; i++) {
		targets.push_back(memnew(BenchTarget));
		source->connect("changed", targets.back(), "on_signal");
	}
	StringName signal = "changed";
	Variant amount = 1;
	const Variant *args[1] = { &amount };
	for (auto _ : state) {
		source->emit_signal(signal, args, 1);
	}
	source.unref();
	for (BenchTarget *t : targets) {
		memdelete(t);
	}
}

// N direct calls a round, as many as the emission makes, with the same
// argument. on_signal is out of line and writes its target, so the compiler
// keeps every call (only the list's bounds stay in registers): a
// DoNotOptimize or ClobberMemory here would add loads the emission does not
// make, not keep a call that would otherwise go.
template <int N>
void member_call_loop(benchmark::State &state) {
	setup_object_model();
	std::vector<BenchTarget *> targets;
	for (int i = 0; i < N; i++) {
		targets.push_back(memnew(BenchTarget));
	}
	for (auto _ : state) {
		for (BenchTarget *t : targets) {
			t->on_signal(1);
		}
	}
	for (BenchTarget *t : targets) {
		memdelete(t);
	}
}

// 10,000 objects resolved by id in the order they were made, as a script's
// loop over its sprites checks each one's id: the registry (safe against
// other threads) against the same look-ups in an unlocked std::unordered_map,
// the least such a look-up can cost.

const int LOOKUP_OBJECTS = 10000;

void object_db_get_instance(benchmark::State &state) {
	setup_object_model();
	std::vector<BenchTarget *> targets;
	std::vector<ObjectID> ids;
	for (int i = 0; i < LOOKUP_OBJECTS; i++) {
		targets.push_back(memnew(BenchTarget));
		ids.push_back(targets.back()->get_instance_id());
	}
	for (auto _ : state) {
		int64_t found = 0;
		for (ObjectID id : ids) {
			found += ObjectDB::get_instance(id) != nullptr;
		}
		benchmark::DoNotOptimize(found);
	}
	for (BenchTarget *t : targets) {
		memdelete(t);
	}
}

void unordered_map_lookup(benchmark::State &state) {
	setup_object_model();
	std::vector<BenchTarget *> targets;
	std::vector<ObjectID> ids;
	std::unordered_map<ObjectID, Object *> by_id;
	for (int i = 0; i < LOOKUP_OBJECTS; i++) {
		targets.push_back(memnew(BenchTarget));
		ids.push_back(targets.back()->get_instance_id());
		by_id[ids.back()] = targets.back();
	}
	for (auto _ : state) {
		int64_t found = 0;
		for (ObjectID id : ids) {
			auto it = by_id.find(id);
			found += it != by_id.end() && it->second != nullptr;
		}
		benchmark::DoNotOptimize(found);
	}
	for (BenchTarget *t : targets) {
		memdelete(t);
	}
}

} // namespace

TANDU_BENCH_FLOOR(object_call_vs_direct, object_call, direct_call);
TANDU_BENCH_PEER(object_call_vs_lua, object_call, lua_call_by_name);
TANDU_BENCH_FLOOR(object_set_vs_direct, object_set, direct_set);
TANDU_BENCH_PEER(object_set_vs_lua, object_set, lua_set_field);
TANDU_BENCH_FLOOR(object_get_vs_direct, object_get, direct_get);
TANDU_BENCH_PEER(object_get_vs_lua, object_get, lua_get_field);
TANDU_BENCH_FLOOR(emit_signal_1_slot, emit_signal_slots<1>, member_call_loop<1>);
TANDU_BENCH_FLOOR(emit_signal_10_slots, emit_signal_slots<10>, member_call_loop<10>);
TANDU_BENCH_FLOOR(emit_signal_100_slots, emit_signal_slots<100>, member_call_loop<100>);
TANDU_BENCH_PATHS(emit_signal_shared_vs_plain_1_slot, emit_signal_shared_source<1>, emit_signal_slots<1>);
TANDU_BENCH_PATHS(emit_signal_shared_vs_plain_10_slots, emit_signal_shared_source<10>, emit_signal_slots<10>);
TANDU_BENCH_FLOOR(object_db_get_instance_10000, object_db_get_instance, unordered_map_lookup);
