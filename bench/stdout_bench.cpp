// The price of line-buffered standard output, which the executable sets so
// that a game's output sent to a log reaches it line by line: printing a
// frame's worth of log lines into a file with the stream line-buffered
// against the same lines fully buffered (the C library's default for a file,
// the floor: one write per buffer instead of one per line).
#include "bench_pair.h"

#include <cstdio>

namespace {

// Lines of the length a game's own logging prints.
constexpr int LOG_LINE_COUNT = 1000;
const char *LOG_LINE = "frame 1234: player at (120.5, 40.25), 3 enemies in sight";

void print_lines(benchmark::State &state, int p_mode) {
	FILE *f = tmpfile();
	if (!f) {
		state.SkipWithError("no temporary file");
		return;
	}
	setvbuf(f, nullptr, p_mode, BUFSIZ);
	for (auto _ : state) {
		for (int i = 0; i < LOG_LINE_COUNT; i++) {
			fprintf(f, "%s\n", LOG_LINE);
		}
		// Both modes end with everything written, so neither keeps work back.
		fflush(f);
		state.PauseTiming();
		rewind(f);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * LOG_LINE_COUNT);
	fclose(f);
}

void stdout_line_buffered(benchmark::State &state) {
	print_lines(state, _IOLBF);
}

void stdout_fully_buffered(benchmark::State &state) {
	print_lines(state, _IOFBF);
}

} // namespace

TANDU_BENCH_FLOOR(stdout_lines, stdout_line_buffered, stdout_fully_buffered);
