// Image codecs and kernels against the work done without the engine: the
// PNG, JPEG and WebP libraries decoding the same 2048² picture directly,
// libsquish on the same blocks (both sides on one thread), a memcpy of a
// mipmap level's bytes, and the bilinear filter written as a plain per-pixel
// loop (checked bit-exact against the engine's table-driven kernel before
// timing).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/core_string_names.h"
#include "core/image.h"
#include "core/object_db.h"
#include "core/pool_vector.h"
#include "drivers/png/image_loader_png.h"
#include "modules/jpg/image_loader_jpg.h"
#include "modules/squish/image_decompress_squish.h"
#include "modules/webp/image_loader_webp.h"

#include <jpeglib.h>
#include <omp.h>
#include <png.h>
#include <squish.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

const int SIDE = 2048;

// Images are objects with pooled pixel arrays: the object table and the
// pool must exist before the first one is made.
void ensure_image_system() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	bench_ensure_core();
}

// A smooth picture with some noise: what photos and painted textures hold.
const std::vector<uint8_t> &picture_rgb() {
	static std::vector<uint8_t> pixels = [] {
		std::vector<uint8_t> p(SIDE * SIDE * 3);
		std::mt19937 rng(3);
		for (int y = 0; y < SIDE; y++) {
			for (int x = 0; x < SIDE; x++) {
				uint8_t *px = &p[(y * SIDE + x) * 3];
				px[0] = (x / 8 + rng() % 8) & 0xFF;
				px[1] = (y / 8 + rng() % 8) & 0xFF;
				px[2] = ((x + y) / 16) & 0xFF;
			}
		}
		return p;
	}();
	return pixels;
}

Ref<Image> picture_image() {
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(SIDE * SIDE * 3) != OK, Ref<Image>());
	memcpy(data.write().ptr(), picture_rgb().data(), data.size());
	return memnew(Image(SIDE, SIDE, false, Image::FORMAT_RGB8, data));
}

const std::vector<uint8_t> &png_bytes() {
	static std::vector<uint8_t> bytes = [] {
		ImageLoaderPNG loader; // Installs the packer.
		const PoolVector<uint8_t> blob = Image::lossless_packer(picture_image());
		return std::vector<uint8_t>(blob.read().ptr() + 4, blob.read().ptr() + blob.size());
	}();
	return bytes;
}

void png_engine(benchmark::State &state) {
	ensure_image_system();
	const std::vector<uint8_t> &png = png_bytes();
	for (auto _ : state) {
		Ref<Image> image;
		image.instance();
		benchmark::DoNotOptimize(ImageLoaderPNG::load_png_from_buffer(image, png.data(), int(png.size())));
	}
}

void png_reference(benchmark::State &state) {
	ensure_image_system();
	const std::vector<uint8_t> &png = png_bytes();
	for (auto _ : state) {
		// A caller of the library needs a new picture for every decode too.
		std::vector<uint8_t> out(SIDE * SIDE * 3);
		png_image image;
		memset(&image, 0, sizeof(image));
		image.version = PNG_IMAGE_VERSION;
		png_image_begin_read_from_memory(&image, png.data(), png.size());
		image.format = PNG_FORMAT_RGB;
		png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
		benchmark::DoNotOptimize(out.data());
	}
}

const std::vector<uint8_t> &jpeg_bytes() {
	static std::vector<uint8_t> bytes = [] {
		jpeg_compress_struct info;
		jpeg_error_mgr err;
		info.err = jpeg_std_error(&err);
		jpeg_create_compress(&info);
		unsigned char *out = nullptr;
		unsigned long size = 0;
		jpeg_mem_dest(&info, &out, &size);
		info.image_width = SIDE;
		info.image_height = SIDE;
		info.input_components = 3;
		info.in_color_space = JCS_RGB;
		jpeg_set_defaults(&info);
		jpeg_set_quality(&info, 90, TRUE);
		jpeg_start_compress(&info, TRUE);
		while (info.next_scanline < info.image_height) {
			JSAMPROW row = (JSAMPROW)&picture_rgb()[info.next_scanline * SIDE * 3];
			jpeg_write_scanlines(&info, &row, 1);
		}
		jpeg_finish_compress(&info);
		jpeg_destroy_compress(&info);
		std::vector<uint8_t> b(out, out + size);
		free(out);
		return b;
	}();
	return bytes;
}

