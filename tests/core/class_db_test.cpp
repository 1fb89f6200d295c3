#include "core/class_db.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "registry_reading_handler.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

class ClassDBTest : public ::testing::Test {
protected:
	void SetUp() override {
		setup_object_model();
		TestChild::initialize_class();
	}
};

class VirtualBase : public Object {
	TDCLASS(VirtualBase, Object);
};

class Registered : public VirtualBase {
	TDCLASS(Registered, VirtualBase);
};

class NeverRegistered : public Object {
	TDCLASS(NeverRegistered, Object);
};

// Properties whose accessors come from the class itself, an ancestor, or
// nowhere (a name no class binds).
class AccessorProbe : public TestChild {
	TDCLASS(AccessorProbe, TestChild);

public:
	int own = 0;
	void set_own(int p_own) { own = p_own; }
	int get_own() const { return own; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_own", &AccessorProbe::set_own);
		ClassDB::bind_method("get_own", &AccessorProbe::get_own);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "own"), "set_own", "get_own");
		ADD_PROPERTYI(PropertyInfo(Variant::INT, "inherited"), "set_g", "get_g", 3);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "unbound"), "set_nothing", "get_nothing");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "getter_only"), "", "ro");
	}
};

// Properties whose setters take an enumeration, a set of flags or a
// number, for the checks the registry makes of a value before the setter.
class ValueProbe : public Object {
	TDCLASS(ValueProbe, Object);

public:
	// Unsigned, as the engine's enums without a negative constant are.
	enum Shade : uint32_t {
		SHADE_RED,
		SHADE_GREEN,
		SHADE_BLUE,
	};
	enum Level : int {
		LEVEL_LOW = -1,
		LEVEL_HIGH = 7,
	};
	Shade shade = SHADE_GREEN;
	Level level = LEVEL_HIGH;
	int flags = 0;
	float speed = 1;
	String label;
	void set_shade(Shade p_shade) { shade = p_shade; }
	Shade get_shade() const { return shade; }
	void set_level(Level p_level) { level = p_level; }
	Level get_level() const { return level; }
	void set_flags(int p_flags) { flags = p_flags; }
	int get_flags() const { return flags; }
	void set_speed(float p_speed) { speed = p_speed; }
	float get_speed() const { return speed; }
	void set_label(const String &p_label) { label = p_label; }
	String get_label() const { return label; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_shade", &ValueProbe::set_shade);
		ClassDB::bind_method("get_shade", &ValueProbe::get_shade);
		ClassDB::bind_method("set_level", &ValueProbe::set_level);
		ClassDB::bind_method("get_level", &ValueProbe::get_level);
		ClassDB::bind_method("set_flags", &ValueProbe::set_flags);
		ClassDB::bind_method("get_flags", &ValueProbe::get_flags);
		ClassDB::bind_method("set_speed", &ValueProbe::set_speed);
		ClassDB::bind_method("get_speed", &ValueProbe::get_speed);
		ClassDB::bind_method("set_label", &ValueProbe::set_label);
		ClassDB::bind_method("get_label", &ValueProbe::get_label);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "shade", PROPERTY_HINT_ENUM, "Red,Green,Blue"), "set_shade", "get_shade");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "level", PROPERTY_HINT_ENUM, "Low:-1,High:7"), "set_level", "get_level");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "A,B,C"), "set_flags", "get_flags");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed"), "set_speed", "get_speed");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "label"), "set_label", "get_label");
	}
};

// Methods whose arguments are enums, a class's own and a global one, with
// a signal to reach them through a connection.
class ArgumentProbe : public Object {
	TDCLASS(ArgumentProbe, Object);

public:
	enum Mode : int {
		MODE_A,
		MODE_B,
		MODE_C,
	};
	Mode mode = MODE_B;
	Margin side = MARGIN_TOP;
	void set_mode(Mode p_mode) { mode = p_mode; }
	void set_side(Margin p_side) { side = p_side; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_mode", &ArgumentProbe::set_mode);
		ClassDB::bind_method("set_side", &ArgumentProbe::set_side);
		ADD_SIGNAL(MethodInfo("picked", PropertyInfo(Variant::INT, "value")));
		BIND_ENUM_CONSTANT(MODE_A);
		BIND_ENUM_CONSTANT(MODE_B);
		BIND_ENUM_CONSTANT(MODE_C);
	}
};

} // namespace

