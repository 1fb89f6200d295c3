#include "modules/stb_vorbis/ogg_vorbis_decoder.h"

#include "core/os/memory.h"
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
// The library's backward search steps 64 KiB at a time: a stretch without
// pages up to this long costs it a step or two.
const uint64_t MAX_PAGE_GAP = 65536;

struct PageChecksumTable {
	uint32_t entries[256];
	PageChecksumTable() {
		for (uint32_t i = 0; i < 256; i++) {
			uint32_t r = i << 24;
			for (int bit = 0; bit < 8; bit++) {
				r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
			}
			entries[i] = r;
		}
	}
};

uint32_t page_checksum_step(const PageChecksumTable &p_table, uint32_t p_crc, const uint8_t *p_bytes, uint64_t p_length) {
	for (uint64_t i = 0; i < p_length; i++) {
		p_crc = (p_crc << 8) ^ p_table.entries[((p_crc >> 24) ^ p_bytes[i]) & 0xff];
	}
	return p_crc;
}

enum PageCheck {
	PAGE_NONE, // Not a whole page: a chance match or a page cut short.
	PAGE_DAMAGED, // A whole page whose checksum fails.
	PAGE_GOOD,
};

// Whether a page that fits in the bytes starts at p_at; its length in r_size.
PageCheck check_page(const PageChecksumTable &p_table, const uint8_t *p_bytes, uint64_t p_length, uint64_t p_at, uint64_t *r_size) {
	const uint8_t *page = p_bytes + p_at;
	const uint64_t left = p_length - p_at;
	if (left < PAGE_HEADER_SIZE || memcmp(page, "OggS", 4) != 0 || page[4] != 0) {
		return PAGE_NONE;
	}
	const uint64_t segments = page[26];
	if (left < PAGE_HEADER_SIZE + segments) {
		return PAGE_NONE;
	}
	uint64_t size = PAGE_HEADER_SIZE + segments;
	for (uint64_t i = 0; i < segments; i++) {
		size += page[PAGE_HEADER_SIZE + i];
	}
	if (size > left) {
		return PAGE_NONE;
	}
	static const uint8_t zeros[4] = {};
	uint32_t crc = page_checksum_step(p_table, 0, page, PAGE_CHECKSUM_AT);
	crc = page_checksum_step(p_table, crc, zeros, 4);
	crc = page_checksum_step(p_table, crc, page + PAGE_CHECKSUM_AT + 4, size - PAGE_CHECKSUM_AT - 4);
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

uint64_t OggVorbisDecoder::end_of_pages(const uint8_t *p_bytes, uint64_t p_length, uint64_t *r_damaged, bool *r_cut) {
	static const PageChecksumTable table;
	uint64_t end = 0;
	uint64_t damaged = 0;
	uint64_t at = 0;
	bool cut = false;
	uint32_t last_serial = 0;
	while (p_bytes && at < p_length) {
		// A good page is stepped over whole; anything else is searched for
		// the next capture pattern one byte on, as the library resynchronises.
		const void *found = memchr(p_bytes + at, 'O', size_t(p_length - at));
		if (!found) {
			break;
		}
		at = uint64_t(static_cast<const uint8_t *>(found) - p_bytes);
		uint64_t size = 0;
		PageCheck check = check_page(table, p_bytes, p_length, at, &size);
		if (check == PAGE_GOOD) {
			const uint8_t *page = p_bytes + at;
			const uint32_t serial = uint32_t(page[14]) | uint32_t(page[15]) << 8 | uint32_t(page[16]) << 16 | uint32_t(page[17]) << 24;
			// The library finds where a stream ends by searching backwards
			// from the start of the next one, rescanning to that start at
			// every step: a long stretch without pages before a new stream
			// is as quadratic as one after the last page. The file ends
			// before such a stretch.
			if (end && serial != last_serial && at - end > MAX_PAGE_GAP) {
				cut = true;
				break;
			}
			last_serial = serial;
			at += size;
			end = at;
			continue;
		}
		if (check == PAGE_DAMAGED) {
			damaged++;
		}
		at++;
	}
	if (r_damaged) {
		*r_damaged = damaged;
	}
	if (r_cut) {
		*r_cut = cut;
	}
	return end;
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
