#include "core/io/file_access_pack.h"

#include "core/md5.h"
#include "core/os/memory.h"

#include <cstring>

// Bytes of one table entry besides its path: length word, offset, size, digest.
static const uint32_t PACK_ENTRY_FIXED_SIZE = 4 + 8 + 8 + 16;
// Bytes after an appended pack: its length and the magic again.
static const uint32_t PACK_TRAILER_SIZE = 12;

PackedData *PackedData::singleton = nullptr;

PackedData::PathMD5::PathMD5(const Vector<uint8_t> &p_buf) {
	for (int i = 0; i < 8; i++) {
		a |= (uint64_t)p_buf[i] << (i * 8);
		b |= (uint64_t)p_buf[i + 8] << (i * 8);
	}
}

static PackedData::PathMD5 _path_md5(const String &p_path) {
	return PackedData::PathMD5(p_path.md5_buffer());
}

// Whether a packed path names a res:// file plainly: its parts hold no "",
// "." or ".." and no backslash. Anything else (another root, an absolute
// path, a climb out of res://) would let a pack answer for files that are
// not its own, such as the player's saves, or list names that open nothing.
// A path ending in "/" names a directory.
static bool _is_plain_resource_path(const String &p_path) {
	if (!p_path.begins_with("res://") || p_path.find("\\") != -1) {
		return false;
	}
	const Vector<String> parts = p_path.substr(6, p_path.length()).split("/");
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		// The last part is the file name: empty for a directory entry.
		if ((part == "" && i < parts.size() - 1) || part == "." || part == "..") {
			return false;
		}
	}
	return true;
}

bool PackedData::check_path_depth(const String &p_pack, const String &p_path) {
	// The folders are the slashes after the root's.
	const int start = p_path.begins_with("res://") ? 6 : 0;
	int depth = 0;
	for (int i = start; i < p_path.length(); i++) {
		depth += p_path[i] == '/';
	}
	if (depth > MAX_PATH_DEPTH) {
		REPORT_ERROR("Pack '" + p_pack + "' is refused: an entry's path nests " + itos(depth) + " folders, more than the " + itos(MAX_PATH_DEPTH) + " a pack may hold.");
		return false;
	}
	return true;
}

void PackedData::add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src) {
	if (!_is_plain_resource_path(p_path)) {
		REPORT_WARNING("Pack '" + p_pkg_path + "' lists '" + p_path + "', which is not a plain res:// path; the entry is ignored.");
		return;
	}

	PathMD5 pmd5 = _path_md5(p_path);
	bool exists = files.has(pmd5);

	PackedFile pf;
	pf.pack = p_pkg_path;
	pf.offset = p_ofs;
	pf.size = p_size;
	memcpy(pf.md5, p_md5, 16);
	pf.src = p_src;
	files[pmd5] = pf;

	if (exists) {
		return; // The tree holds the path already.
	}

	PackedDir *cd = root;
	String p = p_path.replace_first("res://", "");
	if (p.find("/") != -1) {
		Vector<String> ds = p.get_base_dir().split("/");
		for (int j = 0; j < ds.size(); j++) {
			if (!cd->subdirs.has(ds[j])) {
				PackedDir *pd = memnew(PackedDir);
				pd->name = ds[j];
				pd->parent = cd;
				cd->subdirs[pd->name] = pd;
				cd = pd;
			} else {
				cd = cd->subdirs[ds[j]];
			}
		}
	}
	String filename = p_path.get_file();
	// A path ending in "/" makes its directories and no file.
	if (filename != "") {
		cd->files.insert(filename);
	}
}

void PackedData::add_pack_source(PackSource *p_source) {
	if (p_source != nullptr) {
		sources.push_back(p_source);
	}
}

Error PackedData::add_pack(const String &p_path) {
	for (int i = 0; i < sources.size(); i++) {
		if (sources[i]->try_open_pack(p_path)) {
			return OK;
		}
	}
	return ERR_FILE_UNRECOGNIZED;
}

FileAccess *PackedData::open_from_packs(const String &p_path) {
	Map<PathMD5, PackedFile>::Element *E = files.find(_path_md5(p_path));
	if (!E) {
		return nullptr;
	}
	if (E->get().offset == 0) {
		return nullptr; // Erased: the back-ends are asked instead.
	}
	return E->get().src->get_file(p_path, &E->get());
}

bool PackedData::has_packed_path(const String &p_path) {
	return files.has(_path_md5(p_path));
}

