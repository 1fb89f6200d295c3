// The functions start-up runs (tools/startup-layout.txt) are linked side by
// side, so that start-up maps only their pages of the executable's code and
// not the 64 KiB around each of them all over it: the executable's own symbol
// table shows where each landed.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace startup_layout_executable_test {

#ifdef TANDU_STARTUP_LAYOUT_FILE

struct CodeSpan {
	uint64_t first = UINT64_MAX;
	uint64_t end = 0;
	uint64_t bytes = 0; // of the functions themselves
	int functions = 0;
};

TEST(StartupLayoutExecutableTest, StartUpFunctionsSitTogether) {
	std::set<std::string> listed;
	std::ifstream list(TANDU_STARTUP_LAYOUT_FILE);
	ASSERT_TRUE(list.good()) << TANDU_STARTUP_LAYOUT_FILE;
	for (std::string line; std::getline(list, line);) {
		if (!line.empty() && line[0] != '#') {
			listed.insert(line);
		}
	}
	ASSERT_GT(listed.size(), 1000u) << "the list names too few functions: rerun tools/startup-layout";

	std::string symbols;
	ASSERT_TRUE(tandu_test::run_command(std::string("nm --defined-only -S '") + TANDU_EXECUTABLE + "'", &symbols));
	struct Function {
		uint64_t address, size;
	};
	CodeSpan start_up;
	std::vector<Function> others;
	std::istringstream lines(symbols);
	for (std::string line; std::getline(lines, line);) {
		std::istringstream fields(line);
		std::string address, size, type, name;
		if (!(fields >> address >> size >> type >> name) || (type != "t" && type != "T" && type != "W" && type != "w")) {
			continue;
		}
		const Function function = { std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16) };
		if (function.size == 0) {
			continue;
		}
		if (listed.count(name)) {
			start_up.first = std::min(start_up.first, function.address);
			start_up.end = std::max(start_up.end, function.address + function.size);
			start_up.bytes += function.size;
			start_up.functions++;
		} else {
			others.push_back(function);
		}
	}
	// A list gone stale still lays out what it names; most of it must exist.
	ASSERT_GT(start_up.functions, int(listed.size() / 2)) << "most listed functions are gone: rerun tools/startup-layout";
	CodeSpan other_in_span; // functions no start-up runs that landed among them
	for (const Function &function : others) {
		if (function.address >= start_up.first && function.address < start_up.end) {
			other_in_span.bytes += function.size;
			other_in_span.functions++;
		}
	}
	// Alignment padding and the few aliases aside, the span is the functions'.
	const uint64_t span = start_up.end - start_up.first;
	EXPECT_LE(span, start_up.bytes + start_up.bytes / 8) << start_up.functions << " functions of " << start_up.bytes << " bytes spread over " << span;
	EXPECT_LE(other_in_span.bytes, start_up.bytes / 16) << other_in_span.functions << " other functions among them";
}

#else

TEST(StartupLayoutExecutableTest, StartUpFunctionsSitTogether) {
	GTEST_SKIP() << "this build links the executable as compiled (no start-up layout: lld missing, or a sanitizer build)";
}

#endif

} // namespace startup_layout_executable_test
