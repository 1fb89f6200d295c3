/*
 * Tests what server registration leaves in the process: classes with their parents, the shader
 * types, the debugger hook, the choice of physics engines in the project settings, and the
 * singletons that can be looked up by name. The suite registers once and unregisters once, and no
 * case takes back the engines it adds to the registries, so order counts: the case that expects
 * only the built-in engine has to run before those that register more. A physics server is deleted
 * before the next of its kind is made, which frees the singleton slot.
 */
#include "servers/register_server_types.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/script_debugger_remote.h"
#include "servers/arvr_server.h"
#include "servers/audio_server.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d/physics_2d_server_wrap_mt.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_2d_server_manager.h"
#include "servers/physics_server.h"
#include "servers/visual/shader_types.h"
#include "servers/visual_server.h"
#include "support/file_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// The hint text of a setting's list of choices.
std::string enum_hint(const String &p_setting) {
	List<PropertyInfo> list;
	ProjectSettings::get_singleton()->get_property_list(&list);
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == p_setting) {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_ENUM);
			return u8(E->get().hint_string);
		}
	}
	// Differs from the lists the cases expect, so a setting that was never registered fails the
	// caller's comparison and shows why.
	return "<missing>";
}

// A rendering server that serves one OS feature.
class FeatureServer : public tandu_test::RecordingVisualServer {
public:
	bool has_os_feature(const String &p_feature) const override { return p_feature == "s3tc"; }
};

// Server registration runs once per process, as in a run of the engine: the
// engine registries only grow.
class RegisterServerTypes : public ::testing::Test {
protected:
	// Set only when the suite made the project settings itself; null means that they were there
	// before and are not its to delete.
	static ProjectSettings *settings;

	static void SetUpTestSuite() {
		// The settings have to exist before registration, which publishes the physics engine
		// choices in them.
		settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		register_server_types();
	}

	static void TearDownTestSuite() {
		unregister_server_types();
		EXPECT_EQ(ShaderTypes::get_singleton(), nullptr);
		if (settings) {
			memdelete(settings);
		}
	}
};

ProjectSettings *RegisterServerTypes::settings = nullptr;

// One expected row of the class registry: parent is the direct parent, and instantiable is whether
// the registry can create the class by name.
struct ServerClass {
	const char *name;
	const char *parent;
	bool instantiable;
};

