/*
 * Lets minizip work on engine files. The opaque pointer passed to each file callback is the
 * address of the caller's FileAccess variable; open fills that variable, the others read the file
 * from it, and close empties it. The stream argument is therefore ignored, and one callback record
 * serves one open file at a time.
 */
#include "core/io/zip_io.h"

#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <cstring>

void *zipio_open(void *p_opaque, const char *p_fname, int p_mode) {
	// A reference to the caller's variable, so the assignments below reach the caller.
	FileAccess *&f = *(FileAccess **)p_opaque;

	String fname;
	fname.parse_utf8(p_fname);

	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		f = FileAccess::open(fname, FileAccess::WRITE);
	} else {
		f = FileAccess::open(fname, FileAccess::READ);
	}
	if (!f) {
		return nullptr;
	}
	// Serves as the stream handle; it only has to be non-null to mean success.
	return p_opaque;
}

uLong zipio_read(void *p_opaque, void *p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = *(FileAccess **)p_opaque;
	if (!f) {
		return 0;
	}
	int read = f->get_buffer((uint8_t *)p_buf, (int)p_size);
	// A negative count would turn into a huge one as uLong, so it becomes 0.
	return read > 0 ? (uLong)read : 0;
}

uLong zipio_write(void *p_opaque, void *p_stream, const void *p_buf, uLong p_size) {
	FileAccess *f = *(FileAccess **)p_opaque;
	if (!f) {
		return 0;
	}
	f->store_buffer((const uint8_t *)p_buf, (int)p_size);
	// A failed write is no success: minizip then stops with an error.
	if (f->get_error() == ERR_FILE_CANT_WRITE) {
		return 0;
	}
	return p_size;
}

long zipio_tell(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = *(FileAccess **)p_opaque;
	return f ? (long)f->get_position() : -1;
}

long zipio_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin) {
	FileAccess *f = *(FileAccess **)p_opaque;
	if (!f) {
		return -1;
	}
	// Not cut to 32 bits: where uLong is 64-bit, positions past 4 GiB pass.
	// A relative offset is signed, as long as uLong is.
	uint64_t pos = p_offset;
	switch (p_origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			// An offset of -22 arrives as a huge unsigned number. Going through long restores the
			// sign, and the unsigned addition then wraps to 22 bytes before the current position.
			pos = f->get_position() + uint64_t(int64_t(long(p_offset)));
			break;
		case ZLIB_FILEFUNC_SEEK_END:
			pos = f->get_len() + uint64_t(int64_t(long(p_offset)));
			break;
		default:
			break;
	}
	f->seek(pos);
	return 0;
}

int zipio_close(voidpf p_opaque, voidpf p_stream) {
	FileAccess *&f = *(FileAccess **)p_opaque;
	if (f) {
		f->close();
		memdelete(f);
		// Later callbacks find null and answer with their failure values, and a second close does
		// nothing.
		f = nullptr;
	}
	return 0;
}

int zipio_testerror(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = *(FileAccess **)p_opaque;
	return (f && f->get_error() != OK) ? 1 : 0;
}

voidpf zipio_alloc(voidpf p_opaque, uInt p_items, uInt p_size) {
	// Multiplied in 64 bits: 65536 items of 65536 bytes would give 0 in 32.
	uint64_t bytes = (uint64_t)p_items * p_size;
	if (bytes > SIZE_MAX) {
		return nullptr;
	}
	void *ptr = Memory::alloc_static((size_t)bytes);
	if (ptr) {
		memset(ptr, 0, (size_t)bytes);
	}
	return ptr;
}

void zipio_free(voidpf p_opaque, voidpf p_address) {
	Memory::free_static(p_address);
}

// Only the address is stored, so the caller's variable must outlive the use of the record.
zlib_filefunc_def zipio_create_io_from_file(FileAccess **p_file) {
	zlib_filefunc_def io;
	io.opaque = p_file;
	io.zopen_file = zipio_open;
	io.zread_file = zipio_read;
	io.zwrite_file = zipio_write;
	io.ztell_file = zipio_tell;
	io.zseek_file = zipio_seek;
	io.zclose_file = zipio_close;
	io.zerror_file = zipio_testerror;
	return io;
}