TEST_F(ClassDBTest, InheritanceQueries) {
	EXPECT_EQ(ClassDB::get_parent_class("TestChild"), StringName("TestParent"));
	EXPECT_TRUE(ClassDB::is_parent_class("TestChild", "TestGrand"));
	EXPECT_TRUE(ClassDB::is_parent_class("TestChild", "Object"));
	EXPECT_FALSE(ClassDB::is_parent_class("TestGrand", "TestChild"));
	// A class is its own ancestor, registered or not.
	EXPECT_TRUE(ClassDB::is_parent_class("Unknown", "Unknown"));
	EXPECT_FALSE(ClassDB::is_parent_class("", "Object"));
	EXPECT_REPORT(EXPECT_FALSE(ClassDB::is_parent_class("Unknown", "Object")), "Condition ' !ti ' is true. returned: StringName()");
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("Unknown"), StringName());

	List<StringName> inheriters;
	ClassDB::get_inheriters_from_class("TestGrand", &inheriters);
	EXPECT_TRUE(inheriters.find("TestParent"));
	EXPECT_TRUE(inheriters.find("TestChild"));
	EXPECT_FALSE(inheriters.find("TestGrand"));

	List<StringName> all;
	all.push_back("ZZZ-extra");
	ClassDB::get_class_list(&all);
	EXPECT_TRUE(all.find("ZZZ-extra"));
	EXPECT_TRUE(all.find("TestChild"));
	for (List<StringName>::Element *E = all.front(); E && E->next(); E = E->next()) {
		EXPECT_FALSE(E->next()->get() < E->get());
	}
}

TEST_F(ClassDBTest, AddingTwiceKeepsTheFirstRecord) {
	EXPECT_REPORT(ClassDB::_add_class2("TestChild", "Object"), "Condition ' known ' is true.");
	EXPECT_EQ(ClassDB::get_parent_class("TestChild"), StringName("TestParent"));

	// A missing parent leaves the record unlinked.
	EXPECT_REPORT(ClassDB::_add_class2("Orphan", "NoSuchParent"), "Condition ' parent_missing ' is true.");
	EXPECT_TRUE(ClassDB::class_exists("Orphan"));
	EXPECT_EQ(ClassDB::get_parent_class("Orphan"), StringName("NoSuchParent"));
	EXPECT_EQ(ClassDB::get_method("Orphan", "get_class"), nullptr);
}

TEST_F(ClassDBTest, InstancingByName) {
	ClassDB::register_virtual_class<VirtualBase>();
	ClassDB::register_class<Registered>();
	EXPECT_FALSE(ClassDB::can_instance("VirtualBase"));
	EXPECT_TRUE(ClassDB::is_class_exposed("VirtualBase"));
	EXPECT_TRUE(ClassDB::can_instance("Registered"));
	EXPECT_EQ(ClassDB::get_api_type("Registered"), ClassDB::API_CORE);

	Object *o = ClassDB::instance("Registered");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->get_class(), "Registered");
	memdelete(o);

	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("VirtualBase"), nullptr), "Condition ' !ti->creation_func ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("Nope"), nullptr), "Condition ' !ti ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_FALSE(ClassDB::can_instance("Nope")), "Condition ' !ti ' is true. returned: false");

	// Old names stand for current classes; a virtual or disabled class that
	// is also an old name is redirected.
	ClassDB::add_compatibility_class("OldRegistered", "Registered");
	ClassDB::add_compatibility_class("VirtualBase", "Registered");
	o = ClassDB::instance("OldRegistered");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->get_class(), "Registered");
	memdelete(o);
	o = ClassDB::instance("VirtualBase");
	ASSERT_NE(o, nullptr);
	memdelete(o);
	EXPECT_FALSE(ClassDB::class_exists("OldRegistered"));

	ClassDB::set_class_enabled("Registered", false);
	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("Registered"), nullptr), "Condition ' ti->disabled ' is true. returned: __null");
	EXPECT_FALSE(ClassDB::is_class_enabled("Registered"));
	ClassDB::set_class_enabled("Registered", true);
	EXPECT_REPORT(ClassDB::set_class_enabled("Nope", true), "Condition ' !ti ' is true.");

	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_CORE), 0u);
	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_NONE), 0u);
}

