#include "process_launcher.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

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

struct Answer {
	int32_t status = -1;
	int64_t peak_kib = 0;
};

std::vector<char *> pointers(const std::vector<std::string> &p_strings) {
	std::vector<char *> out;
	for (const std::string &string : p_strings) {
		out.push_back(const_cast<char *>(string.c_str()));
	}
	out.push_back(nullptr);
	return out;
}

Answer run_here(const std::vector<std::string> &p_argv, char *const *p_environment) {
	Answer answer;
	// Made before the fork: the child of a threaded process may not allocate.
	std::vector<char *> argv = pointers(p_argv);
	const pid_t pid = fork();
	if (pid == 0) {
		const int null_fd = open("/dev/null", O_RDWR);
		dup2(null_fd, STDIN_FILENO);
		dup2(null_fd, STDOUT_FILENO);
		dup2(null_fd, STDERR_FILENO);
		execve(argv[0], argv.data(), p_environment);
		_exit(127);
	}
	int status = 0;
	struct rusage usage = {};
	if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) {
		return answer;
	}
	answer.status = WEXITSTATUS(status);
	answer.peak_kib = usage.ru_maxrss;
	return answer;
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
// settings), one answer, until the benchmark process closes the pipe. Its own
// environment is the one the benchmark process started with.
void serve(int p_requests, int p_answers) {
	std::vector<std::string> argv;
	std::vector<std::string> defaults;
	std::vector<std::string> settings;
	while (receive_strings(p_requests, argv) && receive_strings(p_requests, defaults) && receive_strings(p_requests, settings)) {
		const std::vector<std::string> environment = compose_environment(environ, defaults, settings);
		std::vector<char *> environment_pointers = pointers(environment);
		const Answer answer = argv.empty() ? Answer() : run_here(argv, environment_pointers.data());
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

int ProcessLauncher::run(const std::vector<std::string> &p_argv, const std::vector<std::string> &p_defaults, const std::vector<std::string> &p_settings, long &r_peak_kib) {
	if (request_fd < 0) {
		// No launcher: this process's environment as it is now.
		const std::vector<std::string> environment = compose_environment(environ, p_defaults, p_settings);
		std::vector<char *> environment_pointers = pointers(environment);
		const Answer answer = run_here(p_argv, environment_pointers.data());
		r_peak_kib = long(answer.peak_kib);
		return answer.status;
	}
	Answer answer;
	if (!send_strings(request_fd, p_argv) || !send_strings(request_fd, p_defaults) || !send_strings(request_fd, p_settings) || !read_all(answer_fd, &answer, sizeof(answer))) {
		return -1;
	}
	r_peak_kib = long(answer.peak_kib);
	return answer.status;
}
