#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tandu_test {

// A private virtual X server for one test, p_width x p_height at 24 bits,
// on a display number the server picks itself (so two tests never share
// one). display() is what DISPLAY takes while it lives.
class XServer {
public:
	XServer(int p_width, int p_height);
	~XServer();
	XServer(const XServer &) = delete;
	XServer &operator=(const XServer &) = delete;

	// False when the server did not come up; error() then says why.
	bool running() const { return pid > 0 && !name.empty(); }
	const std::string &display() const { return name; }
	const std::string &error() const { return failure; }
	// The environment a program shown on this server runs with: DISPLAY,
	// and a session bus address that leads nowhere. With no address at all,
	// SDL's bus library forks a launcher from its video thread; the forked
	// child of a threaded sanitizer build can hang there for ever, and a
	// launched bus daemon outlives the test.
	std::vector<std::string> client_env() const;

private:
	pid_t pid = -1;
	std::string name;
	std::string failure;
};

} // namespace tandu_test
