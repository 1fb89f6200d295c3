// The WEBP image loader over arbitrary bytes, as the image loader registry
// hands it an open file; what loads must keep the image's size invariant.
#include "fuzz_target.h"
#include "image_fuzz_util.h"

TANDU_FUZZ_TARGET(image_webp) {
	return tandu_fuzz::load_image_bytes("webp", data, size);
}
