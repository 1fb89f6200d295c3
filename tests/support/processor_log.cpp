// With TANDU_TEST_PROCESSOR_LOG naming a file, every test case appends one
// line to it: the binary, the case, its wall time and the processor time it
// took (this process and the children it waited for), the most processors
// this process kept busy in a WINDOW_MSEC window of it, the most of its
// threads busy at once in one, and the case of the parent process that
// started this one, if any (a case run again inside a network of its own
// counts as its parent's). A flood and the server it floods sleep between
// their bursts, and fail when the two do not get their processors side by
// side: tools/processor-tests reads these lines to find the cases that need
// the machine to themselves. Unset, nothing is measured (and no sampler
// thread runs).

#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

const char *PARENT_CASE_ENV = "TANDU_TEST_PROCESSOR_PARENT";
// The windows the sampler weighs a case's threads over: long enough to hold
// a flood's bursts and the frames between them, short enough that a burst
// is not averaged away by the quiet before it. A thread counts as busy in a
// window when it ran BUSY_PERCENT of it.
const int WINDOW_MSEC = 200;
const int BUSY_PERCENT = 20;

// The processor time each thread of this process has run, by thread id, in
// nanoseconds (the scheduler's own count, /proc/self/task/<id>/schedstat).
std::map<long, long long> thread_run_times() {
	std::map<long, long long> times;
	DIR *tasks = opendir("/proc/self/task");
	if (!tasks) {
		return times;
	}
	while (dirent *task = readdir(tasks)) {
		if (task->d_name[0] == '.') {
			continue;
		}
		const std::string path = std::string("/proc/self/task/") + task->d_name + "/schedstat";
		FILE *f = fopen(path.c_str(), "r");
		long long ns = 0;
		if (f) {
			if (fscanf(f, "%lld", &ns) == 1) {
				times[atol(task->d_name)] = ns;
			}
			fclose(f);
		}
	}
	closedir(tasks);
	return times;
}

// This process's processor time and that of the children it waited for.
double processor_seconds() {
	double total = 0;
	for (int who : { RUSAGE_SELF, RUSAGE_CHILDREN }) {
		rusage usage = {};
		getrusage(who, &usage);
		total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
	}
	return total;
}

// Weighs this process's threads window by window from a thread of its own
// and keeps, since the last reset, the most processors they kept busy in a
// window and the most of them busy in one at once.
class PeakSampler {
	std::thread thread;
	std::atomic<bool> stop_asked{ false };
	// Thousandths of a processor.
	std::atomic<int> peak_milli{ 0 };
	std::atomic<int> peak_busy{ 0 };

public:
	PeakSampler() {
		thread = std::thread([this]() {
			const long self = long(syscall(SYS_gettid));
			std::map<long, long long> before = thread_run_times();
			while (!stop_asked) {
				std::this_thread::sleep_for(std::chrono::milliseconds(WINDOW_MSEC));
				const std::map<long, long long> now = thread_run_times();
				long long total = 0;
				int busy = 0;
				for (const auto &t : now) {
					if (t.first == self) {
						continue;
					}
					const auto was = before.find(t.first);
					const long long ran = t.second - (was == before.end() ? 0 : was->second);
					total += ran;
					busy += ran * 100 >= (long long)WINDOW_MSEC * 1000000 * BUSY_PERCENT ? 1 : 0;
				}
				before = now;
				const int milli = int(total / (WINDOW_MSEC * 1000LL));
				if (milli > peak_milli) {
					peak_milli = milli;
				}
				if (busy > peak_busy) {
					peak_busy = busy;
				}
			}
		});
	}
	void reset() {
		peak_milli = 0;
		peak_busy = 0;
	}
	double peak() const { return peak_milli / 1000.0; }
	int busy_threads() const { return peak_busy; }
	~PeakSampler() {
		stop_asked = true;
		WITHIN_DEADLINE(thread.join());
	}
};

class ProcessorLog : public ::testing::EmptyTestEventListener {
	std::string path;
	std::string binary;
	// The case that started this process, handed down in the environment.
	std::string parent_case;
	std::chrono::steady_clock::time_point started;
	double processor_at_start = 0;
	PeakSampler sampler;

public:
	ProcessorLog(const char *p_path) :
			path(p_path) {
		char buf[4096];
		const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
		binary = n > 0 ? std::string(buf, size_t(n)) : "?";
		binary = binary.substr(binary.rfind('/') + 1);
		const char *parent = getenv(PARENT_CASE_ENV);
		parent_case = parent && *parent ? parent : "-";
	}
	void OnTestStart(const ::testing::TestInfo &p_info) override {
		// Set in this process only while the case runs; tests run one at a time.
		if (parent_case == "-") {
			setenv(PARENT_CASE_ENV, (std::string(p_info.test_suite_name()) + "." + p_info.name()).c_str(), 1);
		}
		started = std::chrono::steady_clock::now();
		processor_at_start = processor_seconds();
		sampler.reset();
	}
	void OnTestEnd(const ::testing::TestInfo &p_info) override {
		const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
		const double used = processor_seconds() - processor_at_start;
		char line[1024];
		const int len = snprintf(line, sizeof(line), "%s %s.%s %.3f %.3f %.2f %d %s\n", binary.c_str(), p_info.test_suite_name(), p_info.name(), wall, used, sampler.peak(), sampler.busy_threads(), parent_case.c_str());
		// One write of the whole line, appended: shares of an area and the
		// children they start write to the same file at once.
		const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
		if (fd >= 0 && len > 0) {
			if (write(fd, line, size_t(len)) != len) {
				fprintf(stderr, "processor log: could not write %s\n", path.c_str());
			}
		}
		if (fd >= 0) {
			close(fd);
		}
	}
};

bool install_processor_log() {
	const char *path = getenv("TANDU_TEST_PROCESSOR_LOG");
	if (path && *path) {
		::testing::UnitTest::GetInstance()->listeners().Append(new ProcessorLog(path));
	}
	return true;
}

const bool installed = install_processor_log();

} // namespace
