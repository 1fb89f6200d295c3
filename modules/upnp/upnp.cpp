#include "modules/upnp/upnp.h"

#include "core/class_db.h"

#include "core/io/ip.h"
#include "core/map.h"
#include "core/os/os.h"
#include "core/scoped_owner.h"
#include "core/set.h"
#include "modules/upnp/upnp_http_exchange.h"
#include "modules/upnp/upnp_library.h"
#include "modules/upnp/upnp_search.h"
#include "modules/upnp/upnp_soap_call.h"
#include "scene/main/http_request.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// The policy of a socket descriptor.
struct UPNPFdPolicy {
	static int none() { return -1; }
	static void release(int p_fd) { ::close(p_fd); }
};

// What one discovery fetched: each description of its device list, by URL.
struct UPNPDescription {
	// The HTTP status of the answer; -1 when none came whole.
	int status = -1;
	PoolVector<uint8_t> xml;
};

// The outcome of the gateway selection over a whole device list.
enum UPNPSelection {
	SELECTION_NONE = 0,
	SELECTION_CONNECTED = 1,
	SELECTION_NOT_CONNECTED = 2,
	SELECTION_NOT_A_GATEWAY = 3,
};

struct UPNPDescriptions {
	Map<String, UPNPDescription> by_url;
	// When the checks of the discovery must end (OS ticks).
	uint64_t deadline_usec = 0;
	// What was skipped or cut short for want of time, each URL once, in the
	// order met.
	Vector<String> skipped;
	Set<String> skipped_set;
	// Whether each connection service asked (control URL and service type)
	// is connected with a public address.
	Map<String, bool> connected;
	// The gateway of the whole list, chosen by the first device check that
	// asks: every device's check selects over the same list with the same
	// descriptions, so the others take its outcome as it is.
	bool selected = false;
	UPNPSelection selection = SELECTION_NONE;
	String control_url;
	String service_type;
	String our_addr;
	// Descriptions read by the library's parser.
	int parses = 0;

	bool out_of_time() const { return OS::get_singleton()->get_ticks_usec() >= deadline_usec; }
	void skip(const String &p_url) {
		if (!skipped_set.has(p_url)) {
			skipped_set.insert(p_url);
			skipped.push_back(p_url);
		}
	}
};

bool UPNP::is_common_device(const String &dev) const {
	return dev.empty() ||
			dev.find("InternetGatewayDevice") >= 0 ||
			dev.find("WANIPConnection") >= 0 ||
			dev.find("WANPPPConnection") >= 0 ||
			dev.find("rootdevice") >= 0;
}

int UPNP::discover(int timeout, int ttl, const String &device_filter) {
	FAIL_IF_V(timeout < 0, UPNP_RESULT_INVALID_PARAM);
	FAIL_IF_V(ttl < 0, UPNP_RESULT_INVALID_PARAM);
	FAIL_IF_V(ttl > 255, UPNP_RESULT_INVALID_PARAM);
	// The library cuts the local port to 16 bits: the search would go out
	// from a port nobody named.
	FAIL_IF_V(discover_local_port < 0 || discover_local_port > 65535, UPNP_RESULT_INVALID_PARAM);

	devices.clear();
	const UPNPFunctions *upnp = upnp_library();
	if (!upnp) {
		return UPNP_RESULT_UNKNOWN_ERROR;
	}

	UPNPSearch::Settings settings;
	settings.multicast_if = discover_multicast_if;
	settings.local_port = discover_local_port;
	settings.ipv6 = discover_ipv6;
	settings.ttl = ttl;
	Vector<UPNPSearch::Answer> answers;
	if (UPNPSearch::search(settings, !is_common_device(device_filter), timeout, answers) != UPNPSearch::RESULT_OK) {
		return UPNP_RESULT_SOCKET_ERROR;
	}
	if (answers.empty()) {
		return UPNP_RESULT_NO_DEVICES;
	}

	UPNPDescriptions fetched;
	fetched.deadline_usec = OS::get_singleton()->get_ticks_usec() + uint64_t(DEVICE_CHECKS_MSEC) * 1000;
	for (int i = 0; i < answers.size(); i++) {
		if (device_filter.empty() || answers[i].st.find(device_filter) >= 0) {
			add_device_to_list(answers[i], answers, fetched);
		}
	}
	last_description_parses = fetched.parses;
	if (!fetched.skipped.empty()) {
		String urls;
		const int named = MIN(fetched.skipped.size(), MAX_SKIPPED_NAMED);
		for (int i = 0; i < named; i++) {
			urls += (i > 0 ? ", " : "") + fetched.skipped[i];
		}
		if (fetched.skipped.size() > named) {
			urls += " and " + itos(fetched.skipped.size() - named) + " more";
		}
		REPORT_ERROR("The device checks of the discovery took their " + itos(DEVICE_CHECKS_MSEC) + " ms; skipped: " + urls + ".");
	}
	return UPNP_RESULT_SUCCESS;
}

