#include "core/io/file_access_zip.h"

#include "core/os/memory.h"

#include <minizip/unzip.h>

// Bit 0 of an entry's general purpose flags: its data is encrypted.
static const uLong ZIP_FLAG_ENCRYPTED = 1;

// A seek forward reads and discards the entry's data in steps of this size.
static const int ZIP_SEEK_STEP = 4096;

ZipArchive *ZipArchive::instance = nullptr;

// The minizip callbacks over an engine file access: the opaque value is the
// file access that the caller opened on the archive already.

static voidpf tandu_open(voidpf p_opaque, const char *p_fname, int p_mode) {
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		return nullptr;
	}
	FileAccess *f = (FileAccess *)p_opaque;
	return (f && f->is_open()) ? f : nullptr;
}

static uLong tandu_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = (FileAccess *)p_opaque;
	int read = f->get_buffer((uint8_t *)p_buf, (int)p_size);
	return read > 0 ? (uLong)read : 0;
}

static uLong tandu_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	return 0;
}

static long tandu_tell(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = (FileAccess *)p_opaque;
	return f->get_position();
}

static long tandu_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin) {
	FileAccess *f = (FileAccess *)p_opaque;
	uint32_t pos = (uint32_t)p_offset;
	switch (p_origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			pos = f->get_position() + (uint32_t)p_offset;
			break;
		case ZLIB_FILEFUNC_SEEK_END:
			pos = f->get_len() + (uint32_t)p_offset;
			break;
		default:
			break;
	}
	f->seek(pos);
	return 0;
}

static int tandu_close(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = (FileAccess *)p_opaque;
	f->close();
	return 0;
}

static int tandu_testerror(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = (FileAccess *)p_opaque;
	return f->get_error() != OK ? 1 : 0;
}

static zlib_filefunc_def _make_io(FileAccess *p_file) {
	zlib_filefunc_def io = {};
	io.opaque = p_file;
	io.zopen_file = tandu_open;
	io.zread_file = tandu_read;
	io.zwrite_file = tandu_write;
	io.ztell_file = tandu_tell;
	io.zseek_file = tandu_seek;
	io.zclose_file = tandu_close;
	io.zerror_file = tandu_testerror;
	return io;
}

ZipArchive *ZipArchive::get_singleton() {
	if (instance == nullptr) {
		instance = memnew(ZipArchive);
	}
	return instance;
}

void ZipArchive::close_handle(void *p_file, FileAccess *p_access) const {
	FAIL_IF(!p_file);
	unzCloseCurrentFile((unzFile)p_file);
	unzClose((unzFile)p_file);
	if (p_access) {
		memdelete(p_access);
	}
}

