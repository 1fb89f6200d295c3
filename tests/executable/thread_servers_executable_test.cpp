// Games that use threads as the Thread reference shows them, run in the
// default thread models and with the rendering and 2D physics servers on
// threads of their own:
//   - a thread makes a node or a texture of each kind (and more canvas items
//     than a pool holds) while the main thread waits for it: every row ends;
//   - a thread changes a sprite and hands it over, and the main thread
//     changes it back: the screen shows what the main thread set last;
//   - threads make 2D bodies and areas with a shape, freed on the thread or
//     handed over and freed by the main thread, 200 rounds, then three
//     threads hand over 40 each at once: no report, every body arrives;
//   - the same with 3D bodies and areas on Bullet and on the built-in
//     server, whose calls from a thread wait for the main thread, and a
//     direct body state asked for on a thread is refused there.

#include "support/child_process.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace thread_servers_executable_test {

// A row that hangs is killed after this long; each game ends in a few
// seconds on the sanitizer builds.
const int THREAD_GAME_TIMEOUT_SEC = 120;
// A pixel of a solid colour read back from the screen may differ by this
// much per channel.
const int PIXEL_TOLERANCE = 8;

struct ThreadModels {
	const char *name;
	// Appended to the project's settings.
	const char *settings;
};

const ThreadModels MODELS[] = {
	{ "default", "" },
	{ "own threads", "\n[rendering]\n\nthreads/thread_model=2\n\n[physics]\n\n2d/thread_model=2\n" },
};

// Runs a copy of the named project with the models' settings and gives back
// what it printed; the run must end by itself, with no report but
// p_report once when one is named.
std::string run_thread_game(const std::string &p_name, const ThreadModels &p_models, const std::string &p_report = std::string()) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string project = dir.file("project");
	tandu_test::run_command("cp -r '" + tandu_test::data_path("projects/" + p_name) + "' '" + project + "'", nullptr);
	std::ofstream(project + "/project.tandu", std::ios::app) << p_models.settings;
	const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", project, "--fixed-fps", "60" }, dir.path(),
			{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, THREAD_GAME_TIMEOUT_SEC);
	EXPECT_FALSE(run.timed_out) << run.out << run.err;
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	std::string err = tandu_test::without_colour_codes(run.err);
	if (!p_report.empty()) {
		const size_t at = err.find("ERROR: ");
		EXPECT_NE(at, std::string::npos) << err;
		EXPECT_NE(err.find(p_report, at), std::string::npos) << err;
		err.erase(0, at == std::string::npos ? 0 : at + 7);
	}
	EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
	return run.out;
}

TEST(ThreadServersExecutableTest, AThreadTheMainThreadWaitsForMakesEveryKindAndMore) {
	for (const ThreadModels &models : MODELS) {
		SCOPED_TRACE(models.name);
		const std::string out = run_thread_game("thread_create", models);
		for (const char *row : { "Node2D 4\n", "Sprite 4\n", "Label 4\n", "ImageTexture 4\n", "MeshInstance 4\n", "many 70\n" }) {
			EXPECT_NE(out.find(row), std::string::npos) << row << out;
		}
	}
}

TEST(ThreadServersExecutableTest, AHandedOverSpriteDrawsWhatTheMainThreadSetLast) {
	struct Row {
		const char *name;
		int r, g, b;
	};
	// The main thread's green over the thread's red; shown over hidden
	// (the white texture).
	const Row rows[] = { { "modulate", 0, 255, 0 }, { "self_modulate", 0, 255, 0 }, { "visible", 255, 255, 255 } };
	for (const ThreadModels &models : MODELS) {
		SCOPED_TRACE(models.name);
		const std::string out = run_thread_game("thread_handover", models);
		for (const Row &row : rows) {
			SCOPED_TRACE(row.name);
			const size_t at = out.find(std::string("row ") + row.name + " ");
			ASSERT_NE(at, std::string::npos) << out;
			int r = -1, g = -1, b = -1;
			ASSERT_EQ(std::sscanf(out.c_str() + at + 5 + std::string(row.name).size(), "%d %d %d", &r, &g, &b), 3) << out;
			EXPECT_NEAR(r, row.r, PIXEL_TOLERANCE);
			EXPECT_NEAR(g, row.g, PIXEL_TOLERANCE);
			EXPECT_NEAR(b, row.b, PIXEL_TOLERANCE);
		}
	}
}

TEST(ThreadServersExecutableTest, BodiesMadeOnThreadsArriveWholeAndLeaveNoCallOnAFreedNode) {
	for (const ThreadModels &models : MODELS) {
		SCOPED_TRACE(models.name);
		const std::string out = run_thread_game("thread_bodies", models);
		// 100 rounds hand one over, then three threads 40 each.
		EXPECT_NE(out.find("handed 220\n"), std::string::npos) << out;
	}
}

TEST(ThreadServersExecutableTest, BodiesMadeOn3DThreadsWaitForTheMainThreadWhichAloneGetsDirectStates) {
	const ThreadModels engines[] = {
		{ "Bullet", "" },
		{ "built-in", "\n[physics]\n\n3d/physics_engine=\"TanduPhysics\"\n" },
	};
	for (const ThreadModels &engine : engines) {
		SCOPED_TRACE(engine.name);
		const std::string out = run_thread_game("thread_bodies_3d", engine, "Condition ' main_thread != Thread::get_caller_id() ' is true. returned: __null");
		EXPECT_NE(out.find("direct state off the main thread refused True\n"), std::string::npos) << out;
		EXPECT_NE(out.find("direct state on the main thread True\n"), std::string::npos) << out;
		// 50 rounds hand one over, then three threads 20 each.
		EXPECT_NE(out.find("handed 110\n"), std::string::npos) << out;
	}
}

} // namespace thread_servers_executable_test
