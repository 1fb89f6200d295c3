#pragma once

// Conversions between the engine's String and std::string for assertions and
// fixtures, shared so that test files compiled in one batch do not each define
// their own.

#include "core/ustring.h"

#include <string>

namespace tandu_test {

inline std::string u8(const String &p_s) {
	return std::string(p_s.utf8().get_data());
}

inline String str(const std::string &p_s) {
	return String::utf8(p_s.c_str(), (int)p_s.size());
}

} // namespace tandu_test