// The tree is as deep as the deepest path a source registered: it is freed
// level by level with a list of its own, not by a call per level.
void PackedData::_free_packed_dirs(PackedDir *p_dir) {
	Vector<PackedDir *> pending;
	pending.push_back(p_dir);
	while (!pending.empty()) {
		PackedDir *dir = pending[pending.size() - 1];
		pending.resize_shrink(pending.size() - 1);
		for (Map<String, PackedDir *>::Element *E = dir->subdirs.front(); E; E = E->next()) {
			pending.push_back(E->get());
		}
		memdelete(dir);
	}
}

PackedData::PackedData() {
	singleton = this;
	root = memnew(PackedDir);
	add_pack_source(memnew(PackedSourcePCK));
}

PackedData::~PackedData() {
	for (int i = 0; i < sources.size(); i++) {
		memdelete(sources[i]);
	}
	_free_packed_dirs(root);
	files.clear();
	if (singleton == this) {
		singleton = nullptr;
	}
}

//////////////////////////////////////////////////////////////////

namespace {

// One table entry, held until the whole table has been read so that a
// damaged pack registers nothing.
struct PackTableEntry {
	String path;
	uint64_t offset = 0;
	uint64_t size = 0;
	uint8_t md5[16] = {};
};

} // namespace

// The bytes left after the current position.
static uint64_t _remaining(FileAccess *p_file) {
	const uint64_t len = p_file->get_len();
	const uint64_t pos = p_file->get_position();
	return pos < len ? len - pos : 0;
}

bool PackedSourcePCK::try_open_pack(const String &p_path) {
	FileAccessOwner f(FileAccess::open(p_path, FileAccess::READ));
	if (!f) {
		return false;
	}

	// The pack's own bytes: all of a file that starts with the magic, or the
	// stretch an appended pack's trailer names.
	const uint64_t file_len = f->get_len();
	uint64_t pack_end = file_len;
	uint32_t magic = f->get_32();
	if (magic != PACK_HEADER_MAGIC) {
		// An appended pack: its length and the magic end the file.
		if (file_len < PACK_TRAILER_SIZE) {
			return false;
		}
		f->seek(file_len - 4);
		magic = f->get_32();
		if (magic != PACK_HEADER_MAGIC) {
			return false;
		}
		f->seek(file_len - PACK_TRAILER_SIZE);
		uint64_t ds = f->get_64();
		// The pack cannot be longer than what stands before its trailer.
		if (ds > file_len - PACK_TRAILER_SIZE) {
			return false;
		}
		pack_end = file_len - PACK_TRAILER_SIZE;
		f->seek(pack_end - ds);
		magic = f->get_32();
		if (magic != PACK_HEADER_MAGIC) {
			return false;
		}
	}

	uint32_t version = f->get_32();
	uint32_t ver_major = f->get_32();
	uint32_t ver_minor = f->get_32();
	f->get_32(); // Patch version: not consulted.

	if (version != PACK_FORMAT_VERSION) {
		REPORT_ERROR("Pack '" + p_path + "' has format version " + itos(version) + "; this engine reads version " + itos(PACK_FORMAT_VERSION) + ".");
		return false;
	}
	if (ver_major > PACK_ENGINE_MAJOR || (ver_major == PACK_ENGINE_MAJOR && ver_minor > PACK_ENGINE_MINOR)) {
		REPORT_ERROR("Pack '" + p_path + "' was made by engine version " + itos(ver_major) + "." + itos(ver_minor) + ", newer than this engine's " + itos(PACK_ENGINE_MAJOR) + "." + itos(PACK_ENGINE_MINOR) + ".");
		return false;
	}

	for (int i = 0; i < 16; i++) {
		f->get_32(); // Reserved.
	}

	int file_count = f->get_32();
	if (file_count < 1) {
		return true;
	}

	// Everything below comes from the file: the count and every length are
	// checked against the bytes that really remain before anything is sized
	// by them, and a table that does not fit refuses the whole pack.
	if ((uint64_t)file_count * PACK_ENTRY_FIXED_SIZE > _remaining(f.get())) {
		REPORT_ERROR("Pack file table runs past the end of the file: " + p_path);
		return false;
	}

	Vector<PackTableEntry> table;
	if (table.resize(file_count) != OK) {
		FAIL_NOW_V(false);
	}

	for (int i = 0; i < file_count; i++) {
		uint32_t sl = f->get_32();
		// The rest of this entry and the fixed part of every later one must
		// still fit after the path.
		uint64_t needed = (uint64_t)sl + PACK_ENTRY_FIXED_SIZE - 4 + (uint64_t)(file_count - 1 - i) * PACK_ENTRY_FIXED_SIZE;
		if (needed > _remaining(f.get())) {
			REPORT_ERROR("Pack file table runs past the end of the file: " + p_path);
			return false;
		}

		// A path and its terminator must fit in a string, whose size is an
		// int: 2^31 - 1 bytes or more can only be a damaged table.
		if (sl >= uint32_t(INT32_MAX)) {
			REPORT_ERROR("Pack '" + p_path + "' is corrupt: an entry's path is " + itos(int64_t(sl)) + " bytes long.");
			return false;
		}
		CharString cs;
		if (cs.resize(int(sl) + 1) != OK) {
			FAIL_NOW_V(false);
		}
		f->get_buffer((uint8_t *)cs.ptrw(), sl);
		cs.set(sl, 0);

		PackTableEntry &entry = table.ptrw()[i];
		entry.path.parse_utf8(cs.ptr());
		if (!PackedData::check_path_depth(p_path, entry.path)) {
			return false;
		}
		entry.offset = f->get_64();
		entry.size = f->get_64();
		f->get_buffer(entry.md5, 16);
	}

	// Every entry's bytes lie between the table and the end of the pack:
	// none reaches into the header, the table, the trailer or past the
	// file. Offset 0 marks an erased entry, which holds no bytes.
	const uint64_t data_start = f->get_position();
	for (int i = 0; i < file_count; i++) {
		const PackTableEntry &entry = table[i];
		if (entry.offset != 0 && (entry.offset < data_start || entry.offset > pack_end || entry.size > pack_end - entry.offset)) {
			REPORT_ERROR("Pack '" + p_path + "' is corrupt: the data of '" + entry.path + "' lies outside the pack.");
			return false;
		}
	}
	f.reset();

	for (int i = 0; i < file_count; i++) {
		const PackTableEntry &entry = table[i];
		PackedData::get_singleton()->add_path(p_path, entry.path, entry.offset, entry.size, entry.md5, this);
	}
	return true;
}

