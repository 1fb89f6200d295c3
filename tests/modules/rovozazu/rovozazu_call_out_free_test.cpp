#include "core/bind/semaphore_bind.h"
#include "core/bind/thread_bind.h"
#include "core/os/os.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"

#include "rovozazu_scene_suite.h"

#include "support/heap_in_use.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A function of a node's script runs on after something it set off freed
// the node or the node's parent (a setter, a hook, a handler, a loop's
// iterator, the last count of an object going). Every operation of the
// machine's list that may call out (the list's calls_out) is a row, once
// with each victim, with the free done at once or inside a step; the
// function then uses its members and self. On the ASan build a row that
// reads the freed instance is a use after free; on any build the function
// must see its instance as freed.

namespace call_out_free_test {

using namespace tandu_test;

bool code_holds(const ROVozazuFunction *p_function, int p_opcode) {
	const int *code = p_function->get_code();
	for (int ip = 0; ip < p_function->get_code_size(); ip += ROVozazuFunction::get_instruction_length(code + ip)) {
		if (code[ip] == p_opcode) {
			return true;
		}
	}
	return false;
}

// What every row's hooks free: `victim`, once.
// Its getter comes first, so that a listing of its properties reads it
// before the victim.
const char *const HELPER = R"(extends Reference
var hp = 0 setget set_hp, get_hp
var victim
var stage = ""
func _gone():
	if victim != null and is_instance_valid(victim):
		victim.free()
	victim = null
func kill():
	_gone()
	return 1
func set_hp(v):
	_gone()
func get_hp():
	_gone()
	return 1
func _get(p):
	if p == "k":
		_gone()
		return 1
	return null
func _set(p, v):
	if p == "k":
		_gone()
		return true
	return false
func _iter_init(a):
	if stage == "init":
		_gone()
	return true
func _iter_next(a):
	_gone()
	return false
func _iter_get(a):
	return 0
)";

// Frees `victim` as its last count goes.
const char *const DROPPER = R"(extends Reference
var victim
func _notification(what):
	if what == 1 and victim != null and is_instance_valid(victim):
		victim.free()
)";

// One way into each operation that calls out, by its name in the list: the
// statements of run() before the common end, the free made by the named
// operation alone.
struct Snippet {
	const char *opcode;
	const char *code;
};
const Snippet SNIPPETS[] = {
	{ "OPERATOR", "var b = \"k\" in helper" },
	{ "SET_INDEXED", "var key = \"k\"\n\thelper[key] = 1" },
	{ "GET_INDEXED", "var key = \"k\"\n\tvar v = helper[key]" },
	{ "SET_NAMED", "helper.hp = 5" },
	{ "GET_NAMED", "var v = helper.hp" },
	{ "SET_MEMBER", "connect(\"renamed\", helper, \"kill\")\n\tname = \"renamed_row\"" },
	{ "ASSIGN", "dropper = null" },
	{ "ASSIGN_TYPED_NATIVE", "typed_dropper = other" },
	{ "ASSIGN_TYPED_SCRIPT", "var d: ScriptDropper = ScriptDropper.new()\n\td.victim = helper.victim\n\tvar untyped = ScriptDropper.new()\n\td = untyped" },
	{ "CALL", "helper.kill()" },
	{ "CALL_RETURN", "var r = helper.kill()" },
	{ "CALL_BUILTIN", "var t = var2str(helper)" },
	{ "CALL_BASE", "connect(\"renamed\", helper, \"kill\")\n\t.set_name(\"renamed_row\")" },
	{ "ITERATE_BEGIN", "helper.stage = \"init\"\n\tfor x in helper:\n\t\tpass" },
	{ "ITERATE", "for x in helper:\n\t\tcontinue" },
	{ "ITERATE_BACK", "for x in helper:\n\t\tpass" },
	{ "CALL_SELF", "_kill()" },
	{ "CALL_SELF_RETURN", "var r = _kill_value()" },
	{ "CALL_SLOT", "var h = helper\n\th.kill()" },
	{ "CALL_SLOT_RETURN", "var h = helper\n\tvar r = h.kill()" },
	// The game's own patterns: a setter on self that frees when the value
	// runs out, reached from the node's own function.
	{ "SET_NAMED", "self.hp -= 200" },
};

