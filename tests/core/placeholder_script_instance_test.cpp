/*
 * Checks the placeholder that answers for a script's properties without running the script. It
 * keeps only values that differ from the defaults and turns to the script for defaults, constants
 * and methods. DeclaringScript supplies these from maps that a test can change, and the fixture
 * calls update with two properties before each test. In fallback mode the rules change: unknown
 * names are learned as they are set, and defaults are no longer offered.
 */
#include "core/placeholder_script_instance.h"

#include "support/test_os.h"
#include "support/test_script.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandu_test;

namespace {

// A script declaring "speed" (default 10) and "name" (default "bob"), one
// constant and one method; fallback mode is a switch.
class DeclaringScript : public StubScript {
	TDCLASS(DeclaringScript, StubScript);

public:
	// Public, so a test can switch the mode while the placeholder is alive.
	bool fallback = false;
	int erased = 0;
	Map<StringName, Variant> defaults;
	Map<StringName, Variant> consts;

	// Returns false and leaves r_value alone for an undeclared name, which is how an unknown
	// property differs from one at its default.
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		if (!defaults.has(p_property)) {
			return false;
		}
		r_value = defaults[p_property];
		return true;
	}
	void get_constants(Map<StringName, Variant> *p_constants) override {
		for (Map<StringName, Variant>::Element *E = consts.front(); E; E = E->next()) {
			(*p_constants)[E->key()] = E->get();
		}
	}
	bool has_method(const StringName &p_method) const override { return String(p_method) == "jump"; }
	void get_script_method_list(List<MethodInfo> *p_list) const override { p_list->push_back(MethodInfo("jump")); }
	bool is_placeholder_fallback_enabled() const override { return fallback; }
	void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) override { erased++; }

	DeclaringScript() {
		defaults["speed"] = 10;
		defaults["name"] = "bob";
		consts["MAX"] = 99;
	}
};

class PlaceholderTest : public ::testing::Test {
protected:
	Ref<DeclaringScript> script = memnew(DeclaringScript);
	StubScriptLanguage language;
	PlaceHolderScriptInstance *ph = nullptr;

	void SetUp() override {
		ph = memnew(PlaceHolderScriptInstance(&language, script, nullptr));
		List<PropertyInfo> props;
		// get_property_list keeps this order, so the tests find "speed" at the front and "name"
		// behind it.
		props.push_back(PropertyInfo(Variant::INT, "speed"));
		props.push_back(PropertyInfo(Variant::STRING, "name"));
		ph->update(props, script->defaults);
	}
	void TearDown() override {
		// A test may delete the placeholder itself if it then sets ph to null. This runs before
		// the fixture's members are destroyed, so the script is still there to hear of the
		// deletion.
		if (ph) {
			memdelete(ph);
		}
	}

	// A refused get becomes a text that no value here has, so one comparison covers both the
	// answer and the value.
	std::string read(const char *p_name) {
		Variant v;
		if (!ph->get(p_name, v)) {
			return "<none>";
		}
		return String(v).utf8().get_data();
	}
};

TEST_F(PlaceholderTest, StoresOnlyValuesThatDifferFromTheDefault) {
	const struct {
		const char *name;
		Variant value;
		bool taken;
		const char *read_back;
		bool stored;
	} steps[] = {
		{ "speed", 10, true, "10", false }, // The default: nothing stored.
		{ "speed", 25, true, "25", true },
		{ "speed", 10, true, "10", false }, // Back to the default: erased.
		{ "unknown", 1, false, "<none>", false },
		{ "MAX", 1, false, "99", false }, // A constant reads, never writes.
	};
	// The steps share one placeholder and depend on their order: the third shows erasing only
	// because the second stored 25.
	for (const auto &s : steps) {
		EXPECT_EQ(ph->set(s.name, s.value), s.taken) << s.name;
		EXPECT_EQ(read(s.name), s.read_back) << s.name;
		bool valid = false;
		ph->get_property_type(s.name, &valid);
		// get_property_type knows stored values and constants but not defaults, so its flag
		// reveals whether set kept anything. MAX is valid as a constant, though nothing was
		// stored.
		EXPECT_EQ(valid, s.stored || std::string(s.name) == "MAX") << s.name;
	}
}

