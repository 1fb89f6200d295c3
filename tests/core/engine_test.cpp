/*
 * Checks the Engine object's settings, its registry of singletons and the version and credit
 * records it returns. Constructing an Engine makes it the current singleton, and the fixture
 * demands that there is none beforehand, so each test keeps its engine in a local variable, and
 * destroying it must clear the singleton for the next test.
 */
#include "core/engine.h"

#include "core/object.h"
#include "core/os/memory.h"
#include "core/version.h"
#include "object_model_env.h"
#include "support/test_os.h"
#include "variant_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tandu_test;

namespace {

// Each test makes its own engine: core start-up makes none (start-up proper
// does, before the core types).
class EngineTest : public ::testing::Test {
protected:
	void SetUp() override {
		setup_object_model();
		// A failure here skips the test body, so no test makes a second engine beside an existing
		// one.
		ASSERT_EQ(Engine::get_singleton(), nullptr);
	}
};

} // namespace

TEST_F(EngineTest, TimingSettingsAreKeptInRange) {
	Engine engine;
	EXPECT_EQ(Engine::get_singleton(), &engine);
	EXPECT_EQ(engine.get_iterations_per_second(), 60);
	EXPECT_EQ(engine.get_target_fps(), 0.0f);
	EXPECT_EQ(engine.get_time_scale(), 1.0f);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 0.5f);
	EXPECT_EQ(engine.get_frame_delay(), 0u);
	EXPECT_EQ(engine.get_frames_per_second(), 1.0f);
	EXPECT_FALSE(engine.get_use_pixel_snap());
	EXPECT_FALSE(engine.is_in_physics_frame());

	engine.set_target_fps(-5);
	EXPECT_EQ(engine.get_target_fps(), 0.0f);
	engine.set_target_fps(30);
	EXPECT_EQ(engine.get_target_fps(), 30.0f);

	engine.set_physics_jitter_fix(-1);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 0.0f);
	// NaN compares false with any number, so it would pass a plain test for values below zero; it
	// must end as 0 too.
	engine.set_physics_jitter_fix(NAN);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 0.0f);
	engine.set_physics_jitter_fix(2);
	EXPECT_EQ(engine.get_physics_jitter_fix(), 2.0f);

	// No fixed step rate below one a second: the frame timer divides by it.
	engine.set_iterations_per_second(0);
	EXPECT_EQ(engine.get_iterations_per_second(), 1);
	engine.set_iterations_per_second(-10);
	EXPECT_EQ(engine.get_iterations_per_second(), 1);
	engine.set_iterations_per_second(120);
	EXPECT_EQ(engine.get_iterations_per_second(), 120);

	// The setter can be called but does not change the answer.
	engine.set_editor_hint(true);
	EXPECT_FALSE(engine.is_editor_hint());
}

TEST_F(EngineTest, SingletonsKeepEveryRegistrationAndTheLastWins) {
	Engine engine;
	Object *a = memnew(Object);
	Object *b = memnew(Object);

	// The second entry does not replace the first: lookup by name gives the later object, while
	// the list holds both in the order they were added.
	engine.add_singleton(Engine::Singleton("OS", a));
	engine.add_singleton(Engine::Singleton("OS", b));
	EXPECT_EQ(engine.get_singleton_object("OS"), b);
	EXPECT_TRUE(engine.has_singleton("OS"));
	EXPECT_FALSE(engine.has_singleton(""));

	List<Engine::Singleton> list;
	engine.get_singletons(&list);
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(list.front()->get().ptr, a);
	EXPECT_EQ(list.back()->get().ptr, b);

	EXPECT_REPORT(EXPECT_EQ(engine.get_singleton_object("Nothing"), nullptr), "Condition ' !E ' is true. returned: __null");

	// The test frees both objects itself; the registry holds plain pointers.
	memdelete(a);
	memdelete(b);
}

TEST_F(EngineTest, VersionRecord) {
	Engine engine;
	Dictionary v = engine.get_version_info();
	List<Variant> keys;
	v.get_key_list(&keys);
	std::vector<std::string> names;
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		names.push_back(utf8(E->get()));
	}
	// The order counts as well, since a dictionary lists its keys as they were inserted.
	EXPECT_EQ(names, (std::vector<std::string>{ "major", "minor", "patch", "hex", "status", "build", "year", "hash", "string" }));

	EXPECT_TRUE(SameVariant(v["major"], VERSION_MAJOR));
	// One byte each for minor and patch: 1.2.3 would give 65536 + 512 + 3 = 66051.
	EXPECT_TRUE(SameVariant(v["hex"], VERSION_MAJOR * 65536 + VERSION_MINOR * 256 + VERSION_PATCH));
	String expected = itos(VERSION_MAJOR) + "." + itos(VERSION_MINOR);
	// A patch of 0 is left out, so 1.2.0 is written 1.2 in the text.
	if (VERSION_PATCH != 0) {
		expected += "." + itos(VERSION_PATCH);
	}
	expected += String("-") + VERSION_STATUS + " (" + VERSION_BUILD + ")";
	EXPECT_EQ(utf8(v["string"]), utf8(expected));
	EXPECT_EQ(utf8(v["hash"]), String(VERSION_HASH).empty() ? "unknown" : VERSION_HASH);
}

TEST_F(EngineTest, CreditsHaveTheirShapes) {
	Engine engine;
	Dictionary authors = engine.get_author_info();
	EXPECT_EQ(authors.size(), 4);
	EXPECT_EQ(authors["developers"].get_type(), Variant::ARRAY);

	Dictionary donors = engine.get_donor_info();
	EXPECT_EQ(donors.size(), 6);
	EXPECT_TRUE(Array(donors["bronze_donors"]).empty());

	Array copyright = engine.get_copyright_info();
	// Stops the test on an empty list, which would otherwise pass the loop without checking a
	// component.
	ASSERT_FALSE(copyright.empty());
	Dictionary licenses = engine.get_license_info();
	for (int i = 0; i < copyright.size(); i++) {
		Dictionary component = copyright[i];
		EXPECT_EQ(component["name"].get_type(), Variant::STRING);
		Array parts = component["parts"];
		ASSERT_FALSE(parts.empty());
		for (int j = 0; j < parts.size(); j++) {
			Dictionary part = parts[j];
			EXPECT_EQ(part["files"].get_type(), Variant::ARRAY);
			EXPECT_EQ(part["copyright"].get_type(), Variant::ARRAY);
			// Every licence named has its text.
			EXPECT_TRUE(licenses.has(part["license"]));
		}
	}
	EXPECT_FALSE(engine.get_license_text().empty());
}
