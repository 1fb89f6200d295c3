#pragma once

#include "core/io/ip_address.h"
#include "core/io/packet_peer.h"

// One WebSocket connection as scripts see it: whole text or binary messages
// both ways, the text flag of the last message taken, and the closing
// handshake with a status code and a reason. Made through the creation
// function the WebSocket module installs.
class WebSocketPeer : public PacketPeer {
	TDCLASS(WebSocketPeer, PacketPeer);

public:
	enum WriteMode : uint32_t {
		WRITE_MODE_TEXT,
		WRITE_MODE_BINARY,
	};

protected:
	static WebSocketPeer *(*_create)();
	static void _bind_methods();

public:
	static WebSocketPeer *create() { return _create ? _create() : nullptr; }
	static void set_create_function(WebSocketPeer *(*p_create)()) { _create = p_create; }

	virtual WriteMode get_write_mode() const = 0;
	virtual void set_write_mode(WriteMode p_mode) = 0;
	virtual void close(int p_code = 1000, String p_reason = "") = 0;
	virtual bool is_connected_to_host() const = 0;
	virtual IP_Address get_connected_host() const = 0;
	virtual uint16_t get_connected_port() const = 0;
	virtual bool was_string_packet() const = 0;

	String _get_connected_host_text() const;
};
