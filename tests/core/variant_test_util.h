#pragma once

#include "core/pool_vector.h"
#include "core/variant.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

// The display form of a value for test output.
inline std::string variant_text(const Variant &p_value) {
	return std::string(Variant::get_type_name(p_value.get_type()).utf8().get_data()) + "(" + p_value.operator String().utf8().get_data() + ")";
}

inline void PrintTo(const Variant &p_value, std::ostream *p_os) {
	*p_os << variant_text(p_value);
}

// A pooled array of the given elements.
template <class T>
PoolVector<T> pool_of(std::initializer_list<T> p_items) {
	PoolVector<T> p;
	for (const T &v : p_items) {
		p.push_back(v);
	}
	return p;
}

inline std::string utf8(const String &p_string) {
	return p_string.utf8().get_data();
}

// The same type and the same value, NaNs included: the strictest equality the value has.
inline ::testing::AssertionResult SameVariant(const Variant &p_actual, const Variant &p_expected) {
	if (p_actual.get_type() == p_expected.get_type() && p_actual.hash_compare(p_expected)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << variant_text(p_actual) << " is not " << variant_text(p_expected);
}