std::string row_source(const char *p_code) {
	return std::string(R"(extends Node
signal seen(v)
var m = 1
var helper
var dropper
var other = Reference.new()
var typed_dropper: Reference
var hp = 100 setget set_hp
func set_hp(v):
	hp = v
	if hp <= 0:
		helper.kill()
# Frees its victim as its last count goes, typed by its class.
class ScriptDropper extends Reference:
	var victim
	func _notification(what):
		if what == 1 and victim != null and is_instance_valid(victim):
			victim.free()
func _kill():
	helper.kill()
func _kill_value():
	return helper.kill()
func run():
	)") + p_code + "\n\temit_signal(\"seen\", m)\n\tm = 2\n\treturn 7\n";
}

const char *const GONE_TEXT = "after the instance was freed while its function ran.";

class ROVozazuCallOutFree : public ROVozazuSceneSuite {};

// One row: the node (under a parent, in the tree) runs run(); p_victim_parent frees the
// parent instead of the node; p_in_step runs it inside a step's scope, where
// the node's memory waits. Empty where the row held, else what went wrong;
// r_reached says whether the victim went during the call.
std::string run_row(SceneTree *p_tree, const Ref<ROVozazu> &p_row, const Ref<ROVozazu> &p_helper, const Ref<ROVozazu> &p_dropper, bool p_victim_parent, bool p_in_step, bool &r_reached) {
	r_reached = false;
	Node *parent = memnew(Node);
	Node *node = memnew(Node);
	parent->add_child(node);
	p_tree->get_root()->add_child(parent);
	node->set_script(p_row.get_ref_ptr());
	if (!node->get_script_instance()) {
		memdelete(parent);
		return "the row's script did not attach";
	}
	Object *victim = p_victim_parent ? (Object *)parent : (Object *)node;
	{
		Ref<Reference> helper = Ref<Reference>(memnew(Reference));
		helper->set_script(p_helper.get_ref_ptr());
		helper->set("victim", victim);
		node->set("helper", helper);
		// The droppers' only counts are the node's members.
		Ref<Reference> dropper = Ref<Reference>(memnew(Reference));
		dropper->set_script(p_dropper.get_ref_ptr());
		dropper->set("victim", victim);
		node->set("dropper", dropper);
		Ref<Reference> typed = Ref<Reference>(memnew(Reference));
		typed->set_script(p_dropper.get_ref_ptr());
		typed->set("victim", victim);
		node->set("typed_dropper", typed);
	}
	const ObjectID node_id = node->get_instance_id();
	const ObjectID parent_id = parent->get_instance_id();
	const ObjectID victim_id = victim->get_instance_id();
	Variant result;
	std::vector<std::string> messages;
	{
		ReportCapture capture;
		Variant::CallError ce;
		if (p_in_step) {
			const Object::CallOutScope step(nullptr);
			result = node->call("run", nullptr, 0, ce);
		} else {
			result = node->call("run", nullptr, 0, ce);
		}
		messages = capture.messages();
	}
	r_reached = ObjectDB::get_instance(victim_id) == nullptr;
	std::string fault;
	if (r_reached) {
		if (ObjectDB::get_instance(node_id)) {
			fault = "the node outlived its freed parent";
		} else if (result.get_type() != Variant::NIL) {
			fault = "the function went on with its members after the free";
		} else if (messages.empty()) {
			fault = "no report of the freed instance";
		}
		for (const std::string &m : messages) {
			if (fault.empty() && m.find(GONE_TEXT) == std::string::npos) {
				fault = "report: " + m;
			}
		}
	}
	if (Object *p = ObjectDB::get_instance(parent_id)) {
		memdelete(p);
	}
	return fault;
}

// The main thread counts the calls running on an instance without a locked
// instruction, every other thread with one: the rows run once on a thread
// that no main thread names and once with the test's thread named the main
// one.
struct MainThreadAccess : Thread {
	static ID make_caller_main() {
		const ID previous = _main_thread_id;
		_main_thread_id = Thread::get_caller_id();
		return previous;
	}
	static void restore(ID p_previous) { _main_thread_id = p_previous; }
};

class AsMainThread {
public:
	AsMainThread() :
			previous(MainThreadAccess::make_caller_main()) {}
	~AsMainThread() { MainThreadAccess::restore(previous); }

private:
	const Thread::ID previous;
};

void sweep_every_operation_that_calls_out() {
	const Ref<ROVozazu> helper = ::tandu_test::compiled_rovozazu(HELPER);
	const Ref<ROVozazu> dropper = ::tandu_test::compiled_rovozazu(DROPPER);
	ASSERT_TRUE(helper.is_valid());
	ASSERT_TRUE(dropper.is_valid());
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	int rows = 0;
	int reached = 0;
	std::vector<std::string> not_reached;
	std::vector<std::string> faults;
	for (int op = 0; op < ROVozazuFunction::OPCODE_MAX; op++) {
		if (!ROVozazuFunction::opcode_calls_out[op]) {
			continue;
		}
		const std::string name = std::string(ROVozazuFunction::get_opcode_name(op)).substr(7);
		std::vector<const char *> codes;
		for (const Snippet &snippet : SNIPPETS) {
			if (name == snippet.opcode) {
				codes.push_back(snippet.code);
			}
		}
		if (codes.empty()) {
			codes.push_back(nullptr);
		}
		for (const char *code : codes) {
			for (int victim = 0; victim < 2; victim++) {
				for (int in_step = 0; in_step < 2; in_step++) {
					rows++;
					const std::string row_name = name + (code ? std::string(" `") + code + "`" : std::string(" (no way in)")) + (victim ? " freeing the parent" : " freeing the node") + (in_step ? " in a step" : "");
					if (!code) {
						not_reached.push_back(row_name);
						continue;
					}
					const Ref<ROVozazu> row = ::tandu_test::compiled_rovozazu(row_source(code));
					if (row.is_null()) {
						faults.push_back(row_name + ": does not compile");
						continue;
					}
					const ROVozazuFunction *run = row->debug_get_member_functions().find("run")->get();
					if (!code_holds(run, op)) {
						not_reached.push_back(row_name + " (not in the code)");
						continue;
					}
					bool hit = false;
					const std::string fault = run_row(tree, row, helper, dropper, victim != 0, in_step != 0, hit);
					if (hit) {
						reached++;
					} else {
						not_reached.push_back(row_name);
					}
					if (!fault.empty()) {
						faults.push_back(row_name + ": " + fault);
					}
				}
			}
		}
	}
	tree->finish();
	memdelete(tree);
	std::printf("call-out free sweep: %d rows, %d reached, %d not reached, %d faults\n", rows, reached, int(not_reached.size()), int(faults.size()));
	for (const std::string &name : not_reached) {
		std::printf("not reached: %s\n", name.c_str());
	}
	for (const std::string &fault : faults) {
		std::printf("fault: %s\n", fault.c_str());
	}
	EXPECT_TRUE(not_reached.empty());
	EXPECT_TRUE(faults.empty());
	EXPECT_GT(rows, 0);
}

TEST_F(ROVozazuCallOutFree, EveryOperationThatCallsOutFreeingTheNodeOrItsParentLeavesTheFunctionWithoutItsInstance) {
	sweep_every_operation_that_calls_out();
}

TEST_F(ROVozazuCallOutFree, EveryOperationThatCallsOutFreeingTheNodeOrItsParentOnTheMainThread) {
	const AsMainThread main;
	ASSERT_NE(Thread::get_main_id(), Thread::ID(0));
	sweep_every_operation_that_calls_out();
}

// `Events.emit_signal("level_done", score)` with a first handler that frees
// the caller (the next level loads) and a second that records the score:
// the member handed to the emission reaches every handler whole, the free
// done at once or inside a step.
TEST_F(ROVozazuCallOutFree, AMemberPassedToAnEmissionReachesEveryHandlerAfterAnEarlierOneFreesTheCaller) {
	struct Case {
		const char *name;
		const char *score;
		Variant expected;
	};
	Array scores;
	scores.push_back(10);
	scores.push_back(20);
	const Case cases[] = {
		{ "String", "\"the score\"", Variant("the score") },
		{ "Array", "[10, 20]", Variant(scores) },
	};
	const Ref<ROVozazu> events_script = ::tandu_test::compiled_rovozazu(R"(extends Reference
signal level_done(score)
var victim
var got = []
func next_level(s):
	if victim != null and is_instance_valid(victim):
		victim.free()
func record(s):
	got.append(s)
)");
	ASSERT_TRUE(events_script.is_valid());
	for (const Case &c : cases) {
		for (int victim_parent = 0; victim_parent < 2; victim_parent++) {
			for (int in_step = 0; in_step < 2; in_step++) {
				SCOPED_TRACE(std::string(c.name) + (victim_parent ? " freeing the parent" : " freeing the node") + (in_step ? " in a step" : ""));
				const Ref<ROVozazu> level = ::tandu_test::compiled_rovozazu(std::string("extends Node\nvar events\nvar score = ") + c.score + "\nfunc finish():\n\tevents.emit_signal(\"level_done\", score)\n\treturn score\n");
				ASSERT_TRUE(level.is_valid());
				Node *parent = memnew(Node);
				Node *node = memnew(Node);
				parent->add_child(node);
				node->set_script(level.get_ref_ptr());
				Ref<Reference> events = Ref<Reference>(memnew(Reference));
				events->set_script(events_script.get_ref_ptr());
				events->set("victim", victim_parent ? (Object *)parent : (Object *)node);
				events->connect("level_done", events.ptr(), "next_level");
				events->connect("level_done", events.ptr(), "record");
				node->set("events", events);
				const ObjectID parent_id = parent->get_instance_id();
				Variant result;
				{
					ReportCapture capture;
					Variant::CallError ce;
					if (in_step) {
						const Object::CallOutScope step(nullptr);
						result = node->call("finish", nullptr, 0, ce);
					} else {
						result = node->call("finish", nullptr, 0, ce);
					}
					const std::vector<std::string> messages = capture.messages();
					ASSERT_EQ(messages.size(), 1u);
					EXPECT_NE(messages[0].find(GONE_TEXT), std::string::npos) << messages[0];
				}
				const Array got = events->get("got");
				ASSERT_EQ(got.size(), 1);
				EXPECT_EQ(got[0], c.expected);
				EXPECT_EQ(result.get_type(), Variant::NIL);
				if (Object *p = ObjectDB::get_instance(parent_id)) {
					memdelete(p);
				}
			}
		}
	}
}

// A base script's `_ready` or `_enter_tree` (or a derived `_get`) frees its
// node, or the node's parent, while the other level of the chain has its
// own: the walk over the levels ends with the node, and nothing runs on
// the freed instance.
TEST_F(ROVozazuCallOutFree, ALevelOfTheChainThatFreesItsNodeEndsTheWalkOverTheLevels) {
	struct Case {
		const char *name;
		const char *callback;
		bool by_tree; // Set off by adding the node to a tree, or by get().
	};
	const Case cases[] = {
		{ "_ready", "_ready", true },
		{ "_enter_tree", "_enter_tree", true },
		{ "_get", "_get", false },
	};
	for (const Case &c : cases) {
		for (int victim_parent = 0; victim_parent < 2; victim_parent++) {
			SCOPED_TRACE(std::string(c.name) + (victim_parent ? " freeing the parent" : " freeing the node"));
			// The walk of _ready and _enter_tree runs the base first; that of
			// _get the derived class first: the first level frees.
			const bool base_frees = c.by_tree;
			const std::string first = std::string("\tfunc ") + c.callback + (c.by_tree ? "():\n" : "(p):\n") + "\t\ttrail.append(\"first\")\n\t\tvictim.free()\n" + (c.by_tree ? "" : "\t\treturn null\n");
			const std::string second = std::string("\tfunc ") + c.callback + (c.by_tree ? "():\n" : "(p):\n") + "\t\tm = 2\n\t\ttrail.append(\"second\")\n" + (c.by_tree ? "" : "\t\treturn null\n");
			const std::string source = std::string("extends Node\nclass Base extends Node:\n\tvar trail\n\tvar victim\n\tvar m = 1\n") + (base_frees ? first : second) + "class Derived extends Base:\n" + (base_frees ? second : first);
			const Ref<ROVozazu> outer = ::tandu_test::compiled_rovozazu(source);
			ASSERT_TRUE(outer.is_valid());
			const Map<StringName, Ref<ROVozazu>>::Element *D = outer->get_subclasses().find("Derived");
			ASSERT_TRUE(D);
			const Ref<ROVozazu> derived = D->get();
			SceneTree *tree = memnew(SceneTree);
			tree->init();
			Node *parent = memnew(Node);
			Node *node = memnew(Node);
			parent->add_child(node);
			node->set_script(derived.get_ref_ptr());
			Array trail;
			node->set("trail", trail);
			node->set("victim", victim_parent ? (Object *)parent : (Object *)node);
			const ObjectID parent_id = parent->get_instance_id();
			{
				ReportCapture capture;
				if (c.by_tree) {
					tree->get_root()->add_child(parent);
				} else {
					node->get("k");
				}
				EXPECT_EQ(capture.messages(), std::vector<std::string>());
			}
			ASSERT_EQ(trail.size(), 1);
			EXPECT_EQ(trail[0], Variant("first"));
			EXPECT_EQ(ObjectDB::get_instance(parent_id) == nullptr, victim_parent != 0);
			if (Object *p = ObjectDB::get_instance(parent_id)) {
				memdelete(p);
			}
			tree->finish();
			memdelete(tree);
		}
	}
}

// A thread runs a method of a node that the main thread frees meanwhile,
// round after round, at varied moments once the method runs (it says so,
// as the Thread reference's games do, by a Semaphore): the thread's
// function ends on its next use of a member, with a report, and nothing it
// reads is freed.
void free_a_node_while_a_thread_runs_its_method() {
	const Ref<ROVozazu> worker = ::tandu_test::compiled_rovozazu(R"(extends Node
var count = 0
var text = "counted"
func work(started):
	started.post()
	var i = 0
	while i < 20000:
		count += 1
		text = "at " + str(i)
		i += 1
	return count
)");
	ASSERT_TRUE(worker.is_valid());
	const int ROUNDS = 200;
	int ended_early = 0;
	ReportCapture capture;
	for (int round = 0; round < ROUNDS; round++) {
		Node *node = memnew(Node);
		node->set_script(worker.get_ref_ptr());
		Ref<_Thread> thread;
		thread.instance();
		Ref<_Semaphore> started;
		started.instance();
		ASSERT_EQ(thread->start(node, "work", started), OK);
		WITHIN_DEADLINE(started->wait());
		// From at once to well into the loop.
		OS::get_singleton()->delay_usec((round % 10) * 50);
		memdelete(node);
		const Variant result = WITHIN_DEADLINE(thread->wait_to_finish());
		if (result.get_type() == Variant::NIL) {
			ended_early++;
		}
	}
	for (const std::string &m : capture.messages()) {
		EXPECT_NE(m.find(GONE_TEXT), std::string::npos) << m;
	}
	EXPECT_GT(ended_early, 0);
}

TEST_F(ROVozazuCallOutFree, ANodeFreedWhileAThreadRunsItsMethodLeavesTheThreadOnWholeMemory) {
	free_a_node_while_a_thread_runs_its_method();
}

// The main thread frees the node, its own count plain, the thread's locked.
TEST_F(ROVozazuCallOutFree, ANodeTheMainThreadFreesWhileAThreadRunsItsMethodLeavesTheThreadOnWholeMemory) {
	const AsMainThread main;
	free_a_node_while_a_thread_runs_its_method();
}

// A call of one of the node's own functions after a setter freed the node:
// the call, whose record the function's first call left at hand, is refused
// as a call on the freed instance, on a thread no main thread names and on
// the main thread, which keeps that record.
TEST_F(ROVozazuCallOutFree, AnOwnFunctionCalledAfterASetterFreedTheNodeIsRefused) {
	const Ref<ROVozazu> script = ::tandu_test::compiled_rovozazu(R"(extends Node
var hp = 1 setget set_hp
func set_hp(v):
	free()
func _after():
	print("after")
func run():
	_after()
	self.hp = 0
	_after()
	return 7
)");
	ASSERT_TRUE(script.is_valid());
	for (int main = 0; main < 2; main++) {
		SCOPED_TRACE(main ? "on the main thread" : "no main thread named");
		std::unique_ptr<AsMainThread> as_main(main ? new AsMainThread : nullptr);
		Node *node = memnew(Node);
		node->set_script(script.get_ref_ptr());
		const ObjectID id = node->get_instance_id();
		ReportCapture capture;
		Variant::CallError ce;
		const Variant result = node->call("run", nullptr, 0, ce);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(result, Variant(7));
		EXPECT_EQ(capture.printed, "after\n");
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Attempt to call function '_after' after the instance was freed while its function ran." });
	}
}

// G > P > C: P is freed, and a handler of P's or C's exit from the tree
// (`_exit_tree`, or "tree_exiting") frees G. All three go, with no report:
// G's free passes over P, whose own free is under way.
TEST_F(ROVozazuCallOutFree, AnAncestorFreedFromTheExitOfANodeBeingFreedTakesAllWithNoReport) {
	struct Case {
		const char *name;
		bool on_child; // The handler is C's, else P's.
		bool by_signal; // "tree_exiting", else `_exit_tree`.
	};
	const Case cases[] = {
		{ "the child's _exit_tree", true, false },
		{ "the child's tree_exiting", true, true },
		{ "the freed node's _exit_tree", false, false },
		{ "the freed node's tree_exiting", false, true },
	};
	const Ref<ROVozazu> script = ::tandu_test::compiled_rovozazu(R"(extends Node
var g
var by_signal = false
func _ready():
	if by_signal:
		connect("tree_exiting", self, "_free_g")
func _exit_tree():
	if not by_signal:
		_free_g()
func _free_g():
	if g != null and is_instance_valid(g):
		g.free()
)");
	ASSERT_TRUE(script.is_valid());
	for (const Case &c : cases) {
		for (int in_step = 0; in_step < 2; in_step++) {
			SCOPED_TRACE(std::string(c.name) + (in_step ? " in a step" : ""));
			SceneTree *tree = memnew(SceneTree);
			tree->init();
			Node *g = memnew(Node);
			Node *p = memnew(Node);
			Node *ch = memnew(Node);
			g->add_child(p);
			p->add_child(ch);
			Node *handler = c.on_child ? ch : p;
			handler->set_script(script.get_ref_ptr());
			handler->set("g", g);
			handler->set("by_signal", c.by_signal);
			tree->get_root()->add_child(g);
			const ObjectID ids[] = { g->get_instance_id(), p->get_instance_id(), ch->get_instance_id() };
			{
				ReportCapture capture;
				if (in_step) {
					const Object::CallOutScope step(nullptr);
					memdelete(p);
				} else {
					memdelete(p);
				}
				EXPECT_EQ(capture.messages(), std::vector<std::string>());
			}
			for (ObjectID id : ids) {
				EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
			}
			tree->finish();
			memdelete(tree);
		}
	}
}

// A loop inside one step makes nodes and frees each through an engine call
// (a pool's own function, an emission, `call`, a FuncRef): each goes whole
// as it is freed, as a free in the loop itself does, rather than waiting
// for the step's end. Measured as the heap the loop leaves in use, still
// inside the step (the engine's own count is kept by debug builds only).
TEST_F(ROVozazuCallOutFree, FreesThroughAnEngineCallInALoopGoWholeBeforeTheStepEnds) {
	struct Case {
		const char *name;
		const char *free_call;
	};
	const Case cases[] = {
		{ "a free in the loop itself", "o.free()" },
		{ "a pool's function", "pool.despawn(o)" },
		{ "an emission", "emit_signal(\"spawned\", o)" },
		{ "call", "call(\"kill\", o)" },
		{ "a FuncRef", "funcref(self, \"kill\").call_func(o)" },
	};
	const Ref<ROVozazu> pool_script = ::tandu_test::compiled_rovozazu("extends Node\nfunc despawn(o):\n\to.free()\n");
	ASSERT_TRUE(pool_script.is_valid());
	const int NODES = 20000;
	// A node is a few hundred bytes: every one kept would hold megabytes.
	const uint64_t HELD_AT_MOST = 512 * 1024;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Ref<ROVozazu> spawner = ::tandu_test::compiled_rovozazu(std::string("extends Node\nsignal spawned(o)\nvar pool\nfunc _init():\n\tconnect(\"spawned\", self, \"kill\")\nfunc kill(o):\n\to.free()\nfunc run(n):\n\tfor i in range(n):\n\t\tvar o = Node.new()\n\t\t") + c.free_call + "\n");
		ASSERT_TRUE(spawner.is_valid());
		Node *pool = memnew(Node);
		pool->set_script(pool_script.get_ref_ptr());
		Node *node = memnew(Node);
		node->set_script(spawner.get_ref_ptr());
		node->set("pool", pool);
		uint64_t held = 0;
		{
			const Object::CallOutScope step(nullptr);
			const uint64_t before = heap_in_use_bytes();
			Variant n = NODES;
			const Variant *args[1] = { &n };
			Variant::CallError ce;
			node->call("run", args, 1, ce);
			const uint64_t after = heap_in_use_bytes();
			held = after > before ? after - before : 0;
		}
		EXPECT_LT(held, HELD_AT_MOST);
		memdelete(node);
		memdelete(pool);
	}
}

} // namespace call_out_free_test
