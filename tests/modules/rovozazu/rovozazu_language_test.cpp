/*
 * Checks the language object's table of globals and the services it gives an editor and a
 * debugger. The table is a map from name to index beside an array of values; init() settles what
 * the engine puts in it, but the first read or addition fills it. Every test builds its own
 * language objects and calls init() before anything else, so no table carries over from one test
 * to the next. ClassDB and the object count are process-wide, and the tests that use them depend
 * on when they are read.
 */
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_native_class.h"

#include "core/class_db.h"
#include "core/global_constants.h"
#include "core/object_db.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The std::string copies the text before the temporary UTF-8 buffer goes, and gtest can print it.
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

	// Indexes start at 0, so the size before the addition is the index the new name must get.
	// Adding the name again replaces the value there and moves nothing.
	int size = language.get_global_array().size();
	language.add_global_constant("Autoloaded", Variant());
	EXPECT_EQ(language.get_global_map()["Autoloaded"], size);
	language.add_global_constant("Autoloaded", 5);
	EXPECT_EQ(language.get_global_map()["Autoloaded"], size);
	EXPECT_EQ(int(language.get_global_array()[size]), 5);
	EXPECT_REPORT(language.remove_named_global_constant("missing"), "Condition ' !named_globals.has(p_name) ' is true.");
}

// The engine's globals come into the table at the first read, as init()
// would have put them there: classes and singletons of init's time only, in
// the same order, ahead of anything the project adds.
TEST(ROVozazuLanguageTest, GlobalsAreFilledByTheFirstReadAsOfInit) {
	struct Case {
		const char *reader;
		std::function<void(ROVozazuLanguage &)> read;
	};
	const Case cases[] = {
		{ "a global's value", [](ROVozazuLanguage &p_language) { Variant v; EXPECT_TRUE(p_language.get_global("Reference", v)); } },
		{ "the map", [](ROVozazuLanguage &p_language) { EXPECT_TRUE(p_language.get_global_map().has("Reference")); } },
		{ "the values", [](ROVozazuLanguage &p_language) { EXPECT_GT(p_language.get_global_array().size(), 0); } },
		{ "the debugger's list", [](ROVozazuLanguage &p_language) { List<String> n; List<Variant> v; p_language.debug_get_globals(&n, &v); } },
		// What the project adds lands after the engine's globals.
		{ "an addition", [](ROVozazuLanguage &p_language) { p_language.add_global_constant("Autoloaded", 5); } },
	};
	// The module's classes as its registration leaves them before any init:
	// the first read makes native-class values, which would otherwise set
	// their class up between one case's init and the next.
	ClassDB::register_virtual_class<ROVozazuNativeClass>();
	List<StringName> classes_at_init;
	ClassDB::get_class_list(&classes_at_init);
	std::vector<std::string> first_names;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reader);
		ROVozazuLanguage language;
		// Native-class values are objects, so the object count shows when they are made: unchanged
		// across init(), higher after the first read.
		const int objects_before = ObjectDB::get_object_count();
		language.init();
		EXPECT_EQ(ObjectDB::get_object_count(), objects_before) << "init made the native-class values";
		c.read(language);
		EXPECT_GT(ObjectDB::get_object_count(), objects_before);
		const Map<StringName, int> &map = language.get_global_map();
		// The map is turned round into a list of names by index, so that the order can be
		// compared. An index past the end would write outside the vector, hence the fatal check.
		std::vector<std::string> names(map.size());
		for (const Map<StringName, int>::Element *E = map.front(); E; E = E->next()) {
			ASSERT_LT(E->get(), int(names.size()));
			names[E->get()] = String(E->key()).utf8().get_data();
		}
		// The first row only reads, so its names are the engine's globals alone and serve as the
		// reference. Later rows must begin with the same names; only the addition row is longer,
		// by one name at the end.
		if (first_names.empty()) {
			first_names = names;
		}
		ASSERT_GE(names.size(), first_names.size());
		EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + first_names.size()), first_names);
		if (names.size() > first_names.size()) {
			EXPECT_EQ(names.back(), "Autoloaded");
		}
	}
	ASSERT_GE(first_names.size(), size_t(GlobalConstants::get_global_constant_count() + 4));
	EXPECT_EQ(first_names[GlobalConstants::get_global_constant_count()], "PI");
	EXPECT_EQ(first_names[GlobalConstants::get_global_constant_count() + 3], "NAN");
	for (const List<StringName>::Element *E = classes_at_init.front(); E; E = E->next()) {
		String name = E->get();
		// A class with a leading underscore is a global under its bare name: _Name is looked for
		// as Name.
		if (name.begins_with("_")) {
			name = name.substr(1, name.length());
		}
		EXPECT_NE(std::find(first_names.begin(), first_names.end(), std::string(name.utf8().get_data())), first_names.end()) << name.utf8().get_data();
	}

	// A class that comes after init() is not among the globals.
	ROVozazuLanguage language;
	language.init();
	// The class arrives between init() and the first read, the one moment that tells the two
	// apart: a fill that listed the classes as it ran would include it.
	ClassDB::_add_class2("ClassAfterLanguageInit", "Object");
	EXPECT_FALSE(language.get_global_map().has("ClassAfterLanguageInit"));
	Variant native;
	ASSERT_TRUE(language.get_global("Reference", native));
	EXPECT_EQ(native.get_type(), Variant::OBJECT);
}

