#include "core/io/file_access_compressed.h"

#include <cstring>

// The header before the block table: magic, mode, block size, total size.
static constexpr uint32_t HEADER_SIZE = 16;

void FileAccessCompressed::configure(const String &p_magic, int p_mode, int p_block_size) {
	FAIL_IF(p_block_size <= 0 || uint32_t(p_block_size) > MAX_BLOCK_SIZE);
	magic = p_magic.ascii().get_data();
	if (magic.length() > 4) {
		magic = magic.substr(0, 4);
	} else {
		while (magic.length() < 4) {
			magic += " ";
		}
	}
	cmode = p_mode;
	block_size = uint32_t(p_block_size);
}

int FileAccessCompressed::_block_plain_size(int p_block) const {
	return p_block == read_block_count - 1 ? int(read_total % block_size) : int(block_size);
}

bool FileAccessCompressed::_load_block(int p_block) {
	const ReadBlock &rb = read_blocks[p_block];
	// Blocks follow each other: reading on from the last one needs no seek.
	if (f->get_position() != rb.offset) {
		f->seek(rb.offset);
	}
	int got = f->get_buffer(comp_buffer.ptrw(), int(rb.csize));
	FAIL_IF_V(got != int(rb.csize), false);

	int expected = _block_plain_size(p_block);
	int plain = Compression::decompress(buffer.ptrw(), expected, comp_buffer.ptr(), int(rb.csize), Compression::Mode(cmode));
	// FastLZ pads blocks of fewer than 16 bytes and says it made 16.
	bool padded = cmode == Compression::MODE_FASTLZ && expected < 16 && plain == 16;
	FAIL_IF_V(plain != expected && !padded, false);

	read_block = p_block;
	read_block_size = expected;
	read_pos = 0;
	return true;
}

void FileAccessCompressed::_fail_read() {
	read_corrupt = true;
	read_eof = true;
	at_end = true;
}

Error FileAccessCompressed::open_after_magic(FileAccess *p_base) {
	FAIL_NULL_V(p_base, ERR_INVALID_PARAMETER);
	f = p_base;
	read_corrupt = false;

	uint32_t mode = f->get_32();
	block_size = f->get_32();
	read_total = f->get_32();

	// Everything the header claims is held against the file before any of
	// it is allocated or trusted, in 64 bits: a block size of 1 makes up to
	// 2^32 blocks.
	const uint64_t file_len = f->get_len();
	const uint64_t table_start = f->get_position();
	const uint64_t count = block_size ? uint64_t(read_total) / block_size + 1 : 0;
	bool header_ok = !f->eof_reached() && mode <= Compression::MODE_GZIP && block_size > 0 && block_size <= MAX_BLOCK_SIZE && table_start + count * 4 <= file_len;
	if (!header_ok) {
		close();
		FAIL_IF_V(!header_ok, ERR_FILE_CORRUPT);
	}
	if (count > uint64_t(MAX_BLOCK_COUNT)) {
		close();
		REPORT_ERROR("A compressed file of " + itos(int64_t(count)) + " blocks is refused: at most " + itos(MAX_BLOCK_COUNT) + " are read.");
		return ERR_FILE_CORRUPT;
	}
	cmode = int(mode);
	read_block_count = int(count);

	uint64_t offset = table_start + count * 4;
	uint32_t max_csize = 0;
	if (read_blocks.resize(read_block_count) != OK) {
		close();
		REPORT_ERROR("No memory for the block table of a compressed file (" + itos(read_block_count) + " blocks).");
		return ERR_OUT_OF_MEMORY;
	}
	for (int i = 0; i < read_block_count; i++) {
		ReadBlock rb;
		rb.offset = offset;
		rb.csize = f->get_32();
		offset += rb.csize;
		if (offset > file_len) {
			close();
			FAIL_IF_V(offset > file_len, ERR_FILE_CORRUPT);
		}
		read_blocks.write_proxy[i] = rb;
		if (rb.csize > max_csize) {
			max_csize = rb.csize;
		}
	}

	if (comp_buffer.resize(int(max_csize)) != OK || buffer.resize(int(block_size)) != OK) {
		close();
		return ERR_OUT_OF_MEMORY;
	}

	writing = false;
	read_eof = false;
	if (!_load_block(0)) {
		close();
		return ERR_FILE_CORRUPT;
	}
	at_end = read_total == 0;
	return OK;
}

