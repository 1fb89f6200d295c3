/*
 * Turns numbers, strings and Variants into bytes and back on top of raw transfer calls such as
 * put_data and get_data. StreamPeerBuffer implements those calls over a growable byte array, with
 * one position shared by reading and writing. The underscored methods adapt the raw calls to
 * script arrays. Values carry no type mark in the stream, so a reader must ask for the same types
 * in the same order, with the same big_endian setting, as the writer used.
 */
#include "core/io/stream_peer.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/io/marshalls.h"

#include <cstring>

Error StreamPeer::_put_data(const PoolVector<uint8_t> &p_data) {
	int len = p_data.size();
	// An empty array has no element 0 to take the address of, so it succeeds here without reaching
	// the stream.
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	return put_data(&r[0], len);
}

// Returns a two-element array: the error, then the number of bytes sent. After an error the count
// is reported as 0, whatever the stream gave back.
Array StreamPeer::_put_partial_data(const PoolVector<uint8_t> &p_data) {
	Array ret;
	int len = p_data.size();
	if (len == 0) {
		ret.push_back(OK);
		ret.push_back(0);
		return ret;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	int sent = 0;
	Error err = put_partial_data(&r[0], len, sent);
	if (err != OK) {
		sent = 0;
	}
	ret.push_back(err);
	ret.push_back(sent);
	return ret;
}

// Returns the error and then the data. The array keeps its full requested size even when the read
// fails, unlike the one from _get_partial_data.
Array StreamPeer::_get_data(int p_bytes) {
	Array ret;
	PoolVector<uint8_t> data;
	if (p_bytes < 0 || data.resize(p_bytes) != OK) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(PoolVector<uint8_t>());
		return ret;
	}
	Error err = OK;
	if (p_bytes > 0) {
		PoolVector<uint8_t>::Write w = data.write();
		// Bytes that never arrive must still have a defined value, because the array is handed
		// back on failure too.
		memset(w.ptr(), 0, p_bytes);
		err = get_data(w.ptr(), p_bytes);
	} else {
		err = get_data(nullptr, 0);
	}
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

Array StreamPeer::_get_partial_data(int p_bytes) {
	Array ret;
	PoolVector<uint8_t> data;
	if (p_bytes < 0 || data.resize(p_bytes) != OK) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(PoolVector<uint8_t>());
		return ret;
	}
	int received = 0;
	Error err;
	{
		// The write access ends with this block, before the array is cleared or shrunk below.
		PoolVector<uint8_t>::Write w = data.write();
		err = get_partial_data(w.ptr(), p_bytes, received);
	}
	if (err != OK) {
		data.clear();
	} else if (received != data.size()) {
		// Asking for 10 bytes and receiving 3 gives an array of 3.
		data.resize_shrink(received);
	}
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

// Reverses the encoded bytes in place when big_endian is set: the 32-bit value 1, encoded as 01 00
// 00 00, is sent as 00 00 00 01. The caller's buffer is changed, so it must be a scratch copy.
void StreamPeer::_put_ordered(uint8_t *p_buf, int p_bytes) {
	if (big_endian) {
		for (int i = 0; i < p_bytes / 2; i++) {
			SWAP(p_buf[i], p_buf[p_bytes - 1 - i]);
		}
	}
	put_data(p_buf, p_bytes);
}

void StreamPeer::_get_ordered(uint8_t *r_buf, int p_bytes) {
	// The result of the read is not passed on, so the buffer is cleared first: a read that
	// delivers nothing decodes as zero instead of stray stack contents.
	memset(r_buf, 0, p_bytes);
	get_data(r_buf, p_bytes);
	if (big_endian) {
		for (int i = 0; i < p_bytes / 2; i++) {
			SWAP(r_buf[i], r_buf[p_bytes - 1 - i]);
		}
	}
}

void StreamPeer::put_u8(uint8_t p_val) {
	put_data(&p_val, 1);
}

void StreamPeer::put_8(int8_t p_val) {
	put_u8((uint8_t)p_val);
}

void StreamPeer::put_u16(uint16_t p_val) {
	uint8_t buf[2];
	encode_uint16(p_val, buf);
	_put_ordered(buf, 2);
}

void StreamPeer::put_16(int16_t p_val) {
	put_u16((uint16_t)p_val);
}

void StreamPeer::put_u32(uint32_t p_val) {
	uint8_t buf[4];
	encode_uint32(p_val, buf);
	_put_ordered(buf, 4);
}

void StreamPeer::put_32(int32_t p_val) {
	put_u32((uint32_t)p_val);
}

void StreamPeer::put_u64(uint64_t p_val) {
	uint8_t buf[8];
	encode_uint64(p_val, buf);
	_put_ordered(buf, 8);
}

void StreamPeer::put_64(int64_t p_val) {
	put_u64((uint64_t)p_val);
}

void StreamPeer::put_float(float p_val) {
	uint8_t buf[4];
	encode_float(p_val, buf);
	_put_ordered(buf, 4);
}

void StreamPeer::put_double(double p_val) {
	uint8_t buf[8];
	encode_double(p_val, buf);
	_put_ordered(buf, 8);
}

// Writes a 32-bit byte count and then the characters, without a terminator. The count follows
// big_endian; the characters are sent as they are.
void StreamPeer::put_string(const String &p_string) {
	CharString cs = p_string.ascii(true);
	put_u32(cs.length());
	put_data((const uint8_t *)cs.get_data(), cs.length());
}

void StreamPeer::put_utf8_string(const String &p_string) {
	CharString cs = p_string.utf8();
	// The prefix counts encoded bytes, not characters: a single "é" is sent with the length 2.
	put_u32(cs.length());
	put_data((const uint8_t *)cs.get_data(), cs.length());
}

void StreamPeer::put_var(const Variant &p_variant, bool p_full_objects) {
	int len = 0;
	// A value that cannot be encoded sends nothing, rather than a length
	// and bytes that no reader takes back.
	Error err = encode_variant(p_variant, nullptr, len, p_full_objects);
	FAIL_IF(err != OK);
	// The first pass, with a null buffer, only measured the size; the second one fills a buffer of
	// exactly that size.
	Vector<uint8_t> buf;
	FAIL_IF(buf.resize(len) != OK);
	err = encode_variant(p_variant, buf.ptrw(), len, p_full_objects);
	FAIL_IF(err != OK);
	// Sent after both passes have succeeded. The length follows big_endian, while the encoded
	// bytes are never reordered.
	put_32(len);
	put_data(buf.ptr(), buf.size());
}

uint8_t StreamPeer::get_u8() {
	uint8_t buf[1] = { 0 };
	get_data(buf, 1);
	return buf[0];
}

int8_t StreamPeer::get_8() {
	return (int8_t)get_u8();
}

uint16_t StreamPeer::get_u16() {
	uint8_t buf[2];
	_get_ordered(buf, 2);
	return decode_uint16(buf);
}

int16_t StreamPeer::get_16() {
	return (int16_t)get_u16();
}

uint32_t StreamPeer::get_u32() {
	uint8_t buf[4];
	_get_ordered(buf, 4);
	return decode_uint32(buf);
}

int32_t StreamPeer::get_32() {
	return (int32_t)get_u32();
}

uint64_t StreamPeer::get_u64() {
	uint8_t buf[8];
	_get_ordered(buf, 8);
	return decode_uint64(buf);
}

int64_t StreamPeer::get_64() {
	return (int64_t)get_u64();
}

float StreamPeer::get_float() {
	uint8_t buf[4];
	_get_ordered(buf, 4);
	return decode_float(buf);
}

double StreamPeer::get_double() {
	uint8_t buf[8];
	_get_ordered(buf, 8);
	return decode_double(buf);
}

// A negative count, which is the default for scripts, means the length is read from the stream
// first, as put_string wrote it. A caller that knows the length passes it, and no prefix is
// consumed.
String StreamPeer::get_string(int p_bytes) {
	if (p_bytes < 0) {
		p_bytes = get_32();
	}
	FAIL_IF_V(p_bytes < 0, String());
	// Checked before allocating, so a damaged length cannot request more memory than the stream
	// allows. A prefix that was read stays consumed after a refusal.
	FAIL_IF_V(p_bytes > _get_max_read_length(), String());

	Vector<char> buf;
	Error err = buf.resize(p_bytes + 1);
	FAIL_IF_V(err != OK, String());
	err = get_data((uint8_t *)buf.ptrw(), p_bytes);
	FAIL_IF_V(err != OK, String());
	// The string is built from a plain character pointer, so it needs this terminator; a zero byte
	// inside the data ends the text early.
	buf.ptrw()[p_bytes] = 0;
	return buf.ptr();
}

String StreamPeer::get_utf8_string(int p_bytes) {
	if (p_bytes < 0) {
		p_bytes = get_32();
	}
	FAIL_IF_V(p_bytes < 0, String());
	FAIL_IF_V(p_bytes > _get_max_read_length(), String());

	Vector<uint8_t> buf;
	Error err = buf.resize(p_bytes);
	FAIL_IF_V(err != OK, String());
	err = get_data(buf.ptrw(), p_bytes);
	FAIL_IF_V(err != OK, String());

	String ret;
	ret.parse_utf8((const char *)buf.ptr(), buf.size());
	return ret;
}

Variant StreamPeer::get_var(bool p_allow_objects) {
	// Reads back what put_var wrote: a signed 32-bit length, then that many encoded bytes. A
	// negative length or one above the stream's limit gives a null Variant.
	int len = get_32();
	FAIL_IF_V(len < 0 || len > _get_max_read_length(), Variant());

	Vector<uint8_t> var;
	Error err = var.resize(len);
	FAIL_IF_V(err != OK, Variant());
	err = get_data(var.ptrw(), len);
	FAIL_IF_V(err != OK, Variant());

	Variant ret;
	decode_variant(ret, var.ptr(), len, nullptr, p_allow_objects);
	return ret;
}

void StreamPeer::_bind_methods() {
	// Scripts get the array-based adapters under the plain names, since they cannot pass raw
	// pointers or output references.
	ClassDB::bind_method("put_data", &StreamPeer::_put_data);
	ClassDB::bind_method("put_partial_data", &StreamPeer::_put_partial_data);
	ClassDB::bind_method("get_data", &StreamPeer::_get_data);
	ClassDB::bind_method("get_partial_data", &StreamPeer::_get_partial_data);
	ClassDB::bind_method("get_available_bytes", &StreamPeer::get_available_bytes);
	ClassDB::bind_method("set_big_endian", &StreamPeer::set_big_endian);
	ClassDB::bind_method("is_big_endian_enabled", &StreamPeer::is_big_endian_enabled);

	ClassDB::bind_method("put_8", &StreamPeer::put_8);
	ClassDB::bind_method("put_u8", &StreamPeer::put_u8);
	ClassDB::bind_method("put_16", &StreamPeer::put_16);
	ClassDB::bind_method("put_u16", &StreamPeer::put_u16);
	ClassDB::bind_method("put_32", &StreamPeer::put_32);
	ClassDB::bind_method("put_u32", &StreamPeer::put_u32);
	ClassDB::bind_method("put_64", &StreamPeer::put_64);
	ClassDB::bind_method("put_u64", &StreamPeer::put_u64);
	ClassDB::bind_method("put_float", &StreamPeer::put_float);
	ClassDB::bind_method("put_double", &StreamPeer::put_double);
	ClassDB::bind_method("put_string", &StreamPeer::put_string);
	ClassDB::bind_method("put_utf8_string", &StreamPeer::put_utf8_string);
	// The trailing argument is the default for scripts: objects are not encoded in full unless
	// asked for, and get_var below likewise does not allow them by default.
	ClassDB::bind_method("put_var", &StreamPeer::put_var, false);

	ClassDB::bind_method("get_8", &StreamPeer::get_8);
	ClassDB::bind_method("get_u8", &StreamPeer::get_u8);
	ClassDB::bind_method("get_16", &StreamPeer::get_16);
	ClassDB::bind_method("get_u16", &StreamPeer::get_u16);
	ClassDB::bind_method("get_32", &StreamPeer::get_32);
	ClassDB::bind_method("get_u32", &StreamPeer::get_u32);
	ClassDB::bind_method("get_64", &StreamPeer::get_64);
	ClassDB::bind_method("get_u64", &StreamPeer::get_u64);
	ClassDB::bind_method("get_float", &StreamPeer::get_float);
	ClassDB::bind_method("get_double", &StreamPeer::get_double);
	ClassDB::bind_method("get_string", &StreamPeer::get_string, -1);
	ClassDB::bind_method("get_utf8_string", &StreamPeer::get_utf8_string, -1);
	ClassDB::bind_method("get_var", &StreamPeer::get_var, false);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "big_endian"), "set_big_endian", "is_big_endian_enabled");
}