TEST_F(ClassDBTest, ConstantsAndEnums) {
	ClassDB::bind_integer_constant("TestParent", "TestParent.Mode", "MODE_A", 1);
	ClassDB::bind_integer_constant("TestParent", "Mode", "MODE_B", 2);
	ClassDB::bind_integer_constant("TestChild", "Mode", "MODE_C", 3);
	EXPECT_REPORT(ClassDB::bind_integer_constant("TestParent", StringName(), "MODE_A", 9), "Method/Function Failed.");

	bool ok = false;
	EXPECT_EQ(ClassDB::get_integer_constant("TestChild", "MODE_A", &ok), 1);
	EXPECT_TRUE(ok);
	EXPECT_EQ(ClassDB::get_integer_constant("TestChild", "GRAND_CONST", &ok), 7);
	ClassDB::get_integer_constant("TestChild", "NONE", &ok);
	EXPECT_FALSE(ok);

	List<StringName> constants;
	ClassDB::get_enum_constants("TestChild", "Mode", &constants);
	ASSERT_EQ(constants.size(), 3);
	EXPECT_EQ(constants.front()->get(), StringName("MODE_C"));
	EXPECT_EQ(constants.back()->get(), StringName("MODE_B"));
	EXPECT_EQ(ClassDB::get_integer_constant_enum("TestChild", "MODE_B"), StringName("Mode"));
	EXPECT_EQ(ClassDB::get_integer_constant_enum("TestChild", "GRAND_CONST"), StringName());
}

TEST_F(ClassDBTest, PropertiesAndDefaults) {
	EXPECT_TRUE(ClassDB::has_property("TestChild", "g"));
	EXPECT_FALSE(ClassDB::has_property("TestChild", "g", true));
	EXPECT_EQ(ClassDB::get_property_setter("TestChild", "g"), StringName("set_g"));
	EXPECT_EQ(ClassDB::get_property_type("TestChild", "g"), Variant::INT);
	bool valid = true;
	EXPECT_EQ(ClassDB::get_property_index("TestChild", "nothing", &valid), -1);
	EXPECT_FALSE(valid);

	ClassDB::register_class<TestChild>();
	EXPECT_EQ(int(ClassDB::class_get_default_property_value("TestChild", "g")), 0);
	EXPECT_EQ(ClassDB::class_get_default_property_value("TestChild", "missing").get_type(), Variant::NIL);
	// A class that cannot be created reports once and defaults to Nil.
	EXPECT_REPORT(ClassDB::class_get_default_property_value("NoClass", "x"), "Condition ' !ti ' is true. returned: false");
	EXPECT_NO_REPORT(ClassDB::class_get_default_property_value("NoClass", "x"));
}

// A property's record keeps the accessors found, at binding time, in its
// class or the nearest ancestor; a name nothing binds leaves a null pointer.
TEST_F(ClassDBTest, PropertyRecordsKeepTheAccessorsOfTheClassOrAnAncestor) {
	AccessorProbe::initialize_class();
	struct Row {
		const char *property;
		const char *setter_owner; // Null: no setter method.
		const char *getter_owner;
		int index;
	};
	const Row rows[] = {
		{ "own", "AccessorProbe", "AccessorProbe", -1 },
		{ "inherited", "TestGrand", "TestGrand", 3 },
		{ "unbound", nullptr, nullptr, -1 },
		{ "getter_only", nullptr, "TestParent", -1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.property);
		const ClassDB::PropertySetGet *psg = ClassDB::get_property_accessors("AccessorProbe", row.property, true);
		ASSERT_NE(psg, nullptr);
		EXPECT_EQ(psg->index, row.index);
		EXPECT_EQ(psg->type, Variant::INT);
		EXPECT_EQ(psg->_setptr, row.setter_owner ? ClassDB::get_method(row.setter_owner, psg->setter) : nullptr);
		EXPECT_EQ(psg->_getptr, row.getter_owner ? ClassDB::get_method(row.getter_owner, psg->getter) : nullptr);
	}
	// Listed in binding order, after none of the parent's.
	List<PropertyInfo> own_list;
	ClassDB::get_property_list("AccessorProbe", &own_list, true);
	ASSERT_EQ(own_list.size(), 4);
	EXPECT_EQ(own_list[0].name, "own");
	EXPECT_EQ(own_list[3].name, "getter_only");

	// A property for a class that has no record is refused and adds nothing,
	// by either form; the refusal is reported with the registry unlocked, so
	// a report handler may read it.
	{
		RegistryReadingHandler reader("AccessorProbe");
		EXPECT_REPORT(ClassDB::add_property(StringName("NoSuchClass"), PropertyInfo(Variant::INT, "x"), StringName(), StringName()), "Condition ' !type ' is true.");
		EXPECT_EQ(reader.seen, 1);
		EXPECT_REPORT(ClassDB::add_property(StaticCString::create("NoSuchClass"), PropertyInfo(Variant::INT, "y"), StringName(), StringName()), "Condition ' !type ' is true.");
		EXPECT_EQ(reader.seen, 2);
	}
	EXPECT_FALSE(ClassDB::has_property("NoSuchClass", "x"));
	EXPECT_FALSE(ClassDB::has_property("NoSuchClass", "y"));
}

