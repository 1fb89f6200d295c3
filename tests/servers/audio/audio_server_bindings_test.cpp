/*
 * Exercises what AudioServer registers with ClassDB: method names, constants and the layout
 * signal, using call() in place of direct C++ calls. A small watcher object connected to the
 * signal counts emissions, which separates operations that announce a layout change from those
 * that do not. A layout taken while only the master exists is applied again at the end, bringing
 * the bus count from 2 back to 1.
 */
#include "servers/audio_server.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "servers/audio/audio_bus_layout.h"
#include "support/audio_test_driver.h"

#include <gtest/gtest.h>

namespace {

// Counts the emissions of the layout signal.
class LayoutWatcher : public Object {
	TDCLASS(LayoutWatcher, Object);

public:
	int changes = 0;
	void on_changed() { changes++; }

	// connect() is given its target as a string, so on_changed has to be bound under that name for
	// the signal to reach it.
	static void _bind_methods() { ClassDB::bind_method("on_changed", &LayoutWatcher::on_changed); }
};

// The server as scripts reach it: by method name, with the defaults, the
// constants and the signal.
TEST(AudioServerBindings, ScriptsCallEveryOperationByName) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	// Another test in the same process may have registered the class already.
	if (!ClassDB::class_exists("AudioServer")) {
		ClassDB::register_class<AudioServer>();
	}
	if (!ClassDB::class_exists("LayoutWatcher")) {
		ClassDB::register_class<LayoutWatcher>();
	}
	ManualAudioDriver driver;
	AudioServer *server = memnew(AudioServer);
	server->init();

	const char *methods[] = { "set_bus_count", "get_bus_count", "remove_bus", "add_bus", "move_bus", "set_bus_name", "get_bus_name", "get_bus_index", "get_bus_channels", "set_bus_volume_db", "get_bus_volume_db", "set_bus_send", "get_bus_send", "set_bus_solo", "is_bus_solo", "set_bus_mute", "is_bus_mute", "set_bus_bypass_effects", "is_bus_bypassing_effects", "add_bus_effect", "remove_bus_effect", "get_bus_effect_count", "get_bus_effect", "get_bus_effect_instance", "swap_bus_effects", "set_bus_effect_enabled", "is_bus_effect_enabled", "get_bus_peak_volume_left_db", "get_bus_peak_volume_right_db", "lock", "unlock", "get_speaker_mode", "get_mix_rate", "get_device_list", "get_device", "set_device", "capture_get_device_list", "capture_get_device", "capture_set_device", "set_bus_layout", "generate_bus_layout" };
	// This checks only that the names exist; the calls further down cover the behaviour of some of
	// them.
	for (const char *m : methods) {
		EXPECT_TRUE(ClassDB::has_method("AudioServer", m)) << m;
	}
	// The position in this array is the expected value, so SPEAKER_SURROUND_51 must be 2.
	const char *constants[] = { "SPEAKER_MODE_STEREO", "SPEAKER_SURROUND_31", "SPEAKER_SURROUND_51", "SPEAKER_SURROUND_71" };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(ClassDB::get_integer_constant("AudioServer", constants[i]), i) << constants[i];
	}

	LayoutWatcher watcher;
	server->connect("bus_layout_changed", &watcher, "on_changed");
	Ref<AudioBusLayout> layout = server->call("generate_bus_layout");
	ASSERT_TRUE(layout.is_valid());

	// A call without the position appends, and tells the layout changed.
	server->call("add_bus");
	EXPECT_EQ(int(server->call("get_bus_count")), 2);
	// The watcher was connected before generate_bus_layout ran, so exactly 1 also shows that
	// taking a layout emits nothing.
	EXPECT_EQ(watcher.changes, 1);
	server->call("set_bus_name", 1, "Music");
	EXPECT_EQ(String(server->call("get_bus_name", 1)), String("Music"));
	EXPECT_EQ(int(server->call("get_bus_index", "Music")), 1);
	server->call("set_bus_volume_db", 1, -6.0);
	EXPECT_FLOAT_EQ(float(server->call("get_bus_volume_db", 1)), -6.0f);
	server->call("set_bus_mute", 1, true);
	EXPECT_TRUE(bool(server->call("is_bus_mute", 1)));
	// 0 is SPEAKER_MODE_STEREO, as checked above.
	EXPECT_EQ(int(server->call("get_speaker_mode")), 0);
	EXPECT_FLOAT_EQ(float(server->call("get_mix_rate")), 44100.0f);
	EXPECT_EQ(String(server->call("get_device")), String("Default"));
	Array devices = server->call("get_device_list");
	EXPECT_EQ(devices.size(), 1);

	// Applying a layout does not emit.
	int before = watcher.changes;
	server->call("set_bus_layout", layout);
	EXPECT_EQ(int(server->call("get_bus_count")), 1);
	EXPECT_EQ(watcher.changes, before);

	// The connection is dropped while both the server and the watcher still exist.
	server->disconnect("bus_layout_changed", &watcher, "on_changed");
	server->finish();
	memdelete(server);
	// The settings go last, and only if this test created them; the server reads from them in
	// init().
	if (settings) {
		memdelete(settings);
	}
}

} // namespace
