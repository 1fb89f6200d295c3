#pragma once

// The crash handler of the platform. None is installed on this platform: it
// only records that the command line asked for it to be off.
class CrashHandler {
	bool disabled = false;

public:
	void initialize();
	void disable();
	bool is_disabled() const { return disabled; }
};
