#include "modules/squish/image_decompress_squish.h"

#include "core/error_macros.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "drivers/unix/system_library.h"

#include <squish.h>
#include <sys/mman.h>

#include <cstdint>

namespace {

// libsquish is opened by the first block-compressed image decompressed: it
// brings the OpenMP run-time along, which no start-up needs. It is a C++
// library, so its one function is found by its mangled name: the overload
// without a row pitch, as the cast below checks against the header.
typedef void (*SquishDecompressImage)(squish::u8 *, int, int, void const *, int);
static_assert(sizeof(static_cast<SquishDecompressImage>(&squish::DecompressImage)) > 0, "the header declares this overload");

struct SquishFunctions {
	SquishDecompressImage decompress_image = nullptr;
	void resolve(const SystemLibrary &p_library, bool &r_complete) {
		r_complete = p_library.resolve("_ZN6squish15DecompressImageEPhiiPKvi", decompress_image) && r_complete;
	}
};

SystemLibraryFunctions<SquishFunctions> squish_library("libsquish.so.0");

// A decoded chain larger than the heap's biggest block is a mapping of its
// own, faulted in page by page as the decoder first writes it: 4,096 faults
// for a 2048x2048 image, more than a third of the time the decoding takes on
// one thread. The decoder writes every byte of it, so large pages hold no
// memory it would not, and take the faults down to one per 2 MiB. Only whole
// large pages inside the block are asked for, and the advice goes with the
// mapping when the image is freed. Where it is refused, pages come one by one
// as before.
void advise_large_pages(uint8_t *p_ptr, size_t p_size) {
#ifdef MADV_HUGEPAGE
	if (p_size <= Memory::HEAP_BLOCK_MAX_BYTES) {
		return;
	}
	const uintptr_t large_page = 2 * 1024 * 1024;
	const uintptr_t begin = (uintptr_t(p_ptr) + large_page - 1) & ~(large_page - 1);
	const uintptr_t end = (uintptr_t(p_ptr) + p_size) & ~(large_page - 1);
	if (end > begin) {
		madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
	}
#endif
}

} // namespace

void image_decompress_squish(Image *p_image) {
	const int w = p_image->get_width();
	const int h = p_image->get_height();
	const bool mipmaps = p_image->has_mipmaps();

	int squish_flags;
	switch (p_image->get_format()) {
		case Image::FORMAT_DXT1:
			squish_flags = squish::kDxt1;
			break;
		case Image::FORMAT_DXT3:
			squish_flags = squish::kDxt3;
			break;
		case Image::FORMAT_DXT5:
			squish_flags = squish::kDxt5;
			break;
		case Image::FORMAT_RGTC_R:
			squish_flags = squish::kBc4;
			break;
		case Image::FORMAT_RGTC_RG:
			squish_flags = squish::kBc5;
			break;
		default:
			FAIL_IF(true);
	}

	const SquishFunctions *squish = squish_library.get("Block-compressed images");
	if (!squish) {
		return;
	}
	// Not cleared first: the levels below fill every byte of the chain.
	PoolVector<uint8_t> data;
	FAIL_IF(data.resize_for_overwrite(Image::get_image_data_size(w, h, Image::FORMAT_RGBA8, mipmaps)) != OK);
	const int mm_count = p_image->get_mipmap_count();
	const PoolVector<uint8_t> src = p_image->get_data();
	{
		PoolVector<uint8_t>::Read r = src.read();
		PoolVector<uint8_t>::Write wr = data.write();
		advise_large_pages(wr.ptr(), data.size());
		for (int i = 0; i <= mm_count; i++) {
			int src_ofs, src_size, block_w, block_h;
			p_image->get_mipmap_offset_size_and_dimensions(i, src_ofs, src_size, block_w, block_h);
			// Each level decodes at the size of its place in the RGBA8 chain:
			// the reported block dimensions never go below 4 × 4.
			const int level_w = MAX(1, w >> i);
			const int level_h = MAX(1, h >> i);
			const int dst_ofs = Image::get_image_mipmap_offset(w, h, Image::FORMAT_RGBA8, i);
			squish->decompress_image(&wr[dst_ofs], level_w, level_h, &r[src_ofs], squish_flags);
		}
	}
	p_image->create(w, h, mipmaps, Image::FORMAT_RGBA8, data);
}
