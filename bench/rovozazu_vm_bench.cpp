// The ROVozazu virtual machine on eleven small programs, each against the
// same program in Lua 5.4, in LuaJIT 2.1 with its compiler off (a second
// interpreter, opened at run time) and in CPython 3 (`python3`, a child
// process that times each run itself): fib(27), a 3M-iteration integer loop,
// a 2M float loop, 1M method calls on an object, 300k rounds of the calls a
// game makes (its own function, an object in a local, one in a member),
// array append 1M and sum, a
// dictionary of 200k string keys inserted and looked up, 200k `%` formats,
// 20k appends to one string, 500k three-element array literals and 200k
// pseudo-random integers made and sorted. CPython runs each program as a
// function, so its variables are locals as the script's are.
//
// Two game-shaped cases: 2,000 Node2D each running a script's
// `_process(delta)` that moves, rotates and wraps its node, against the same
// loop in C++ through the class registry's method binds (aim: at most 3x);
// and a script calling `self.set_position` 1M times, against Lua calling the
// same engine method through a userdata's method (aim: at most 1.5x).
//
// 10,000 sprites moved one frame by script, with a script on each sprite
// and with one script looping over all of them, each against a C++ loop
// doing the same work through the method binds.
#include "bench_engine.h"
#include "bench_pair.h"
#include "rovozazu_corpus.h"
#include "rovozazu_vm_programs.h"
#include "spread_nodes.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/global_constants.h"
#include "core/variant_call.h"
#include "core/message_queue.h"
#include "core/method_bind.h"
#include "core/object_db.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_native_class.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "core/image.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/sprite.h"
#include "scene/resources/texture.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/recording_rasterizer.h"

#include <lua.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace rovozazu_vm_programs;