// The classes of the server registration, in its order.
const ServerClass server_classes[] = {
	{ "DodazoRuzudu", "Object", false },
	{ "AudioServer", "Object", true },
	{ "PhysicsServer", "Object", false },
	{ "Physics2DServer", "Object", false },
	{ "ARVRServer", "Object", true },
	{ "ARVRInterface", "Reference", false },
	{ "ARVRPositionalTracker", "Object", true },
	{ "AudioStream", "Resource", false },
	{ "AudioStreamPlayback", "Reference", false },
	{ "AudioStreamPlaybackResampled", "AudioStreamPlayback", false },
	{ "AudioStreamMicrophone", "AudioStream", true },
	{ "AudioStreamRandomPitch", "AudioStream", true },
	{ "AudioEffect", "Resource", false },
	{ "AudioEffectInstance", "Reference", false },
	{ "AudioEffectEQ", "AudioEffect", true },
	{ "AudioEffectFilter", "AudioEffect", true },
	{ "AudioBusLayout", "Resource", true },
	{ "AudioStreamGenerator", "AudioStream", true },
	{ "AudioStreamGeneratorPlayback", "AudioStreamPlaybackResampled", false },
	{ "AudioEffectAmplify", "AudioEffect", true },
	{ "AudioEffectReverb", "AudioEffect", true },
	{ "AudioEffectLowPassFilter", "AudioEffectFilter", true },
	{ "AudioEffectHighPassFilter", "AudioEffectFilter", true },
	{ "AudioEffectBandPassFilter", "AudioEffectFilter", true },
	{ "AudioEffectNotchFilter", "AudioEffectFilter", true },
	{ "AudioEffectBandLimitFilter", "AudioEffectFilter", true },
	{ "AudioEffectLowShelfFilter", "AudioEffectFilter", true },
	{ "AudioEffectHighShelfFilter", "AudioEffectFilter", true },
	{ "AudioEffectEQ6", "AudioEffectEQ", true },
	{ "AudioEffectEQ10", "AudioEffectEQ", true },
	{ "AudioEffectEQ21", "AudioEffectEQ", true },
	{ "AudioEffectDistortion", "AudioEffect", true },
	{ "AudioEffectStereoEnhance", "AudioEffect", true },
	{ "AudioEffectPanner", "AudioEffect", true },
	{ "AudioEffectChorus", "AudioEffect", true },
	{ "AudioEffectDelay", "AudioEffect", true },
	{ "AudioEffectCompressor", "AudioEffect", true },
	{ "AudioEffectLimiter", "AudioEffect", true },
	{ "AudioEffectPitchShift", "AudioEffect", true },
	{ "AudioEffectPhaser", "AudioEffect", true },
	{ "AudioEffectRecord", "AudioEffect", true },
	{ "AudioEffectSpectrumAnalyzer", "AudioEffect", true },
	{ "AudioEffectSpectrumAnalyzerInstance", "AudioEffectInstance", false },
	{ "Physics2DDirectBodyState", "Object", false },
	{ "Physics2DDirectSpaceState", "Object", false },
	{ "Physics2DShapeQueryResult", "Reference", false },
	{ "Physics2DTestMotionResult", "Reference", true },
	{ "Physics2DShapeQueryParameters", "Reference", true },
	{ "PhysicsShapeQueryParameters", "Reference", true },
	{ "PhysicsDirectBodyState", "Object", false },
	{ "PhysicsDirectSpaceState", "Object", false },
	{ "PhysicsShapeQueryResult", "Reference", false },
};

TEST_F(RegisterServerTypes, ClassesAreRegisteredWithTheirParentsAndForms) {
	for (const ServerClass &c : server_classes) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(ClassDB::class_exists(c.name));
		EXPECT_EQ(ClassDB::get_parent_class(c.name), StringName(c.parent));
		EXPECT_EQ(ClassDB::can_instance(c.name), c.instantiable);
	}
	// Creatable ones really create; abstract ones give null.
	Object *effect = ClassDB::instance("AudioEffectEQ10");
	ASSERT_NE(effect, nullptr);
	// AudioEffect is two levels up, by way of AudioEffectEQ, so this asks the chain of parents and
	// not just the direct one.
	EXPECT_TRUE(effect->is_class("AudioEffect"));
	memdelete(effect);
	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("AudioStream"), nullptr), "Condition ' !ti->creation_func ' is true. returned: __null");
}

TEST_F(RegisterServerTypes, ShaderTypesAndTheDebuggerHookLiveFromRegistration) {
	EXPECT_NE(ShaderTypes::get_singleton(), nullptr);
	ASSERT_NE(ScriptDebuggerRemote::resource_usage_func, nullptr);
	List<ScriptDebuggerRemote::ResourceUsage> rows;
	ScriptDebuggerRemote::resource_usage_func(&rows);
	EXPECT_EQ(rows.size(), 0);
}

TEST_F(RegisterServerTypes, EachPhysicsSettingOffersDefaultAndTheBuiltInEngine) {
	EXPECT_EQ(Physics2DServerManager::setting_property_name, "physics/2d/physics_engine");
	EXPECT_EQ(PhysicsServerManager::setting_property_name, "physics/3d/physics_engine");
	for (const String &setting : { Physics2DServerManager::setting_property_name, PhysicsServerManager::setting_property_name }) {
		SCOPED_TRACE(u8(setting));
		EXPECT_EQ(u8(ProjectSettings::get_singleton()->get_setting(setting)), "DEFAULT");
		// Holds only until a case registers another engine, as the list grows with each one and no
		// case removes a name.
		EXPECT_EQ(enum_hint(setting), "DEFAULT,TanduPhysics");
	}
	EXPECT_EQ(Physics2DServerManager::find_server_id("TanduPhysics"), 0);
	EXPECT_EQ(PhysicsServerManager::find_server_id("TanduPhysics"), 0);
	// "DEFAULT" names no engine: start-up falls back to the default one.
	EXPECT_EQ(Physics2DServerManager::new_server("DEFAULT"), nullptr);
	EXPECT_EQ(PhysicsServerManager::new_server("tandUphysics"), nullptr);
}

