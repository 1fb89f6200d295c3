/*
 * Runs child programs and collects what they print, how they end and how long their threads wait
 * for a processor. start_child_process forks and execs onto descriptors the caller supplies;
 * run_child_process builds on it with two pipes, a deadline and a final wait. The network
 * functions only build argument lists for unshare and probe once whether they work. The remaining
 * functions search output text, read a child's descriptor piecemeal and take scheduler figures
 * from /proc.
 */
#include "support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tandu_test {

// Returns the child's process id, or -1 when fork fails. Failures after the fork show only as exit
// statuses: 126 when p_cwd cannot be entered, 127 when the program cannot be executed. execv
// searches no PATH, and a relative program path is resolved after the chdir.
int start_child_process(const std::string &p_program, const std::vector<std::string> &p_args, const std::string &p_cwd, const std::vector<std::string> &p_env, int p_out_fd, int p_err_fd) {
	const pid_t pid = fork();
	if (pid == 0) {
		dup2(p_out_fd, STDOUT_FILENO);
		dup2(p_err_fd, STDERR_FILENO);
		// Descriptors from 3 to 1023 that are open now will close on a successful execv. A stray
		// copy of a pipe's write end in a running program would keep that pipe's reader from
		// seeing its end.
		for (int fd = STDERR_FILENO + 1; fd < 1024; fd++) {
			fcntl(fd, F_SETFD, FD_CLOEXEC);
		}
		const int null_in = open("/dev/null", O_RDONLY);
		dup2(null_in, STDIN_FILENO);
		if (chdir(p_cwd.c_str()) != 0) {
			_exit(126);
		}
		for (const std::string &entry : p_env) {
			// putenv keeps the pointer it is given, so each entry needs a copy of its own. Entries
			// add to the inherited environment or replace variables in it.
			putenv(strdup(entry.c_str()));
		}
		std::vector<char *> argv;
		argv.push_back(const_cast<char *>(p_program.c_str()));
		for (const std::string &arg : p_args) {
			argv.push_back(const_cast<char *>(arg.c_str()));
		}
		argv.push_back(nullptr);
		execv(p_program.c_str(), argv.data());
		_exit(127);
	}
	return pid;
}

ChildRun run_child_process(const std::string &p_program, const std::vector<std::string> &p_args, const std::string &p_cwd, const std::vector<std::string> &p_env, int p_timeout_sec, ProcessorHold *r_hold) {
	ChildRun result;
	int out_pipe[2];
	int err_pipe[2];
	if (pipe(out_pipe) != 0) {
		return result;
	}
	if (pipe(err_pipe) != 0) {
		close(out_pipe[0]);
		close(out_pipe[1]);
		return result;
	}
	const pid_t pid = start_child_process(p_program, p_args, p_cwd, p_env, out_pipe[1], err_pipe[1]);
	// The parent must drop its write ends, or the reads below would never reach the end of the
	// output.
	close(out_pipe[1]);
	close(err_pipe[1]);
	if (pid < 0) {
		close(out_pipe[0]);
		close(err_pipe[0]);
		return result;
	}
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(p_timeout_sec);
	pollfd fds[2] = { { out_pipe[0], POLLIN, 0 }, { err_pipe[0], POLLIN, 0 } };
	std::string *sinks[2] = { &result.out, &result.err };
	int open_pipes = 2;
	// The readings of the child's waits, from the line on.
	const int HOLD_READING_MSEC = 5;
	bool weighing = false;
	std::map<long, double> waits_from;
	if (r_hold) {
		r_hold->longest_msec = 0;
	}
	while (open_pipes > 0) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		// Less than a whole millisecond left counts as expired. Output gathered so far stays in
		// the result.
		if (left <= 0) {
			result.timed_out = true;
			kill(pid, SIGKILL);
			break;
		}
		if (r_hold) {
			// The added newlines tie the match to the start of a line but not to its end: "ready"
			// matches "ready now" and not "not ready". An empty text starts the weighing at once.
			if (!weighing && (r_hold->from.empty() || ("\n" + result.out).find("\n" + r_hold->from) != std::string::npos)) {
				weighing = true;
				waits_from = processor_waits_msec(pid);
			} else if (weighing) {
				const std::map<long, double> waits = processor_waits_msec(pid);
				if (!waits.empty()) {
					// The maximum is carried along because a thread that ends vanishes from later
					// readings.
					r_hold->longest_msec = std::max(r_hold->longest_msec, longest_processor_wait_between(waits_from, waits));
				}
			}
		}
		// With a hold to measure, poll wakes at least every 5 ms so that readings go on while the
		// child is silent.
		if (poll(fds, 2, r_hold ? std::min((int)left, HOLD_READING_MSEC) : (int)left) < 0 && errno != EINTR) {
			break;
		}
		for (int i = 0; i < 2; i++) {
			// A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and the
			// pipe is retired. Its descriptor becomes -1, which poll ignores.
			if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) {
				continue;
			}
			char buffer[4096];
			const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
			if (n > 0) {
				sinks[i]->append(buffer, n);
			} else {
				close(fds[i].fd);
				fds[i].fd = -1;
				open_pipes--;
			}
		}
	}
	for (pollfd &fd : fds) {
		if (fd.fd >= 0) {
			close(fd.fd);
		}
	}
	int wait_status = 0;
	waitpid(pid, &wait_status, 0);
	// A run that timed out gets neither status nor signal here, so the SIGKILL sent above is not
	// taken for the child's own end.
	if (!result.timed_out && WIFEXITED(wait_status)) {
		result.status = WEXITSTATUS(wait_status);
	} else if (!result.timed_out && WIFSIGNALED(wait_status)) {
		result.signal = WTERMSIG(wait_status);
	}
	return result;
}

