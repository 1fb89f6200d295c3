#pragma once

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/ring_buffer.h"

// Whole messages in fixed memory: a ring of records (size, text flag) and a
// ring of payload elements. A fragment is written as payload alone; its
// record follows once the message is whole.
template <class T>
class PacketBuffer {
	struct _Packet {
		int size;
		uint8_t is_string;
	};

	RingBuffer<_Packet> _packets;
	RingBuffer<T> _payload;

public:
	Error write_packet(const T *p_payload, uint32_t p_size, const uint8_t *p_info) {
		FAIL_IF_V(p_payload && (uint32_t)_payload.space_left() < p_size, ERR_OUT_OF_MEMORY);
		FAIL_IF_V(p_info && _packets.space_left() < 1, ERR_OUT_OF_MEMORY);

		if (p_info) {
			_Packet p;
			p.size = int(p_size);
			p.is_string = *p_info;
			_packets.write(p);
		}
		if (p_payload) {
			_payload.write(p_payload, int(p_size));
		}
		return OK;
	}

	Error read_packet(T *r_payload, int p_bytes, uint8_t *r_info, int &r_read) {
		FAIL_IF_V(_packets.data_left() < 1, ERR_UNAVAILABLE);
		_Packet p;
		_packets.read(&p, 1);
		FAIL_IF_V(_payload.data_left() < (int)p.size, ERR_BUG);
		FAIL_IF_V(p_bytes < (int)p.size, ERR_OUT_OF_MEMORY);

		r_read = p.size;
		if (r_info) {
			*r_info = p.is_string;
		}
		_payload.read(r_payload, p.size);
		return OK;
	}

	void discard_payload(int p_size) {
		_payload.decrease_write(p_size);
	}

	int packets_left() const { return _packets.data_left(); }
	// The bytes both rings hold, used or not.
	size_t get_capacity_bytes() const { return size_t(_packets.size()) * sizeof(_Packet) + size_t(_payload.size()) * sizeof(T); }
	// Room for one more message of p_size elements.
	bool has_room(uint32_t p_size) const { return _packets.space_left() > 0 && (uint32_t)_payload.space_left() >= p_size; }

	// Both rings, or neither: a ring that cannot be had leaves both with
	// one slot, so nothing can be queued.
	[[nodiscard]] Error resize(int p_pkt_shift, int p_buf_shift) {
		Error err = _packets.resize(p_pkt_shift);
		if (err == OK) {
			err = _payload.resize(p_buf_shift);
		}
		if (err != OK) {
			clear();
		}
		return err;
	}

	void clear() {
		_payload.clear();
		_packets.clear();
		// Down to one slot each: a ring that cannot have it keeps the slots
		// it had, empty.
		FAIL_IF(_payload.resize(0) != OK || _packets.resize(0) != OK);
	}

	PacketBuffer() { clear(); }
	~PacketBuffer() { clear(); }
};
