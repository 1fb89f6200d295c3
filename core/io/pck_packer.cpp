#include "core/io/pck_packer.h"

#include "core/class_db.h"
#include "core/io/file_access_pack.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <cstdio>

// The copy of each file goes through a buffer of this size.
static const int PACK_COPY_BUFFER = 65536;
// With verbose output, progress is printed after every this many files.
static const int PACK_PROGRESS_STEP = 100;

static void _pad(FileAccess *p_file, uint64_t p_bytes) {
	for (uint64_t i = 0; i < p_bytes; i++) {
		p_file->store_8(0);
	}
}

// The next multiple of p_alignment at or above p_pos; p_pos itself without one.
static uint64_t _aligned(uint64_t p_pos, int p_alignment) {
	if (p_alignment <= 0 || p_pos % p_alignment == 0) {
		return p_pos;
	}
	return p_pos + (p_alignment - p_pos % p_alignment);
}

void PCKPacker::_bind_methods() {
	ClassDB::bind_method("pck_start", &PCKPacker::pck_start);
	ClassDB::bind_method("add_file", &PCKPacker::add_file);
	ClassDB::bind_method("flush", &PCKPacker::flush);
}

Error PCKPacker::pck_start(const String &p_file, int p_alignment) {
	// A negative alignment has no next multiple to pad to.
	FAIL_IF_V(p_alignment < 0, ERR_INVALID_PARAMETER);

	if (file) {
		memdelete(file);
	}
	// Written beside p_file and moved over it by the flush once whole: a
	// pack that fails half-way (a full disk) leaves the one it would
	// replace, and nothing of itself.
	file = FileAccess::open_replacing(p_file);
	if (!file) {
		return ERR_CANT_CREATE;
	}

	alignment = p_alignment;

	file->store_32(PACK_HEADER_MAGIC);
	file->store_32(PACK_FORMAT_VERSION);
	file->store_32(PACK_ENGINE_MAJOR);
	file->store_32(PACK_ENGINE_MINOR);
	file->store_32(PACK_ENGINE_PATCH);
	for (int i = 0; i < 16; i++) {
		file->store_32(0); // Reserved.
	}

	files.clear();
	return OK;
}

Error PCKPacker::add_file(const String &p_file, const String &p_src) {
	FileAccess *f = FileAccess::open(p_src, FileAccess::READ);
	if (!f) {
		return ERR_FILE_CANT_OPEN;
	}
	const uint64_t len = f->get_len();
	memdelete(f);
	// The table keeps sizes as signed 32-bit numbers.
	FAIL_IF_V(len > (uint64_t)INT32_MAX, ERR_PARAMETER_RANGE_ERROR);

	File pf;
	pf.path = p_file;
	pf.src_path = p_src;
	pf.size = (int)len;
	files.push_back(pf);
	return OK;
}

Error PCKPacker::flush(bool p_verbose) {
	FAIL_IF_V(!file, ERR_INVALID_PARAMETER);

	file->store_32(files.size());
	for (int i = 0; i < files.size(); i++) {
		file->store_pascal_string(files[i].path);
		files.ptrw()[i].offset_offset = file->get_position();
		file->store_64(0); // The offset, known once the data is written.
		file->store_64((int64_t)files[i].size);
		for (int j = 0; j < 4; j++) {
			file->store_32(0); // The digest field.
		}
	}

	uint64_t ofs = _aligned(file->get_position(), alignment);
	_pad(file, ofs - file->get_position());

	Error result = OK;
	Vector<uint8_t> buffer;
	if (buffer.resize(PACK_COPY_BUFFER) != OK) {
		memdelete(file);
		file = nullptr;
		FAIL_NOW_V(ERR_OUT_OF_MEMORY);
	}
	uint8_t *buf = buffer.ptrw();

	int count = 0;
	for (int i = 0; i < files.size(); i++) {
		int to_write = files[i].size;
		FileAccess *src = FileAccess::open(files[i].src_path, FileAccess::READ);
		if (src) {
			while (to_write > 0) {
				int read = src->get_buffer(buf, MIN(to_write, PACK_COPY_BUFFER));
				if (read <= 0) {
					break; // The source is shorter than when it was queued.
				}
				file->store_buffer(buf, read);
				to_write -= read;
			}
			memdelete(src);
		}
		if (to_write > 0) {
			// The table promised these bytes: zeros keep every later offset
			// right, and the flush reports the loss.
			REPORT_ERROR("Could not read all of '" + files[i].src_path + "' into the pack.");
			_pad(file, to_write);
			result = ERR_FILE_CANT_READ;
		}

		uint64_t pos = file->get_position();
		file->seek(files[i].offset_offset);
		file->store_64(ofs);
		file->seek(pos);

		ofs = _aligned(ofs + files[i].size, alignment);
		_pad(file, ofs - pos);

		count += 1;
		if (p_verbose && count % PACK_PROGRESS_STEP == 0) {
			// Straight to the terminal, as a progress line that rewrites itself.
			printf("%i/%i (%.2f)\r", count, files.size(), float(count) / files.size() * 100);
			fflush(stdout);
		}
	}

	if (p_verbose) {
		printf("\n");
	}

	file->close();
	if (result == OK && file->get_error() == ERR_FILE_CANT_WRITE) {
		result = ERR_FILE_CANT_WRITE;
	}
	// The next flush needs a new start.
	memdelete(file);
	file = nullptr;
	return result;
}

PCKPacker::~PCKPacker() {
	if (file) {
		memdelete(file);
	}
	file = nullptr;
}
