#include "core/message_queue.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"

#include "rovozazu_scene_suite.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A method of a Reference that its caller holds (a temporary, a local) runs
// with self uncounted while self stays in its frame; self handed out of the
// frame (returned, stored, passed, bound, saved by a yield) must keep the
// object alive after the caller lets go. Every operand of the machine's list
// whose value an instruction hands on (a `v` of the opcode list's layouts)
// is a row with self there, reached through each call road a script takes:
// a temporary and a local, the first call of a site (the general call) and
// the next (the call run inside the caller's loop).

namespace counted_self_test {

using namespace tandu_test;

// One way to hand self out through an operation, by its name in the list:
// the body of Item.go(sink) and the body of found(sink), which reads back
// what the row left, after the caller let go of the item.
struct Row {
	const char *opcode;
	const char *go;
	const char *found;
};

const Row ROWS[] = {
	{ "SET_INDEXED", "sink.list.append(null)\n\t\tsink.list[0] = self", "return sink.list[0]" },
	{ "SET_INDEXED", "sink.box[self] = 1", "return sink.box.keys()[0]" },
	{ "SET_NAMED", "sink.kept = self", "return sink.kept" },
	// Its own engine property, which then holds the item (broken by found).
	{ "SET_MEMBER", "result = self\n\t\tsink.kept = weakref(self)", "var w = sink.kept.get_ref()\n\tif w != null:\n\t\tw.result = null\n\treturn w" },
	{ "ASSIGN", "var me = self\n\t\tsink.keep(me)", "return sink.kept" },
	{ "CAST_TO_NATIVE", "sink.keep(self as Reference)", "return sink.kept" },
	{ "CAST_TO_SCRIPT", "sink.keep(self as Base)", "return sink.kept" },
	{ "CONSTRUCT_ARRAY", "sink.keep([self])", "return sink.kept[0]" },
	{ "CONSTRUCT_DICTIONARY", "sink.keep({\"k\": self})", "return sink.kept[\"k\"]" },
	{ "CONSTRUCT_DICTIONARY", "sink.keep({self: 1})", "return sink.kept.keys()[0]" },
	{ "CALL", "sink.keep(self)", "return sink.kept" },
	{ "CALL_RETURN", "var r = sink.keep_and_count(self)", "return sink.kept" },
	// A bind of a connection, and call_deferred's arguments.
	{ "CONSTRUCT_ARRAY", "sink.connect(\"poke\", sink, \"keep\", [self])", "sink.emit_signal(\"poke\")\n\treturn sink.kept" },
	{ "CALL", "sink.call_deferred(\"keep\", self)", "return sink.kept" },
	{ "CALL_BUILTIN", "sink.kept = convert(self, TYPE_OBJECT)", "return sink.kept" },
	{ "CALL_BASE", ".take(sink, self)", "return sink.kept" },
	// A builder: each call hands self back.
	{ "RETURN", "return self", "return sink.got" },
};

// The calls that a yield suspends: the state keeps self until the call ends
// or the state goes.
const Row SUSPENDED[] = {
	{ "YIELD_SIGNAL", "yield(sink, \"poke\")\n\t\tsink.kept = self", "sink.emit_signal(\"poke\")\n\treturn sink.kept" },
	{ "YIELD", "yield()\n\t\tsink.kept = self", "sink.got.resume()\n\treturn sink.kept" },
	{ "YIELD", "yield()\n\t\tyield()\n\t\tsink.kept = self", "var second = sink.got.resume()\n\tsecond.resume()\n\treturn sink.kept" },
	// In a call on self, run inside the caller's loop.
	{ "YIELD_SIGNAL", "_wait(sink)", "sink.emit_signal(\"poke\")\n\treturn sink.kept" },
};

// The short forms of a call take their arguments from frame slots and
// constants only, so self never sits there: a value of self in a slot was
// counted by the assignment that put it there.
const char *const FRAME_ONLY[] = { "CALL_SELF", "CALL_SELF_RETURN", "CALL_SLOT", "CALL_SLOT_RETURN" };

std::string row_source(const Row &p_row) {
	return std::string(R"(extends Reference
class Sink extends Reference:
	signal poke
	var kept
	var got
	var list = []
	var box = {}
	func keep(v):
		kept = v
	func keep_and_count(v):
		kept = v
		return 1
class Base extends JSONParseResult:
	func take(sink, v):
		sink.kept = v
class Item extends Base:
	var tag = "item"
	func _wait(sink):
		yield(sink, "poke")
		sink.kept = self
	func go(sink):
		)") + p_row.go + R"(
func through_temporary(sink):
	sink.got = Item.new().go(sink)
func through_local(sink):
	var item = Item.new()
	sink.got = item.go(sink)
	item = null
func make_sink():
	return Sink.new()
func found(sink):
	)" + p_row.found + R"(
func alive(sink):
	var item = found(sink)
	return is_instance_valid(item) and item.tag == "item"
)";
}

// Whether the code holds an instruction of p_opcode with self in one of the
// words its layout marks as handed on.
bool hands_on_self(const ROVozazuFunction *p_function, int p_opcode) {
	const int *code = p_function->get_code();
	for (int ip = 0; ip < p_function->get_code_size(); ip += ROVozazuFunction::get_instruction_length(code + ip)) {
		if (code[ip] != p_opcode) {
			continue;
		}
		const char *layout = ROVozazuFunction::get_opcode_layout(p_opcode);
		int word = ip + 1;
		for (const char *c = layout; *c; c++) {
			if (*c == '[' || *c == ']') {
				continue;
			}
			if (c > layout && c[-1] == '[') {
				// A counted group: its letters once for each operand.
				const char *end = c;
				while (*end != ']') {
					end++;
				}
				int count = 0;
				for (const char *k = layout; k < c; k++) {
					count += *k != '[' && *k != ']';
					if (*k == 'c') {
						count = code[ip + count];
						break;
					}
				}
				for (int i = 0; i < count; i++) {
					for (const char *g = c; g < end; g++, word++) {
						if (*g == 'v' && ROVozazuFunction::operand_kind(code[word]) == ROVozazuFunction::ADDR_SELF) {
							return true;
						}
					}
				}
				c = end;
				continue;
			}
			if (*c == 'v' && ROVozazuFunction::operand_kind(code[word]) == ROVozazuFunction::ADDR_SELF) {
				return true;
			}
			word++;
		}
	}
	return false;
}

bool hands_on_self_anywhere(const Ref<ROVozazu> &p_script, int p_opcode) {
	for (const Map<StringName, ROVozazuFunction *>::Element *E = p_script->debug_get_member_functions().front(); E; E = E->next()) {
		if (hands_on_self(E->get(), p_opcode)) {
			return true;
		}
	}
	return false;
}

// The row's item class, where its code is.
Ref<ROVozazu> item_class(const Ref<ROVozazu> &p_script) {
	const Map<StringName, Ref<ROVozazu>> &inner = p_script->get_subclasses();
	const Map<StringName, Ref<ROVozazu>>::Element *E = inner.find("Item");
	return E ? E->get() : Ref<ROVozazu>();
}

class ROVozazuCountedSelf : public ROVozazuSceneSuite {};

// Runs p_row through each road; empty where the item lived on every one,
// else the roads where it did not.
std::string run_row(const Row &p_row, Ref<ROVozazu> &r_script) {
	r_script.instance();
	r_script->set_source_code(String::utf8(row_source(p_row).c_str()));
	if (r_script->reload() != OK) {
		return "does not compile";
	}
	Variant::CallError ce;
	Variant driver = r_script->_new(nullptr, 0, ce);
	Object *d = driver;
	if (!d) {
		return "no driver";
	}
	const char *const roads[] = { "through_temporary", "through_temporary", "through_local", "through_local" };
	const char *const road_names[] = { "a temporary's first call", "a temporary's next call", "a local's first call", "a local's next call" };
	std::string lost;
	for (int i = 0; i < 4; i++) {
		Variant sink = d->call("make_sink", nullptr, 0, ce);
		const Variant *args[] = { &sink };
		ReportCapture capture;
		d->call(roads[i], args, 1, ce);
		MessageQueue::get_singleton()->flush();
		const bool alive = d->call("alive", args, 1, ce);
		if (!alive || !capture.messages().empty()) {
			lost += std::string(lost.empty() ? "" : ", ") + road_names[i] + (capture.messages().empty() ? "" : " (" + capture.messages()[0] + ")");
		}
	}
	return lost;
}

TEST_F(ROVozazuCountedSelf, SelfHandedOutOfAReferencesMethodKeepsTheObjectAfterItsCallerLetsGo) {
	std::vector<std::string> faults;
	std::vector<std::string> missing;
	int rows = 0;
	for (int op = 0; op < ROVozazuFunction::OPCODE_MAX; op++) {
		const std::string layout = ROVozazuFunction::get_opcode_layout(op);
		if (layout.find('v') == std::string::npos) {
			continue;
		}
		const std::string name = std::string(ROVozazuFunction::get_opcode_name(op)).substr(7);
		bool frame_only = false;
		for (const char *f : FRAME_ONLY) {
			frame_only = frame_only || name == f;
		}
		bool has_row = false;
		for (const Row &row : ROWS) {
			if (name != row.opcode) {
				continue;
			}
			has_row = true;
			rows++;
			SCOPED_TRACE(row.go);
			Ref<ROVozazu> script;
			const std::string lost = run_row(row, script);
			const Ref<ROVozazu> item = item_class(script);
			if (item.is_null() || !hands_on_self_anywhere(item, op)) {
				faults.push_back(name + " `" + row.go + "`: self is not handed on by the operation");
			} else if (!lost.empty()) {
				faults.push_back(name + " `" + row.go + "`: the item went through " + lost);
			}
		}
		if (!has_row && !frame_only) {
			missing.push_back(name);
		}
	}
	// The operations no script puts self into where their value is handed
	// on: a typed assignment's source is typed by the compiler (self's
	// type is known, so it assigns plainly), no built-in type is made or
	// cast from an object.
	const char *const NEVER_SELF[] = { "ASSIGN_TYPED_BUILTIN", "ASSIGN_TYPED_NATIVE", "ASSIGN_TYPED_SCRIPT", "CAST_TO_BUILTIN", "CONSTRUCT" };
	for (const char *n : NEVER_SELF) {
		missing.erase(std::remove(missing.begin(), missing.end(), std::string(n)), missing.end());
	}
	for (const std::string &f : faults) {
		ADD_FAILURE() << f;
	}
	EXPECT_TRUE(missing.empty()) << "operations without a row: " << missing.size() << (missing.empty() ? "" : ", first " + missing[0]);
	EXPECT_GT(rows, 0);
}

TEST_F(ROVozazuCountedSelf, ASuspendedCallKeepsItsReferenceUntilItEnds) {
	for (const Row &row : SUSPENDED) {
		SCOPED_TRACE(row.go);
		Ref<ROVozazu> script;
		const std::string lost = run_row(row, script);
		EXPECT_EQ(lost, "");
	}
}

// `Fluent.new().add(1).add(2)`: each call's self is the result the next
// call is made on, in a temporary that the call's own result replaces.
TEST_F(ROVozazuCountedSelf, ABuilderChainOfCallsOnATemporaryRunsWhole) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(R"(extends Reference
class Fluent extends Reference:
	var total = 0
	func add(n):
		total += n
		return self
func run():
	var sum = 0
	for i in range(3):
		sum += Fluent.new().add(1).add(2).add(3).total
	return sum
)");
	ASSERT_EQ(script->reload(), OK);
	Variant::CallError ce;
	Variant driver = script->_new(nullptr, 0, ce);
	ASSERT_NE((Object *)driver, nullptr);
	ReportCapture capture;
	const Variant sum = driver.operator Object *()->call("run", nullptr, 0, ce);
	EXPECT_EQ(int(sum), 18);
	EXPECT_EQ(capture.messages(), std::vector<std::string>());
}

} // namespace counted_self_test
