#pragma once

#include <map>
#include <string>
#include <vector>

namespace tandu_test {

// What a program run by run_child_process did.
struct ChildRun {
	// The exit status, or -1 when the run was killed or ended by a signal.
	int status = -1;
	bool timed_out = false;
	// The signal that ended the run, or 0.
	int signal = 0;
	std::string out;
	std::string err;
};

// Starts p_program with p_args in p_cwd, with p_env added to its environment,
// its standard output and error on the given descriptors (which stay open
// here; every other descriptor closes at exec) and its input on /dev/null.
// Returns the child's id.
int start_child_process(const std::string &p_program, const std::vector<std::string> &p_args, const std::string &p_cwd, const std::vector<std::string> &p_env, int p_out_fd, int p_err_fd);

// What a run weighs of the machine while a child works: the most the
// machine kept one of its threads waiting for a processor (the scheduler's
// count, read every few milliseconds), from when its output holds a line
// that begins with `from` (the whole run when empty) to the last reading
// before it ended.
// A row that bounds in wall time what a child did in a span adds it.
struct ProcessorHold {
	std::string from;
	double longest_msec = 0;
};

// Runs p_program with p_args in p_cwd, with p_env added to its environment
// and an empty standard input, and collects both of its outputs. A run that
// lasts more than p_timeout_sec is killed (timed_out). With r_hold, weighs
// how long the machine held the child back meanwhile.
ChildRun run_child_process(const std::string &p_program, const std::vector<std::string> &p_args, const std::string &p_cwd, const std::vector<std::string> &p_env, int p_timeout_sec, ProcessorHold *r_hold = nullptr);

// Appends to r_out what a child wrote to p_fd: waits up to p_wait_msec for
// its first bytes, then takes all that waits. False once the child has
// closed its end (it ended).
bool read_child_output(int p_fd, std::string &r_out, int p_wait_msec);

// Reads p_fd into r_out until it holds p_line as a whole line, the child
// closes its end or p_msec pass; whether the line came.
bool read_child_output_until_line(int p_fd, std::string &r_out, const std::string &p_line, int p_msec);

// Whether a child can run in a network of its own here: a user and network
// namespace whose loopback is up, where every port is free whatever else
// the machine runs (another clone's tests, a developer's). Asked of the
// system once a process; r_why, when it cannot, says what the system said.
bool can_run_in_network_of_its_own(std::string *r_why = nullptr);

// The arguments that make /usr/bin/unshare run p_program with p_args in a
// network of its own (run_child_process("/usr/bin/unshare", these, ...)).
std::vector<std::string> args_in_network_of_its_own(const std::string &p_program, const std::vector<std::string> &p_args);

// The arguments that make /usr/bin/unshare run the shell script p_script
// in a network namespace of its own: in a user namespace too where the
// system allows one, else (as root in a chroot, which may make no user
// namespace) in a network namespace alone.
std::vector<std::string> unshare_network_script_args(const std::string &p_script);

// A child's output without its terminal colour codes (ESC [ ... m).
std::string without_colour_codes(const std::string &p_text);

// Whether p_text (a child's output) holds p_line as a whole line.
bool has_line(const std::string &p_text, const std::string &p_line);

// Each thread of process p_pid by id, and the time it has spent ready to run
// but waiting for a processor, in milliseconds (the scheduler's own count);
// empty when the system does not tell. Two readings weigh how long a loaded
// machine held a child back in between: a row that bounds the child's
// latency in wall time adds what the machine took from it.
std::map<long, double> processor_waits_msec(int p_pid);
// The most one thread waited between two such readings (a thread first seen
// in p_after counts from 0).
double longest_processor_wait_between(const std::map<long, double> &p_before, const std::map<long, double> &p_after);

} // namespace tandu_test