Error FileAccessCompressed::_check_open(int p_mode_flags) {
	FAIL_IF_V(p_mode_flags == READ_WRITE, ERR_UNAVAILABLE);
	// Writing needs the block size that configure gives.
	FAIL_IF_V((p_mode_flags & WRITE) && block_size == 0, ERR_UNCONFIGURED);
	// No codec would take the blocks of another mode, and the file would be
	// written unreadable over the old one: refused before it is opened.
	FAIL_IF_V((p_mode_flags & WRITE) && (cmode < Compression::MODE_FASTLZ || cmode > Compression::MODE_GZIP), ERR_INVALID_PARAMETER);

	if (f) {
		close();
	}
	// The damage of a file read or written before is not this file's.
	read_corrupt = false;
	write_failed = false;
	replacing = false;
	return OK;
}

Error FileAccessCompressed::_open(const String &p_path, int p_mode_flags) {
	Error err = _check_open(p_mode_flags);
	if (err != OK) {
		return err;
	}
	f = FileAccess::open(p_path, p_mode_flags, &err);
	if (err != OK) {
		// The file access gave nothing back.
		f = nullptr;
		return err;
	}

	if (p_mode_flags & WRITE) {
		_start_writing();
		return OK;
	}

	char rmagic[5];
	int got = f->get_buffer((uint8_t *)rmagic, 4);
	rmagic[4] = 0;
	if (got != 4 || magic != String(rmagic)) {
		memdelete(f);
		f = nullptr;
		return ERR_FILE_UNRECOGNIZED;
	}

	return open_after_magic(f);
}

Error FileAccessCompressed::reopen_replacing(const String &p_path) {
	Error err = _check_open(WRITE);
	if (err != OK) {
		return err;
	}
	f = FileAccess::open_replacing(p_path, &err);
	if (err != OK) {
		f = nullptr;
		return err;
	}
	replacing = true;
	_start_writing();
	return OK;
}

void FileAccessCompressed::_start_writing() {
	buffer.clear();
	writing = true;
	write_pos = 0;
	write_buffer_size = 256;
	FAIL_IF(buffer.resize(int(write_buffer_size)) != OK);
	write_max = 0;
}

void FileAccessCompressed::close() {
	if (!f) {
		return;
	}

	bool failed = false;
	// A file the codec could not make is dropped unclosed, never moved
	// into place.
	bool compressed = true;
	if (writing) {
		CharString m = magic.ascii();
		f->store_buffer((const uint8_t *)m.get_data(), 4);
		f->store_32(cmode);
		f->store_32(block_size);
		f->store_32(write_max);

		int bc = int(write_max / block_size) + 1;
		for (int i = 0; i < bc; i++) {
			f->store_32(0); // Sizes, filled in below.
		}

		Vector<uint32_t> block_sizes;
		Vector<uint8_t> cblock;
		const uint8_t *plain = buffer.ptr();
		for (int i = 0; i < bc; i++) {
			int bs = i < bc - 1 ? int(block_size) : int(write_max % block_size);
			const uint8_t *bp = plain ? plain + size_t(i) * block_size : nullptr;
			FAIL_IF(cblock.resize(Compression::get_max_compressed_buffer_size(bs, Compression::Mode(cmode))) != OK);
			int s = Compression::compress(cblock.ptrw(), bp, bs, Compression::Mode(cmode));
			if (s < 0) {
				// A block that cannot be written is stored empty, which no
				// reader accepts: the file is reported and stays unreadable
				// rather than silently wrong.
				REPORT_ERROR("Compressing a block of a compressed file failed; the file is written unreadable.");
				s = 0;
				compressed = false;
			}
			if (s > 0) {
				f->store_buffer(cblock.ptr(), s);
			}
			block_sizes.push_back(uint32_t(s));
		}

		f->seek(HEADER_SIZE);
		for (int i = 0; i < block_sizes.size(); i++) {
			f->store_32(block_sizes[i]);
		}
		f->seek_end(0);
		f->store_buffer((const uint8_t *)m.get_data(), 4);

		Error err = f->get_error();
		if (err != OK && err != ERR_FILE_EOF) {
			REPORT_ERROR("Writing a compressed file failed: its content is incomplete.");
			failed = true;
		}
		buffer.clear();
		if (compressed) {
			// A whole-file save moves into place here, and may fail doing so.
			f->close();
			err = f->get_error();
			failed = failed || (err != OK && err != ERR_FILE_EOF);
		}
		failed = failed || !compressed;
	} else {
		comp_buffer.clear();
		buffer.clear();
		read_blocks.clear();
	}

	// Closing the base file reports its own failures (a full disk, a failed
	// final move); a whole-file save that failed is dropped by the freeing.
	memdelete(f);
	f = nullptr;
	writing = false;
	replacing = false;
	write_failed = failed;
}

bool FileAccessCompressed::is_open() const {
	return f != nullptr;
}

