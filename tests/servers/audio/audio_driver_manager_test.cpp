/*
 * Grows the process-wide driver registry step by step and checks which driver initialize() makes
 * the singleton: with the silent driver alone, then with two counting drivers in front of it, then
 * with the registry full. The counting drivers can be told to fail and record how often they were
 * tried. Nothing here takes a driver out again, so the expected counts and indices depend on what
 * the earlier steps added.
 */
#include "servers/audio_server.h"

#include "core/project_settings.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A driver that counts its start-ups and fails or succeeds as told. They
// live as long as the process, like the drivers a platform registers.
class CountingDriver : public AudioDriver {
public:
	const char *name = "Counting";
	bool works = false;
	int inits = 0;

	const char *get_name() const override { return name; }
	Error init() override {
		inits++;
		return works ? OK : ERR_CANT_OPEN;
	}
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
};

// The first two take part in the selection cases, the next seven only fill the registry, and the
// last is the one it refuses.
CountingDriver drivers[10];

const char *const FALLBACK = "All audio drivers failed, falling back to the dummy driver.";

// The registry is the process's own; this is its one test, in order.
TEST(AudioDriverManager, DriversAreTriedInOrderWithTheSilentOneLast) {
	ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	AudioDriver *previous = AudioDriver::get_singleton();
	ASSERT_EQ(AudioDriverManager::get_driver_count(), 1);
	AudioDriver *silent = AudioDriverManager::get_driver(0);
	EXPECT_STREQ(silent->get_name(), "Dummy");

	// Only the silent driver: chosen without a warning.
	EXPECT_NO_REPORT(AudioDriverManager::initialize(-1));
	EXPECT_EQ(AudioDriver::get_singleton(), silent);
	silent->finish();

	AudioDriverManager::add_driver(&drivers[0]);
	AudioDriverManager::add_driver(&drivers[1]);
	ASSERT_EQ(AudioDriverManager::get_driver_count(), 3);
	EXPECT_EQ(AudioDriverManager::get_driver(0), &drivers[0]);
	// Added drivers go in before the silent one, so it has moved from index 0 to 2.
	EXPECT_EQ(AudioDriverManager::get_driver(2), silent);

	struct Case {
		const char *what;
		int ask;
		bool works[2];
		int inits[2];
		AudioDriver *chosen;
		bool warning;
	};
	// In "asked one fails", ask is 1: drivers[1] fails, drivers[0] is tried next and fails, and
	// drivers[1] is skipped on the way to the silent driver, hence one init each. The warning
	// belongs to falling back only; asking for index 2 picks the same driver quietly.
	const Case cases[] = {
		{ "first works", -1, { true, true }, { 1, 0 }, &drivers[0], false },
		{ "second works", -1, { false, true }, { 1, 1 }, &drivers[1], false },
		{ "none works", -1, { false, false }, { 1, 1 }, silent, true },
		{ "asked one fails, never tried again", 1, { false, false }, { 1, 1 }, silent, true },
		{ "asked one works", 1, { true, true }, { 0, 1 }, &drivers[1], false },
		{ "the silent one asked for", 2, { false, false }, { 0, 0 }, silent, false },
		{ "out of range counts as none", 7, { false, true }, { 1, 1 }, &drivers[1], false },
	};
	for (const Case &c : cases) {
		for (int i = 0; i < 2; i++) {
			drivers[i].works = c.works[i];
			drivers[i].inits = 0;
		}
		// Without this, a driver left from the previous case could pass for this one's choice.
		AudioDriver::clear_singleton();
		tandu_test::ReportCapture capture;
		AudioDriverManager::initialize(c.ask);
		EXPECT_EQ(AudioDriver::get_singleton(), c.chosen) << c.what;
		EXPECT_EQ(drivers[0].inits, c.inits[0]) << c.what;
		EXPECT_EQ(drivers[1].inits, c.inits[1]) << c.what;
		std::vector<std::string> expected;
		if (c.warning) {
			expected.push_back(FALLBACK);
		}
		EXPECT_EQ(capture.messages(), expected) << c.what;
		silent->finish();
	}

	// Nine drivers besides the silent one at most.
	for (int i = 2; i < 9; i++) {
		AudioDriverManager::add_driver(&drivers[i]);
	}
	// Two drivers from before plus these seven make nine, which puts the silent one at index 9.
	EXPECT_EQ(AudioDriverManager::get_driver(9), silent);
	EXPECT_REPORT(AudioDriverManager::add_driver(&drivers[9]), "Condition ' driver_count >= MAX_DRIVERS ' is true.");
	EXPECT_EQ(AudioDriverManager::get_driver_count(), 10);
	EXPECT_EQ(AudioDriverManager::get_driver(9), silent);
	EXPECT_REPORT(EXPECT_EQ(AudioDriverManager::get_driver(10), nullptr), "Index p_driver=10 out of size (driver_count=10)");

	// The singleton is shared by the whole process, so the one found at the start is put back.
	if (previous) {
		previous->set_singleton();
	} else {
		AudioDriver::clear_singleton();
	}
	if (settings) {
		memdelete(settings);
	}
}

} // namespace
