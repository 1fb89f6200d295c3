#include "drivers/unix/os_unix.h"

#include "core/io/logger.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/net_socket_posix.h"
#include "drivers/unix/path_confinement.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

// Reading of the raw monotonic clock at core start-up: the origin of
// get_ticks_usec. Written once, before any other thread exists.
static uint64_t _clock_start = 0;

static void _setup_clock() {
	struct timespec tv_now = { 0, 0 };
	FAIL_IF(clock_gettime(CLOCK_MONOTONIC_RAW, &tv_now) != 0);
	_clock_start = ((uint64_t)tv_now.tv_sec * 1000000) + ((uint64_t)tv_now.tv_nsec / 1000);
}

// The children started without waiting, which the SIGCHLD handler collects.
// The handler may neither lock nor allocate, so this is a fixed table of
// lock-free slots: 0 is free, a positive id a running child, and a negated
// id a child that some reaper is checking right now (it then either hands
// the slot back or frees it).
//
// 256 slots: far more children than a game keeps running at once; when the
// table is full a sweep frees the slots of the children that have ended.
static const int MAX_DETACHED_CHILDREN = 256;
static std::atomic<pid_t> _detached_children[MAX_DETACHED_CHILDREN];
// Bumped by every SIGCHLD: a reaper that saw it change while it worked
// sweeps again, since another reaper may have skipped a slot it held.
static std::atomic<uint32_t> _reap_requests(0);

static_assert(sizeof(pid_t) == sizeof(int) && ATOMIC_INT_LOCK_FREE == 2, "The child table must be lock-free to be read from a signal handler.");

static void _reap_detached_children() {
	uint32_t seen;
	do {
		seen = _reap_requests.load();
		for (int i = 0; i < MAX_DETACHED_CHILDREN; i++) {
			pid_t pid = _detached_children[i].load();
			if (pid <= 0 || !_detached_children[i].compare_exchange_strong(pid, -pid)) {
				continue;
			}
			int status;
			pid_t result;
			do {
				result = waitpid(pid, &status, WNOHANG);
			} while (result < 0 && errno == EINTR);
			// 0: still running. Otherwise collected, or no longer ours to wait for.
			_detached_children[i].store(result == 0 ? pid : 0);
		}
	} while (_reap_requests.load() != seen);
}

static void _sigchld_handler(int p_signal) {
	int saved_errno = errno;
	_reap_requests.fetch_add(1);
	_reap_detached_children();
	errno = saved_errno;
}

// Hands a child to the reaper; false when the table stays full.
static bool _add_detached_child(pid_t p_pid) {
	for (int attempt = 0; attempt < 2; attempt++) {
		for (int i = 0; i < MAX_DETACHED_CHILDREN; i++) {
			pid_t expected = 0;
			if (_detached_children[i].compare_exchange_strong(expected, p_pid)) {
				// It may have ended before it was listed, its signal already
				// gone: look once now.
				_reap_detached_children();
				return true;
			}
		}
		_reap_detached_children();
	}
	return false;
}

// Takes a child away from the reaper so that the caller alone waits for it;
// false when the reaper does not hold it.
static bool _take_detached_child(pid_t p_pid) {
	for (int i = 0; i < MAX_DETACHED_CHILDREN; i++) {
		while (true) {
			pid_t current = _detached_children[i].load();
			if (current == -p_pid) {
				// Another thread's reaper is checking it; it decides in a moment.
				sched_yield();
				continue;
			}
			if (current != p_pid) {
				break;
			}
			if (_detached_children[i].compare_exchange_strong(current, 0)) {
				return true;
			}
		}
	}
	return false;
}

static pid_t _wait_for_child(pid_t p_pid, int *r_status) {
	pid_t result;
	do {
		result = waitpid(p_pid, r_status, 0);
	} while (result < 0 && errno == EINTR);
	return result;
}

// 0 to 255 as the child passed it to exit; a signal as a shell reports it.
static int _exit_code_of(int p_status) {
	if (WIFEXITED(p_status)) {
		return WEXITSTATUS(p_status);
	}
	if (WIFSIGNALED(p_status)) {
		return 128 + WTERMSIG(p_status);
	}
	return 0;
}

static void _write_all(int p_fd, const char *p_data, size_t p_size) {
	while (p_size > 0) {
		ssize_t written = write(p_fd, p_data, p_size);
		if (written < 0 && errno == EINTR) {
			continue;
		}
		if (written <= 0) {
			return;
		}
		p_data += written;
		p_size -= (size_t)written;
	}
}

