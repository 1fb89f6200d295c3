// The ROVozazu virtual machine on seven small programs, each against the same
// program in Lua 5.4 (the peer of the pair) and, printed apart, CPython 3
// (both embedded, timed around the work only): fib(27), a 3M-iteration
// integer loop, a 2M float loop, 1M method calls on an object, array append
// 1M and sum, a dictionary of 200k string keys inserted and looked up, and
// 200k `%` formats.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/global_constants.h"
#include "core/variant_call.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_native_class.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"

#include <Python.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Program {
	const char *name;
	const char *rovozazu;
	const char *lua;
	const char *python;
};

const Program programs[] = {
	{ "fib27",
			"func fib(n):\n\tif n < 2:\n\t\treturn n\n\treturn fib(n - 1) + fib(n - 2)\nfunc run():\n\treturn fib(27)\n",
			"local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end\nreturn fib(27)\n",
			"def fib(n):\n    return n if n < 2 else fib(n-1) + fib(n-2)\nresult = fib(27)\n" },
	{ "int_loop",
			"func run():\n\tvar s = 0\n\tfor i in range(3000000):\n\t\ts += i % 7\n\treturn s\n",
			"local s = 0\nfor i = 0, 2999999 do s = s + i % 7 end\nreturn s\n",
			"s = 0\nfor i in range(3000000):\n    s += i % 7\nresult = s\n" },
	{ "float_loop",
			"func run():\n\tvar x = 0.0\n\tfor i in range(2000000):\n\t\tx = x * 0.5 + 1.25\n\treturn x\n",
			"local x = 0.0\nfor i = 0, 1999999 do x = x * 0.5 + 1.25 end\nreturn x\n",
			"x = 0.0\nfor i in range(2000000):\n    x = x * 0.5 + 1.25\nresult = x\n" },
	{ "method_calls",
			"class Counter:\n\tvar n = 0\n\tfunc add(k):\n\t\tn += k\nfunc run():\n\tvar c = Counter.new()\n\tfor i in range(1000000):\n\t\tc.add(1)\n\treturn c.n\n",
			"local C = {} C.__index = C\nfunction C.add(self, k) self.n = self.n + k end\nlocal c = setmetatable({n = 0}, C)\nfor i = 1, 1000000 do c:add(1) end\nreturn c.n\n",
			"class C:\n    def __init__(self):\n        self.n = 0\n    def add(self, k):\n        self.n += k\nc = C()\nfor i in range(1000000):\n    c.add(1)\nresult = c.n\n" },
	{ "array",
			"func run():\n\tvar a = []\n\tfor i in range(1000000):\n\t\ta.append(i)\n\tvar s = 0\n\tfor v in a:\n\t\ts += v\n\treturn s\n",
			"local a = {}\nfor i = 0, 999999 do a[#a + 1] = i end\nlocal s = 0\nfor _, v in ipairs(a) do s = s + v end\nreturn s\n",
			"a = []\nfor i in range(1000000):\n    a.append(i)\ns = 0\nfor v in a:\n    s += v\nresult = s\n" },
	{ "dictionary",
			"func run():\n\tvar d = {}\n\tfor i in range(200000):\n\t\td[\"k\" + str(i)] = i\n\tvar s = 0\n\tfor i in range(200000):\n\t\ts += d[\"k\" + str(i)]\n\treturn s\n",
			"local d = {}\nfor i = 0, 199999 do d['k' .. i] = i end\nlocal s = 0\nfor i = 0, 199999 do s = s + d['k' .. i] end\nreturn s\n",
			"d = {}\nfor i in range(200000):\n    d['k' + str(i)] = i\ns = 0\nfor i in range(200000):\n    s += d['k' + str(i)]\nresult = s\n" },
	{ "format",
			"func run():\n\tvar n = 0\n\tfor i in range(200000):\n\t\tn += (\"%d:%s\" % [i, \"x\"]).length()\n\treturn n\n",
			"local n = 0\nfor i = 0, 199999 do n = n + #string.format('%d:%s', i, 'x') end\nreturn n\n",
			"n = 0\nfor i in range(200000):\n    n += len('%d:%s' % (i, 'x'))\nresult = n\n" },
};

const int program_count = sizeof(programs) / sizeof(programs[0]);

