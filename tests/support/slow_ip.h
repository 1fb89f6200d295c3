#pragma once

// Stands in for the system's name look-up while it lives: every name
// answers 127.0.0.1 after a pause on the resolver's thread, as a slow or
// stuck name server would. Made with `held()`, a look-up waits until the test
// calls `release()` (or 10 s pass), so a test can tell "the caller went on
// while the look-up ran" without reading a clock. Going, it waits for a
// look-up in progress.

#include "core/io/ip.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tandu_test {

class SlowIP : public IP {
	int delay_msec;
	std::mutex mutex;
	std::condition_variable released_cv;
	bool released = false;

protected:
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override {
		if (delay_msec >= 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(delay_msec));
		} else {
			std::unique_lock<std::mutex> lock(mutex);
			released_cv.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
		}
		return IP_Address("127.0.0.1");
	}

public:
	explicit SlowIP(int p_delay_msec) :
			delay_msec(p_delay_msec) {}
	static int held() { return -1; }
	void release() {
		{
			std::lock_guard<std::mutex> lock(mutex);
			released = true;
		}
		released_cv.notify_all();
	}
	~SlowIP() {
		release();
		_stop_worker();
	}
};

} // namespace tandu_test
