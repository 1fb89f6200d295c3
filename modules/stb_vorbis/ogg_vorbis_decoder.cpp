#include "modules/stb_vorbis/ogg_vorbis_decoder.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/vector.h"
#include "drivers/unix/system_library.h"
#include "servers/audio/audio_frame.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace {

// Damaged stretches skipped in one read before the file counts as ended, so a
// file of nothing but holes cannot keep the mixing thread busy.
const int MAX_SKIPS = 64;

// An Ogg page header: capture pattern, version, type, granule position,
// serial number, sequence number, checksum, segment count; then the segment
// table.
const uint64_t PAGE_HEADER_SIZE = 27;
const uint64_t PAGE_CHECKSUM_AT = 22;
const uint64_t PAGE_CHECKSUM_SIZE = 4;
// A page of 255 segments of 255 bytes, the most its header can claim.
const uint64_t MAX_PAGE_SIZE = PAGE_HEADER_SIZE + 255 + 255 * 255;
// The library's backward search steps 64 KiB at a time: a stretch without
// pages up to this long costs it a step or two.
const uint64_t MAX_PAGE_GAP = 65536;

const uint32_t PAGE_CHECKSUM_POLYNOMIAL = 0x04c11db7u;
// Running checksum values kept behind the scan: a power of two past the
// longest page, so that every page start's values are still there.
const uint64_t CHECKSUM_WINDOW = 65536;

// The product of two checksum values as polynomials, modulo the checksum's.
uint32_t checksum_multiply(uint32_t p_a, uint32_t p_b) {
	uint32_t r = 0;
	for (int bit = 31; bit >= 0; bit--) {
		r = (r & 0x80000000u) ? (r << 1) ^ PAGE_CHECKSUM_POLYNOMIAL : r << 1;
		if ((p_b >> bit) & 1) {
			r ^= p_a;
		}
	}
	return r;
}

struct PageChecksumTable {
	uint32_t entries[256];
	// x^(8 k) and x^(2048 k) modulo the polynomial, for k below 256: running
	// a value on over n zero bytes, n below 65536, is two multiplications.
	uint32_t byte_powers[256];
	uint32_t block_powers[256];

	PageChecksumTable() {
		for (uint32_t i = 0; i < 256; i++) {
			uint32_t r = i << 24;
			for (int bit = 0; bit < 8; bit++) {
				r = (r & 0x80000000u) ? (r << 1) ^ PAGE_CHECKSUM_POLYNOMIAL : r << 1;
			}
			entries[i] = r;
		}
		byte_powers[0] = 1;
		for (int k = 1; k < 256; k++) {
			byte_powers[k] = checksum_multiply(byte_powers[k - 1], 0x100);
		}
		const uint32_t block = checksum_multiply(byte_powers[255], 0x100);
		block_powers[0] = 1;
		for (int k = 1; k < 256; k++) {
			block_powers[k] = checksum_multiply(block_powers[k - 1], block);
		}
	}

	uint32_t step(uint32_t p_crc, uint8_t p_byte) const { return (p_crc << 8) ^ entries[((p_crc >> 24) ^ p_byte) & 0xff]; }

	// p_crc run on over p_zeros zero bytes (fewer than 65536).
	uint32_t run_over_zeros(uint32_t p_crc, uint64_t p_zeros) const {
		return checksum_multiply(checksum_multiply(p_crc, byte_powers[p_zeros & 0xff]), block_powers[(p_zeros >> 8) & 0xff]);
	}
};

// The page checksum is a CRC with no reflection, no initial value and no
// final xor, so it is linear: over the bytes [a, b) it is C(b) xor C(a) run
// on over b - a zero bytes, C(i) being the checksum of the bytes from any
// fixed start up to i. C is kept for the last 64 KiB, so the page starts a scan meets are checked in one pass over the
// bytes however their claimed lengths overlap: false starts every few
// hundred bytes, each claiming 64 KiB, would otherwise be checksummed whole
// one after the other, some 230 times over.
class RunningPageChecksum {
	const PageChecksumTable &table;
	const uint8_t *bytes;
	Vector<uint32_t> storage;
	uint32_t *values = nullptr; // C(i) at i & mask, for i from the start to the cursor
	uint64_t mask = 0;
	uint64_t cursor = 0;
	uint32_t crc = 0;

public:
	// Bytes run through the checksum so far.
	uint64_t checksummed = 0;

