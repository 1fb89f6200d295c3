/*
 * Keeps what a discovery learned about one UPnP device and sends it the port mapping commands.
 * UPNP::parse_igd stores the control URL, service type and local address first and sets the status
 * to OK last; the address query and the adding of a mapping refuse to run without that status.
 * Each command goes out as one UPNPSoapCall to the stored control URL and service type. Adding and
 * deleting turn the call's code into a UPNPResult, while the client lookup hands it back raw.
 */
#include "modules/upnp/upnp_device.h"

#include "core/class_db.h"
#include "modules/upnp/upnp.h"

#include "modules/upnp/upnp_soap_call.h"

#include <miniupnpc/upnpcommands.h>

#include <cstring>

void UPNPDevice::set_description_url(const String &p_url) {
	description_url = p_url;
}

String UPNPDevice::get_description_url() const {
	return description_url;
}

// This is the search target the device answered with, not the service that commands are addressed
// to; that one is igd_service_type.
void UPNPDevice::set_service_type(const String &p_type) {
	service_type = p_type;
}

String UPNPDevice::get_service_type() const {
	return service_type;
}

void UPNPDevice::set_igd_control_url(const String &p_url) {
	igd_control_url = p_url;
}

String UPNPDevice::get_igd_control_url() const {
	return igd_control_url;
}

void UPNPDevice::set_igd_service_type(const String &p_type) {
	igd_service_type = p_type;
}

String UPNPDevice::get_igd_service_type() const {
	return igd_service_type;
}

// The address serves twice: add_port_mapping sends it as the host to forward to, and
// UPNP::add_port_mapping compares it with a mapping's client to tell this host's mappings from
// another's.
void UPNPDevice::set_igd_our_addr(const String &p_addr) {
	igd_our_addr = p_addr;
}

String UPNPDevice::get_igd_our_addr() const {
	return igd_our_addr;
}

void UPNPDevice::set_igd_status(IGDStatus p_status) {
	igd_status = p_status;
}

UPNPDevice::IGDStatus UPNPDevice::get_igd_status() const {
	return igd_status;
}

// Only the status is looked at, so whoever sets it to OK must have set the control URL, service
// type and local address as well.
bool UPNPDevice::is_valid_gateway() const {
	return igd_status == IGD_STATUS_OK;
}

// Every command goes through UPNPSoapCall, bounded in time and size: the
// library's own commands read a gateway's answer without limit.

String UPNPDevice::query_external_address() const {
	FAIL_IF_V(!is_valid_gateway(), "");

	Map<String, String> values;
	int i = UPNPSoapCall::call(igd_control_url, igd_service_type, "GetExternalIPAddress", Vector<String>(), &values);
	if (i == UPNPCOMMAND_SUCCESS) {
		// An answer without an address, or with something else in its place,
		// is no answer.
		String addr = values.has("NewExternalIPAddress") ? values["NewExternalIPAddress"].strip_edges() : String();
		if (!addr.is_valid_ip_address()) {
			// Turning the success into a failure code sends a malformed answer through the same
			// exit as a failed call, so the caller gets an empty string for both.
			i = UPNPCOMMAND_INVALID_RESPONSE;
		} else {
			return addr;
		}
	}
	FAIL_IF_V(i != UPNPCOMMAND_SUCCESS, "");
	return "";
}

int UPNPDevice::add_port_mapping(int port, int port_internal, String desc, String proto, int duration) const {
	FAIL_IF_V(!is_valid_gateway(), UPNP::UPNP_RESULT_INVALID_GATEWAY);
	FAIL_IF_V(port < 1 || port > 65535, UPNP::UPNP_RESULT_INVALID_PORT);
	// Unlike the external port, the internal one may be 0, which stands for "same as external".
	FAIL_IF_V(port_internal < 0 || port_internal > 65535, UPNP::UPNP_RESULT_INVALID_PORT);
	// The comparison is case-sensitive: "udp" is refused.
	FAIL_IF_V(proto != "UDP" && proto != "TCP", UPNP::UPNP_RESULT_INVALID_PROTOCOL);
	FAIL_IF_V(duration < 0, UPNP::UPNP_RESULT_INVALID_DURATION);

	// With port 7777 and port_internal 0, the gateway is asked to forward 7777 to 7777 on this
	// host.
	if (port_internal < 1) {
		port_internal = port;
	}

	Vector<String> arguments;
	// Names and values alternate in one flat list, so an entry is added or removed as a pair. The
	// empty NewRemoteHost is the wildcard that accepts traffic from any remote host.
	for (const String &s : { String("NewRemoteHost"), String(),
				 String("NewExternalPort"), itos(port),
				 String("NewProtocol"), proto,
				 String("NewInternalPort"), itos(port_internal),
				 String("NewInternalClient"), igd_our_addr,
				 String("NewEnabled"), String("1"),
				 String("NewPortMappingDescription"), desc,
				 String("NewLeaseDuration"), itos(duration) }) {
		arguments.push_back(s);
	}
	int i = UPNPSoapCall::call(igd_control_url, igd_service_type, "AddPortMapping", arguments);

	// Gateway error codes are translated here: 718, for example, becomes
	// UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING, and a code upnp_result doesn't list becomes
	// UPNP_RESULT_UNKNOWN_ERROR.
	FAIL_IF_V(i != UPNPCOMMAND_SUCCESS, UPNP::upnp_result(i));
	return UPNP::UPNP_RESULT_SUCCESS;
}