void *ZipArchive::get_file_handle(String p_file, FileAccess **r_file) const {
	FAIL_IF_V(!file_exists(p_file), NULL);
	const File &file = files.find(p_file)->get();

	FileAccessOwner f(FileAccess::open(packages[file.package].filename, FileAccess::READ));
	FAIL_IF_V(!f, NULL);

	zlib_filefunc_def io = _make_io(f.get());
	unzFile pkg = unzOpen2(packages[file.package].filename.utf8().get_data(), &io);
	FAIL_IF_V(!pkg, NULL);

	unz_file_pos pos;
	pos.pos_in_zip_directory = file.pos_in_zip_directory;
	pos.num_of_file = file.num_of_file;
	int unz_err = unzGoToFilePos(pkg, &pos);

	// minizip hands out the stored bytes of entries it cannot decompress
	// (bzip2 and others) as if they were the data, and of encrypted ones
	// without a password: only stored and deflated plain entries are read.
	unz_file_info64 info;
	if (unz_err == UNZ_OK && unzGetCurrentFileInfo64(pkg, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
		bool supported = (info.compression_method == 0 || info.compression_method == Z_DEFLATED) && !(info.flag & ZIP_FLAG_ENCRYPTED);
		if (!supported) {
			unzClose(pkg);
			REPORT_ERROR("Cannot read zip entry '" + p_file + "': it is encrypted or compressed with a method other than deflate.");
			return nullptr;
		}
	}

	if (unz_err != UNZ_OK || unzOpenCurrentFile(pkg) != UNZ_OK) {
		unzClose(pkg);
		FAIL_NOW_V(NULL);
	}

	*r_file = f.release();
	return pkg;
}

bool ZipArchive::try_open_pack(const String &p_path) {
	String ext = p_path.get_extension();
	if (ext.nocasecmp_to("zip") != 0 && ext.nocasecmp_to("pcz") != 0) {
		return false;
	}

	FileAccessOwner f(FileAccess::open(p_path, FileAccess::READ));
	if (!f) {
		return false;
	}
	uint32_t archive_len = f->get_len();

	zlib_filefunc_def io = _make_io(f.get());
	unzFile zfile = unzOpen2(p_path.utf8().get_data(), &io);
	FAIL_IF_V(!zfile, false);

	unz_global_info64 gi;
	int err = unzGetGlobalInfo64(zfile, &gi);
	if (err != UNZ_OK) {
		unzClose(zfile);
		FAIL_IF_V(err != UNZ_OK, false);
	}

	Package pkg;
	pkg.filename = p_path;
	pkg.zfile = zfile;
	pkg.file = f.release();
	packages.push_back(pkg);
	int pkg_num = packages.size() - 1;

	static const uint8_t no_digest[16] = {};
	for (uint64_t i = 0; i < gi.number_entry; i++) {
		unz_file_info64 info;
		err = unzGetCurrentFileInfo64(zfile, &info, nullptr, 0, nullptr, 0, nullptr, 0);
		// A record that cannot be read ends the walk: the count comes from
		// the file and may promise far more entries than there are.
		BREAK_IF(err != UNZ_OK);

		// The name is read whole, whatever its length, once it is known to
		// fit in the archive.
		BREAK_IF(info.size_filename > archive_len);
		CharString name;
		BREAK_IF(name.resize(info.size_filename + 1) != OK);
		err = unzGetCurrentFileInfo64(zfile, &info, name.ptrw(), info.size_filename + 1, nullptr, 0, nullptr, 0);
		BREAK_IF(err != UNZ_OK);
		name.set(info.size_filename, 0);

		unz_file_pos pos;
		unzGetFilePos(zfile, &pos);
		File file;
		file.package = pkg_num;
		file.pos_in_zip_directory = pos.pos_in_zip_directory;
		file.num_of_file = pos.num_of_file;

		// Each byte of the name is one character, as the archive holds it.
		String fname = String("res://") + String(name.get_data());
		files[fname] = file;

		if (PackedData::get_singleton()) {
			// Offset 1 keeps the entry from counting as erased; zip entries
			// are opened by name, not by window.
			PackedData::get_singleton()->add_path(p_path, fname, 1, 0, no_digest, this);
		}

		if (i + 1 < gi.number_entry) {
			BREAK_IF(unzGoToNextFile(zfile) != UNZ_OK);
		}
	}
	return true;
}

bool ZipArchive::file_exists(String p_name) const {
	return files.has(p_name);
}

FileAccess *ZipArchive::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	return memnew(FileAccessZip(p_path, *p_file));
}

ZipArchive::ZipArchive() {
	instance = this;
}

ZipArchive::~ZipArchive() {
	for (int i = 0; i < packages.size(); i++) {
		unzClose((unzFile)packages[i].zfile);
		memdelete(packages[i].file);
	}
	packages.clear();
	files.clear();
	if (instance == this) {
		instance = nullptr;
	}
}

//////////////////////////////////////////////////////////////////

