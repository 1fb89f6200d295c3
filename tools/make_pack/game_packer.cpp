#include "game_packer.h"

#include "drivers/unix/temporary_output.h"

#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/scoped_owner.h"
#include "core/shown_bytes.h"
#include "core/utf8_sequence.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Folders nest at most this deep in a game: far past any real game's tree,
// and it keeps the walk's recursion, and the descriptors it holds open (one
// a level), well inside the stack and the process's limit.
static const int GAME_DIR_DEPTH_LIMIT = 128;
// The pack's table gives each file's size as the engine's readers take it, a
// signed 32-bit number.
static const int64_t PACKED_FILE_SIZE_LIMIT = INT32_MAX;
// The executable and each file are copied through a buffer of this size.
static const int COPY_BUFFER_SIZE = 65536;
// The pack's header: magic, format version, engine major, minor and patch,
// then 16 reserved words; the file count follows.
static const int PACK_HEADER_SIZE = 4 * (5 + 16);
// An entry of the table after its path: offset, size, digest field.
static const int PACK_ENTRY_TAIL_SIZE = 8 + 8 + 16;
// Modes of the files made: a pack as any new file is, the executable as a
// program is installed.
static const mode_t PACK_FILE_MODE = 0666;
static const mode_t EXECUTABLE_FILE_MODE = 0755;

