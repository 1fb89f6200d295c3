/*
 * Checks what core start-up leaves registered, what the later settings and singleton steps add,
 * and what the two forms of shutdown take away. The tests share one started core per process,
 * reached through static registries such as ClassDB, ResourceLoader and ResourceSaver, so a test
 * that adds a loader or creates a service removes it before it ends. Tests that end the core run
 * it in a child process and pass the verdict back as an exit code, which leaves the parent's core
 * running for the tests after them.
 */
#include "core/register_core_types.h"

#include "core/bind/class_db_bind.h"
#include "core/bind/engine_bind.h"
#include "core/bind/geometry_bind.h"
#include "core/bind/json_bind.h"
#include "core/bind/marshalls_bind.h"
#include "core/bind/os_bind.h"
#include "core/bind/resource_loader_bind.h"
#include "core/bind/resource_saver_bind.h"
#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/input_map.h"
#include "core/io/ip.h"
#include "core/io/network_timeouts.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer_ssl.h"
#include "core/math/random_number_generator.h"
#include "core/object_db.h"
#include "core/project_settings.h"
#include "core/translation.h"
#include "support/test_os.h"
#include "os/input_stub.h"
#include "variant_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// One expected registration. The row { "Script", "Resource", false } demands that the direct
// parent of Script is Resource and that can_instance answers false. The flag describes how the
// class is registered, not whether making one succeeds: StreamPeerSSL is marked true although
// instance() returns null for it here.
struct CoreClass {
	const char *name;
	const char *parent;
	bool instantiable;
};

// The core classes in their order, with their parents and forms.
const CoreClass core_classes[] = {
	{ "Object", "", true },
	{ "Script", "Resource", false },
	{ "Reference", "Object", true },
	{ "WeakRef", "Reference", true },
	{ "Resource", "Reference", true },
	{ "Image", "Resource", true },
	{ "InputEvent", "Resource", false },
	{ "InputEventWithModifiers", "InputEvent", false },
	{ "InputEventKey", "InputEventWithModifiers", true },
	{ "InputEventMouse", "InputEventWithModifiers", false },
	{ "InputEventMouseButton", "InputEventMouse", true },
	{ "InputEventMouseMotion", "InputEventMouse", true },
	{ "InputEventJoypadButton", "InputEvent", true },
	{ "InputEventJoypadMotion", "InputEvent", true },
	{ "InputEventScreenDrag", "InputEvent", true },
	{ "InputEventScreenTouch", "InputEvent", true },
	{ "InputEventAction", "InputEvent", true },
	{ "InputEventGesture", "InputEventWithModifiers", false },
	{ "InputEventMagnifyGesture", "InputEventGesture", true },
	{ "InputEventPanGesture", "InputEventGesture", true },
	{ "InputEventMIDI", "InputEvent", true },
	{ "FuncRef", "Reference", true },
	{ "StreamPeer", "Reference", false },
	{ "StreamPeerBuffer", "StreamPeer", true },
	{ "StreamPeerTCP", "StreamPeer", true },
	{ "TCP_Server", "Reference", true },
	{ "PacketPeerUDP", "PacketPeer", true },
	// Made by the TLS module's factory.
	{ "StreamPeerSSL", "StreamPeer", true },
	{ "IP", "Object", false },
	{ "PacketPeer", "Reference", false },
	{ "PacketPeerStream", "PacketPeer", true },
	{ "NetworkedMultiplayerPeer", "PacketPeer", false },
	{ "MultiplayerAPI", "Reference", true },
	{ "MainLoop", "Object", true },
	{ "Translation", "Resource", true },
	{ "PHashTranslation", "Translation", true },
	{ "UndoRedo", "Object", true },
	{ "HTTPClient", "Reference", true },
	{ "TriangleMesh", "Reference", true },
	{ "ResourceInteractiveLoader", "Reference", false },
	{ "ResourceFormatLoader", "Reference", true },
	{ "ResourceFormatSaver", "Reference", true },
	{ "_File", "Reference", true },
	{ "_Directory", "Reference", true },
	{ "_Thread", "Reference", true },
	{ "_Mutex", "Reference", true },
	{ "_Semaphore", "Reference", true },
	{ "XMLParser", "Reference", true },
	{ "ConfigFile", "Reference", true },
	{ "PCKPacker", "Reference", true },
	{ "PackedDataContainer", "Resource", true },
	{ "PackedDataContainerRef", "Reference", false },
	{ "AStar", "Reference", true },
	{ "EncodedObjectAsID", "Reference", true },
	{ "RandomNumberGenerator", "Reference", true },
	{ "JSONParseResult", "Reference", true },
};