void jpeg_engine(benchmark::State &state) {
	ensure_image_system();
	const std::vector<uint8_t> &jpg = jpeg_bytes();
	for (auto _ : state) {
		Ref<Image> image;
		image.instance();
		benchmark::DoNotOptimize(ImageLoaderJPG::load_image_from_buffer(image.ptr(), jpg.data(), int(jpg.size())));
	}
}

void jpeg_reference(benchmark::State &state) {
	ensure_image_system();
	const std::vector<uint8_t> &jpg = jpeg_bytes();
	for (auto _ : state) {
		std::vector<uint8_t> out(SIDE * SIDE * 3);
		jpeg_decompress_struct info;
		jpeg_error_mgr err;
		info.err = jpeg_std_error(&err);
		jpeg_create_decompress(&info);
		jpeg_mem_src(&info, jpg.data(), jpg.size());
		jpeg_read_header(&info, TRUE);
		info.out_color_space = JCS_RGB;
		jpeg_start_decompress(&info);
		while (info.output_scanline < info.output_height) {
			JSAMPROW row = &out[info.output_scanline * SIDE * 3];
			jpeg_read_scanlines(&info, &row, 1);
		}
		jpeg_finish_decompress(&info);
		jpeg_destroy_decompress(&info);
		benchmark::DoNotOptimize(out.data());
	}
}

const std::vector<uint8_t> &webp_bytes() {
	static std::vector<uint8_t> bytes = [] {
		uint8_t *out = nullptr;
		const size_t size = WebPEncodeRGB(picture_rgb().data(), SIDE, SIDE, SIDE * 3, 80, &out);
		std::vector<uint8_t> b(out, out + size);
		WebPFree(out);
		return b;
	}();
	return bytes;
}

void webp_engine(benchmark::State &state) {
	ensure_image_system();
	const std::vector<uint8_t> &webp = webp_bytes();
	for (auto _ : state) {
		Ref<Image> image;
		image.instance();
		benchmark::DoNotOptimize(ImageLoaderWEBP::load_image_from_buffer(image.ptr(), webp.data(), int(webp.size())));
	}
}

void webp_reference(benchmark::State &state) {
	ensure_image_system();
	const std::vector<uint8_t> &webp = webp_bytes();
	for (auto _ : state) {
		std::vector<uint8_t> out(SIDE * SIDE * 3);
		benchmark::DoNotOptimize(WebPDecodeRGBInto(webp.data(), webp.size(), out.data(), out.size(), SIDE * 3));
	}
}

// Random blocks: the decoder's work does not depend on what they hold.
Ref<Image> block_image(Image::Format p_format) {
	const int size = Image::get_image_data_size(SIDE, SIDE, p_format);
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(size) != OK, Ref<Image>());
	std::mt19937 rng(9);
	PoolVector<uint8_t>::Write w = data.write();
	for (int i = 0; i < size; i++) {
		w[i] = rng() & 0xFF;
	}
	w = PoolVector<uint8_t>::Write();
	return memnew(Image(SIDE, SIDE, false, p_format, data));
}

// libsquish spreads DecompressImage over OpenMP's threads, as many as there
// are cores: on a shared machine its time then follows whatever else runs
// (2-9 ms from run to run). Both sides of the block rows hold OpenMP to one
// thread while they run, so the rows compare the work on one thread.
class OneOpenMPThread {
	int kept;

public:
	OneOpenMPThread()
	    : kept(omp_get_max_threads()) {
		omp_set_num_threads(1);
	}
	~OneOpenMPThread() { omp_set_num_threads(kept); }
	OneOpenMPThread(const OneOpenMPThread &) = delete;
	OneOpenMPThread &operator=(const OneOpenMPThread &) = delete;
};

