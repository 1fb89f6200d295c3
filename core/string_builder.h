#pragma once

#include "core/ustring.h"

// Joins the pieces of a long text as they come, into one block that grows by
// doubling, so a text of n characters costs about n character copies.
// as_string() hands out that block shared; the builder's next append copies it
// once, so a text already handed out never changes. Belongs to one thread at
// a time.
class StringBuilder {
	String text;
	// A piece held a NUL: the text ends there and later pieces are dropped, as
	// for a string made from all the characters.
	bool ended = false;

	// Where p_length more characters go, the text's length already counting
	// them (the caller writes them and the terminator); null after a report.
	_FORCE_INLINE_ CharType *_room(int p_length) {
		if (CowData<CharType>::Header *header = text._cowdata._room_for((uint32_t)p_length)) {
			CharType *dst = CowData<CharType>::_end(header) - 1;
			header->size += (uint32_t)p_length;
			return dst;
		}
		return _grow(p_length);
	}
	_NO_INLINE_ CharType *_grow(int p_length);

public:
	StringBuilder &append(const String &p_string);
	StringBuilder &append(const char *p_cstring);

	// The joined text; the builder is unchanged and may grow further.
	String as_string() const { return text; }
};