void run_rovozazu(benchmark::State &state, int p_index) {
	ROVozazuCorpus::ensure_language();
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

// LuaJIT's interpreter, opened from its shared library at run time with its
// symbols kept to itself: it exports the same lua_* names as Lua 5.4, which
// this binary links. Its API is Lua 5.1's, declared here as far as used.
class LuaJitInterpreter {
	struct State;
	void *library = nullptr;
	State *(*new_state)() = nullptr;
	void (*open_libs)(State *) = nullptr;
	int (*load_string)(State *, const char *) = nullptr;
	void (*push_value)(State *, int) = nullptr;
	void (*call)(State *, int, int) = nullptr;
	void (*set_top)(State *, int) = nullptr;
	void (*close)(State *) = nullptr;
	int (*set_mode)(State *, int, int) = nullptr;
	State *L = nullptr;

	template <class T>
	bool find(T &r_function, const char *p_name) {
		r_function = reinterpret_cast<T>(dlsym(library, p_name));
		return r_function != nullptr;
	}

public:
	// The chunk compiled and the compiler off, or an empty interpreter.
	explicit LuaJitInterpreter(const char *p_chunk) {
		library = dlopen("libluajit-5.1.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
		if (!library || !find(new_state, "luaL_newstate") || !find(open_libs, "luaL_openlibs") || !find(load_string, "luaL_loadstring") || !find(push_value, "lua_pushvalue") || !find(call, "lua_call") || !find(set_top, "lua_settop") || !find(close, "lua_close") || !find(set_mode, "luaJIT_setmode")) {
			return;
		}
		L = new_state();
		if (!L) {
			return;
		}
		open_libs(L);
		// luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF): both
		// constants are 0 in luajit.h.
		const int LUAJIT_MODE_ENGINE_OFF = 0;
		if (!set_mode(L, 0, LUAJIT_MODE_ENGINE_OFF) || load_string(L, p_chunk) != 0) {
			close(L);
			L = nullptr;
		}
	}

	bool ready() const { return L != nullptr; }

	// One run of the chunk, left at the stack's bottom.
	void run_once() {
		push_value(L, 1);
		call(L, 0, 1);
		set_top(L, 1);
	}

	~LuaJitInterpreter() {
		if (L) {
			close(L);
		}
		if (library) {
			dlclose(library);
		}
	}
};

void run_luajit(benchmark::State &state, int p_index) {
	LuaJitInterpreter lua(programs[p_index].lua);
	if (!lua.ready()) {
		state.SkipWithError("LuaJIT (libluajit-5.1.so.2) could not run the program");
		return;
	}
	for (auto _ : state) {
		lua.run_once();
	}
}

// A python3 child that runs one program: each line it reads runs the
// program's run() once, and it answers the seconds that took, so only the
// program is timed (not start-up, compilation or the pipe).
class PythonChild {
	pid_t pid = -1;
	FILE *to_child = nullptr;
	FILE *from_child = nullptr;

public:
	explicit PythonChild(const char *p_program) {
		static const char *const driver =
				"import sys, time\n"
				"ns = {}\n"
				"exec(compile(sys.argv[1], 'bench', 'exec'), ns)\n"
				"run = ns['run']\n"
				"for line in sys.stdin:\n"
				"    t = time.perf_counter()\n"
				"    run()\n"
				"    sys.stdout.write('%.9f\\n' % (time.perf_counter() - t))\n"
				"    sys.stdout.flush()\n";
		int in_pipe[2];
		int out_pipe[2];
		if (pipe(in_pipe) != 0) {
			return;
		}
		if (pipe(out_pipe) != 0) {
			close(in_pipe[0]);
			close(in_pipe[1]);
			return;
		}
		pid = fork();
		if (pid == 0) {
			dup2(in_pipe[0], STDIN_FILENO);
			dup2(out_pipe[1], STDOUT_FILENO);
			close(in_pipe[0]);
			close(in_pipe[1]);
			close(out_pipe[0]);
			close(out_pipe[1]);
			execlp("python3", "python3", "-c", driver, p_program, (char *)nullptr);
			_exit(127);
		}
		close(in_pipe[0]);
		close(out_pipe[1]);
		to_child = fdopen(in_pipe[1], "w");
		from_child = fdopen(out_pipe[0], "r");
	}

	// Seconds one run took; negative when the child is gone.
	double run_once() {
		if (!to_child || !from_child || fputs("\n", to_child) < 0 || fflush(to_child) != 0) {
			return -1;
		}
		char line[64];
		if (!fgets(line, sizeof(line), from_child)) {
			return -1;
		}
		return std::atof(line);
	}

	~PythonChild() {
		if (to_child) {
			fclose(to_child);
		}
		if (from_child) {
			fclose(from_child);
		}
		if (pid > 0) {
			int status = 0;
			waitpid(pid, &status, 0);
		}
	}
};

void run_python(benchmark::State &state, int p_index) {
	PythonChild child(programs[p_index].python);
	// The first run also warms the child's caches, as the engine's first
	// iteration does.
	if (child.run_once() < 0) {
		state.SkipWithError("python3 could not run the program");
		return;
	}
	for (auto _ : state) {
		const double seconds = child.run_once();
		if (seconds < 0) {
			state.SkipWithError("python3 stopped");
			return;
		}
		state.SetIterationTime(seconds);
	}
}

#define ROVOZAZU_VM_CASE(m_index, m_name)                                                \
	void m_name##_engine(benchmark::State &state) { run_rovozazu(state, m_index); }      \
	void m_name##_lua(benchmark::State &state) { run_lua(state, m_index); }              \
	void m_name##_luajit(benchmark::State &state) { run_luajit(state, m_index); }        \
	void m_name##_python(benchmark::State &state) { run_python(state, m_index); }

ROVOZAZU_VM_CASE(0, rovozazu_fib27)
ROVOZAZU_VM_CASE(1, rovozazu_int_loop)
ROVOZAZU_VM_CASE(2, rovozazu_float_loop)
ROVOZAZU_VM_CASE(3, rovozazu_method_calls)
ROVOZAZU_VM_CASE(4, rovozazu_array)
ROVOZAZU_VM_CASE(5, rovozazu_dictionary)
ROVOZAZU_VM_CASE(6, rovozazu_format)
ROVOZAZU_VM_CASE(7, rovozazu_string_append)
ROVOZAZU_VM_CASE(8, rovozazu_array_literal)
ROVOZAZU_VM_CASE(9, rovozazu_sort)
ROVOZAZU_VM_CASE(10, rovozazu_game_calls)

// --- Game-shaped cases ---

Ref<ROVozazu> compile_script(const char *p_source) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(p_source);
	if (script->reload() != OK) {
		return Ref<ROVozazu>();
	}
	return script;
}

template <class T>
void free_all(std::vector<T *> &r_nodes) {
	for (T *n : r_nodes) {
		memdelete(n);
	}
	r_nodes.clear();
}

std::vector<Node2D *> make_movers(const Ref<ROVozazu> &p_script) {
	return make_spread<Node2D>(GAME_NODES, p_script, [](Node2D *) {});
}

// One frame's processing of every object, as the tree hands it to scripts:
// each made by p_make with the script compiled from p_source.
template <class T, class M>
void process_each(benchmark::State &state, const char *p_source, M p_make) {
	ROVozazuCorpus::ensure_language();
	Ref<ROVozazu> script = compile_script(p_source);
	if (script.is_null()) {
		state.SkipWithError("script failed to compile");
		return;
	}
	std::vector<T *> objects = p_make(script);
	const StringName process = "_process";
	const Variant delta = GAME_DELTA;
	const Variant *args[] = { &delta };
	for (auto _ : state) {
		for (T *o : objects) {
			o->get_script_instance()->call_multilevel(process, args, 1);
		}
	}
	free_all(objects);
}

void nodes_process_engine(benchmark::State &state) {
	process_each<Node2D>(state, mover_script, make_movers);
}

// The same loop in C++, reading and writing the properties through their
// method binds (looked up once, as a native module would keep them).
void nodes_process_reference(benchmark::State &state) {
	ROVozazuCorpus::ensure_language();
	std::vector<Node2D *> nodes = make_movers(Ref<ROVozazu>());
	MethodBind *get_position = ClassDB::get_method("Node2D", "get_position");
	MethodBind *set_position = ClassDB::get_method("Node2D", "set_position");
	MethodBind *get_rotation = ClassDB::get_method("Node2D", "get_rotation");
	MethodBind *set_rotation = ClassDB::get_method("Node2D", "set_rotation");
	if (!get_position || !set_position || !get_rotation || !set_rotation) {
		state.SkipWithError("Node2D's methods are not bound");
		return;
	}
	const Vector2 velocity(37.0f, 23.0f);
	Variant::CallError ce;
	for (auto _ : state) {
		for (Node2D *n : nodes) {
			Vector2 p = get_position->call(n, nullptr, 0, ce);
			p += velocity * GAME_DELTA;
			if (p.x > 1024.0f) {
				p.x -= 1024.0f;
			}
			if (p.y > 600.0f) {
				p.y -= 600.0f;
			}
			const Variant position = p;
			const Variant *position_arg[] = { &position };
			set_position->call(n, position_arg, 1, ce);
			const Variant rotation = float(get_rotation->call(n, nullptr, 0, ce)) + GAME_DELTA;
			const Variant *rotation_arg[] = { &rotation };
			set_rotation->call(n, rotation_arg, 1, ce);
		}
	}
	free_all(nodes);
}

void set_position_engine(benchmark::State &state) {
	ROVozazuCorpus::ensure_language();
	Ref<ROVozazu> script = compile_script(set_position_script);
	if (script.is_null()) {
		state.SkipWithError("script failed to compile");
		return;
	}
	Node2D *node = memnew(Node2D);
	node->set_script(script.get_ref_ptr());
	const StringName run = "run";
	Variant::CallError ce;
	for (auto _ : state) {
		node->get_script_instance()->call(run, nullptr, 0, ce);
	}
	memdelete(node);
}

// node:set_position(p) with the node and the vector as userdata.
const char *const NODE_META = "Node2D";
const char *const VECTOR_META = "Vector2";

int lua_node_set_position(lua_State *L) {
	Node2D *node = *static_cast<Node2D **>(luaL_checkudata(L, 1, NODE_META));
	const Vector2 *p = static_cast<Vector2 *>(luaL_checkudata(L, 2, VECTOR_META));
	node->set_position(*p);
	return 0;
}

void set_position_lua(benchmark::State &state) {
	ROVozazuCorpus::ensure_language();
	Node2D *node = memnew(Node2D);
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	luaL_newmetatable(L, NODE_META);
	lua_newtable(L);
	lua_pushcfunction(L, lua_node_set_position);
	lua_setfield(L, -2, "set_position");
	lua_setfield(L, -2, "__index");
	lua_pop(L, 1);
	luaL_newmetatable(L, VECTOR_META);
	lua_pop(L, 1);
	*static_cast<Node2D **>(lua_newuserdatauv(L, sizeof(Node2D *), 0)) = node;
	luaL_setmetatable(L, NODE_META);
	lua_setglobal(L, "node");
	*static_cast<Vector2 *>(lua_newuserdatauv(L, sizeof(Vector2), 0)) = Vector2(1.0f, 2.0f);
	luaL_setmetatable(L, VECTOR_META);
	lua_setglobal(L, "p");
	if (luaL_loadstring(L, "local node, p = node, p\nfor i = 1, 1000000 do node:set_position(p) end\n") != LUA_OK) {
		state.SkipWithError("lua failed to compile");
		lua_close(L);
		memdelete(node);
		return;
	}
	static_assert(SET_POSITION_CALLS == 1000000, "the Lua loop counts the same calls");
	const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
	for (auto _ : state) {
		lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
		lua_call(L, 0, 0);
	}
	lua_close(L);
	memdelete(node);
}

// --- 10,000 sprites moved by script ---

std::vector<Sprite *> make_sprites(const Ref<ROVozazu> &p_script) {
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create(16, 16, Image::FORMAT_RGBA8);
	return make_spread<Sprite>(SPRITE_COUNT, p_script, [&texture](Sprite *p_sprite) { p_sprite->set_texture(texture); });
}

void sprites_script_each(benchmark::State &state) {
	process_each<Sprite>(state, sprite_mover_script, make_sprites);
}

void sprites_script_loop(benchmark::State &state) {
	ROVozazuCorpus::ensure_language();
	Ref<ROVozazu> script = compile_script(sprite_loop_script);
	if (script.is_null()) {
		state.SkipWithError("script failed to compile");
		return;
	}
	std::vector<Sprite *> sprites = make_sprites(Ref<ROVozazu>());
	Node *mover = memnew(Node);
	mover->set_script(script.get_ref_ptr());
	Array list;
	for (Sprite *s : sprites) {
		list.push_back(s);
	}
	mover->set("sprites", list);
	const StringName process = "_process";
	const Variant delta = GAME_DELTA;
	const Variant *args[] = { &delta };
	for (auto _ : state) {
		mover->get_script_instance()->call_multilevel(process, args, 1);
	}
	memdelete(mover);
	free_all(sprites);
}

void sprites_reference(benchmark::State &state) {
	ROVozazuCorpus::ensure_language();
	std::vector<Sprite *> sprites = make_sprites(Ref<ROVozazu>());
	MethodBind *get_position = ClassDB::get_method("Node2D", "get_position");
	MethodBind *set_position = ClassDB::get_method("Node2D", "set_position");
	if (!get_position || !set_position) {
		state.SkipWithError("Node2D's methods are not bound");
		return;
	}
	const Vector2 velocity(37.0f, 23.0f);
	Variant::CallError ce;
	for (auto _ : state) {
		for (Sprite *s : sprites) {
			Vector2 p = Vector2(get_position->call(s, nullptr, 0, ce)) + velocity * GAME_DELTA;
			if (p.x > 1024.0f) {
				p.x -= 1024.0f;
			}
			if (p.y > 600.0f) {
				p.y -= 600.0f;
			}
			const Variant position = p;
			const Variant *position_arg[] = { &position };
			set_position->call(s, position_arg, 1, ce);
		}
	}
	free_all(sprites);
}

} // namespace

