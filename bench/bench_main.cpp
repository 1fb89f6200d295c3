// Runs every benchmark, then prints how each engine case compares with what it
// is registered against (bench_pair.h), in three groups: peers, floors and
// engine paths; whole-process cases that report their time to the first
// frame and their peak memory get a row for each with its ratio. The two
// sides of a row run in rounds, one after the other in each
// (bench_schedule.h); a row prints the least time of each side, their ratio
// and the median of the rounds' own ratios. A row whose cases report their
// quality (bench_quality.h) prints it under the times, quality by quality,
// and fails instead of printing a ratio when the two sides' work ended apart
// by more than a quality's bound. With --tandu_results=FILE the
// same table is also written to FILE, headed by the machine it ran on and the
// method.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_quality.h"
#include "bench_schedule.h"
#include "bench_temp_dir.h"
#include "memory_latency.h"
#include "process_launcher.h"

#include "core/os/memory.h"
#include "core/os/thread.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The median of p_values (the mean of the middle two for an even count); 0
// for none.
double median(std::vector<double> p_values) {
	if (p_values.empty()) {
		return 0;
	}
	std::sort(p_values.begin(), p_values.end());
	size_t middle = p_values.size() / 2;
	return p_values.size() % 2 ? p_values[middle] : (p_values[middle - 1] + p_values[middle]) / 2;
}

// The library reports each of its calls as a whole run (the context, the
// rows, the end); the main makes one call per side and round, so this prints
// the context once, keeps one column width, and makes the table once, at
// finish().
class RatioReporter : public benchmark::ConsoleReporter {
public:
	std::string method;
	// The round the next call's times count in (BenchCall::round).
	int round = 0;
	// The widest name of the whole run, so that every call's rows line up.
	size_t name_width = 0;

	explicit RatioReporter(OutputOptions p_options) :
			ConsoleReporter(p_options) {}