// decompress() replaces the image's data, so each call needs an image of
// blocks: a copy that shares the blocks' bytes (no bytes are copied). Making
// it, and dropping the last call's output, is left out of the timing, since
// the peer neither makes nor frees anything; what stays in is the call,
// with the new RGBA8 data it allocates.
template <Image::Format FORMAT>
void bc_engine(benchmark::State &state) {
	ensure_image_system();
	Image::_image_decompress_bc = image_decompress_squish;
	const Ref<Image> blocks = block_image(FORMAT);
	const OneOpenMPThread one_thread;
	Ref<Image> image;
	for (auto _ : state) {
		state.PauseTiming();
		image = blocks->duplicate();
		state.ResumeTiming();
		benchmark::DoNotOptimize(image->decompress());
	}
}

// Into one output kept from call to call: what a caller decoding straight
// into its own buffer does.
template <Image::Format FORMAT, int FLAGS>
void bc_reference(benchmark::State &state) {
	ensure_image_system();
	const Ref<Image> blocks = block_image(FORMAT);
	const PoolVector<uint8_t> data = blocks->get_data();
	std::vector<uint8_t> out(SIDE * SIDE * 4);
	const OneOpenMPThread one_thread;
	for (auto _ : state) {
		squish::DecompressImage(out.data(), SIDE, SIDE, data.read().ptr(), FLAGS);
		benchmark::DoNotOptimize(out.data());
	}
}

void bc1_engine(benchmark::State &state) {
	ensure_image_system();
	bc_engine<Image::FORMAT_DXT1>(state);
}
void bc1_reference(benchmark::State &state) {
	ensure_image_system();
	bc_reference<Image::FORMAT_DXT1, squish::kDxt1>(state);
}
void bc3_engine(benchmark::State &state) {
	ensure_image_system();
	bc_engine<Image::FORMAT_DXT5>(state);
}
void bc3_reference(benchmark::State &state) {
	ensure_image_system();
	bc_reference<Image::FORMAT_DXT5, squish::kDxt5>(state);
}

// One mipmap level from a 4096² RGBA8 level (the halving computes exactly
// one level) against copying the 4096² level's bytes.
const int MIP_SIDE = 4096;

Ref<Image> mip_source() {
	static Ref<Image> image = [] {
		PoolVector<uint8_t> data;
		FAIL_IF_V(data.resize(MIP_SIDE * MIP_SIDE * 4) != OK, Ref<Image>());
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < data.size(); i++) {
			w[i] = (i * 13) & 0xFF;
		}
		w = PoolVector<uint8_t>::Write();
		return Ref<Image>(memnew(Image(MIP_SIDE, MIP_SIDE, false, Image::FORMAT_RGBA8, data)));
	}();
	return image;
}

void mip_level_engine(benchmark::State &state) {
	ensure_image_system();
	const Ref<Image> source = mip_source();
	for (auto _ : state) {
		Ref<Image> image = source->duplicate();
		image->shrink_x2();
		benchmark::DoNotOptimize(image->get_width());
	}
}

void mip_level_reference(benchmark::State &state) {
	ensure_image_system();
	const Ref<Image> source = mip_source();
	const PoolVector<uint8_t> data = source->get_data();
	const int level_size = MIP_SIDE * MIP_SIDE * 4;
	for (auto _ : state) {
		PoolVector<uint8_t> level;
		FAIL_IF(level.resize(level_size) != OK);
		memcpy(level.write().ptr(), data.read().ptr(), level_size);
		benchmark::DoNotOptimize(level.size());
	}
}

