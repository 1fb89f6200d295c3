#include "core/variant_call.h"

#include "core/color.h"
#include "core/io/compression.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/variant_internal.h"

#include <string.h>

// The methods of the seven pool arrays: nine that every one has, five more
// on PoolByteArray and one more on PoolStringArray.
//
// The thunks work on the array held by the called value. A pool array is
// copy-on-write, so a change made through one value is never seen through
// another that held the same array. Every argument is read before the array
// is touched; index errors are reported by the array's own operations and
// leave it as it was.

namespace {

template <class T>
_FORCE_INLINE_ PoolVector<T> &_pool(Variant &p_self) {
	return VariantInternal::get<PoolVector<T>>(p_self);
}

// ---- The nine common methods, one body per element type ----

template <class T>
void _call_pool_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _pool<T>(p_self).size();
}

template <class T>
void _call_pool_set(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const int idx = variant_as<int>(*p_args[0]);
	const T value = variant_as<T>(*p_args[1]);
	_pool<T>(p_self).set(idx, value);
}

// Also the body of append.
template <class T>
void _call_pool_push_back(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const T value = variant_as<T>(*p_args[0]);
	_pool<T>(p_self).push_back(value);
}

template <class T>
void _call_pool_append_array(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A handle of its own on the argument's storage: appending an array to
	// itself reads the elements it had before it grew.
	const PoolVector<T> array = variant_as<PoolVector<T>>(*p_args[0]);
	_pool<T>(p_self).append_array(array);
}

template <class T>
void _call_pool_remove(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_pool<T>(p_self).remove(variant_as<int>(*p_args[0]));
}

// The result is the Error code as an int: OK, or ERR_INVALID_PARAMETER for a
// position outside 0 to the size.
template <class T>
void _call_pool_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const int idx = variant_as<int>(*p_args[0]);
	const T value = variant_as<T>(*p_args[1]);
	r_ret = (int)_pool<T>(p_self).insert(idx, value);
}

// The array reports a refused size; the row has no result to carry it.
template <class T>
void _call_pool_resize(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	if (_pool<T>(p_self).resize(variant_as<int>(*p_args[0])) != OK) {
		return; // Reported by the array.
	}
}

template <class T>
void _call_pool_invert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	_pool<T>(p_self).invert();
}

// ---- PoolByteArray ----

// Negative indices count from the end. Indices still outside the array are
// reported and give the empty array (the array's own subarray would stop the
// program on them); a span of none gives the empty array without a report.
void _call_PoolByteArray_subarray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = _pool<uint8_t>(p_self);
	int from = variant_as<int>(*p_args[0]);
	int to = variant_as<int>(*p_args[1]);
	const int size = self.size();
	if (from < 0) {
		from += size;
	}
	if (to < 0) {
		to += size;
	}
	if (from < 0 || from >= size) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, from, size, "p_from", "size()");
		r_ret = PoolByteArray();
		return;
	}
	if (to < 0 || to >= size) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, to, size, "p_to", "size()");
		r_ret = PoolByteArray();
		return;
	}
	if (to < from) {
		r_ret = PoolByteArray();
		return;
	}
	r_ret = self.subarray(from, to);
}

// One character per byte, up to the first zero byte.
void _call_PoolByteArray_get_string_from_ascii(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = _pool<uint8_t>(p_self);
	const int size = self.size();
	if (size == 0) {
		r_ret = String();
		return;
	}
	CharString text;
	if (text.resize(size + 1) != OK) {
		r_ret = String();
		return;
	}
	{
		PoolByteArray::Read r = self.read();
		memcpy(text.ptrw(), r.ptr(), size);
	}
	text.ptrw()[size] = 0;
	r_ret = String(text.ptr());
}

// Malformed input is reported by the decoder and gives the empty string.
void _call_PoolByteArray_get_string_from_utf8(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = _pool<uint8_t>(p_self);
	String text;
	if (self.size() > 0) {
		PoolByteArray::Read r = self.read();
		text.parse_utf8((const char *)r.ptr(), self.size());
	}
	r_ret = text;
}

