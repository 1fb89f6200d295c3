// A game whose handlers free, in turn, each thing around the emitter of a
// signal or a callback (the emitter, its parent, its owner, the current
// scene, the viewport, the camera, the handler's own object) and let the
// engine run on. Every notification a script of a Node, Node2D, Control or
// Spatial hears is an emitter too, once for each way that sends it (the
// game tries each way first and keeps what it saw), freeing the node, its
// parent, its viewport or its owner. The game (tests/data/projects/free_sweep) prints each row
// as it starts, fires and ends; a row that ends the run (a signal, a
// sanitizer's report) is written down and the run starts again after it, so
// one crash hides no other row. Every row must run to its end with no
// report, and enough of them must fire for the sweep to mean something.

#include "support/child_process.h"
#include "support/small_screen.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace free_sweep_executable_test {

// One run of the whole sweep gets at most this long; a row that hangs is
// written down as one that ended the run.
const int SWEEP_RUN_TIMEOUT_SEC = 1500;
// Rows that must fire, over both runs.
const int SWEEP_REACHED_AT_LEAST = 600;
// The screen the sweep draws on: its project's window. The sweep reads no
// pixel, and drawing the offscreen driver's whole screen in software took
// nine tenths of its time.
const int SWEEP_SCREEN_WIDTH = 160;
const int SWEEP_SCREEN_HEIGHT = 120;

const char *const SWEEP_FILES[] = {
	"project.tandu", "main.tscn", "sweep.tu", "handler.tu", "loaded.tscn", "loaded.tu",
	"cb_node2d.tu", "cb_control.tu", "cb_area2d.tu", "cb_rigid2d.tu", "cb_area.tu", "cb_rigid.tu"
};

struct SweepRow {
	std::string name;
	bool hit = false;
	bool missed = false;
	bool done = false;
	// What went wrong in the row: a sanitizer's report or how the run ended.
	std::string fault;
};

struct Sweep {
	std::map<int, SweepRow> rows;
	int total = -1;
	std::string failure;
	// Every run drew on the sweep's small screen.
	bool on_small_screen = true;
};

bool starts_with(const std::string &p_text, const char *p_prefix) {
	return p_text.rfind(p_prefix, 0) == 0;
}