TEST_F(PlaceholderTest, PropertiesAtTheirDefaultAreMarked) {
	// "speed" stays at 10 and so carries the extra flag, while "name" now differs from "bob" and
	// does not.
	ph->set("name", "alice");
	List<PropertyInfo> list;
	ph->get_property_list(&list);
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(list.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_AT_DEFAULT));
	EXPECT_EQ(list.back()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
}

TEST_F(PlaceholderTest, CallsAreRefusedMethodsComeFromTheScript) {
	Variant::CallError ce;
	EXPECT_EQ(ph->call("jump", nullptr, 0, ce).get_type(), Variant::NIL);
	// Refused although the script has "jump": has_method passes on the script's answer, but call
	// never runs anything.
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_TRUE(ph->has_method("jump"));
	EXPECT_EQ(ph->get_rpc_mode("jump"), MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_TRUE(ph->is_placeholder());
	EXPECT_EQ(ph->get_language(), &language);

	script->fallback = true;
	EXPECT_FALSE(ph->has_method("jump"));
	List<MethodInfo> methods;
	ph->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);
}

TEST_F(PlaceholderTest, FallbackModeLearnsNamesOnceAndReportsThemNotTaken) {
	script->fallback = true;
	EXPECT_FALSE(ph->set("speed", 3));
	// The second round finds "extra" already known, so 6 replaces 5 and the list stays at three
	// entries. The flag is false both times even though the value is kept.
	for (int i = 0; i < 2; i++) {
		bool valid = true;
		ph->property_set_fallback("extra", 5 + i, &valid);
		EXPECT_FALSE(valid);
	}
	List<PropertyInfo> list;
	ph->get_property_list(&list);
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(String(list.back()->get().name), "extra");
	EXPECT_EQ(list.back()->get().usage, 8197u);
	EXPECT_EQ(list.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT)); // Not marked in fallback mode.

	bool valid = false;
	EXPECT_EQ(int(ph->property_get_fallback("extra", &valid)), 6);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(ph->property_get_fallback("MAX", &valid)), 99);
	// "speed" is declared, but the set above was refused, so there is no stored value to give.
	ph->property_get_fallback("speed", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(read("speed"), "<none>"); // No defaults in fallback mode.

	script->fallback = false;
	// With the mode off again this call learns nothing, and "other" stays unknown.
	ph->property_set_fallback("other", 1, &valid);
	EXPECT_EQ(read("other"), "<none>");
}

TEST_F(PlaceholderTest, UpdateKeepsCurrentValuesOfTheDeclaredType) {
	// Both values are moved off their defaults first, so that a value left over after the update
	// would show.
	ph->set("speed", 25);
	ph->set("name", "alice");
	// "speed" becomes a float with a new default, "name" goes away, "hp"
	// arrives.
	script->defaults.erase("name");
	script->defaults["speed"] = 1.5;
	script->defaults["hp"] = 3;
	script->consts.clear();
	script->consts["MIN"] = 1;
	List<PropertyInfo> props;
	props.push_back(PropertyInfo(Variant::REAL, "speed"));
	props.push_back(PropertyInfo(Variant::INT, "hp"));
	// The stored 25 is an integer and "speed" is now a real, so it is dropped and the new default
	// 1.5 shows. Constants are replaced as a whole: MAX goes and MIN comes.
	ph->update(props, script->defaults);

	EXPECT_EQ(read("speed"), "1.5");
	EXPECT_EQ(read("name"), "<none>");
	EXPECT_EQ(read("hp"), "3");
	EXPECT_EQ(read("MAX"), "<none>");
	EXPECT_EQ(read("MIN"), "1");
	bool valid = true;
	ph->get_property_type("speed", &valid);
	EXPECT_FALSE(valid); // Equal to the default: not stored.
}

TEST_F(PlaceholderTest, TheScriptHearsOfTheEnd) {
	// Deleted by hand so the count can be read while the script still exists; clearing ph keeps
	// TearDown from deleting it again.
	memdelete(ph);
	ph = nullptr;
	EXPECT_EQ(script->erased, 1);
}

} // namespace