void UPNP::add_device_to_list(const UPNPSearch::Answer &p_answer, const Vector<UPNPSearch::Answer> &p_answers, UPNPDescriptions &r_fetched) {
	Ref<UPNPDevice> new_device;
	new_device.instance();
	new_device->set_description_url(p_answer.location);
	new_device->set_service_type(p_answer.st);
	parse_igd(new_device, p_answers, r_fetched);
	devices.push_back(new_device);
}

// The description at the URL: fetched by the first device of the discovery
// that asks for it, reported once when it breaks a bound.
static const UPNPDescription &_fetch_description(const String &p_url, UPNPDescriptions &r_fetched) {
	if (!r_fetched.by_url.has(p_url)) {
		UPNPDescription &fetched = r_fetched.by_url[p_url];
		if (r_fetched.out_of_time()) {
			r_fetched.skip(p_url);
			return fetched;
		}
		switch (UPNPHttpExchange::get(p_url, fetched.status, fetched.xml, r_fetched.deadline_usec)) {
			case UPNPHttpExchange::OUTCOME_ANSWERED:
			case UPNPHttpExchange::OUTCOME_FAILED:
				break;
			case UPNPHttpExchange::OUTCOME_CUT_SHORT:
				r_fetched.skip(p_url);
				break;
			case UPNPHttpExchange::OUTCOME_TIMED_OUT:
				REPORT_ERROR("The device at " + p_url + " did not send its description within " + itos(UPNPHttpExchange::TIMEOUT_MSEC) + " ms.");
				break;
			case UPNPHttpExchange::OUTCOME_TOO_LARGE:
				REPORT_ERROR("The device at " + p_url + " sent a description of more than " + itos(UPNPHttpExchange::MAX_ANSWER_BYTES) + " bytes.");
				break;
		}
	}
	return r_fetched.by_url[p_url];
}

void UPNP::load_description(const String &url, int &status_code, PoolVector<uint8_t> &r_xml, UPNPDescriptions &r_fetched) const {
	const UPNPDescription &fetched = _fetch_description(url, r_fetched);
	status_code = fetched.status;
	r_xml = fetched.xml;
}

// The URLs the library builds from a parsed description, released with it.
class UPNPUrlsHolder {
	const UPNPFunctions *upnp;

public:
	UPNPUrls urls;

	explicit UPNPUrlsHolder(const UPNPFunctions *p_upnp) :
			upnp(p_upnp) { memset(&urls, 0, sizeof(urls)); }
	~UPNPUrlsHolder() { clear(); }
	UPNPUrlsHolder(const UPNPUrlsHolder &) = delete;
	UPNPUrlsHolder &operator=(const UPNPUrlsHolder &) = delete;

	void clear() {
		upnp->FreeUPNPUrls(&urls);
		memset(&urls, 0, sizeof(urls));
	}
	void fill(IGDdatas &p_data, const char *p_description_url, unsigned int p_scope_id) {
		clear();
		upnp->GetUPNPUrls(&urls, &p_data, p_description_url, p_scope_id);
	}
};

