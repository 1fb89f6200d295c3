#include "drivers/unix/os_unix.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "support/string_test_util.h"
#include "support/test_os.h"
#include "support/test_script.h"
#include "support/test_support.h"
#include "support/windowless_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using tandu_test::ReportCapture;
using tandu_test::ScopedOS;
using tandu_test::TempDir;
using tandu_test::u8;

namespace {

String os_unix_str(const std::string &p_s) {
	return String::utf8(p_s.c_str(), (int)p_s.size());
}


// The Unix layer with the window group of a platform that has no window.
class PlainUnixOS : public tandu_test::WindowlessOS<OS_Unix> {
public:
	using OS_Unix::initialize_core;
};

// The same with its reports recorded by the tests' captures, and an
// executable path and data path the test chooses.
class UnixOS : public PlainUnixOS {
public:
	String exe_path;
	String data_path = "/data";

	String get_executable_path() const override { return exe_path.empty() ? OS_Unix::get_executable_path() : exe_path; }
	String get_data_path() const override { return data_path; }

	UnixOS() {
		Vector<Logger *> loggers;
		loggers.push_back(tandu_test::make_capture_logger());
		_set_logger(memnew(CompositeLogger(loggers)));
	}
};

// Sets an environment variable for one scope.
class EnvScope {
	std::string name;
	bool had = false;
	std::string previous;

public:
	EnvScope(const char *p_name, const char *p_value) :
			name(p_name) {
		const char *old = getenv(p_name);
		had = old != nullptr;
		previous = old ? old : "";
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
		tzset();
	}
	~EnvScope() {
		if (had) {
			setenv(name.c_str(), previous.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
		tzset();
	}
};

class OSUnix : public ::testing::Test {
protected:
	ScopedOS<UnixOS> scoped;
	UnixOS &os = scoped.os;

	void SetUp() override { os.initialize_core(); }
};

TEST_F(OSUnix, NameProcessAndProcessors) {
	EXPECT_EQ(os.get_name(), "Unix");
	EXPECT_EQ(os.get_process_id(), getpid());
	EXPECT_GE(os.get_processor_count(), 1);
}

TEST_F(OSUnix, Locale) {
	const struct {
		const char *lang;
		const char *locale;
	} cases[] = {
		{ "de_DE.UTF-8", "de_DE" },
		{ "C", "C" },
		{ "pt_BR", "pt_BR" },
		{ ".UTF-8", "" },
		{ nullptr, "en" },
	};
	for (const auto &c : cases) {
		EnvScope lang("LANG", c.lang);
		EXPECT_EQ(os.get_locale(), c.locale) << (c.lang ? c.lang : "(unset)");
	}
}

TEST_F(OSUnix, Environment) {
	EnvScope scope("TANDU_TEST_VAR", nullptr);
	EXPECT_FALSE(os.has_environment("TANDU_TEST_VAR"));
	EXPECT_NO_REPORT(EXPECT_EQ(os.get_environment("TANDU_TEST_VAR"), ""));
	EXPECT_TRUE(os.set_environment("TANDU_TEST_VAR", "a=b"));
	EXPECT_TRUE(os.has_environment("TANDU_TEST_VAR"));
	EXPECT_EQ(os.get_environment("TANDU_TEST_VAR"), "a=b");
	EXPECT_TRUE(os.set_environment("TANDU_TEST_VAR", "replaced"));
	EXPECT_STREQ(getenv("TANDU_TEST_VAR"), "replaced");
	// Values are UTF-8 text (a home folder of "j\xC3\xBCrgen" put the user data
	// in a folder named by its two bytes); one that is not comes back a byte
	// a character.
	setenv("TANDU_TEST_VAR", "\xC3\xA9", 1);
	EXPECT_EQ(os.get_environment("TANDU_TEST_VAR"), String::utf8("\xC3\xA9"));
	setenv("TANDU_TEST_VAR", "a\xE9", 1);
	EXPECT_NO_REPORT(EXPECT_EQ(os.get_environment("TANDU_TEST_VAR"), String("a\xE9")));
}

// A name holding a NUL or "=" names no variable: the system read the name
// before the NUL, and "A=B" as A when A's value began with "B=".
TEST_F(OSUnix, EnvironmentNamesHoldingNulOrEqualsNameNoVariable) {
	EnvScope scope("TANDU_TEST_VAR", "B=value");
	String with_nul = "TANDU_TEST_VAR";
	with_nul += String::chr('x');
	with_nul[with_nul.length() - 1] = 0;
	with_nul += "junk";
	ASSERT_EQ(with_nul.length(), 19);
	ASSERT_EQ(with_nul[14], 0);
	for (const String &name : { with_nul, String("TANDU_TEST_VAR=B"), String("") }) {
		EXPECT_FALSE(os.has_environment(name));
		EXPECT_NO_REPORT(EXPECT_EQ(os.get_environment(name), ""));
	}
	EXPECT_EQ(os.get_environment("TANDU_TEST_VAR"), "B=value");
}

TEST_F(OSUnix, TimeZones) {
	// POSIX zone rules, so that no zone database is needed: the offset is
	// written west-positive there.
	const struct {
		const char *tz;
		int bias;
		const char *name;
	} cases[] = {
		{ "UTC0", 0, "UTC" },
		{ "EST5", -300, "EST" },
		{ "NPT-5:45", 345, "NPT" },
		{ "NST3:30", -210, "NST" },
		{ "IST-5:30", 330, "IST" },
	};
	for (const auto &c : cases) {
		EnvScope tz("TZ", c.tz);
		OS::TimeZoneInfo info = os.get_time_zone_info();
		EXPECT_EQ(info.bias, c.bias) << c.tz;
		EXPECT_EQ(info.name, c.name) << c.tz;
	}
}

TEST_F(OSUnix, DatesAndTimes) {
	EnvScope tz("TZ", "UTC0");
	uint64_t before = (uint64_t)time(nullptr);
	OS::Date date = os.get_date(true);
	OS::Time t = os.get_time(true);
	EXPECT_GE(date.year, 2024);
	EXPECT_GE((int)date.month, 1);
	EXPECT_LE((int)date.month, 12);
	EXPECT_GE(date.day, 1);
	EXPECT_LE(date.day, 31);
	EXPECT_LE((int)date.weekday, 6);
	EXPECT_FALSE(date.dst);
	EXPECT_LE(t.hour, 23);
	EXPECT_LE(t.min, 59);
	EXPECT_LE(t.sec, 60);

	EXPECT_GE(os.get_unix_time(), before);
	EXPECT_GE(os.get_system_time_secs(), before);
	// Milliseconds since 1970 need more than 32 bits.
	EXPECT_GT(os.get_system_time_msecs(), 1000000000000ULL);
	EXPECT_GE(os.get_system_time_msecs() / 1000, before);
}

TEST_F(OSUnix, TicksStartNearZeroAndOnlyGrow) {
	uint64_t first = os.get_ticks_usec();
	EXPECT_LT(first, 60u * 1000000u); // Counted from initialize_core.
	uint64_t second = os.get_ticks_usec();
	EXPECT_GE(second, first);
	EXPECT_EQ(os.get_ticks_msec() / 1000, os.get_ticks_usec() / 1000000);
}

TEST_F(OSUnix, AlertGoesToStandardError) {
	testing::internal::CaptureStderr();
	os.alert(String::utf8("Datei fehlt: \xC3\xA4"), "Title");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Datei fehlt: \xC3\xA4\n");
}

TEST_F(OSUnix, StdinWithoutBlockingIsEmpty) {
	EXPECT_EQ(os.get_stdin_string(false), "");
}

TEST(OSUnixLogger, ReportsInTheTerminalForm) {
	ScopedOS<PlainUnixOS> scoped;
	testing::internal::CaptureStderr();
	_err_print_error("func", "core/a.cpp", 12, "the code", ERR_HANDLER_SHADER);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
			"\x1b[1;36mSHADER ERROR: func: \x1b[0m\x1b[1mthe code\n"
			"\x1b[0;36m   At: core/a.cpp:12.\x1b[0m\n");
}

// Processes.

bool process_gone(OS::ProcessID p_pid) {
	// A child that ended but was not collected still has its entry.
	for (int i = 0; i < 2000; i++) {
		if (access(("/proc/" + std::to_string(p_pid)).c_str(), F_OK) != 0) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return false;
}

List<String> args(std::initializer_list<const char *> p_args) {
	List<String> result;
	for (const char *a : p_args) {
		result.push_back(String::utf8(a));
	}
	return result;
}

TEST_F(OSUnix, BlockingExecutionCapturesOutputAndStatus) {
	String out = "before:";
	int code = -1;
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "echo one; echo two >&2; exit 3" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(out, "before:one\n");
	EXPECT_EQ(code, 3);

	out = "";
	EXPECT_EQ(os.execute("sh", args({ "-c", "echo one; echo two >&2" }), true, nullptr, &out, &code, true), OK);
	EXPECT_EQ(out, "one\ntwo\n");
	EXPECT_EQ(code, 0);

	// Bytes are characters, one each.
	out = "";
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "printf '\\303\\251'" }), true, nullptr, &out), OK);
	EXPECT_EQ(out.length(), 2);
}

