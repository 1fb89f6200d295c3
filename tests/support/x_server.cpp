#include "support/x_server.h"
#include "support/wait_deadline.h"

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace tandu_test {

// How long the server may take to open its display (tens of milliseconds
// idle; a loaded machine takes seconds).
static const int START_WAIT_MS = 20000;

XServer::XServer(int p_width, int p_height) {
	int ready[2];
	if (pipe(ready) != 0) {
		failure = "cannot make a pipe";
		return;
	}
	const std::string screen = std::to_string(p_width) + "x" + std::to_string(p_height) + "x24";
	const std::string fd = std::to_string(ready[1]);
	pid = fork();
	if (pid == 0) {
		close(ready[0]);
		// The server writes its display number to the pipe once it accepts
		// clients: that line is the sign it is up.
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", (char *)nullptr);
		_exit(127);
	}
	close(ready[1]);
	if (pid < 0) {
		close(ready[0]);
		failure = "fork failed";
		return;
	}

	std::string number;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_sec(START_WAIT_MS / 1000) * 1000);
	while (number.find('\n') == std::string::npos) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
		if (left <= 0) {
			failure = "Xvfb did not open a display in time";
			break;
		}
		struct pollfd p = { ready[0], POLLIN, 0 };
		const int polled = poll(&p, 1, int(left));
		if (polled < 0 && errno == EINTR) {
			continue;
		}
		if (polled <= 0) {
			continue;
		}
		char buffer[32];
		const ssize_t got = read(ready[0], buffer, sizeof(buffer));
		if (got <= 0) {
			failure = "Xvfb ended before it opened a display (is it installed?)";
			break;
		}
		number.append(buffer, size_t(got));
	}
	close(ready[0]);
	if (failure.empty()) {
		name = ":" + number.substr(0, number.find('\n'));
	}
}

XServer::~XServer() {
	if (pid > 0) {
		kill(pid, SIGTERM);
		int status = 0;
		WITHIN_DEADLINE(waitpid(pid, &status, 0));
	}
}

std::vector<std::string> XServer::client_env() const {
	return { "DISPLAY=" + name, "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tandu-test-bus" };
}

} // namespace tandu_test