// Private ranges (RFC 1918): a gateway that gives one of these as its
// external address sits behind another and maps nothing reachable.
static bool _is_private_address(const String &p_address) {
	if (p_address.begins_with("192.168.") || p_address.begins_with("10.")) {
		return true;
	}
	if (p_address.begins_with("172.")) {
		const int second = p_address.get_slicec('.', 1).to_int();
		return second >= 16 && second <= 31;
	}
	return false;
}

static bool _ask_connected_with_address(const String &p_control, const String &p_service, UPNPDescriptions &r_fetched) {
	if (r_fetched.out_of_time()) {
		r_fetched.skip(p_control);
		return false;
	}
	Map<String, String> values;
	bool cut_short = false;
	if (UPNPSoapCall::call(p_control, p_service, "GetStatusInfo", Vector<String>(), &values, r_fetched.deadline_usec, &cut_short) != UPNPCOMMAND_SUCCESS ||
			!values.has("NewConnectionStatus") || values["NewConnectionStatus"] != "Connected") {
		if (cut_short) {
			r_fetched.skip(p_control);
		}
		return false;
	}
	values.clear();
	if (r_fetched.out_of_time()) {
		r_fetched.skip(p_control);
		return false;
	}
	if (UPNPSoapCall::call(p_control, p_service, "GetExternalIPAddress", Vector<String>(), &values, r_fetched.deadline_usec, &cut_short) != UPNPCOMMAND_SUCCESS ||
			!values.has("NewExternalIPAddress")) {
		if (cut_short) {
			r_fetched.skip(p_control);
		}
		return false;
	}
	const String address = values["NewExternalIPAddress"].strip_edges();
	return address.is_valid_ip_address() && address != "0.0.0.0" && !_is_private_address(address);
}

// True when the connection service the URLs and data point at says it is
// connected and has a public external address. Asked once per discovery
// (every device's check selects over the whole list), within the
// discovery's time: a service asked nothing for want of it, or cut short,
// counts as not connected and is listed as skipped.
static bool _is_connected_with_address(const UPNPUrls &p_urls, const IGDdatas &p_data, UPNPDescriptions &r_fetched) {
	if (!p_urls.controlURL) {
		return false;
	}
	const String control = String::utf8(p_urls.controlURL);
	const String service = String::utf8(p_data.first.servicetype);
	const String key = control + " " + service;
	if (!r_fetched.connected.has(key)) {
		r_fetched.connected[key] = _ask_connected_with_address(control, service, r_fetched);
	}
	return r_fetched.connected[key];
}

// This host's address on the route towards the URL's host, as text; empty
// when it has none. A datagram socket that is connected sends nothing, but
// the system picks the source address it would use.
static String _local_address_towards(const String &p_url) {
	HTTPRequest::Target target;
	if (HTTPRequest::parse_url(p_url, target) != OK) {
		return String();
	}
	IP_Address host = target.host.is_valid_ip_address() ? IP_Address(target.host) : IP::get_singleton()->resolve_hostname(target.host);
	if (!host.is_valid()) {
		return String();
	}
	sockaddr_storage remote;
	memset(&remote, 0, sizeof(remote));
	socklen_t remote_len;
	if (host.is_ipv4()) {
		sockaddr_in *in = (sockaddr_in *)&remote;
		in->sin_family = AF_INET;
		in->sin_port = htons(uint16_t(target.port));
		memcpy(&in->sin_addr, host.get_ipv4(), 4);
		remote_len = sizeof(sockaddr_in);
	} else {
		sockaddr_in6 *in6 = (sockaddr_in6 *)&remote;
		in6->sin6_family = AF_INET6;
		in6->sin6_port = htons(uint16_t(target.port));
		memcpy(&in6->sin6_addr, host.get_ipv6(), 16);
		remote_len = sizeof(sockaddr_in6);
	}
	ScopedOwner<int, UPNPFdPolicy> sock(socket(remote.ss_family, SOCK_DGRAM, 0));
	if (!sock || connect(sock.get(), (sockaddr *)&remote, remote_len) != 0) {
		return String();
	}
	sockaddr_storage local;
	socklen_t local_len = sizeof(local);
	if (getsockname(sock.get(), (sockaddr *)&local, &local_len) != 0) {
		return String();
	}
	char text[INET6_ADDRSTRLEN] = {};
	const void *address = local.ss_family == AF_INET ? (const void *)&((sockaddr_in *)&local)->sin_addr : (const void *)&((sockaddr_in6 *)&local)->sin6_addr;
	if (!inet_ntop(local.ss_family, address, text, sizeof(text))) {
		return String();
	}
	return String::utf8(text);
}


