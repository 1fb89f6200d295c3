#include "process_launcher.h"
#include "bench_temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

extern char **environ;

namespace {

int request_fd = -1;
int answer_fd = -1;

bool write_all(int p_fd, const void *p_data, size_t p_size) {
	const char *data = static_cast<const char *>(p_data);
	while (p_size > 0) {
		const ssize_t written = write(p_fd, data, p_size);
		if (written <= 0) {
			return false;
		}
		data += written;
		p_size -= size_t(written);
	}
	return true;
}

bool read_all(int p_fd, void *p_data, size_t p_size) {
	char *data = static_cast<char *>(p_data);
	while (p_size > 0) {
		const ssize_t got = read(p_fd, data, p_size);
		if (got <= 0) {
			return false;
		}
		data += got;
		p_size -= size_t(got);
	}
	return true;
}

using Outcome = ProcessLauncher::Outcome;

std::vector<char *> pointers(const std::vector<std::string> &p_strings) {
	std::vector<char *> out;
	for (const std::string &string : p_strings) {
		out.push_back(const_cast<char *>(string.c_str()));
	}
	out.push_back(nullptr);
	return out;
}

int64_t monotonic_ns() {
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// p_environment with the shim preloaded (after any library preloaded already)
// and told where to write its stamps.
void add_present_shim(std::vector<std::string> &r_environment, const std::string &p_shim, int p_stamp_fd) {
	bool preloaded = false;
	for (std::string &entry : r_environment) {
		if (entry.compare(0, 11, "LD_PRELOAD=") == 0) {
			entry += (entry.size() > 11 ? ":" : "") + p_shim;
			preloaded = true;
		}
	}
	if (!preloaded) {
		r_environment.push_back("LD_PRELOAD=" + p_shim);
	}
	r_environment.push_back("TANDU_BENCH_PRESENT_FD=" + std::to_string(p_stamp_fd));
}

// The stamps a finished program left in the pipe, as times from p_start_ns.
void collect_presents(int p_fd, int64_t p_start_ns, Outcome &r_outcome) {
	uint64_t stamp = 0;
	while (read_all(p_fd, &stamp, sizeof(stamp))) {
		if (r_outcome.presents < ProcessLauncher::KEPT_PRESENTS) {
			r_outcome.present_ns[r_outcome.presents] = int64_t(stamp) - p_start_ns;
		}
		r_outcome.presents++;
	}
}

// Waits up to p_deadline_ms for p_pid to end, through a descriptor of the
// process (so no signal handler or polling loop); kills it past the deadline.
// The wait itself is left to the caller.
void kill_past_deadline(pid_t p_pid, int p_deadline_ms) {
	const int process_fd = pidfd_open(p_pid, 0);
	if (process_fd < 0) {
		return;
	}
	struct pollfd ended = { process_fd, POLLIN, 0 };
	int64_t left_ms = p_deadline_ms;
	const int64_t end_ns = monotonic_ns() + left_ms * 1000000;
	// Restarted after a signal with what is left of the deadline.
	while (left_ms > 0 && poll(&ended, 1, int(left_ms)) < 0) {
		left_ms = (end_ns - monotonic_ns()) / 1000000;
	}
	if (!(ended.revents & POLLIN)) {
		kill(p_pid, SIGKILL);
	}
	close(process_fd);
}

Outcome run_here(const std::vector<std::string> &p_argv, std::vector<std::string> p_environment, const std::string &p_present_shim, int p_deadline_seconds) {
	Outcome outcome;
	int stamps[2] = { -1, -1 };
	if (!p_present_shim.empty()) {
		// Both ends close on exec: the child reopens its end for the program alone.
		if (pipe2(stamps, O_CLOEXEC | O_NONBLOCK) != 0) {
			return outcome;
		}
		add_present_shim(p_environment, p_present_shim, stamps[1]);
	}
	// Made before the fork: the child of a threaded process may not allocate.
	std::vector<char *> argv = pointers(p_argv);
	std::vector<char *> environment = pointers(p_environment);
	const int64_t start_ns = monotonic_ns();
	const pid_t pid = fork();
	if (pid == 0) {
		const int null_fd = open("/dev/null", O_RDWR);
		dup2(null_fd, STDIN_FILENO);
		dup2(null_fd, STDOUT_FILENO);
		dup2(null_fd, STDERR_FILENO);
		// Kept non-blocking: a full pipe loses a stamp rather than stopping the program.
		if (stamps[1] >= 0) {
			fcntl(stamps[1], F_SETFD, 0);
		}
		execve(argv[0], argv.data(), environment.data());
		_exit(127);
	}
	if (stamps[1] >= 0) {
		close(stamps[1]);
	}
	if (pid > 0 && p_deadline_seconds > 0) {
		kill_past_deadline(pid, p_deadline_seconds * 1000);
	}
	int status = 0;
	struct rusage usage = {};
	const bool ended = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status);
	if (ended) {
		outcome.status = WEXITSTATUS(status);
		outcome.peak_kib = usage.ru_maxrss;
	}
	if (stamps[0] >= 0) {
		// The program is gone; what it wrote is all in the pipe (read without
		// waiting, in case something it started still holds its end).
		if (ended) {
			collect_presents(stamps[0], start_ns, outcome);
		}
		close(stamps[0]);
	}
	return outcome;
}

// p_environment with p_defaults where it has no such name and p_settings over it.
std::vector<std::string> compose_environment(char **p_environment, const std::vector<std::string> &p_defaults, const std::vector<std::string> &p_settings) {
	std::vector<std::string> out;
	for (char **entry = p_environment; *entry; entry++) {
		out.push_back(*entry);
	}
	auto find = [&out](const std::string &p_entry) {
		const std::string name = p_entry.substr(0, p_entry.find('=') + 1);
		for (size_t i = 0; i < out.size(); i++) {
			if (out[i].compare(0, name.size(), name) == 0) {
				return int(i);
			}
		}
		return -1;
	};
	for (const std::string &entry : p_defaults) {
		if (find(entry) < 0) {
			out.push_back(entry);
		}
	}
	for (const std::string &entry : p_settings) {
		const int at = find(entry);
		if (at < 0) {
			out.push_back(entry);
		} else {
			out[at] = entry;
		}
	}
	return out;
}

// A list of strings on the pipe: their count, then each one's length and bytes.
bool send_strings(int p_fd, const std::vector<std::string> &p_strings) {
	const uint32_t count = uint32_t(p_strings.size());
	bool sent = write_all(p_fd, &count, sizeof(count));
	for (size_t i = 0; sent && i < p_strings.size(); i++) {
		const uint32_t length = uint32_t(p_strings[i].size());
		sent = write_all(p_fd, &length, sizeof(length)) && write_all(p_fd, p_strings[i].data(), length);
	}
	return sent;
}

bool receive_strings(int p_fd, std::vector<std::string> &r_strings) {
	uint32_t count = 0;
	if (!read_all(p_fd, &count, sizeof(count))) {
		return false;
	}
	r_strings.assign(count, std::string());
	for (std::string &string : r_strings) {
		uint32_t length = 0;
		if (!read_all(p_fd, &length, sizeof(length))) {
			return false;
		}
		string.resize(length);
		if (length > 0 && !read_all(p_fd, &string[0], length)) {
			return false;
		}
	}
	return true;
}

// The launcher's loop: one request (the arguments, the defaults, the
// settings, the present shim or none, the deadline in seconds or none), one
// answer, until the benchmark process closes the pipe. Its own environment is
// the one the benchmark process started with.
void serve(int p_requests, int p_answers) {
	std::vector<std::string> argv;
	std::vector<std::string> defaults;
	std::vector<std::string> settings;
	std::vector<std::string> shim;
	std::vector<std::string> deadline;
	while (receive_strings(p_requests, argv) && receive_strings(p_requests, defaults) && receive_strings(p_requests, settings) && receive_strings(p_requests, shim) && receive_strings(p_requests, deadline)) {
		const std::string shim_path = shim.empty() ? std::string() : shim[0];
		const int deadline_seconds = deadline.empty() ? 0 : atoi(deadline[0].c_str());
		const Outcome answer = argv.empty() ? Outcome() : run_here(argv, compose_environment(environ, defaults, settings), shim_path, deadline_seconds);
		if (!write_all(p_answers, &answer, sizeof(answer))) {
			return;
		}
	}
}

} // namespace

