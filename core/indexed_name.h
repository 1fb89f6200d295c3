#pragma once

#include <cstddef>

// Names of the form <prefix><index><suffix> ("frame_12/texture"), for
// classes that register a property per slot: the name is written into one
// buffer and made into a string once, where joining it from three strings
// costs three allocations and a number conversion each (joined, the 768
// such names of the scene classes cost 0.6M instructions more at start-up).
class IndexedName {
public:
	// Longer names than this are refused (the empty text, after a report).
	static constexpr size_t CAPACITY = 64;

	// The prefix and the index (written in decimal, negative with a sign).
	IndexedName(const char *p_prefix, int p_index);

	// The name with that suffix; valid until the next call.
	const char *with(const char *p_suffix);

private:
	char text[CAPACITY];
	// Where the suffix goes; 0 when the prefix and index did not fit.
	size_t suffix_at = 0;
};
