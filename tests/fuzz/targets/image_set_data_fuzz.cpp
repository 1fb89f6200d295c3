// An image's stored form (the "data" dictionary) built from arbitrary bytes:
// width, height, a format name, the mipmap flag and the rest as pixel bytes.
#include "fuzz_target.h"
#include "image_fuzz_util.h"

#include "core/dictionary.h"

TANDU_FUZZ_TARGET(image_set_data) {
	if (size < 6) {
		return 0;
	}
	Dictionary d;
	d["width"] = int(data[0] | (data[1] << 8)) - 8;
	d["height"] = int(data[2] | (data[3] << 8)) - 8;
	d["format"] = Image::format_names[data[4] % Image::FORMAT_MAX];
	d["mipmaps"] = bool(data[5] & 1);
	PoolVector<uint8_t> bytes;
	if (bytes.resize(size - 6) != OK) {
		return 0;
	}
	if (size > 6) {
		memcpy(bytes.write().ptr(), data + 6, size - 6);
	}
	// Now and then a key goes missing.
	if (data[5] & 2) {
		d["data"] = bytes;
	}
	Ref<Image> image;
	image.instance();
	image->set("data", d);
	tandu_fuzz::check_image(image);
	if (!image->empty()) {
		const Dictionary back = image->get("data");
		if (int(back["width"]) != image->get_width()) {
			abort();
		}
	}
	return 0;
}