// Reads the run-time class of each loader in list order, so that one vector comparison checks
// names, order and count together. It calls through each handle, so a null handle in the list is
// not allowed.
std::vector<std::string> class_names(const List<Ref<ResourceFormatLoader>> &p_list) {
	std::vector<std::string> names;
	for (const List<Ref<ResourceFormatLoader>>::Element *E = p_list.front(); E; E = E->next()) {
		names.push_back(utf8(E->get()->get_class()));
	}
	return names;
}

} // namespace

// Core start-up ran before the first test, as the test binaries' start-up
// runs it.

TEST(RegisterCoreTypes, TheCoreClassesWithTheirParentsAndForms) {
	// A row added to or dropped from the table stops the build until this number is changed with
	// it. The check covers the table only: a class that is registered but has no row here goes
	// unnoticed by this test.
	static_assert(sizeof(core_classes) / sizeof(core_classes[0]) == 56, "the 56 core classes");
	for (const CoreClass &c : core_classes) {
		SCOPED_TRACE(c.name);
		// A missing class ends the test at this row, because the checks below would mean nothing
		// for it. The others are EXPECTs, so one wrong parent or flag still lets the remaining
		// rows run.
		ASSERT_TRUE(ClassDB::class_exists(c.name));
		EXPECT_EQ(ClassDB::get_parent_class(c.name), StringName(c.parent));
		EXPECT_EQ(ClassDB::can_instance(c.name), c.instantiable);
		EXPECT_TRUE(ClassDB::is_class_exposed(c.name));
	}
	// No TLS module: its factory makes nothing.
	EXPECT_EQ(ClassDB::instance("StreamPeerSSL"), nullptr);
}

TEST(RegisterCoreTypes, CoreServicesAreUp) {
	// An exact total: binding one more global constant, or losing one, fails here and the number
	// has to move with it.
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 487);
	EXPECT_NE(CoreStringNames::get_singleton(), nullptr);
	EXPECT_TRUE(Variant(String("abc")).has_method("length"));
	// The test platform installs a resolver factory, as a platform does.
	EXPECT_NE(IP::get_singleton(), nullptr);

	EXPECT_NE(_Geometry::get_singleton(), nullptr);
	EXPECT_NE(_ResourceLoader::get_singleton(), nullptr);
	EXPECT_NE(_ResourceSaver::get_singleton(), nullptr);
	EXPECT_NE(_OS::get_singleton(), nullptr);
	EXPECT_NE(_Engine::get_singleton(), nullptr);
	EXPECT_NE(_Marshalls::get_singleton(), nullptr);
	EXPECT_NE(_JSON::get_singleton(), nullptr);

	// A second instance of a wrapper does not take the first one's place.
	_OS *first = _OS::get_singleton();
	// Both halves matter: the constructor must leave the registered pointer alone while it is
	// taken, and the destructor must not clear a pointer that belongs to another instance.
	_OS *second = memnew(_OS);
	EXPECT_EQ(_OS::get_singleton(), first);
	memdelete(second);
	EXPECT_EQ(_OS::get_singleton(), first);
}

TEST(RegisterCoreTypes, CoreLoadersComeFirstInTheirOrder) {
	List<Ref<ResourceFormatLoader>> loaders;
	for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
		loaders.push_back(ResourceLoader::get_loader(i));
	}
	// The whole list is compared, so a loader left behind by another test in the same process
	// would fail this as surely as a wrong order.
	EXPECT_EQ(class_names(loaders), (std::vector<std::string>{ "TranslationLoaderPO", "ResourceFormatLoaderBinary", "ResourceFormatImporter", "ResourceFormatLoaderImage" }));

	Ref<ResourceFormatLoader> later;
	later.instance();
	ResourceLoader::add_resource_format_loader(later);
	// The four core loaders hold indices 0 to 3, so a loader added without the front flag lands at
	// index 4.
	EXPECT_EQ(ResourceLoader::get_loader(4), later);
	ResourceLoader::remove_resource_format_loader(later);
	EXPECT_EQ(ResourceLoader::get_loader_count(), 4);

	Ref<ResourceFormatLoader> front;
	front.instance();
	// With the flag set the loader goes to index 0 and the others move up by one, which puts
	// TranslationLoaderPO at index 1. Taking it out again restores the order for later tests.
	ResourceLoader::add_resource_format_loader(front, true);
	EXPECT_EQ(ResourceLoader::get_loader(0), front);
	EXPECT_EQ(utf8(ResourceLoader::get_loader(1)->get_class()), "TranslationLoaderPO");
	ResourceLoader::remove_resource_format_loader(front);

	EXPECT_REPORT(ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>()), "Condition ' p_format_loader.is_null() ' is true.");

	ASSERT_EQ(ResourceSaver::get_saver_count(), 1);
	EXPECT_EQ(utf8(ResourceSaver::get_saver(0)->get_class()), "ResourceFormatSaverBinary");
}