	bool ReportContext(const Context &p_context) override {
		if (context_reported) {
			name_field_width_ = std::max(name_field_width_, p_context.name_field_width);
			return true;
		}
		context_reported = true;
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
		if (TANDU_BENCH_ENGINE_OPTIMIZE[0] != '\0') {
			m << ", engine at " << TANDU_BENCH_ENGINE_OPTIMIZE << " (not the build type's level)";
		}
		// A shared cache that neighbours on the host fill makes the cases that
		// read megabytes at random slower than those that do not: measured at
		// both ends of the run, so a reader can tell.
		m << "\nat start, " << memory_latency_line();
		machine = m.str();
		fprintf(stdout, "%s\n", m.str().c_str());
		bool result = ConsoleReporter::ReportContext(p_context);
		name_field_width_ = std::max(name_field_width_, name_width);
		return result;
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
			Sample sample;
			sample.time_ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
			// Whole-process cases report their peak resident memory and
			// their time to the first frame too.
			auto peak = run.counters.find("peak_MiB");
			if (peak != run.counters.end()) {
				sample.peak_mib = peak->second.value;
			}
			auto first_frame = run.counters.find("first_frame_ms");
			if (first_frame != run.counters.end()) {
				sample.first_frame_ns = first_frame->second.value * 1e6;
			}
			for (const auto &counter : run.counters) {
				sample.quality.take_counter(counter.first, counter.second.value);
			}
			r.best.keep_least(sample);
			size_t index = round == BenchCall::ROUND_PER_RUN ? size_t(r.repetitions) : size_t(round);
			if (r.rounds.size() <= index) {
				r.rounds.resize(index + 1);
			}
			r.rounds[index].keep_least(sample);
			r.repetitions++;
		}
	}

	// The library ends each of its calls so; the run ends at finish().
	void Finalize() override {}

	void finish() {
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
	// What a case's runs read, each the least of those runs; 0 for nothing
	// read (a case without the counter).
	struct Sample {
		double time_ns = 0;
		// "peak_MiB".
		double peak_mib = 0;
		// "first_frame_ms", in nanoseconds.
		double first_frame_ns = 0;
		// What the work left, as the last run read it: not a time, so no
		// least of it is kept.
		BenchQuality quality;

		void keep_least(const Sample &p_other) {
			keep_least(time_ns, p_other.time_ns);
			keep_least(peak_mib, p_other.peak_mib);
			keep_least(first_frame_ns, p_other.first_frame_ns);
			if (!p_other.quality.empty()) {
				quality = p_other.quality;
			}
		}

		static void keep_least(double &r_value, double p_other) {
			if (p_other > 0 && (r_value == 0 || p_other < r_value)) {
				r_value = p_other;
			}
		}
	};

	struct Result {
		// The least of all the runs.
		Sample best;
		// The least of each round's runs; a round without a run stays 0.
		std::vector<Sample> rounds;
		int repetitions = 0;
		std::string error;
	};

	// The median over the rounds both cases ran in of the ratio of their
	// values (p_value picks which); 0 if there is no such round.
	static double median_of_rounds(const Result &p_a, const Result &p_b, double Sample::*p_value) {
		std::vector<double> ratios;
		for (size_t i = 0; i < p_a.rounds.size() && i < p_b.rounds.size(); i++) {
			double a = p_a.rounds[i].*p_value;
			double b = p_b.rounds[i].*p_value;
			if (a > 0 && b > 0) {
				ratios.push_back(a / b);
			}
		}
		return median(ratios);
	}

	bool context_reported = false;
	std::map<std::string, Result> results;
	std::string machine;
	std::string table;

	// A row whose sides report their quality: its times and ratio with a
	// line for each quality under them, or, when the two sides' work ended
	// apart, its times and why in place of the ratio.
	static std::string quality_rows(const std::string &p_base, const Result &p_a, const Result &p_b) {
		char line[512];
		const BenchQualityVerdict verdict = compare_bench_quality(p_a.best.quality, p_b.best.quality);
		std::string out;
		if (!verdict.failure.empty()) {
			snprintf(line, sizeof(line), "%-52s %14s %14s failed: not the same work: %s\n", p_base.c_str(), format_time(p_a.best.time_ns).c_str(), format_time(p_b.best.time_ns).c_str(), verdict.failure.c_str());
			out += line;
		} else {
			snprintf(line, sizeof(line), "%-52s %14s %14s %12.2f %16.2f\n", p_base.c_str(), format_time(p_a.best.time_ns).c_str(), format_time(p_b.best.time_ns).c_str(), p_b.best.time_ns > 0 ? p_a.best.time_ns / p_b.best.time_ns : 0.0, median_of_rounds(p_a, p_b, &Sample::time_ns));
			out += line;
		}
		for (const BenchQualityVerdict::Line &q : verdict.lines) {
			char within[32];
			snprintf(within, sizeof(within), "within %.3g", q.bound);
			snprintf(line, sizeof(line), "%-52s %14.4g %14.4g %12s\n", ("  quality " + q.name).c_str(), q.value_a, q.value_b, within);
			out += line;
		}
		return out;
	}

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
				} else if (!a_it->second.best.quality.empty() || !b.best.quality.empty()) {
					rows += quality_rows(base, a_it->second, b);
					continue;
				} else {
					const Result &a = a_it->second;
					snprintf(line, sizeof(line), "%-52s %14s %14s %12.2f %16.2f\n", base.c_str(), format_time(a.best.time_ns).c_str(), format_time(b.best.time_ns).c_str(), b.best.time_ns > 0 ? a.best.time_ns / b.best.time_ns : 0.0, median_of_rounds(a, b, &Sample::time_ns));
					if (a.best.first_frame_ns > 0 && b.best.first_frame_ns > 0) {
						rows += line;
						snprintf(line, sizeof(line), "%-52s %14s %14s %12.2f %16.2f\n", (base + " first frame").c_str(), format_time(a.best.first_frame_ns).c_str(), format_time(b.best.first_frame_ns).c_str(), a.best.first_frame_ns / b.best.first_frame_ns, median_of_rounds(a, b, &Sample::first_frame_ns));
					}
					if (a.best.peak_mib > 0 && b.best.peak_mib > 0) {
						rows += line;
						char a_mib[32];
						char b_mib[32];
						snprintf(a_mib, sizeof(a_mib), "%.1f MiB", a.best.peak_mib);
						snprintf(b_mib, sizeof(b_mib), "%.1f MiB", b.best.peak_mib);
						snprintf(line, sizeof(line), "%-52s %14s %14s %12.2f %16.2f\n", (base + " peak memory").c_str(), a_mib, b_mib, a.best.peak_mib / b.best.peak_mib, median_of_rounds(a, b, &Sample::peak_mib));
					}
				}
				rows += line;
			}
			if (rows.empty()) {
				continue;
			}
			snprintf(line, sizeof(line), "\n%s\n%-52s %14s %14s %12s %16s\n", group.title, "case", group.side_a, group.side_b, group.ratio, "median of rounds");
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

// Asks the library which cases a filter matches, in its order, by its list
// mode (which prints them to the reporter's stream, one a line, and runs
// none); the flags are as they were after.
class NameLister : public benchmark::BenchmarkReporter {
public:
	NameLister() {
		SetOutputStream(&listed);
		SetErrorStream(&errors);
	}