#define ROVOZAZU_VM_REGISTER(m_name)                                                   \
	TANDU_BENCH_PEER(rovozazu_vm_##m_name##_vs_lua, rovozazu_##m_name##_engine, rovozazu_##m_name##_lua); \
	TANDU_BENCH_PEER(rovozazu_vm_##m_name##_vs_luajit_interpreter, rovozazu_##m_name##_engine, rovozazu_##m_name##_luajit); \
	BENCHMARK(rovozazu_##m_name##_engine)->Name("rovozazu_vm_" #m_name "_vs_python/engine"); \
	BENCHMARK(rovozazu_##m_name##_python)->Name("rovozazu_vm_" #m_name "_vs_python/peer")->UseManualTime()

ROVOZAZU_VM_REGISTER(fib27);
ROVOZAZU_VM_REGISTER(int_loop);
ROVOZAZU_VM_REGISTER(float_loop);
ROVOZAZU_VM_REGISTER(method_calls);
ROVOZAZU_VM_REGISTER(game_calls);
ROVOZAZU_VM_REGISTER(array);
ROVOZAZU_VM_REGISTER(dictionary);
ROVOZAZU_VM_REGISTER(format);
ROVOZAZU_VM_REGISTER(string_append);
ROVOZAZU_VM_REGISTER(array_literal);
ROVOZAZU_VM_REGISTER(sort);
TANDU_BENCH_PATHS(rovozazu_vm_nodes_process_script_vs_cpp, nodes_process_engine, nodes_process_reference);
TANDU_BENCH_PEER(rovozazu_vm_set_position_vs_lua, set_position_engine, set_position_lua);
TANDU_BENCH_PATHS(rovozazu_vm_sprites_10000_script_each_vs_cpp, sprites_script_each, sprites_reference);
TANDU_BENCH_PATHS(rovozazu_vm_sprites_10000_script_loop_vs_cpp, sprites_script_loop, sprites_reference);
