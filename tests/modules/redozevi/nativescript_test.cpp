/*
 * Runs a class library written in C through the NativeScript language and checks what scripts,
 * instances and the library itself report back. NativeScriptTest builds and starts that library
 * once; its helpers then make a script or an instance by class name, and the library's own event
 * log, cleared before each test, shows which native functions ran and in what order. Several tests
 * have the library register further classes into the same table, so those classes stay there for
 * later tests. NativeScriptFinishTest shuts the language down, so it uses a separately built
 * library and registers the types again.
 */
#include "modules/redozevi/nativescript/nativescript.h"
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/script_language.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using redozevi_test::build_library;
using redozevi_test::DeviceUnixOS;
using redozevi_test::loaded_symbol;
using redozevi_test::rz_str;
using tandu_test::ReportCapture;
using tandu_test::ScopedOS;
using tandu_test::TempDir;

namespace {

// One language, one library of classes for the whole suite.
class NativeScriptTest : public ::testing::Test {
protected:
	// Plain pointers rather than objects, so that SetUpTestSuite and TearDownTestSuite decide when
	// each one begins and ends instead of static initialisation order.
	static ScopedOS<DeviceUnixOS> *scoped;
	static TempDir *project;
	static tandu_test::ProjectDirScope *project_scope;
	static std::string classes;
	static Ref<REDozeviLibrary> library;
	// What was reported while the library started. That happens once, before any test body runs,
	// so the messages are kept here for RegistrationBuildsTheClassTable to compare.
	static std::vector<std::string> init_reports;

	// Each step rests on the ones before it: the project directory must exist before the library
	// is built into it, the types must be registered before a library or script is made, and the
	// config must name the library before a script asks for it.
	static void SetUpTestSuite() {
		scoped = new ScopedOS<DeviceUnixOS>;
		project = new TempDir;
		project_scope = new tandu_test::ProjectDirScope(project->path());
		classes = build_library(project->path(), "classes_library.c", "libclasses.so");
		register_redozevi_types();
		Ref<ConfigFile> config;
		config.instance();
		config->set_value("entry", "Sailfish", "res://libclasses.so");
		library.instance();
		library->set_config_file(config);
		// The first script starts the library and its registrations. Tests
		// run away from the engine's main thread, so that waits for the
		// next frame.
		ReportCapture capture;
		Ref<NativeScript> first = script_of("Derived");
		EXPECT_FALSE(first->can_instance());
		NativeScriptLanguage::singleton->frame();
		EXPECT_TRUE(first->can_instance());
		init_reports = capture.messages();
	}
	// Takes things down in the reverse order of the setup. The static library reference is dropped
	// first, because its object must not outlive the registration of its type.
	static void TearDownTestSuite() {
		library.unref();
		unregister_redozevi_types();
		delete project_scope;
		delete project;
		delete scoped;
	}

	// Makes a new script each time, because a script accepts a library once: a second set_library
	// is reported and ignored. The class name is set first, so it is already known when the
	// library arrives.
	static Ref<NativeScript> script_of(const char *p_class) {
		Ref<NativeScript> script;
		script.instance();
		script->set_class_name(p_class);
		script->set_library(library);
		return script;
	}

	// Reads the log through the library's exported function. If the symbol is not found, the
	// placeholder text makes a comparison fail readably instead of calling through null.
	static std::string events() {
		const char *(*events_of)() = loaded_symbol<const char *(*)()>(classes, "classes_events");
		return events_of ? events_of() : "<not loaded>";
	}
	static void clear_events() {
		void (*clear)() = loaded_symbol<void (*)()>(classes, "classes_clear_events");
		if (clear) {
			clear();
		}
	}
	// Looks up an exported function by name. Callers check the result against null before they
	// call it.
	template <class T>
	static T symbol(const char *p_name) {
		return loaded_symbol<T>(classes, p_name);
	}

	// A Reference carrying an instance of the class.
	static Ref<Reference> instance_of(const char *p_class) {
		Ref<NativeScript> script = script_of(p_class);
		Variant::CallError error;
		// The Variant keeps a counted reference to the new object until the returned Ref has taken
		// its own. If new() gave nil, the Ref comes out null, which is why callers test
		// is_valid().
		Variant made = script->call("new", nullptr, 0, error);
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
		return made;
	}

