// The executable names the C and C++ runtimes before its other libraries, so
// the dynamic loader searches them right after the executable itself: most
// symbol look-ups of start-up (the libraries' own calls into libc, the C++
// libraries' type entries and vtables, the GL driver's compiler) end in them,
// and every object searched before costs each of those look-ups. GLib, which
// only the audio resource wait calls, is opened there, and EGL's loader by the
// renderer's first extension look-up: they stay out of the list (GLib's pcre2
// with it) that every look-up walks. The loader's own account of its search
// list (LD_DEBUG=scopes) shows both.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace library_order_executable_test {

// The objects of the executable's search list ("scope 0"), by file name.
std::vector<std::string> search_list(const std::string &p_output) {
	std::istringstream in(p_output);
	for (std::string line; std::getline(in, line);) {
		const size_t at = line.find("scope 0:");
		if (at == std::string::npos) {
			continue;
		}
		std::istringstream objects(line.substr(at + 8));
		std::vector<std::string> names;
		for (std::string path; objects >> path;) {
			names.push_back(path.substr(path.find_last_of('/') + 1));
		}
		return names;
	}
	return {};
}

size_t position_of(const std::vector<std::string> &p_list, const std::string &p_prefix) {
	for (size_t i = 0; i < p_list.size(); i++) {
		if (p_list[i].rfind(p_prefix, 0) == 0) {
			return i;
		}
	}
	return p_list.size();
}

std::vector<std::string> executable_search_list(std::string *r_output) {
	// The version ends start-up with 255 (as it must); the loader has spoken by then.
	tandu_test::run_command("LD_DEBUG=scopes '" + std::string(TANDU_EXECUTABLE) + "' --version 2>&1", r_output);
	return search_list(*r_output);
}

TEST(LibraryOrderExecutableTest, TheRuntimesAreSearchedBeforeTheEnginesOtherLibraries) {
	std::string output;
	const std::vector<std::string> list = executable_search_list(&output);
	ASSERT_GT(list.size(), 2u) << output;

	const size_t libc = position_of(list, "libc.so");
	const size_t libstdcxx = position_of(list, "libstdc++.so");
	ASSERT_LT(libc, list.size()) << output;
	ASSERT_LT(libstdcxx, list.size()) << output;
	// Libraries the engine names itself, each found in the list.
	const char *const later[] = { "libBulletSoftBody.so", "libwebm.so", "libpulse.so", "libSDL2-2.0.so", "libm.so" };
	for (const char *name : later) {
		SCOPED_TRACE(name);
		const size_t at = position_of(list, name);
		ASSERT_LT(at, list.size()) << output;
		EXPECT_LT(libc, at);
		EXPECT_LT(libstdcxx, at);
	}
}

TEST(LibraryOrderExecutableTest, LibrariesOpenedOnFirstUseAreNotSearched) {
	std::string output;
	const std::vector<std::string> list = executable_search_list(&output);
	ASSERT_GT(list.size(), 2u) << output;
	const char *const absent[] = { "libglib-2.0.so", "libpcre2-8.so", "libEGL.so" };
	for (const char *name : absent) {
		SCOPED_TRACE(name);
		EXPECT_EQ(position_of(list, name), list.size()) << output;
	}
}

} // namespace library_order_executable_test