// An unknown mode, or a failure of the codec, gives the empty array. A
// script passes the mode as any int; the codecs refuse the numbers they do
// not know, each call naming it.
void _call_PoolByteArray_compress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = _pool<uint8_t>(p_self);
	const int mode_number = variant_as<int>(*p_args[0]);
	const Compression::Mode mode = Compression::Mode(mode_number);

	PoolByteArray compressed;
	const int max_size = Compression::get_max_compressed_buffer_size(self.size(), mode);
	const bool known_mode = mode_number >= Compression::MODE_FASTLZ && mode_number <= Compression::MODE_GZIP;
	if (!known_mode) {
		// The codec is asked all the same, with room for nothing: it writes
		// nothing for a mode it does not know.
		PoolByteArray::Read r = self.read();
		Compression::compress(nullptr, r.ptr(), self.size(), mode);
		r_ret = PoolByteArray();
		return;
	}
	if (max_size <= 0 || compressed.resize(max_size) != OK) {
		r_ret = PoolByteArray();
		return;
	}
	int result;
	{
		PoolByteArray::Write w = compressed.write();
		PoolByteArray::Read r = self.read();
		result = w.ptr() ? Compression::compress(w.ptr(), r.ptr(), self.size(), mode) : -1;
	}
	compressed.resize_shrink(result > 0 ? result : 0);
	r_ret = compressed;
}

// The caller must know the decompressed size: buffer_size bounds the output,
// and data that does not decompress into it gives the empty array.
void _call_PoolByteArray_decompress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolByteArray &self = _pool<uint8_t>(p_self);
	const int mode_number = variant_as<int>(*p_args[1]);
	const int buffer_size = variant_as<int>(*p_args[0]);

	if (buffer_size < 0) {
		r_ret = PoolByteArray();
		FAIL_NOW();
	}
	const Compression::Mode mode = Compression::Mode(mode_number);

	PoolByteArray decompressed;
	if (decompressed.resize(buffer_size) != OK) {
		r_ret = PoolByteArray();
		return;
	}
	int result;
	{
		PoolByteArray::Write w = decompressed.write();
		PoolByteArray::Read r = self.read();
		result = Compression::decompress(w.ptr(), buffer_size, r.ptr(), self.size(), mode);
	}
	decompressed.resize_shrink(CLAMP(result, 0, buffer_size));
	r_ret = decompressed;
}

// ---- PoolStringArray ----

void _call_PoolStringArray_join(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = _pool<String>(p_self).join(variant_as<String>(*p_args[0]));
}

} // namespace

// clang-format off
// The nine common rows of pool type m_pool, holding m_elem_type elements
// read as m_elem (the element argument named m_elem_name).
#define POOL_COMMON_ROWS(m_pool, m_elem, m_elem_type, m_elem_name) \
	{ "size", _call_pool_size<m_elem>, Variant::INT, true, true, {}, {} }, \
	{ "set", _call_pool_set<m_elem>, Variant::NIL, false, true, { { "idx", Variant::INT }, { m_elem_name, m_elem_type } }, {} }, \
	{ "push_back", _call_pool_push_back<m_elem>, Variant::NIL, false, true, { { m_elem_name, m_elem_type } }, {} }, \
	{ "append", _call_pool_push_back<m_elem>, Variant::NIL, false, true, { { m_elem_name, m_elem_type } }, {} }, \
	{ "append_array", _call_pool_append_array<m_elem>, Variant::NIL, false, true, { { "array", m_pool } }, {} }, \
	{ "remove", _call_pool_remove<m_elem>, Variant::NIL, false, true, { { "idx", Variant::INT } }, {} }, \
	{ "insert", _call_pool_insert<m_elem>, Variant::INT, true, true, { { "idx", Variant::INT }, { m_elem_name, m_elem_type } }, {} }, \
	{ "resize", _call_pool_resize<m_elem>, Variant::NIL, false, true, { { "size", Variant::INT } }, {} }, \
	{ "invert", _call_pool_invert<m_elem>, Variant::NIL, false, true, {}, {} }