// The 2D engine follows "physics/2d/thread_model"; the 3D one is never wrapped.
TEST_F(RegisterServerTypes, BuiltInEnginesFollowTheThreadModel) {
	struct Case {
		Variant model;
		const char *expected_class;
		bool wrapped;
	};
	// A wrapper reports the interface's class; the cast finds it.
	const Case cases[] = {
		{ Variant(), "Physics2DServer", true }, // Unset: 1, wrapped.
		{ 0, "Physics2DServerSW", false },
		{ 1, "Physics2DServer", true },
		{ 2, "Physics2DServer", true },
	};
	ProjectSettings *project = ProjectSettings::get_singleton();
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(c.model));
		// A nil row removes the setting rather than storing nil, so that the manager meets a name
		// that is not there.
		if (c.model.get_type() == Variant::NIL) {
			if (project->has_setting("physics/2d/thread_model")) {
				project->clear("physics/2d/thread_model");
			}
		} else {
			project->set_setting("physics/2d/thread_model", c.model);
		}
		Physics2DServer *server = Physics2DServerManager::new_default_server();
		ASSERT_NE(server, nullptr);
		EXPECT_EQ(u8(server->get_class()), c.expected_class);
		EXPECT_EQ(Object::cast_to<Physics2DServerWrapMT>(server) != nullptr, c.wrapped);
		// The server callers reach is the outermost one.
		EXPECT_EQ(Physics2DServer::get_singleton(), server);
		// A whole life without bodies: init, one step, the query, finish, and only then the
		// delete. A wrapped server goes through the same calls as a bare one.
		server->init();
		server->step(1.0f / 60.0f);
		EXPECT_EQ(server->get_process_info(Physics2DServer::INFO_ACTIVE_OBJECTS), 0);
		server->finish();
		memdelete(server);
		// The slot has to be empty again, or the server of the next row could not become the
		// singleton that is checked above.
		EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
	}
	// Removes what the rows stored, so that later cases get the thread model of an unset project.
	project->clear("physics/2d/thread_model");

	PhysicsServer *server = PhysicsServerManager::new_default_server();
	ASSERT_NE(server, nullptr);
	EXPECT_EQ(u8(server->get_class()), "PhysicsServerSW");
	memdelete(server);
}

TEST_F(RegisterServerTypes, OsFeaturesAskTheRenderingServer) {
	OS *os = OS::get_singleton();
	// Asked before, during and after the life of the rendering server, which shows that the OS
	// asks the current one at each call and keeps no earlier answer. The pair in the middle shows
	// that the feature name is passed on: the server says yes to s3tc only.
	EXPECT_FALSE(os->has_feature("s3tc"));
	FeatureServer *server = memnew(FeatureServer);
	EXPECT_TRUE(os->has_feature("s3tc"));
	EXPECT_FALSE(os->has_feature("etc2"));
	memdelete(server);
	EXPECT_FALSE(os->has_feature("s3tc"));
}

// How often the creator below ran. The built-in engine makes a server of the same class, so the
// object's class would not tell which of the two engines was chosen.
int alpha_servers_made = 0;

PhysicsServer *make_alpha_server() {
	alpha_servers_made++;
	return memnew(PhysicsServerSW);
}

