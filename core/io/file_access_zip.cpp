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

static voidpf tandu_open(voidpf p_opaque, const void *p_fname, int p_mode) {
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE) {
		return nullptr;
	}
	ZipArchive::Source *s = (ZipArchive::Source *)p_opaque;
	return (s && s->file && s->file->is_open()) ? s : nullptr;
}

static uLong tandu_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = ((ZipArchive::Source *)p_opaque)->file;
	int read = f->get_buffer((uint8_t *)p_buf, (int)p_size);
	return read > 0 ? (uLong)read : 0;
}

static uLong tandu_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	return 0;
}

// Positions are 64-bit on every host: zip64 archives place entries and their
// directory past 4 GiB.
static ZPOS64_T tandu_tell(voidpf p_opaque, voidpf p_stream) {
	const ZipArchive::Source *s = (const ZipArchive::Source *)p_opaque;
	const uint64_t pos = s->file->get_position();
	if (s->moved_length && pos >= s->moved_to && pos - s->moved_to < s->moved_length) {
		return s->moved_from + (pos - s->moved_to);
	}
	return pos;
}

static long tandu_seek(voidpf p_opaque, voidpf p_stream, ZPOS64_T p_offset, int p_origin) {
	const ZipArchive::Source *s = (const ZipArchive::Source *)p_opaque;
	FileAccess *f = s->file;
	// Relative offsets arrive as unsigned 64-bit values: a step back wraps.
	uint64_t pos = p_offset;
	if (p_origin == ZLIB_FILEFUNC_SEEK_SET && s->moved_length && pos >= s->moved_from && pos - s->moved_from < s->moved_length) {
		pos = s->moved_to + (pos - s->moved_from);
	}
	switch (p_origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			pos = f->get_position() + p_offset;
			break;
		case ZLIB_FILEFUNC_SEEK_END:
			pos = f->get_len() + p_offset;
			break;
		default:
			break;
	}
	if (pos > f->get_len()) {
		return -1;
	}
	f->seek(pos);
	return 0;
}

static int tandu_close(voidpf p_opaque, voidpf p_stream) {
	((ZipArchive::Source *)p_opaque)->file->close();
	return 0;
}

static int tandu_testerror(voidpf p_opaque, voidpf p_stream) {
	return ((ZipArchive::Source *)p_opaque)->file->get_error() != OK ? 1 : 0;
}

static zlib_filefunc64_def _make_io(ZipArchive::Source *p_source) {
	zlib_filefunc64_def io = {};
	io.opaque = p_source;
	io.zopen64_file = tandu_open;
	io.zread_file = tandu_read;
	io.zwrite_file = tandu_write;
	io.ztell64_file = tandu_tell;
	io.zseek64_file = tandu_seek;
	io.zclose_file = tandu_close;
	io.zerror_file = tandu_testerror;
	return io;
}

static uint64_t _le(const uint8_t *p_bytes, int p_count) {
	uint64_t v = 0;
	for (int i = p_count - 1; i >= 0; i--) {
		v = (v << 8) | p_bytes[i];
	}
	return v;
}

// Debian's minizip, where long is 64-bit, never takes an entry's offset or
// sizes from its zip64 extra field (it compares the 32-bit field with a
// 64-bit all-ones value), so it looks for an entry placed past 4 GiB at
// 0xFFFFFFFF. The entry's central record is read here instead: when it
// holds such an offset, the stretch minizip reads at 0xFFFFFFFF (the local
// header, name, extra field and data) is moved to where the entry lies.
// Sizes given there too go to r_size. False when the record holds none.
static bool _move_zip64_entry(ZipArchive::Source *p_source, uint64_t p_record, uint64_t *r_size) {
	static const uint64_t ALL_ONES_32 = 0xFFFFFFFFu;
	FileAccess *f = p_source->file;
	uint8_t record[46];
	f->seek(p_record);
	if (f->get_buffer(record, 46) != 46 || _le(record, 4) != 0x02014b50) {
		return false;
	}
	uint64_t csize = _le(record + 20, 4);
	uint64_t usize = _le(record + 24, 4);
	uint64_t offset = _le(record + 42, 4);
	const int name_length = int(_le(record + 28, 2));
	const int extra_length = int(_le(record + 30, 2));
	if (offset != ALL_ONES_32) {
		return false;
	}
	Vector<uint8_t> extra;
	if (extra.resize(extra_length) != OK) {
		return false;
	}
	f->seek(p_record + 46 + name_length);
	if (f->get_buffer(extra.ptrw(), extra_length) != extra_length) {
		return false;
	}
	bool found = false;
	for (int at = 0; at + 4 <= extra_length;) {
		const int id = int(_le(extra.ptr() + at, 2));
		const int size = int(_le(extra.ptr() + at + 2, 2));
		const uint8_t *data = extra.ptr() + at + 4;
		at += 4 + size;
		if (id != 1 || at > extra_length) {
			continue;
		}
		// The fields present are those whose 32-bit field is all ones, in
		// this order, 8 bytes each.
		int used = 0;
		uint64_t *fields[] = { &usize, &csize, &offset };
		for (uint64_t *field : fields) {
			if (*field == ALL_ONES_32 && used + 8 <= size) {
				*field = _le(data + used, 8);
				used += 8;
			}
		}
		found = offset != ALL_ONES_32;
		break;
	}
	uint8_t local[30];
	f->seek(offset);
	if (!found || f->get_buffer(local, 30) != 30 || _le(local, 4) != 0x04034b50) {
		return false;
	}
	p_source->moved_from = ALL_ONES_32;
	p_source->moved_to = offset;
	p_source->moved_length = 30 + _le(local + 26, 2) + _le(local + 28, 2) + csize;
	*r_size = usize;
	return true;
}

