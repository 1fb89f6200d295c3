// A device's description, any bytes from anyone on the local network, read
// as a discovery reads it (the library's parser, then the gateway test and
// the URLs built from the description's and the device's addresses): the
// reading stays inside the bytes and the texts it gives stay bounded.
#include "fuzz_target.h"

#include "modules/upnp/upnp.h"

#include <miniupnpc/igd_desc_parse.h>

#include <cstdlib>
#include <cstring>

TANDU_FUZZ_TARGET(upnp_description) {
	if (size < 1) {
		return 0;
	}
	// The first byte picks where the device said its description is.
	const char *const urls[] = {
		"http://192.168.1.1:5000/rootDesc.xml",
		"http://[fe80::1]:49152/desc",
		"http://10.0.0.1",
		"",
	};
	PoolVector<uint8_t> xml;
	if (xml.resize(int(size - 1)) != OK) {
		return 0;
	}
	if (size > 1) {
		PoolVector<uint8_t>::Write w = xml.write();
		memcpy(w.ptr(), data + 1, size - 1);
	}
	String control_url;
	String service_type;
	UPNP::read_description(xml, urls[data[0] % 4], control_url, service_type);
	// The library keeps each name in a fixed field; a longer text would be a
	// read past its end.
	if (service_type.length() >= MINIUPNPC_URL_MAXSIZE) {
		abort();
	}
	return 0;
}