TEST_F(OSUnix, ArgumentsReachTheProgramAsTheyAre) {
	TempDir tmp;
	std::string marker = tmp.file("ran");
	std::string arg = "a\"b'c; touch " + marker + " $HOME `id` &";
	String out;
	EXPECT_EQ(os.execute("/bin/echo", args({ arg.c_str(), "two words" }), true, nullptr, &out), OK);
	EXPECT_EQ(u8(out), arg + " two words\n");
	EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

// The program gets its texts up to a NUL only, so one holding a NUL is
// refused before anything runs (it ran with the argument cut short).
TEST_F(OSUnix, PathsAndArgumentsHoldingANulAreRefused) {
	TempDir tmp;
	const std::string marker = tmp.file("ran");
	String cut = "/bin/touch";
	cut += String::chr('x');
	cut[cut.length() - 1] = 0;
	String argument = str(marker);
	argument += String::chr('x');
	argument[argument.length() - 1] = 0;
	argument += ".other";
	ASSERT_EQ(argument[int(marker.size())], 0);
	ASSERT_EQ(cut[10], 0);
	const char *report = "A program's path and arguments may not hold a NUL character: they would reach it cut short. Nothing is run.";
	for (bool blocking : { true, false }) {
		List<String> arguments;
		arguments.push_back(argument);
		String out;
		EXPECT_REPORT(EXPECT_EQ(os.execute("/bin/touch", arguments, blocking, nullptr, &out), ERR_INVALID_PARAMETER), report);
		List<String> plain;
		plain.push_back(str(marker));
		EXPECT_REPORT(EXPECT_EQ(os.execute(cut + "junk", plain, blocking, nullptr, &out), ERR_INVALID_PARAMETER), report);
	}
	EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST_F(OSUnix, LongLinesArriveWhole) {
	String out;
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "head -c 200000 /dev/zero | tr '\\0' x; echo" }), true, nullptr, &out), OK);
	EXPECT_EQ(out.length(), 200001);
}

