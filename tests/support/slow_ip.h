#pragma once

// Stands in for the system's name look-up while it lives: every name
// answers 127.0.0.1 after a pause on the resolver's thread, as a slow or
// stuck name server would. It goes only once a look-up in progress has
// ended, since the resolver's thread is inside it (the base class stops that
// thread, but only after this part is gone); a test gives it no further
// names to look up by then.

#include "core/io/ip.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tandu_test {

class SlowIP : public IP {
	int delay_msec;
	std::atomic<int> resolving{ 0 };

protected:
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override {
		resolving++;
		std::this_thread::sleep_for(std::chrono::milliseconds(delay_msec));
		resolving--;
		return IP_Address("127.0.0.1");
	}

public:
	explicit SlowIP(int p_delay_msec) :
			delay_msec(p_delay_msec) {}
	~SlowIP() {
		while (resolving > 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
};

} // namespace tandu_test
