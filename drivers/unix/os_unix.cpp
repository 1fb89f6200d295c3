#include "drivers/unix/os_unix.h"

#include "core/error_macros.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static uint64_t _clock_start = 0;

// The children started without waiting, which nobody else collects. Only
// these are reaped by the handler, so a blocking execute (or any other code
// of the process) still gets its own child's exit status.
static const int MAX_BACKGROUND_CHILDREN = 64;
static std::atomic<pid_t> background_children[MAX_BACKGROUND_CHILDREN];

static void _track_background_child(pid_t p_pid) {
	for (int i = 0; i < MAX_BACKGROUND_CHILDREN; i++) {
		pid_t expected = 0;
		if (background_children[i].compare_exchange_strong(expected, p_pid)) {
			return;
		}
	}
}

// Collects the ended background children; keeps errno for the code the
// signal interrupted.
static void handle_sigchld(int p_signal) {
	const int saved_errno = errno;
	for (int i = 0; i < MAX_BACKGROUND_CHILDREN; i++) {
		pid_t pid = background_children[i].load();
		if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) {
			background_children[i].store(0);
		}
	}
	errno = saved_errno;
}

void OS_Unix::initialize_core() {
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
	IP_Unix::make_default();

	struct timespec now;
	if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) == 0) {
		_clock_start = (uint64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
	}

	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = handle_sigchld;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
	if (sigaction(SIGCHLD, &action, nullptr) != 0) {
		perror("ERROR sigaction() failed:");
	}
}

void OS_Unix::finalize_core() {
}

void OS_Unix::_ensure_user_data_dir() {
	const String dir = get_user_data_dir();
	DirAccess *da = DirAccess::open(dir);
	if (da) {
		memdelete(da);
		return;
	}
	da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	Error err = da->make_dir_recursive(dir);
	if (err != OK) {
		REPORT_ERROR("Error attempting to create data dir: " + dir + ".");
	}
	memdelete(da);
}

void OS_Unix::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ERROR: %s\n", p_alert.utf8().get_data());
}

String OS_Unix::get_stdin_string(bool p_block) {
	if (!p_block) {
		return "";
	}
	char buffer[1024];
	if (!fgets(buffer, sizeof(buffer), stdin)) {
		return "";
	}
	return String(buffer);
}

Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) {
	// Everything the child needs is made before the fork: after it the child
	// only redirects, replaces its image or ends.
	Vector<CharString> strings;
	strings.push_back(p_path.utf8());
	for (const List<String>::Element *E = p_arguments.front(); E; E = E->next()) {
		strings.push_back(E->get().utf8());
	}
	Vector<char *> argv;
	for (int i = 0; i < strings.size(); i++) {
		argv.push_back((char *)strings[i].get_data());
	}
	argv.push_back(nullptr);

	const bool capture = p_blocking && r_pipe;
	int fds[2] = { -1, -1 };
	if (capture && pipe(fds) != 0) {
		FAIL_IF_V(true, ERR_CANT_OPEN);
	}
	// A pipe that is closed on a successful exec tells the parent whether the
	// program could be run at all.
	int exec_fds[2] = { -1, -1 };
	if (pipe(exec_fds) != 0 || fcntl(exec_fds[1], F_SETFD, FD_CLOEXEC) != 0) {
		if (capture) {
			close(fds[0]);
			close(fds[1]);
		}
		return ERR_CANT_FORK;
	}

	pid_t pid = fork();
	if (pid < 0) {
		close(exec_fds[0]);
		close(exec_fds[1]);
		if (capture) {
			close(fds[0]);
			close(fds[1]);
		}
		FAIL_IF_V(pid < 0, ERR_CANT_FORK);
	}
	if (pid == 0) {
		close(exec_fds[0]);
		if (capture) {
			close(fds[0]);
			dup2(fds[1], STDOUT_FILENO);
			if (read_stderr) {
				dup2(fds[1], STDERR_FILENO);
			}
			close(fds[1]);
		}
		execvp(argv[0], argv.ptrw());
		const char failed = 1;
		ssize_t written = write(exec_fds[1], &failed, 1);
		(void)written;
		_exit(127);
	}

	close(exec_fds[1]);
	char failed = 0;
	ssize_t got;
	do {
		got = read(exec_fds[0], &failed, 1);
	} while (got < 0 && errno == EINTR);
	close(exec_fds[0]);

	if (capture) {
		close(fds[1]);
		char buffer[65535];
		ssize_t n;
		while ((n = read(fds[0], buffer, sizeof(buffer))) != 0) {
			if (n < 0) {
				if (errno == EINTR) {
					continue;
				}
				break;
			}
			for (ssize_t i = 0; i < n; i++) {
				*r_pipe += String::chr((uint8_t)buffer[i]);
			}
		}
		close(fds[0]);
	}

	if (got == 1) {
		// The program could not be run; the child has ended (or is reaped).
		waitpid(pid, nullptr, 0);
		return ERR_CANT_OPEN;
	}

	if (p_blocking) {
		int status = 0;
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
		}
		if (r_exitcode) {
			*r_exitcode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
		}
	} else {
		_track_background_child(pid);
		// It may have ended before it was tracked.
		handle_sigchld(SIGCHLD);
		if (r_child_id) {
			*r_child_id = pid;
		}
	}
	return OK;
}