TEST_F(OSUnix, BlockingExecutionWithoutCapture) {
	int code = -1;
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "exit 7" }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 7);
	// A child ended by a signal reports it as a shell does.
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "kill -9 $$" }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 128 + 9);
}

TEST_F(OSUnix, ProgramThatCannotStart) {
	const std::string message = "**ERROR** OS_Unix::execute - Could not create child process while executing: /nonexistent/program\n";
	const struct {
		bool blocking;
		bool capture;
	} cases[] = {
		{ true, true },
		{ true, false },
		{ false, false },
	};
	for (const auto &c : cases) {
		OS::ProcessID pid = 0;
		String out;
		int code = -1;
		ReportCapture capture;
		testing::internal::CaptureStderr();
		EXPECT_EQ(os.execute("/nonexistent/program", List<String>(), c.blocking, &pid, c.capture ? &out : nullptr, &code), ERR_CANT_OPEN);
		// The child's own message reaches the engine's standard error.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Could not run '/nonexistent/program': No such file or directory." });
		EXPECT_EQ(pid, 0);
		EXPECT_EQ(out, "");
		EXPECT_EQ(code, -1);
	}
}

TEST_F(OSUnix, ChildrenNotWaitedForAreCollected) {
	OS::ProcessID pid = 0;
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "exit 0" }), false, &pid), OK);
	ASSERT_GT(pid, 0);
	EXPECT_TRUE(process_gone(pid));

	// Many at once, some ending before the call returns.
	std::vector<OS::ProcessID> pids;
	for (int i = 0; i < 20; i++) {
		EXPECT_EQ(os.execute("/bin/true", List<String>(), false, &pid), OK);
		pids.push_back(pid);
	}
	for (OS::ProcessID p : pids) {
		EXPECT_TRUE(process_gone(p)) << p;
	}
}

