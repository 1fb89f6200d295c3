// Whole frames of sprites moved and drawn, the engine against LOVE 11.4, a Lua
// game framework whose Lua is LuaJIT (Debian's `love`), each a whole process
// on the same software GL: Mesa's llvmpipe through SDL's offscreen driver, the
// engine on OpenGL ES 2.0 and LOVE asked for OpenGL ES (it gets 3.2). Both
// draw into a 1024x768 window (the engine's is the offscreen display's whole
// panel, LOVE asks for that size) with vsync off, clear it to the same grey
// and draw the same 16x16 filtered texture without mipmaps at the same
// places: their frames are the same pixels. Every frame moves the sprites by
// the same rule (position plus velocity times a fixed step of 1/60 s, wrapped
// into the window) and draws all of them.
//
// - the engine: bench/sprites_project run by `tandu --fixed-fps 60` (the
//   fixed step, and one physics step a frame whatever a frame takes);
// - LOVE: bench/sprites_love, its own loop with the same fixed step and
//   without its 1 ms sleep a frame.
//
// The cases: 10,000 sprites moved by a script on each sprite (LOVE: an object
// per sprite whose update method its love.update calls, as LOVE has no
// script per object of its own), 10,000 moved by one loop (LOVE: one table
// of sprite records updated in love.update) and 50,000 that stay put.
//
// A case's time is a frame's: WARM_UP_FRAMES frames are run first (the
// driver generates its code at the first draws), then the time from the
// present of the last of them to that of TIMED_FRAMES frames later, seen by
// the present shim both processes have preloaded (bench/floor/present_stamp.c,
// as the start-up cases use it), over TIMED_FRAMES. Start-up and the process's
// end are not in it. One process a repetition; the table keeps the least.

#include "bench_pair.h"
#include "process_launcher.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Enough for llvmpipe to have generated the code of every state a frame
// draws with, and for the first frames' allocations to be behind.
constexpr int WARM_UP_FRAMES = 20;
// Frames timed after the warm-up: long enough that one slow frame on a
// shared machine moves the mean by little, short enough that the six
// processes of a case stay within seconds.
constexpr int TIMED_FRAMES = 100;

// The engine presents its boot image before its first frame; LOVE presents
// only frames.
constexpr int ENGINE_FIRST_FRAME = 2;
constexpr int LOVE_FIRST_FRAME = 1;

// A run takes 1-15 s here, even at a load of 20; one that goes on for this
// long will not end (a script that did not compile never quits) and is killed.
constexpr int RUN_DEADLINE_SECONDS = 120;

static_assert(ENGINE_FIRST_FRAME + WARM_UP_FRAMES + TIMED_FRAMES - 1 <= ProcessLauncher::KEPT_PRESENTS, "the launcher keeps every present the timed frames need");

// LOVE as the launcher will find it: the first `love` on PATH.
std::string find_love() {
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "/usr/bin";
	size_t begin = 0;
	while (begin <= dirs.size()) {
		size_t end = dirs.find(':', begin);
		if (end == std::string::npos) {
			end = dirs.size();
		}
		const std::string candidate = (end > begin ? dirs.substr(begin, end - begin) : std::string(".")) + "/love";
		if (access(candidate.c_str(), X_OK) == 0) {
			return candidate;
		}
		begin = end + 1;
	}
	return std::string();
}

// The options both programs read, the frame count one that covers the warm-up
// and the timed frames (either may present a frame or two more as it quits).
std::vector<std::string> case_options(int p_sprites, const char *p_move) {
	return { "--sprites=" + std::to_string(p_sprites), std::string("--move=") + p_move, "--frames=" + std::to_string(WARM_UP_FRAMES + TIMED_FRAMES) };
}