// The other record additions refuse a class without a record, and a
// constant bound twice, the same way: reported with the registry unlocked,
// nothing added, the first constant's value kept.
TEST_F(ClassDBTest, RefusedRecordAdditionsAreReportedWithTheRegistryReadable) {
	struct Row {
		const char *what;
		void (*add)();
		const char *report;
	};
	const Row rows[] = {
		{ "signal", [] { ClassDB::add_signal("NoSuchClass", MethodInfo("s")); }, "Condition ' !type ' is true." },
		{ "group", [] { ClassDB::add_property_group("NoSuchClass", "Group", "g_"); }, "Condition ' !type ' is true." },
		{ "constant by name", [] { ClassDB::bind_integer_constant(StringName("NoSuchClass"), StringName(), "C", 1); }, "Condition ' !type ' is true." },
		{ "constant by static name", [] { ClassDB::bind_integer_constant(StaticCString::create("NoSuchClass"), StringName(), "C", 1); }, "Condition ' !type ' is true." },
		{ "constant twice", [] { ClassDB::bind_integer_constant(StringName("TestGrand"), StringName(), "GRAND_CONST", 8); }, "Method/Function Failed." },
		{ "constant twice by static name", [] { ClassDB::bind_integer_constant(StaticCString::create("TestGrand"), StringName(), "GRAND_CONST", 9); }, "Method/Function Failed." },
	};
	{
		RegistryReadingHandler reader("TestChild");
		for (const Row &row : rows) {
			SCOPED_TRACE(row.what);
			const int before = reader.seen;
			EXPECT_REPORT(row.add(), row.report);
			EXPECT_EQ(reader.seen, before + 1);
		}
	}
	EXPECT_FALSE(ClassDB::class_exists("NoSuchClass"));
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("TestGrand", "GRAND_CONST", &valid), 7);
	EXPECT_TRUE(valid);
}

// Asking for an unregistered class's ancestry reports it once the registry's
// lock is let go, as the refused additions are: a report handler that reads
// the registry then takes no lock while the report's own is held beneath one
// of the registry's (the thread checker's lock order).
TEST_F(ClassDBTest, AncestryOfAMissingClassIsReportedWithTheRegistryUnlocked) {
	{
		RegistryReadingHandler reader("TestChild");
		EXPECT_REPORT(EXPECT_EQ(ClassDB::get_parent_class("NoSuchClass"), StringName()), "Condition ' !ti ' is true. returned: StringName()");
		EXPECT_EQ(reader.seen, 1);
		EXPECT_REPORT(EXPECT_FALSE(ClassDB::is_parent_class("NoSuchClass", "Object")), "Condition ' !ti ' is true. returned: StringName()");
		EXPECT_EQ(reader.seen, 2);
	}
	// Found before the walk reaches a missing record: no report.
	EXPECT_TRUE(ClassDB::is_parent_class("NoSuchClass", "NoSuchClass"));
	EXPECT_TRUE(ClassDB::is_parent_class("TestChild", "TestGrand"));
	EXPECT_FALSE(ClassDB::is_parent_class("TestGrand", "TestChild"));
}

