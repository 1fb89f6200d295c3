#pragma once

// Engine values handed to a plug-in language's entries as the C blocks that
// hold them in place, and values the entries return, taken over.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

inline tandu_string *pluginscript_c(const String &p_value) {
	return reinterpret_cast<tandu_string *>(const_cast<String *>(&p_value));
}

inline tandu_string_name *pluginscript_c(const StringName &p_value) {
	return reinterpret_cast<tandu_string_name *>(const_cast<StringName *>(&p_value));
}

inline tandu_variant *pluginscript_c(const Variant &p_value) {
	return reinterpret_cast<tandu_variant *>(const_cast<Variant *>(&p_value));
}

inline tandu_array *pluginscript_c(const Array &p_value) {
	return reinterpret_cast<tandu_array *>(const_cast<Array *>(&p_value));
}

inline tandu_dictionary *pluginscript_c(const Dictionary &p_value) {
	return reinterpret_cast<tandu_dictionary *>(const_cast<Dictionary *>(&p_value));
}

inline tandu_pool_string_array *pluginscript_c(const PoolVector<String> &p_value) {
	return reinterpret_cast<tandu_pool_string_array *>(const_cast<PoolVector<String> *>(&p_value));
}

// A returned text: copied, then destroyed as the C rules ask.
inline String pluginscript_take(tandu_string &p_text) {
	String text = redozevi_value<String>(&p_text);
	tandu_string_destroy(&p_text);
	return text;
}

// False, with nil, for a value of no known type: left alone, the caller
// reports it.
inline bool pluginscript_take(tandu_variant &p_value, Variant &r_value) {
	if (unlikely(!redozevi_variant_type_known(&p_value))) {
		r_value = Variant();
		return false;
	}
	r_value = redozevi_value<Variant>(&p_value);
	tandu_variant_destroy(&p_value);
	return true;
}