// Runs p_argv once a repetition and times its frames after the warm-up.
void run_frames(benchmark::State &state, const std::vector<std::string> &p_argv, const std::vector<std::string> &p_defaults, const std::vector<std::string> &p_settings, int p_first_frame, const char *p_program) {
	// The presents of the last warm-up frame and of the last timed one.
	const int from = p_first_frame + WARM_UP_FRAMES - 1;
	const int to = from + TIMED_FRAMES;
	for (auto _ : state) {
		const ProcessLauncher::Outcome outcome = ProcessLauncher::run(p_argv, p_defaults, p_settings, TANDU_BENCH_PRESENT_SHIM, RUN_DEADLINE_SECONDS);
		if (outcome.status != 0) {
			const std::string error = std::string(p_program) + (outcome.status > 0 ? " ended with exit status " + std::to_string(outcome.status) : " did not start, or did not end by itself within " + std::to_string(RUN_DEADLINE_SECONDS) + " s");
			state.SkipWithError(error.c_str());
			return;
		}
		if (outcome.presents < to) {
			const std::string error = std::string(p_program) + " presented " + std::to_string(outcome.presents) + " frame(s) of the " + std::to_string(to) + " timed";
			state.SkipWithError(error.c_str());
			return;
		}
		const int64_t elapsed_ns = outcome.present_ns[to - 1] - outcome.present_ns[from - 1];
		state.SetIterationTime(double(elapsed_ns) / 1e9 / TIMED_FRAMES);
	}
	state.counters["timed_frames"] = TIMED_FRAMES;
}

void engine_frames(benchmark::State &state, int p_sprites, const char *p_move) {
	std::vector<std::string> argv = { TANDU_BENCH_ENGINE, "--path", TANDU_BENCH_SPRITES_PROJECT, "--fixed-fps", "60" };
	for (const std::string &option : case_options(p_sprites, p_move)) {
		argv.push_back(option);
	}
	run_frames(state, argv, { "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, ProcessLauncher::private_data_home(), ENGINE_FIRST_FRAME, "the engine");
}

void love_frames(benchmark::State &state, int p_sprites, const char *p_move) {
	const std::string love = find_love();
	if (love.empty()) {
		state.SkipWithError("LOVE is not installed (the Debian package love, 11.4): no peer to run");
		return;
	}
	std::vector<std::string> argv = { love, TANDU_BENCH_SPRITES_LOVE };
	for (const std::string &option : case_options(p_sprites, p_move)) {
		argv.push_back(option);
	}
	std::vector<std::string> settings = ProcessLauncher::private_data_home();
	settings.push_back("LOVE_GRAPHICS_USE_OPENGLES=1");
	run_frames(state, argv, { "SDL_VIDEODRIVER=offscreen" }, settings, LOVE_FIRST_FRAME, "LOVE");
}

constexpr int FEW_SPRITES = 10000;
constexpr int MANY_SPRITES = 50000;

void each_engine(benchmark::State &state) { engine_frames(state, FEW_SPRITES, "each"); }
void each_love(benchmark::State &state) { love_frames(state, FEW_SPRITES, "each"); }
void loop_engine(benchmark::State &state) { engine_frames(state, FEW_SPRITES, "loop"); }
void loop_love(benchmark::State &state) { love_frames(state, FEW_SPRITES, "loop"); }
void static_engine(benchmark::State &state) { engine_frames(state, MANY_SPRITES, "none"); }
void static_love(benchmark::State &state) { love_frames(state, MANY_SPRITES, "none"); }

} // namespace

// One process an iteration, timed from its presents: the iteration count is
// fixed, since the library would take the frame's time for the iteration's.
#define SPRITE_FRAMES_VS_LOVE(m_name, m_engine, m_love)                                    \
	BENCHMARK(m_engine)->Name(#m_name "/engine")->UseManualTime()->Iterations(1); \
	BENCHMARK(m_love)->Name(#m_name "/peer")->UseManualTime()->Iterations(1)

SPRITE_FRAMES_VS_LOVE(sprite_frames_10000_script_each_vs_love, each_engine, each_love);
SPRITE_FRAMES_VS_LOVE(sprite_frames_10000_script_loop_vs_love, loop_engine, loop_love);
SPRITE_FRAMES_VS_LOVE(sprite_frames_50000_static_vs_love, static_engine, static_love);