	RunningPageChecksum(const PageChecksumTable &p_table, const uint8_t *p_bytes, uint64_t p_length) :
			table(p_table), bytes(p_bytes) {
		static_assert(CHECKSUM_WINDOW > MAX_PAGE_SIZE && (CHECKSUM_WINDOW & (CHECKSUM_WINDOW - 1)) == 0, "the values kept span a page");
		// Positions past the length never come: a short file needs fewer.
		uint64_t window = 1;
		while (window <= p_length && window < CHECKSUM_WINDOW) {
			window <<= 1;
		}
		if (storage.resize(int(window)) == OK) {
			values = storage.ptrw();
			mask = window - 1;
			values[0] = 0;
		}
	}
	bool is_ready() const { return values != nullptr; }

	// Starts C afresh at p_at when the values have not reached it: no
	// position before it is wanted any more, and the bytes between pages
	// are never run through.
	void start_at(uint64_t p_at) {
		if (p_at >= cursor) {
			cursor = p_at;
			crc = 0;
			values[p_at & mask] = 0;
		}
	}

	// C(p_at): at or after the start, and less than a page behind the
	// furthest position asked.
	uint32_t at(uint64_t p_at) {
		if (p_at > cursor) {
			checksummed += p_at - cursor;
		}
		while (cursor < p_at) {
			crc = table.step(crc, bytes[cursor]);
			cursor++;
			values[cursor & mask] = crc;
		}
		return values[p_at & mask];
	}

	// The checksum of p_length bytes at p_at, apart from what C keeps.
	uint32_t of(const uint8_t *p_at, uint64_t p_length) {
		uint32_t r = 0;
		for (uint64_t i = 0; i < p_length; i++) {
			r = table.step(r, p_at[i]);
		}
		checksummed += p_length;
		return r;
	}
};

enum PageCheck {
	PAGE_NONE, // Not a whole page: a chance match or a page cut short.
	PAGE_DAMAGED, // A whole page whose checksum fails.
	PAGE_GOOD,
};

// Whether a page that fits in the bytes starts at p_at; its length in
// r_size. Page starts are checked in increasing order.
PageCheck check_page(const PageChecksumTable &p_table, RunningPageChecksum &r_running, const uint8_t *p_bytes, uint64_t p_length, uint64_t p_at, uint64_t *r_size) {
	const uint8_t *page = p_bytes + p_at;
	const uint64_t left = p_length - p_at;
	const uint64_t segments = page[26];
	if (left < PAGE_HEADER_SIZE + segments) {
		return PAGE_NONE;
	}
	uint64_t size = PAGE_HEADER_SIZE + segments;
	for (uint64_t i = 0; i < segments; i++) {
		size += page[PAGE_HEADER_SIZE + i];
	}
	// Runs past the data: nothing to checksum.
	if (size > left) {
		return PAGE_NONE;
	}
	// The checksum is taken with its own field as zeros: the page's as it
	// stands, less the stored bytes run on to the page's end.
	r_running.start_at(p_at);
	const uint32_t before = r_running.at(p_at);
	const uint32_t whole = r_running.at(p_at + size) ^ p_table.run_over_zeros(before, size);
	const uint32_t field = r_running.of(page + PAGE_CHECKSUM_AT, PAGE_CHECKSUM_SIZE);
	const uint32_t crc = whole ^ p_table.run_over_zeros(field, size - PAGE_CHECKSUM_AT - PAGE_CHECKSUM_SIZE);
	const uint32_t stored = uint32_t(page[22]) | uint32_t(page[23]) << 8 | uint32_t(page[24]) << 16 | uint32_t(page[25]) << 24;
	*r_size = size;
	return crc == stored ? PAGE_GOOD : PAGE_DAMAGED;
}