static void _close_if_open(int p_fd) {
	if (p_fd >= 0) {
		close(p_fd);
	}
}

// Core.

void OS_Unix::register_core_factories() {
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();

	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);

	NetSocketPosix::make_default();
	IP_Unix::make_default();
}

void OS_Unix::initialize_core() {
	Memory::keep_freed_heap();
	char *cwd = getcwd(nullptr, 0);
	if (cwd) {
		start_dir = String::utf8(cwd);
		free(cwd);
	}
	register_core_factories();

	_setup_clock();

	struct sigaction sa;
	memset(&sa, 0, sizeof(sa));
	sa.sa_handler = _sigchld_handler;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
	if (sigaction(SIGCHLD, &sa, nullptr) == -1) {
		perror("ERROR sigaction() failed:");
	}
}

// Text and messages.

void OS_Unix::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ERROR: %s\n", p_alert.utf8().get_data());
}

String OS_Unix::get_stdin_string(bool p_block) {
	if (!p_block) {
		return String();
	}
	char buff[1024];
	if (!fgets(buff, sizeof(buff), stdin)) {
		return String();
	}
	return String(buff);
}

String OS_Unix::get_locale() const {
	if (!has_environment("LANG")) {
		return "en";
	}
	String locale = get_environment("LANG");
	int tld_pos = locale.find(".");
	if (tld_pos != -1) {
		locale = locale.substr(0, tld_pos);
	}
	return locale;
}

// Native libraries.

Error OS_Unix::open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path) {
	// A relative path is taken from the project, never from the working
	// directory, where anyone could have put a library of that name.
	String path = p_path;
	if (path.is_rel_path()) {
		String project = get_resource_dir();
		path = project.empty() ? String() : project.plus_file(path);
	}

	String exe_dir = get_executable_path().get_base_dir();
	if (path.empty() || !FileAccess::exists(path)) {
		path = exe_dir.plus_file(p_path.get_file());
	}
	if (!FileAccess::exists(path)) {
		path = exe_dir.plus_file("../lib").plus_file(p_path.get_file());
	}
	if (path.is_rel_path()) {
		// Only ever from here, not from the system loader's search path.
		path = "./" + path;
	}

	p_library_handle = dlopen(path.utf8().get_data(), RTLD_NOW);
	if (!p_library_handle) {
		const char *reason = dlerror();
		OS::get_singleton()->set_last_error(reason);
		_err_error_exists = true;
		FAIL_NOW_V(ERR_CANT_OPEN);
	}
	return OK;
}

Error OS_Unix::close_dynamic_library(void *p_library_handle) {
	if (dlclose(p_library_handle)) {
		return FAILED;
	}
	return OK;
}

Error OS_Unix::get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional) {
	dlerror(); // Clears what an earlier call left.
	p_symbol_handle = dlsym(p_library_handle, p_name.utf8().get_data());
	const char *error = dlerror();
	if (error != nullptr) {
		if (!p_optional) {
			OS::get_singleton()->set_last_error(error);
			_err_error_exists = true;
			FAIL_NOW_V(ERR_CANT_RESOLVE);
		}
		return ERR_CANT_RESOLVE;
	}
	return OK;
}

bool OS_Unix::is_dynamic_library_own_symbol(void *p_library_handle, void *p_symbol_handle) const {
	if (!p_library_handle || !p_symbol_handle) {
		return false;
	}
	struct link_map *library_map = nullptr;
	if (dlinfo(p_library_handle, RTLD_DI_LINKMAP, &library_map) != 0 || !library_map) {
		return false;
	}
	Dl_info info;
	struct link_map *symbol_map = nullptr;
	if (!dladdr1(p_symbol_handle, &info, reinterpret_cast<void **>(&symbol_map), RTLD_DL_LINKMAP) || !symbol_map) {
		return false;
	}
	return symbol_map == library_map;
}

// Paths.

String OS_Unix::get_executable_path() const {
	// The link's length is not known beforehand: grow the buffer until the
	// whole target fits. 1 MiB is far beyond any path the kernel writes.
	Vector<char> buffer;
	for (int size = 256; size <= 1024 * 1024; size *= 2) {
		FAIL_IF_V(buffer.resize(size) != OK, String());
		ssize_t len = readlink("/proc/self/exe", buffer.ptrw(), size);
		if (len < 0) {
			break;
		}
		if (len < size) {
			String path;
			if (len > 0) {
				path.parse_utf8(buffer.ptr(), (int)len);
			}
			if (!path.empty()) {
				return path;
			}
			break;
		}
	}
	REPORT_WARNING("Couldn't get executable path from /proc/self/exe, using argv[0]");
	return OS::get_executable_path();
}

