// Start-up to the first frame, and one empty frame, of the engine against a
// bare SDL + OpenGL ES 2.0 program doing the same on the same driver
// (bench/floor/first_frame_floor.c): the floor no engine can go below.
//
// Start-up runs whole processes: `tandu --path <project> -q` (start-up, one
// frame, shutdown) against the floor program (window, context, one frame,
// exit), once on an empty project (bench/empty_project: the engine's own
// cost) and once on the demo. A case's time is the whole process, its exit
// included. Each start-up case also reports the time from the fork to its
// first frame presented ("first_frame_ms") and the peak resident memory of
// its process ("peak_MiB", the least over the runs), which the table sets
// against the floor's.
// A second floor (the *_drawn_floor cases) also shows one image
// through a textured quad program, as the engine's boot image is shown: a
// clear alone never pays the driver's shader compiler and JIT, which any
// program that draws does.
// Frames run in a child process each, on the empty project, one frame per
// request over a pipe, so that both sides pay the same round trip and the
// benchmark process itself never opens a window.

#include "bench_pair.h"
#include "process_launcher.h"

#include "core/os/main_loop.h"
#include "main/main.h"
#include "platform/sailfish/api/api.h"
#include "platform/sailfish/os_sdl.h"

#include <GLES2/gl2.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs on SDL's offscreen driver unless the caller chose another, with the
// demo's user data kept out of the home directory. Frame servers take these
// into this process's environment; whole start-ups get them from the launcher.
const std::vector<std::string> &start_up_defaults() {
	static const std::vector<std::string> defaults = { "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	return defaults;
}

const std::vector<std::string> &start_up_settings() {
	return ProcessLauncher::private_data_home();
}

void prepare_environment() {
	static bool prepared = false;
	if (prepared) {
		return;
	}
	prepared = true;
	for (const std::string &entry : start_up_defaults()) {
		const size_t equals = entry.find('=');
		setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 0);
	}
	for (const std::string &entry : start_up_settings()) {
		const size_t equals = entry.find('=');
		setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
	}
}

void quiet_output() {
	const int null_fd = open("/dev/null", O_RDWR);
	dup2(null_fd, STDIN_FILENO);
	dup2(null_fd, STDOUT_FILENO);
	dup2(null_fd, STDERR_FILENO);
}

// Runs the command once per iteration; the least peak memory of the runs
// goes to the "peak_MiB" counter, and the mean time from its fork to its
// first frame presented to "first_frame_ms". The whole run (its exit
// included) is the case's own time. Frames are seen by a shim preloaded into
// the program (bench/floor/present_stamp.c) that stamps each SDL_GL_SwapWindow
// as it returns; p_first_frame says which present is the program's first
// frame (the engine presents its boot image before it). A run that presents
// fewer frames fails the case.
void run_start_ups(benchmark::State &state, const std::vector<std::string> &p_argv, int p_first_frame, const char *p_program, const char *p_failure) {
	long least_peak_kib = 0;
	double first_frame_ns = 0;
	int least_presents = -1;
	for (auto _ : state) {
		const ProcessLauncher::Outcome outcome = ProcessLauncher::run(p_argv, start_up_defaults(), start_up_settings(), TANDU_BENCH_PRESENT_SHIM);
		if (outcome.status != 0) {
			state.SkipWithError(p_failure);
			return;
		}
		if (outcome.presents < p_first_frame) {
			const std::string error = std::string("no first frame: ") + p_program + " presented " + std::to_string(outcome.presents) + " frame(s), its first frame is present " + std::to_string(p_first_frame);
			state.SkipWithError(error.c_str());
			return;
		}
		first_frame_ns += double(outcome.present_ns[p_first_frame - 1]);
		if (least_peak_kib == 0 || outcome.peak_kib < least_peak_kib) {
			least_peak_kib = outcome.peak_kib;
		}
		if (least_presents < 0 || outcome.presents < least_presents) {
			least_presents = outcome.presents;
		}
	}
	state.counters["peak_MiB"] = double(least_peak_kib) / 1024.0;
	state.counters["first_frame_ms"] = benchmark::Counter(first_frame_ns / 1e6, benchmark::Counter::kAvgIterations);
	state.counters["presents"] = least_presents;
}

// The engine presents its boot image, then its first frame; a floor presents
// its one frame.
constexpr int ENGINE_FIRST_FRAME = 2;
constexpr int FLOOR_FIRST_FRAME = 1;

void BM_StartUpEngine(benchmark::State &state) {
	run_start_ups(state, { TANDU_BENCH_ENGINE, "--path", TANDU_BENCH_DEMO, "-q" }, ENGINE_FIRST_FRAME, "the demo", "the engine did not start the demo");
}

void BM_StartUpEmptyEngine(benchmark::State &state) {
	run_start_ups(state, { TANDU_BENCH_ENGINE, "--path", TANDU_BENCH_EMPTY_PROJECT, "-q" }, ENGINE_FIRST_FRAME, "the empty project", "the engine did not start the empty project");
}

void BM_StartUpFloor(benchmark::State &state) {
	run_start_ups(state, { TANDU_BENCH_FLOOR_PROGRAM }, FLOOR_FIRST_FRAME, "the floor program", "the floor program did not run");
}

