#pragma once

#include "core/reference.h"

// A stream of bytes to and from a peer. So far only the classes themselves,
// registered at core start-up; the put and get operations join with the
// networking core.
class StreamPeer : public Reference {
	TDCLASS(StreamPeer, Reference);

protected:
	static void _bind_methods();
};

// A stream over a byte buffer in memory.
class StreamPeerBuffer : public StreamPeer {
	TDCLASS(StreamPeerBuffer, StreamPeer);

protected:
	static void _bind_methods();
};