// The description read into r_data by the library; true when it is a
// gateway's (it has a WAN common interface service).
static bool _parse_description(const UPNPFunctions *p_library, const PoolVector<uint8_t> &p_xml, IGDdatas &r_data) {
	static const char *const COMMON_INTERFACE = "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:";
	memset(&r_data, 0, sizeof(r_data));
	p_library->parserootdesc((const char *)p_xml.read().ptr(), p_xml.size(), &r_data);
	return strncmp(r_data.CIF.servicetype, COMMON_INTERFACE, strlen(COMMON_INTERFACE)) == 0;
}

bool UPNP::read_description(const PoolVector<uint8_t> &p_xml, const String &p_url, String &r_control_url, String &r_service_type) {
	r_control_url = String();
	r_service_type = String();
	const UPNPFunctions *upnp = upnp_library();
	if (!upnp || p_xml.size() < 1) {
		return false;
	}
	IGDdatas data;
	const bool is_gateway = _parse_description(upnp, p_xml, data);
	UPNPUrlsHolder urls(upnp);
	urls.fill(data, p_url.utf8().get_data(), 0);
	if (urls.urls.controlURL) {
		r_control_url = String::utf8(urls.urls.controlURL);
	}
	r_service_type = String::utf8(data.first.servicetype);
	return is_gateway;
}

// The gateway of the whole list, chosen in three passes over it in list
// order, each description as fetched once for this discovery: first a
// gateway (its description has a WAN common interface service) whose
// connection service, or else its second one, is connected with a public
// external address; then the first gateway; then the first device whose
// description came with any bytes at all. On SELECTION_CONNECTED the URLs
// and data describe the chosen service (a second one that answered stands
// first in the data) and r_our_addr is this host's address towards it.
static UPNPSelection _select_gateway(const UPNPFunctions *p_library, const Vector<UPNPSearch::Answer> &p_list, UPNPDescriptions &r_fetched,
		UPNPUrlsHolder &r_urls, IGDdatas &r_data, String &r_our_addr) {
	for (int pass = SELECTION_CONNECTED; pass <= SELECTION_NOT_A_GATEWAY; pass++) {
		for (int i = 0; i < p_list.size(); i++) {
			const UPNPSearch::Answer &answer = p_list[i];
			const PoolVector<uint8_t> xml = _fetch_description(answer.location, r_fetched).xml;
			if (xml.size() < 1) {
				continue;
			}
			r_urls.clear();
			r_fetched.parses++;
			const bool is_gateway = _parse_description(p_library, xml, r_data);
			if (!is_gateway && pass < SELECTION_NOT_A_GATEWAY) {
				continue;
			}
			const CharString location = answer.location.utf8();
			r_urls.fill(r_data, location.get_data(), answer.scope_id);
			if (pass != SELECTION_CONNECTED) {
				return UPNPSelection(pass);
			}
			if (_is_connected_with_address(r_urls.urls, r_data, r_fetched)) {
				r_our_addr = _local_address_towards(answer.location);
				return SELECTION_CONNECTED;
			}
			if (r_data.second.servicetype[0] != '\0') {
				std::swap(r_data.first, r_data.second);
				r_urls.fill(r_data, location.get_data(), answer.scope_id);
				if (_is_connected_with_address(r_urls.urls, r_data, r_fetched)) {
					r_our_addr = _local_address_towards(answer.location);
					return SELECTION_CONNECTED;
				}
			}
		}
	}
	r_urls.clear();
	return SELECTION_NONE;
}

