// The peak memory of a million nodes made and freed in one script call, on
// the main thread under the main loop's step, against the same loop on a
// thread of the script's own, where nothing holds a freed node: a free that
// kept what it freed until the step ends grew with the loop (a gigabyte for
// two million), one that lets the node go at once stays flat on both.
//
// Each side is a whole process, `tandu --path <project> -s <script>`; its
// time is the whole run and its peak resident size goes to "peak_MiB", the
// least over the runs, which the table sets against the other side's.

#include "bench_pair.h"
#include "process_launcher.h"

#include <string>
#include <vector>

namespace {

void run_script(benchmark::State &state, const char *p_script) {
	static const std::vector<std::string> defaults = { "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	const std::vector<std::string> argv = { TANDU_BENCH_ENGINE, "--path", TANDU_BENCH_FREE_LOOP_PROJECT, "-s", p_script };
	long least_peak_kib = 0;
	for (auto _ : state) {
		const ProcessLauncher::Outcome outcome = ProcessLauncher::run(argv, defaults, ProcessLauncher::private_data_home(), std::string());
		if (outcome.status != 0) {
			state.SkipWithError("the engine did not run the script to its end");
			return;
		}
		if (least_peak_kib == 0 || outcome.peak_kib < least_peak_kib) {
			least_peak_kib = outcome.peak_kib;
		}
	}
	state.counters["peak_MiB"] = double(least_peak_kib) / 1024.0;
}

void BM_MakeAndFreeInOneCall(benchmark::State &state) {
	run_script(state, "res://in_call.tu");
}

void BM_MakeAndFreeOnAThread(benchmark::State &state) {
	run_script(state, "res://on_thread.tu");
}

} // namespace

TANDU_BENCH_PATHS(object_make_free_1m_in_one_call_vs_thread, BM_MakeAndFreeInOneCall, BM_MakeAndFreeOnAThread);