// The folder that user:// maps to:
// 1. the application folder is the safe form of "application/config/name",
//    without separators;
// 2. without a name, the project's own directory;
// 3. with "application/config/use_custom_user_dir", the data path joined with
//    the safe form of "application/config/custom_user_dir_name" (separators
//    allowed), or with the application folder when that is empty;
// 4. otherwise the data path, "tandu", "app_userdata" and the application
//    folder.
// Whether a folder name leads to no folder of its own below the directory
// it is joined to ("", ".", "..", or only separators and "."): user:// would
// then be the folder of every game's data, or one above it.
static bool _names_no_folder(const String &p_name) {
	const Vector<String> parts = p_name.split("/");
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] != "" && parts[i] != "." && parts[i] != "..") {
			return false;
		}
	}
	return true;
}

String OS_Unix::get_user_data_dir() const {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	String appname = settings ? get_safe_dir_name(settings->get_setting("application/config/name").operator String()) : String();
	if (_names_no_folder(appname)) {
		return get_resource_dir();
	}

	// A relative XDG_DATA_HOME or HOME was written from the directory the
	// engine was started in. Taken from the working directory, which --path
	// has changed to the game's, the saves would land beside or inside the
	// game (and in the packs made of it), and a path whose ".." the folder's
	// making simplified away would be made in one place and opened in another.
	String data_path = get_data_path();
	if (data_path.is_rel_path() && !start_dir.empty()) {
		data_path = start_dir.plus_file(data_path).simplify_path();
	}
	if (settings->get_setting("application/config/use_custom_user_dir").operator bool()) {
		String custom_dir = get_safe_dir_name(settings->get_setting("application/config/custom_user_dir_name").operator String(), true);
		if (_names_no_folder(custom_dir)) {
			custom_dir = appname;
		}
		return data_path.plus_file(custom_dir);
	}
	return data_path.plus_file(get_tandu_dir_name()).plus_file("app_userdata").plus_file(appname);
}

