#include "modules/rovozazu/rovozazu.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A reload that keeps state (live coding, a mod loader) while objects of
// the class live: each member keeps its value under its name, whatever the
// new source adds, removes or moves around it. A typed member whose value
// its new type does not take gets the value converted where it converts,
// else the type's default with a warning. Before, values stayed by slot:
// after a reorder they showed under other names and in typed members of
// other types.

namespace members_by_name_test {

class ROVozazuMembersByName : public ::tandu_test::ROVozazuSceneSuite {};

// The members before, each set to a value of its own by set_all().
const char *const BEFORE = "var a = 0\nvar b: String = \"\"\nvar c: int = 0\nvar d = null\n";

struct Change {
	const char *name;
	// The members after.
	const char *after;
	// What str([a, b, c, d]) (members gone read as null) gives after.
	const char *kept;
	// The warnings the reload gives.
	std::vector<std::string> reports;
};

const Change CHANGES[] = {
	{ "the same members", "var a = 0\nvar b: String = \"\"\nvar c: int = 0\nvar d = null\n", "[1, two, 3, [4]]", {} },
	{ "reordered", "var d = null\nvar c: int = 0\nvar b: String = \"\"\nvar a = 0\n", "[1, two, 3, [4]]", {} },
	{ "one added in front", "var z = 9\nvar a = 0\nvar b: String = \"\"\nvar c: int = 0\nvar d = null\n", "[1, two, 3, [4]]", {} },
	{ "one removed", "var a = 0\nvar c: int = 0\nvar d = null\n", "[1, Null, 3, [4]]", {} },
	{ "one removed and one added in its place", "var a = 0\nvar e = 5\nvar c: int = 0\nvar d = null\n", "[1, Null, 3, [4]]", {} },
	{ "one retyped to a type its value converts to", "var a = 0\nvar b: String = \"\"\nvar c: float = 0.0\nvar d = null\n", "[1, two, 3, [4]]", {} },
	{ "one retyped to a type its value does not take", "var a = 0\nvar b: String = \"\"\nvar c: int = 0\nvar d: int = 0\n", "[1, two, 3, 0]",
			{ "Member 'd' of script 'built-in' held a value of type Array that its new type does not take: the reload set it to the type's default." } },
};

// The same members in the top class and in an inner class, whose object
// the top one keeps.
std::string source(const char *p_members) {
	std::string members = p_members;
	std::string inner;
	for (size_t at = 0; at < members.size();) {
		const size_t end = members.find('\n', at);
		inner += "\t" + members.substr(at, end - at + 1);
		at = end + 1;
	}
	const char *const functions = "func set_all():\n\tset(\"a\", 1)\n\tset(\"b\", \"two\")\n\tset(\"c\", 3)\n\tset(\"d\", [4])\n"
								  "func read():\n\treturn str([get(\"a\"), get(\"b\"), get(\"c\"), get(\"d\")])\n";
	std::string indented_functions;
	for (const char *c = functions; *c; c++) {
		if (c == functions || c[-1] == '\n') {
			indented_functions += '\t';
		}
		indented_functions += *c;
	}
	return "extends Reference\n" + members + "var inner\nclass Inner:\n" + inner + indented_functions + functions +
			"func make_inner():\n\tinner = Inner.new()\n\tinner.set_all()\nfunc read_inner():\n\treturn inner.read()\n";
}

TEST_F(ROVozazuMembersByName, EachMemberKeepsItsValueUnderItsNameAcrossAReload) {
	for (const Change &change : CHANGES) {
		SCOPED_TRACE(change.name);
		Ref<ROVozazu> script = ::tandu_test::compiled_rovozazu(source(BEFORE));
		ASSERT_TRUE(script.is_valid()) << source(BEFORE);
		Variant::CallError ce;
		Variant obj = script->_new(nullptr, 0, ce);
		obj.call("set_all");
		obj.call("make_inner");
		ASSERT_EQ(std::string(String(obj.call("read")).utf8().get_data()), "[1, two, 3, [4]]");
		ASSERT_EQ(std::string(String(obj.call("read_inner")).utf8().get_data()), "[1, two, 3, [4]]");

		::tandu_test::ReportCapture capture;
		script->set_source_code(String::utf8(source(change.after).c_str()));
		ASSERT_EQ(script->reload(true), OK) << source(change.after);
		EXPECT_EQ(std::string(String(obj.call("read")).utf8().get_data()), change.kept);
		EXPECT_EQ(std::string(String(obj.call("read_inner")).utf8().get_data()), change.kept);
		// Every typed member holds a value of its type.
		Set<StringName> members;
		script->get_members(&members);
		for (const char *member : { "b", "c", "d" }) {
			if (!members.has(member)) {
				continue;
			}
			const ROVozazuDataType &type = script->get_member_type(member);
			if (type.has_type) {
				EXPECT_TRUE(type.is_type(obj.get(String(member)))) << member;
			}
		}
		// The warning is given once for each object whose member was reset.
		std::vector<std::string> expected;
		for (const std::string &report : change.reports) {
			expected.push_back(report);
			expected.push_back(report);
		}
		EXPECT_EQ(capture.messages(), expected);
	}
}

} // namespace members_by_name_test