Error OS_Unix::kill(const ProcessID &p_pid) {
	if (::kill((pid_t)p_pid, SIGKILL) != 0) {
		return ERR_INVALID_PARAMETER;
	}
	waitpid((pid_t)p_pid, nullptr, 0);
	return OK;
}

int OS_Unix::get_process_id() const {
	return getpid();
}

Error OS_Unix::set_cwd(const String &p_cwd) {
	return chdir(p_cwd.utf8().get_data()) == 0 ? OK : ERR_CANT_OPEN;
}

bool OS_Unix::has_environment(const String &p_var) const {
	return getenv(p_var.utf8().get_data()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	const char *value = getenv(p_var.utf8().get_data());
	return value ? String(value) : String();
}

bool OS_Unix::set_environment(const String &p_var, const String &p_value) const {
	return setenv(p_var.utf8().get_data(), p_value.utf8().get_data(), 1) == 0;
}

String OS_Unix::get_name() const {
	return "Unix";
}

static struct tm _broken_down(bool p_utc) {
	time_t now = time(nullptr);
	struct tm result;
	if (p_utc) {
		gmtime_r(&now, &result);
	} else {
		localtime_r(&now, &result);
	}
	return result;
}

OS::Date OS_Unix::get_date(bool p_utc) const {
	const struct tm lt = _broken_down(p_utc);
	Date date;
	date.year = 1900 + lt.tm_year;
	date.month = (Month)(lt.tm_mon + 1);
	date.day = lt.tm_mday;
	date.weekday = (Weekday)lt.tm_wday;
	date.dst = lt.tm_isdst > 0;
	return date;
}

OS::Time OS_Unix::get_time(bool p_utc) const {
	const struct tm lt = _broken_down(p_utc);
	Time result;
	result.hour = lt.tm_hour;
	result.min = lt.tm_min;
	result.sec = lt.tm_sec;
	return result;
}

OS::TimeZoneInfo OS_Unix::get_time_zone_info() const {
	const struct tm lt = _broken_down(false);
	char name[16];
	strftime(name, sizeof(name), "%Z", &lt);
	name[15] = 0;
	char offset[16];
	strftime(offset, sizeof(offset), "%z", &lt);
	const int n = atoi(offset);
	TimeZoneInfo info;
	info.bias = (n / 100) * 60 + (n % 100);
	info.name = name;
	return info;
}

uint64_t OS_Unix::get_unix_time() const {
	return (uint64_t)time(nullptr);
}

uint64_t OS_Unix::get_system_time_secs() const {
	struct timeval now;
	gettimeofday(&now, nullptr);
	return (uint64_t)now.tv_sec;
}

uint64_t OS_Unix::get_system_time_msecs() const {
	struct timeval now;
	gettimeofday(&now, nullptr);
	return (uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_usec / 1000;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	struct timespec request = { (time_t)(p_usec / 1000000), (long)(p_usec % 1000000) * 1000 };
	while (nanosleep(&request, &request) == -1 && errno == EINTR) {
	}
}

uint64_t OS_Unix::get_ticks_usec() const {
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC_RAW, &now);
	return (uint64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000 - _clock_start;
}

int OS_Unix::get_processor_count() const {
	return (int)sysconf(_SC_NPROCESSORS_CONF);
}
