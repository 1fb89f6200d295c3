// What a WebSocket connection receives: fragment sequences as the library
// hands them to a peer (first, final and binary flags, any lengths) into
// small rings, close payloads, and multiplayer frames arriving at a server
// from its clients and at a client from its server. Nothing may crash, read
// past a message or queue more than the rings and the packet limit hold;
// a message is delivered whole or not at all.
//
// Layout: records of a kind byte, a length byte and that many bytes. Kind
// low 3 bits: 0-1 a fragment (bit 3 first, bit 4 final, bit 5 binary),
// 2 take a message, 3 a close payload, 4 a frame to the server from client
// 2 + (bits 3-4), 5 a frame to the client, 6 take a multiplayer packet.
#include "fuzz_target.h"

#include "modules/websocket/lws_peer.h"
#include "modules/websocket/register_types.h"
#include "modules/websocket/websocket_memory_peer.h"

#include "core/class_db.h"

#include <cstdlib>
#include <cstring>
#include <vector>



TANDU_FUZZ_TARGET(websocket_frames) {
	if (!ClassDB::class_exists("WebSocketClient")) {
		register_websocket_types();
	}
	Ref<LWSPeer> peer = Ref<LWSPeer>(memnew(LWSPeer));
	// 64 bytes and 4 messages each way.
	peer->_size_buffers(6, 2, 6, 2);
	Ref<tandu_test::MemoryMultiplayer> server = Ref<tandu_test::MemoryMultiplayer>(memnew(tandu_test::MemoryMultiplayer(true)));
	server->set_queue_limit(8);
	for (int id = 2; id < 6; id++) {
		server->add_client(id);
	}
	Ref<tandu_test::MemoryMultiplayer> client = Ref<tandu_test::MemoryMultiplayer>(memnew(tandu_test::MemoryMultiplayer(false)));
	client->set_queue_limit(8);

	// The bytes of the message being received, for the whole-or-nothing check.
	std::vector<uint8_t> assembling;
	bool dropping = false;
	std::vector<std::vector<uint8_t>> expected;

	size_t pos = 0;
	while (pos + 2 <= size) {
		const uint8_t kind = data[pos];
		const size_t len = data[pos + 1];
		pos += 2;
		if (len > size - pos) {
			break;
		}
		const uint8_t *bytes = data + pos;
		pos += len;
		switch (kind & 7) {
			case 0:
			case 1: {
				bool first = kind & 0x08, final = kind & 0x10, binary = kind & 0x20;
				if (first) {
					assembling.clear();
					dropping = false;
				}
				Error err = peer->_read_fragment(bytes, len, first, final, binary);
				if (err == OK && !dropping) {
					assembling.insert(assembling.end(), bytes, bytes + len);
					if (final) {
						expected.push_back(assembling);
						assembling.clear();
					}
				} else if (err != OK) {
					dropping = true;
					assembling.clear();
				}
			} break;
			case 2: {
				const uint8_t *out;
				int out_size;
				if (peer->_take_received(&out, out_size) == OK) {
					// Whole, in order, byte for byte.
					if (expected.empty() || size_t(out_size) != expected.front().size() ||
							(out_size && memcmp(out, expected.front().data(), size_t(out_size)) != 0)) {
						abort();
					}
					expected.erase(expected.begin());
				}
			} break;
			case 3: {
				int code = -1;
				String reason = LWSPeer::get_close_reason((void *)bytes, len, code);
				if (code < 0 || code > 65535 || (len < 2 && code != 0)) {
					abort();
				}
			} break;
			case 4: {
				server->deliver(2 + ((kind >> 3) & 3), std::vector<uint8_t>(bytes, bytes + len));
			} break;
			case 5: {
				client->deliver(1, std::vector<uint8_t>(bytes, bytes + len));
			} break;
			case 6: {
				const uint8_t *out;
				int out_size;
				for (tandu_test::MemoryMultiplayer *m : { server.ptr(), client.ptr() }) {
					if (m->get_available_packet_count() > 0) {
						m->get_packet_peer();
						m->get_packet(&out, out_size);
					}
				}
			} break;
			default:
				break;
		}
		if (peer->_received_count() > 3 || server->get_available_packet_count() > 8 || client->get_available_packet_count() > 8) {
			abort();
		}
	}
	return 0;
}
