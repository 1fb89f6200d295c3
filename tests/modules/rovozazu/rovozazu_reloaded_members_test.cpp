#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_member_slots.h"

#include "rovozazu_scene_suite.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A game reloads a script that keeps its state (a mod loader, live coding)
// while objects of its inner class live. The reload adds members to the
// inner class; those objects meet the new members the first time their
// code names one, in the middle of an instruction that may already hold
// the address of an older member. Every operation of the machine's list
// with two operands or more is a row: it reads or writes old members and a
// new one at once, and must give what a new object of the class gives.
// Run on the ASan build, a row whose instruction kept an older member's
// address across the look-up of the new one is a use after free; in
// release some lost the value they wrote.

namespace reloaded_members_test {

using namespace tandu_test;

// One way to name old and new members in one operation, by its name in the
// list: the body of Item.run(), which leaves its result in r.
struct Row {
	const char *opcode;
	const char *body;
};

// The compiler writes every result to a frame slot (a member is assigned
// from there), so the members are among the operands an operation reads.
const Row ROWS[] = {
	{ "OPERATOR", "r = a == b" },
	{ "OPERATOR", "a = a != b" },
	{ "OPERATOR", "arr = b == arr" },
	{ "IS_INSTANCE", "r = b is Reference" },
	{ "IS_BUILTIN_TYPE", "r = b is int" },
	{ "SET_INDEXED", "dict[s] = b" },
	{ "SET_INDEXED", "arr[a] = b" },
	{ "SET_INDEXED", "dict[b] = a" },
	{ "GET_INDEXED", "r = arr[b]" },
	{ "GET_INDEXED", "r = dict[b]" },
	{ "SET_NAMED", "dict.k = b" },
	{ "SET_NAMED", "v.x = b" },
	{ "GET_NAMED", "r = b.x" },
	{ "ASSIGN", "a = b" },
	{ "ASSIGN", "arr = b\n\t\tr = arr" },
	{ "ASSIGN", "for x in b:\n\t\t\tr = x" },
	{ "ASSIGN_TYPED_BUILTIN", "i = b" },
	{ "ASSIGN_TYPED_NATIVE", "o = b" },
	{ "ASSIGN_TYPED_SCRIPT", "it = b" },
	{ "CAST_TO_BUILTIN", "r = b as float" },
	{ "CAST_TO_NATIVE", "r = b as Reference" },
	{ "CAST_TO_SCRIPT", "r = b as Other" },
	{ "CONSTRUCT", "r = Vector2(a, b)" },
	{ "CONSTRUCT", "r = Array(b)" },
	{ "CONSTRUCT_ARRAY", "r = [a, s, b]" },
	{ "CONSTRUCT_ARRAY", "r = [b, a]" },
	{ "CONSTRUCT_DICTIONARY", "r = {s: b}" },
	{ "CONSTRUCT_DICTIONARY", "r = {a: s, b: v}" },
	{ "CALL", "pair(a, b)" },
	{ "CALL", "arr.insert(a, b)" },
	{ "CALL", "b.clear()" },
	{ "CALL_RETURN", "r = pair(a, b)" },
	{ "CALL_RETURN", "r = dict.get(s, b)" },
	{ "CALL_BUILTIN", "r = str(a, s, b)" },
	{ "CALL_BUILTIN", "r = typeof(b)" },
	{ "CALL_BASE", ".set_meta(s, b)\n\t\tr = get_meta_list()" },
	{ "YIELD_SIGNAL", "yield(o, b)" },
};

// The short forms take every operand from frame slots and constants, and a
// loop keeps its container, counter and variable in slots of its own (the
// container assigned there first), so no member is ever among theirs:
// checked against every row's code below.
bool frame_only(const std::string &p_name) {
	return p_name.find("_SLOTS") != std::string::npos || p_name.find("_SLOT_CONSTANT") != std::string::npos || p_name == "FORMAT_LIST" || p_name.compare(0, 9, "CALL_SELF") == 0 || p_name.compare(0, 9, "CALL_SLOT") == 0 || p_name.compare(0, 7, "ITERATE") == 0;
}

const char *const OLD_MEMBERS = R"(
	var a = 1
	var s = "k"
	var v = Vector2(1, 2)
	var arr = [1, 2, 3]
	var dict = {"x": 1}
	var o : Object = null
	var i : int = 3
	var it : Other = null
)";

// The class as the game first loads it, and after the reload: the members
// it had, then two new ones (nil until written), and run() the row's. The
// typed member's class is another one: a class whose code names itself
// holds itself through its constants and is never freed.
std::string item_source(const char *p_body) {
	std::string source = std::string("extends Reference\nclass Other extends Reference:\n\tvar tag = 1\nclass Item extends Reference:") + OLD_MEMBERS;
	if (!p_body) {
		return source + "\tfunc run():\n\t\treturn null\n";
	}
	return source + "\tvar b\n\tvar n\n\tfunc pair(x, y):\n\t\treturn [x, y]\n\tfunc run():\n\t\tvar r = null\n\t\t" + p_body +
			"\n\t\treturn [r, a, s, v, arr, dict, o, i, it, b, n, get_meta_list()]\n";
}

Ref<ROVozazu> item_class(const Ref<ROVozazu> &p_script) {
	const Map<StringName, Ref<ROVozazu>>::Element *E = p_script->get_subclasses().find("Item");
	return E ? E->get() : Ref<ROVozazu>();
}

int member_count(Ref<ROVozazu> p_class) {
	Set<StringName> members;
	p_class->get_members(&members);
	return members.size();
}

