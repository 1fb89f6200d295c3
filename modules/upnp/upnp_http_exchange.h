#pragma once

#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/vector.h"

// One HTTP exchange with a device on the local network, made with the
// engine's own HTTP client so that it is bounded: the library's HTTP reader
// keeps whatever a device sends, for as long as it sends it (a chunked body
// that never ends grows without limit; one byte every half second holds the
// caller for minutes). Every UPnP request of the engine, the description
// fetches of a discovery and the gateway commands, goes through here. Runs
// synchronously on the calling thread.
class UPNPHttpExchange {
public:
	// The whole exchange, connect to last byte: a device on the local
	// network answers within milliseconds, and a game waits on this call.
	static const int TIMEOUT_MSEC = 3000;
	// Descriptions are a few KiB and gateway answers a few hundred bytes;
	// the largest stays far below this.
	static const int MAX_ANSWER_BYTES = 256 * 1024;
	// What every request says it is, as UPnP asks a control point to.
	static const char *const USER_AGENT;

	enum Outcome {
		// The answer came whole: r_status and r_body hold it.
		OUTCOME_ANSWERED,
		// Bad URL, cannot resolve or connect, or the connection failed.
		OUTCOME_FAILED,
		OUTCOME_TIMED_OUT,
		OUTCOME_TOO_LARGE,
		// The caller's own deadline came before the exchange's bound.
		OUTCOME_CUT_SHORT,
	};

	// Nothing is reported here: each caller names what it asked for.
	// p_deadline_usec: when the caller's own time runs out (OS ticks), for an
	// exchange that is one of many under one bound; 0 for none.
	static Outcome get(const String &p_url, int &r_status, PoolVector<uint8_t> &r_body, uint64_t p_deadline_usec = 0);
	static Outcome post(const String &p_url, const Vector<String> &p_headers, const String &p_body, int &r_status, PoolVector<uint8_t> &r_body,
			uint64_t p_deadline_usec = 0);
};
