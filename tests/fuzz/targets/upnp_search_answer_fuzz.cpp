// A datagram that came back to a UPnP search, any bytes from anyone on the
// local network: the reading stays inside the datagram, and what it takes
// is plain text no longer than what came.
#include "fuzz_target.h"

#include "modules/upnp/upnp_search.h"

#include <cstdlib>

static bool _is_plain_text(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		if (p_text[i] < 0x20 || p_text[i] > 0x7e) {
			return false;
		}
	}
	return true;
}

TANDU_FUZZ_TARGET(upnp_search_answer) {
	String location = "stale";
	String st = "stale";
	if (!UPNPSearch::parse_answer(data, int(size), location, st)) {
		return 0;
	}
	if (location.length() + st.length() > int(size)) {
		abort();
	}
	if (!_is_plain_text(location) || !_is_plain_text(st)) {
		abort();
	}
	return 0;
}
