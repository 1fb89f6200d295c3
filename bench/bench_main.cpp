// Runs every benchmark, then prints how each engine case compares with what it
// is registered against (bench_pair.h), in three groups: peers, floors and
// engine paths; whole-process cases that report their time to the first
// frame and their peak memory get a row for each with its ratio. With
// --tandu_results=FILE the same table is also written to FILE, headed by the
// machine it ran on and the method.
#include "bench_engine.h"
#include "bench_pair.h"
#include "memory_latency.h"
#include "process_launcher.h"

#include "core/os/memory.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Group {
	const char *title;
	const char *side_a; // Name suffix of the engine side (or of the first path).
	const char *side_b;
	const char *ratio;
};

const Group GROUPS[] = {
	{ "Against peers: another library doing the same job", "engine", "peer", "engine/peer" },
	{ "Against floors: the least the work can cost (a raw read, a plain loop)", "engine", "floor", "engine/floor" },
	{ "Engine path against engine path", "path_a", "path_b", "a/b" },
	{ "Against references not yet named a peer or a floor", "engine", "reference", "engine/ref" },
};

std::string format_time(double p_ns) {
	char buffer[32];
	if (p_ns >= 1e9) {
		snprintf(buffer, sizeof(buffer), "%.3f s", p_ns / 1e9);
	} else if (p_ns >= 1e6) {
		snprintf(buffer, sizeof(buffer), "%.3f ms", p_ns / 1e6);
	} else if (p_ns >= 1e3) {
		snprintf(buffer, sizeof(buffer), "%.3f us", p_ns / 1e3);
	} else {
		snprintf(buffer, sizeof(buffer), "%.2f ns", p_ns);
	}
	return buffer;
}

std::string read_cpu_model() {
	std::ifstream in("/proc/cpuinfo");
	std::string line;
	while (std::getline(in, line)) {
		if (line.compare(0, 10, "model name") == 0) {
			size_t colon = line.find(':');
			if (colon != std::string::npos) {
				return line.substr(colon + 2);
			}
		}
	}
	return "unknown processor";
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
	std::string method;

	explicit RatioReporter(OutputOptions p_options) :
			ConsoleReporter(p_options) {}

	bool ReportContext(const Context &p_context) override {
		std::ostringstream m;
		struct utsname u;
		if (uname(&u) == 0) {
			m << "host " << u.nodename << ", " << u.sysname << " " << u.release << " " << u.machine << "\n";
		}
		m << read_cpu_model() << ", " << p_context.cpu_info.num_cpus << " CPUs at " << p_context.cpu_info.cycles_per_second / 1e6 << " MHz";
		if (!p_context.cpu_info.load_avg.empty()) {
			m << ", load average at start";
			for (double load : p_context.cpu_info.load_avg) {
				m << " " << load;
			}
		}
		m << "\ncompiler version " << __VERSION__ << ", build type " << TANDU_BENCH_BUILD_TYPE;
		// A shared cache that neighbours on the host fill makes the cases that
		// read megabytes at random slower than those that do not: measured at
		// both ends of the run, so a reader can tell.
		m << "\nat start, " << memory_latency_line();
		machine = m.str();
		fprintf(stdout, "%s\n", m.str().c_str());
		return ConsoleReporter::ReportContext(p_context);
	}

	void ReportRuns(const std::vector<Run> &p_runs) override {
		ConsoleReporter::ReportRuns(p_runs);
		for (const Run &run : p_runs) {
			if (run.run_type != Run::RT_Iteration) {
				continue;
			}
			// The name as registered, without the "/real_time" and other
			// markers the library appends.
			Result &r = results[run.run_name.function_name];
			if (run.error_occurred) {
				r.error = run.error_message;
				continue;
			}
			// Wall time in nanoseconds, whatever unit the case prints in.
			double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
			if (r.repetitions == 0 || ns < r.best_ns) {
				r.best_ns = ns;
			}
			r.repetitions++;
			// Whole-process cases report their peak resident memory and
			// their time to the first frame too.
			auto peak = run.counters.find("peak_MiB");
			if (peak != run.counters.end() && (r.peak_mib == 0 || peak->second.value < r.peak_mib)) {
				r.peak_mib = peak->second.value;
			}
			auto first_frame = run.counters.find("first_frame_ms");
			if (first_frame != run.counters.end() && (r.first_frame_ns == 0 || first_frame->second.value * 1e6 < r.first_frame_ns)) {
				r.first_frame_ns = first_frame->second.value * 1e6;
			}
		}
	}

	void Finalize() override {
		ConsoleReporter::Finalize();
		machine += "\nat end, " + memory_latency_line();
		table = make_table();
		printf("\n%s\n", machine.substr(machine.rfind('\n') + 1).c_str());
		fputs(table.c_str(), stdout);
	}

	// The header and the table, for the results file.
	std::string report() const {
		char date[64];
		time_t now = time(nullptr);
		strftime(date, sizeof(date), "%Y-%m-%d %H:%M UTC", gmtime(&now));
		std::string out = std::string("Benchmarks of ") + date + "\n\n";
		out += "Machine: " + machine + "\n\n";
		out += "Method: " + method + "\n" + table;
		return out;
	}

private:
	struct Result {
		double best_ns = 0;
		int repetitions = 0;
		// The least "peak_MiB" of the repetitions; 0 for a case without one.
		double peak_mib = 0;
		// The least "first_frame_ms" of the repetitions, in nanoseconds; 0 for
		// a case without one.
		double first_frame_ns = 0;
		std::string error;
	};

	std::map<std::string, Result> results;
	std::string machine;
	std::string table;

	std::string make_table() const {
		std::string out;
		char line[256];
		for (const Group &group : GROUPS) {
			std::string suffix_a = std::string("/") + group.side_a;
			std::string suffix_b = std::string("/") + group.side_b;
			std::string rows;
			for (const auto &entry : results) {
				const std::string &name = entry.first;
				if (name.size() <= suffix_b.size() || name.compare(name.size() - suffix_b.size(), suffix_b.size(), suffix_b) != 0) {
					continue;
				}
				std::string base = name.substr(0, name.size() - suffix_b.size());
				const Result &b = entry.second;
				auto a_it = results.find(base + suffix_a);
				if (a_it == results.end()) {
					snprintf(line, sizeof(line), "%-52s %14s\n", base.c_str(), "no engine side");
				} else if (!a_it->second.error.empty() || !b.error.empty()) {
					std::string error = a_it->second.error.empty() ? b.error : a_it->second.error;
					snprintf(line, sizeof(line), "%-52s failed: %s\n", base.c_str(), error.c_str());
				} else {
					const Result &a = a_it->second;
					snprintf(line, sizeof(line), "%-52s %14s %14s %12.2f\n", base.c_str(), format_time(a.best_ns).c_str(), format_time(b.best_ns).c_str(), b.best_ns > 0 ? a.best_ns / b.best_ns : 0.0);
					if (a.first_frame_ns > 0 && b.first_frame_ns > 0) {
						rows += line;
						snprintf(line, sizeof(line), "%-52s %14s %14s %12.2f\n", (base + " first frame").c_str(), format_time(a.first_frame_ns).c_str(), format_time(b.first_frame_ns).c_str(), a.first_frame_ns / b.first_frame_ns);
					}
					if (a.peak_mib > 0 && b.peak_mib > 0) {
						rows += line;
						char a_mib[32];
						char b_mib[32];
						snprintf(a_mib, sizeof(a_mib), "%.1f MiB", a.peak_mib);
						snprintf(b_mib, sizeof(b_mib), "%.1f MiB", b.peak_mib);
						snprintf(line, sizeof(line), "%-52s %14s %14s %12.2f\n", (base + " peak memory").c_str(), a_mib, b_mib, a.peak_mib / b.peak_mib);
					}
				}
				rows += line;
			}
			if (rows.empty()) {
				continue;
			}
			snprintf(line, sizeof(line), "\n%s\n%-52s %14s %14s %12s\n", group.title, "case", group.side_a, group.side_b, group.ratio);
			out += line;
			out += rows;
		}
		return out;
	}
};

