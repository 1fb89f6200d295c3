// The functions start-up runs (tools/startup-layout.txt) are linked side by
// side, so that start-up maps only their pages of the executable's code and
// not the 64 KiB around each of them all over it; those that only run before
// the main loop sit between two markers, whose pages the engine releases
// then. The executable's own symbol table shows where each landed.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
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

	void add(uint64_t p_address, uint64_t p_size) {
		first = std::min(first, p_address);
		end = std::max(end, p_address + p_size);
		bytes += p_size;
		functions++;
	}
	bool holds(uint64_t p_address) const { return p_address >= first && p_address < end; }
};

TEST(StartupLayoutExecutableTest, StartUpFunctionsSitTogether) {
	// 0: before the first marker (none), 1: only before the main loop, 2: later too.
	std::map<std::string, int> listed;
	std::ifstream list(TANDU_STARTUP_LAYOUT_FILE);
	ASSERT_TRUE(list.good()) << TANDU_STARTUP_LAYOUT_FILE;
	int group = 0;
	for (std::string line; std::getline(list, line);) {
		if (line == "tandu_setup_code_begin" || line == "tandu_setup_code_end") {
			group++;
		} else if (!line.empty() && line[0] != '#') {
			listed[line] = group;
		}
	}
	ASSERT_EQ(group, 2) << "the list lacks its markers: rerun tools/startup-layout";
	ASSERT_GT(listed.size(), 1000u) << "the list names too few functions: rerun tools/startup-layout";

	std::string symbols;
	ASSERT_TRUE(tandu_test::run_command(std::string("nm --defined-only -S '") + TANDU_EXECUTABLE + "'", &symbols));
	struct Function {
		uint64_t address, size;
	};
	CodeSpan start_up, setup_only, later;
	uint64_t begin_marker = 0, end_marker = 0;
	std::vector<Function> others;
	std::set<uint64_t> listed_at;
	std::istringstream lines(symbols);
	for (std::string line; std::getline(lines, line);) {
		std::istringstream fields(line);
		std::string address, size, type, name;
		if (!(fields >> address >> size >> type >> name) || (type != "t" && type != "T" && type != "W" && type != "w")) {
			continue;
		}
		const Function function = { std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16) };
		if (name == "tandu_setup_code_begin") {
			begin_marker = function.address;
		} else if (name == "tandu_setup_code_end") {
			end_marker = function.address;
		}
		if (function.size == 0) {
			continue;
		}
		const auto found = listed.find(name);
		if (found == listed.end()) {
			others.push_back(function);
			continue;
		}
		start_up.add(function.address, function.size);
		listed_at.insert(function.address);
		(found->second == 1 ? setup_only : later).add(function.address, function.size);
	}
	// A list gone stale still lays out what it names; most of it must exist.
	ASSERT_GT(start_up.functions, int(listed.size() / 2)) << "most listed functions are gone: rerun tools/startup-layout";

	// A second name at a listed function's very address (a constructor's or
	// destructor's other variant, an alias) is that function's code, not
	// another function among them.
	CodeSpan other_in_span; // functions no start-up runs that landed among them
	for (const Function &function : others) {
		if (start_up.holds(function.address) && !listed_at.count(function.address)) {
			other_in_span.add(function.address, function.size);
		}
	}
	// Alignment padding and the few aliases aside, the span is the functions'.
	const uint64_t span = start_up.end - start_up.first;
	EXPECT_LE(span, start_up.bytes + start_up.bytes / 8) << start_up.functions << " functions of " << start_up.bytes << " bytes spread over " << span;
	EXPECT_LE(other_in_span.bytes, start_up.bytes / 16) << other_in_span.functions << " other functions among them";

	// The markers enclose exactly the code that only runs before the main loop.
	ASSERT_GT(setup_only.functions, 0);
	EXPECT_LE(begin_marker, setup_only.first);
	EXPECT_GE(end_marker, setup_only.end);
	EXPECT_TRUE(later.end <= begin_marker || later.first >= end_marker) << "code that runs later lies among the released";
	EXPECT_LE(end_marker - begin_marker, setup_only.bytes + setup_only.bytes / 8 + 64);
}

#else

TEST(StartupLayoutExecutableTest, StartUpFunctionsSitTogether) {
	GTEST_SKIP() << "this build links the executable as compiled (no start-up layout: lld missing, or a sanitizer build)";
}

#endif

} // namespace startup_layout_executable_test