TEST_F(OSUnix, OtherWaitsKeepTheirExitStatus) {
	// A child of the process's own, ending while the engine's children end
	// and the reaper runs.
	pid_t own = fork();
	ASSERT_GE(own, 0);
	if (own == 0) {
		_exit(5);
	}
	OS::ProcessID pid = 0;
	EXPECT_EQ(os.execute("/bin/true", List<String>(), false, &pid), OK);
	EXPECT_TRUE(process_gone(pid));

	int code = -1;
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "exit 3" }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 3);

	int status = 0;
	ASSERT_EQ(WITHIN_DEADLINE(waitpid(own, &status, 0)), own);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST_F(OSUnix, KillEndsAChild) {
	OS::ProcessID pid = 0;
	EXPECT_EQ(os.execute("/bin/sleep", args({ "30" }), false, &pid), OK);
	ASSERT_GT(pid, 0);
	EXPECT_EQ(os.kill(pid), OK);
	EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0);
	EXPECT_EQ(os.kill(pid), ERR_INVALID_PARAMETER);
}

TEST_F(OSUnix, DelayLastsThroughSignals) {
	OS::ProcessID pid = 0;
	auto start = std::chrono::steady_clock::now();
	// The child's end interrupts the sleep with SIGCHLD.
	EXPECT_EQ(os.execute("/bin/sh", args({ "-c", "sleep 0.05" }), false, &pid), OK);
	os.delay_usec(300000);
	auto elapsed = std::chrono::steady_clock::now() - start;
	EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 300000);
}

TEST_F(OSUnix, WorkingDirectory) {
	TempDir tmp;
	char before[4096];
	ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
	EXPECT_EQ(os.set_cwd(os_unix_str(tmp.path())), OK);
	char now[4096];
	ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
	char *real_tmp = realpath(tmp.path().c_str(), nullptr);
	EXPECT_STREQ(now, real_tmp);
	free(real_tmp);
	EXPECT_EQ(os.set_cwd(os_unix_str(tmp.file("missing"))), ERR_CANT_OPEN);
	ASSERT_EQ(chdir(before), 0);
}

TEST_F(OSUnix, ExecutablePathOfThisProcess) {
	char *real = realpath("/proc/self/exe", nullptr);
	ASSERT_NE(real, nullptr);
	EXPECT_EQ(u8(os.OS_Unix::get_executable_path()), real);
	free(real);
}

// Run by the test below as a second process, from a long path.
TEST(OSUnixExe, PrintPath) {
	if (!getenv("TANDU_PRINT_EXE_PATH")) {
		GTEST_SKIP() << "run by LongExecutablePath";
	}
	ScopedOS<PlainUnixOS> scoped;
	printf("exe=%s\n", scoped.os.get_executable_path().utf8().get_data());
}

