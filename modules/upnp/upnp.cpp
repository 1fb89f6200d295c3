#include "modules/upnp/upnp.h"

#include "core/class_db.h"

#include "modules/upnp/upnp_library.h"

#include <cstdlib>
#include <cstring>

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

	devices.clear();
	const UPNPFunctions *upnp = upnp_library();
	if (!upnp) {
		return UPNP_RESULT_UNKNOWN_ERROR;
	}

	int error = 0;
	CharString multicast_if = discover_multicast_if.utf8();
	struct UPNPDev *devlist;
	if (is_common_device(device_filter)) {
		devlist = upnp->upnpDiscover(timeout, multicast_if.get_data(), nullptr, discover_local_port, discover_ipv6, (unsigned char)ttl, &error);
	} else {
		devlist = upnp->upnpDiscoverAll(timeout, multicast_if.get_data(), nullptr, discover_local_port, discover_ipv6, (unsigned char)ttl, &error);
	}

	if (error != 0) {
		if (devlist) {
			upnp->freeUPNPDevlist(devlist);
		}
		switch (error) {
			case UPNPDISCOVER_SOCKET_ERROR:
				return UPNP_RESULT_SOCKET_ERROR;
			case UPNPDISCOVER_MEMORY_ERROR:
				return UPNP_RESULT_MEM_ALLOC_ERROR;
			default:
				return UPNP_RESULT_UNKNOWN_ERROR;
		}
	}

	if (!devlist) {
		return UPNP_RESULT_NO_DEVICES;
	}

	CharString filter = device_filter.utf8();
	for (struct UPNPDev *dev = devlist; dev; dev = dev->pNext) {
		if (device_filter.empty() || (dev->st && strstr(dev->st, filter.get_data()))) {
			add_device_to_list(dev, devlist);
		}
	}

	upnp->freeUPNPDevlist(devlist);
	return UPNP_RESULT_SUCCESS;
}

void UPNP::add_device_to_list(UPNPDev *dev, UPNPDev *devlist) {
	Ref<UPNPDevice> new_device;
	new_device.instance();
	new_device->set_description_url(String::utf8(dev->descURL ? dev->descURL : ""));
	new_device->set_service_type(String::utf8(dev->st ? dev->st : ""));
	parse_igd(new_device, devlist);
	devices.push_back(new_device);
}

char *UPNP::load_description(const String &url, int &size, int &status_code) const {
	const UPNPFunctions *upnp = upnp_library();
	if (!upnp) {
		return nullptr;
	}
	return (char *)upnp->miniwget(url.utf8().get_data(), &size, 0, &status_code);
}

void UPNP::parse_igd(Ref<UPNPDevice> dev, UPNPDev *devlist) {
	const UPNPFunctions *upnp = upnp_library();
	if (!upnp) {
		dev->set_igd_status(UPNPDevice::IGD_STATUS_UNKNOWN_ERROR);
		return;
	}
	int size = 0;
	int status_code = -1;
	char *xml = load_description(dev->get_description_url(), size, status_code);

	if (status_code != 200) {
		if (xml) {
			free(xml);
		}
		dev->set_igd_status(UPNPDevice::IGD_STATUS_HTTP_ERROR);
		return;
	}
	if (!xml || size < 1) {
		if (xml) {
			free(xml);
		}
		dev->set_igd_status(UPNPDevice::IGD_STATUS_HTTP_EMPTY);
		return;
	}

	struct UPNPUrls *urls = (struct UPNPUrls *)calloc(1, sizeof(struct UPNPUrls));
	if (!urls) {
		free(xml);
		dev->set_igd_status(UPNPDevice::IGD_STATUS_MALLOC_ERROR);
		return;
	}

	struct IGDdatas data;
	memset(&data, 0, sizeof(data));
	upnp->parserootdesc(xml, size, &data);
	free(xml);
	xml = nullptr;

	CharString desc_url = dev->get_description_url().utf8();
	upnp->GetUPNPUrls(urls, &data, desc_url.get_data(), 0);

	// Room for an IPv6 address text too (the library writes at most this).
	char addr[64];
	memset(addr, 0, sizeof(addr));
	// The check fills the URLs again for the device it settles on, without
	// freeing what they held.
	upnp->FreeUPNPUrls(urls);
	memset(urls, 0, sizeof(struct UPNPUrls));
	int i = upnp->UPNP_GetValidIGD(devlist, urls, &data, addr, sizeof(addr));

	if (i != 1) {
		upnp->FreeUPNPUrls(urls);
		free(urls);
		switch (i) {
			case 0:
				dev->set_igd_status(UPNPDevice::IGD_STATUS_NO_IGD);
				return;
			case 2:
				dev->set_igd_status(UPNPDevice::IGD_STATUS_DISCONNECTED);
				return;
			case 3:
				dev->set_igd_status(UPNPDevice::IGD_STATUS_UNKNOWN_DEVICE);
				return;
			default:
				dev->set_igd_status(UPNPDevice::IGD_STATUS_UNKNOWN_ERROR);
				return;
		}
	}

	if (urls->controlURL == nullptr || urls->controlURL[0] == '\0') {
		upnp->FreeUPNPUrls(urls);
		free(urls);
		dev->set_igd_status(UPNPDevice::IGD_STATUS_INVALID_CONTROL);
		return;
	}

	dev->set_igd_control_url(String::utf8(urls->controlURL));
	dev->set_igd_service_type(String::utf8(data.first.servicetype));
	dev->set_igd_our_addr(String::utf8(addr));
	dev->set_igd_status(UPNPDevice::IGD_STATUS_OK);

	upnp->FreeUPNPUrls(urls);
	free(urls);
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