TEST(ROVozazuLanguageTest, ThreadsReadingAtOnceShareOneFill) {
	ROVozazuLanguage language;
	language.init();
	const int THREADS = 4;
	// Sized up front and never resized while the threads run, so each can write its own element
	// without a lock. An element stays null if its read fails.
	std::vector<Object *> seen(THREADS, nullptr);
	std::vector<std::thread> readers;
	for (int i = 0; i < THREADS; i++) {
		readers.emplace_back([&language, &seen, i] {
			Variant value;
			if (language.get_global("Reference", value)) {
				seen[i] = value;
			}
		});
	}
	for (std::thread &reader : readers) {
		WITHIN_DEADLINE(reader.join());
	}
	ASSERT_NE(seen[0], nullptr);
	// A second fill would make another object for the class, so equal pointers mean one fill
	// served all the threads.
	for (int i = 1; i < THREADS; i++) {
		EXPECT_EQ(seen[i], seen[0]);
	}
	int reference_entries = 0;
	for (const Map<StringName, int>::Element *E = language.get_global_map().front(); E; E = E->next()) {
		reference_entries += E->key() == StringName("Reference");
	}
	EXPECT_EQ(reference_entries, 1);
	// Map keys are unique, so values appended twice would not show in the map; they would make the
	// array longer than it.
	EXPECT_EQ(language.get_global_map().size(), language.get_global_array().size());
}

TEST(ROVozazuLanguageTest, EditorServices) {
	ROVozazuLanguage language;
	language.init();
	List<String> words;
	language.get_reserved_words(&words);
	// An exact count: a change to the reserved words has to change this number too.
	EXPECT_EQ(words.size(), 136);
	EXPECT_EQ(rovozazu_language_utf8(words.front()->get()), "and");
	EXPECT_EQ(rovozazu_language_utf8(words.back()->get()), "is_instance_valid");

	const char *code = "extends Reference\nfunc a():\n\tpass\nclass Inner:\n\tfunc b():\n\t\tpass\nfunc c(x):\n\treturn x\n";
	// Lines count from 1, which puts c on 7. b exists, but inside Inner, and only the script's own
	// functions are found, so it gives -1 like a missing name.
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
	// The type hint is dropped: "a:int" becomes plain a.
	EXPECT_EQ(rovozazu_language_utf8(language.make_function("", "run", args)), "func run(a, b):\n\tpass # Replace with function body.\n");

	String text = "func f():\n    if x:\n        pass\n    # note\n  return\n";
	// The range may run past the last line. Depth follows the leading spaces: 4 gives one tab, 8
	// gives two, and 2, being less than the first indented level, falls back to none. The comment
	// line keeps its spaces.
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
	// With an empty call stack even level 0 is out of range, so the call must both report and
	// return -1.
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

// The engine's constants open the table in their own order, each at its
// index with its value and found by its text however the name is made;
// PI, TAU, INF and NAN follow them.
TEST(ROVozazuLanguageTest, GlobalsOpenWithTheEngineConstantsAtTheirIndex) {
	ROVozazuLanguage language;
	language.init();
	const Map<StringName, int> &map = language.get_global_map();
	const Vector<Variant> &values = language.get_global_array();
	const int count = GlobalConstants::get_global_constant_count();
	ASSERT_GE(values.size(), count + 4);
	for (int i = 0; i < count; i++) {
		const String text = GlobalConstants::get_global_constant_name(i);
		SCOPED_TRACE(rovozazu_language_utf8(text));
		// Both lookups build a new StringName, here from a String and below from UTF-8 characters,
		// so a match cannot depend on how the table's own name was made.
		const Map<StringName, int>::Element *E = map.find(StringName(text));
		ASSERT_NE(E, nullptr);
		// The constants' names are distinct (the constants' own tests).
		EXPECT_EQ(E->get(), i);
		Variant value;
		ASSERT_TRUE(language.get_global(StringName(text.utf8().get_data()), value));
		EXPECT_EQ(int(value), GlobalConstants::get_global_constant_value(i));
		EXPECT_EQ(int(values[i]), GlobalConstants::get_global_constant_value(i));
	}
	struct Case {
		const char *name;
		double value;
		int index;
	};
	const Case cases[] = {
		{ "PI", 3.141592653589793, count },
		{ "TAU", 6.283185307179586, count + 1 },
		{ "INF", double(INFINITY), count + 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(map.find(StringName(String(c.name)))->get(), c.index);
		EXPECT_EQ(double(values[c.index]), c.value);
	}
	// NAN has no row above because it is unequal even to itself, so the == comparison would fail
	// on a correct value.
	EXPECT_EQ(map.find(StringName(String("NAN")))->get(), count + 3);
	EXPECT_TRUE(std::isnan(double(values[count + 3])));
}
