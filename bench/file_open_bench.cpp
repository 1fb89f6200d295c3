// Opening a file by its res:// path against opening the same file by its
// absolute path, each read a byte of and closed, at 1 and 10 folders deep.
// Both go through the file layer; what res:// adds is keeping the path
// inside the project (the check against the root and the walk beneath it),
// which should cost little next to the open itself, at any depth.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_temp_dir.h"

#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/project_settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Reaches the protected project directory of the settings.
struct FileOpenBenchSettings : ProjectSettings {
	using ProjectSettings::resource_path;
};

// A project folder holding one small file at each depth asked, made once.
struct FileOpenFixture {
	std::string project;

	FileOpenFixture() {
		bench_ensure_core();
		std::string pattern = bench_temp_path("open-XXXXXX");
		project = mkdtemp(&pattern[0]);
		ProjectSettings::get_singleton()->*(&FileOpenBenchSettings::resource_path) = String::utf8(project.c_str());
	}

	// The file's path below the project, made the first time.
	std::string file_at(int p_depth) {
		std::string relative;
		std::string folder = project;
		for (int i = 0; i < p_depth; i++) {
			relative += "level" + std::to_string(i) + "/";
			folder = project + "/" + relative;
			mkdir(folder.c_str(), 0700);
		}
		relative += "file.txt";
		FILE *f = fopen((project + "/" + relative).c_str(), "wb");
		if (f) {
			fputs("x\n", f);
			fclose(f);
		}
		return relative;
	}
};

FileOpenFixture &file_open_fixture() {
	static FileOpenFixture fixture;
	return fixture;
}

void file_open_loop(benchmark::State &p_state, const String &p_path) {
	int read = 0;
	for (auto _ : p_state) {
		FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			p_state.SkipWithError("the file did not open");
			break;
		}
		read += f->get_8();
		memdelete(f);
	}
	benchmark::DoNotOptimize(read);
}

void file_open_res(benchmark::State &p_state, int p_depth) {
	const std::string relative = file_open_fixture().file_at(p_depth);
	file_open_loop(p_state, String::utf8(("res://" + relative).c_str()));
}

void file_open_absolute(benchmark::State &p_state, int p_depth) {
	FileOpenFixture &fixture = file_open_fixture();
	const std::string relative = fixture.file_at(p_depth);
	file_open_loop(p_state, String::utf8((fixture.project + "/" + relative).c_str()));
}

void file_open_res_depth_1(benchmark::State &p_state) {
	file_open_res(p_state, 1);
}

void file_open_absolute_depth_1(benchmark::State &p_state) {
	file_open_absolute(p_state, 1);
}

void file_open_res_depth_10(benchmark::State &p_state) {
	file_open_res(p_state, 10);
}

void file_open_absolute_depth_10(benchmark::State &p_state) {
	file_open_absolute(p_state, 10);
}

} // namespace

TANDU_BENCH_PATHS(file_open_res_vs_absolute_depth_1, file_open_res_depth_1, file_open_absolute_depth_1);
TANDU_BENCH_PATHS(file_open_res_vs_absolute_depth_10, file_open_res_depth_10, file_open_absolute_depth_10);
