#pragma once

#include "core/reference.h"

// One UPnP device of the local network and what the gateway check learned
// of it; on a valid gateway it reads the external address and adds and
// deletes port mappings.
class UPNPDevice : public Reference {
	TDCLASS(UPNPDevice, Reference);

public:
	enum IGDStatus : uint32_t {
		IGD_STATUS_OK,
		IGD_STATUS_HTTP_ERROR,
		IGD_STATUS_HTTP_EMPTY,
		IGD_STATUS_NO_URLS,
		IGD_STATUS_NO_IGD,
		IGD_STATUS_DISCONNECTED,
		IGD_STATUS_UNKNOWN_DEVICE,
		IGD_STATUS_INVALID_CONTROL,
		IGD_STATUS_MALLOC_ERROR,
		IGD_STATUS_UNKNOWN_ERROR,
	};

	void set_description_url(const String &p_url);
	String get_description_url() const;
	void set_service_type(const String &p_type);
	String get_service_type() const;
	void set_igd_control_url(const String &p_url);
	String get_igd_control_url() const;
	void set_igd_service_type(const String &p_type);
	String get_igd_service_type() const;
	void set_igd_our_addr(const String &p_addr);
	String get_igd_our_addr() const;
	void set_igd_status(IGDStatus p_status);
	IGDStatus get_igd_status() const;

	bool is_valid_gateway() const;
	String query_external_address() const;
	int add_port_mapping(int port, int port_internal = 0, String desc = "", String proto = "UDP", int duration = 0) const;
	int delete_port_mapping(int port, String proto = "UDP") const;

	// Asks the gateway who the mapping of the port serves: the library's
	// or the gateway's code, 0 with the internal client when it exists.
	int _find_mapping_client(int port, const String &proto, String &r_client) const;

protected:
	static void _bind_methods();

private:
	String description_url;
	String service_type;
	String igd_control_url;
	String igd_service_type;
	String igd_our_addr;
	IGDStatus igd_status = IGD_STATUS_UNKNOWN_ERROR;
};
