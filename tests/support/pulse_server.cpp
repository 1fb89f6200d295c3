#include "support/pulse_server.h"
#include "support/poll_deadline.h"
#include "support/shell_command.h"
#include "support/wait_deadline.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tandu_test {

// How long the server may take to answer its first client (it measured
// 2-3 ms idle; a loaded machine has taken over 2 s).
static const int START_WAIT_MS = 10000;

// True once a client's connection to p_server is accepted and set up. The
// socket appears when the protocol module loads, before the sinks after it
// and before the server's main loop runs; a client that connects then waits
// unanswered, and the driver under test gives up after its own timeout. The
// server answers only from its main loop, so an answer means every module
// given on the command line is loaded.
static bool answers_a_client(const std::string &p_server, std::chrono::steady_clock::time_point p_deadline) {
	pa_mainloop *loop = pa_mainloop_new();
	if (!loop) {
		return false;
	}
	pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "tandu-test-probe");
	bool answered = false;
	if (context && pa_context_connect(context, p_server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
		while (std::chrono::steady_clock::now() < p_deadline) {
			const pa_context_state_t state = pa_context_get_state(context);
			if (state == PA_CONTEXT_READY) {
				answered = true;
				break;
			}
			if (!PA_CONTEXT_IS_GOOD(state)) {
				break;
			}
			if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
				break;
			}
		}
		pa_context_disconnect(context);
	}
	if (context) {
		pa_context_unref(context);
	}
	pa_mainloop_free(loop);
	return answered;
}

PulseServer::PulseServer() {
	char templ[] = "/tmp/tandu-pulse-XXXXXX";
	if (!mkdtemp(templ)) {
		failure = "cannot make a directory";
		return;
	}
	dir = templ;
	const std::string socket = dir + "/native";
	const std::string log = dir + "/log";

	const char *prev = getenv("PULSE_SERVER");
	had_previous_server = prev != nullptr;
	if (prev) {
		previous_server = prev;
	}

	pid = fork();
	if (pid == 0) {
		setenv("HOME", dir.c_str(), 1);
		setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
		setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
		setenv("PULSE_RUNTIME_PATH", (dir + "/run").c_str(), 1);
		setenv("PULSE_STATE_PATH", (dir + "/state").c_str(), 1);
		FILE *out = freopen(log.c_str(), "w", stdout);
		(void)out;
		dup2(fileno(stdout), fileno(stderr));
		const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
		execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
				"--use-pid-file=no", "--system=no",
				"-L", protocol.c_str(),
				"-L", "module-null-sink sink_name=stereo_sink channels=2 rate=44100",
				"-L", "module-null-sink sink_name=mono_sink channels=1 rate=44100",
				"-L", "module-null-sink sink_name=six_sink channels=6 rate=44100",
				"-L", "module-sine-source source_name=sine_source frequency=440",
				(char *)nullptr);
		_exit(127);
	}
	if (pid < 0) {
		failure = "fork failed";
		return;
	}

	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_WAIT_MS);
	struct stat st;
	bool socket_open = false;
	while (std::chrono::steady_clock::now() < deadline) {
		if (stat(socket.c_str(), &st) == 0) {
			socket_open = true;
			break;
		}
		int status = 0;
		if (WITHIN_DEADLINE(waitpid(pid, &status, WNOHANG)) == pid) {
			pid = -1;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	// The socket's file appears when it is bound, a moment before it
	// listens: a probe then is refused at once. Probe again while the
	// server lives.
	while (socket_open && !ready && std::chrono::steady_clock::now() < deadline) {
		ready = answers_a_client("unix:" + socket, deadline);
		int status = 0;
		if (!ready && WITHIN_DEADLINE(waitpid(pid, &status, WNOHANG)) == pid) {
			pid = -1;
			break;
		}
		if (!ready) {
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}
	if (!ready) {
		std::ifstream in(log);
		std::stringstream text;
		text << in.rdbuf();
		failure = "the PulseAudio server did not start: " + text.str();
		return;
	}
	setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
}

PulseServer::~PulseServer() {
	if (had_previous_server) {
		setenv("PULSE_SERVER", previous_server.c_str(), 1);
	} else {
		unsetenv("PULSE_SERVER");
	}
	if (pid > 0) {
		kill(pid, SIGTERM);
		int status = 0;
		WITHIN_DEADLINE(waitpid(pid, &status, 0));
	}
	if (!dir.empty()) {
		std::string cmd = "rm -rf '" + dir + "'";
		int ignored = system(cmd.c_str());
		(void)ignored;
	}
}

// A recording stream of 16-bit samples at 44100 Hz from p_source.
static pa_simple *_open_recording(const std::string &p_source, int p_channels) {
	pa_sample_spec sample_format;
	sample_format.format = PA_SAMPLE_S16LE;
	sample_format.rate = 44100;
	sample_format.channels = uint8_t(p_channels);
	int error = 0;
	return pa_simple_new(nullptr, "tandu-test", PA_STREAM_RECORD, p_source.c_str(), "record", &sample_format, nullptr, nullptr, &error);
}

std::vector<int16_t> PulseServer::record(const std::string &p_source, int p_channels, int p_frames) const {
	int error = 0;
	pa_simple *s = _open_recording(p_source, p_channels);
	if (!s) {
		return {};
	}
	std::vector<int16_t> samples(size_t(p_frames) * p_channels);
	if (pa_simple_read(s, samples.data(), samples.size() * sizeof(int16_t), &error) < 0) {
		samples.clear();
	}
	pa_simple_free(s);
	return samples;
}

std::vector<int16_t> PulseServer::record_until(const std::string &p_source, int p_channels, const std::function<bool()> &p_done, int p_max_frames) const {
	int error = 0;
	pa_simple *s = _open_recording(p_source, p_channels);
	if (!s) {
		return {};
	}
	// A twentieth of a second a read; a quarter second once it is done.
	const int CHUNK_FRAMES = 2205;
	const int TAIL_FRAMES = 11025;
	std::vector<int16_t> samples;
	int tail = -1;
	while (int(samples.size() / p_channels) < p_max_frames && tail != 0) {
		if (tail < 0 && p_done()) {
			tail = TAIL_FRAMES;
		}
		const int frames = std::min(CHUNK_FRAMES, p_max_frames - int(samples.size() / p_channels));
		const size_t at = samples.size();
		samples.resize(at + size_t(frames) * p_channels);
		if (pa_simple_read(s, samples.data() + at, size_t(frames) * p_channels * sizeof(int16_t), &error) < 0) {
			samples.clear();
			break;
		}
		if (tail > 0) {
			tail = std::max(0, tail - frames);
		}
	}
	pa_simple_free(s);
	return samples;
}

bool PulseServer::wait_for_stream(int p_msec) const {
	for (PollDeadline deadline(p_msec); deadline.running();) {
		std::string inputs;
		if (run_command("pactl list short sink-inputs", &inputs) && !inputs.empty()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

} // namespace tandu_test
