#pragma once

#include "core/ustring.h"
#include "core/vector.h"

#include <cstdint>

// One SSDP search of the local network: the multicast M-SEARCH requests and
// the answers that come back, gathered until one deadline. The library's
// own search starts its wait anew at every datagram, so one device that
// repeats its answer every second or so holds it for ever; this one ends at
// its deadline whatever comes. Runs synchronously on the calling thread.
class UPNPSearch {
public:
	// The types a search for gateways asks for, in order of preference: the
	// answers kept are those to the first type anyone answered, as the
	// library kept them.
	static const char *const GATEWAY_TYPES[];
	static const int GATEWAY_TYPE_COUNT = 4;
	// What a search for every kind of device asks for.
	static const char *const ALL_TYPES;

	// Answers kept from one search. A home network has a few dozen devices,
	// each answering once per type; past this the sender is flooding, and
	// every answer kept costs a description fetch in the checks after.
	static const int MAX_ANSWERS = 16384;
	// An answer is a dozen short header lines; an Ethernet frame carries at
	// most 1,500 bytes, and a longer datagram is read cut to this.
	static const int MAX_DATAGRAM_BYTES = 4096;
	// The receive buffer the search asks for. Every device answers at once,
	// some several times, and a full buffer drops what comes next, maybe the
	// gateway's answer; the system's default holds about a hundred. 4 MiB
	// holds some 2,000 answers at the 2 KiB a small datagram takes in the
	// kernel, which grants at most its net.core.rmem_max.
	static const int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

	struct Answer {
		// The device's description URL and the type it answered for.
		String location;
		String st;
		// The interface an IPv6 answer came in on, 0 otherwise.
		unsigned int scope_id = 0;
	};

	struct Settings {
		// Interface (a name or an address) the search goes out on; empty
		// leaves it to the system.
		String multicast_if;
		// Local UDP port, 0 for any; 1 for the SSDP port itself, 1900.
		int local_port = 0;
		bool ipv6 = false;
		// Multicast time-to-live, 0 to 255.
		int ttl = 2;
	};

	enum Result {
		RESULT_OK,
		// The socket could not be made or bound, or no request went out;
		// reported with the system's reason.
		RESULT_SOCKET_ERROR,
	};

	// Searches for p_timeout_msec, for gateways or for every kind of device
	// (p_all). r_answers: one per device and type, the newest first (the
	// library's order), each location and type once.
	static Result search(const Settings &p_settings, bool p_all, int p_timeout_msec, Vector<Answer> &r_answers);

	// What one answer says: its LOCATION and ST header values. False when it
	// lacks one of them or they are not UTF-8 text. Apart from the network,
	// for the fuzz target of what devices send.
	static bool parse_answer(const uint8_t *p_data, int p_size, String &r_location, String &r_st);
};