	bool ReportContext(const Context &) override { return false; }
	void ReportRuns(const std::vector<Run> &) override {}

	static std::vector<std::string> list(char *p_argv0, const std::string &p_filter) {
		set_list_mode(p_argv0, true);
		NameLister lister;
		benchmark::RunSpecifiedBenchmarks(&lister, p_filter);
		set_list_mode(p_argv0, false);
		std::vector<std::string> names;
		std::istringstream in(lister.listed.str());
		std::string line;
		while (std::getline(in, line)) {
			if (!line.empty()) {
				names.push_back(line);
			}
		}
		return names;
	}

private:
	std::ostringstream listed;
	std::ostringstream errors;

	static void set_list_mode(char *p_argv0, bool p_on) {
		char flag_on[] = "--benchmark_list_tests=true";
		char flag_off[] = "--benchmark_list_tests=false";
		char *args[] = { p_argv0, p_on ? flag_on : flag_off, nullptr };
		int count = 2;
		benchmark::Initialize(&count, args);
	}
};

// Says whether the library went on to run its cases: in its list mode it
// prints the names the filter matches and reports no context. Runs nothing.
class RunProbe : public benchmark::BenchmarkReporter {
public:
	bool would_run = false;

	bool ReportContext(const Context &) override {
		would_run = true;
		return false;
	}
	void ReportRuns(const std::vector<Run> &) override {}
};

// A bound on the rounds, so that a mistyped count is refused rather than run
// for days.
const long MAX_ROUNDS = 100000;

} // namespace

// The engine's side of the frame benchmark, run in a fresh process of this
// executable (startup_bench.cpp).
int tandu_bench_serve_engine_frames();

// The cases run on the thread that the engine's start-up would name the
// main one (Main::setup): the engine's main-thread roads are the ones timed.
struct BenchMainThread : Thread {
	static void name_caller() { _main_thread_id = get_caller_id(); }
};

int main(int argc, char **argv) {
	if (argc == 2 && strcmp(argv[1], "--tandu_serve_engine_frames") == 0) {
		return tandu_bench_serve_engine_frames();
	}
	ProcessLauncher::start();
	// The allocator as the engine's platform sets it up, for every case and
	// its reference alike.
	Memory::keep_freed_heap();
	BenchMainThread::name_caller();
	std::string results_path = take_flag(argc, argv, "tandu_results", "", true);
	// The repetitions are the rounds: the library runs one at a call.
	std::string repetitions = take_flag(argc, argv, "benchmark_repetitions", "1", true);
	std::string min_time = take_flag(argc, argv, "benchmark_min_time", "0.5", false);
	if (!take_flag(argc, argv, "benchmark_out", "", false).empty()) {
		// The library would write the file anew at each call.
		fprintf(stderr, "--benchmark_out is not supported: the cases run one call of the library at a time; --tandu_results=FILE writes the table.\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	char *end = nullptr;
	long rounds = strtol(repetitions.c_str(), &end, 10);
	if (repetitions.empty() || *end != '\0' || rounds < 1 || rounds > MAX_ROUNDS) {
		fprintf(stderr, "--benchmark_repetitions must be a whole number from 1 to %ld, not '%s'.\n", MAX_ROUNDS, repetitions.c_str());
		return 1;
	}
	// --benchmark_list_tests lists as the library does; a filter that
	// matches nothing is refused by it.
	RunProbe probe;
	if (benchmark::RunSpecifiedBenchmarks(&probe) == 0) {
		return 1;
	}
	if (!probe.would_run) {
		return 0;
	}
	std::vector<BenchCall> calls = schedule_bench_calls(NameLister::list(argv[0], ""), NameLister::list(argv[0], benchmark::GetBenchmarkFilter()), int(rounds));

	// Colours only on a terminal, so a piped or logged run stays plain text.
	RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_Tabular);
	reporter.method = "wall time per iteration, the minimum over " + repetitions + " round(s); in each round each engine case runs once and then what it is measured against, each for enough iterations to last at least " + min_time + " s (Google Benchmark), so that both sides sample the same moments of the machine; \"median of rounds\" is the median of the rounds' own ratios. A case without a counterpart runs its rounds in a row; a case that sets its own repetitions runs them as registered.";
	for (const BenchCall &call : calls) {
		for (const std::string &name : call.names) {
			reporter.name_width = std::max(reporter.name_width, name.size());
		}
	}
	for (const BenchCall &call : calls) {
		reporter.round = call.round;
		benchmark::RunSpecifiedBenchmarks(&reporter, bench_names_filter(call.names));
	}
	reporter.finish();
	bench_finish();
	bench_remove_temp_dir();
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