FileAccess *PackedSourcePCK::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	return memnew(FileAccessPack(p_path, *p_file));
}

//////////////////////////////////////////////////////////////////

Error FileAccessPack::_open(const String &p_path, int p_mode_flags) {
	FAIL_NOW_V(ERR_UNAVAILABLE);
}

void FileAccessPack::close() {
	if (f) {
		f->close();
	}
}

bool FileAccessPack::is_open() const {
	return f && f->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	if (!f) {
		return;
	}
	eof = p_position > pf.size;
	// In 64 bits, and never past the entry, which the table check keeps
	// inside the container: the container's position is never cut short.
	const uint64_t inside = MIN((uint64_t)p_position, pf.size);
	f->seek(pf.offset + inside);
	pos = p_position;
}

void FileAccessPack::seek_end(int64_t p_position) {
	seek(pf.size + p_position);
}

uint64_t FileAccessPack::get_position() const {
	return pos;
}

uint64_t FileAccessPack::get_len() const {
	return pf.size;
}

bool FileAccessPack::eof_reached() const {
	return eof;
}

void FileAccessPack::_container_cut_short() {
	eof = true;
	if (!cut_short) {
		cut_short = true;
		REPORT_ERROR("Pack '" + pf.pack + "' is shorter than its table says; '" + path + "' can't be read.");
	}
}

uint8_t FileAccessPack::get_8() {
	if (!f || pos >= pf.size) {
		eof = true;
		return 0;
	}
	pos++;
	const uint8_t b = f->get_8();
	if (f->eof_reached()) {
		_container_cut_short();
	}
	return b;
}

int FileAccessPack::get_buffer(uint8_t *p_dst, int p_length) {
	if (eof || !f || p_length < 0) {
		return 0;
	}

	uint64_t to_read = p_length;
	if (to_read + pos > pf.size) {
		eof = true;
		to_read = pos < pf.size ? pf.size - pos : 0;
	}

	pos += p_length;

	if (to_read == 0) {
		return 0;
	}
	const int got = f->get_buffer(p_dst, to_read);
	// A closed container reports that itself.
	if (got < int(to_read) && f->is_open()) {
		_container_cut_short();
	}
	return got > 0 ? got : 0;
}

void FileAccessPack::set_endian_swap(bool p_swap) {
	FileAccess::set_endian_swap(p_swap);
	if (f) {
		f->set_endian_swap(p_swap);
	}
}

Error FileAccessPack::get_error() const {
	if (cut_short) {
		return ERR_FILE_CORRUPT;
	}
	if (eof) {
		return ERR_FILE_EOF;
	}
	return OK;
}

void FileAccessPack::flush() {
	FAIL_NOW();
}

void FileAccessPack::store_8(uint8_t p_dest) {
	FAIL_NOW();
}