// clang-format on

// In registration order. Every row is const, the ones that change the array
// included; insert is the only common row with a result.
static const _VariantCall::MethodRow pool_byte_array_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	POOL_COMMON_ROWS(Variant::POOL_BYTE_ARRAY, uint8_t, Variant::INT, "byte"),
	{ "subarray", _call_PoolByteArray_subarray, Variant::POOL_BYTE_ARRAY, true, true, { { "from", Variant::INT }, { "to", Variant::INT } }, {} },
	{ "get_string_from_ascii", _call_PoolByteArray_get_string_from_ascii, Variant::STRING, true, true, {}, {} },
	{ "get_string_from_utf8", _call_PoolByteArray_get_string_from_utf8, Variant::STRING, true, true, {}, {} },
	{ "compress", _call_PoolByteArray_compress, Variant::POOL_BYTE_ARRAY, true, true, { { "compression_mode", Variant::INT } }, { _VariantCall::default_int(0) } },
	{ "decompress", _call_PoolByteArray_decompress, Variant::POOL_BYTE_ARRAY, true, true, { { "buffer_size", Variant::INT }, { "compression_mode", Variant::INT } }, { _VariantCall::default_int(0) } },
};

static const _VariantCall::MethodRow pool_int_array_rows[] = {
	POOL_COMMON_ROWS(Variant::POOL_INT_ARRAY, int, Variant::INT, "integer"),
};

static const _VariantCall::MethodRow pool_real_array_rows[] = {
	POOL_COMMON_ROWS(Variant::POOL_REAL_ARRAY, real_t, Variant::REAL, "value"),
};

static const _VariantCall::MethodRow pool_string_array_rows[] = {
	POOL_COMMON_ROWS(Variant::POOL_STRING_ARRAY, String, Variant::STRING, "string"),
	// Reported as returning its String, as it does.
	{ "join", _call_PoolStringArray_join, Variant::STRING, true, true, { { "delimiter", Variant::STRING } }, {} },
};

static const _VariantCall::MethodRow pool_vector2_array_rows[] = {
	POOL_COMMON_ROWS(Variant::POOL_VECTOR2_ARRAY, Vector2, Variant::VECTOR2, "vector2"),
};

static const _VariantCall::MethodRow pool_vector3_array_rows[] = {
	POOL_COMMON_ROWS(Variant::POOL_VECTOR3_ARRAY, Vector3, Variant::VECTOR3, "vector3"),
};

static const _VariantCall::MethodRow pool_color_array_rows[] = {
	POOL_COMMON_ROWS(Variant::POOL_COLOR_ARRAY, Color, Variant::COLOR, "color"),
};

#undef POOL_COMMON_ROWS

void _VariantCall::register_pool_array_methods() {
	register_rows(Variant::POOL_BYTE_ARRAY, pool_byte_array_rows, sizeof(pool_byte_array_rows) / sizeof(pool_byte_array_rows[0]));
	register_rows(Variant::POOL_INT_ARRAY, pool_int_array_rows, sizeof(pool_int_array_rows) / sizeof(pool_int_array_rows[0]));
	register_rows(Variant::POOL_REAL_ARRAY, pool_real_array_rows, sizeof(pool_real_array_rows) / sizeof(pool_real_array_rows[0]));
	register_rows(Variant::POOL_STRING_ARRAY, pool_string_array_rows, sizeof(pool_string_array_rows) / sizeof(pool_string_array_rows[0]));
	register_rows(Variant::POOL_VECTOR2_ARRAY, pool_vector2_array_rows, sizeof(pool_vector2_array_rows) / sizeof(pool_vector2_array_rows[0]));
	register_rows(Variant::POOL_VECTOR3_ARRAY, pool_vector3_array_rows, sizeof(pool_vector3_array_rows) / sizeof(pool_vector3_array_rows[0]));
	register_rows(Variant::POOL_COLOR_ARRAY, pool_color_array_rows, sizeof(pool_color_array_rows) / sizeof(pool_color_array_rows[0]));
}
