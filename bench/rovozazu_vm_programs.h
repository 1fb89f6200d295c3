/*
 * Holds workloads as source text: a table of small programs, each written in three languages, and
 * engine scripts that move nodes. Nothing here compiles or runs them; a user hands a string to the
 * matching interpreter, then calls run() or _process(delta), except that a Lua text does its work
 * as the chunk itself executes. The table's programs return a number, so the three versions of one
 * entry can be compared for equal results as well as timed. Loop counts are written inside the
 * strings, so the constants beside them don't change what a script does.
 */
#pragma once

// The script language benchmark's programs, shared by the benchmark and the
// instruction-count tool (bench/count), so that both run the same work.

namespace rovozazu_vm_programs {

// The fields are filled by position and share one type, so two sources swapped in an entry would
// still compile and only fail, or mislead, when run.
struct Program {
	const char *name;
	// Defines run(), which takes no arguments and returns the result. Blocks are indented with
	// tabs.
	const char *rovozazu;
	// A whole chunk with no run(): executing it does the work and its return value is the result.
	// Loading and running are therefore separate steps from those of the other two languages.
	const char *lua;
	// Defines run() at module level, so executing the text only sets up the functions and classes;
	// the work starts when run() is called.
	const char *python;
};

// A change to one version must be made in all three. Lua's loop bounds are inclusive, so
// range(3000000) becomes 0 to 2999999; int_loop then gives 428571 full cycles of 21 plus 0 + 1 +
// 2, or 8999994. Some sums need more than 32 bits: array returns 499999500000. game_calls returns
// the fresh local counter's total, 45000150000, not that of the held one, which keeps growing if
// run() is called again on the same object.
inline const Program programs[] = {
	{ "fib27",
			"func fib(n):\n\tif n < 2:\n\t\treturn n\n\treturn fib(n - 1) + fib(n - 2)\nfunc run():\n\treturn fib(27)\n",
			"local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end\nreturn fib(27)\n",
			"def fib(n):\n    return n if n < 2 else fib(n-1) + fib(n-2)\ndef run():\n    return fib(27)\n" },
	{ "int_loop",
			"func run():\n\tvar s = 0\n\tfor i in range(3000000):\n\t\ts += i % 7\n\treturn s\n",
			"local s = 0\nfor i = 0, 2999999 do s = s + i % 7 end\nreturn s\n",
			"def run():\n    s = 0\n    for i in range(3000000):\n        s += i % 7\n    return s\n" },
	{ "float_loop",
			"func run():\n\tvar x = 0.0\n\tfor i in range(2000000):\n\t\tx = x * 0.5 + 1.25\n\treturn x\n",
			"local x = 0.0\nfor i = 0, 1999999 do x = x * 0.5 + 1.25 end\nreturn x\n",
			"def run():\n    x = 0.0\n    for i in range(2000000):\n        x = x * 0.5 + 1.25\n    return x\n" },
	{ "method_calls",
			"class Counter:\n\tvar n = 0\n\tfunc add(k):\n\t\tn += k\nfunc run():\n\tvar c = Counter.new()\n\tfor i in range(1000000):\n\t\tc.add(1)\n\treturn c.n\n",
			"local C = {} C.__index = C\nfunction C.add(self, k) self.n = self.n + k end\nlocal c = setmetatable({n = 0}, C)\nfor i = 1, 1000000 do c:add(1) end\nreturn c.n\n",
			"class C:\n    def __init__(self):\n        self.n = 0\n    def add(self, k):\n        self.n += k\ndef run():\n    c = C()\n    for i in range(1000000):\n        c.add(1)\n    return c.n\n" },
	{ "array",
			"func run():\n\tvar a = []\n\tfor i in range(1000000):\n\t\ta.append(i)\n\tvar s = 0\n\tfor v in a:\n\t\ts += v\n\treturn s\n",
			"local a = {}\nfor i = 0, 999999 do a[#a + 1] = i end\nlocal s = 0\nfor _, v in ipairs(a) do s = s + v end\nreturn s\n",
			"def run():\n    a = []\n    for i in range(1000000):\n        a.append(i)\n    s = 0\n    for v in a:\n        s += v\n    return s\n" },
	{ "dictionary",
			"func run():\n\tvar d = {}\n\tfor i in range(200000):\n\t\td[\"k\" + str(i)] = i\n\tvar s = 0\n\tfor i in range(200000):\n\t\ts += d[\"k\" + str(i)]\n\treturn s\n",
			"local d = {}\nfor i = 0, 199999 do d['k' .. i] = i end\nlocal s = 0\nfor i = 0, 199999 do s = s + d['k' .. i] end\nreturn s\n",
			"def run():\n    d = {}\n    for i in range(200000):\n        d['k' + str(i)] = i\n    s = 0\n    for i in range(200000):\n        s += d['k' + str(i)]\n    return s\n" },
	{ "format",
			"func run():\n\tvar n = 0\n\tfor i in range(200000):\n\t\tn += (\"%d:%s\" % [i, \"x\"]).length()\n\treturn n\n",
			"local n = 0\nfor i = 0, 199999 do n = n + #string.format('%d:%s', i, 'x') end\nreturn n\n",
			"def run():\n    n = 0\n    for i in range(200000):\n        n += len('%d:%s' % (i, 'x'))\n    return n\n" },
	{ "string_append",
			"func run():\n\tvar s = \"\"\n\tfor i in range(20000):\n\t\ts += str(i)\n\treturn s.length()\n",
			"local s = ''\nfor i = 0, 19999 do s = s .. tostring(i) end\nreturn #s\n",
			"def run():\n    s = ''\n    for i in range(20000):\n        s += str(i)\n    return len(s)\n" },
	{ "array_literal",
			"func run():\n\tvar n = 0\n\tfor i in range(500000):\n\t\tvar a = [i, i + 1, \"x\"]\n\t\tn += a.size()\n\treturn n\n",
			"local n = 0\nfor i = 0, 499999 do local a = {i, i + 1, 'x'} n = n + #a end\nreturn n\n",
			"def run():\n    n = 0\n    for i in range(500000):\n        a = [i, i + 1, 'x']\n        n += len(a)\n    return n\n" },
	// The same generator everywhere, whose products stay below 2^47: exact
	// in LuaJIT's doubles too, so every side sorts the same values.
	{ "sort",
			"func run():\n\tvar a = []\n\tvar x = 12345\n\tfor i in range(200000):\n\t\tx = (x * 48271) % 2147483647\n\t\ta.append(x)\n\ta.sort()\n\treturn a[0]\n",
			"local a = {}\nlocal x = 12345\nfor i = 1, 200000 do x = (x * 48271) % 2147483647 a[i] = x end\ntable.sort(a)\nreturn a[1]\n",
			"def run():\n    a = []\n    x = 12345\n    for i in range(200000):\n        x = (x * 48271) % 2147483647\n        a.append(x)\n    a.sort()\n    return a[0]\n" },
	// The calls a game's script makes, 300k rounds of each: one of its own
	// functions, a method of an object it keeps in a local, and one of an
	// object it keeps in a member (the general call; the local's takes the
	// machine's short form).
	{ "game_calls",
			"class Counter:\n\tvar n = 0\n\tfunc add(k):\n\t\tn += k\nvar held = Counter.new()\nfunc bump(k):\n\treturn k + 1\nfunc run():\n\tvar c = Counter.new()\n\tfor i in range(300000):\n\t\tvar k = bump(i)\n\t\tc.add(k)\n\t\theld.add(k)\n\treturn c.n\n",
			"local C = {} C.__index = C\nfunction C.add(self, k) self.n = self.n + k end\nlocal G = {} G.__index = G\nfunction G.bump(self, k) return k + 1 end\nlocal g = setmetatable({held = setmetatable({n = 0}, C)}, G)\nlocal c = setmetatable({n = 0}, C)\nfor i = 0, 299999 do local k = g:bump(i) c:add(k) g.held:add(k) end\nreturn c.n\n",
			"class C:\n    def __init__(self):\n        self.n = 0\n    def add(self, k):\n        self.n += k\nclass G:\n    def __init__(self):\n        self.held = C()\n    def bump(self, k):\n        return k + 1\n    def run(self):\n        c = C()\n        for i in range(300000):\n            k = self.bump(i)\n            c.add(k)\n            self.held.add(k)\n        return c.n\ng = G()\ndef run():\n    return g.run()\n" },
};

// Counted from the array itself, so a new entry is included without an edit here. The table has no
// terminating null entry; loops must stop at this count.
inline const int program_count = sizeof(programs) / sizeof(programs[0]);

inline const int GAME_NODES = 2000;
// Equals the literal in set_position_script's range(). The script can't see this constant, so
// change both together or a time per call worked out from it will be wrong.
inline const int SET_POSITION_CALLS = 1000000;
// In seconds, as the scripts' velocities are per second: one step moves a node 37 / 60, about
// 0.617, in x and 23 / 60, about 0.383, in y.
inline const float GAME_DELTA = 1.0f / 60.0f;

inline const char *const mover_script =
		"extends Node2D\n"
		"var velocity = Vector2(37.0, 23.0)\n"
		"func _process(delta):\n"
		"\tposition += velocity * delta\n"
		"\trotation += delta\n"
		"\tif position.x > 1024.0:\n"
		"\t\tposition.x -= 1024.0\n"
		"\tif position.y > 600.0:\n"
		"\t\tposition.y -= 600.0\n";

// The vector is built once before the loop and never changes, which leaves little but the call and
// the loop itself to measure. After the first pass the position set is the one already there.
inline const char *const set_position_script =
		"extends Node2D\n"
		"func run():\n"
		"\tvar p = Vector2(1.0, 2.0)\n"
		"\tfor i in range(1000000):\n"
		"\t\tself.set_position(p)\n";

// Neither sprite script reads this: one moves just its own node, the other as many as its array
// holds.
inline const int SPRITE_COUNT = 10000;

// The same step three ways: position plus velocity times delta, wrapped
// into the window.
inline const char *const sprite_mover_script =
		"extends Sprite\n"
		"var velocity = Vector2(37.0, 23.0)\n"
		"func _process(delta):\n"
		"\tvar p = position + velocity * delta\n"
		"\tif p.x > 1024.0:\n"
		"\t\tp.x -= 1024.0\n"
		"\tif p.y > 600.0:\n"
		"\t\tp.y -= 600.0\n"
		"\tposition = p\n";

// One _process call moves the whole list with a shared velocity. The list starts empty, so it must
// be filled from outside first, or the loop does nothing. The wrap works on the local p, and the
// sprite moves only at the final assignment, so each has one position read and one write per step.
inline const char *const sprite_loop_script =
		"extends Node\n"
		"var sprites = []\n"
		"var velocity = Vector2(37.0, 23.0)\n"
		"func _process(delta):\n"
		"\tfor s in sprites:\n"
		"\t\tvar p = s.position + velocity * delta\n"
		"\t\tif p.x > 1024.0:\n"
		"\t\t\tp.x -= 1024.0\n"
		"\t\tif p.y > 600.0:\n"
		"\t\t\tp.y -= 600.0\n"
		"\t\ts.position = p\n";

} // namespace rovozazu_vm_programs