void BM_StartUpDrawingFloor(benchmark::State &state) {
	run_start_ups(state, { TANDU_BENCH_FLOOR_PROGRAM, "--draw" }, FLOOR_FIRST_FRAME, "the drawing floor program", "the floor program did not draw");
}

TANDU_BENCH_FLOOR(startup_to_first_frame, BM_StartUpEngine, BM_StartUpFloor);
TANDU_BENCH_FLOOR(startup_to_first_frame_drawn_floor, BM_StartUpEngine, BM_StartUpDrawingFloor);
TANDU_BENCH_FLOOR(startup_empty_project, BM_StartUpEmptyEngine, BM_StartUpFloor);
TANDU_BENCH_FLOOR(startup_empty_project_drawn_floor, BM_StartUpEmptyEngine, BM_StartUpDrawingFloor);

// A child that runs one frame for each byte it reads and answers each with
// 8 bytes (the frame's own time, unused here: the round trip is measured).
class FrameChild {
	pid_t pid = -1;
	int request_fd = -1;
	int answer_fd = -1;

public:
	// p_body runs in the child, reading requests on p_in and answering on p_out.
	bool start(void (*p_body)(int p_in, int p_out)) {
		int to_child[2];
		int from_child[2];
		if (pipe(to_child) != 0 || pipe(from_child) != 0) {
			return false;
		}
		pid = fork();
		if (pid == 0) {
			close(to_child[1]);
			close(from_child[0]);
			p_body(to_child[0], from_child[1]);
			_exit(0);
		}
		close(to_child[0]);
		close(from_child[1]);
		request_fd = to_child[1];
		answer_fd = from_child[0];
		return pid > 0;
	}

	bool frame() {
		const char request = 1;
		uint64_t answer = 0;
		return write(request_fd, &request, 1) == 1 && read(answer_fd, &answer, sizeof(answer)) == (ssize_t)sizeof(answer);
	}

	~FrameChild() {
		if (request_fd >= 0) {
			close(request_fd);
		}
		if (answer_fd >= 0) {
			close(answer_fd);
		}
		if (pid > 0) {
			int status = 0;
			waitpid(pid, &status, 0);
		}
	}
};

// The engine's frame server runs in a process of its own, started afresh from
// this executable (see tandu_bench_serve_engine_frames): a child that is only
// forked would inherit the threads of the GL driver that earlier benchmarks
// loaded, without the threads themselves, and hang on its first texture.
void engine_frames(int p_in, int p_out) {
	dup2(p_in, STDIN_FILENO);
	dup2(p_out, STDOUT_FILENO);
	char self[] = "/proc/self/exe";
	char serve[] = "--tandu_serve_engine_frames";
	char *argv[] = { self, serve, nullptr };
	execv(self, argv);
	_exit(127);
}

// The floor program in its serving mode, on the child's pipes.
void floor_frames(int p_in, int p_out) {
	dup2(p_in, STDIN_FILENO);
	dup2(p_out, STDOUT_FILENO);
	const int null_fd = open("/dev/null", O_WRONLY);
	dup2(null_fd, STDERR_FILENO);
	char floor_path[] = TANDU_BENCH_FLOOR_PROGRAM;
	char serve[] = "--serve";
	char *argv[] = { floor_path, serve, nullptr };
	execv(floor_path, argv);
	_exit(127);
}

void run_frames(benchmark::State &state, void (*p_body)(int, int)) {
	prepare_environment();
	FrameChild child;
	// The first frame pays for the start-up's leftovers; it is not counted.
	if (!child.start(p_body) || !child.frame()) {
		state.SkipWithError("the frame process did not start");
		return;
	}
	for (auto _ : state) {
		if (!child.frame()) {
			state.SkipWithError("the frame process ended");
			break;
		}
	}
}

void BM_FrameEngine(benchmark::State &state) {
	run_frames(state, engine_frames);
}

void BM_FrameFloor(benchmark::State &state) {
	run_frames(state, floor_frames);
}

TANDU_BENCH_FLOOR(empty_frame, BM_FrameEngine, BM_FrameFloor);

} // namespace

// The frame server itself, run by bench_main when given
// --tandu_serve_engine_frames: start-up on the empty project (the floor only
// clears, so the engine's frame draws nothing either), then one frame as the
// platform's loop runs it (events pumped, then one iteration, then finished
// as the floor's is) for each byte read from standard input, each answered on
// standard output.
int tandu_bench_serve_engine_frames() {
	const int requests = dup(STDIN_FILENO);
	const int answers = dup(STDOUT_FILENO);
	quiet_output();
	OS_SDL os;
	Main::set_platform_hooks(platform_main_hooks());
	char path_option[] = "--path";
	std::string project = TANDU_BENCH_EMPTY_PROJECT;
	char *argv[] = { path_option, &project[0] };
	if (Main::setup("tandu_bench", 2, argv) != OK || !Main::start()) {
		return 1;
	}
	os.get_main_loop()->init();
	char request;
	while (read(requests, &request, 1) == 1) {
		const uint64_t begin = os.get_ticks_usec();
		os.process_events();
		Main::iteration();
		glFinish();
		const uint64_t elapsed = (os.get_ticks_usec() - begin) * 1000;
		if (write(answers, &elapsed, sizeof(elapsed)) != (ssize_t)sizeof(elapsed)) {
			break;
		}
	}
	os.get_main_loop()->finish();
	Main::cleanup();
	return 0;
}
