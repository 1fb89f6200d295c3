// Value decoding over arbitrary bytes, as a network peer would send them
// (objects in full refused), then the encoder over whatever was decoded:
// measuring and writing must agree and the result must read back whole.
#include "fuzz_target.h"

#include "core/io/marshalls.h"

#include <cstdlib>
#include <vector>

TANDU_FUZZ_TARGET(variant) {
	Variant value;
	int used = 0;
	if (decode_variant(value, data, int(size), &used, false) != OK) {
		return 0;
	}
	if (used < 4 || used > int(size) + 3) {
		abort();
	}
	int measured = -1;
	if (encode_variant(value, nullptr, measured, false) != OK) {
		return 0; // Nesting past the limit, for instance.
	}
	std::vector<uint8_t> bytes(measured);
	int written = -1;
	if (encode_variant(value, bytes.data(), written, false) != OK || written != measured || measured % 4) {
		abort();
	}
	Variant again;
	int used_again = 0;
	if (decode_variant(again, bytes.data(), measured, &used_again, false) != OK || used_again != measured) {
		abort();
	}
	return 0;
}
