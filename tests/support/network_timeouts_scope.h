#pragma once

// Short network timeouts for one scope, so tests of a stalled peer end in
// a fraction of a second; the settings are put back after (and a settings
// object made for the scope when the test binary has none). Values in
// milliseconds, 0 for no limit.

#include "core/io/network_timeouts.h"
#include "core/project_settings.h"

namespace tandu_test {

class NetworkTimeoutsScope {
public:
	NetworkTimeoutsScope(int p_connect_msec, int p_handshake_msec, int p_idle_msec) {
		ProjectSettings *settings = ProjectSettings::get_singleton();
		if (!settings) {
			settings = own = memnew(ProjectSettings);
		}
		const int values[3] = { p_connect_msec, p_handshake_msec, p_idle_msec };
		for (int i = 0; i < 3; i++) {
			had[i] = settings->has_setting(names()[i]);
			if (had[i]) {
				previous[i] = settings->get(names()[i]);
			}
			settings->set(names()[i], values[i]);
		}
	}
	~NetworkTimeoutsScope() {
		if (own) {
			memdelete(own);
			return;
		}
		ProjectSettings *settings = ProjectSettings::get_singleton();
		for (int i = 0; i < 3; i++) {
			if (had[i]) {
				settings->set(names()[i], previous[i]);
			} else {
				settings->clear(names()[i]);
			}
		}
	}
	NetworkTimeoutsScope(const NetworkTimeoutsScope &) = delete;
	NetworkTimeoutsScope &operator=(const NetworkTimeoutsScope &) = delete;

private:
	static const char *const *names() {
		static const char *const list[3] = { NetworkTimeouts::CONNECT_SETTING, NetworkTimeouts::HANDSHAKE_SETTING, NetworkTimeouts::IDLE_SETTING };
		return list;
	}
	ProjectSettings *own = nullptr;
	bool had[3] = {};
	Variant previous[3];
};

} // namespace tandu_test