void ProcessLauncher::start() {
	if (request_fd >= 0) {
		return;
	}
	int to_launcher[2];
	int from_launcher[2];
	if (pipe2(to_launcher, O_CLOEXEC) != 0) {
		return;
	}
	if (pipe2(from_launcher, O_CLOEXEC) != 0) {
		close(to_launcher[0]);
		close(to_launcher[1]);
		return;
	}
	const pid_t pid = fork();
	if (pid == 0) {
		close(to_launcher[1]);
		close(from_launcher[0]);
		serve(to_launcher[0], from_launcher[1]);
		// Not exit(): the benchmark process's static objects are not ours to destroy.
		_exit(0);
	}
	close(to_launcher[0]);
	close(from_launcher[1]);
	if (pid < 0) {
		close(to_launcher[1]);
		close(from_launcher[0]);
		return;
	}
	request_fd = to_launcher[1];
	answer_fd = from_launcher[0];
}

ProcessLauncher::Outcome ProcessLauncher::run(const std::vector<std::string> &p_argv, const std::vector<std::string> &p_defaults, const std::vector<std::string> &p_settings, const std::string &p_present_shim, int p_deadline_seconds) {
	if (request_fd < 0) {
		// No launcher: this process's environment as it is now.
		return run_here(p_argv, compose_environment(environ, p_defaults, p_settings), p_present_shim, p_deadline_seconds);
	}
	const std::vector<std::string> shim = p_present_shim.empty() ? std::vector<std::string>() : std::vector<std::string>{ p_present_shim };
	const std::vector<std::string> deadline = p_deadline_seconds > 0 ? std::vector<std::string>{ std::to_string(p_deadline_seconds) } : std::vector<std::string>();
	Outcome answer;
	if (!send_strings(request_fd, p_argv) || !send_strings(request_fd, p_defaults) || !send_strings(request_fd, p_settings) || !send_strings(request_fd, shim) || !send_strings(request_fd, deadline) || !read_all(answer_fd, &answer, sizeof(answer))) {
		return Outcome();
	}
	return answer;
}

const std::vector<std::string> &ProcessLauncher::private_data_home() {
	static const std::vector<std::string> settings = [] {
		std::vector<std::string> out;
		std::string path = bench_temp_path("data-home-XXXXXX");
		if (mkdtemp(&path[0])) {
			out.push_back("XDG_DATA_HOME=" + path);
		}
		return out;
	}();
	return settings;
}
