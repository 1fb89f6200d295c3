#pragma once

// Network transports supplied by native libraries: each class forwards its
// engine base's transport operations to the C table a library bound to it
// (the table is the library's, never copied), so everything the bases build
// on top (values, packet buffers, the multiplayer protocol) works unchanged.
// Unbound, every operation reports and gives a neutral answer.

#include "core/io/networked_multiplayer_peer.h"
#include "core/io/packet_peer.h"
#include "core/io/stream_peer.h"
#include "modules/redozevi/include/tandu_native.h"
#include "modules/redozevi/redozevi_code_hold.h"

class StreamPeerREDozevi : public StreamPeer {
	TDCLASS(StreamPeerREDozevi, StreamPeer);

	const tandu_net_stream_peer *interface = nullptr;
	// The table's library stays mapped while the table is bound.
	REDozeviCodeHold code_hold;

protected:
	static void _bind_methods() {}

public:
	void set_native_stream_peer(const tandu_net_stream_peer *p_interface);

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;
};

class PacketPeerREDozevi : public PacketPeer {
	TDCLASS(PacketPeerREDozevi, PacketPeer);

	const tandu_net_packet_peer *interface = nullptr;
	// The table's library stays mapped while the table is bound.
	REDozeviCodeHold code_hold;

protected:
	static void _bind_methods() {}

public:
	void set_native_packet_peer(const tandu_net_packet_peer *p_interface);

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;
};

class MultiplayerPeerREDozevi : public NetworkedMultiplayerPeer {
	TDCLASS(MultiplayerPeerREDozevi, NetworkedMultiplayerPeer);

	const tandu_net_multiplayer_peer *interface = nullptr;
	// The table's library stays mapped while the table is bound.
	REDozeviCodeHold code_hold;

protected:
	static void _bind_methods() {}

public:
	void set_native_multiplayer_peer(const tandu_net_multiplayer_peer *p_interface);

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;

	void set_transfer_mode(TransferMode p_mode) override;
	TransferMode get_transfer_mode() const override;
	void set_target_peer(int p_peer_id) override;
	int get_packet_peer() const override;
	bool is_server() const override;
	void poll() override;
	int get_unique_id() const override;
	void set_refuse_new_connections(bool p_enable) override;
	bool is_refusing_new_connections() const override;
	ConnectionStatus get_connection_status() const override;
};