Error OS_Unix::set_cwd(const String &p_cwd) {
	if (chdir(p_cwd.utf8().get_data()) != 0) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

// Processes.

// Starts the program. Its standard output goes to r_output's pipe when one
// is asked for, with standard error too when p_join_stderr is set (else the
// null device); otherwise the child shares the engine's streams. A pipe that
// the exec closes tells whether the program started: on failure the child
// writes its errno there, and its message to the engine's standard error.
//
// Returns the child's id, with r_exec_error 0 when the program runs or the
// errno of the failed start (the child has then ended, not yet collected);
// -1 when the pipes or the child could not be set up.
static pid_t _start_child(char *const *p_argv, const CharString &p_failure, int *r_output, bool p_join_stderr, int *r_exec_error) {
	int out_fds[2] = { -1, -1 };
	int null_fd = -1;
	int report_fd = -1;
	int start_fds[2] = { -1, -1 };
	pid_t pid = -1;

	bool ready = pipe2(start_fds, O_CLOEXEC) == 0;
	if (ready && r_output) {
		ready = pipe2(out_fds, O_CLOEXEC) == 0;
		if (ready && !p_join_stderr) {
			null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
			ready = null_fd >= 0;
		}
		// The engine's standard error, for the message of a failed start:
		// the child's own goes to the pipe or nowhere.
		report_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
	}

	if (ready) {
		pid = fork();
		if (pid == 0) {
			if (r_output) {
				dup2(out_fds[1], STDOUT_FILENO);
				dup2(p_join_stderr ? out_fds[1] : null_fd, STDERR_FILENO);
			}
			execvp(p_argv[0], p_argv);
			int error = errno;
			_write_all(start_fds[1], (const char *)&error, sizeof(error));
			_write_all(r_output ? report_fd : STDERR_FILENO, p_failure.get_data(), p_failure.length());
			_exit(127);
		}
	}

	_close_if_open(out_fds[1]);
	_close_if_open(null_fd);
	_close_if_open(report_fd);
	_close_if_open(start_fds[1]);
	if (pid < 0) {
		_close_if_open(out_fds[0]);
		_close_if_open(start_fds[0]);
		return -1;
	}

	int error = 0;
	ssize_t got;
	do {
		got = read(start_fds[0], &error, sizeof(error));
	} while (got < 0 && errno == EINTR);
	close(start_fds[0]);
	*r_exec_error = got == (ssize_t)sizeof(error) ? (error ? error : ENOEXEC) : 0;
	if (r_output) {
		*r_output = out_fds[0];
	}
	return pid;
}

Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) {
	// The program is handed its texts up to a NUL only: a path or argument
	// holding one would run another program or with other arguments.
	bool holds_nul = path_holds_nul(p_path);
	for (const List<String>::Element *E = p_arguments.front(); E && !holds_nul; E = E->next()) {
		holds_nul = path_holds_nul(E->get());
	}
	if (holds_nul) {
		REPORT_ERROR("A program's path and arguments may not hold a NUL character: they would reach it cut short. Nothing is run.");
		return ERR_INVALID_PARAMETER;
	}
	// Everything the child needs is made before the fork: after it, the
	// child of a threaded process may only call async-signal-safe functions.
	Vector<CharString> args_utf8;
	args_utf8.push_back(p_path.utf8());
	for (const List<String>::Element *E = p_arguments.front(); E; E = E->next()) {
		args_utf8.push_back(E->get().utf8());
	}
	Vector<char *> argv;
	for (int i = 0; i < args_utf8.size(); i++) {
		argv.push_back(const_cast<char *>(args_utf8[i].get_data()));
	}
	argv.push_back(nullptr);
	const CharString failure = ("**ERROR** OS_Unix::execute - Could not create child process while executing: " + p_path + "\n").utf8();

	const bool capture = p_blocking && r_pipe;
	int output_fd = -1;
	int exec_error = 0;
	pid_t pid = _start_child(argv.ptr(), failure, capture ? &output_fd : nullptr, read_stderr, &exec_error);
	FILE *f = nullptr;
	if (capture) {
		f = pid > 0 ? fdopen(output_fd, "r") : nullptr;
		if (pid > 0 && !f) {
			close(output_fd);
			int status;
			_wait_for_child(pid, &status);
		}
		FAIL_IF_V(!f, ERR_CANT_OPEN);
	} else {
		FAIL_IF_V(pid < 0, ERR_CANT_FORK);
	}

	if (exec_error) {
		if (f) {
			fclose(f);
		}
		int status;
		_wait_for_child(pid, &status);
		REPORT_ERROR("Could not run '" + p_path + "': " + String(strerror(exec_error)) + ".");
		return ERR_CANT_OPEN;
	}

	if (capture) {
		// Lines longer than the buffer arrive in pieces; each byte becomes
		// one character.
		static const int PIPE_LINE_BUFFER = 65535;
		char *buf = (char *)Memory::alloc_static(PIPE_LINE_BUFFER);
		while (buf && fgets(buf, PIPE_LINE_BUFFER, f)) {
			(*r_pipe) += String(buf);
		}
		if (buf) {
			Memory::free_static(buf);
		}
		fclose(f);
	}

	if (p_blocking) {
		int status = 0;
		_wait_for_child(pid, &status);
		if (r_exitcode) {
			*r_exitcode = _exit_code_of(status);
		}
		return OK;
	}

	if (!_add_detached_child(pid)) {
		REPORT_WARNING("Too many children started without waiting: this one will not be collected when it ends.");
	}
	if (r_child_id) {
		*r_child_id = pid;
	}
	return OK;
}

Error OS_Unix::kill(const ProcessID &p_pid) {
	// Only a positive id names one process: 0 and the negative ids signal
	// whole groups (-1 every process the user may signal), and an id past
	// the system's range was cut into one of them. A failed start returns
	// -1 as its id, so a game that kills what it started must not end all.
	if (p_pid <= 0 || p_pid > INT32_MAX) {
		REPORT_ERROR("Can't kill process " + itos(p_pid) + ": only a positive process id names one process.");
		return ERR_INVALID_PARAMETER;
	}
	pid_t pid = (pid_t)p_pid;
	_take_detached_child(pid);
	if (::kill(pid, SIGKILL) != 0) {
		return ERR_INVALID_PARAMETER;
	}
	int status;
	_wait_for_child(pid, &status);
	return OK;
}

int OS_Unix::get_process_id() const {
	return getpid();
}

int OS_Unix::get_processor_count() const {
	return (int)sysconf(_SC_NPROCESSORS_CONF);
}

