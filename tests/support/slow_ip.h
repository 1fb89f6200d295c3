#pragma once

// Stands in for the system's name look-up while it lives: every name
// answers 127.0.0.1 after a pause on the resolver's thread, as a slow or
// stuck name server would. Going, it waits for a look-up in progress.

#include "core/io/ip.h"

#include <chrono>
#include <thread>

namespace tandu_test {

class SlowIP : public IP {
	int delay_msec;

protected:
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override {
		std::this_thread::sleep_for(std::chrono::milliseconds(delay_msec));
		return IP_Address("127.0.0.1");
	}

public:
	explicit SlowIP(int p_delay_msec) :
			delay_msec(p_delay_msec) {}
	~SlowIP() { _stop_worker(); }
};

} // namespace tandu_test
