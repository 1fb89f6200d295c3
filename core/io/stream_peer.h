#pragma once

#include "core/error_list.h"
#include "core/pool_vector.h"
#include "core/reference.h"

class Array;

// A two-way stream of bytes. Each kind of stream implements the five byte
// operations; the typed values, strings and encoded values are built on
// them once for all, in little-endian order unless big_endian is set.
class StreamPeer : public Reference {
	TDCLASS(StreamPeer, Reference);

	bool big_endian = false;

	Error _put_data(const PoolVector<uint8_t> &p_data);
	Array _put_partial_data(const PoolVector<uint8_t> &p_data);
	Array _get_data(int p_bytes);
	Array _get_partial_data(int p_bytes);

	// Reads a width of bytes into r_buf in little-endian order; bytes that
	// did not arrive read as zero.
	void _get_ordered(uint8_t *r_buf, int p_bytes);
	void _put_ordered(uint8_t *p_buf, int p_bytes);

protected:
	static void _bind_methods();

	// What a peer's length prefix may claim before anything is allocated
	// for it: strings and encoded values past it are refused.
	virtual int _get_max_read_length() const { return MAX_READ_LENGTH; }

public:
	enum {
		// A string or value of 16 MiB is far beyond what games send in one
		// piece, and keeps a hostile prefix from making us allocate 2 GiB.
		MAX_READ_LENGTH = 16 * 1024 * 1024
	};

	// Blocking: every byte, or an error. A stream that lacks an operation
	// answers ERR_UNAVAILABLE (and holds no bytes).
	virtual Error put_data(const uint8_t *p_data, int p_bytes) { return ERR_UNAVAILABLE; }
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) { return ERR_UNAVAILABLE; }
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) { return ERR_UNAVAILABLE; }
	// Non-blocking: what the stream holds right now.
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) { return ERR_UNAVAILABLE; }
	virtual int get_available_bytes() const { return 0; }

	void set_big_endian(bool p_enable) { big_endian = p_enable; }
	bool is_big_endian_enabled() const { return big_endian; }

	void put_8(int8_t p_val);
	void put_u8(uint8_t p_val);
	void put_16(int16_t p_val);
	void put_u16(uint16_t p_val);
	void put_32(int32_t p_val);
	void put_u32(uint32_t p_val);
	void put_64(int64_t p_val);
	void put_u64(uint64_t p_val);
	void put_float(float p_val);
	void put_double(double p_val);
	void put_string(const String &p_string);
	void put_utf8_string(const String &p_string);
	void put_var(const Variant &p_variant, bool p_full_objects = false);

	uint8_t get_u8();
	int8_t get_8();
	uint16_t get_u16();
	int16_t get_16();
	uint32_t get_u32();
	int32_t get_32();
	uint64_t get_u64();
	int64_t get_64();
	float get_float();
	double get_double();
	// A negative count reads the 4-byte length first.
	String get_string(int p_bytes = -1);
	String get_utf8_string(int p_bytes = -1);
	Variant get_var(bool p_allow_objects = false);
};

// A stream over a byte array in memory: writes go in at the position,
// growing the array; reads take from the position. The array is shared
// copy-on-write with whatever was handed in or out.
class StreamPeerBuffer : public StreamPeer {
	TDCLASS(StreamPeerBuffer, StreamPeer);

	PoolVector<uint8_t> data;
	int pointer = 0;

protected:
	static void _bind_methods();
	int _get_max_read_length() const override;

public:
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;

	void seek(int p_pos);
	int get_size() const { return data.size(); }
	int get_position() const { return pointer; }
	void resize(int p_size);

	void set_data_array(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data_array() const { return data; }

	void clear();
	Ref<StreamPeerBuffer> duplicate() const;
};