// Environment.

// A name holding a NUL or "=" names no variable: the system reads the text
// before a NUL, and takes "A=B" for A when A's value begins with "B=".
static bool _is_environment_name(const String &p_var) {
	return !p_var.empty() && !path_holds_nul(p_var) && p_var.find("=") == -1;
}

bool OS_Unix::has_environment(const String &p_var) const {
	return _is_environment_name(p_var) && getenv(p_var.utf8().get_data()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	const char *value = _is_environment_name(p_var) ? getenv(p_var.utf8().get_data()) : nullptr;
	if (!value) {
		return String();
	}
	// Values are UTF-8 text (the home folder among them, which the user
	// data folder is made in); one character per byte only for one that is
	// not, as taking every value so put a non-ASCII home's data elsewhere.
	String text;
	if (text.parse_utf8(value)) {
		text = value;
	}
	return text;
}

bool OS_Unix::set_environment(const String &p_var, const String &p_value) const {
	return setenv(p_var.utf8().get_data(), p_value.utf8().get_data(), 1) == 0;
}

// Time.

static struct tm _broken_down_now(bool p_utc) {
	time_t now = time(nullptr);
	struct tm parts;
	memset(&parts, 0, sizeof(parts));
	if (p_utc) {
		gmtime_r(&now, &parts);
	} else {
		localtime_r(&now, &parts);
	}
	return parts;
}

OS::Date OS_Unix::get_date(bool p_utc) const {
	struct tm parts = _broken_down_now(p_utc);
	Date date;
	date.year = 1900 + parts.tm_year;
	date.month = (Month)(parts.tm_mon + 1);
	date.day = parts.tm_mday;
	date.weekday = (Weekday)parts.tm_wday;
	date.dst = parts.tm_isdst != 0;
	return date;
}

OS::Time OS_Unix::get_time(bool p_utc) const {
	struct tm parts = _broken_down_now(p_utc);
	Time time;
	time.hour = parts.tm_hour;
	time.min = parts.tm_min;
	time.sec = parts.tm_sec;
	return time;
}

OS::TimeZoneInfo OS_Unix::get_time_zone_info() const {
	struct tm parts = _broken_down_now(false);
	char name[16];
	name[0] = 0;
	strftime(name, sizeof(name), "%Z", &parts);
	name[15] = 0;

	// %z is the ISO 8601 offset, +hhmm: +0530 reads as 530, -0330 as -330.
	char offset[16];
	offset[0] = 0;
	strftime(offset, sizeof(offset), "%z", &parts);
	offset[15] = 0;
	int bias = atoi(offset);

	TimeZoneInfo info;
	info.name = name;
	// Hours and minutes keep the offset's sign: -330 gives -210.
	info.bias = (bias / 100) * 60 + (bias % 100);
	return info;
}

uint64_t OS_Unix::get_unix_time() const {
	return (uint64_t)time(nullptr);
}

uint64_t OS_Unix::get_system_time_secs() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return (uint64_t)tv_now.tv_sec;
}

uint64_t OS_Unix::get_system_time_msecs() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return (uint64_t)tv_now.tv_sec * 1000 + (uint64_t)tv_now.tv_usec / 1000;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	struct timespec rem = { (time_t)(p_usec / 1000000), (long)((p_usec % 1000000) * 1000) };
	while (nanosleep(&rem, &rem) == -1 && errno == EINTR) {
	}
}

uint64_t OS_Unix::get_ticks_usec() const {
	struct timespec tv_now = { 0, 0 };
	clock_gettime(CLOCK_MONOTONIC_RAW, &tv_now);
	uint64_t longtime = ((uint64_t)tv_now.tv_sec * 1000000) + ((uint64_t)tv_now.tv_nsec / 1000);
	return longtime - _clock_start;
}

// Debugging.

static void _debugger_interrupt(int p_signal) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger) {
		// The running script breaks at its next line.
		debugger->set_depth(-1);
		debugger->set_lines_left(1);
	}
}

void OS_Unix::initialize_debugging() {
	if (ScriptDebugger::get_singleton() != nullptr) {
		struct sigaction action;
		memset(&action, 0, sizeof(action));
		sigemptyset(&action.sa_mask);
		action.sa_handler = _debugger_interrupt;
		sigaction(SIGINT, &action, nullptr);
	}
}

OS_Unix::OS_Unix() {
	Vector<Logger *> loggers;
	loggers.push_back(memnew(UnixTerminalLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}
