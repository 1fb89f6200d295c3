// What a native library registers keeps its code mapped: a game may
// terminate the library while the engine still holds an interface, a
// decoder, a call type, a language, binding callbacks, a class or a peer's
// table of it, before or after using them, and each keeps working until it
// goes. The rows are the registering entries of the C interface's own list
// (tests/data/redozevi/holder_library.c makes each of them).

#include "modules/redozevi/nativescript/nativescript.h"
#include "modules/redozevi/net/net_peers.h"
#include "modules/redozevi/pluginscript/register_types.h"
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"
#include "modules/redozevi/videodecoder/video_stream_redozevi.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/script_language.h"
#include "servers/arvr_server.h"

#include "redozevi_test_support.h"
#include "support/recording_visual_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using redozevi_test::DeviceUnixOS;
using redozevi_test::is_loaded;
using redozevi_test::loaded_symbol;
using redozevi_test::rz_str;

namespace {

// Every entry of the C interface that makes the engine keep a callback of
// the library: the registering entries and the network bindings.
std::set<std::string> registering_entries() {
	static const char *const names[] = {
#define TANDU_API(m_table, m_result, m_name, m_args) #m_name,
#define TANDU_API_STUB(m_table, m_name) #m_name,
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_API
#undef TANDU_API_STUB
	};
	std::set<std::string> entries;
	for (const char *name : names) {
		const std::string entry = name;
		const bool registers = entry.find("register") != std::string::npos && entry.find("unregister") == std::string::npos;
		const bool binds = entry.rfind("tandu_net_bind_", 0) == 0;
		if (registers || binds) {
			entries.insert(entry);
		}
	}
	return entries;
}

// The engine's own handler, which replaces the library's.
tandu_variant engine_varcall(void *p_procedure, tandu_array *p_arguments) {
	typedef tandu_variant (*VarCall)(tandu_array *);
	return reinterpret_cast<VarCall>(p_procedure)(p_arguments);
}

class RedozeviRegistrationHolds : public ::testing::Test {
protected:
	static tandu_test::TempDir *project;
	static std::string holder_bytes;
	static std::string probe;

	tandu_test::ScopedOS<DeviceUnixOS> scoped;
	tandu_test::ProjectDirScope project_scope{ project->path() };
	// A playback draws into a texture.
	tandu_test::RecordingVisualServer visual_server;

	// What a row works on, made fresh for each.
	std::string library_file;
	String handle;
	ARVRServer *arvr_server = nullptr;
	Ref<Reference> peer;
	Ref<REDozevi> probe_native;

	static void SetUpTestSuite() {
		register_redozevi_types();
		project = new tandu_test::TempDir;
		const std::string built = redozevi_test::build_library(project->path(), "holder_library.c", "libholder.so");
		holder_bytes = built.empty() ? std::string() : tandu_test::read_file(built);
		probe = redozevi_test::build_library(project->path(), "probe_library.c", "libprobe.so");
		project->write("clip.holdvid", "frames");
	}
	static void TearDownTestSuite() {
		unregister_redozevi_types();
		delete project;
		project = nullptr;
	}

	void SetUp() override {
		ASSERT_FALSE(holder_bytes.empty());
		ASSERT_FALSE(probe.empty());
	}
	void TearDown() override {
		peer.unref();
		if (probe_native.is_valid() && probe_native->is_initialized()) {
			probe_native->terminate();
		}
		probe_native.unref();
		if (arvr_server) {
			memdelete(arvr_server);
		}
	}

	int holder_count(const char *p_counter) const {
		int (*counter)() = loaded_symbol<int (*)()>(library_file, p_counter);
		return counter ? counter() : -1;
	}

	// A copy of the library of its own, so that whether it is mapped shows
	// what this row's registration did and nothing else.
	Ref<REDozevi> load_copy(const std::string &p_name) {
		library_file = project->write(p_name, holder_bytes);
		Ref<ConfigFile> config;
		config.instance();
		config->set_value("entry", "Sailfish", rz_str("res://" + p_name));
		Ref<REDozeviLibrary> description;
		description.instance();
		description->set_config_file(config);
		Ref<REDozevi> native;
		native.instance();
		native->set_library(description);
		return native;
	}