// The registry of engines, shown on the 3D one; the 2D one shares its code
// shape and is covered by the registration above.
TEST_F(RegisterServerTypes, EngineRegistryPrioritiesAndChoices) {
	const String setting = PhysicsServerManager::setting_property_name;
	PhysicsServerManager::register_server("Alpha", make_alpha_server);
	// The newest engine is listed first after DEFAULT, while ids count up from the oldest: Alpha
	// stands before TanduPhysics here and yet has id 1 below.
	EXPECT_EQ(enum_hint(setting), "DEFAULT,Alpha,TanduPhysics");

	// A name already there is refused, whatever its creator.
	EXPECT_REPORT(PhysicsServerManager::register_server("Alpha", []() -> PhysicsServer * { return nullptr; }), "Condition ' find_server_id(p_name) != -1 ' is true.");
	EXPECT_REPORT(PhysicsServerManager::register_server("Beta", nullptr), "Condition ' !p_creat_callback ' is true.");
	EXPECT_EQ(PhysicsServerManager::get_servers_count(), 2);
	EXPECT_EQ(enum_hint(setting), "DEFAULT,Alpha,TanduPhysics");

	// Equal priority keeps the first default; a higher one takes over.
	PhysicsServerManager::set_default_server("Alpha", 0);
	// The caller owns the server it gets, and deleting it at once keeps the next one from meeting
	// an occupied singleton. The count of 0 shows that the built-in engine, already the default at
	// priority 0, was made.
	memdelete(PhysicsServerManager::new_default_server());
	EXPECT_EQ(alpha_servers_made, 0);
	// An unknown name is refused without its priority being noted: had 5 been kept, Alpha at 1
	// would not take over below.
	EXPECT_REPORT(PhysicsServerManager::set_default_server("Gamma", 5), "Condition ' id == -1 ' is true.");
	PhysicsServerManager::set_default_server("Alpha", 1);
	// A tie again, now in Alpha's favour: it reached 1 first, so TanduPhysics at 1 does not win
	// the place back.
	PhysicsServerManager::set_default_server("TanduPhysics", 1);
	memdelete(PhysicsServerManager::new_default_server());
	EXPECT_EQ(alpha_servers_made, 1);
	memdelete(PhysicsServerManager::new_server("Alpha"));
	EXPECT_EQ(alpha_servers_made, 2);

	EXPECT_REPORT(EXPECT_EQ(PhysicsServerManager::get_server_name(2), ""), "Index p_id=2 out of size (get_servers_count()=2)");
	EXPECT_EQ(PhysicsServerManager::find_server_id("Alpha"), 1);
	EXPECT_EQ(PhysicsServerManager::find_server_id("alpha"), -1);
}

TEST_F(RegisterServerTypes, SingletonsArePublishedUnderTheirClassNames) {
	Engine *engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	AudioServer *audio = memnew(AudioServer);
	ARVRServer *arvr = memnew(ARVRServer);
	PhysicsServer *physics = memnew(PhysicsServerSW);
	Physics2DServer *physics_2d = memnew(Physics2DServerSW);
	FeatureServer *rendering = memnew(FeatureServer);

	List<Engine::Singleton> before;
	Engine::get_singleton()->get_singletons(&before);
	// The servers have to exist by now, since registration publishes pointers to the current ones.
	register_server_singletons();
	List<Engine::Singleton> after;
	Engine::get_singleton()->get_singletons(&after);

	std::vector<std::string> names;
	std::vector<Object *> objects;
	int index = 0;
	for (List<Engine::Singleton>::Element *E = after.front(); E; E = E->next(), index++) {
		// New entries are appended, so whatever stands at or past the old size came from this
		// registration. With 2 entries before and 7 after, indexes 2 to 6 would be taken.
		if (index >= before.size()) {
			names.push_back(u8(E->get().name));
			objects.push_back(E->get().ptr);
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "DodazoRuzudu", "AudioServer", "PhysicsServer", "Physics2DServer", "ARVRServer" }));
	// Pairs each name with the object published under it. The order is that of registration, not
	// of creation: the rendering server was made last and stands first.
	EXPECT_EQ(objects, (std::vector<Object *>{ rendering, audio, physics, physics_2d, arvr }));
	EXPECT_EQ(Engine::get_singleton()->get_singleton_object("Physics2DServer"), physics_2d);

	// Deleted in the reverse order of their making, with the engine last.
	memdelete(rendering);
	memdelete(physics_2d);
	memdelete(physics);
	memdelete(arvr);
	memdelete(audio);
	if (engine) {
		memdelete(engine);
	}
}


