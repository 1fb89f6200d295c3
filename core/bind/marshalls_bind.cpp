#include "core/bind/marshalls_bind.h"

#include "core/base64.h"
#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/method_bind.h"

_Marshalls *_Marshalls::singleton = nullptr;

// Base64 text of p_len bytes; the encoder's buffer is sized as it asks.
// The size is reckoned in 64 bits: past about 1.6 GB an int wrapped and the
// encoder wrote through an empty buffer. Text longer than a String holds is
// refused before anything is made.
static String _bytes_to_base64(const uint8_t *p_bytes, int p_len) {
	if (p_len <= 0) {
		return String();
	}
	// A String's characters and terminator live in one block of at most
	// 2 GiB.
	const int64_t longest_text = int64_t(0x80000000u / sizeof(CharType)) - 1;
	const int64_t characters = (int64_t(p_len) + 2) / 3 * 4;
	if (characters > longest_text) {
		REPORT_ERROR("Can't encode " + itos(p_len) + " bytes as Base64: their " + itos(characters) + " characters are more than a text holds.");
		return String();
	}
	Vector<char> buffer;
	FAIL_IF_V(buffer.resize(p_len / 3 * 4 + 4 + 1) != OK, String());
	base64_encode(buffer.ptrw(), p_bytes, p_len);
	return String(buffer.ptr());
}

// The bytes that Base64 text stands for, or an empty array when the decoder
// refuses it: its refusal (-1) is never used as a size.
static Vector<uint8_t> _base64_to_bytes(const String &p_str) {
	CharString cstr = p_str.ascii();
	const int len = cstr.length();
	Vector<uint8_t> buffer;
	FAIL_IF_V(buffer.resize(len / 4 * 3 + 1) != OK, Vector<uint8_t>());
	const int count = base64_decode(buffer.ptrw(), cstr.get_data(), len);
	buffer.resize_shrink(count < 0 ? 0 : count);
	return buffer;
}

String _Marshalls::variant_to_base64(const Variant &p_var, bool p_full_objects) {
	int len;
	Error err = encode_variant(p_var, nullptr, len, p_full_objects);
	FAIL_IF_V(err != OK, "");

	Vector<uint8_t> buff;
	FAIL_IF_V(buff.resize(len) != OK, String());
	err = encode_variant(p_var, buff.ptrw(), len, p_full_objects);
	FAIL_IF_V(err != OK, "");

	return _bytes_to_base64(buff.ptr(), len);
}

Variant _Marshalls::base64_to_variant(const String &p_str, bool p_allow_objects) {
	CharString cstr = p_str.ascii();
	const int strlen = cstr.length();
	Vector<uint8_t> buf;
	FAIL_IF_V(buf.resize(strlen / 4 * 3 + 1) != OK, Variant());
	int len = base64_decode(buf.ptrw(), cstr.get_data(), strlen);
	// A refused text decodes to no bytes, which the value decoder refuses in
	// turn with its own report.
	if (len < 0) {
		len = 0;
	}

	Variant v;
	Error err = decode_variant(v, buf.ptr(), len, nullptr, p_allow_objects);
	FAIL_IF_V(err != OK, Variant());
	return v;
}

String _Marshalls::raw_to_base64(const PoolVector<uint8_t> &p_arr) {
	PoolVector<uint8_t>::Read r = p_arr.read();
	return _bytes_to_base64(r.ptr(), p_arr.size());
}

PoolVector<uint8_t> _Marshalls::base64_to_raw(const String &p_str) {
	Vector<uint8_t> bytes = _base64_to_bytes(p_str);
	PoolVector<uint8_t> result;
	FAIL_IF_V(result.resize(bytes.size()) != OK, PoolVector<uint8_t>());
	if (bytes.size()) {
		PoolVector<uint8_t>::Write w = result.write();
		memcpy(w.ptr(), bytes.ptr(), bytes.size());
	}
	return result;
}

String _Marshalls::utf8_to_base64(const String &p_str) {
	CharString cstr = p_str.utf8();
	return _bytes_to_base64((const uint8_t *)cstr.get_data(), cstr.length());
}

String _Marshalls::base64_to_utf8(const String &p_str) {
	Vector<uint8_t> bytes = _base64_to_bytes(p_str);
	// Up to the first zero byte, as the text ends there.
	int len = 0;
	while (len < bytes.size() && bytes[len] != 0) {
		len++;
	}
	return String::utf8((const char *)bytes.ptr(), len);
}

void _Marshalls::_bind_methods() {
	ClassDB::bind_method("variant_to_base64", &_Marshalls::variant_to_base64, false);
	ClassDB::bind_method("base64_to_variant", &_Marshalls::base64_to_variant, false);

	ClassDB::bind_method("raw_to_base64", &_Marshalls::raw_to_base64);
	ClassDB::bind_method("base64_to_raw", &_Marshalls::base64_to_raw);

	ClassDB::bind_method("utf8_to_base64", &_Marshalls::utf8_to_base64);
	ClassDB::bind_method("base64_to_utf8", &_Marshalls::base64_to_utf8);
}

_Marshalls::_Marshalls() {
	if (!singleton) {
		singleton = this;
	}
}

_Marshalls::~_Marshalls() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