	NativeScriptDesc *held_class() {
		NativeScriptLanguage *language = NativeScriptLanguage::singleton;
		Map<String, Map<StringName, NativeScriptDesc>>::Element *table = language->library_class_tables.find(handle);
		if (!table) {
			return nullptr;
		}
		Map<StringName, NativeScriptDesc>::Element *desc = table->get().find("HolderClass");
		return desc ? &desc->get() : nullptr;
	}

	// Makes an object of the held class and frees it, as an instance does.
	bool make_held_object() {
		NativeScriptDesc *desc = held_class();
		if (!desc) {
			return false;
		}
		void *user_data = desc->constructor.create_func(nullptr, desc->constructor.method_data);
		desc->destructor.destroy_func(nullptr, desc->destructor.method_data, user_data);
		return true;
	}

	void forget_held_classes() {
		NativeScriptLanguage::singleton->library_class_tables.erase(handle);
		NativeScriptLanguage::class_tables_generation++;
	}

	struct Registration {
		const char *entry;
		// What the library is handed besides the entry's name.
		std::function<void *(RedozeviRegistrationHolds &)> target;
		// Uses the registration as the engine does; false when it is gone.
		std::function<bool(RedozeviRegistrationHolds &)> use;
		// How it goes; null for one kept for the process.
		std::function<void(RedozeviRegistrationHolds &)> release;
	};

public:
	static std::vector<Registration> registrations();
};

tandu_test::TempDir *RedozeviRegistrationHolds::project = nullptr;
std::string RedozeviRegistrationHolds::holder_bytes;
std::string RedozeviRegistrationHolds::probe;

std::vector<RedozeviRegistrationHolds::Registration> RedozeviRegistrationHolds::registrations() {
	typedef RedozeviRegistrationHolds F;
	auto no_target = [](F &) -> void * { return nullptr; };
	auto class_handle = [](F &f) -> void * { return &f.handle; };
	auto forget_classes = [](F &f) { f.forget_held_classes(); };
	auto drop_peer = [](F &f) { f.peer.unref(); };
	return {
		{ "tandu_register_native_call_type", no_target,
				[](F &f) {
					// Another library's procedure, called through the type.
					if (f.probe_native.is_null()) {
						Ref<ConfigFile> config;
						config.instance();
						config->set_value("entry", "Sailfish", "res://libprobe.so");
						Ref<REDozeviLibrary> description;
						description.instance();
						description->set_config_file(config);
						f.probe_native.instance();
						f.probe_native->set_library(description);
						if (!f.probe_native->initialize()) {
							return false;
						}
					}
					Array arguments;
					arguments.push_back(21);
					return f.probe_native->call_native("holder_call", "probe_answer", arguments).get_type() != Variant::NIL;
				},
				[](F &f) {
					REDozeviCallRegistry::get_singleton()->register_native_call_type("holder_call", &engine_varcall);
					f.probe_native->terminate();
				} },
		{ "tandu_nativescript_register_class", class_handle, [](F &f) { return f.make_held_object(); }, forget_classes },
		{ "tandu_nativescript_register_tool_class", class_handle,
				[](F &f) { return f.held_class() && f.held_class()->tool && f.make_held_object(); }, forget_classes },
		{ "tandu_nativescript_register_method", class_handle,
				[](F &f) {
					NativeScriptDesc *desc = f.held_class();
					if (!desc || !desc->methods.has("held_method")) {
						return false;
					}
					const NativeScriptDesc::Method &method = desc->methods["held_method"];
					tandu_variant result = method.callback.method(nullptr, method.callback.method_data, nullptr, 0, nullptr);
					const bool answered = int(*reinterpret_cast<Variant *>(&result)) == 7;
					tandu_variant_destroy(&result);
					return answered;
				},
				forget_classes },
		{ "tandu_nativescript_register_property", class_handle,
				[](F &f) {
					NativeScriptDesc *desc = f.held_class();
					if (!desc || !desc->properties.has("held_property")) {
						return false;
					}
					const NativeScriptDesc::Property &property = desc->properties["held_property"];
					tandu_variant value = property.getter.get_func(nullptr, property.getter.method_data, nullptr);
					property.setter.set_func(nullptr, property.setter.method_data, nullptr, &value);
					const bool answered = int(*reinterpret_cast<Variant *>(&value)) == 3;
					tandu_variant_destroy(&value);
					return answered;
				},
				forget_classes },
		{ "tandu_nativescript_register_signal", class_handle,
				[](F &f) { return f.held_class() && f.held_class()->signals.has("held_signal") && f.make_held_object(); }, forget_classes },
		{ "tandu_nativescript_register_instance_binding_data_functions", no_target,
				[](F &f) {
					const int index = f.holder_count("holder_binding_index");
					Object *object = memnew(Object);
					void *binding = NativeScriptLanguage::singleton->get_instance_binding_data(index, object);
					memdelete(object);
					return binding != nullptr;
				},
				[](F &f) { NativeScriptLanguage::singleton->unregister_binding_functions(f.holder_count("holder_binding_index")); } },
		{ "tandu_pluginscript_register_language", no_target,
				[](F &) {
					for (int i = 0; i < ScriptServer::get_language_count(); i++) {
						ScriptLanguage *language = ScriptServer::get_language(i);
						if (language->get_name() == "HolderLanguage") {
							language->init();
							language->add_global_constant("HELD", 1);
							language->finish();
							return true;
						}
					}
					return false;
				},
				[](F &) { unregister_pluginscript_types(); } },
		{ "tandu_arvr_register_interface", no_target,
				[](F &f) {
					// As a game asks for them.
					Array interfaces = f.arvr_server->get_interfaces();
					for (int i = 0; i < interfaces.size(); i++) {
						Ref<ARVRInterface> interface = f.arvr_server->get_interface(i);
						if (String(interface->get_name()) == "Held headset") {
							return interface->get_render_targetsize() == Size2(8, 8);
						}
					}
					return false;
				},
				[](F &f) {
					// The exit.
					memdelete(f.arvr_server);
					f.arvr_server = nullptr;
				} },
		{ "tandu_videodecoder_register_decoder", no_target,
				[](F &f) {
					Ref<VideoStreamREDozevi> stream;
					stream.instance();
					stream->set_file(rz_str(f.project->file("clip.holdvid")));
					Ref<VideoStreamPlayback> playback = stream->instance_playback();
					if (playback.is_null()) {
						return false;
					}
					playback->play();
					playback->update(0.1f);
					return playback->get_length() == 0;
				},
				nullptr },
		{ "tandu_net_bind_stream_peer",
				[](F &f) -> void * {
					f.peer = Ref<Reference>(memnew(StreamPeerREDozevi));
					return f.peer.ptr();
				},
				[](F &f) {
					StreamPeerREDozevi *stream = Object::cast_to<StreamPeerREDozevi>(f.peer.ptr());
					int sent = -1;
					return stream->put_partial_data(reinterpret_cast<const uint8_t *>("x"), 1, sent) == OK && sent == 1 && stream->get_available_bytes() == 0;
				},
				drop_peer },
		{ "tandu_net_bind_packet_peer",
				[](F &f) -> void * {
					f.peer = Ref<Reference>(memnew(PacketPeerREDozevi));
					return f.peer.ptr();
				},
				[](F &f) {
					PacketPeerREDozevi *packets = Object::cast_to<PacketPeerREDozevi>(f.peer.ptr());
					return packets->get_available_packet_count() == 0 && packets->put_packet(reinterpret_cast<const uint8_t *>("x"), 1) == OK;
				},
				drop_peer },
		{ "tandu_net_bind_multiplayer_peer",
				[](F &f) -> void * {
					f.peer = Ref<Reference>(memnew(MultiplayerPeerREDozevi));
					return f.peer.ptr();
				},
				[](F &f) {
					MultiplayerPeerREDozevi *multiplayer = Object::cast_to<MultiplayerPeerREDozevi>(f.peer.ptr());
					multiplayer->poll();
					return multiplayer->get_available_packet_count() == 0 && !multiplayer->is_server();
				},
				drop_peer },
	};
}

// The table covers the list: an entry added to the interface that keeps a
// callback needs its row here.
TEST_F(RedozeviRegistrationHolds, EveryRegisteringEntryHasARow) {
	std::set<std::string> rows;
	for (const Registration &registration : registrations()) {
		rows.insert(registration.entry);
	}
	EXPECT_EQ(rows, registering_entries());
}

// One row: the registration, and whether it is used before the terminate.
struct HoldCase {
	size_t registration;
	bool used_first;
};

void PrintTo(const HoldCase &p_case, std::ostream *r_out) {
	*r_out << RedozeviRegistrationHolds::registrations()[p_case.registration].entry << (p_case.used_first ? ", used first" : ", terminated first");
}

class RedozeviRegistrationHoldRows : public RedozeviRegistrationHolds, public ::testing::WithParamInterface<HoldCase> {};

std::vector<HoldCase> hold_cases() {
	std::vector<HoldCase> cases;
	for (size_t i = 0; i < RedozeviRegistrationHolds::registrations().size(); i++) {
		cases.push_back({ i, true });
		cases.push_back({ i, false });
	}
	return cases;
}

std::string hold_case_name(const ::testing::TestParamInfo<HoldCase> &p_info) {
	std::string name = RedozeviRegistrationHolds::registrations()[p_info.param.registration].entry;
	return name + (p_info.param.used_first ? "_UsedThenTerminated" : "_TerminatedThenUsed");
}

// Terminated before or after its registration is used, the library runs its
// terminate entry at once, stays mapped while the registration lives, the
// registration keeps working, and the library is unmapped when the last
// registration goes.
TEST_P(RedozeviRegistrationHoldRows, ATerminatedLibraryStaysMappedUntilItsRegistrationsGo) {
	const Registration registration = registrations()[GetParam().registration];
	const std::string name = hold_case_name(::testing::TestParamInfo<HoldCase>(GetParam(), 0));
	arvr_server = memnew(ARVRServer);
	handle = rz_str(name);
	Ref<REDozevi> native = load_copy("lib" + name + ".so");
	ASSERT_TRUE(native->initialize());
	{
		tandu_test::ReportCapture reports;
		int (*make)(const char *, void *) = loaded_symbol<int (*)(const char *, void *)>(library_file, "holder_register");
		ASSERT_NE(make, nullptr);
		ASSERT_EQ(make(registration.entry, registration.target(*this)), 1);
		EXPECT_EQ(reports.messages(), std::vector<std::string>{});
	}
	if (GetParam().used_first) {
		const int calls = holder_count("holder_calls");
		EXPECT_TRUE(registration.use(*this));
		EXPECT_GT(holder_count("holder_calls"), calls);
	}

	EXPECT_TRUE(native->terminate());
	ASSERT_TRUE(is_loaded(library_file));
	EXPECT_EQ(holder_count("holder_terminated"), 1);
	const int calls = holder_count("holder_calls");
	EXPECT_TRUE(registration.use(*this));
	EXPECT_GT(holder_count("holder_calls"), calls);

	if (registration.release) {
		registration.release(*this);
		EXPECT_FALSE(is_loaded(library_file));
	} else {
		// Registered for the process.
		EXPECT_TRUE(is_loaded(library_file));
	}
}

INSTANTIATE_TEST_SUITE_P(EveryRegistration, RedozeviRegistrationHoldRows, ::testing::ValuesIn(hold_cases()), hold_case_name);

} // namespace
