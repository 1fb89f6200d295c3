#pragma once

#include "core/ustring.h"
#include "core/vector.h"

// Collects the pieces of a long text and joins them once, into a buffer of the
// exact final length, when the text is asked for. C string pieces are kept by
// pointer: the caller keeps them alive and unchanged until the last as_string().
// Belongs to one thread at a time.
class StringBuilder {
	uint32_t total_length = 0;
	Vector<String> strings;
	Vector<const char *> c_strings;
	// One entry per piece, in order: -1 for a String piece, else the byte
	// length of a C string piece.
	Vector<int32_t> piece_order;

public:
	StringBuilder &append(const String &p_string);
	StringBuilder &append(const char *p_cstring);

	// The joined text; the builder is unchanged and may grow further.
	String as_string() const;
};
