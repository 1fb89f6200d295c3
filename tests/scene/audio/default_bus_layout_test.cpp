#include "servers/audio_server.h"

#include "core/class_db.h"
#include "scene/scene_test_util.h"
#include "servers/audio/audio_bus_layout.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "support/audio_test_driver.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The project's default layout places one delay in twenty slots, twelve on
// "Echoes" then eight on "Far Echoes". The slots are filled in order while
// their instances (one per channel pair) fit in what a layout's effects may
// hold; each slot past that is left out with a line naming the file, the slot
// and its bus, and nothing of it is made.
TEST(DefaultBusLayoutTest, EffectsPastTheLayoutsBudgetAreLeftOutNamingTheFileAndBus) {
	tandu_test::ensure_scene_types();
	// The server classes the file names, as start-up registers them.
	if (!ClassDB::class_exists("AudioEffect")) {
		ClassDB::register_virtual_class<AudioEffect>();
	}
	if (!ClassDB::class_exists("AudioEffectDelay")) {
		ClassDB::register_class<AudioEffectDelay>();
	}
	if (!ClassDB::class_exists("AudioBusLayout")) {
		ClassDB::register_class<AudioBusLayout>();
	}
	struct Case {
		int rate;
		AudioDriver::SpeakerMode mode;
		int placed; // Slots that get their instances, of twenty.
	};
	const Case cases[] = {
		{ 44100, AudioDriver::SPEAKER_MODE_STEREO, 20 }, // 4 MiB a slot
		{ 192000, AudioDriver::SPEAKER_MODE_STEREO, 15 }, // 16 MiB a slot
		{ 96000, AudioDriver::SPEAKER_SURROUND_51, 10 }, // three pairs of 8 MiB
	};
	const int slots[] = { 12, 8 };
	const char *const names[] = { "Echoes", "Far Echoes" };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.rate) + " Hz, mode " + std::to_string(c.mode));
		ManualAudioServer audio(c.mode);
		audio.driver.rate = c.rate;
		tandu_test::ProjectDirScope project(tandu_test::data_path("audio/echoes"));

		// What the budget allows, from what one slot holds.
		const uint64_t slot_bytes = uint64_t(audio.server->get_bus_channels(0)) * Ref<AudioEffectDelay>(memnew(AudioEffectDelay))->get_instance_bytes();
		ASSERT_EQ(std::min(int(AudioServer::BUS_LAYOUT_EFFECT_BYTES_MAX / slot_bytes), 20), c.placed);

		std::vector<std::string> expected;
		int slot = 0;
		for (int b = 0; b < 2; b++) {
			for (int j = 0; j < slots[b]; j++) {
				if (slot++ >= c.placed) {
					expected.push_back("Bus layout res://default_bus_layout.tres: effect " + std::to_string(j) + " (AudioEffectDelay) of bus \"" + names[b] +
							"\" left out: the layout's effects would hold more than " + std::to_string(AudioServer::BUS_LAYOUT_EFFECT_BYTES_MAX >> 20) + " MiB.");
				}
			}
		}
		{
			tandu_test::ReportCapture capture;
			audio.server->load_default_bus_layout();
			EXPECT_EQ(capture.messages(), expected);
		}

		ASSERT_EQ(audio.server->get_bus_count(), 3);
		const int on_echoes = std::min(c.placed, slots[0]);
		EXPECT_EQ(audio.server->get_bus_effect_count(1), on_echoes);
		EXPECT_EQ(audio.server->get_bus_effect_count(2), c.placed - on_echoes);
		for (int b = 1; b <= 2; b++) {
			for (int j = 0; j < audio.server->get_bus_effect_count(b); j++) {
				for (int channel = 0; channel < audio.server->get_bus_channels(b); channel++) {
					EXPECT_TRUE(audio.server->get_bus_effect_instance(b, j, channel).is_valid()) << b << " " << j << " " << channel;
				}
			}
		}
	}
}

} // namespace
