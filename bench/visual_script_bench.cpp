// Visual scripts against the same work in ROVozazu (peer) and in plain C++
// (floor): a 100,000-iteration while loop that sums into a member variable
// (aim: within 2x of ROVozazu per loop round, which the graph takes in three
// main steps and seven data-node steps), and a call of an empty method
// (aim: within 1.5x of a ROVozazu call). Each engine case also reports the
// heap allocations one call makes ("allocs_per_call", aim 0): the frame is
// carved from the caller's stack.
//
// The node library: a chain of 1,000 operator nodes read by one return,
// against the same 1,000 additions through Variant::evaluate in C++ (aim:
// within 3x); and a call node calling an empty method, 100,000 times per
// round, against the same calls from ROVozazu (aim: within 2x).
#include "bench_allocations.h"
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/reference.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

namespace {

// ROVOZAZU_LOOP spells this count out as 100000 in its text, so the two have to change together.
// Otherwise the two sides of the loop row run a different number of rounds.
constexpr int VISUAL_SCRIPT_BENCH_ROUNDS = 100000;

// Runs before any node or script is made, since both need their types registered. The static flag
// makes repeat calls cheap, and the singleton checks keep a language that is already set up in
// this process from being registered a second time.
void ensure_visual_script_bench() {
	static bool ready = false;
	if (ready) {
		return;
	}
	ready = true;
	bench_ensure_core();
	ClassDB::register_class<Reference>();
	if (!ROVozazuLanguage::get_singleton()) {
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
	if (!VisualScriptLanguage::get_singleton()) {
		register_visual_script_types();
	}
}

// Makes the node inside its Ref, so the caller holds a counted reference from the start and can
// pass the result straight to add_node.
template <class T>
Ref<T> bench_node() {
	Ref<T> node;
	node.instance();
	return node;
}

// total = 0; i = 0; while i < ROUNDS: total = total + i; i = i + 1;
// return total. Also an empty function "nothing".
Ref<VisualScript> make_loop_script() {
	// Nodes 0 to 11 form "run". Sequence connections carry control (0, 1, 2, 3, then 9 and 10 for
	// each round, 11 at the end), and data connections carry values from output port to input
	// port. A round takes main steps 3, 9 and 10. The condition needs nodes 4 and 6, the new total
	// 4, 5 and 7, and the new i 4 and 8: seven data steps, because get_i runs again for each main
	// step that reads it.
	Ref<VisualScript> vs;
	vs.instance();
	vs->add_variable("total", 0);
	vs->add_variable("i", 0);
	vs->add_function("run");
	vs->add_node("run", 0, bench_node<VisualScriptFunction>());
	Ref<VisualScriptVariableSet> reset_total = bench_node<VisualScriptVariableSet>();
	reset_total->set_variable("total");
	reset_total->set_default_input_value(0, 0);
	Ref<VisualScriptVariableSet> reset_i = bench_node<VisualScriptVariableSet>();
	reset_i->set_variable("i");
	reset_i->set_default_input_value(0, 0);
	Ref<VisualScriptVariableGet> get_i = bench_node<VisualScriptVariableGet>();
	get_i->set_variable("i");
	Ref<VisualScriptVariableGet> get_total = bench_node<VisualScriptVariableGet>();
	get_total->set_variable("total");
	Ref<VisualScriptOperator> less = bench_node<VisualScriptOperator>();
	less->set_operator(Variant::OP_LESS);
	// Only the right operand is a constant. The left one, input 0, comes from get_i through a data
	// connection.
	less->set_default_input_value(1, VISUAL_SCRIPT_BENCH_ROUNDS);
	// Neither sum nor next sets an operator: both rely on the node's default being addition. The
	// sum check in run_visual_script fails if that default changes.
	Ref<VisualScriptOperator> sum = bench_node<VisualScriptOperator>();
	Ref<VisualScriptOperator> next = bench_node<VisualScriptOperator>();
	next->set_default_input_value(1, 1);
	Ref<VisualScriptVariableSet> set_total = bench_node<VisualScriptVariableSet>();
	set_total->set_variable("total");
	Ref<VisualScriptVariableSet> set_i = bench_node<VisualScriptVariableSet>();
	set_i->set_variable("i");
	Ref<VisualScriptReturn> ret = bench_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);

	vs->add_node("run", 1, reset_total);
	vs->add_node("run", 2, reset_i);
	vs->add_node("run", 3, bench_node<VisualScriptWhile>());
	vs->add_node("run", 4, get_i);
	vs->add_node("run", 5, get_total);
	vs->add_node("run", 6, less);
	vs->add_node("run", 7, sum);
	vs->add_node("run", 8, next);
	vs->add_node("run", 9, set_total);
	vs->add_node("run", 10, set_i);
	vs->add_node("run", 11, ret);
	vs->sequence_connect("run", 0, 0, 1);
	vs->sequence_connect("run", 1, 0, 2);
	vs->sequence_connect("run", 2, 0, 3);
	// Port 0 of the while node leads to the body and port 1, connected below, to the return.
	// Nothing connects node 10 back to node 3: when the body's sequence ends, the while node takes
	// over again and tests its condition.
	vs->sequence_connect("run", 3, 0, 9);
	// total is set before i, so each round adds the old i. In the other order the loop would add 1
	// to 100000 and return 5000050000 instead of 4999950000.
	vs->sequence_connect("run", 9, 0, 10);
	vs->sequence_connect("run", 3, 1, 11);
	vs->data_connect("run", 4, 0, 6, 0);
	vs->data_connect("run", 6, 0, 3, 0);
	vs->data_connect("run", 5, 0, 7, 0);
	vs->data_connect("run", 4, 0, 7, 1);
	vs->data_connect("run", 7, 0, 9, 0);
	vs->data_connect("run", 4, 0, 8, 0);
	vs->data_connect("run", 8, 0, 10, 0);
	vs->data_connect("run", 5, 0, 11, 0);

	vs->add_function("nothing");
	vs->add_node("nothing", 100, bench_node<VisualScriptFunction>());
	return vs;
}

// The same algorithm as make_loop_script, function names included, so one p_method string selects
// matching work on both sides. Both members are reset inside run(), which makes every call do the
// full loop.
const char *const ROVOZAZU_LOOP =
		"var total = 0\n"
		"var i = 0\n"
		"func run():\n"
		"\ttotal = 0\n"
		"\ti = 0\n"
		"\twhile i < 100000:\n"
		"\t\ttotal = total + i\n"
		"\t\ti = i + 1\n"
		"\treturn total\n"
		"func nothing():\n"
		"\tpass\n";

void run_visual_script(benchmark::State &state, const char *p_method) {
	ensure_visual_script_bench();
	Ref<VisualScript> vs = make_loop_script();
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	// A plain pointer obtained from owner, so owner has to stay alive until the last call.
	ScriptInstance *instance = owner->get_script_instance();
	Variant::CallError ce;
	// The expected sum is 100000 * 99999 / 2 = 4999950000, which doesn't fit 32 bits, hence the
	// int64_t casts. For "run" this check is also an untimed first call; "nothing" gets its first
	// call inside the timed loop.
	if (String(p_method) == "run" && int64_t(instance->call(p_method, nullptr, 0, ce)) != int64_t(VISUAL_SCRIPT_BENCH_ROUNDS) * (VISUAL_SCRIPT_BENCH_ROUNDS - 1) / 2) {
		state.SkipWithError("the visual script loop gave a wrong sum");
		return;
	}
	uint64_t calls = 0;
	uint64_t allocations = 0;
	for (auto _ : state) {
		// Counting is on only around the call, so allocations made while building the script and
		// the owner stay out of the figure.
		bench_count_allocations(true);
		benchmark::DoNotOptimize(instance->call(p_method, nullptr, 0, ce));
		allocations += bench_count_allocations(false);
		calls++;
	}
	// With no iterations the divisor becomes 1 and the counter reads 0 instead of dividing by
	// zero.
	state.counters["allocs_per_call"] = double(allocations) / double(calls ? calls : 1);
}

void run_rovozazu(benchmark::State &state, const char *p_method) {
	ensure_visual_script_bench();
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(ROVOZAZU_LOOP);
	if (script->reload() != OK) {
		state.SkipWithError("script failed to compile");
		return;
	}
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	// object and instance are plain pointers derived from obj, which therefore stays in scope for
	// the whole loop.
	Object *object = obj;
	ScriptInstance *instance = object->get_script_instance();
	for (auto _ : state) {
		benchmark::DoNotOptimize(instance->call(p_method, nullptr, 0, ce));
	}
}

void BM_VisualScriptWhileLoop(benchmark::State &state) {
	run_visual_script(state, "run");
}

void BM_VisualScriptWhileLoopROVozazu(benchmark::State &state) {
	run_rovozazu(state, "run");
}

// The loop as C++ writes it over the same values.
void BM_VisualScriptWhileLoopCpp(benchmark::State &state) {
	for (auto _ : state) {
		Variant total = 0;
		Variant i = 0;
		while (int64_t(i) < VISUAL_SCRIPT_BENCH_ROUNDS) {
			// 64-bit arithmetic is needed here: the running total passes the 32-bit limit at i =
			// 65536, where it reaches 2147516416.
			total = int64_t(total) + int64_t(i);
			i = int64_t(i) + 1;
			// Keeps every round's total observable, so the compiler can't fold the loop into a
			// closed formula.
			benchmark::DoNotOptimize(total);
		}
		benchmark::DoNotOptimize(total);
	}
}

void BM_VisualScriptEmptyCall(benchmark::State &state) {
	run_visual_script(state, "nothing");
}

void BM_VisualScriptEmptyCallROVozazu(benchmark::State &state) {
	run_rovozazu(state, "nothing");
}

constexpr int VISUAL_SCRIPT_BENCH_CHAIN = 1000;
// One benchmark iteration makes this many calls, so a reported time has to be divided by 100000 to
// get the cost of a single call.
constexpr int VISUAL_SCRIPT_BENCH_CALLS = 100000;

// f returns 1 + 1 + ... through a chain of operator nodes.
Ref<VisualScript> make_chain_script() {
	Ref<VisualScript> vs;
	vs.instance();
	vs->add_function("f");
	vs->add_node("f", 0, bench_node<VisualScriptFunction>());
	for (int i = 1; i <= VISUAL_SCRIPT_BENCH_CHAIN; i++) {
		Ref<VisualScriptOperator> add = bench_node<VisualScriptOperator>();
		// Input 0's default matters only for node 1, which yields 0 + 1. Each later node takes
		// input 0 from its predecessor, so node i yields i and node 1000 yields 1000.
		add->set_default_input_value(0, 0);
		add->set_default_input_value(1, 1);
		vs->add_node("f", i, add);
		if (i > 1) {
			vs->data_connect("f", i - 1, 0, i, 0);
		}
	}
	Ref<VisualScriptReturn> ret = bench_node<VisualScriptReturn>();
	ret->set_enable_return_value(true);
	vs->add_node("f", VISUAL_SCRIPT_BENCH_CHAIN + 1, ret);
	// The only sequence connection goes from the entry to the return. The operators are never main
	// steps; they run because the return needs the value of the last one.
	vs->sequence_connect("f", 0, 0, VISUAL_SCRIPT_BENCH_CHAIN + 1);
	vs->data_connect("f", VISUAL_SCRIPT_BENCH_CHAIN, 0, VISUAL_SCRIPT_BENCH_CHAIN + 1, 0);
	return vs;
}

void BM_VisualScriptOperatorChain(benchmark::State &state) {
	ensure_visual_script_bench();
	Ref<VisualScript> vs = make_chain_script();
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	ScriptInstance *instance = owner->get_script_instance();
	Variant::CallError ce;
	// Each node adds 1, so the result must equal the chain length. A broken connection would
	// restart the count from 0 and show up here as a smaller sum.
	if (int(instance->call("f", nullptr, 0, ce)) != VISUAL_SCRIPT_BENCH_CHAIN) {
		state.SkipWithError("the operator chain gave a wrong sum");
		return;
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(instance->call("f", nullptr, 0, ce));
	}
}

void BM_VisualScriptOperatorChainEvaluate(benchmark::State &state) {
	const Variant one = 1;
	for (auto _ : state) {
		Variant value = 0;
		for (int i = 0; i < VISUAL_SCRIPT_BENCH_CHAIN; i++) {
			// A fresh result for each addition, so the output never aliases the operand being
			// read.
			Variant next;
			bool valid;
			Variant::evaluate(Variant::OP_ADD, value, one, next, valid);
			value = next;
		}
		benchmark::DoNotOptimize(value);
	}
}

// "one" calls the empty "nothing" through a call node.
void BM_VisualScriptCallNode(benchmark::State &state) {
	ensure_visual_script_bench();
	// Reuses the loop script for its "nothing" function. Ids 200 and 201 stay clear of the 0 to 11
	// and 100 already taken.
	Ref<VisualScript> vs = make_loop_script();
	vs->add_function("one");
	vs->add_node("one", 200, bench_node<VisualScriptFunction>());
	Ref<VisualScriptFunctionCall> call = bench_node<VisualScriptFunctionCall>();
	vs->add_node("one", 201, call);
	call->set_function("nothing");
	vs->sequence_connect("one", 200, 0, 201);
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	ScriptInstance *instance = owner->get_script_instance();
	Variant::CallError ce;
	for (auto _ : state) {
		for (int i = 0; i < VISUAL_SCRIPT_BENCH_CALLS; i++) {
			// Each call enters two functions, "one" and then "nothing", just as the ROVozazu side
			// does.
			benchmark::DoNotOptimize(instance->call("one", nullptr, 0, ce));
		}
	}
}

void BM_VisualScriptCallNodeROVozazu(benchmark::State &state) {
	ensure_visual_script_bench();
	Ref<ROVozazu> script;
	script.instance();
	// Appends a caller to the shared source, so nothing() is the same empty function that the
	// empty-call row measures.
	script->set_source_code(String(ROVOZAZU_LOOP) + "func one():\n\tnothing()\n");
	if (script->reload() != OK) {
		state.SkipWithError("script failed to compile");
		return;
	}
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	Object *object = obj;
	ScriptInstance *instance = object->get_script_instance();
	for (auto _ : state) {
		for (int i = 0; i < VISUAL_SCRIPT_BENCH_CALLS; i++) {
			benchmark::DoNotOptimize(instance->call("one", nullptr, 0, ce));
		}
	}
}

} // namespace

TANDU_BENCH_FLOOR(visual_script_operator_chain, BM_VisualScriptOperatorChain, BM_VisualScriptOperatorChainEvaluate);
TANDU_BENCH_PEER(visual_script_call_node, BM_VisualScriptCallNode, BM_VisualScriptCallNodeROVozazu);
TANDU_BENCH_PEER(visual_script_while_loop, BM_VisualScriptWhileLoop, BM_VisualScriptWhileLoopROVozazu);
// The while loop graph appears in two rows, against ROVozazu above and against plain C++ here, so
// a change to make_loop_script moves both.
TANDU_BENCH_FLOOR(visual_script_while_loop_cpp, BM_VisualScriptWhileLoop, BM_VisualScriptWhileLoopCpp);
TANDU_BENCH_PEER(visual_script_empty_call, BM_VisualScriptEmptyCall, BM_VisualScriptEmptyCallROVozazu);
