// A gateway's answer to a control action, any bytes under any status: the
// reader must stay inside the text, and only the action's own response
// element under HTTP 200 may count as success.
#include "fuzz_target.h"

#include "modules/upnp/upnp_soap_call.h"

#include <miniupnpc/upnpcommands.h>

#include <cstdlib>

TANDU_FUZZ_TARGET(upnp_answer) {
	if (size < 1) {
		return 0;
	}
	// The first byte picks the status: mostly 200, else a fault or another.
	const int statuses[] = { 200, 200, 500, 404 };
	const int status = statuses[data[0] % 4];
	String body;
	body.parse_utf8((const char *)data + 1, int(size - 1));
	Map<String, String> values;
	const int result = UPNPSoapCall::parse_answer(status, body, "AddPortMapping", &values);
	if (result == UPNPCOMMAND_SUCCESS && (status != 200 || body.find("AddPortMappingResponse") < 0)) {
		abort();
	}
	if (status == 200 && result != UPNPCOMMAND_SUCCESS && result != UPNPCOMMAND_INVALID_RESPONSE) {
		abort();
	}
	if (status != 200 && result == UPNPCOMMAND_SUCCESS) {
		abort();
	}
	return 0;
}