// Moves the read position of the open entry to p_pos uncompressed bytes.
// minizip offers no seek, so a seek back reopens the entry, and every seek
// reads forward to the position; a position past the end stops at the end.
// Positions are 64-bit, as an entry's size is: one past 4 GiB is not cut to
// its low bits. Answers UNZ_OK, or minizip's error code.
static int _seek_current_file(unzFile p_file, uint64_t p_pos) {
	if (!p_file) {
		return UNZ_PARAMERROR;
	}
	int64_t current = (int64_t)unztell64(p_file);
	if (current < 0 || (uint64_t)current == (uint64_t)-1) {
		return UNZ_PARAMERROR; // No open entry.
	}
	if ((uint64_t)p_pos < (uint64_t)current) {
		unzCloseCurrentFile(p_file);
		int err = unzOpenCurrentFile(p_file);
		if (err != UNZ_OK) {
			return err;
		}
		current = 0;
	}

	uint8_t discard[ZIP_SEEK_STEP];
	while ((uint64_t)current < (uint64_t)p_pos) {
		uint64_t left = (uint64_t)p_pos - (uint64_t)current;
		int step = left < (uint64_t)ZIP_SEEK_STEP ? (int)left : ZIP_SEEK_STEP;
		int read = unzReadCurrentFile(p_file, discard, step);
		if (read < 0) {
			return read;
		}
		if (read == 0) {
			break;
		}
		current += read;
	}
	return UNZ_OK;
}

Error FileAccessZip::_open(const String &p_path, int p_mode_flags) {
	close();

	FAIL_IF_V(p_mode_flags & FileAccess::WRITE, FAILED);
	ZipArchive *arch = ZipArchive::get_singleton();
	FAIL_IF_V(!arch, FAILED);
	zfile = arch->get_file_handle(p_path, &zfile_access);
	FAIL_IF_V(!zfile, FAILED);

	unz_file_info64 file_info;
	int err = unzGetCurrentFileInfo64((unzFile)zfile, &file_info, nullptr, 0, nullptr, 0, nullptr, 0);
	FAIL_IF_V(err != UNZ_OK, FAILED);
	uncompressed_size = file_info.uncompressed_size;
	at_eof = false;
	read_failed = false;
	return OK;
}

void FileAccessZip::close() {
	if (!zfile) {
		return;
	}
	ZipArchive *arch = ZipArchive::get_singleton();
	FAIL_IF(!arch);
	arch->close_handle(zfile, zfile_access);
	zfile = nullptr;
	zfile_access = nullptr;
}

bool FileAccessZip::is_open() const {
	return zfile != nullptr;
}

void FileAccessZip::seek(uint64_t p_position) {
	FAIL_IF(!zfile);
	_seek_current_file((unzFile)zfile, p_position);
}

void FileAccessZip::seek_end(int64_t p_position) {
	FAIL_IF(!zfile);
	_seek_current_file((unzFile)zfile, get_len() + p_position);
}

uint64_t FileAccessZip::get_position() const {
	FAIL_IF_V(!zfile, 0);
	return unztell64((unzFile)zfile);
}

uint64_t FileAccessZip::get_len() const {
	FAIL_IF_V(!zfile, 0);
	return uncompressed_size;
}

bool FileAccessZip::eof_reached() const {
	FAIL_IF_V(!zfile, true);
	return at_eof;
}

uint8_t FileAccessZip::get_8() {
	uint8_t ret = 0;
	get_buffer(&ret, 1);
	return ret;
}

int FileAccessZip::get_buffer(uint8_t *p_dst, int p_length) {
	FAIL_IF_V(!zfile, -1);
	FAIL_IF_V(p_length < 0, -1);
	at_eof = unzeof((unzFile)zfile);
	if (at_eof) {
		return 0;
	}
	int read = unzReadCurrentFile((unzFile)zfile, p_dst, p_length);
	if (read < 0) {
		at_eof = true;
		read_failed = true;
		FAIL_IF_V(read < 0, read);
	}
	if (read < p_length) {
		at_eof = true;
	}
	return read;
}

Error FileAccessZip::get_error() const {
	if (!zfile) {
		return ERR_UNCONFIGURED;
	}
	if (read_failed) {
		return ERR_FILE_CORRUPT;
	}
	if (eof_reached()) {
		return ERR_FILE_EOF;
	}
	return OK;
}

void FileAccessZip::flush() {
	FAIL_NOW();
}

void FileAccessZip::store_8(uint8_t p_dest) {
	FAIL_NOW();
}

bool FileAccessZip::file_exists(const String &p_name) {
	return false;
}

FileAccessZip::FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file) {
	_open(p_path, FileAccess::READ);
}

FileAccessZip::~FileAccessZip() {
	close();
}