void FileAccessCompressed::seek(uint64_t p_position) {
	FAIL_IF(!f);
	if (writing) {
		FAIL_IF(p_position > write_max);
		write_pos = p_position;
		return;
	}

	FAIL_IF(p_position > read_total);
	if (read_corrupt) {
		return;
	}
	if (p_position == read_total) {
		at_end = true;
		return;
	}
	at_end = false;
	read_eof = false;
	int block = int(p_position / block_size);
	if (block != read_block && !_load_block(block)) {
		_fail_read();
		return;
	}
	read_pos = int(p_position % block_size);
}

void FileAccessCompressed::seek_end(int64_t p_position) {
	FAIL_IF(!f);
	if (writing) {
		seek(uint64_t(write_max + p_position));
	} else {
		seek(uint64_t(read_total + p_position));
	}
}

uint64_t FileAccessCompressed::get_position() const {
	FAIL_IF_V(!f, 0);
	if (writing) {
		return write_pos;
	}
	return at_end ? read_total : uint32_t(read_block) * block_size + uint32_t(read_pos);
}

uint64_t FileAccessCompressed::get_len() const {
	FAIL_IF_V(!f, 0);
	return writing ? write_max : read_total;
}

bool FileAccessCompressed::eof_reached() const {
	FAIL_IF_V(!f, false);
	return writing ? false : read_eof;
}

uint8_t FileAccessCompressed::get_8() {
	FAIL_IF_V(!f, 0);
	FAIL_IF_V(writing, 0);

	if (at_end) {
		read_eof = true;
		return 0;
	}

	uint8_t ret = buffer[read_pos];
	read_pos++;
	if (read_pos >= read_block_size) {
		if (read_block < read_block_count - 1 && uint64_t(read_block + 1) * block_size < read_total) {
			if (!_load_block(read_block + 1)) {
				_fail_read();
			}
		} else {
			at_end = true;
		}
	}
	return ret;
}

int FileAccessCompressed::get_buffer(uint8_t *p_dst, int p_length) {
	FAIL_IF_V(!f, 0);
	FAIL_IF_V(writing, 0);
	if (p_length <= 0) {
		return 0;
	}
	if (at_end) {
		read_eof = true;
		return 0;
	}

	int done = 0;
	while (done < p_length && !at_end) {
		int chunk = read_block_size - read_pos;
		if (chunk > p_length - done) {
			chunk = p_length - done;
		}
		memcpy(p_dst + done, buffer.ptr() + read_pos, chunk);
		done += chunk;
		read_pos += chunk;
		if (read_pos >= read_block_size) {
			if (read_block < read_block_count - 1 && uint64_t(read_block + 1) * block_size < read_total) {
				if (!_load_block(read_block + 1)) {
					_fail_read();
				}
			} else {
				at_end = true;
			}
		}
	}
	if (done < p_length) {
		read_eof = true;
	}
	return done;
}

Error FileAccessCompressed::get_error() const {
	if (write_failed) {
		return ERR_FILE_CANT_WRITE;
	}
	if (read_corrupt) {
		return ERR_FILE_CORRUPT;
	}
	return read_eof ? ERR_FILE_EOF : OK;
}

void FileAccessCompressed::flush() {
	FAIL_IF(!f);
	FAIL_IF(!writing);
}

void FileAccessCompressed::store_8(uint8_t p_dest) {
	FAIL_IF(!f);
	FAIL_IF(!writing);

	// The buffer grows first and the sizes follow only once it has: a growth
	// that fails (no memory, or past 1 GiB, where the next power of two no
	// longer fits the buffer's int size) writes nothing and keeps every
	// later write inside the buffer.
	const uint32_t end = write_pos + 1;
	if (end > write_buffer_size) {
		FAIL_IF(end > (1u << 30));
		const uint32_t new_size = next_power_of_2(end);
		FAIL_IF(buffer.resize(int(new_size)) != OK);
		write_buffer_size = new_size;
	}
	if (end > write_max) {
		write_max = end;
	}
	buffer.write_proxy[int(write_pos)] = p_dest;
	write_pos++;
}

bool FileAccessCompressed::file_exists(const String &p_name) {
	FileAccess *fa = FileAccess::open(p_name, FileAccess::READ);
	if (!fa) {
		return false;
	}
	memdelete(fa);
	return true;
}

uint64_t FileAccessCompressed::_get_modified_time(const String &p_file) {
	if (f) {
		return FileAccess::get_modified_time(p_file);
	}
	return 0;
}

FileAccessCompressed::~FileAccessCompressed() {
	if (f && replacing) {
		// A whole-file save given up before close(): the old file stays.
		memdelete(f);
		f = nullptr;
	}
	if (f) {
		close();
	}
}
