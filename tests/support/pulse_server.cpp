#include "support/pulse_server.h"

#include <pulse/error.h>
#include <pulse/simple.h>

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

// How long the server may take to open its socket (it measured 2-3 ms).
static const int START_WAIT_MS = 10000;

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

	struct stat st;
	for (int waited = 0; waited < START_WAIT_MS; waited += 5) {
		if (stat(socket.c_str(), &st) == 0) {
			ready = true;
			break;
		}
		int status = 0;
		if (waitpid(pid, &status, WNOHANG) == pid) {
			pid = -1;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
		waitpid(pid, &status, 0);
	}
	if (!dir.empty()) {
		std::string cmd = "rm -rf '" + dir + "'";
		int ignored = system(cmd.c_str());
		(void)ignored;
	}
}

std::vector<int16_t> PulseServer::record(const std::string &p_source, int p_channels, int p_frames) const {
	pa_sample_spec sample_format;
	sample_format.format = PA_SAMPLE_S16LE;
	sample_format.rate = 44100;
	sample_format.channels = uint8_t(p_channels);
	int error = 0;
	pa_simple *s = pa_simple_new(nullptr, "tandu-test", PA_STREAM_RECORD, p_source.c_str(), "record", &sample_format, nullptr, nullptr, &error);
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

} // namespace tandu_test