struct MemoryReader {
	const uint8_t *bytes = nullptr;
	uint64_t length = 0;
	uint64_t position = 0;
};

size_t memory_read(void *p_dst, size_t p_size, size_t p_count, void *p_source) {
	MemoryReader *reader = static_cast<MemoryReader *>(p_source);
	if (p_size == 0) {
		return 0;
	}
	uint64_t left = reader->length - reader->position;
	uint64_t items = left / p_size;
	if (items > p_count) {
		items = p_count;
	}
	memcpy(p_dst, reader->bytes + reader->position, items * p_size);
	reader->position += items * p_size;
	return size_t(items);
}

int memory_seek(void *p_source, ogg_int64_t p_offset, int p_whence) {
	MemoryReader *reader = static_cast<MemoryReader *>(p_source);
	int64_t base = 0;
	switch (p_whence) {
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = int64_t(reader->position);
			break;
		case SEEK_END:
			base = int64_t(reader->length);
			break;
		default:
			return -1;
	}
	// Offsets come from page headers of the file: keep the sum in range.
	if ((p_offset < 0 && -p_offset > base) || (p_offset > 0 && uint64_t(p_offset) > reader->length - uint64_t(base))) {
		return -1;
	}
	reader->position = uint64_t(base + p_offset);
	return 0;
}

long memory_tell(void *p_source) {
	return long(static_cast<MemoryReader *>(p_source)->position);
}

// Which of a link's channels play left and right, in Vorbis channel order:
// three channels and five to eight put the centre between the front pair.
void front_pair(int p_channels, int *r_left, int *r_right) {
	*r_left = 0;
	if (p_channels == 1) {
		*r_right = 0;
	} else if (p_channels == 2 || p_channels == 4) {
		*r_right = 1;
	} else {
		*r_right = 2;
	}
}

// libvorbisfile is opened by the first Ogg Vorbis stream played, not at
// start-up.
#define VORBISFILE_FUNCTIONS(F) \
	F(ov_open_callbacks)        \
	F(ov_info)                  \
	F(ov_clear)                 \
	F(ov_time_total)            \
	F(ov_pcm_seek)              \
	F(ov_read_float)

