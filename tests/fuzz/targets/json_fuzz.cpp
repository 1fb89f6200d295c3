// The JSON reader over arbitrary text (bytes taken as UTF-8 when they are,
// else one character each), then both printer forms over what it read.
#include "fuzz_target.h"

#include "core/io/json.h"

TANDU_FUZZ_TARGET(json) {
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}
	Variant value;
	String error;
	int line = 0;
	if (JSON::parse(text, value, error, line) != OK) {
		return 0;
	}
	JSON::print(value);
	JSON::print(value, "\t", true);
	return 0;
}