TEST_F(OSUnix, LongExecutablePath) {
	// A hard link of this test binary under a path of more than 600 bytes,
	// next to the binary so that it is on the same file system.
	char *self = realpath("/proc/self/exe", nullptr);
	ASSERT_NE(self, nullptr);
	std::string dir = String(self).get_base_dir().utf8().get_data();
	free(self);
	dir += "/long-path-test";
	std::string path = dir;
	for (int i = 0; i < 6; i++) {
		path += "/" + std::string(100, 'a' + i);
	}
	ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + path + "'").c_str()), 0);
	std::string exe = path + "/test_drivers";
	if (link("/proc/self/exe", exe.c_str()) != 0) {
		std::ifstream in("/proc/self/exe", std::ios::binary);
		std::ofstream out(exe, std::ios::binary);
		out << in.rdbuf();
		out.close();
		chmod(exe.c_str(), 0755);
	}

	EnvScope print("TANDU_PRINT_EXE_PATH", "1");
	String out;
	int code = -1;
	EXPECT_EQ(os.execute(os_unix_str(exe), args({ "--gtest_filter=OSUnixExe.PrintPath" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(code, 0);
	EXPECT_NE(u8(out).find("exe=" + exe + "\n"), std::string::npos) << u8(out);
	ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// Native libraries.

// The file of a library this process has loaded, to copy around.
std::string loaded_library_file() {
	void *symbol = dlsym(RTLD_DEFAULT, "cos");
	Dl_info info;
	if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) {
		return std::string();
	}
	return info.dli_fname;
}

void copy_file(const std::string &p_from, const std::string &p_to) {
	std::ifstream in(p_from, std::ios::binary);
	std::ofstream out(p_to, std::ios::binary);
	out << in.rdbuf();
}

// The settings object whose resource path stands for the project.
class ProjectAt : public ProjectSettings {
public:
	explicit ProjectAt(const String &p_path) { resource_path = p_path; }
};

class OSUnixLibraries : public OSUnix {
protected:
	TempDir tmp;
	std::string library;
	ProjectAt *project = nullptr;
	char cwd[4096];

	void SetUp() override {
		OSUnix::SetUp();
		library = loaded_library_file();
		ASSERT_FALSE(library.empty());
		ASSERT_EQ(system(("mkdir -p " + tmp.file("bin") + " " + tmp.file("lib") + " " + tmp.file("project/addons") + " " + tmp.file("cwd")).c_str()), 0);
		copy_file(library, tmp.file("bin/libnext.so"));
		copy_file(library, tmp.file("lib/liblib.so"));
		copy_file(library, tmp.file("project/addons/libproject.so"));
		copy_file(library, tmp.file("cwd/libplanted.so"));
		os.exe_path = os_unix_str(tmp.file("bin/tandu"));
		project = memnew(ProjectAt(os_unix_str(tmp.file("project"))));
		ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
		ASSERT_EQ(chdir(tmp.file("cwd").c_str()), 0);
	}
	void TearDown() override {
		ASSERT_EQ(chdir(cwd), 0);
		memdelete(project);
	}

	Error open(const char *p_path) {
		void *handle = nullptr;
		Error err = os.open_dynamic_library(String::utf8(p_path), handle);
		EXPECT_EQ(err == OK, handle != nullptr) << p_path;
		if (handle) {
			EXPECT_EQ(os.close_dynamic_library(handle), OK);
		}
		return err;
	}
};

TEST_F(OSUnixLibraries, SearchedInTheProjectAndNextToTheExecutable) {
	const struct {
		std::string path;
		Error result;
	} cases[] = {
		{ tmp.file("cwd/libplanted.so"), OK }, // Absolute paths are taken as they are.
		{ "addons/libproject.so", OK }, // Relative to the project.
		{ "libnext.so", OK }, // Next to the executable.
		{ "some/dir/libnext.so", OK }, // By its file name.
		{ "liblib.so", OK }, // In the executable's ../lib.
		{ tmp.file("elsewhere/liblib.so"), OK },
	};
	for (const auto &c : cases) {
		EXPECT_NO_REPORT(EXPECT_EQ(open(c.path.c_str()), c.result) << c.path);
	}
}

TEST_F(OSUnixLibraries, NeverFromTheWorkingDirectoryOrTheSystemPath) {
	for (const char *name : { "libplanted.so", "./libplanted.so", "libm.so.6" }) {
		ReportCapture capture;
		EXPECT_EQ(open(name), ERR_CANT_OPEN) << name;
		ASSERT_EQ(capture.reports.size(), 1u) << name;
		EXPECT_EQ(capture.reports[0].message, "Method/Function Failed, returning: ERR_CANT_OPEN");
		EXPECT_FALSE(capture.reports[0].rationale.empty());
	}
}

TEST_F(OSUnixLibraries, Symbols) {
	void *handle = nullptr;
	ASSERT_EQ(os.open_dynamic_library("libnext.so", handle), OK);
	void *symbol = nullptr;
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "cos", symbol), OK);
	ASSERT_NE(symbol, nullptr);
	EXPECT_DOUBLE_EQ(((double (*)(double))symbol)(0.0), 1.0);

	EXPECT_REPORT(EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "tandu_no_such_symbol", symbol), ERR_CANT_RESOLVE), "Method/Function Failed, returning: ERR_CANT_RESOLVE");
	EXPECT_EQ(symbol, nullptr);
	EXPECT_NO_REPORT(EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "tandu_no_such_symbol", symbol, true), ERR_CANT_RESOLVE));
	EXPECT_EQ(os.close_dynamic_library(handle), OK);
}

