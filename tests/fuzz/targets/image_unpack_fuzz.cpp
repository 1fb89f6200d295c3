// The lossless ("PNG ") and lossy ("WEBP") blob unpackers over arbitrary
// bytes, each given the same input.
#include "fuzz_target.h"
#include "image_fuzz_util.h"

TANDU_FUZZ_TARGET(image_unpack) {
	tandu_fuzz::add_image_loaders();
	PoolVector<uint8_t> blob;
	if (blob.resize(size) != OK) {
		return 0;
	}
	if (size) {
		memcpy(blob.write().ptr(), data, size);
	}
	tandu_fuzz::check_image(Image::lossless_unpacker(blob));
	tandu_fuzz::check_image(Image::lossy_unpacker(blob));
	return 0;
}
