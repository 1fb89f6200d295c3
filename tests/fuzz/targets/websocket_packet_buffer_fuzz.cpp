// The WebSocket packet rings against a plain model: any sequence of whole
// writes, fragment writes, fragments given back, reads and resizes of an
// empty buffer. Every read gives exactly the bytes and flag the model holds,
// and what the rings refuse the model refuses too.
//
// Layout: operations of an op byte and, for writes, a length byte (the bytes
// come from a counter). Op low 2 bits: 0 a whole message (bit 2 text), 1 a
// fragment then its record, 2 a read, 3 clear and resize to (bits 2-3)
// record and (bits 4-6) payload exponents.
#include "fuzz_target.h"

#include "modules/websocket/packet_buffer.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

TANDU_FUZZ_TARGET(websocket_packet_buffer) {
	PacketBuffer<uint8_t> buf;
	int record_slots = 4, payload_slots = 64;
	if (buf.resize(2, 6) != OK) {
		return 0;
	}
	struct Model {
		std::vector<uint8_t> bytes;
		uint8_t text;
	};
	std::deque<Model> model;
	size_t payload_used = 0;
	uint8_t counter = 0;

	size_t pos = 0;
	while (pos < size) {
		const uint8_t op = data[pos++];
		switch (op & 3) {
			case 0:
			case 1: {
				if (pos >= size) {
					return 0;
				}
				const size_t len = data[pos++];
				std::vector<uint8_t> bytes(len);
				for (uint8_t &b : bytes) {
					b = counter++;
				}
				uint8_t text = (op >> 2) & 1;
				bool fits = payload_used + len <= size_t(payload_slots - 1) && int(model.size()) < record_slots - 1;
				Error err;
				if ((op & 3) == 0) {
					err = buf.write_packet(bytes.data(), uint32_t(len), &text);
				} else {
					err = buf.write_packet(bytes.data(), uint32_t(len), nullptr);
					if (err == OK) {
						err = buf.write_packet(nullptr, uint32_t(len), &text);
						if (err != OK) {
							buf.discard_payload(int(len));
						}
					}
				}
				if ((err == OK) != fits) {
					abort();
				}
				if (err == OK) {
					model.push_back({ bytes, text });
					payload_used += len;
				}
			} break;
			case 2: {
				uint8_t out[256];
				uint8_t info = 0;
				int read = 0;
				Error err = buf.read_packet(out, sizeof(out), &info, read);
				if ((err == OK) != !model.empty()) {
					abort();
				}
				if (err == OK) {
					const Model &m = model.front();
					if (size_t(read) != m.bytes.size() || info != m.text || (read && memcmp(out, m.bytes.data(), size_t(read)) != 0)) {
						abort();
					}
					payload_used -= m.bytes.size();
					model.pop_front();
				}
			} break;
			case 3: {
				buf.clear();
				int records = 1 + ((op >> 2) & 3);
				int payload = 4 + ((op >> 4) & 7);
				if (buf.resize(records, payload) != OK) {
					return 0;
				}
				record_slots = 1 << records;
				payload_slots = 1 << payload;
				model.clear();
				payload_used = 0;
			} break;
		}
		if (buf.packets_left() != int(model.size())) {
			abort();
		}
	}
	return 0;
}
