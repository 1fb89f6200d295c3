#pragma once

#include "core/map.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "modules/upnp/upnp_http_exchange.h"

// One action sent to a gateway's control URL, over one bounded exchange
// (UPNPHttpExchange). Runs synchronously on the calling thread, as the
// gateway commands always have.
//
// The result is the library's command code (UPNPCOMMAND_SUCCESS and the
// negative failures) or the UPnP error code of the gateway's fault, so that
// UPNP::upnp_result maps both as before. An answer counts as success only
// when it is HTTP 200 and holds the action's response element: anything
// else a gateway sends with 200 is an invalid response.
class UPNPSoapCall {
public:
	// The bounds of the exchange, named here for the reports.
	static const int TIMEOUT_MSEC = UPNPHttpExchange::TIMEOUT_MSEC;
	static const int MAX_ANSWER_BYTES = UPNPHttpExchange::MAX_ANSWER_BYTES;

	// p_arguments: name and value pairs, in order. r_values, when given,
	// gets every simple element of the response (name without prefix, text
	// unescaped). p_deadline_usec: the caller's own deadline (OS ticks, 0
	// for none); an exchange it cuts short is not reported here, and
	// r_cut_short, when given, says so.
	static int call(const String &p_control_url, const String &p_service_type, const String &p_action,
			const Vector<String> &p_arguments, Map<String, String> *r_values = nullptr, uint64_t p_deadline_usec = 0, bool *r_cut_short = nullptr);

	// The parts of an answer, apart from the network: for the exchange above
	// and for tests of what a gateway may send.
	static int parse_answer(int p_http_status, const String &p_body, const String &p_action, Map<String, String> *r_values);
};
