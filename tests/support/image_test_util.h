#pragma once

#include "core/image.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace tandu_test {

// An image of the given bytes (level 0 only, or the whole chain).
inline Ref<Image> make_image(int p_width, int p_height, Image::Format p_format, std::initializer_list<uint8_t> p_bytes, bool p_mipmaps = false) {
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(p_bytes.size()) != OK, Ref<Image>());
	{
		PoolVector<uint8_t>::Write w = data.write();
		int i = 0;
		for (uint8_t b : p_bytes) {
			w[i++] = b;
		}
	}
	Ref<Image> image = memnew(Image(p_width, p_height, p_mipmaps, p_format, data));
	return image;
}

inline Ref<Image> make_image(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_bytes, bool p_mipmaps = false) {
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(p_bytes.size()) != OK, Ref<Image>());
	if (!p_bytes.empty()) {
		memcpy(data.write().ptr(), p_bytes.data(), p_bytes.size());
	}
	Ref<Image> image = memnew(Image(p_width, p_height, p_mipmaps, p_format, data));
	return image;
}

inline std::vector<uint8_t> image_bytes(const Image &p_image) {
	PoolVector<uint8_t> data = p_image.get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + data.size());
}

inline std::vector<uint8_t> image_bytes(const Ref<Image> &p_image) {
	return image_bytes(*p_image.ptr());
}

// Level 0 bytes only.
inline std::vector<uint8_t> base_bytes(const Ref<Image> &p_image) {
	std::vector<uint8_t> all = image_bytes(p_image);
	all.resize(Image::get_image_data_size(p_image->get_width(), p_image->get_height(), p_image->get_format()));
	return all;
}

// Peak signal-to-noise ratio of two equal-sized byte arrays (dB; 99 when
// equal, 0 when the sizes differ).
inline double psnr(const std::vector<uint8_t> &p_a, const std::vector<uint8_t> &p_b) {
	if (p_a.size() != p_b.size() || p_a.empty()) {
		return 0;
	}
	double sum = 0;
	for (size_t i = 0; i < p_a.size(); i++) {
		const double d = double(p_a[i]) - double(p_b[i]);
		sum += d * d;
	}
	if (sum == 0) {
		return 99;
	}
	return 10.0 * std::log10(255.0 * 255.0 / (sum / p_a.size()));
}

// Counts the packed images handed to the unpackers while it lives; the
// unpackers installed before it do the work.
struct CountingUnpackers {
	inline static Ref<Image> (*lossless)(const PoolVector<uint8_t> &) = nullptr;
	inline static Ref<Image> (*lossy)(const PoolVector<uint8_t> &) = nullptr;
	inline static int calls = 0;

	static Ref<Image> count_lossless(const PoolVector<uint8_t> &p_bytes) {
		calls++;
		return lossless ? lossless(p_bytes) : Ref<Image>();
	}
	static Ref<Image> count_lossy(const PoolVector<uint8_t> &p_bytes) {
		calls++;
		return lossy ? lossy(p_bytes) : Ref<Image>();
	}
	CountingUnpackers() {
		calls = 0;
		lossless = Image::lossless_unpacker;
		lossy = Image::lossy_unpacker;
		Image::lossless_unpacker = count_lossless;
		Image::lossy_unpacker = count_lossy;
	}
	~CountingUnpackers() {
		Image::lossless_unpacker = lossless;
		Image::lossy_unpacker = lossy;
	}
};

// The start of a packed PNG that declares the size: its IHDR, then no data
// worth unpacking. Zeros of that size pack to about 260 KB of PNG.
inline std::string packed_png_header(uint32_t p_width, uint32_t p_height) {
	auto be32 = [](uint32_t p_value) {
		std::string s;
		for (int i = 3; i >= 0; i--) {
			s.push_back(char((p_value >> (8 * i)) & 0xff));
		}
		return s;
	};
	return std::string("PNG \x89PNG\r\n\x1a\n", 12) + be32(13) + "IHDR" + be32(p_width) + be32(p_height) + std::string("\x08\x06\0\0\0", 5) + be32(0) + std::string(64, '\0');
}

} // namespace tandu_test
