#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

class RefPtr;
class Variant;

// Writer of the text notation of values.
// Stand-in until the notation's reader and writer are built: it writes nothing yet.
class VariantWriter {
public:
	typedef String (*EncodeResourceFunc)(void *ud, const RefPtr &p_resource);

	// Empties r_string, then writes the value into it in the text notation.
	static Error write_to_string(const Variant &p_variant, String &r_string, EncodeResourceFunc p_encode_res_func = nullptr, void *p_encode_res_ud = nullptr);
};