int servers_2d_made = 0;

// First2D and Second2D share this creator, so the count tells them from the built-in engine but
// not from each other.
Physics2DServer *make_2d_server() {
	servers_2d_made++;
	return memnew(Physics2DServerSW);
}

// Runs after the built-in engine's checks: the registry only grows.
TEST_F(RegisterServerTypes, TheRegistryOf2DEnginesByNameAndPriority) {
	const String setting = Physics2DServerManager::setting_property_name;
	Physics2DServerManager::register_server("First2D", make_2d_server);
	Physics2DServerManager::register_server("Second2D", make_2d_server);
	EXPECT_EQ(enum_hint(setting), "DEFAULT,Second2D,First2D,TanduPhysics");
	EXPECT_REPORT(Physics2DServerManager::register_server("First2D", []() -> Physics2DServer * { return nullptr; }), "Condition ' find_server_id(p_name) != -1 ' is true.");
	EXPECT_REPORT(Physics2DServerManager::register_server("Third2D", nullptr), "Condition ' !p_creat_callback ' is true.");
	EXPECT_EQ(Physics2DServerManager::get_servers_count(), 3);
	EXPECT_EQ(enum_hint(setting), "DEFAULT,Second2D,First2D,TanduPhysics");

	struct Case {
		const char *name;
		int priority;
		const char *report;
		int made_by_default; // How many of ours the default made.
	};
	// The built-in engine is the default at priority 0.
	const Case cases[] = {
		{ "First2D", 0, nullptr, 0 }, // Equal priority keeps the first.
		{ "First2D", -1, nullptr, 0 },
		{ "first2d", 5, "Condition ' id == -1 ' is true.", 0 }, // Letter case counts.
		{ "First2D", 1, nullptr, 1 },
		{ "Second2D", 1, nullptr, 1 },
		{ "Second2D", 2, nullptr, 1 },
	};
	// The rows build on each other, as the default and its priority last from row to row. First2D
	// takes over only at 1, above the built-in engine's 0; Second2D at 1 ties with it and loses,
	// then goes ahead at 2. After the refused name the default is still the built-in engine.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Set back for each row, so that made_by_default speaks of that row's server alone.
		servers_2d_made = 0;
		if (c.report) {
			EXPECT_REPORT(Physics2DServerManager::set_default_server(c.name, c.priority), c.report);
		} else {
			Physics2DServerManager::set_default_server(c.name, c.priority);
		}
		Physics2DServer *made = Physics2DServerManager::new_default_server();
		ASSERT_NE(made, nullptr);
		EXPECT_EQ(servers_2d_made, c.made_by_default);
		memdelete(made);
	}
	servers_2d_made = 0;
	memdelete(Physics2DServerManager::new_server("Second2D"));
	EXPECT_EQ(servers_2d_made, 1);
	EXPECT_EQ(Physics2DServerManager::new_server("DEFAULT"), nullptr);
	EXPECT_EQ(Physics2DServerManager::new_server("second2d"), nullptr);
	EXPECT_REPORT(EXPECT_EQ(Physics2DServerManager::get_server_name(3), ""), "Index p_id=3 out of size (get_servers_count()=3)");
	// Ids follow registration: TanduPhysics is 0, First2D 1 and Second2D 2, the reverse of their
	// order in the hint.
	EXPECT_EQ(Physics2DServerManager::find_server_id("Second2D"), 2);
}

} // namespace