void FileAccessPack::store_buffer(const uint8_t *p_src, int p_length) {
	FAIL_NOW();
}

bool FileAccessPack::file_exists(const String &p_name) {
	return false;
}

FileAccessPack::FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file)
    : pf(p_file), path(p_path) {
	f.reset(FileAccess::open(pf.pack, FileAccess::READ));
	FAIL_IF(!f);
	// The container changed since its table was read: nothing is served
	// from outside it.
	if (pf.offset + pf.size > f->get_len()) {
		REPORT_ERROR("Pack '" + pf.pack + "' is shorter than its table says; '" + p_path + "' can't be read.");
		f.reset();
		return;
	}
	f->seek(pf.offset);
}

FileAccessPack::~FileAccessPack() {
}

//////////////////////////////////////////////////////////////////

Error DirAccessPack::list_dir_begin() {
	list_dirs.clear();
	list_files.clear();

	for (Map<String, PackedData::PackedDir *>::Element *E = current->subdirs.front(); E; E = E->next()) {
		list_dirs.push_back(E->key());
	}
	for (Set<String>::Element *E = current->files.front(); E; E = E->next()) {
		list_files.push_back(E->get());
	}
	return OK;
}

String DirAccessPack::get_next() {
	if (list_dirs.size()) {
		cdir = true;
		String d = list_dirs.front()->get();
		list_dirs.pop_front();
		return d;
	} else if (list_files.size()) {
		cdir = false;
		String f = list_files.front()->get();
		list_files.pop_front();
		return f;
	}
	return String();
}

bool DirAccessPack::current_is_dir() const {
	return cdir;
}

bool DirAccessPack::current_is_hidden() const {
	return false;
}

void DirAccessPack::list_dir_end() {
	list_dirs.clear();
	list_files.clear();
}

int DirAccessPack::get_drive_count() {
	return 0;
}

String DirAccessPack::get_drive(int p_drive) {
	return "";
}

// Like simplify_path, except that a ".." with nothing before it to cancel
// stays at the front, so that the walk below can climb from the current node.
static String _normalise_pack_path(const String &p_path) {
	Vector<String> parts = p_path.split("/");
	Vector<String> kept;
	bool leading_slash = p_path.begins_with("/");
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == "" || part == ".") {
			continue;
		}
		if (part == ".." && kept.size() && kept[kept.size() - 1] != "..") {
			kept.resize_shrink(kept.size() - 1);
			continue;
		}
		kept.push_back(part);
	}
	String result = leading_slash ? "/" : "";
	for (int i = 0; i < kept.size(); i++) {
		if (i > 0) {
			result += "/";
		}
		result += kept[i];
	}
	return result;
}

Error DirAccessPack::change_dir(String p_dir) {
	String nd = p_dir.replace("\\", "/");
	bool absolute = false;
	if (nd.begins_with("res://")) {
		nd = nd.replace_first("res://", "");
		absolute = true;
	}

	nd = _normalise_pack_path(nd);
	if (nd == "") {
		nd = ".";
	}
	if (nd.begins_with("/")) {
		nd = nd.replace_first("/", "");
		absolute = true;
	}

	Vector<String> paths = nd.split("/");

	PackedData::PackedDir *pd = absolute ? PackedData::get_singleton()->root : current;

	for (int i = 0; i < paths.size(); i++) {
		String p = paths[i];
		if (p == ".") {
			continue;
		} else if (p == "..") {
			if (pd->parent) {
				pd = pd->parent;
			}
		} else if (pd->subdirs.has(p)) {
			pd = pd->subdirs[p];
		} else {
			return ERR_INVALID_PARAMETER;
		}
	}

	current = pd;
	return OK;
}

String DirAccessPack::get_current_dir() {
	String p = current->name;
	for (PackedData::PackedDir *pd = current->parent; pd; pd = pd->parent) {
		p = pd->name.plus_file(p);
	}
	return "res://" + p;
}

bool DirAccessPack::file_exists(String p_file) {
	return current->files.has(p_file);
}

bool DirAccessPack::dir_exists(String p_dir) {
	return current->subdirs.has(p_dir);
}

Error DirAccessPack::make_dir(String p_dir) {
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::rename(String p_from, String p_to) {
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::remove(String p_name) {
	return ERR_UNAVAILABLE;
}

uint64_t DirAccessPack::get_space_left() {
	return 0;
}

String DirAccessPack::get_filesystem_type() const {
	return "PCK";
}

DirAccessPack::DirAccessPack() {
	current = PackedData::get_singleton()->root;
}

DirAccessPack::~DirAccessPack() {
	list_dir_end();
}