TEST(RegisterCoreTypes, RandomNumberGeneratorIsBoundForScripts) {
	// ClassDB returns a plain Object pointer. The cast yields null if the class made is another
	// one, and the handle then takes over the object, so no memdelete is needed.
	Ref<RandomNumberGenerator> rng = Ref<RandomNumberGenerator>(Object::cast_to<RandomNumberGenerator>(ClassDB::instance("RandomNumberGenerator")));
	ASSERT_TRUE(rng.is_valid());
	rng->set("seed", 1234);
	// The property is compared with the typed getter rather than with 1234, so this shows that
	// both read the same state.
	EXPECT_TRUE(SameVariant(rng->get("seed"), rng->get_seed()));
	Variant::CallError ce;
	// Called with no arguments at all, so CALL_OK also shows that the binding supplies defaults
	// for the parameters of randfn.
	Variant r = rng->call("randfn", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(r.get_type(), Variant::REAL);
	for (const char *m : { "set_seed", "get_seed", "randi", "randf", "randfn", "randf_range", "randi_range", "randomize" }) {
		EXPECT_TRUE(ClassDB::has_method("RandomNumberGenerator", m)) << m;
	}
}

TEST(RegisterCoreTypes, CoreSettingAndSingletons) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Remembers whether the settings were made here: an instance that already existed is used as
	// it is and must outlive the test.
	bool own_settings = !settings;
	if (own_settings) {
		settings = memnew(ProjectSettings);
	}
	const String max_buffer = "network/limits/packet_peer_stream/max_buffer_po2";
	register_core_settings();
	EXPECT_TRUE(SameVariant(settings->get_setting(max_buffer), 16));
	EXPECT_TRUE(SameVariant(settings->get_setting(NetworkTimeouts::CONNECT_SETTING), 30000));
	EXPECT_TRUE(SameVariant(settings->get_setting(NetworkTimeouts::HANDSHAKE_SETTING), 30000));
	EXPECT_TRUE(SameVariant(settings->get_setting(NetworkTimeouts::IDLE_SETTING), 60000));
	// A project value wins over the default.
	settings->set_setting(max_buffer, 20);
	// Registering again must not put the default back: the value stays 20 and does not return to
	// 16.
	register_core_settings();
	EXPECT_TRUE(SameVariant(settings->get_setting(max_buffer), 20));

	// These services are created before register_core_singletons() runs, since it publishes the
	// instances that exist at that moment. The checks below expect these very pointers back from
	// the engine.
	Engine *engine = memnew(Engine);
	TranslationServer *translation = memnew(TranslationServer);
	InputMap *input_map = memnew(InputMap);
	Input *input = memnew(tandu_test::InputStub);

	register_core_singletons();
	// A second registration of IP leaves the registry as it was.
	EXPECT_EQ(ClassDB::get_parent_class("IP"), StringName("Object"));
	EXPECT_FALSE(ClassDB::can_instance("IP"));

	List<Engine::Singleton> singletons;
	engine->get_singletons(&singletons);
	std::vector<std::string> names;
	for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		names.push_back(utf8(E->get().name));
	}
	// Compared in order and in full. The published names are not always the class names: "OS"
	// gives the _OS instance and "ClassDB" an object of class _ClassDB.
	EXPECT_EQ(names, (std::vector<std::string>{ "ProjectSettings", "IP", "Geometry", "ResourceLoader", "ResourceSaver", "OS", "Engine", "ClassDB", "Marshalls", "TranslationServer", "Input", "InputMap", "JSON" }));
	EXPECT_TRUE(engine->has_singleton("ClassDB"));
	EXPECT_TRUE(Object::cast_to<_ClassDB>(engine->get_singleton_object("ClassDB")));
	EXPECT_EQ(engine->get_singleton_object("ProjectSettings"), settings);
	EXPECT_EQ(engine->get_singleton_object("OS"), _OS::get_singleton());
	// Neither Expression nor _JSON has a row in core_classes, so their registration is checked
	// here.
	EXPECT_TRUE(ClassDB::class_exists("Expression"));
	EXPECT_TRUE(ClassDB::class_exists("_JSON"));
	// The input is published as the interface, which scripts cannot make.
	EXPECT_EQ(engine->get_singleton_object("Input"), input);
	EXPECT_EQ(engine->get_singleton_object("InputMap"), input_map);
	EXPECT_FALSE(ClassDB::can_instance("Input"));
	EXPECT_TRUE(ClassDB::can_instance("InputMap"));
	EXPECT_TRUE(ClassDB::has_method("Input", "get_action_strength"));
	EXPECT_TRUE(ClassDB::has_signal("Input", "joy_connection_changed"));

	// Taken down in the reverse of the order they were made, with the settings last and only if
	// this test made them.
	memdelete(input);
	memdelete(input_map);
	memdelete(translation);
	memdelete(engine);
	if (own_settings) {
		memdelete(settings);
	}
}