// The object model and the language with its globals, made once, as
// start-up makes them.
void ensure_language() {
	static bool ready = false;
	if (ready) {
		return;
	}
	ready = true;
	if (!CoreStringNames::get_singleton()) {
		CoreStringNames::create();
	}
	if (!_VariantCall::type_funcs) {
		register_variant_methods();
	}
	if (GlobalConstants::get_global_constant_count() == 0) {
		register_global_constants();
	}
	bench_ensure_core();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<ROVozazu>();
	ClassDB::register_virtual_class<ROVozazuFunctionState>();
	ClassDB::register_virtual_class<ROVozazuNativeClass>();
	if (!ROVozazuLanguage::get_singleton()) {
		static ROVozazuLanguage language;
		language.init();
	}
}

void run_rovozazu(benchmark::State &state, int p_index) {
	ensure_language();
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(programs[p_index].rovozazu);
	if (script->reload() != OK) {
		state.SkipWithError("script failed to compile");
		return;
	}
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	for (auto _ : state) {
		benchmark::DoNotOptimize(obj.call("run"));
	}
}

void run_lua(benchmark::State &state, int p_index) {
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	if (luaL_loadstring(L, programs[p_index].lua) != LUA_OK) {
		state.SkipWithError("lua failed to compile");
		lua_close(L);
		return;
	}
	int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
	for (auto _ : state) {
		lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
		lua_call(L, 0, 1);
		lua_pop(L, 1);
	}
	lua_close(L);
}

// CPython is timed in-process around the program only; its time is printed
// beside the pair rather than made a second reference.
void print_python_times() {
	static bool printed = false;
	if (printed) {
		return;
	}
	printed = true;
	Py_Initialize();
	std::printf("CPython %s, one run each:\n", Py_GetVersion());
	for (int i = 0; i < program_count; i++) {
		PyObject *globals = PyDict_New();
		PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
		auto start = std::chrono::steady_clock::now();
		PyObject *r = PyRun_String(programs[i].python, Py_file_input, globals, globals);
		auto end = std::chrono::steady_clock::now();
		Py_XDECREF(r);
		Py_DECREF(globals);
		std::printf("  %-14s %8.1f ms\n", programs[i].name, std::chrono::duration<double, std::milli>(end - start).count());
	}
	std::fflush(stdout);
}

#define ROVOZAZU_VM_PAIR(m_index, m_name)                                                \
	void m_name##_engine(benchmark::State &state) {                                      \
		print_python_times();                                                            \
		run_rovozazu(state, m_index);                                                    \
	}                                                                                    \
	void m_name##_reference(benchmark::State &state) { run_lua(state, m_index); }

ROVOZAZU_VM_PAIR(0, rovozazu_fib27)
ROVOZAZU_VM_PAIR(1, rovozazu_int_loop)
ROVOZAZU_VM_PAIR(2, rovozazu_float_loop)
ROVOZAZU_VM_PAIR(3, rovozazu_method_calls)
ROVOZAZU_VM_PAIR(4, rovozazu_array)
ROVOZAZU_VM_PAIR(5, rovozazu_dictionary)
ROVOZAZU_VM_PAIR(6, rovozazu_format)

} // namespace

TANDU_BENCH_PEER(rovozazu_vm_fib27_vs_lua, rovozazu_fib27_engine, rovozazu_fib27_reference);
TANDU_BENCH_PEER(rovozazu_vm_int_loop_vs_lua, rovozazu_int_loop_engine, rovozazu_int_loop_reference);
TANDU_BENCH_PEER(rovozazu_vm_float_loop_vs_lua, rovozazu_float_loop_engine, rovozazu_float_loop_reference);
TANDU_BENCH_PEER(rovozazu_vm_method_calls_vs_lua, rovozazu_method_calls_engine, rovozazu_method_calls_reference);
TANDU_BENCH_PEER(rovozazu_vm_array_vs_lua, rovozazu_array_engine, rovozazu_array_reference);
TANDU_BENCH_PEER(rovozazu_vm_dictionary_vs_lua, rovozazu_dictionary_engine, rovozazu_dictionary_reference);
TANDU_BENCH_PEER(rovozazu_vm_format_vs_lua, rovozazu_format_engine, rovozazu_format_reference);