// One entry of the listing by name: the first the list holds, own class
// first, groups included, as a walk over get_property_list would find it.
TEST_F(ClassDBTest, AListedPropertyIsTheListsFirstOfItsName) {
	AccessorProbe::initialize_class();
	ClassDB::add_property_group("AccessorProbe", "Probe Group", "probe_");
	List<PropertyInfo> all;
	ClassDB::get_property_list("AccessorProbe", &all);
	ASSERT_GT(all.size(), 5);
	for (const List<PropertyInfo>::Element *E = all.front(); E; E = E->next()) {
		const PropertyInfo &listed = E->get();
		SCOPED_TRACE(listed.name.utf8().get_data());
		PropertyInfo found;
		ASSERT_TRUE(ClassDB::get_listed_property("AccessorProbe", listed.name, &found));
		// The first of the name in the whole list.
		const PropertyInfo *first = nullptr;
		for (const List<PropertyInfo>::Element *F = all.front(); F && !first; F = F->next()) {
			if (F->get().name == listed.name) {
				first = &F->get();
			}
		}
		EXPECT_EQ(found.type, first->type);
		EXPECT_EQ(found.usage, first->usage);
		EXPECT_EQ(found.hint, first->hint);
		EXPECT_EQ(found.hint_string, first->hint_string);
	}
	PropertyInfo group;
	ASSERT_TRUE(ClassDB::get_listed_property("AccessorProbe", "Probe Group", &group));
	EXPECT_TRUE(group.usage & PROPERTY_USAGE_GROUP);
	PropertyInfo none;
	EXPECT_FALSE(ClassDB::get_listed_property("AccessorProbe", "missing", &none));
	EXPECT_FALSE(ClassDB::get_listed_property("NoSuchClass", "own", &none));
}

TEST_F(ClassDBTest, MethodListSkipsDisabledClasses) {
	ClassDB::register_class<TestParent>();
	ClassDB::set_class_enabled("TestParent", false);
	List<MethodInfo> methods;
	ClassDB::get_method_list("TestChild", &methods);
	bool has_sum = false, has_ro = false, has_get_g = false;
	for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		has_sum |= E->get().name == "sum";
		has_ro |= E->get().name == "ro";
		has_get_g |= E->get().name == "get_g";
	}
	ClassDB::set_class_enabled("TestParent", true);
	EXPECT_TRUE(has_sum);
	EXPECT_FALSE(has_ro);
	EXPECT_TRUE(has_get_g);

	List<MethodInfo> own;
	ClassDB::get_method_list("TestChild", &own, true);
	bool own_sum = false, own_get_g = false;
	for (List<MethodInfo>::Element *E = own.front(); E; E = E->next()) {
		own_sum |= E->get().name == "sum";
		own_get_g |= E->get().name == "get_g";
	}
	EXPECT_TRUE(own_sum);
	EXPECT_FALSE(own_get_g);

	EXPECT_REPORT(ClassDB::set_method_flags("TestChild", "get_g", 3), "Condition ' !has_method ' is true.");
	List<MethodInfo> virtuals;
	ClassDB::get_virtual_methods("TestChild", &virtuals);
	EXPECT_TRUE(virtuals.empty());
}

TEST_F(ClassDBTest, ResourceExtensionsFirstRegistrationWins) {
	ClassDB::add_resource_base_extension("tstx", "TestGrand");
	ClassDB::add_resource_base_extension("tstx", "TestChild");
	List<String> exts;
	ClassDB::get_extensions_for_type("TestChild", &exts);
	EXPECT_TRUE(exts.find("tstx"));
	List<String> for_object;
	ClassDB::get_extensions_for_type("Object", &for_object);
	EXPECT_TRUE(for_object.find("tstx"));
}