// The first line of a sanitizer's report in p_text and its first frame in
// the engine's own code, or empty.
std::string sanitizer_report(const std::string &p_text) {
	const char *const marks[] = { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:" };
	size_t at = std::string::npos;
	for (const char *mark : marks) {
		at = std::min(at, p_text.find(mark));
	}
	if (at == std::string::npos) {
		return std::string();
	}
	const size_t line_start = p_text.rfind('\n', at) + 1;
	std::string report = p_text.substr(line_start, p_text.find('\n', at) - line_start);
	// The top frame in the engine: the first of the report's stack in a
	// source file of the build (named from the build's folder).
	std::istringstream lines(p_text.substr(at));
	std::string line;
	while (std::getline(lines, line)) {
		if (line.find(" in ") != std::string::npos && line.find("#") != std::string::npos && line.find(" ../") != std::string::npos) {
			report += " |" + line.substr(line.find(" in ") + 3);
			break;
		}
	}
	return report;
}

// Runs the sweep's project from row p_from on with p_env, as many times as
// it takes to reach its end, and collects every row.
Sweep run_sweep(const std::string &p_project, const std::vector<std::string> &p_env) {
	Sweep sweep;
	int from = 0;
	for (;;) {
		std::vector<std::string> env = p_env;
		env.push_back("SWEEP_FROM=" + std::to_string(from));
		const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", p_project, "--fixed-fps", "60" }, p_project, env, SWEEP_RUN_TIMEOUT_SEC);
		const std::string resolution = "Resolution is: " + std::to_string(SWEEP_SCREEN_WIDTH) + "x" + std::to_string(SWEEP_SCREEN_HEIGHT) + "\n";
		sweep.on_small_screen = sweep.on_small_screen && run.out.find(resolution) != std::string::npos;
		int last = -1;
		bool ended = false;
		size_t last_at = 0;
		std::map<int, size_t> row_at;
		std::istringstream lines(run.err);
		std::string line;
		size_t offset = 0;
		while (std::getline(lines, line)) {
			const size_t line_at = offset;
			offset += line.size() + 1;
			int n = -1;
			char rest[8];
			if (starts_with(line, "row ")) {
				n = std::atoi(line.c_str() + 4);
				const size_t name_at = line.find(' ', 4);
				sweep.rows[n].name = name_at == std::string::npos ? std::string() : line.substr(name_at + 1);
				last = n;
				last_at = line_at;
				row_at[n] = line_at;
			} else if (starts_with(line, "hit ")) {
				sweep.rows[std::atoi(line.c_str() + 4)].hit = true;
			} else if (starts_with(line, "missed ")) {
				sweep.rows[std::atoi(line.c_str() + 7)].missed = true;
			} else if (starts_with(line, "done ")) {
				n = std::atoi(line.c_str() + 5);
				sweep.rows[n].done = true;
				// A report that did not end the run (undefined behaviour goes
				// on) belongs to the row it came in.
				const std::string report = sanitizer_report(run.err.substr(row_at[n], line_at - row_at[n]));
				if (!report.empty()) {
					sweep.rows[n].fault = report;
				}
			} else if (std::sscanf(line.c_str(), "sweep end %d%1s", &sweep.total, rest) == 1) {
				ended = true;
			}
		}
		if (ended && run.status == 0) {
			return sweep;
		}
		if (ended) {
			// The whole run went to its end, then failed: a leak report at exit.
			const std::string report = sanitizer_report(run.err.substr(last_at));
			sweep.failure = "the sweep ended with status " + std::to_string(run.status) + ": " + (report.empty() ? run.err.substr(last_at) : report);
			return sweep;
		}
		if (last < 0 || sweep.rows[last].done) {
			sweep.failure = "the sweep stopped outside a row (status " + std::to_string(run.status) + ", signal " + std::to_string(run.signal) + "): " + run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
			return sweep;
		}
		std::string report = sanitizer_report(run.err.substr(last_at));
		if (report.empty()) {
			report = run.timed_out ? "hung" : run.signal ? "signal " + std::to_string(run.signal) : "status " + std::to_string(run.status);
		}
		sweep.rows[last].fault = report;
		from = last + 1;
	}
}

// A copy of the sweep's project in p_dir, with the given 3D physics engine.
std::string sweep_project(const tandu_test::TempDir &p_dir, const std::string &p_physics_3d) {
	for (const char *name : SWEEP_FILES) {
		p_dir.write(name, tandu_test::read_file(tandu_test::data_path(std::string("projects/free_sweep/") + name)));
	}
	p_dir.write("override.cfg", "[physics]\n\n3d/physics_engine=\"" + p_physics_3d + "\"\n");
	return p_dir.path();
}

TEST(FreeSweepExecutableTest, NoHandlerFreeLeavesTheEngineOnFreedMemory) {
	std::vector<std::string> screen = tandu_test::small_screen_env(SWEEP_SCREEN_WIDTH, SWEEP_SCREEN_HEIGHT);
	screen.push_back("SDL_VIDEODRIVER=offscreen");
	screen.push_back("SDL_AUDIODRIVER=dummy");
	tandu_test::TempDir built_in_dir;
	tandu_test::TempDir bullet_dir;
	// Every emitter with the built-in 3D physics, then the 3D physics
	// emitters again with Bullet.
	std::vector<std::string> built_in_env = screen;
	built_in_env.push_back("SWEEP_LABEL=");
	std::vector<std::string> bullet_env = screen;
	bullet_env.push_back("SWEEP_KIND=phys3d");
	bullet_env.push_back("SWEEP_LABEL= (Bullet)");
	const Sweep sweeps[] = {
		run_sweep(sweep_project(built_in_dir, "TanduPhysics"), built_in_env),
		run_sweep(sweep_project(bullet_dir, "Bullet"), bullet_env),
	};

	int rows = 0;
	int reached = 0;
	std::vector<std::string> not_reached;
	std::vector<std::string> faults;
	for (const Sweep &sweep : sweeps) {
		EXPECT_EQ(sweep.failure, "");
		EXPECT_TRUE(sweep.on_small_screen || !tandu_test::small_screen_available());
		EXPECT_GT(sweep.total, 0);
		EXPECT_EQ(int(sweep.rows.size()), sweep.total);
		rows += sweep.rows.size();
		for (const auto &entry : sweep.rows) {
			const SweepRow &row = entry.second;
			if (row.hit) {
				reached++;
			} else {
				not_reached.push_back(row.name);
			}
			if (!row.fault.empty()) {
				faults.push_back(row.name + ": " + row.fault);
			} else if (!row.done) {
				faults.push_back(row.name + ": did not end");
			}
		}
	}
	std::printf("free sweep: %d rows, %d reached, %d not reached, %d faults\n", rows, reached, int(not_reached.size()), int(faults.size()));
	for (const std::string &name : not_reached) {
		std::printf("not reached: %s\n", name.c_str());
	}
	for (const std::string &fault : faults) {
		std::printf("fault: %s\n", fault.c_str());
	}
	EXPECT_GE(reached, SWEEP_REACHED_AT_LEAST);
	EXPECT_TRUE(faults.empty()) << faults.size() << " rows failed; the first: " << faults.front();
}

} // namespace free_sweep_executable_test