	// A failed build in SetUpTestSuite does not stop the suite, so it is checked here: a fatal
	// failure in SetUp keeps the test body from running. Clearing the log drops what the previous
	// test left, including destructors that ran at its end.
	void SetUp() override {
		ASSERT_FALSE(classes.empty());
		ASSERT_TRUE(library.is_valid());
		clear_events();
	}
};

ScopedOS<DeviceUnixOS> *NativeScriptTest::scoped = nullptr;
TempDir *NativeScriptTest::project = nullptr;
tandu_test::ProjectDirScope *NativeScriptTest::project_scope = nullptr;
std::string NativeScriptTest::classes;
Ref<REDozeviLibrary> NativeScriptTest::library;
std::vector<std::string> NativeScriptTest::init_reports;

TEST_F(NativeScriptTest, RegistrationBuildsTheClassTable) {
	// Four failed look-ups of the library's init hook, one report each.
	EXPECT_EQ(init_reports, (std::vector<std::string>{ "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed." }));

	Map<StringName, NativeScriptDesc> &table = NativeScriptLanguage::singleton->library_class_tables["res://libclasses.so"];
	// Asked before the look-ups below, because operator[] on a Map inserts an empty entry for an
	// absent key.
	ASSERT_TRUE(table.has("Base"));
	ASSERT_TRUE(table.has("Derived"));
	EXPECT_FALSE(table.has("Missing"));
	const NativeScriptDesc &base = table["Base"];
	const NativeScriptDesc &derived = table["Derived"];
	const NativeScriptDesc &early = table["Early"];
	// Early has no link to a parent description and keeps "Base" as its native base name, although
	// Base is in the table. Derived is linked to Base's entry, and its native base is the engine
	// class Reference.
	EXPECT_EQ(early.base_desc, nullptr);
	EXPECT_EQ(early.native_base, StringName("Base"));
	// Compares addresses, not contents: a description points at its parent's entry inside the
	// table, so entries must stay where they are while classes are added.
	EXPECT_EQ(derived.base_desc, &base);
	EXPECT_EQ(derived.native_base, StringName("Reference"));
	EXPECT_TRUE(derived.tool);
	EXPECT_FALSE(base.tool);

	// Argument information, each argument with its own name.
	const MethodInfo &shared = derived.methods["shared"].info;
	ASSERT_EQ(shared.args.size(), 2);
	EXPECT_EQ(shared.args.front()->get().name, String("x"));
	EXPECT_EQ(shared.args.front()->get().type, Variant::REAL);
	EXPECT_EQ(shared.args.back()->get().name, String("y"));
	EXPECT_EQ(shared.args.back()->get().class_name, StringName("Texture"));

	// Defaults clamped to the arguments; one default is the first's.
	const MethodInfo &changed = derived.signals["changed"].info;
	ASSERT_EQ(changed.args.size(), 2);
	ASSERT_EQ(changed.default_args.size(), 2);
	EXPECT_EQ(int(changed.default_args[0]), 7);
	EXPECT_EQ(int(changed.default_args[1]), 8);
	const MethodInfo &one = derived.signals["one_default"].info;
	ASSERT_EQ(one.default_args.size(), 1);
	EXPECT_EQ(int(one.default_args[0]), 7);
}

TEST_F(NativeScriptTest, CallsWalkFromTheClassToItsBases) {
	Ref<Reference> object = instance_of("Derived");
	ASSERT_TRUE(object.is_valid());
	// Creating a Derived logs a single constructor; nothing is logged for Base.
	EXPECT_EQ(events(), "create_derived");
	ScriptInstance *instance = object->get_script_instance();
	ASSERT_NE(instance, nullptr);

	clear_events();
	Variant::CallError error;
	Variant a = 1, b = 2;
	const Variant *args[2] = { &a, &b };
	Variant ret = instance->call("shared", args, 2, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(ret), 2);
	instance->call("base_only", args, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	// A name found nowhere along the chain sets the error and adds nothing to the log checked
	// below.
	instance->call("nothing", args, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	instance->call_multilevel("shared", args, 0);
	instance->call_multilevel_reversed("shared", args, 0);
	instance->notification(3);
	// Traced in order: the plain call stops at Derived, base_only is found on Base, and "nothing"
	// logs no entry. The multilevel call then runs Derived before Base, the reversed one Base
	// before Derived, and the notification reaches Derived before Base.
	EXPECT_EQ(events(), "derived_shared base_only derived_shared base_shared base_shared derived_shared notified base_notified");

	// Remote-call modes map 1-6 and drop anything else.
	EXPECT_EQ(instance->get_rpc_mode("shared"), MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_EQ(instance->get_rpc_mode("base_only"), MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(instance->get_rset_mode("first"), MultiplayerAPI::RPC_MODE_REMOTESYNC);
	EXPECT_EQ(instance->get_rset_mode("second"), MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(instance->get_rset_mode("base_value"), MultiplayerAPI::RPC_MODE_MASTER);

	Ref<NativeScript> script = instance->get_script();
	List<MethodInfo> methods;
	script->get_script_method_list(&methods);
	int shared_count = 0;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		shared_count += E->get().name == "shared";
	}
	// Both Derived and Base define "shared", as the multilevel calls showed, yet the list names it
	// once.
	EXPECT_EQ(shared_count, 1);
	EXPECT_TRUE(script->has_method("base_only"));
	EXPECT_TRUE(script->has_script_signal("changed"));
	EXPECT_TRUE(script->is_tool());
	EXPECT_EQ(script->get_instance_base_type(), StringName("Reference"));

	// Leaves just the teardown in the log. After the unref below, the instance pointer is dead and
	// must not be used, while the script is still held by its own Ref.
	clear_events();
	object.unref(); // The predelete notification, then the destructor.
	EXPECT_EQ(events(), "notified base_notified destroy");
}

TEST_F(NativeScriptTest, PropertiesReachTheLibrary) {
	Ref<Reference> object = instance_of("Derived");
	ASSERT_TRUE(object.is_valid());
	ScriptInstance *instance = object->get_script_instance();
	EXPECT_TRUE(instance->set("first", 41));
	Variant value;
	EXPECT_TRUE(instance->get("first", value));
	EXPECT_EQ(int(value), 41);
	EXPECT_TRUE(instance->set("base_value", 43));
	EXPECT_TRUE(instance->get("first", value));
	EXPECT_EQ(int(value), 43); // One user datum behind every property here.

	// A "_get" answering Nil leaves the name unhandled.
	clear_events();
	EXPECT_FALSE(instance->get("unknown", value));
	EXPECT_EQ(events(), "_get");
	// Comes after the log was compared, so whatever this attempt logs is not part of that check.
	EXPECT_FALSE(instance->set("unknown", 1));

	// Starts false, so that true can come from the call alone.
	bool valid = false;
	EXPECT_EQ(instance->get_property_type("second", &valid), Variant::INT);
	EXPECT_TRUE(valid);

	Ref<NativeScript> script = instance->get_script();
	Variant default_value;
	EXPECT_TRUE(script->get_property_default_value("base_value", default_value));
	EXPECT_EQ(int(default_value), 5);

	auto names = [](const List<PropertyInfo> &p_list) {
		std::vector<std::string> out;
		for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
			out.push_back(tandu_test::u8(E->get().name));
		}
		return out;
	};
	List<PropertyInfo> empty;
	script->get_script_property_list(&empty);
	// Into an empty list the class's own properties go first, in order, and the base's follow.
	EXPECT_EQ(names(empty), (std::vector<std::string>{ "first", "second", "base_value" }));
	List<PropertyInfo> one;
	one.push_back(PropertyInfo(Variant::INT, "head"));
	one.push_back(PropertyInfo(Variant::INT, "tail"));
	// Erasing the last element leaves a list whose end is no longer the element pushed last. The
	// properties must be added after "head", and "tail" must not come back.
	one.erase(one.back());
	script->get_script_property_list(&one);
	// With an element already in the list, the order of classes turns round: base_value now stands
	// before first and second, while the order within Derived is kept.
	EXPECT_EQ(names(one), (std::vector<std::string>{ "head", "base_value", "first", "second" }));
}

TEST_F(NativeScriptTest, ScriptsWithoutTheirClassAnswerEmpty) {
	Ref<NativeScript> missing = script_of("Unknown");
	EXPECT_FALSE(missing->can_instance());
	Ref<Reference> owner;
	owner.instance();
	// The owner is a live object, so the null answer is due to the unknown class and not to the
	// owner.
	EXPECT_EQ(missing->instance_create(owner.ptr()), nullptr);
	Variant::CallError error;
	EXPECT_EQ(missing->call("new", nullptr, 0, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_REPORT(EXPECT_EQ(missing->get_class_documentation(), String()), "Method/Function Failed, returning: \"\"");
	// Refused even though it is the very library the script already has.
	EXPECT_REPORT(missing->set_library(library), "library on NativeScript already set. Do nothing.");

	Ref<NativeScript> derived = script_of("Derived");
	EXPECT_EQ(derived->get_class_documentation(), String("A derived class."));
	// The nearest class that has the method answers, even with an empty text: Base's "Shared by
	// both." is not used in its place, and nothing is reported. A name that no class in the chain
	// has gives the same empty text, but with a report.
	EXPECT_EQ(derived->get_method_documentation("shared"), String()); // Derived's own, undocumented.
	EXPECT_EQ(derived->get_property_documentation("second"), String("Shared by both."));
	EXPECT_EQ(derived->get_signal_documentation("changed"), String("Shared by both."));
	EXPECT_REPORT(EXPECT_EQ(derived->get_method_documentation("none"), String()), "Method/Function Failed, returning: \"\"");
	// The base script names Base in the same library, so the look-up starts one class further up
	// and finds the text that Derived's own method hides.
	Ref<NativeScript> base = derived->get_base_script();
	ASSERT_TRUE(base.is_valid());
	EXPECT_EQ(base->get_method_documentation("shared"), String("Shared by both."));
}

TEST_F(NativeScriptTest, TypeTagsAndUserDataFollowTheScript) {
	Ref<Reference> object = instance_of("Derived");
	auto type_tag = symbol<const void *(*)(tandu_object *)>("classes_type_tag");
	auto is_derived = symbol<int (*)(const void *)>("classes_is_derived_tag");
	auto userdata = symbol<void *(*)(tandu_object *)>("classes_userdata");
	ASSERT_TRUE(type_tag && is_derived && userdata);
	EXPECT_TRUE(is_derived(type_tag(object.ptr())));
	EXPECT_NE(userdata(object.ptr()), nullptr);
	Ref<Reference> plain;
	plain.instance();
	// An object with no native script, and a null object, are ordinary questions: the answer is
	// null without a report, unlike the deleted object below.
	EXPECT_EQ(type_tag(plain.ptr()), nullptr);
	EXPECT_EQ(userdata(plain.ptr()), nullptr);
	EXPECT_EQ(userdata(nullptr), nullptr);

	// A pointer kept past its object's deletion is refused, not read.
	auto binding = symbol<void *(*)(int, tandu_object *)>("classes_binding");
	ASSERT_NE(binding, nullptr);
	Object *gone = memnew(Object);
	// Make no new object between here and the last check: it could be given this same address, and
	// the stale pointer would then name a live object.
	memdelete(gone);
	EXPECT_REPORT(EXPECT_EQ(type_tag(gone), nullptr), "tandu_nativescript_get_type_tag needs a live object or null");
	EXPECT_REPORT(EXPECT_EQ(userdata(gone), nullptr), "tandu_nativescript_get_userdata needs a live object or null");
	EXPECT_REPORT(EXPECT_EQ(binding(0, gone), nullptr), "tandu_nativescript_get_instance_binding_data needs a live object or null");
}

TEST_F(NativeScriptTest, BindingSetsNeverSeeDataFreedForAnEarlierSet) {
	auto register_set = symbol<int (*)()>("classes_register_binding");
	auto unregister_set = symbol<void (*)(int)>("classes_unregister_binding");
	auto binding = symbol<void *(*)(int, tandu_object *)>("classes_binding");
	auto allocs = symbol<int (*)()>("classes_binding_allocs");
	auto frees = symbol<int (*)()>("classes_binding_frees");
	auto set_frees = symbol<int (*)()>("classes_set_frees");
	auto set_tag = symbol<void (*)(int, const char *, const char *)>("classes_set_global_tag");
	ASSERT_TRUE(register_set && unregister_set && binding && allocs && frees && set_frees && set_tag);

	Ref<Reference> object;
	object.instance();
	int idx = register_set();
	set_tag(idx, "Reference", "tagged");
	// The library keeps running totals, so the checks compare against the counts taken here.
	int allocs_before = allocs();
	void *first = binding(idx, object.ptr());
	ASSERT_NE(first, nullptr);
	// The first request allocates the datum and the second returns the same pointer. The count
	// therefore rises by one, and the tag is logged once for two requests.
	EXPECT_EQ(binding(idx, object.ptr()), first);
	EXPECT_EQ(allocs(), allocs_before + 1);
	EXPECT_EQ(events(), "tagged");

	int frees_before = frees();
	// The object is still alive here, yet its datum is freed along with the set. From now on the
	// index answers null with a report.
	unregister_set(idx);
	EXPECT_EQ(frees(), frees_before + 1);
	EXPECT_EQ(set_frees(), 1);
	EXPECT_REPORT(EXPECT_EQ(binding(idx, object.ptr()), nullptr), "Method/Function Failed, returning: __null");

	// The index is taken again, and the new set allocates its own data.
	EXPECT_EQ(register_set(), idx);
	void *second = binding(idx, object.ptr());
	// The count is compared rather than the two pointers, because the allocator may hand out the
	// freed address again. An object that still held the first set's datum under this index would
	// leave the count at one above the start.
	EXPECT_EQ(allocs(), allocs_before + 2);
	EXPECT_NE(second, nullptr);
	object.unref(); // Frees the second set's datum, once.
	// Two frees in total: one when the first set was unregistered and one when the object died
	// under the second set.
	EXPECT_EQ(frees(), frees_before + 2);
	unregister_set(idx);
	// The list still has size 1 after both unregistrations: a slot is emptied and used again, not
	// removed, so other indices keep their meaning.
	EXPECT_REPORT(unregister_set(99), "Index p_idx=99 out of size (binding_functions.size()=1)");
}

// A binding set without its allocate function would be called through null
// the first time an object's data is asked for: refused, with no index.
TEST_F(NativeScriptTest, ABindingSetWithoutItsAllocateFunctionIsRefused) {
	tandu_instance_binding_functions functions;
	memset(&functions, 0, sizeof(functions));
	// Starts at a value that would be a valid index, so that -1 has to come from the refusal.
	int idx = 0;
	EXPECT_REPORT(idx = api_extension_nativescript_1_1_struct.tandu_nativescript_register_instance_binding_data_functions(functions), "Instance binding functions refused: their allocate function is null.");
	EXPECT_EQ(idx, -1);
}

// Functions a library left null are never called: a class or method
// without its function is refused when registered, and a property without
// a setter (getter) refuses to be set (read), each with a report.
TEST_F(NativeScriptTest, NullFunctionsAreRefusedNotCalled) {
	auto hollow = symbol<void (*)(void *)>("classes_register_hollow");
	ASSERT_NE(hollow, nullptr);
	// The handle passed to the library is the address of a String holding the library's path, the
	// same text that keys its class table. It has to stay alive for the whole registration call.
	String handle = "res://libclasses.so";
	ReportCapture registration;
	hollow(&handle);
	EXPECT_EQ(registration.messages(), (std::vector<std::string>{
											   "Native class 'NoCreate' refused: its create or destroy function is null.",
											   "Native class 'NoDestroy' refused: its create or destroy function is null.",
											   "Native method 'Hollow.hollow' refused: its function is null.",
									   }));
	for (const char *refused : { "NoCreate", "NoDestroy" }) {
		EXPECT_FALSE(script_of(refused)->can_instance()) << refused;
	}
	Ref<NativeScript> script = script_of("Hollow");
	ASSERT_TRUE(script->can_instance());
	// Refusing the method leaves the class itself registered and usable.
	EXPECT_FALSE(script->has_method("hollow"));

	Ref<Reference> object = instance_of("Hollow");
	ASSERT_TRUE(object.is_valid());
	ScriptInstance *instance = object->get_script_instance();
	ASSERT_NE(instance, nullptr);
	Variant::CallError error;
	instance->call("hollow", nullptr, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);

	EXPECT_TRUE(instance->set("write_only", 12));
	Variant value;
	EXPECT_TRUE(instance->get("read_only", value));
	// Both properties work on one stored value: 12 went in through write_only and comes out
	// through read_only. That makes it possible to see below that a refused set changed nothing.
	EXPECT_EQ(int(value), 12);
	EXPECT_REPORT(EXPECT_FALSE(instance->set("read_only", 3)), "Native property 'Hollow.read_only' cannot be set: its library gave no setter.");
	EXPECT_TRUE(instance->get("read_only", value));
	EXPECT_EQ(int(value), 12);
	// A marker value: a refused read must leave the caller's variable as it was.
	value = 99;
	EXPECT_REPORT(EXPECT_FALSE(instance->get("write_only", value)), "Native property 'Hollow.write_only' cannot be read: its library gave no getter.");
	EXPECT_EQ(int(value), 99);
}

// A method that frees the object it runs on ends a walk along the class
// chain: no later class's method is called on the freed object, and a
// property access it ended counts as answered (the object has nothing more
// to look in).
TEST_F(NativeScriptTest, AnObjectFreedByItsMethodEndsTheWalk) {
	auto freeing = symbol<void (*)(void *)>("classes_register_freeing");
	ASSERT_NE(freeing, nullptr);
	String handle = "res://libclasses.so";
	freeing(&handle);
	enum Walk {
		MULTILEVEL,
		REVERSED,
		SET,
		GET,
	};
	struct Case {
		const char *method;
		Walk walk;
		const char *events;
	};
	// Each expected log ends with the destructor straight after the method that freed the object.
	// The reversed walk begins at the base, so there it is the base's method that frees, and the
	// derived class's is not reached.
	const Case cases[] = {
		{ "finish", MULTILEVEL, "freeing_finish destroy" },
		{ "finish_base_first", REVERSED, "base_finish_first destroy" },
		{ "_set", SET, "freeing_set destroy" },
		{ "_get", GET, "freeing_get destroy" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		Ref<NativeScript> script = script_of("Freeing");
		Variant::CallError error;
		// Taken as a raw pointer, because the method under test frees the object itself. This
		// works since the class is not reference counted: a Reference would die with the temporary
		// Variant at the end of this statement.
		Object *object = script->call("new", nullptr, 0, error);
		ASSERT_EQ(error.error, Variant::CallError::CALL_OK);
		ASSERT_NE(object, nullptr);
		// Read before the walk, because the pointer is dead afterwards. The id can still be looked
		// up, and a null answer proves the object is gone.
		const ObjectID id = object->get_instance_id();
		clear_events();
		switch (c.walk) {
			case MULTILEVEL:
				object->call_multilevel(c.method, nullptr, 0);
				break;
			case REVERSED:
				object->call_multilevel_reversed(c.method, nullptr, 0);
				break;
			case SET:
				object->set("anything", 1);
				break;
			case GET:
				object->get("anything");
				break;
		}
		EXPECT_EQ(events(), c.events);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

// A constructor that frees the object it is made for leaves new() nothing
// to hand back: null, with a report, and the object goes with its instance.
TEST_F(NativeScriptTest, NewGivesNullWhenTheConstructorFreesTheObject) {
	auto freed_as_made = symbol<void (*)(void *)>("classes_register_freed_as_made");
	ASSERT_NE(freed_as_made, nullptr);
	String handle = "res://libclasses.so";
	freed_as_made(&handle);
	Ref<NativeScript> script = script_of("FreedAsMade");
	// Counted after the script exists, so that an equal count afterwards means new() left no
	// object behind.
	const int before = ObjectDB::get_object_count();
	Variant::CallError error;
	Variant made;
	EXPECT_REPORT(made = script->call("new", nullptr, 0, error), "The object made by new() of class 'FreedAsMade' was freed as it was made.");
	EXPECT_EQ(made.get_type(), Variant::NIL);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
	EXPECT_EQ(events(), "create_freed destroy");
}

// A class registered again on a base whose chain leads back to it would
// make every walk along the chain endless: refused, the class keeps the
// description it had.
TEST_F(NativeScriptTest, BaseChainsLeadingBackToTheClassAreRefused) {
	auto loops = symbol<void (*)(void *)>("classes_register_loops");
	ASSERT_NE(loops, nullptr);
	String handle = "res://libclasses.so";
	ReportCapture capture;
	loops(&handle);
	// Fatal on purpose: if a loop had been accepted, the has_method walk further down would not
	// end.
	ASSERT_EQ(capture.messages(), (std::vector<std::string>{
										  "Native class 'Self' refused: its base chain leads back to it.",
										  "Native class 'LoopA' refused: its base chain leads back to it.",
								  }));
	Map<StringName, NativeScriptDesc> &table = NativeScriptLanguage::singleton->library_class_tables["res://libclasses.so"];
	ASSERT_TRUE(table.has("Self") && table.has("LoopA") && table.has("LoopB"));
	EXPECT_EQ(table["Self"].base_desc, nullptr);
	EXPECT_EQ(table["LoopA"].base_desc, nullptr);
	EXPECT_EQ(table["LoopA"].native_base, StringName("Reference"));
	// LoopB stands on LoopA, so putting LoopA on LoopB would give LoopA, LoopB, LoopA and so on.
	// LoopA keeps its earlier description, based on Reference, and LoopB's link to it still holds.
	EXPECT_EQ(table["LoopB"].base_desc, &table["LoopA"]);
	for (const char *name : { "Self", "LoopB" }) {
		Ref<NativeScript> script = script_of(name);
		// A name no class has forces the walk to the end of the chain, so getting an answer at all
		// shows that the chain ends.
		EXPECT_FALSE(script->has_method("none")) << name;
		EXPECT_EQ(script->get_instance_base_type(), StringName("Reference")) << name;
	}
}

// Values a library hands back without having made them (an unset C
// variant: here every byte 0x42, a type code past the last type) would index
// the engine's per-type tables: each is reported and read as nil.
TEST_F(NativeScriptTest, UnmadeValuesFromTheLibraryReadAsNil) {
	auto unmade = symbol<void (*)(void *)>("classes_register_unmade");
	ASSERT_NE(unmade, nullptr);
	String handle = "res://libclasses.so";
	{
		ReportCapture registration;
		unmade(&handle);
		// The type code is four of those bytes read as one integer: 0x42424242 is 1111638594, the
		// number in each report.
		EXPECT_EQ(registration.messages(), (std::vector<std::string>{
												   "Native property 'Unmade.unmade' default gave a value of unknown type 1111638594: it is taken as nil.",
												   "Native signal 'Unmade.unmade' default gave a value of unknown type 1111638594: it is taken as nil.",
										   }));
	}
	Ref<NativeScript> script = script_of("Unmade");
	// Starts as a non-nil value, so that nil must have been written by the call. The answers
	// further down start at 1 for the same reason.
	Variant default_value = 1;
	EXPECT_TRUE(script->get_property_default_value("unmade", default_value));
	EXPECT_EQ(default_value.get_type(), Variant::NIL);
	List<MethodInfo> signals;
	script->get_script_signal_list(&signals);
	ASSERT_EQ(signals.size(), 1);
	ASSERT_EQ(signals.front()->get().default_args.size(), 1);
	EXPECT_EQ(signals.front()->get().default_args[0].get_type(), Variant::NIL);

	Ref<Reference> object = instance_of("Unmade");
	ASSERT_TRUE(object.is_valid());
	Variant::CallError error;
	Variant answer = 1;
	EXPECT_REPORT(answer = object->call("unmade", nullptr, 0, error), "Native method 'unmade' gave a value of unknown type 1111638594: it is taken as nil.");
	// A bad return value does not fail the call: the method did run, so the error stays CALL_OK
	// and only its answer becomes nil.
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(answer.get_type(), Variant::NIL);
	Variant value = 1;
	EXPECT_REPORT(EXPECT_TRUE(object->get_script_instance()->get("unmade", value)), "Native property 'Unmade.unmade' gave a value of unknown type 1111638594: it is taken as nil.");
	EXPECT_EQ(value.get_type(), Variant::NIL);
	EXPECT_EQ(events(), "create_unmade unmade_method unmade_get");
}

// A method's answer is the engine's once the call returns: the library's
// block is destroyed exactly once, so a shared value keeps the count it had
// (one more while the answer is held) and nothing leaks or is freed twice.
TEST_F(NativeScriptTest, AnswersAreTakenWholeAndTheLibraryBlockEnded) {
	auto echo = symbol<void (*)(void *)>("classes_register_echo");
	ASSERT_NE(echo, nullptr);
	String handle = "res://libclasses.so";
	echo(&handle);
	Ref<Reference> object = instance_of("Echo");
	ASSERT_TRUE(object.is_valid());

	Ref<Reference> shared;
	shared.instance();
	Array items;
	items.push_back(3);
	// Covers nil, plain numbers, and values with shared storage or a count. The entry for the
	// shared object holds a reference of its own: that case counts 2 before the call, 3 while the
	// answer is held and 2 after it is dropped.
	const Variant cases[] = { Variant(), Variant(42), Variant(2.5), Variant(String("a text")), Variant(items), Variant(shared) };
	for (const Variant &given : cases) {
		const int before = shared->reference_get_count();
		Variant::CallError error;
		const Variant *args[1] = { &given };
		Variant answer = object->call("echo", args, 1, error);
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK) << given.get_type();
		EXPECT_EQ(answer.get_type(), given.get_type());
		EXPECT_TRUE(answer == given) << given.get_type();
		EXPECT_EQ(shared->reference_get_count(), before + (given.get_type() == Variant::OBJECT ? 1 : 0)) << given.get_type();
		// Drops the answer's hold, so the count must return to where it began. A leaked block
		// would leave it one too high, and one destroyed twice would leave it too low.
		answer = Variant();
		EXPECT_EQ(shared->reference_get_count(), before) << given.get_type();
	}
	// Copies of an Array share storage with the original, so destroying the echoed block once too
	// often could have cost this one its contents.
	EXPECT_EQ(items.size(), 1);
	EXPECT_EQ(int(items[0]), 3);
}

// Fills the stack below the caller with a pattern, where earlier calls
// (the library's init hook among them) left their locals.
__attribute__((noinline)) void scribble_stack() {
	volatile unsigned char space[256 * 1024];
	for (size_t i = 0; i < sizeof(space); i++) {
		space[i] = 0xab;
	}
}

// A library may keep the handle its init hook received and register a
// class later: the handle still names the library's table (it was a string
// on the stack of the call, read after its end).
TEST_F(NativeScriptTest, AClassRegisteredAfterTheInitHookJoinsItsLibrary) {
	auto late = symbol<void (*)()>("classes_register_late");
	ASSERT_NE(late, nullptr);
	// Must come directly before late(): a handle pointing into a finished frame would then read
	// 0xab bytes instead of a leftover string that still looks right.
	scribble_stack();
	late();
	Map<StringName, NativeScriptDesc> &table = NativeScriptLanguage::singleton->library_class_tables["res://libclasses.so"];
	EXPECT_TRUE(table.has("Late"));
	Ref<Reference> object = instance_of("Late");
	ASSERT_TRUE(object.is_valid());
	Variant::CallError error;
	object->call("late", nullptr, 0, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(events(), "create_late late");
}

TEST_F(NativeScriptTest, LanguageAnswersAsANativeScriptLanguage) {
	NativeScriptLanguage *language = NativeScriptLanguage::singleton;
	ASSERT_NE(language, nullptr);
	EXPECT_EQ(ScriptServer::get_language(language->language_index), language);
	EXPECT_EQ(language->get_name(), String("NativeScript"));
	EXPECT_EQ(language->get_extension(), String("tuns"));
	EXPECT_TRUE(language->handles_global_class_type("NativeScript"));
	EXPECT_FALSE(language->handles_global_class_type("Script"));
	EXPECT_EQ(language->get_global_class_name(""), String());

	// The frame hook of every initialised library.
	language->frame();
	// One call to frame() logs one entry, since SetUp cleared the log.
	EXPECT_EQ(events(), "frame");

	ResourceFormatLoaderNativeScript loader;
	// The extension is matched without regard to case, and the library's own extension is not
	// taken for a script.
	EXPECT_EQ(loader.get_resource_type("res://a.TUNS"), String("NativeScript"));
	EXPECT_EQ(loader.get_resource_type("res://a.tunlib"), String());
	EXPECT_FALSE(loader.handles_type("Resource"));
	// NativeScript's parent type is accepted, but Resource, further up, is not.
	EXPECT_TRUE(loader.handles_type("Script"));
	ResourceFormatSaverNativeScript saver;
	List<String> extensions;
	saver.get_recognized_extensions(library, &extensions);
	EXPECT_TRUE(extensions.empty());
	EXPECT_FALSE(saver.recognize(library));
}

} // namespace

namespace {

// The language's shutdown on a copy of the class library of its own.
class NativeScriptFinishTest : public ::testing::Test {
protected:
	// Members are built in the order declared and destroyed in reverse. The project scope reads
	// the directory's path, so it must stay after the directory.
	ScopedOS<DeviceUnixOS> scoped;
	TempDir project;
	tandu_test::ProjectDirScope project_scope{ project.path() };
};

TEST_F(NativeScriptFinishTest, FinishFreesEveryCallbackThenCallsTheTerminateHook) {
	const std::string path = build_library(project.path(), "classes_library.c", "libclasses_finish.so");
	ASSERT_FALSE(path.empty());
	register_redozevi_types();
	{
		Ref<ConfigFile> config;
		config.instance();
		config->set_value("entry", "Sailfish", "res://libclasses_finish.so");
		Ref<REDozeviLibrary> library;
		library.instance();
		library->set_config_file(config);
		Ref<NativeScript> script;
		script.instance();
		script->set_class_name("Derived");
		// Takes up the reports raised as the library starts; they are compared in
		// RegistrationBuildsTheClassTable, not here.
		ReportCapture capture;
		script->set_library(library);
		NativeScriptLanguage::singleton->frame();
		ASSERT_TRUE(script->can_instance());

		// Both functions are called again after finish(), so finish() must leave the library
		// loaded; it is gone only after the types are unregistered.
		auto frees = loaded_symbol<int (*)()>(path, "classes_frees");
		auto events = loaded_symbol<const char *(*)()>(path, "classes_events");
		ASSERT_TRUE(frees && events);
		EXPECT_EQ(frees(), 0);
		NativeScriptLanguage::singleton->finish();
		// Three classes' constructors and destructors, five methods with a
		// free function, three properties' setters and getters.
		EXPECT_EQ(frees(), 17);
		// Wrapped in std::string so that the text is compared and not two pointers. No constructor
		// or destructor appears, because no instance was made.
		EXPECT_EQ(std::string(events()), "init frame terminate");
		EXPECT_FALSE(script->can_instance());
	}
	// The block above has ended, so its references to the script, library and config are released
	// before their types are unregistered. The language has already been finished by then.
	unregister_redozevi_types();
	EXPECT_FALSE(redozevi_test::is_loaded(path));
}

} // namespace