// The selection of the discovery, made once: what the device checks need
// of it is kept, the library's records are released.
static void _select_once(const UPNPFunctions *p_library, const Vector<UPNPSearch::Answer> &p_list, UPNPDescriptions &r_fetched) {
	if (r_fetched.selected) {
		return;
	}
	r_fetched.selected = true;
	UPNPUrlsHolder urls(p_library);
	IGDdatas data;
	r_fetched.selection = _select_gateway(p_library, p_list, r_fetched, urls, data, r_fetched.our_addr);
	if (r_fetched.selection == SELECTION_CONNECTED) {
		r_fetched.control_url = urls.urls.controlURL ? String::utf8(urls.urls.controlURL) : String();
		r_fetched.service_type = String::utf8(data.first.servicetype);
	}
}

void UPNP::parse_igd(Ref<UPNPDevice> dev, const Vector<UPNPSearch::Answer> &p_answers, UPNPDescriptions &r_fetched) {
	const UPNPFunctions *upnp = upnp_library();
	if (!upnp) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_UNKNOWN_ERROR);
		return;
	}
	int status_code = -1;
	PoolVector<uint8_t> xml;
	load_description(dev->get_description_url(), status_code, xml, r_fetched);
	if (status_code != 200) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_HTTP_ERROR);
		return;
	}
	if (xml.size() < 1) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_HTTP_EMPTY);
		return;
	}

	_select_once(upnp, p_answers, r_fetched);
	switch (r_fetched.selection) {
		case SELECTION_CONNECTED:
			break;
		case SELECTION_NONE:
			dev->set_igd_status(UPNPDevice::IGD_STATUS_NO_IGD);
			return;
		case SELECTION_NOT_CONNECTED:
			dev->set_igd_status(UPNPDevice::IGD_STATUS_DISCONNECTED);
			return;
		case SELECTION_NOT_A_GATEWAY:
			dev->set_igd_status(UPNPDevice::IGD_STATUS_UNKNOWN_DEVICE);
			return;
	}
	if (r_fetched.control_url.empty()) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_INVALID_CONTROL);
		return;
	}
	dev->set_igd_control_url(r_fetched.control_url);
	dev->set_igd_service_type(r_fetched.service_type);
	dev->set_igd_our_addr(r_fetched.our_addr);
	dev->set_igd_status(UPNPDevice::IGD_STATUS_OK);
}

int UPNP::upnp_result(int in) {
	switch (in) {
		case UPNPCOMMAND_SUCCESS:
			return UPNP_RESULT_SUCCESS;
		case UPNPCOMMAND_UNKNOWN_ERROR:
			return UPNP_RESULT_UNKNOWN_ERROR;
		case UPNPCOMMAND_INVALID_ARGS:
			return UPNP_RESULT_INVALID_ARGS;
		case UPNPCOMMAND_HTTP_ERROR:
			return UPNP_RESULT_HTTP_ERROR;
		case UPNPCOMMAND_INVALID_RESPONSE:
			return UPNP_RESULT_INVALID_RESPONSE;
		case UPNPCOMMAND_MEM_ALLOC_ERROR:
			return UPNP_RESULT_MEM_ALLOC_ERROR;
		case 402:
			return UPNP_RESULT_INVALID_ARGS;
		case 403:
			return UPNP_RESULT_NOT_AUTHORIZED;
		case 501:
			return UPNP_RESULT_ACTION_FAILED;
		case 606:
			return UPNP_RESULT_NOT_AUTHORIZED;
		case 714:
			return UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY;
		case 715:
			return UPNP_RESULT_SRC_IP_WILDCARD_NOT_PERMITTED;
		case 716:
			return UPNP_RESULT_EXT_PORT_WILDCARD_NOT_PERMITTED;
		case 718:
			return UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING;
		case 724:
			return UPNP_RESULT_SAME_PORT_VALUES_REQUIRED;
		case 725:
			return UPNP_RESULT_ONLY_PERMANENT_LEASE_SUPPORTED;
		case 726:
			return UPNP_RESULT_REMOTE_HOST_MUST_BE_WILDCARD;
		case 727:
			return UPNP_RESULT_EXT_PORT_MUST_BE_WILDCARD;
		case 728:
			return UPNP_RESULT_NO_PORT_MAPS_AVAILABLE;
		case 729:
			return UPNP_RESULT_CONFLICT_WITH_OTHER_MECHANISM;
		case 732:
			return UPNP_RESULT_INT_PORT_WILDCARD_NOT_PERMITTED;
		case 733:
			return UPNP_RESULT_INCONSISTENT_PARAMETERS;
	}
	return UPNP_RESULT_UNKNOWN_ERROR;
}