int UPNPDevice::delete_port_mapping(int port, String proto) const {
	FAIL_IF_V(port < 1 || port > 65535, UPNP::UPNP_RESULT_INVALID_PORT);
	FAIL_IF_V(proto != "UDP" && proto != "TCP", UPNP::UPNP_RESULT_INVALID_PROTOCOL);

	Vector<String> arguments;
	// A gateway identifies a mapping by remote host, external port and protocol, so these must
	// match what add_port_mapping sent, the empty remote host included.
	for (const String &s : { String("NewRemoteHost"), String(), String("NewExternalPort"), itos(port), String("NewProtocol"), proto }) {
		arguments.push_back(s);
	}
	int i = UPNPSoapCall::call(igd_control_url, igd_service_type, "DeletePortMapping", arguments);

	FAIL_IF_V(i != UPNPCOMMAND_SUCCESS, UPNP::upnp_result(i));
	return UPNP::UPNP_RESULT_SUCCESS;
}

// Returns the raw command code, which callers compare with UPNPCOMMAND_SUCCESS rather than a
// UPNPResult. r_client is written only on success.
int UPNPDevice::_find_mapping_client(int port, const String &proto, String &r_client) const {
	Vector<String> arguments;
	for (const String &s : { String("NewRemoteHost"), String(), String("NewExternalPort"), itos(port), String("NewProtocol"), proto }) {
		arguments.push_back(s);
	}
	Map<String, String> values;
	int i = UPNPSoapCall::call(igd_control_url, igd_service_type, "GetSpecificPortMappingEntry", arguments, &values);
	if (i == UPNPCOMMAND_SUCCESS) {
		// Without this check an answer lacking the client would pass as a mapping held by "", and
		// UPNP::add_port_mapping would report a conflict with another host.
		if (!values.has("NewInternalClient")) {
			return UPNPCOMMAND_INVALID_RESPONSE;
		}
		r_client = values["NewInternalClient"];
	}
	return i;
}

void UPNPDevice::_bind_methods() {
	ClassDB::bind_method("is_valid_gateway", &UPNPDevice::is_valid_gateway);
	ClassDB::bind_method("query_external_address", &UPNPDevice::query_external_address);
	// The defaults fill the trailing parameters: add_port_mapping(7777) runs with internal port 0,
	// an empty description, "UDP" and duration 0.
	ClassDB::bind_method("add_port_mapping", &UPNPDevice::add_port_mapping, 0, String(""), String("UDP"), 0);
	ClassDB::bind_method("delete_port_mapping", &UPNPDevice::delete_port_mapping, String("UDP"));

	ClassDB::bind_method("set_description_url", &UPNPDevice::set_description_url);
	ClassDB::bind_method("get_description_url", &UPNPDevice::get_description_url);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "description_url"), "set_description_url", "get_description_url");

	ClassDB::bind_method("set_service_type", &UPNPDevice::set_service_type);
	ClassDB::bind_method("get_service_type", &UPNPDevice::get_service_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "service_type"), "set_service_type", "get_service_type");

	ClassDB::bind_method("set_igd_control_url", &UPNPDevice::set_igd_control_url);
	ClassDB::bind_method("get_igd_control_url", &UPNPDevice::get_igd_control_url);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "igd_control_url"), "set_igd_control_url", "get_igd_control_url");

	ClassDB::bind_method("set_igd_service_type", &UPNPDevice::set_igd_service_type);
	ClassDB::bind_method("get_igd_service_type", &UPNPDevice::get_igd_service_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "igd_service_type"), "set_igd_service_type", "get_igd_service_type");

	ClassDB::bind_method("set_igd_our_addr", &UPNPDevice::set_igd_our_addr);
	ClassDB::bind_method("get_igd_our_addr", &UPNPDevice::get_igd_our_addr);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "igd_our_addr"), "set_igd_our_addr", "get_igd_our_addr");

	ClassDB::bind_method("set_igd_status", &UPNPDevice::set_igd_status);
	ClassDB::bind_method("get_igd_status", &UPNPDevice::get_igd_status);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "igd_status", PROPERTY_HINT_ENUM, ""), "set_igd_status", "get_igd_status");

	BIND_CONSTANT(IGD_STATUS_OK);
	BIND_CONSTANT(IGD_STATUS_HTTP_ERROR);
	BIND_CONSTANT(IGD_STATUS_HTTP_EMPTY);
	BIND_CONSTANT(IGD_STATUS_NO_URLS);
	BIND_CONSTANT(IGD_STATUS_NO_IGD);
	BIND_CONSTANT(IGD_STATUS_DISCONNECTED);
	BIND_CONSTANT(IGD_STATUS_UNKNOWN_DEVICE);
	BIND_CONSTANT(IGD_STATUS_INVALID_CONTROL);
	BIND_CONSTANT(IGD_STATUS_MALLOC_ERROR);
	BIND_CONSTANT(IGD_STATUS_UNKNOWN_ERROR);
}