////////////////////////////////

int StreamPeerBuffer::_get_max_read_length() const {
	// Limits length-prefixed reads to the bytes left. The difference can be negative, because
	// resize may shrink the array below the position.
	return MAX(0, get_available_bytes());
}

// Writes at the position, over existing bytes first, and grows the array only for the part past
// its end. With size 10 and position 8, writing 4 bytes makes the size 12 and the position 12.
Error StreamPeerBuffer::put_data(const uint8_t *p_data, int p_bytes) {
	if (p_bytes <= 0) {
		return OK;
	}
	// The end of the write must be an int, as the array's size is.
	if (p_bytes > INT32_MAX - pointer) {
		return ERR_OUT_OF_MEMORY;
	}
	if (pointer + p_bytes > data.size()) {
		Error err = data.resize(pointer + p_bytes);
		if (err != OK) {
			return err;
		}
	}
	PoolVector<uint8_t>::Write w = data.write();
	memcpy(&w[pointer], p_data, p_bytes);
	pointer += p_bytes;
	return OK;
}

Error StreamPeerBuffer::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	Error err = put_data(p_data, p_bytes);
	r_sent = err == OK ? p_bytes : 0;
	return err;
}

// All or nothing in its result but not in its effect: with 2 bytes left, a request for 4 copies
// those 2, moves the position to the end and returns an error.
Error StreamPeerBuffer::get_data(uint8_t *p_buffer, int p_bytes) {
	int recv;
	get_partial_data(p_buffer, p_bytes, recv);
	if (recv != p_bytes) {
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

Error StreamPeerBuffer::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	// Compared as a difference: position + count can pass the int range.
	if (p_bytes > data.size() - pointer) {
		r_received = data.size() - pointer;
		// Zero or less means the position is at or past the end. That is reported as OK with
		// nothing received, so callers must look at the count.
		if (r_received <= 0) {
			r_received = 0;
			return OK;
		}
	} else {
		r_received = p_bytes;
	}
	// Catches a zero or negative request, and returns before memcpy, so a null buffer is fine with
	// a count of 0.
	if (r_received <= 0) {
		r_received = 0;
		return OK;
	}
	PoolVector<uint8_t>::Read r = data.read();
	memcpy(p_buffer, r.ptr() + pointer, r_received);
	pointer += r_received;
	return OK;
}

int StreamPeerBuffer::get_available_bytes() const {
	return data.size() - pointer;
}

void StreamPeerBuffer::seek(int p_pos) {
	FAIL_IF(p_pos < 0);
	// The size itself is a valid position: reads there find nothing and writes append.
	FAIL_IF(p_pos > data.size());
	pointer = p_pos;
}

// Leaves the position where it was, even when the array shrinks below it. Added bytes are zeroed.
void StreamPeerBuffer::resize(int p_size) {
	FAIL_IF(p_size < 0);
	int old = data.size();
	if (data.resize(p_size) == OK && p_size > old) {
		PoolVector<uint8_t>::Write w = data.write();
		memset(w.ptr() + old, 0, p_size - old);
	}
}

void StreamPeerBuffer::set_data_array(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	// Back to the start, since the old position means nothing in the new array.
	pointer = 0;
}

void StreamPeerBuffer::clear() {
	data.clear();
	pointer = 0;
}

Ref<StreamPeerBuffer> StreamPeerBuffer::duplicate() const {
	Ref<StreamPeerBuffer> spb;
	spb.instance();
	// Only the bytes are carried over; the position and the big_endian setting are not.
	spb->data = data;
	return spb;
}

void StreamPeerBuffer::_bind_methods() {
	ClassDB::bind_method("seek", &StreamPeerBuffer::seek);
	ClassDB::bind_method("get_size", &StreamPeerBuffer::get_size);
	ClassDB::bind_method("get_position", &StreamPeerBuffer::get_position);
	ClassDB::bind_method("resize", &StreamPeerBuffer::resize);
	ClassDB::bind_method("set_data_array", &StreamPeerBuffer::set_data_array);
	ClassDB::bind_method("get_data_array", &StreamPeerBuffer::get_data_array);
	ClassDB::bind_method("clear", &StreamPeerBuffer::clear);
	ClassDB::bind_method("duplicate", &StreamPeerBuffer::duplicate);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data_array"), "set_data_array", "get_data_array");
}