// The opcodes of the instructions of run() that name a member at or past
// p_first_new, and of those that name any member.
void opcodes_naming_members(const Ref<ROVozazu> &p_class, int p_first_new, std::vector<int> &r_new, std::vector<int> &r_any) {
	const Map<StringName, ROVozazuFunction *>::Element *E = p_class->debug_get_member_functions().find("run");
	if (!E) {
		return;
	}
	const ROVozazuFunction *f = E->get();
	const int *code = f->get_code();
	for (int ip = 0; ip < f->get_code_size(); ip += ROVozazuFunction::get_instruction_length(code + ip)) {
		const int length = ROVozazuFunction::get_instruction_length(code + ip);
		for (int w = 1; w < length; w++) {
			const int word = code[ip + w];
			if (ROVozazuFunction::is_frame_word(word) || ROVozazuFunction::operand_kind(word) != ROVozazuFunction::ADDR_MEMBER) {
				continue;
			}
			r_any.push_back(code[ip]);
			if (ROVozazuFunction::operand_index(word) >= p_first_new) {
				r_new.push_back(code[ip]);
			}
		}
	}
}

// What run() gives and reports on p_object, as text.
std::string run_on(Object *p_object) {
	ReportCapture capture;
	Variant::CallError ce;
	const Variant result = p_object->call("run", nullptr, 0, ce);
	std::string text = result.get_type() == Variant::OBJECT ? "a call state" : String(result).utf8().get_data();
	for (const std::string &m : capture.messages()) {
		text += " | " + m;
	}
	return text;
}

class ROVozazuReloadedMembers : public ROVozazuSceneSuite {};

TEST_F(ROVozazuReloadedMembers, AnInnerClassObjectMeetsMembersAReloadAddedInTheMiddleOfAnyOperation) {
	std::vector<std::string> faults;
	std::vector<std::string> missing;
	std::vector<std::string> frame_only_with_members;
	int rows = 0;
	for (int op = 0; op < ROVozazuFunction::OPCODE_MAX; op++) {
		const std::string layout = ROVozazuFunction::get_opcode_layout(op);
		int operands = 0;
		for (char c : layout) {
			operands += c == 'a' || c == 'v';
		}
		if (operands < 2) {
			continue;
		}
		const std::string name = std::string(ROVozazuFunction::get_opcode_name(op)).substr(7);
		bool has_row = false;
		for (const Row &row : ROWS) {
			if (name != row.opcode) {
				continue;
			}
			has_row = true;
			rows++;
			SCOPED_TRACE(row.body);
			Ref<ROVozazu> script;
			script.instance();
			script->set_source_code(String::utf8(item_source(nullptr).c_str()));
			ASSERT_EQ(script->reload(), OK);
			const int old_count = member_count(item_class(script));
			Variant::CallError ce;
			Variant live = item_class(script)->_new(nullptr, 0, ce);
			ASSERT_NE((Object *)live, nullptr);

			script->set_source_code(String::utf8(item_source(row.body).c_str()));
			ASSERT_EQ(script->reload(true), OK);
			Ref<ROVozazu> item = item_class(script);
			std::vector<int> naming_new;
			std::vector<int> naming_any;
			opcodes_naming_members(item, old_count, naming_new, naming_any);
			bool found = false;
			for (int o : naming_new) {
				found = found || o == op;
			}
			for (int o : naming_any) {
				const std::string n = std::string(ROVozazuFunction::get_opcode_name(o)).substr(7);
				if (frame_only(n)) {
					frame_only_with_members.push_back(n + " in `" + row.body + "`");
				}
			}
			if (!found) {
				faults.push_back(name + " `" + row.body + "`: the operation names no new member");
				continue;
			}
			// The same code on an object made after the reload: its new
			// members are nil as well.
			Variant fresh = item->_new(nullptr, 0, ce);
			ASSERT_NE((Object *)fresh, nullptr);
			const std::string expected = run_on(fresh);
			const std::string got = run_on(live);
			if (got != expected) {
				faults.push_back(name + " `" + row.body + "`: gave " + got + ", a new object " + expected);
			}
		}
		if (!has_row && !frame_only(name)) {
			missing.push_back(name);
		}
	}
	for (const std::string &f : faults) {
		ADD_FAILURE() << f;
	}
	EXPECT_EQ(frame_only_with_members, std::vector<std::string>{});
	EXPECT_EQ(missing, std::vector<std::string>{});
	EXPECT_GT(rows, 0);
}

// Growth in steps as reloads give it, from none: every slot keeps its
// address and value, new ones are nil, and past the count there is none.
TEST(ROVozazuMemberSlotsTest, SlotsStayWhereTheyAreAsTheyGrow) {
	const int steps[][2] = { { 0, 3 }, { 3, 4 }, { 4, 4 }, { 4, 9 }, { 9, 2 }, { 9, 40 } };
	ROVozazuMemberSlots slots;
	std::vector<Variant *> seen;
	EXPECT_EQ(slots.get(0), nullptr);
	for (const auto &step : steps) {
		ASSERT_EQ(slots.grow_to(step[1]), OK);
		const int count = step[1] > step[0] ? step[1] : step[0];
		ASSERT_EQ(slots.size(), count);
		for (int i = 0; i < count; i++) {
			Variant *slot = slots.get(i);
			ASSERT_NE(slot, nullptr) << i;
			if (i < int(seen.size())) {
				EXPECT_EQ(slot, seen[i]) << i;
				EXPECT_EQ(int(*slot), i * 10) << i;
			} else {
				EXPECT_EQ(slot->get_type(), Variant::NIL) << i;
				*slot = i * 10;
				seen.push_back(slot);
			}
		}
		EXPECT_EQ(slots.get(count), nullptr);
		EXPECT_EQ(slots.get(-1), nullptr);
	}
}

} // namespace reloaded_members_test