// An enumerated property's setter gets every int, named by its hint or not,
// as a call of it would: the setter decides what the value does, and it
// reads back as the int it was (-1 too, from an unsigned enum); a value past
// 32 bits is its low 32 bits, as for an int. Flags keep any combination. A
// value of a type the property cannot take is named and still set,
// converted; one that converts (an int to a float, a number to a text) is
// not named.
TEST_F(ClassDBTest, ValuesAPropertyCannotTakeAreNamedAndEnumerationsTakeAnyInt) {
	ValueProbe::initialize_class();
	ValueProbe probe;
	struct Row {
		const char *property;
		Variant value;
		std::string report; // Empty: none.
		Variant read_back;
	};
	const Row rows[] = {
		{ "shade", 2, "", 2 },
		{ "shade", 3, "", 3 },
		{ "shade", -1, "", -1 },
		{ "shade", int64_t(1) << 32, "", 0 },
		{ "shade", (int64_t(1) << 32) + 2, "", 2 },
		{ "shade", 0.0, "", 0 },
		{ "level", 7, "", 7 },
		{ "level", -1, "", -1 },
		{ "level", 0, "", 0 },
		{ "flags", 7, "", 7 },
		{ "flags", 1 << 20, "", 1 << 20 },
		{ "speed", 2, "", 2.0 },
		{ "speed", "fast", "Property \"speed\" of ValueProbe takes float, not String \"fast\"; it gets the value converted to float.", 0.0 },
		{ "speed", Vector2(1, 2), "Property \"speed\" of ValueProbe takes float, not Vector2; it gets the value converted to float.", 0.0 },
		{ "label", 5, "", "5" },
		{ "label", Variant(), "Property \"label\" of ValueProbe takes String, not Nil; it gets the value converted to String.", "Null" },
		{ "shade", "2", "Property \"shade\" of ValueProbe takes int, not String \"2\"; it gets the value converted to int.", 2 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.property) + " " + String(row.value).utf8().get_data());
		bool valid = false;
		if (row.report.empty()) {
			EXPECT_NO_REPORT(probe.set(row.property, row.value, &valid));
		} else {
			EXPECT_REPORT(probe.set(row.property, row.value, &valid), row.report);
		}
		EXPECT_TRUE(valid);
		EXPECT_EQ(probe.get(row.property), row.read_back);
	}
}

// A bound method's enum argument reaches the method as given, on every road
// a value from outside takes to it, whether or not a constant names it: the
// method decides what such a value does. A value past 32 bits is its low 32
// bits, read as an int, as an int argument's is.
TEST_F(ClassDBTest, EnumArgumentsReachTheMethodOnEveryRoad) {
	ArgumentProbe::initialize_class();
	enum Road {
		BINDING_CALL,
		OBJECT_CALL,
		CALLV,
		SIGNAL,
		PTRCALL,
	};
	struct Row {
		const char *what;
		Road road;
		const char *method;
		int64_t value;
		int64_t read_back;
	};
	const Row rows[] = {
		{ "below the first", BINDING_CALL, "set_mode", -1, -1 },
		{ "past the last", BINDING_CALL, "set_mode", 3, 3 },
		{ "the last", BINDING_CALL, "set_mode", 2, 2 },
		{ "beyond 32 bits", CALLV, "set_mode", (int64_t(1) << 32) + 1, 1 },
		{ "beyond 32 bits by pointer", PTRCALL, "set_mode", (int64_t(1) << 32) + 2, 2 },
		{ "below 32 bits", PTRCALL, "set_mode", -(int64_t(1) << 32), 0 },
		{ "the low 32 bits negative", BINDING_CALL, "set_mode", (int64_t(1) << 32) - 1, -1 },
		{ "beyond 32 bits through Object::call", OBJECT_CALL, "set_side", (int64_t(3) << 32) + 3, 3 },
		{ "through Object::call", OBJECT_CALL, "set_mode", 5, 5 },
		{ "through a signal", SIGNAL, "set_mode", 7, 7 },
		{ "by pointer", PTRCALL, "set_mode", -2, -2 },
		{ "past a global enum", OBJECT_CALL, "set_side", 4, 4 },
		{ "a global enum by pointer", PTRCALL, "set_side", 9, 9 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		ArgumentProbe probe;
		const Variant value = row.value;
		const Variant *args[] = { &value };
		Variant::CallError ce;
		auto take = [&]() {
			switch (row.road) {
				case BINDING_CALL:
					ClassDB::get_method("ArgumentProbe", row.method)->call(&probe, args, 1, ce);
					break;
				case OBJECT_CALL:
					probe.call(row.method, args, 1, ce);
					break;
				case CALLV: {
					Array list;
					list.push_back(value);
					probe.callv(row.method, list);
				} break;
				case SIGNAL:
					ASSERT_EQ(probe.connect("picked", &probe, row.method), OK);
					probe.emit_signal("picked", value);
					break;
				case PTRCALL: {
					const void *native[] = { &row.value };
					ClassDB::get_method("ArgumentProbe", row.method)->ptrcall(&probe, native, nullptr);
				} break;
			}
		};
		EXPECT_NO_REPORT(take());
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		const int64_t stored = std::string(row.method) == "set_mode" ? int64_t(probe.mode) : int64_t(probe.side);
		EXPECT_EQ(stored, row.read_back);
	}
}
