#pragma once

#include <string>
#include <sys/types.h>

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

private:
	pid_t pid = -1;
	std::string name;
	std::string failure;
};

} // namespace tandu_test
