#pragma once

// What the native-library tests share: a Unix platform object named as the
// device is (so "Sailfish" tags hold), libraries compiled from C at test
// time, and a project directory to load them from.

#include "core/io/logger.h"
#include "core/os/memory.h"
#include "drivers/unix/os_unix.h"
#include "support/project_dir_scope.h"
#include "support/shell_command.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/windowless_os.h"

#include <dlfcn.h>
#include <string>

namespace redozevi_test {

class DeviceUnixOS : public tandu_test::WindowlessOS<OS_Unix> {
public:
	String get_name() const override { return "Sailfish"; }

	DeviceUnixOS() {
		Vector<Logger *> loggers;
		loggers.push_back(tandu_test::make_capture_logger());
		_set_logger(memnew(CompositeLogger(loggers)));
	}
};

// The pointer-width tag this build answers to.
inline std::string bits_tag() {
	return sizeof(void *) == 8 ? "64" : "32";
}

inline String rz_str(const std::string &p_s) {
	return String::utf8(p_s.c_str(), (int)p_s.size());
}

// Compiles tests/data/redozevi/<source> into <dir>/<name> as a shared
// library; empty on failure (the compiler's output goes to the log).
inline std::string build_library(const std::string &p_dir, const std::string &p_source, const std::string &p_name, const std::string &p_flags = "") {
	std::string out = p_dir + "/" + p_name;
	std::string command = "gcc -shared -fPIC -std=c99 -O1 -Wall -Werror " + p_flags + " -I" + tandu_test::data_path("../../modules/redozevi/include") + " " + tandu_test::data_path("redozevi/" + p_source) + " -o " + out;
	return tandu_test::run_command(command) ? out : std::string();
}

// A symbol of a library the process has loaded, or null when the library
// is not loaded (it is not loaded here).
template <class T>
T loaded_symbol(const std::string &p_library, const char *p_name) {
	void *handle = dlopen(p_library.c_str(), RTLD_NOW | RTLD_NOLOAD);
	if (!handle) {
		return nullptr;
	}
	void *symbol = dlsym(handle, p_name);
	dlclose(handle);
	return reinterpret_cast<T>(symbol);
}

inline bool is_loaded(const std::string &p_library) {
	void *handle = dlopen(p_library.c_str(), RTLD_NOW | RTLD_NOLOAD);
	if (handle) {
		dlclose(handle);
	}
	return handle != nullptr;
}

} // namespace redozevi_test