namespace {

struct FdPolicy {
	static int none() { return -1; }
	static void release(int p_fd) { close(p_fd); }
};
typedef ScopedOwner<int, FdPolicy> FdOwner;

struct DirPolicy {
	static DIR *none() { return nullptr; }
	static void release(DIR *p_dir) { closedir(p_dir); }
};
typedef ScopedOwner<DIR *, DirPolicy> DirOwner;

String system_error() {
	return String::utf8(strerror(errno));
}

// Strict UTF-8 that reads back to the same bytes: the engine names files by
// text, so a name that is not is one no res:// path can reach.
bool is_text_name(const char *p_name) {
	const uint8_t *c = (const uint8_t *)p_name;
	while (*c) {
		const int count = Utf8Sequence::continuation_count(*c);
		if (count < 0 || Utf8Sequence::is_overlong_lead(*c)) {
			return false;
		}
		for (int i = 1; i <= count; i++) {
			if (!Utf8Sequence::is_continuation(c[i])) {
				return false;
			}
		}
		const uint32_t value = Utf8Sequence::decode(c, count);
		if (Utf8Sequence::is_overlong(value, count) || !Utf8Sequence::is_scalar(value)) {
			return false;
		}
		c += count + 1;
	}
	// The decoder drops a leading byte-order mark.
	return strcmp(String::utf8(p_name).utf8().get_data(), p_name) == 0;
}

// The path the system resolves for p_name in the folder p_fd (the folder
// itself when empty), links followed; empty when it cannot.
String resolved_path(int p_fd, const String &p_name) {
	String path = "/proc/self/fd/" + itos(p_fd);
	if (!p_name.empty()) {
		path += "/" + p_name;
	}
	char resolved[PATH_MAX];
	if (!realpath(path.utf8().get_data(), resolved)) {
		return String();
	}
	return String::utf8(resolved);
}

String real_path(const String &p_path) {
	char resolved[PATH_MAX];
	if (!realpath(p_path.utf8().get_data(), resolved)) {
		return String();
	}
	return String::utf8(resolved);
}

bool write_all(int p_fd, const uint8_t *p_bytes, size_t p_length) {
	while (p_length > 0) {
		const ssize_t done = write(p_fd, p_bytes, p_length);
		if (done < 0 && errno == EINTR) {
			continue;
		}
		if (done <= 0) {
			return false;
		}
		p_bytes += done;
		p_length -= size_t(done);
	}
	return true;
}

enum CopyResult {
	COPIED,
	SOURCE_SHORT, // It ended before the length it had.
	SOURCE_UNREADABLE,
	TARGET_UNWRITABLE,
};

CopyResult copy_bytes(int p_from, int p_to, uint64_t p_length, Vector<uint8_t> &r_buffer) {
	if (r_buffer.size() < COPY_BUFFER_SIZE && r_buffer.resize(COPY_BUFFER_SIZE) != OK) {
		return SOURCE_UNREADABLE;
	}
	uint8_t *buf = r_buffer.ptrw();
	while (p_length > 0) {
		const ssize_t got = read(p_from, buf, size_t(MIN(p_length, uint64_t(COPY_BUFFER_SIZE))));
		if (got < 0 && errno == EINTR) {
			continue;
		}
		if (got < 0) {
			return SOURCE_UNREADABLE;
		}
		if (got == 0) {
			return SOURCE_SHORT;
		}
		if (!write_all(p_to, buf, size_t(got))) {
			return TARGET_UNWRITABLE;
		}
		p_length -= uint64_t(got);
	}
	return COPIED;
}

// Whether the regular file p_name in p_fd holds a pack, standalone (the magic
// first) or appended (the magic last): an earlier run's output.
bool holds_pack(int p_fd, const CharString &p_name) {
	FdOwner f(openat(p_fd, p_name.get_data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
	struct stat st;
	if (!f || fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 4) {
		return false;
	}
	uint8_t magic[4];
	if (pread(f.get(), magic, 4, 0) == 4 && decode_uint32(magic) == PACK_HEADER_MAGIC) {
		return true;
	}
	return pread(f.get(), magic, 4, st.st_size - 4) == 4 && decode_uint32(magic) == PACK_HEADER_MAGIC;
}

String changed_line(const String &p_res_path) {
	return p_res_path + ": it changed while the pack was made (it is no longer the file that was listed): nothing was written";
}

} // namespace

GamePacker::GamePacker(const String &p_game_dir, const String &p_out) :
		game_dir(p_game_dir),
		out(p_out) {
	while (game_dir.length() > 1 && game_dir.ends_with("/")) {
		game_dir = game_dir.substr(0, game_dir.length() - 1);
	}
}

GamePacker::~GamePacker() {
	if (root_fd >= 0) {
		close(root_fd);
	}
}

Error GamePacker::collect(String &r_why) {
	files.clear();
	left_out.clear();
	failed.clear();
	out_listed = String();
	out_folder_known = false;
	if (root_fd >= 0) {
		close(root_fd);
	}
	// The game folder's own path is the user's to trust; below it nothing is.
	root_fd = open(game_dir.utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (root_fd < 0) {
		r_why = game_dir + ": the folder cannot be opened (" + system_error() + ")";
		return ERR_FILE_CANT_OPEN;
	}
	root_real = resolved_path(root_fd, String());
	struct stat st;
	if (fstatat(root_fd, "project.tandu", &st, 0) != 0 || !S_ISREG(st.st_mode)) {
		r_why = game_dir + ": it holds no project.tandu, so it is not a game folder";
		return ERR_FILE_NOT_FOUND;
	}

	// OUT's folder, by identity: whatever name the walk reaches it by.
	const int slash = out.find_last("/");
	out_name = slash < 0 ? out : out.substr(slash + 1, out.length());
	const String out_folder = slash < 0 ? String(".") : (slash == 0 ? String("/") : out.substr(0, slash));
	struct stat folder;
	if (stat(out_folder.utf8().get_data(), &folder) == 0) {
		out_folder_known = true;
		out_folder_device = folder.st_dev;
		out_folder_inode = folder.st_ino;
	}

	const Error err = _collect_dir(root_fd, String(), 0, r_why);
	if (err != OK) {
		return err;
	}
	if (!out_listed.empty()) {
		r_why = out + ": the output would replace " + out_listed + ", a file of the game";
		return ERR_ALREADY_IN_USE;
	}
	return OK;
}

Error GamePacker::_collect_dir(int p_fd, const String &p_relative, int p_depth, String &r_why) {
	const String shown_dir = p_relative.empty() ? String("res://") : "res://" + p_relative + "/";
	struct stat here;
	const bool out_here = out_folder_known && fstat(p_fd, &here) == 0 && here.st_dev == out_folder_device && here.st_ino == out_folder_inode;

	struct Entry {
		String name; // Shown escaped when it is not text.
		bool text = true;
		bool operator<(const Entry &p_other) const { return name < p_other.name; }
	};
	Vector<Entry> entries;
	{
		const int copy = dup(p_fd);
		DirOwner dir(copy >= 0 ? fdopendir(copy) : nullptr);
		if (!dir) {
			if (copy >= 0) {
				close(copy);
			}
			r_why = shown_dir + ": the folder cannot be read (" + system_error() + ")";
			return ERR_FILE_CANT_READ;
		}
		for (struct dirent *e = readdir(dir.get()); e; e = readdir(dir.get())) {
			const char *name = e->d_name;
			// Hidden entries are a checkout's or an editor's, not the game's;
			// .import/ at the top holds the imported forms the game loads.
			if (name[0] == '.' && !(p_relative.empty() && strcmp(name, ".import") == 0)) {
				continue;
			}
			Entry entry;
			entry.text = is_text_name(name);
			entry.name = entry.text ? String::utf8(name) : shown_bytes(name);
			entries.push_back(entry);
		}
	}
	entries.sort();

	for (int i = 0; i < entries.size(); i++) {
		const Entry &entry = entries[i];
		const String relative = p_relative.empty() ? entry.name : p_relative + "/" + entry.name;
		const String res_path = "res://" + relative;
		if (!entry.text) {
			failed.push_back(res_path + ": the name is not UTF-8 text, so no res:// path names it: rename it");
			continue;
		}
		const CharString name = entry.name.utf8();
		struct stat st;
		if (fstatat(p_fd, name.get_data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
			continue; // Gone since the folder was read.
		}
		if (out_here && entry.name == out_name && S_ISREG(st.st_mode) && holds_pack(p_fd, name)) {
			continue; // An earlier run's output, which this one replaces.
		}
		if (S_ISDIR(st.st_mode)) {
			if (p_depth + 1 > GAME_DIR_DEPTH_LIMIT) {
				r_why = res_path + ": folders nest deeper than " + itos(GAME_DIR_DEPTH_LIMIT) + " levels";
				return ERR_FILE_CORRUPT;
			}
			FdOwner sub(openat(p_fd, name.get_data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
			if (!sub) {
				r_why = res_path + ": the folder cannot be opened (" + system_error() + ")";
				return ERR_FILE_CANT_OPEN;
			}
			const Error err = _collect_dir(sub.get(), relative, p_depth + 1, r_why);
			if (err != OK) {
				return err;
			}
			continue;
		}
		PackedFile file;
		file.res_path = res_path;
		file.source = game_dir + "/" + relative;
		file.stored = relative;
		if (S_ISLNK(st.st_mode)) {
			struct stat target;
			if (fstatat(p_fd, name.get_data(), &target, 0) == 0 && S_ISDIR(target.st_mode)) {
				left_out.push_back(relative + ": a link to a folder");
				continue;
			}
			const String real = resolved_path(p_fd, entry.name);
			if (real.empty() || root_real.empty() || !real.begins_with(root_real + "/")) {
				left_out.push_back(relative + ": a link that leads out of the game folder");
				continue;
			}
			// The bytes are read from the file it leads to, reached from the
			// game folder through no link.
			file.stored = real.substr(root_real.length() + 1, real.length());
			CharString last;
			FdOwner folder(_open_stored_folder(file.stored, last));
			if (!folder || fstatat(folder.get(), last.get_data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
				failed.push_back(res_path + ": the file it links to cannot be opened (" + system_error() + ")");
				continue;
			}
		}
		if (!S_ISREG(st.st_mode)) {
			failed.push_back(res_path + ": not a file");
			continue;
		}
		if (entry.name.get_extension().to_lower() == "pck") {
			continue; // A pack made earlier, not a file of the game.
		}
		if (st.st_size > PACKED_FILE_SIZE_LIMIT) {
			failed.push_back(res_path + ": a pack holds files under 2 GiB");
			continue;
		}
		if (out_here && entry.name == out_name) {
			out_listed = res_path;
		}
		file.device = st.st_dev;
		file.inode = st.st_ino;
		files.push_back(file);
	}
	return OK;
}

int GamePacker::_open_stored_folder(const String &p_stored, CharString &r_name) const {
	const Vector<String> parts = p_stored.split("/");
	if (parts.empty()) {
		return -1;
	}
	FdOwner folder(dup(root_fd));
	for (int i = 0; folder && i + 1 < parts.size(); i++) {
		folder.reset(openat(folder.get(), parts[i].utf8().get_data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
	}
	r_name = parts[parts.size() - 1].utf8();
	return folder.release();
}

Error GamePacker::write_pack(String &r_why) const {
	return _write(String(), r_why);
}

Error GamePacker::write_executable(const String &p_executable, String &r_why) const {
	const String executable = real_path(p_executable);
	if (executable.empty()) {
		r_why = p_executable + ": no executable there";
		return ERR_FILE_NOT_FOUND;
	}
	if (executable == real_path(out)) {
		r_why = out + ": the output would overwrite the executable";
		return ERR_INVALID_PARAMETER;
	}
	return _write(p_executable, r_why);
}

Error GamePacker::_copy_file(const PackedFile &p_file, int p_to, uint64_t &r_size, String &r_why) const {
	// Checked before the open too, so that nothing but the file listed is
	// opened: opening a device can act on it, a pipe can block.
	CharString name;
	FdOwner folder(_open_stored_folder(p_file.stored, name));
	struct stat st;
	const bool listed = folder && fstatat(folder.get(), name.get_data(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_dev == p_file.device && st.st_ino == p_file.inode;
	FdOwner from(listed ? openat(folder.get(), name.get_data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1);
	if (!from || fstat(from.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != p_file.device || st.st_ino != p_file.inode) {
		r_why = changed_line(p_file.res_path);
		return ERR_FILE_CANT_OPEN;
	}
	if (st.st_size > PACKED_FILE_SIZE_LIMIT) {
		r_why = p_file.res_path + ": a pack holds files under 2 GiB";
		return ERR_PARAMETER_RANGE_ERROR;
	}
	Vector<uint8_t> buffer;
	switch (copy_bytes(from.get(), p_to, uint64_t(st.st_size), buffer)) {
		case COPIED:
			r_size = uint64_t(st.st_size);
			return OK;
		case SOURCE_SHORT:
			r_why = changed_line(p_file.res_path);
			return ERR_FILE_CANT_READ;
		case SOURCE_UNREADABLE:
			r_why = p_file.res_path + ": it cannot be read (" + system_error() + ")";
			return ERR_FILE_CANT_READ;
		case TARGET_UNWRITABLE:
			break;
	}
	r_why = out + ": it cannot be written (" + system_error() + ")";
	return ERR_FILE_CANT_WRITE;
}

// The pack: header, the table (per file its path, offset, size and a zero
// digest field), then each file's bytes in table order. In the appended form
// the executable's bytes come first, every offset counts from the start of
// the whole file, and the pack's length and the magic close the file, by
// which the run-time finds the pack at its end.
Error GamePacker::_write(const String &p_executable, String &r_why) const {
	TemporaryOutput output;
	if (output.create(out, r_why) != OK) {
		return ERR_CANT_CREATE;
	}
	const int to = output.get_fd();
	const String unwritable = out + ": it cannot be written (";

	uint64_t base = 0;
	if (!p_executable.empty()) {
		FdOwner exe(open(p_executable.utf8().get_data(), O_RDONLY | O_CLOEXEC));
		struct stat st;
		if (!exe || fstat(exe.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
			r_why = p_executable + ": no executable there";
			return ERR_FILE_NOT_FOUND;
		}
		Vector<uint8_t> buffer;
		const CopyResult copied = copy_bytes(exe.get(), to, uint64_t(st.st_size), buffer);
		if (copied == TARGET_UNWRITABLE) {
			r_why = unwritable + system_error() + ")";
			return ERR_FILE_CANT_WRITE;
		}
		if (copied != COPIED) {
			r_why = p_executable + ": it cannot be read whole";
			return ERR_FILE_CANT_READ;
		}
		base = uint64_t(st.st_size);
	}

	Vector<uint8_t> head;
	Vector<int> fields; // Where each entry's offset lies in head.
	uint64_t head_size = PACK_HEADER_SIZE + 4;
	for (int i = 0; i < files.size(); i++) {
		head_size += 4 + files[i].res_path.utf8().length() + PACK_ENTRY_TAIL_SIZE;
	}
	if (head_size > uint64_t(INT32_MAX) || head.resize(int(head_size)) != OK || fields.resize(files.size()) != OK) {
		r_why = out + ": the pack's table does not fit in memory";
		return ERR_OUT_OF_MEMORY;
	}
	uint8_t *h = head.ptrw();
	memset(h, 0, head.size());
	encode_uint32(PACK_HEADER_MAGIC, h);
	encode_uint32(PACK_FORMAT_VERSION, h + 4);
	encode_uint32(PACK_ENGINE_MAJOR, h + 8);
	encode_uint32(PACK_ENGINE_MINOR, h + 12);
	encode_uint32(PACK_ENGINE_PATCH, h + 16);
	encode_uint32(uint32_t(files.size()), h + PACK_HEADER_SIZE);
	int at = PACK_HEADER_SIZE + 4;
	for (int i = 0; i < files.size(); i++) {
		const CharString path = files[i].res_path.utf8();
		encode_uint32(uint32_t(path.length()), h + at);
		memcpy(h + at + 4, path.get_data(), path.length());
		at += 4 + path.length();
		fields.set(i, at);
		at += PACK_ENTRY_TAIL_SIZE;
	}
	if (!write_all(to, h, head.size())) {
		r_why = unwritable + system_error() + ")";
		return ERR_FILE_CANT_WRITE;
	}

	uint64_t position = head.size(); // From the start of the pack.
	for (int i = 0; i < files.size(); i++) {
		uint64_t size = 0;
		const Error err = _copy_file(files[i], to, size, r_why);
		if (err != OK) {
			return err;
		}
		encode_uint64(base + position, h + fields[i]);
		encode_uint64(size, h + fields[i] + 8);
		position += size;
	}
	// The table again, now that the offsets and sizes are known.
	if (pwrite(to, h, head.size(), off_t(base)) != ssize_t(head.size())) {
		r_why = unwritable + system_error() + ")";
		return ERR_FILE_CANT_WRITE;
	}
	mode_t mode = EXECUTABLE_FILE_MODE;
	if (p_executable.empty()) {
		const mode_t mask = umask(0);
		umask(mask);
		mode = PACK_FILE_MODE & ~mask;
	} else {
		uint8_t tail[12];
		encode_uint64(position, tail);
		encode_uint32(PACK_HEADER_MAGIC, tail + 8);
		if (!write_all(to, tail, sizeof(tail))) {
			r_why = unwritable + system_error() + ")";
			return ERR_FILE_CANT_WRITE;
		}
	}
	return output.commit(mode, r_why);
}
