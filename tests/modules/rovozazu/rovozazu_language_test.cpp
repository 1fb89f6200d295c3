#include "modules/rovozazu/rovozazu_language.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string rovozazu_language_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

TEST(ROVozazuLanguageTest, GlobalsKeepTheirIndex) {
	ROVozazuLanguage language;
	language.init();
	Variant value;
	ASSERT_TRUE(language.get_global("PI", value));
	EXPECT_DOUBLE_EQ(double(value), 3.141592653589793);
	ASSERT_TRUE(language.get_global("TYPE_INT", value));
	EXPECT_EQ(int(value), int(Variant::INT));
	ASSERT_TRUE(language.get_global("Reference", value));
	EXPECT_EQ(value.get_type(), Variant::OBJECT);

	int size = language.get_global_array().size();
	language.add_global_constant("Autoloaded", Variant());
	EXPECT_EQ(language.get_global_map()["Autoloaded"], size);
	language.add_global_constant("Autoloaded", 5);
	EXPECT_EQ(language.get_global_map()["Autoloaded"], size);
	EXPECT_EQ(int(language.get_global_array()[size]), 5);
	EXPECT_REPORT(language.remove_named_global_constant("missing"), "Condition ' !named_globals.has(p_name) ' is true.");
}

TEST(ROVozazuLanguageTest, EditorServices) {
	ROVozazuLanguage language;
	language.init();
	List<String> words;
	language.get_reserved_words(&words);
	EXPECT_EQ(words.size(), 136);
	EXPECT_EQ(rovozazu_language_utf8(words.front()->get()), "and");
	EXPECT_EQ(rovozazu_language_utf8(words.back()->get()), "is_instance_valid");

	const char *code = "extends Reference\nfunc a():\n\tpass\nclass Inner:\n\tfunc b():\n\t\tpass\nfunc c(x):\n\treturn x\n";
	EXPECT_EQ(language.find_function("c", code), 7);
	EXPECT_EQ(language.find_function("b", code), -1);
	EXPECT_EQ(language.find_function("zzz", code), -1);

	int line = 0;
	int column = 0;
	String error;
	List<String> functions;
	EXPECT_TRUE(language.validate(code, line, column, error, "", &functions)) << rovozazu_language_utf8(error) << " line " << line;
	std::vector<std::string> listed;
	for (List<String>::Element *E = functions.front(); E; E = E->next()) {
		listed.push_back(rovozazu_language_utf8(E->get()));
	}
	EXPECT_EQ(listed, (std::vector<std::string>{ "a:2", "Inner.b:5", "c:7" }));
	EXPECT_FALSE(language.validate("func f(:\n", line, column, error));
	EXPECT_EQ(line, 1);
	EXPECT_EQ(rovozazu_language_utf8(error), "Expected identifier for argument.");

	PoolVector<String> args;
	args.push_back("a:int");
	args.push_back("b");
	EXPECT_EQ(rovozazu_language_utf8(language.make_function("", "run", args)), "func run(a, b):\n\tpass # Replace with function body.\n");

	String text = "func f():\n    if x:\n        pass\n    # note\n  return\n";
	language.auto_indent_code(text, 0, 10);
	EXPECT_EQ(rovozazu_language_utf8(text), "func f():\n\tif x:\n\t\tpass\n    # note\nreturn\n");
}

TEST(ROVozazuLanguageTest, DebuggerServicesWithoutLevels) {
	ROVozazuLanguage language;
	language.init();
	// No debugger: nothing is entered and the last error text stays.
	EXPECT_FALSE(language.debug_break("Breakpoint", true));
	EXPECT_FALSE(language.debug_break_parse("res://x.tu", 12, "Parser Error: x"));
	EXPECT_EQ(rovozazu_language_utf8(language.debug_get_error()), "");
	EXPECT_EQ(language.debug_get_stack_level_count(), 0);
	EXPECT_REPORT(EXPECT_EQ(language.debug_get_stack_level_line(0), -1), "Index p_level=0 out of size (_debug_call_stack_pos=0)");
	EXPECT_EQ(rovozazu_language_utf8(language.debug_parse_stack_level_expression(0, "1 + 1")), "");

	// Only what the project adds is listed among the globals.
	language.add_global_constant("Autoloaded", 5);
	List<String> names;
	List<Variant> values;
	language.debug_get_globals(&names, &values);
	ASSERT_EQ(names.size(), 1);
	EXPECT_EQ(rovozazu_language_utf8(names.front()->get()), "Autoloaded");
	EXPECT_EQ(int(values.front()->get()), 5);
}

} // namespace