// "-rn" (a user and a network namespace) where the system makes them; as
// root where it makes no user namespace (a chroot), "-n" alone. Asked of
// the system once a process.
static const char *unshare_network_flag() {
	static const char *flag = []() {
		if (run_child_process("/usr/bin/unshare", { "-rn", "/bin/true" }, "/", {}, 30).status == 0) {
			return "-rn";
		}
		if (geteuid() == 0 && run_child_process("/usr/bin/unshare", { "-n", "/bin/true" }, "/", {}, 30).status == 0) {
			return "-n";
		}
		return "-rn";
	}();
	return flag;
}

// The list leaves out unshare itself, so the caller must run /usr/bin/unshare with it.
std::vector<std::string> unshare_network_script_args(const std::string &p_script) {
	return { unshare_network_flag(), "/bin/sh", "-c", p_script };
}

std::vector<std::string> args_in_network_of_its_own(const std::string &p_program, const std::vector<std::string> &p_args) {
	// The shell brings the loopback up, then becomes the program ($0 and its
	// arguments), so that the child's id is the program's.
	std::vector<std::string> args = unshare_network_script_args("ip link set lo up && exec \"$0\" \"$@\"");
	args.push_back(p_program);
	args.insert(args.end(), p_args.begin(), p_args.end());
	return args;
}

// The probe runs /bin/true through the same shell script as a real child, so a failing ip command
// also counts as no. r_why may be null and is written only when the answer is no.
bool can_run_in_network_of_its_own(std::string *r_why) {
	// The kernel may refuse user namespaces, or a container may forbid them;
	// the answer does not change while the process runs.
	static const ChildRun probe = run_child_process("/usr/bin/unshare", args_in_network_of_its_own("/bin/true", {}), "/", {}, 30);
	const bool can = !probe.timed_out && probe.status == 0;
	if (!can && r_why) {
		*r_why = probe.timed_out ? std::string("unshare did not answer in 30 s") : probe.err;
	}
	return can;
}

// Drops everything from ESC and "[" through the next "m", so a red "hi" with its reset code
// becomes plain "hi". Without a later "m" the characters are kept.
std::string without_colour_codes(const std::string &p_text) {
	std::string plain;
	for (size_t i = 0; i < p_text.size(); i++) {
		if (p_text[i] == '\x1b' && i + 1 < p_text.size() && p_text[i + 1] == '[') {
			const size_t end = p_text.find('m', i);
			if (end != std::string::npos) {
				i = end;
				continue;
			}
		}
		plain += p_text[i];
	}
	return plain;
}

// Matches whole, finished lines only: in "ab\ncd" the line "ab" is found, but "cd" is not until
// its newline arrives.
bool has_line(const std::string &p_text, const std::string &p_line) {
	return ("\n" + p_text).find("\n" + p_line + "\n") != std::string::npos;
}

// Maps thread ids to the total wait of each thread since it began, in milliseconds: 2500000 ns
// become 2.5. The map is empty when the process is gone, and a thread that ends during the listing
// is skipped.
std::map<long, double> processor_waits_msec(int p_pid) {
	std::map<long, double> waits;
	const std::string tasks_path = "/proc/" + std::to_string(p_pid) + "/task";
	DIR *tasks = opendir(tasks_path.c_str());
	if (!tasks) {
		return waits;
	}
	while (dirent *task = readdir(tasks)) {
		if (task->d_name[0] == '.') {
			continue;
		}
		// schedstat: time run, time waiting on a run queue (both ns), slices.
		FILE *f = fopen((tasks_path + "/" + task->d_name + "/schedstat").c_str(), "r");
		if (!f) {
			continue;
		}
		long long run_ns = 0;
		long long wait_ns = 0;
		if (fscanf(f, "%lld %lld", &run_ns, &wait_ns) == 2) {
			waits[atol(task->d_name)] = wait_ns / 1e6;
		}
		fclose(f);
	}
	closedir(tasks);
	return waits;
}

// Totals only grow, so the difference is the wait within the interval: 3.0 before and 10.5 after
// give 7.5. A thread absent from p_before counts from zero.
double longest_processor_wait_between(const std::map<long, double> &p_before, const std::map<long, double> &p_after) {
	double longest = 0;
	for (const auto &thread : p_after) {
		const auto before = p_before.find(thread.first);
		longest = std::max(longest, thread.second - (before == p_before.end() ? 0.0 : before->second));
	}
	return longest;
}

// Waits up to p_wait_msec for the first piece, then takes only what is already there. False means
// the output ended or the read failed; true can also mean that nothing came.
bool read_child_output(int p_fd, std::string &r_out, int p_wait_msec) {
	pollfd fd = { p_fd, POLLIN, 0 };
	for (int wait = p_wait_msec; poll(&fd, 1, wait) > 0; wait = 0) {
		char buffer[4096];
		const ssize_t n = read(p_fd, buffer, sizeof(buffer));
		if (n <= 0) {
			return false;
		}
		r_out.append(buffer, size_t(n));
	}
	return true;
}

// Reads in slices of 100 ms so the deadline is checked in between. The last check finds a line
// that arrived just before the output ended.
bool read_child_output_until_line(int p_fd, std::string &r_out, const std::string &p_line, int p_msec) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_msec);
	while (!has_line(r_out, p_line) && std::chrono::steady_clock::now() < deadline) {
		if (!read_child_output(p_fd, r_out, 100)) {
			break;
		}
	}
	return has_line(r_out, p_line);
}

} // namespace tandu_test