// Takes the value of --NAME=VALUE out of the arguments, or returns p_default.
std::string take_flag(int &r_argc, char **r_argv, const char *p_name, const std::string &p_default, bool p_remove) {
	std::string prefix = std::string("--") + p_name + "=";
	std::string value = p_default;
	int out = 1;
	for (int i = 1; i < r_argc; i++) {
		if (strncmp(r_argv[i], prefix.c_str(), prefix.size()) == 0) {
			value = r_argv[i] + prefix.size();
			if (p_remove) {
				continue;
			}
		}
		r_argv[out++] = r_argv[i];
	}
	r_argc = out;
	return value;
}

} // namespace

// The engine's side of the frame benchmark, run in a fresh process of this
// executable (startup_bench.cpp).
int tandu_bench_serve_engine_frames();

int main(int argc, char **argv) {
	if (argc == 2 && strcmp(argv[1], "--tandu_serve_engine_frames") == 0) {
		return tandu_bench_serve_engine_frames();
	}
	ProcessLauncher::start();
	// The allocator as the engine's platform sets it up, for every case and
	// its reference alike.
	Memory::keep_freed_heap();
	std::string results_path = take_flag(argc, argv, "tandu_results", "", true);
	std::string repetitions = take_flag(argc, argv, "benchmark_repetitions", "1", false);
	std::string min_time = take_flag(argc, argv, "benchmark_min_time", "0.5", false);
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	// Colours only on a terminal, so a piped or logged run stays plain text.
	RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_Tabular);
	reporter.method = "wall time per iteration, the minimum over " + repetitions + " repetition(s); each repetition runs enough iterations to last at least " + min_time + " s (Google Benchmark). Each engine case and what it is measured against run one after the other in the same process.";
	benchmark::RunSpecifiedBenchmarks(&reporter);
	bench_finish();
	benchmark::Shutdown();
	if (!results_path.empty()) {
		std::ofstream out(results_path);
		out << reporter.report();
		if (!out) {
			fprintf(stderr, "Could not write the results to '%s'.\n", results_path.c_str());
			return 1;
		}
		printf("\nResults written to %s\n", results_path.c_str());
	}
	return 0;
}