int UPNP::get_device_count() const {
	return devices.size();
}

Ref<UPNPDevice> UPNP::get_device(int index) const {
	FAIL_INDEX_V(index, devices.size(), nullptr);
	return devices.get(index);
}

void UPNP::add_device(Ref<UPNPDevice> device) {
	FAIL_IF(device == nullptr);
	devices.push_back(device);
}

void UPNP::set_device(int index, Ref<UPNPDevice> device) {
	FAIL_INDEX(index, devices.size());
	FAIL_IF(device == nullptr);
	devices.set(index, device);
}

void UPNP::remove_device(int index) {
	FAIL_INDEX(index, devices.size());
	devices.remove(index);
}

void UPNP::clear_devices() {
	devices.clear();
}

Ref<UPNPDevice> UPNP::get_gateway() const {
	FAIL_IF_V(devices.size() < 1, nullptr);
	for (int i = 0; i < devices.size(); i++) {
		Ref<UPNPDevice> dev = get_device(i);
		if (dev.is_valid() && dev->is_valid_gateway()) {
			return dev;
		}
	}
	return nullptr;
}

void UPNP::set_discover_multicast_if(const String &m_if) {
	discover_multicast_if = m_if;
}

String UPNP::get_discover_multicast_if() const {
	return discover_multicast_if;
}

void UPNP::set_discover_local_port(int port) {
	discover_local_port = port;
}

int UPNP::get_discover_local_port() const {
	return discover_local_port;
}

void UPNP::set_discover_ipv6(bool ipv6) {
	discover_ipv6 = ipv6;
}

bool UPNP::is_discover_ipv6() const {
	return discover_ipv6;
}

String UPNP::query_external_address() const {
	Ref<UPNPDevice> dev = get_gateway();
	if (dev == nullptr) {
		return "";
	}
	return dev->query_external_address();
}

int UPNP::add_port_mapping(int port, int port_internal, String desc, String proto, int duration) const {
	Ref<UPNPDevice> dev = get_gateway();
	if (dev == nullptr) {
		return UPNP_RESULT_NO_GATEWAY;
	}
	// A mapping of the port that serves another host is that host's: it is
	// not deleted to make room. One of this host's own is replaced.
	String client;
	if (dev->_find_mapping_client(port, proto, client) == UPNPCOMMAND_SUCCESS) {
		FAIL_IF_V_MSG(client != dev->get_igd_our_addr(), UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING,
				"The gateway maps port " + itos(port) + " to another host: " + client);
		dev->delete_port_mapping(port, proto);
	}
	return dev->add_port_mapping(port, port_internal, desc, proto, duration);
}

int UPNP::delete_port_mapping(int port, String proto) const {
	Ref<UPNPDevice> dev = get_gateway();
	if (dev == nullptr) {
		return UPNP_RESULT_NO_GATEWAY;
	}
	return dev->delete_port_mapping(port, proto);
}

