// Address texts as a script or a settings file gives them: parsing must stay
// inside the sixteen bytes, and a valid result must read back the same.
#include "fuzz_target.h"

#include "core/io/ip_address.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(ip_address) {
	String text;
	text.parse_utf8((const char *)data, int(size));
	IP_Address ip(text);
	if (ip.is_valid()) {
		String printed = ip;
		IP_Address again(printed);
		if (!(again == ip)) {
			abort();
		}
	} else if (!ip.is_wildcard() && String(ip) != String()) {
		abort();
	}
	return 0;
}
