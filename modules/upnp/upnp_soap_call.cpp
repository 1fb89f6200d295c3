/*
 * Builds a SOAP request for one gateway action, posts it through UPNPHttpExchange and reduces
 * whatever comes back to a single integer code. The call wraps the arguments in an envelope, and a
 * complete answer is decoded to text and handed to the parser. The parser scans the tags with a
 * small forward-only reader, then judges the HTTP status together with the element names found. No
 * state is kept between calls, so each result depends only on its arguments and the gateway's
 * answer.
 */
#include "modules/upnp/upnp_soap_call.h"

#include "core/error_macros.h"
#include "modules/upnp/upnp_http_exchange.h"

#include <miniupnpc/upnpcommands.h>

// p_arguments alternates names and values; a last name without a value is dropped by the loop's
// bound. Values are escaped, but argument names and the action go in as they are, so they must
// already be valid element names.
static String _envelope(const String &p_service_type, const String &p_action, const Vector<String> &p_arguments) {
	String body = "<?xml version=\"1.0\"?>\r\n"
				  "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
				  "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>";
	body += "<u:" + p_action + " xmlns:u=\"" + p_service_type.xml_escape(true) + "\">";
	for (int i = 0; i + 1 < p_arguments.size(); i += 2) {
		body += "<" + p_arguments[i] + ">" + p_arguments[i + 1].xml_escape() + "</" + p_arguments[i] + ">";
	}
	body += "</u:" + p_action + "></s:Body></s:Envelope>\r\n";
	return body;
}

static String _text(const PoolVector<uint8_t> &p_bytes) {
	// An empty body returns here, before a pointer to its bytes is asked for.
	if (p_bytes.size() == 0) {
		return String();
	}
	return String::utf8((const char *)p_bytes.read().ptr(), p_bytes.size());
}

// The name of an element without its namespace prefix.
static String _local_name(const String &p_name) {
	int colon = p_name.find(":");
	return colon >= 0 ? p_name.substr(colon + 1, p_name.length() - colon - 1) : p_name;
}

// Every element of the text that holds only text (no child element), by
// local name; the first of a name wins. r_names gets every element name met.
static void _simple_elements(const String &p_body, Map<String, String> &r_values, Vector<String> &r_names) {
	int pos = 0;
	const int length = p_body.length();
	while (pos < length) {
		int open = p_body.find("<", pos);
		if (open < 0) {
			return;
		}
		int close = p_body.find(">", open);
		if (close < 0) {
			return;
		}
		// Moving past the tag before any of the skips below is what makes every pass advance, so
		// the loop ends on malformed text too.
		pos = close + 1;
		String tag = p_body.substr(open + 1, close - open - 1);
		if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!') {
			continue;
		}
		bool self_closing = tag.ends_with("/");
		// The name ends at the first space or slash: a slash inside it is
		// no part of any name, so "Ad/dPortMappingResponse" names "Ad".
		int end = 0;
		while (end < tag.length() && tag[end] != '/' && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\r' && tag[end] != '\n') {
			end++;
		}
		String name = _local_name(tag.substr(0, end));
		r_names.push_back(name);
		if (self_closing) {
			if (!r_values.has(name)) {
				r_values[name] = String();
			}
			continue;
		}
		// Text counts only if the next tag is a closing one: in "<a><b>5</b></a>", a is followed
		// by "<b" and gets no value, while b gets "5".
		int next = p_body.find("<", pos);
		if (next < 0 || next + 1 >= length || p_body[next + 1] != '/') {
			continue;
		}
		if (!r_values.has(name)) {
			r_values[name] = p_body.substr(pos, next - pos).xml_unescape();
		}
	}
}

int UPNPSoapCall::parse_answer(int p_http_status, const String &p_body, const String &p_action, Map<String, String> *r_values) {
	Map<String, String> values;
	Vector<String> names;
	_simple_elements(p_body, values, names);

	if (p_http_status != 200) {
		// A fault names its UPnP error; without one it is an HTTP failure.
		if (values.has("errorCode")) {
			String code = values["errorCode"].strip_edges();
			// Only 1 to 9999 passes, so a fault can never come out as success (0) or as one of the
			// library's negative codes: "718" returns 718, "0" and "-1" become an HTTP error.
			if (code.is_valid_integer() && code.length() <= 4 && code.to_int() > 0) {
				return code.to_int();
			}
		}
		return UPNPCOMMAND_HTTP_ERROR;
	}

	// Looked up among the names, not the values, because a response element with child elements
	// has no value of its own.
	const String response = p_action + "Response";
	bool answered = false;
	for (int i = 0; i < names.size() && !answered; i++) {
		answered = names[i] == response;
	}
	if (!answered) {
		return UPNPCOMMAND_INVALID_RESPONSE;
	}
	// Written only on success; after a failure the caller's map is as it was.
	if (r_values) {
		*r_values = values;
	}
	return UPNPCOMMAND_SUCCESS;
}

int UPNPSoapCall::call(const String &p_control_url, const String &p_service_type, const String &p_action,
		const Vector<String> &p_arguments, Map<String, String> *r_values, uint64_t p_deadline_usec, bool *r_cut_short) {
	if (r_cut_short) {
		*r_cut_short = false;
	}
	Vector<String> headers;
	headers.push_back("Content-Type: text/xml; charset=\"utf-8\"");
	headers.push_back("SOAPAction: \"" + p_service_type + "#" + p_action + "\"");
	int status = -1;
	PoolVector<uint8_t> body;
	switch (UPNPHttpExchange::post(p_control_url, headers, _envelope(p_service_type, p_action, p_arguments), status, body, p_deadline_usec)) {
		case UPNPHttpExchange::OUTCOME_ANSWERED:
			return parse_answer(status, _text(body), p_action, r_values);
		case UPNPHttpExchange::OUTCOME_TIMED_OUT:
			FAIL_NOW_V_MSG(UPNPCOMMAND_HTTP_ERROR, "The gateway at " + p_control_url + " did not answer " + p_action + " within " + itos(TIMEOUT_MSEC) + " ms.");
		case UPNPHttpExchange::OUTCOME_TOO_LARGE:
			FAIL_NOW_V_MSG(UPNPCOMMAND_HTTP_ERROR, "The gateway at " + p_control_url + " answered " + p_action + " with more than " + itos(MAX_ANSWER_BYTES) + " bytes.");
		// Returns the same code as a failed connection, so only r_cut_short tells the two apart.
		case UPNPHttpExchange::OUTCOME_CUT_SHORT:
			if (r_cut_short) {
				*r_cut_short = true;
			}
			break;
		case UPNPHttpExchange::OUTCOME_FAILED:
			break;
	}
	// Bad URL, or no connection to the gateway.
	return UPNPCOMMAND_HTTP_ERROR;
}