void UPNP::_bind_methods() {
	ClassDB::bind_method("get_device_count", &UPNP::get_device_count);
	ClassDB::bind_method("get_device", &UPNP::get_device);
	ClassDB::bind_method("add_device", &UPNP::add_device);
	ClassDB::bind_method("set_device", &UPNP::set_device);
	ClassDB::bind_method("remove_device", &UPNP::remove_device);
	ClassDB::bind_method("clear_devices", &UPNP::clear_devices);

	ClassDB::bind_method("get_gateway", &UPNP::get_gateway);

	ClassDB::bind_method("discover", &UPNP::discover, 2000, 2, String("InternetGatewayDevice"));

	ClassDB::bind_method("query_external_address", &UPNP::query_external_address);

	ClassDB::bind_method("add_port_mapping", &UPNP::add_port_mapping, 0, String(""), String("UDP"), 0);
	ClassDB::bind_method("delete_port_mapping", &UPNP::delete_port_mapping, String("UDP"));

	ClassDB::bind_method("set_discover_multicast_if", &UPNP::set_discover_multicast_if);
	ClassDB::bind_method("get_discover_multicast_if", &UPNP::get_discover_multicast_if);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "discover_multicast_if"), "set_discover_multicast_if", "get_discover_multicast_if");

	ClassDB::bind_method("set_discover_local_port", &UPNP::set_discover_local_port);
	ClassDB::bind_method("get_discover_local_port", &UPNP::get_discover_local_port);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "discover_local_port", PROPERTY_HINT_RANGE, "0,65535"), "set_discover_local_port", "get_discover_local_port");

	ClassDB::bind_method("set_discover_ipv6", &UPNP::set_discover_ipv6);
	ClassDB::bind_method("is_discover_ipv6", &UPNP::is_discover_ipv6);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "discover_ipv6"), "set_discover_ipv6", "is_discover_ipv6");

	BIND_CONSTANT(UPNP_RESULT_SUCCESS);
	BIND_CONSTANT(UPNP_RESULT_NOT_AUTHORIZED);
	BIND_CONSTANT(UPNP_RESULT_PORT_MAPPING_NOT_FOUND);
	BIND_CONSTANT(UPNP_RESULT_INCONSISTENT_PARAMETERS);
	BIND_CONSTANT(UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY);
	BIND_CONSTANT(UPNP_RESULT_ACTION_FAILED);
	BIND_CONSTANT(UPNP_RESULT_SRC_IP_WILDCARD_NOT_PERMITTED);
	BIND_CONSTANT(UPNP_RESULT_EXT_PORT_WILDCARD_NOT_PERMITTED);
	BIND_CONSTANT(UPNP_RESULT_INT_PORT_WILDCARD_NOT_PERMITTED);
	BIND_CONSTANT(UPNP_RESULT_REMOTE_HOST_MUST_BE_WILDCARD);
	BIND_CONSTANT(UPNP_RESULT_EXT_PORT_MUST_BE_WILDCARD);
	BIND_CONSTANT(UPNP_RESULT_NO_PORT_MAPS_AVAILABLE);
	BIND_CONSTANT(UPNP_RESULT_CONFLICT_WITH_OTHER_MECHANISM);
	BIND_CONSTANT(UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING);
	BIND_CONSTANT(UPNP_RESULT_SAME_PORT_VALUES_REQUIRED);
	BIND_CONSTANT(UPNP_RESULT_ONLY_PERMANENT_LEASE_SUPPORTED);
	BIND_CONSTANT(UPNP_RESULT_INVALID_GATEWAY);
	BIND_CONSTANT(UPNP_RESULT_INVALID_PORT);
	BIND_CONSTANT(UPNP_RESULT_INVALID_PROTOCOL);
	BIND_CONSTANT(UPNP_RESULT_INVALID_DURATION);
	BIND_CONSTANT(UPNP_RESULT_INVALID_ARGS);
	BIND_CONSTANT(UPNP_RESULT_INVALID_RESPONSE);
	BIND_CONSTANT(UPNP_RESULT_INVALID_PARAM);
	BIND_CONSTANT(UPNP_RESULT_HTTP_ERROR);
	BIND_CONSTANT(UPNP_RESULT_SOCKET_ERROR);
	BIND_CONSTANT(UPNP_RESULT_MEM_ALLOC_ERROR);
	BIND_CONSTANT(UPNP_RESULT_NO_GATEWAY);
	BIND_CONSTANT(UPNP_RESULT_NO_DEVICES);
	BIND_CONSTANT(UPNP_RESULT_UNKNOWN_ERROR);
}

const UPNPFunctions *upnp_library() {
	static SystemLibraryFunctions<UPNPFunctions> library("libminiupnpc.so.17");
	return library.get("UPnP discovery and gateway commands");
}
