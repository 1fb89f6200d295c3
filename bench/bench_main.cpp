// Runs every benchmark, then prints, for each case registered with
// TANDU_BENCH_PAIR, how the engine's time compares with its reference's.
#include "bench_pair.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run> &runs) override {
		ConsoleReporter::ReportRuns(runs);
		for (const Run &run : runs) {
			if (run.run_type != Run::RT_Iteration || run.error_occurred) {
				continue;
			}
			std::string name = run.benchmark_name();
			size_t slash = name.rfind('/');
			if (slash == std::string::npos) {
				continue;
			}
			std::string side = name.substr(slash + 1);
			double time = run.GetAdjustedRealTime();
			if (side == "engine") {
				engine[name.substr(0, slash)] = time;
			} else if (side == "reference") {
				reference[name.substr(0, slash)] = time;
			}
		}
	}

	void Finalize() override {
		ConsoleReporter::Finalize();
		if (engine.empty()) {
			return;
		}
		printf("\n%-48s %12s\n", "case", "engine/ref");
		for (const auto &e : engine) {
			auto r = reference.find(e.first);
			if (r == reference.end() || r->second <= 0) {
				printf("%-48s %12s\n", e.first.c_str(), "no reference");
				continue;
			}
			printf("%-48s %12.2f\n", e.first.c_str(), e.second / r->second);
		}
	}

private:
	std::map<std::string, double> engine;
	std::map<std::string, double> reference;
};

} // namespace

int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
