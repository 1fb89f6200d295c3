/*
 * Registers the three network time limits as project settings and turns their current values into
 * microseconds. from_settings takes a fresh snapshot at each call, so a later change of a setting
 * leaves earlier snapshots as they were.
 */
#include "core/io/network_timeouts.h"

#include "core/project_settings.h"

const char *NetworkTimeouts::CONNECT_SETTING = "network/limits/tcp/connect_timeout_msec";
const char *NetworkTimeouts::HANDSHAKE_SETTING = "network/limits/ssl/handshake_timeout_msec";
const char *NetworkTimeouts::IDLE_SETTING = "network/limits/http/idle_timeout_msec";

void NetworkTimeouts::define_settings() {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const struct {
		const char *name;
		int value;
	} settings[] = {
		{ CONNECT_SETTING, DEFAULT_CONNECT_MSEC },
		{ HANDSHAKE_SETTING, DEFAULT_HANDSHAKE_MSEC },
		{ IDLE_SETTING, DEFAULT_IDLE_MSEC },
	};
	for (const auto &s : settings) {
		GLOBAL_DEF(s.name, s.value);
		if (ps) {
			// The range is only a hint: _timeout_usec checks the sign and sets no upper end.
			ps->set_custom_property_info(s.name, PropertyInfo(Variant::INT, s.name, PROPERTY_HINT_RANGE, "0,600000,1,or_greater"));
		}
	}
}

// A value that is not a number, or is negative, counts as the default
// rather than as no limit.
static uint64_t _timeout_usec(ProjectSettings *p_settings, const char *p_name, int p_default_msec) {
	int64_t msec = p_default_msec;
	if (p_settings && p_settings->has_setting(p_name)) {
		const Variant v = p_settings->get(p_name);
		if (v.get_type() == Variant::INT || v.get_type() == Variant::REAL) {
			// A real number loses its fraction here: 1500.7 becomes 1500.
			msec = (int64_t)v;
		}
	}
	if (msec < 0) {
		msec = p_default_msec;
	}
	// 30,000 ms becomes 30,000,000 here, while 0 stays 0 and so still means no limit.
	return (uint64_t)msec * 1000;
}

NetworkTimeouts NetworkTimeouts::from_settings() {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	NetworkTimeouts t;
	t.connect_usec = _timeout_usec(ps, CONNECT_SETTING, DEFAULT_CONNECT_MSEC);
	t.handshake_usec = _timeout_usec(ps, HANDSHAKE_SETTING, DEFAULT_HANDSHAKE_MSEC);
	t.idle_usec = _timeout_usec(ps, IDLE_SETTING, DEFAULT_IDLE_MSEC);
	return t;
}
