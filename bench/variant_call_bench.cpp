// The cost of calling a built-in method of a value by name: against a direct
// C++ call of the same operation, and against Lua's C API calling a string
// method by name (field lookup through the string's metatable, then call).
#include "bench_pair.h"

#include "core/core_string_names.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include <lua.hpp>

namespace {

// The method tables as start-up makes them, once.
void setup_variant_methods() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	if (!CoreStringNames::get_singleton()) {
		CoreStringNames::create();
	}
	if (!_VariantCall::type_funcs) {
		register_variant_methods();
	}
}

const char *const TEXT = "the quick brown fox";

// length(): no argument, the map search and the thunk alone.

void builtin_call_length(benchmark::State &state) {
	setup_variant_methods();
	Variant text = TEXT;
	StringName method = "length";
	Variant result;
	for (auto _ : state) {
		Variant::CallError ce;
		text.call_ptr(method, nullptr, 0, &result, ce);
		benchmark::DoNotOptimize(result);
	}
}

void direct_call_length(benchmark::State &state) {
	String text = TEXT;
	for (auto _ : state) {
		benchmark::DoNotOptimize(text);
		benchmark::DoNotOptimize(text.length());
	}
}


void lua_call_length(benchmark::State &state) {
	lua_State *L = luaL_newstate();
	luaL_openlibs(L); // The string library is the strings' metatable.
	lua_pushstring(L, TEXT);
	for (auto _ : state) {
		lua_getfield(L, 1, "len");
		lua_pushvalue(L, 1);
		lua_call(L, 1, 1);
		benchmark::DoNotOptimize(lua_tointeger(L, -1));
		lua_pop(L, 1);
	}
	lua_close(L);
}

// find(what): one argument given, the second completed from the defaults.

void builtin_call_find_default(benchmark::State &state) {
	setup_variant_methods();
	Variant text = TEXT;
	Variant what = "fox";
	const Variant *args[1] = { &what };
	StringName method = "find";
	Variant result;
	for (auto _ : state) {
		Variant::CallError ce;
		text.call_ptr(method, args, 1, &result, ce);
		benchmark::DoNotOptimize(result);
	}
}

void direct_call_find_default(benchmark::State &state) {
	String text = TEXT;
	String what = "fox";
	for (auto _ : state) {
		benchmark::DoNotOptimize(text);
		benchmark::DoNotOptimize(text.find(what, 0));
	}
}

} // namespace

TANDU_BENCH_FLOOR(variant_call_vs_direct, builtin_call_length, direct_call_length);
TANDU_BENCH_PEER(variant_call_vs_lua, builtin_call_length, lua_call_length);
TANDU_BENCH_FLOOR(variant_call_defaults_vs_direct, builtin_call_find_default, direct_call_find_default);