ZipArchive *ZipArchive::get_singleton() {
	if (instance == nullptr) {
		instance = memnew(ZipArchive);
	}
	return instance;
}

void ZipArchive::close_handle(void *p_file, Source *p_source) const {
	FAIL_IF(!p_file);
	unzCloseCurrentFile((unzFile)p_file);
	unzClose((unzFile)p_file);
	if (p_source) {
		memdelete(p_source->file);
		memdelete(p_source);
	}
}

void *ZipArchive::get_file_handle(String p_file, Source **r_source, uint64_t *r_size) const {
	FAIL_IF_V(!file_exists(p_file), NULL);
	const File &file = files.find(p_file)->get();

	FileAccessOwner f(FileAccess::open(packages[file.package].filename, FileAccess::READ));
	FAIL_IF_V(!f, NULL);
	Source *source = memnew(Source);
	source->file = f.get();

	zlib_filefunc64_def io = _make_io(source);
	unzFile pkg = unzOpen2_64(packages[file.package].filename.utf8().get_data(), &io);
	if (!pkg) {
		memdelete(source);
		FAIL_NOW_V(NULL);
	}

	unz64_file_pos pos;
	pos.pos_in_zip_directory = file.pos_in_zip_directory;
	pos.num_of_file = file.num_of_file;
	int unz_err = unzGoToFilePos64(pkg, &pos);

	// minizip hands out the stored bytes of entries it cannot decompress
	// (bzip2 and others) as if they were the data, and of encrypted ones
	// without a password: only stored and deflated plain entries are read.
	unz_file_info64 info;
	if (unz_err == UNZ_OK) {
		unz_err = unzGetCurrentFileInfo64(pkg, &info, nullptr, 0, nullptr, 0, nullptr, 0);
	}
	if (unz_err == UNZ_OK) {
		bool supported = (info.compression_method == 0 || info.compression_method == Z_DEFLATED) && !(info.flag & ZIP_FLAG_ENCRYPTED);
		if (!supported) {
			unzClose(pkg);
			memdelete(source);
			REPORT_ERROR("Cannot read zip entry '" + p_file + "': it is encrypted or compressed with a method other than deflate.");
			return nullptr;
		}
		*r_size = info.uncompressed_size;
		unz_err = unzOpenCurrentFile(pkg);
		if (unz_err == UNZ_BADZIPFILE && _move_zip64_entry(source, file.pos_in_zip_directory, r_size)) {
			unz_err = unzOpenCurrentFile(pkg);
		}
	}
	if (unz_err != UNZ_OK) {
		unzClose(pkg);
		memdelete(source);
		FAIL_NOW_V(NULL);
	}

	f.release();
	*r_source = source;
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
	const uint64_t archive_len = f->get_len();

	Source *source = memnew(Source);
	source->file = f.get();
	zlib_filefunc64_def io = _make_io(source);
	unzFile zfile = unzOpen2_64(p_path.utf8().get_data(), &io);
	if (!zfile) {
		memdelete(source);
		FAIL_IF_V(!zfile, false);
	}

	unz_global_info64 gi;
	int err = unzGetGlobalInfo64(zfile, &gi);
	if (err != UNZ_OK) {
		unzClose(zfile);
		memdelete(source);
		FAIL_IF_V(err != UNZ_OK, false);
	}

	// The names are all read before any is registered, so that a pack
	// refused for one of them registers nothing.
	struct Listed {
		String name;
		File file;
	};
	Vector<Listed> listed;
	const int pkg_num = packages.size();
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

		unz64_file_pos pos;
		unzGetFilePos64(zfile, &pos);
		Listed entry;
		entry.file.package = pkg_num;
		entry.file.pos_in_zip_directory = pos.pos_in_zip_directory;
		entry.file.num_of_file = pos.num_of_file;
		// Each byte of the name is one character, as the archive holds it.
		entry.name = String("res://") + String(name.get_data());
		if (!PackedData::check_path_depth(p_path, entry.name)) {
			unzClose(zfile);
			memdelete(source);
			return false;
		}
		listed.push_back(entry);

		if (i + 1 < gi.number_entry) {
			BREAK_IF(unzGoToNextFile(zfile) != UNZ_OK);
		}
	}

	Package pkg;
	pkg.filename = p_path;
	pkg.zfile = zfile;
	f.release();
	pkg.source = source;
	packages.push_back(pkg);

	static const uint8_t no_digest[16] = {};
	for (int i = 0; i < listed.size(); i++) {
		files[listed[i].name] = listed[i].file;
		if (PackedData::get_singleton()) {
			// Offset 1 keeps the entry from counting as erased; zip entries
			// are opened by name, not by window.
			PackedData::get_singleton()->add_path(p_path, listed[i].name, 1, 0, no_digest, this);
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
		memdelete(packages[i].source->file);
		memdelete(packages[i].source);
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
	zfile = arch->get_file_handle(p_path, &zfile_source, &uncompressed_size);
	FAIL_IF_V(!zfile, FAILED);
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
	arch->close_handle(zfile, zfile_source);
	zfile = nullptr;
	zfile_source = nullptr;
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