namespace {

// In a fresh process: the whole shutdown, without a report, leaving nothing
// behind. (Classes register once per process: start-up does not run twice.)
bool shutdown_is_quiet_and_complete() {
	// Declared outside the block because the messages must outlive the capture, which ends before
	// the state is examined.
	std::vector<std::string> messages;
	{
		ReportCapture capture;
		unregister_core_types();
		messages = capture.messages();
	}
	// The child can hand back only an exit code, so all conditions fold into one bool. A failure
	// therefore does not tell which of them broke.
	return messages.empty() && ObjectDB::get_object_count() == 0 && GlobalConstants::get_global_constant_count() == 0 && ResourceLoader::get_loader_count() == 0 && ResourceSaver::get_saver_count() == 0 && IP::get_singleton() == nullptr && _OS::get_singleton() == nullptr && CoreStringNames::get_singleton() == nullptr;
}

} // namespace

TEST(RegisterCoreTypes, ShutdownTakesEverythingDownWithoutAReport) {
	// The shutdown ends the core for the whole process: run it in a fresh one,
	// which leaves by _exit since the core it would tear down is gone.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The threadsafe style starts the test binary anew for the child, so start-up has run there
	// before the statement does. Exit code 0 stands for a true result and 1 for a false one.
	EXPECT_EXIT(_exit(shutdown_is_quiet_and_complete() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

namespace {

// In a fresh process: the shutdown of a process that ends right after. What
// has an effect goes as in the full shutdown; the class records and the name
// table stay, whole and readable, for the statics destroyed on the way out.
bool process_end_shutdown_leaves_only_records() {
	// Held across the shutdown so that its entry in the name table is in use when the core goes
	// down, as a static name's would be.
	const StringName made_before("a name made before the shutdown");
	std::vector<std::string> messages;
	{
		ReportCapture capture;
		unregister_core_types(true);
		messages = capture.messages();
	}
	const bool effects_gone = messages.empty() && ObjectDB::get_object_count() == 0 && GlobalConstants::get_global_constant_count() == 0 && ResourceLoader::get_loader_count() == 0 && ResourceSaver::get_saver_count() == 0 && IP::get_singleton() == nullptr && _OS::get_singleton() == nullptr && CoreStringNames::get_singleton() == nullptr;
	// Each part uses a record after the shutdown: a class, a bound method, the text of the old
	// name, and a new lookup of the same text, which must equal the old name.
	const bool records_left = ClassDB::class_exists("Object") && ClassDB::has_method("Reference", "reference") && String(made_before) == "a name made before the shutdown" && StringName("a name made before the shutdown") == made_before;
	return effects_gone && records_left;
}

} // namespace

TEST(RegisterCoreTypes, AShutdownAtTheProcessEndLeavesOnlyTheRecords) {
	// As above, in a fresh process left by _exit. (The executable's own exit,
	// statics destroyed over the records left, runs in the executable tests.)
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(_exit(process_end_shutdown_leaves_only_records() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(RegisterCoreTypes, OneResolverAtMost) {
	// The inner check tests the returned pointer and the outer one the report, both from a single
	// call. The __null in the text is what GCC and Clang expand NULL to, so the expected message
	// depends on the compiler.
	EXPECT_REPORT(EXPECT_EQ(IP::create(), nullptr), "Condition ' singleton ' is true. returned: __null");
	// The refused call must leave the resolver made at start-up in place.
	EXPECT_NE(IP::get_singleton(), nullptr);
}
