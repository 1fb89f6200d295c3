#pragma once

#include "core/io/stream_peer.h"

// A TLS stream over another stream. The implementation comes from the TLS
// module, which installs its factory at start-up; without one there is no TLS
// stream.
// Least form: only the class and its factory; the stream operations join with
// the networking core.
class StreamPeerSSL : public StreamPeer {
	TDCLASS(StreamPeerSSL, StreamPeer);

protected:
	static StreamPeerSSL *(*_create)();
	static void _bind_methods();

public:
	// A new TLS stream from the installed factory; null when none is.
	static StreamPeerSSL *create();
};