// The bilinear rule as a plain loop, every coordinate worked out per pixel.
// Not specialised for the sizes of the run: with them known, the compiler
// sees that a halving has no fractions and reduces the loop to a copy.
__attribute__((noinline, noclone)) void bilinear_per_pixel(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_sw, uint32_t p_sh, uint32_t p_dw, uint32_t p_dh) {
	for (uint32_t i = 0; i < p_dh; i++) {
		const uint64_t yf = (uint64_t)i * p_sh * 256 / p_dh;
		const uint32_t y0 = uint32_t(yf >> 8);
		uint32_t y1 = uint32_t((uint64_t)(i + 1) * p_sh / p_dh);
		if (y1 >= p_sh) {
			y1 = p_sh - 1;
		}
		const int32_t fy = yf & 0xFF;
		for (uint32_t j = 0; j < p_dw; j++) {
			const uint64_t xf = (uint64_t)j * p_sw * 256 / p_dw;
			const uint32_t x0 = uint32_t(xf >> 8);
			uint32_t x1 = uint32_t((uint64_t)(j + 1) * p_sw / p_dw);
			if (x1 >= p_sw) {
				x1 = p_sw - 1;
			}
			const int32_t fx = xf & 0xFF;
			for (int l = 0; l < 4; l++) {
				const int32_t p00 = p_src[(y0 * p_sw + x0) * 4 + l] << 8;
				const int32_t p10 = p_src[(y0 * p_sw + x1) * 4 + l] << 8;
				const int32_t p01 = p_src[(y1 * p_sw + x0) * 4 + l] << 8;
				const int32_t p11 = p_src[(y1 * p_sw + x1) * 4 + l] << 8;
				const int32_t top = p00 + (((p10 - p00) * fx) >> 8);
				const int32_t bottom = p01 + (((p11 - p01) * fx) >> 8);
				p_dst[(i * p_dw + j) * 4 + l] = uint8_t((top + (((bottom - top) * fy) >> 8)) >> 8);
			}
		}
	}
}

Ref<Image> bilinear_source() {
	static Ref<Image> image = [] {
		Ref<Image> rgba = picture_image();
		rgba->convert(Image::FORMAT_RGBA8);
		// The two must agree to the byte, or the comparison means nothing.
		Ref<Image> resized = rgba->duplicate();
		resized->resize(SIDE / 2, SIDE / 2);
		std::vector<uint8_t> expected((SIDE / 2) * (SIDE / 2) * 4);
		bilinear_per_pixel(rgba->get_data().read().ptr(), expected.data(), SIDE, SIDE, SIDE / 2, SIDE / 2);
		if (memcmp(expected.data(), resized->get_data().read().ptr(), expected.size()) != 0) {
			abort();
		}
		return rgba;
	}();
	return image;
}

void bilinear_engine(benchmark::State &state) {
	ensure_image_system();
	const Ref<Image> source = bilinear_source();
	for (auto _ : state) {
		Ref<Image> image = source->duplicate();
		image->resize(SIDE / 2, SIDE / 2);
		benchmark::DoNotOptimize(image->get_width());
	}
}

void bilinear_reference(benchmark::State &state) {
	ensure_image_system();
	const Ref<Image> source = bilinear_source();
	const PoolVector<uint8_t> data = source->get_data();
	for (auto _ : state) {
		PoolVector<uint8_t> out;
		FAIL_IF(out.resize((SIDE / 2) * (SIDE / 2) * 4) != OK);
		volatile uint32_t side = SIDE;
		bilinear_per_pixel(data.read().ptr(), out.write().ptr(), side, side, side / 2, side / 2);
		benchmark::DoNotOptimize(out.size());
	}
}

} // namespace

TANDU_BENCH_PEER(image_png_decode_2048, png_engine, png_reference);
TANDU_BENCH_PEER(image_jpeg_decode_2048, jpeg_engine, jpeg_reference);
TANDU_BENCH_PEER(image_webp_decode_2048, webp_engine, webp_reference);
TANDU_BENCH_PEER(image_bc1_decompress_2048, bc1_engine, bc1_reference);
TANDU_BENCH_PEER(image_bc3_decompress_2048, bc3_engine, bc3_reference);
TANDU_BENCH_FLOOR(image_mip_level_4096, mip_level_engine, mip_level_reference);
TANDU_BENCH_FLOOR(image_bilinear_2048_to_1024, bilinear_engine, bilinear_reference);
