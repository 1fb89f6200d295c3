#pragma once

#include "core/pool_vector.h"
#include "core/reference.h"

// Script-facing encodings (Base64, value bytes), published as the singleton Marshalls.
// Core registration makes the one instance at start-up; a later instance
// does not take its place.
class _Marshalls : public Reference {
	TDCLASS(_Marshalls, Reference);

	static _Marshalls *singleton;

protected:
	static void _bind_methods();

public:
	static _Marshalls *get_singleton() { return singleton; }

	String variant_to_base64(const Variant &p_var, bool p_full_objects = false);
	Variant base64_to_variant(const String &p_str, bool p_allow_objects = false);

	String raw_to_base64(const PoolVector<uint8_t> &p_arr);
	PoolVector<uint8_t> base64_to_raw(const String &p_str);

	String utf8_to_base64(const String &p_str);
	String base64_to_utf8(const String &p_str);

	_Marshalls();
	~_Marshalls();
};
