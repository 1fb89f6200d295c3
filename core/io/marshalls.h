#pragma once

// The engine's one binary form of a Variant, shared by packet and stream
// peers, remote calls, the remote debugger, the binary project file and the
// script helpers: a 32-bit type word, then a payload whose shape the type
// fixes, little-endian and 4-byte granular. Integers and floats are
// assembled byte by byte, so no buffer needs any alignment.

#include "core/reference.h"
#include "core/typedefs.h"
#include "core/variant.h"

#include <cstring>

class DecodedObjects;

// Little-endian byte helpers. Each returns the number of bytes it covers.

static inline unsigned int encode_uint16(uint16_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 2; i++) {
		*p_arr++ = uint8_t(p_uint & 0xFF);
		p_uint >>= 8;
	}
	return sizeof(uint16_t);
}

static inline unsigned int encode_uint32(uint32_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 4; i++) {
		*p_arr++ = uint8_t(p_uint & 0xFF);
		p_uint >>= 8;
	}
	return sizeof(uint32_t);
}

static inline unsigned int encode_uint64(uint64_t p_uint, uint8_t *p_arr) {
	for (int i = 0; i < 8; i++) {
		*p_arr++ = uint8_t(p_uint & 0xFF);
		p_uint >>= 8;
	}
	return sizeof(uint64_t);
}

static inline unsigned int encode_float(float p_float, uint8_t *p_arr) {
	uint32_t bits;
	memcpy(&bits, &p_float, sizeof(bits));
	return encode_uint32(bits, p_arr);
}

static inline unsigned int encode_double(double p_double, uint8_t *p_arr) {
	uint64_t bits;
	memcpy(&bits, &p_double, sizeof(bits));
	return encode_uint64(bits, p_arr);
}

static inline uint16_t decode_uint16(const uint8_t *p_arr) {
	return uint16_t(p_arr[0] | (p_arr[1] << 8));
}

static inline uint32_t decode_uint32(const uint8_t *p_arr) {
	return uint32_t(p_arr[0]) | (uint32_t(p_arr[1]) << 8) | (uint32_t(p_arr[2]) << 16) | (uint32_t(p_arr[3]) << 24);
}

static inline uint64_t decode_uint64(const uint8_t *p_arr) {
	return uint64_t(decode_uint32(p_arr)) | (uint64_t(decode_uint32(p_arr + 4)) << 32);
}

static inline float decode_float(const uint8_t *p_arr) {
	uint32_t bits = decode_uint32(p_arr);
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

static inline double decode_double(const uint8_t *p_arr) {
	uint64_t bits = decode_uint64(p_arr);
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

// What an object sent by id decodes to: the id alone, since the receiver
// has no such object of its own.
class EncodedObjectAsID : public Reference {
	TDCLASS(EncodedObjectAsID, Reference);

	ObjectID id = 0;

protected:
	static void _bind_methods();

public:
	void set_object_id(ObjectID p_id);
	ObjectID get_object_id() const;
};

// Containers (and full objects) nest at most this deep, on both sides: a
// container that holds itself, or hostile input nesting thousands of levels,
// is refused with ERR_INVALID_DATA before the stack runs out. Real data is
// far shallower; the same figure bounds the other walks of values.
enum {
	ENCODE_MAX_DEPTH = VariantRecursion::MAX_DEPTH
};

// The longest encoding: its length is an int everywhere it goes (the
// measured length, byte arrays, packets and the length words before it).
static const int64_t ENCODE_MAX_LENGTH = INT32_MAX;

// Measures the encoding of a value into r_len and, when r_buffer is not
// null, writes it there (the caller has sized it by measuring first).
// p_full_objects writes objects whole (class and stored properties) instead
// of by instance id. Every byte written is defined: padding is zeros. A value
// whose encoding would pass ENCODE_MAX_LENGTH is refused with
// ERR_OUT_OF_MEMORY, r_len 0.
Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects = false);

// Reads one value from the first p_len bytes, storing the bytes consumed in
// r_len when given; on failure the value is left unchanged. Every count and
// length is checked against the bytes left before anything is allocated.
//
// p_allow_objects lets full objects through: it creates instances of any
// class the input names and sets their properties, so it is only for
// trusted input (the project's own files). Anything from a network or a
// user passes false; objects by id are always accepted.
//
// The objects made that nothing counts references to are the caller's: with
// r_made they are added there, so a caller that drops the value can free
// them. A decode that fails frees those it made itself, as it frees those
// set on a property an object does not have.
Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len = nullptr, bool p_allow_objects = false, DecodedObjects *r_made = nullptr);
