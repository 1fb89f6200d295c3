#pragma once

// The engine's side of the C tables: every built entry of
// include/tandu_api_list.inc declared with its C signature (so a definition
// that drifts from its slot does not compile), the tables themselves and the
// casts between the C blocks and the engine values they hold in place.

#include "core/typedefs.h"
#include "modules/redozevi/include/tandu_native.h"

#include <cstring>

class String;
class Variant;

#define TANDU_API(m_table, m_result, m_name, m_args) extern "C" m_result m_name m_args;
#define TANDU_API_STUB(m_table, m_name)
#include "modules/redozevi/include/tandu_api_list.inc"
#undef TANDU_API
#undef TANDU_API_STUB

// Variant::VARIANT_MAX, the count of the engine's value types, spelt here so
// that this header need not include the variant's (variant.cpp holds the two
// equal).
constexpr uint32_t REDOZEVI_VARIANT_TYPE_COUNT = 27;

extern "C" void _redozevi_report_version_mismatch(const tandu_object *p_library, const char *p_extension, tandu_api_version p_want, tandu_api_version p_have);
extern "C" void _redozevi_report_loading_error(const tandu_object *p_library, const char *p_message);

extern const tandu_core_api_struct api_struct;
extern const tandu_core_1_1_api_struct api_1_1;
extern const tandu_nativescript_api_struct api_extension_nativescript_struct;
extern const tandu_nativescript_1_1_api_struct api_extension_nativescript_1_1_struct;
extern const tandu_pluginscript_api_struct api_extension_pluginscript_struct;
extern const tandu_android_api_struct api_extension_android_struct;
extern const tandu_arvr_api_struct api_extension_arvr_struct;
extern const tandu_videodecoder_api_struct api_extension_videodecoder_struct;
extern const tandu_net_api_struct api_extension_net_struct;

// The engine value a C block holds, in place: a block has the engine
// value's size and (but for a variant on 32-bit x86) its alignment.
template <class T, class C>
inline T &redozevi_value(C *p_block) {
	static_assert(sizeof(T) == sizeof(C), "a C block has the size of the engine value it holds");
	static_assert(alignof(C) >= alignof(T) || sizeof(void *) == 4, "a C block has the alignment of the engine value it holds");
	return *reinterpret_cast<T *>(p_block);
}

template <class T, class C>
inline const T &redozevi_value(const C *p_block) {
	static_assert(sizeof(T) == sizeof(C), "a C block has the size of the engine value it holds");
	return *reinterpret_cast<const T *>(p_block);
}

// For a constructor whose source is missing (m_missing holds): its block is
// still made, as the empty value, before the report and the return. The
// library destroys every block it constructed, and a block left raw would
// be destroyed as whatever bytes it held.
#define REDOZEVI_FAIL_MAKING_EMPTY(m_type, m_dest, m_missing) \
	if (unlikely(m_missing)) {                                 \
		new (reinterpret_cast<m_type *>(m_dest)) m_type;       \
		FAIL_IF(m_missing);                                    \
	}

// Builds an engine value into a C result block, returned by value.
template <class C, class T>
inline C redozevi_result(const T &p_value) {
	static_assert(sizeof(T) == sizeof(C), "a C block has the size of the engine value it holds");
	C block;
	new (reinterpret_cast<T *>(&block)) T(p_value);
	return block;
}

// True when the pointer is an object alive now: a pointer a library kept
// past the object's deletion names freed memory (or, reused, another
// object's), and the functions taking an object refuse it.
bool redozevi_object_live(const tandu_object *p_object);

// A variant a library hands back (a method's result, a property's value)
// holds one of the engine's value types only if the library made it: one
// returned without a constructor holds whatever its stack held, and a type
// code past the last type would index the engine's per-type tables. The
// code is read as stored, the first 32 bits of the block. Inline: every
// value a library hands in or back passes it.
inline bool redozevi_variant_type_known(const tandu_variant *p_value) {
	uint32_t code = 0;
	memcpy(&code, p_value, sizeof(code));
	return code < REDOZEVI_VARIANT_TYPE_COUNT;
}

// Reports a variant whose type is not known, naming where it came from
// ("Native method 'm'"); the caller takes nil in its place and leaves the
// block alone (nothing in it is the engine's to release).
void redozevi_refuse_variant(const tandu_variant *p_value, const String &p_source);

// A variant a library hands in is read as itself only when its type is one
// the engine knows; a block it never made is taken as nil, with a report
// (read as it stood, its type code indexed the per-type tables). A block
// the engine may change is made nil in place: nothing in it was the
// engine's to release. The check is inline, the refusal out of line.
const Variant &redozevi_variant_refused(const tandu_variant *p_block);
Variant &redozevi_variant_refused(tandu_variant *p_block);

inline const Variant &redozevi_variant_in(const tandu_variant *p_block) {
	if (likely(redozevi_variant_type_known(p_block))) {
		return *reinterpret_cast<const Variant *>(p_block);
	}
	return redozevi_variant_refused(p_block);
}

inline Variant &redozevi_variant_in(tandu_variant *p_block) {
	if (likely(redozevi_variant_type_known(p_block))) {
		return *reinterpret_cast<Variant *>(p_block);
	}
	return redozevi_variant_refused(p_block);
}

template <>
inline const Variant &redozevi_value<Variant, tandu_variant>(const tandu_variant *p_block) {
	return redozevi_variant_in(p_block);
}

template <>
inline Variant &redozevi_value<Variant, tandu_variant>(tandu_variant *p_block) {
	return redozevi_variant_in(p_block);
}

// Argument lists in: each argument of unknown type stands as nil. Holds
// the list it hands on (the library's own when every argument is known).
class RedozeviVariantArgs {
	const Variant **args = nullptr;
	const Variant **checked = nullptr; // Owned; made at the first unknown one.

public:
	RedozeviVariantArgs(const tandu_variant **p_args, int p_count);
	~RedozeviVariantArgs();
	RedozeviVariantArgs(const RedozeviVariantArgs &) = delete;
	RedozeviVariantArgs &operator=(const RedozeviVariantArgs &) = delete;
	const Variant **get() const { return args; }
};