struct VorbisFileFunctions {
	VORBISFILE_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { VORBISFILE_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

SystemLibraryFunctions<VorbisFileFunctions> vorbisfile_library("libvorbisfile.so.3");

} // namespace

struct OggVorbisDecoder::File {
	const VorbisFileFunctions *api = nullptr;
	MemoryReader reader;
	OggVorbis_File vorbis;
};

OggVorbisDecoder::Pages OggVorbisDecoder::find_pages(const uint8_t *p_bytes, uint64_t p_length) {
	static const PageChecksumTable table;
	Pages pages;
	if (!p_bytes || p_length == 0) {
		return pages;
	}
	RunningPageChecksum running(table, p_bytes, p_length);
	FAIL_IF_V(!running.is_ready(), pages);
	uint64_t at = 0;
	uint32_t last_serial = 0;
	while (at < p_length) {
		// A good page is stepped over whole; anything else is searched for
		// the next capture pattern one byte on, as the library resynchronises.
		const void *found = memchr(p_bytes + at, 'O', size_t(p_length - at));
		if (!found) {
			break;
		}
		at = uint64_t(static_cast<const uint8_t *>(found) - p_bytes);
		const uint8_t *page = p_bytes + at;
		if (p_length - at < PAGE_HEADER_SIZE || memcmp(page, "OggS", 4) != 0 || page[4] != 0) {
			at++;
			continue;
		}
		pages.starts++;
		uint64_t size = 0;
		const PageCheck check = check_page(table, running, p_bytes, p_length, at, &size);
		if (check == PAGE_GOOD) {
			const uint32_t serial = uint32_t(page[14]) | uint32_t(page[15]) << 8 | uint32_t(page[16]) << 16 | uint32_t(page[17]) << 24;
			// The library finds where a stream ends by searching backwards
			// from the start of the next one, rescanning to that start at
			// every step: a long stretch without pages before a new stream
			// is as quadratic as one after the last page. The file ends
			// before such a stretch.
			if (pages.end && serial != last_serial && at - pages.end > MAX_PAGE_GAP) {
				pages.cut = true;
				break;
			}
			last_serial = serial;
			at += size;
			pages.end = at;
			continue;
		}
		if (check == PAGE_DAMAGED) {
			pages.damaged++;
		}
		at++;
	}
	pages.checksummed = running.checksummed;
	return pages;
}

OggVorbisDecoder::~OggVorbisDecoder() {
	close();
}

bool OggVorbisDecoder::open(const uint8_t *p_bytes, uint64_t p_length) {
	close();
	if (!p_bytes || p_length == 0) {
		return false;
	}
	const VorbisFileFunctions *api = vorbisfile_library.get("Ogg Vorbis streams");
	if (!api) {
		return false;
	}
	File *opened = memnew(File);
	opened->api = api;
	opened->reader.bytes = p_bytes;
	opened->reader.length = p_length;
	ov_callbacks callbacks = { memory_read, memory_seek, nullptr, memory_tell };
	if (api->ov_open_callbacks(&opened->reader, &opened->vorbis, nullptr, 0, callbacks) != 0) {
		memdelete(opened); // A failed open has already cleared the file.
		return false;
	}
	vorbis_info *info = api->ov_info(&opened->vorbis, -1);
	if (!info || info->channels < 1 || info->rate < 1) {
		api->ov_clear(&opened->vorbis);
		memdelete(opened);
		return false;
	}
	file = opened;
	return true;
}

void OggVorbisDecoder::close() {
	if (file) {
		file->api->ov_clear(&file->vorbis);
		memdelete(file);
		file = nullptr;
	}
}

int OggVorbisDecoder::get_channels() const {
	if (!file) {
		return 0;
	}
	return file->api->ov_info(&file->vorbis, -1)->channels;
}

int OggVorbisDecoder::get_sample_rate() const {
	if (!file) {
		return 0;
	}
	return int(file->api->ov_info(&file->vorbis, -1)->rate);
}

double OggVorbisDecoder::get_length() const {
	if (!file) {
		return 0;
	}
	double seconds = file->api->ov_time_total(&file->vorbis, -1);
	return seconds > 0 ? seconds : 0;
}

bool OggVorbisDecoder::seek(uint64_t p_frame) {
	if (!file) {
		return false;
	}
	return file->api->ov_pcm_seek(&file->vorbis, ogg_int64_t(p_frame)) == 0;
}

int OggVorbisDecoder::read(AudioFrame *p_buffer, int p_frames) {
	if (!file) {
		return 0;
	}
	int written = 0;
	int skips = 0;
	while (written < p_frames) {
		float **pcm = nullptr;
		int link = 0;
		long got = file->api->ov_read_float(&file->vorbis, &pcm, p_frames - written, &link);
		if (got == 0) {
			break; // The end of the file.
		}
		if (got < 0) {
			// A hole or a damaged page: the library resynchronises on the next read.
			if (++skips > MAX_SKIPS) {
				break;
			}
			continue;
		}
		vorbis_info *info = file->api->ov_info(&file->vorbis, link);
		int left = 0;
		int right = 0;
		front_pair(info ? info->channels : 1, &left, &right);
		const float *l = pcm[left];
		const float *r = pcm[right];
		AudioFrame *dst = p_buffer + written;
		for (long i = 0; i < got; i++) {
			dst[i].l = l[i];
			dst[i].r = r[i];
		}
		written += int(got);
	}
	return written;
}