// User data directory.

class OSUnixUserData : public OSUnix {
protected:
	ProjectAt *project = nullptr;

	void SetUp() override {
		OSUnix::SetUp();
		project = memnew(ProjectAt("/games/demo"));
		os.data_path = "/home/nemo/.local/share";
	}
	void TearDown() override { memdelete(project); }
};

TEST_F(OSUnixUserData, Folders) {
	const struct {
		const char *name;
		bool use_custom;
		const char *custom;
		const char *dir;
	} cases[] = {
		{ "My Game", false, "", "/home/nemo/.local/share/tandu/app_userdata/My Game" },
		{ " A:B/C ", false, "", "/home/nemo/.local/share/tandu/app_userdata/A-B-C" },
		{ "My Game", true, "studio/game", "/home/nemo/.local/share/studio/game" },
		{ "My Game", true, "up/../out", "/home/nemo/.local/share/up/-/out" },
		{ "My Game", true, "", "/home/nemo/.local/share/My Game" },
		{ "", false, "", "/games/demo" },
		{ "", true, "custom", "/games/demo" },
		// Names that lead to no folder of their own count as no name: the
		// folder of every game's data, or the data path, is no game's own.
		{ "..", false, "", "/games/demo" },
		{ ".", true, "custom", "/games/demo" },
		{ "My Game", true, ".", "/home/nemo/.local/share/My Game" },
		{ "My Game", true, "/", "/home/nemo/.local/share/My Game" },
		{ "My Game", true, "./", "/home/nemo/.local/share/My Game" },
		{ "My Game", true, "..", "/home/nemo/.local/share/-" },
		{ "My Game", true, "/own", "/home/nemo/.local/share/own" },
		{ "My Game", true, "./own", "/home/nemo/.local/share/./own" },
	};
	for (const auto &c : cases) {
		project->set_setting("application/config/name", c.name);
		project->set_setting("application/config/use_custom_user_dir", c.use_custom);
		project->set_setting("application/config/custom_user_dir_name", c.custom);
		EXPECT_EQ(os.get_user_data_dir(), c.dir) << c.name << " / " << c.custom;
	}
}

// Debugging.

TEST_F(OSUnix, InterruptBreaksIntoTheDebugger) {
	struct sigaction previous;
	sigaction(SIGINT, nullptr, &previous);

	tandu_test::StubScriptDebugger debugger;
	debugger.set_depth(3);
	os.initialize_debugging();
	raise(SIGINT);
	EXPECT_EQ(debugger.get_depth(), -1);
	EXPECT_EQ(debugger.get_lines_left(), 1);

	sigaction(SIGINT, &previous, nullptr);
}

} // namespace

// Ids that name a group or no process at all are refused before any signal.
// The cases are ids that reach no process even without the check; 0 and -1,
// which would signal this test's group or every process, are the same
// branch and are not sent here.
TEST_F(OSUnix, KillRefusesIdsThatNameNoSingleProcess) {
	const OS::ProcessID ids[] = {
		-999999,
		INT32_MIN,
		// Cut to 32 bits this is the group -999999.
		(OS::ProcessID(1) << 32) - 999999,
	};
	for (OS::ProcessID id : ids) {
		SCOPED_TRACE(id);
		EXPECT_REPORT(EXPECT_EQ(os.kill(id), ERR_INVALID_PARAMETER), std::string("Can't kill process ") + std::to_string(id) + ": only a positive process id names one process.");
	}
}
