#pragma once

#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/vector.h"
#include "modules/upnp/upnp_device.h"
#include "modules/upnp/upnp_search.h"

struct UPNPDescriptions;

// UPnP port mapping on the local network: a multicast search finds the
// devices, each is checked for a usable Internet gateway, and the first
// valid gateway answers for the external address and the port mappings.
// Everything runs synchronously on the calling thread.
class UPNP : public Reference {
	TDCLASS(UPNP, Reference);

public:
	enum UPNPResult {
		UPNP_RESULT_SUCCESS,
		UPNP_RESULT_NOT_AUTHORIZED,
		UPNP_RESULT_PORT_MAPPING_NOT_FOUND,
		UPNP_RESULT_INCONSISTENT_PARAMETERS,
		UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY,
		UPNP_RESULT_ACTION_FAILED,
		UPNP_RESULT_SRC_IP_WILDCARD_NOT_PERMITTED,
		UPNP_RESULT_EXT_PORT_WILDCARD_NOT_PERMITTED,
		UPNP_RESULT_INT_PORT_WILDCARD_NOT_PERMITTED,
		UPNP_RESULT_REMOTE_HOST_MUST_BE_WILDCARD,
		UPNP_RESULT_EXT_PORT_MUST_BE_WILDCARD,
		UPNP_RESULT_NO_PORT_MAPS_AVAILABLE,
		UPNP_RESULT_CONFLICT_WITH_OTHER_MECHANISM,
		UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING,
		UPNP_RESULT_SAME_PORT_VALUES_REQUIRED,
		UPNP_RESULT_ONLY_PERMANENT_LEASE_SUPPORTED,
		UPNP_RESULT_INVALID_GATEWAY,
		UPNP_RESULT_INVALID_PORT,
		UPNP_RESULT_INVALID_PROTOCOL,
		UPNP_RESULT_INVALID_DURATION,
		UPNP_RESULT_INVALID_ARGS,
		UPNP_RESULT_INVALID_RESPONSE,
		UPNP_RESULT_INVALID_PARAM,
		UPNP_RESULT_HTTP_ERROR,
		UPNP_RESULT_SOCKET_ERROR,
		UPNP_RESULT_MEM_ALLOC_ERROR,
		UPNP_RESULT_NO_GATEWAY,
		UPNP_RESULT_NO_DEVICES,
		UPNP_RESULT_UNKNOWN_ERROR,
	};

	// What all the device checks of one discovery (the description fetches
	// and the gateway's status questions after the search) may take
	// together: one hostile device can hold its exchange 3 s, and a game
	// waits on discover, so a list of them must not hold it 3 s each. What
	// is left when this runs out is skipped, with a report.
	static const int DEVICE_CHECKS_MSEC = 5000;

	// Skipped URLs named in the report of a discovery that ran out of time;
	// the rest are counted.
	static const int MAX_SKIPPED_NAMED = 8;

	static int upnp_result(int p_code);

	// What a device's description at p_url names, read as a discovery reads
	// it: the control URL and service type of its first connection service,
	// and whether it is a gateway's. Apart from the network, for the fuzz
	// target of what devices send.
	static bool read_description(const PoolVector<uint8_t> &p_xml, const String &p_url, String &r_control_url, String &r_service_type);

	int get_device_count() const;
	Ref<UPNPDevice> get_device(int index) const;
	void add_device(Ref<UPNPDevice> device);
	void set_device(int index, Ref<UPNPDevice> device);
	void remove_device(int index);
	void clear_devices();

	Ref<UPNPDevice> get_gateway() const;

	int discover(int timeout = 2000, int ttl = 2, const String &device_filter = "InternetGatewayDevice");
	// How many descriptions the last discovery's checks read through the
	// library, for tests: each answer's at most three times (one per pass of
	// the gateway selection), however many devices answered.
	int get_last_description_parses() const { return last_description_parses; }

	String query_external_address() const;
	int add_port_mapping(int port, int port_internal = 0, String desc = "", String proto = "UDP", int duration = 0) const;
	int delete_port_mapping(int port, String proto = "UDP") const;

	void set_discover_multicast_if(const String &m_if);
	String get_discover_multicast_if() const;
	void set_discover_local_port(int port);
	int get_discover_local_port() const;
	void set_discover_ipv6(bool ipv6);
	bool is_discover_ipv6() const;

protected:
	static void _bind_methods();

private:
	String discover_multicast_if = "";
	int discover_local_port = 0;
	bool discover_ipv6 = false;
	Vector<Ref<UPNPDevice>> devices;
	int last_description_parses = 0;

	bool is_common_device(const String &dev) const;
	// The description at the URL, fetched once per discovery however many
	// devices of the list ask for it (the gateway check of each device looks
	// at every description of the list).
	void load_description(const String &url, int &status_code, PoolVector<uint8_t> &r_xml, UPNPDescriptions &r_fetched) const;
	void parse_igd(Ref<UPNPDevice> dev, const Vector<UPNPSearch::Answer> &p_answers, UPNPDescriptions &r_fetched);
	void add_device_to_list(const UPNPSearch::Answer &p_answer, const Vector<UPNPSearch::Answer> &p_answers, UPNPDescriptions &r_fetched);
};
