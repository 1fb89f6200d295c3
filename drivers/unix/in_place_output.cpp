#include "drivers/unix/in_place_output.h"

#include "core/io/marshalls.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/vector.h"
#include "drivers/unix/temporary_output.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Bytes moved by each read and write of a copy: big enough that a save of a
// few pages goes over in one write, small enough to be no burden.
static const int IN_PLACE_COPY_CHUNK = 1024 * 1024;

// The keep folder in the user data folder: hidden, so that a folder walk
// that skips hidden entries (the game packer's) passes it by.
static const char *const KEEP_FOLDER_NAME = ".unfinished saves";
// The keep folder of this user's in the system's temporary folder, with the
// user's number after it.
static const char *const TEMPORARY_KEEP_FOLDER_PREFIX = "tandu-unfinished-saves-";

// A record: its header, the old bytes, then the closing mark that says the
// old bytes are all there. Numbers are little-endian.
static const char RECORD_MAGIC[8] = { 'T', 'U', 'I', 'P', 'K', 'E', 'E', 'P' };
static const char RECORD_CLOSING_MARK[8] = { 'T', 'U', 'I', 'P', 'W', 'H', 'O', 'L' };
static const uint32_t RECORD_VERSION = 2;
enum RecordField {
	// The file it was made for: its file system and inode (see the name).
	RECORD_FILE_SYSTEM,
	RECORD_INODE,
	RECORD_OLD_LENGTH,
	RECORD_NEW_LENGTH,
	RECORD_FIELDS,
};
// The save's own random token follows the fields: the target's mark names
// it, so that only the save that marked the file puts its bytes back.
static const int RECORD_TOKEN_BYTES = 16;
static const int RECORD_TOKEN_AT = 8 + 4 + 4 + 8 * RECORD_FIELDS;
static const int RECORD_HEADER_BYTES = RECORD_TOKEN_AT + RECORD_TOKEN_BYTES;
// The room a record's name takes, its end included.
static const int RECORD_NAME_BYTES = 48;

// The mark a target bears while its bytes are neither save: an extended
// attribute holding the save's token and its record's name. The file keeps
// it under any device number and through any folder, and a file that took
// the inode of one since removed does not bear it.
static const char *const MARK_ATTRIBUTE = "user.tandu.unfinished-save";

// Copy-on-write file systems the headers do not name.
static const uint64_t ZFS_SUPER_MAGIC = 0x2fc12fc1;
static const uint64_t BCACHEFS_SUPER_MAGIC = 0xca451a4e;
// Room a copy-on-write disk needs beyond the new bytes, for its own records
// of the new blocks: a sixteenth, and a MiB for a small save.
static int64_t _copy_on_write_spare(int64_t p_new_length) {
	return p_new_length / 16 + 1024 * 1024;
}

static std::atomic<int> in_place_features_used(InPlaceOutput::FEATURE_ALL);
static std::atomic<InPlaceOutput::StepObserver> in_place_step_observer(nullptr);
static std::mutex keep_folder_mutex;
static String keep_folder_override;

static String _in_place_system_error() {
	return String::utf8(strerror(errno));
}

static void _in_place_reached(InPlaceOutput::Step p_step) {
	const InPlaceOutput::StepObserver observer = in_place_step_observer.load();
	if (observer) {
		observer(p_step);
	}
}

void InPlaceOutput::set_features_used(int p_features) {
	in_place_features_used.store(p_features);
}

void InPlaceOutput::set_step_observer(StepObserver p_observer) {
	in_place_step_observer.store(p_observer);
}



// The keep folders of the user data folder p_os names and of the system's
// temporary folder, as the header says.
static Vector<String> _work_out_keep_folders(const OS *p_os) {
	Vector<String> folders;
	const String user = p_os ? p_os->get_user_data_dir() : String();
	if (!user.empty()) {
		folders.push_back(user.plus_file(KEEP_FOLDER_NAME));
	}
	const char *temporary = getenv("TMPDIR");
	const String system = String::utf8(temporary && temporary[0] == '/' ? temporary : "/tmp");
	folders.push_back(system.plus_file(TEMPORARY_KEEP_FOLDER_PREFIX + itos(int64_t(geteuid()))));
	return folders;
}

// The keep folders as last worked out, and what they were worked out from:
// every open looks in them, and the user data folder takes the settings'
// look-ups to find.
static Vector<String> keep_folders_found;
static Vector<CharString> keep_folders_found_bytes;
static const OS *keep_folders_os = nullptr;
static const ProjectSettings *keep_folders_settings = nullptr;
static uint32_t keep_folders_settings_changes = 0;
// The temporary one is named for the user: a process that changes its user
// (a child of a test, a launcher dropping root) works them out anew.
static uid_t keep_folders_user = 0;

void InPlaceOutput::set_keep_folder(const String &p_folder) {
	std::lock_guard<std::mutex> hold(keep_folder_mutex);
	keep_folder_override = p_folder;
	keep_folders_found.clear(); // The others are worked out again.
}

// The keep folders, in the order they are tried, and their paths in the
// system's bytes when r_bytes is given.
static Vector<String> _keep_folders(Vector<CharString> *r_bytes = nullptr) {
	std::lock_guard<std::mutex> hold(keep_folder_mutex);
	if (!keep_folder_override.empty()) {
		Vector<String> folders;
		folders.push_back(keep_folder_override);
		if (r_bytes) {
			r_bytes->clear();
			r_bytes->push_back(keep_folder_override.utf8());
		}
		return folders;
	}
	const OS *os = OS::get_singleton();
	const ProjectSettings *settings = ProjectSettings::get_singleton();
	const uint32_t changes = settings ? settings->get_changes() : 0;
	const uid_t user = geteuid();
	if (keep_folders_found.empty() || os != keep_folders_os || settings != keep_folders_settings || changes != keep_folders_settings_changes || user != keep_folders_user) {
		keep_folders_found = _work_out_keep_folders(os);
		keep_folders_found_bytes.clear();
		for (int i = 0; i < keep_folders_found.size(); i++) {
			keep_folders_found_bytes.push_back(keep_folders_found[i].utf8());
		}
		keep_folders_os = os;
		keep_folders_settings = settings;
		keep_folders_settings_changes = changes;
		keep_folders_user = user;
	}
	if (r_bytes) {
		*r_bytes = keep_folders_found_bytes;
	}
	return keep_folders_found;
}
// The keep folder p_folder opened, made first when p_make: this user's
// alone, so that no one else can plant a record or read one. -1 otherwise.
static int _open_keep_folder(const String &p_folder, bool p_make) {
	const CharString path = p_folder.utf8();
	if (p_make && mkdir(path.get_data(), 0700) != 0 && errno != EEXIST) {
		return -1;
	}
	const int fd = open(path.get_data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	struct stat st;
	if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0)) {
		close(fd);
		errno = EACCES;
		return -1;
	}
	return fd;
}

// The file system's own number where it keeps one (its volume's id, which
// stays when the drive comes back on another device), kind 'f'; else the
// device's, kind 'd'.
static uint64_t _file_system_of(const struct statfs &p_fs, const struct stat &p_target, char &r_kind) {
	uint32_t halves[2];
	static_assert(sizeof(halves) == sizeof(p_fs.f_fsid), "two words");
	memcpy(halves, &p_fs.f_fsid, sizeof(halves));
	const uint64_t id = uint64_t(halves[0]) | (uint64_t(halves[1]) << 32);
	r_kind = id != 0 ? 'f' : 'd';
	return id != 0 ? id : uint64_t(p_target.st_dev);
}

// A record's name in the system's bytes: the target's file system and
// inode in hex. One save of a file at a time takes it.
static void _record_name_bytes(char p_kind, uint64_t p_file_system, uint64_t p_inode, char (&r_name)[RECORD_NAME_BYTES]) {
	snprintf(r_name, sizeof(r_name), "%c%llx-%llx", p_kind, (unsigned long long)p_file_system, (unsigned long long)p_inode);
}

// Whether p_name could be a record's name (and so goes nowhere outside a
// keep folder).
static bool _is_record_name(const char *p_name, size_t p_length) {
	if (p_length < 4 || p_length >= size_t(RECORD_NAME_BYTES) || (p_name[0] != 'f' && p_name[0] != 'd')) {
		return false;
	}
	for (size_t i = 1; i < p_length; i++) {
		const char c = p_name[i];
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) {
			return false;
		}
	}
	return true;
}

// A target's mark, read from p_path (or p_fd when it is not -1): 1 with
// its token and record name, 0 when it bears none (or its file system
// keeps none), -1 when it bears one that names no record.
static int _read_mark(const char *p_path, int p_fd, uint8_t (&r_token)[RECORD_TOKEN_BYTES], char (&r_name)[RECORD_NAME_BYTES]) {
	char value[RECORD_TOKEN_BYTES + RECORD_NAME_BYTES];
	const ssize_t length = p_fd >= 0 ? fgetxattr(p_fd, MARK_ATTRIBUTE, value, sizeof(value)) : getxattr(p_path, MARK_ATTRIBUTE, value, sizeof(value));
	if (length < 0) {
		return errno == ERANGE ? -1 : 0;
	}
	if (length <= RECORD_TOKEN_BYTES || !_is_record_name(value + RECORD_TOKEN_BYTES, size_t(length - RECORD_TOKEN_BYTES))) {
		return -1;
	}
	memcpy(r_token, value, RECORD_TOKEN_BYTES);
	memcpy(r_name, value + RECORD_TOKEN_BYTES, size_t(length - RECORD_TOKEN_BYTES));
	r_name[length - RECORD_TOKEN_BYTES] = '\0';
	return 1;
}

static bool _in_place_write_all(int p_fd, const void *p_bytes, int64_t p_length, int64_t p_at) {
	const uint8_t *bytes = static_cast<const uint8_t *>(p_bytes);
	for (int64_t put = 0; put < p_length;) {
		const ssize_t wrote = pwrite(p_fd, bytes + put, size_t(p_length - put), off_t(p_at + put));
		if (wrote < 0 && errno == EINTR) {
			continue;
		}
		if (wrote <= 0) {
			if (wrote == 0) {
				errno = ENOSPC;
			}
			return false;
		}
		put += wrote;
	}
	return true;
}

static bool _in_place_read_all(int p_fd, void *r_bytes, int64_t p_length, int64_t p_at) {
	uint8_t *bytes = static_cast<uint8_t *>(r_bytes);
	for (int64_t got = 0; got < p_length;) {
		const ssize_t read_now = pread(p_fd, bytes + got, size_t(p_length - got), off_t(p_at + got));
		if (read_now < 0 && errno == EINTR) {
			continue;
		}
		if (read_now <= 0) {
			if (read_now == 0) {
				errno = EIO; // Shorter than it was measured: changed under us.
			}
			return false;
		}
		got += read_now;
	}
	return true;
}

// Copies p_length bytes from p_from at p_from_at to p_to at p_to_at through
// r_buffer (IN_PLACE_COPY_CHUNK bytes); p_each_piece, when given, after each
// piece. False with errno as the failed step left it.
static bool _copy_between(int p_from, int64_t p_from_at, int p_to, int64_t p_to_at, int64_t p_length, uint8_t *r_buffer, void (*p_each_piece)()) {
	for (int64_t done = 0; done < p_length;) {
		const int64_t piece = std::min<int64_t>(p_length - done, IN_PLACE_COPY_CHUNK);
		if (!_in_place_read_all(p_from, r_buffer, piece, p_from_at + done) || !_in_place_write_all(p_to, r_buffer, piece, p_to_at + done)) {
			return false;
		}
		done += piece;
		if (p_each_piece) {
			p_each_piece();
		}
	}
	return true;
}

static void _copied_a_piece() {
	_in_place_reached(InPlaceOutput::STEP_COPYING);
}

static void _kept_a_piece() {
	_in_place_reached(InPlaceOutput::STEP_KEEPING);
}

// Puts the old bytes of the record open at p_record (p_old_length of them)
// back over p_target and syncs it. Only the pieces that differ are written:
// on a copy-on-write disk that the copy filled, each written block needs a
// new one, and the room there is what the blocks the copy replaced free
// once the system commits them (a sync, then one more try).
static bool _put_back(int p_record, int p_target, int64_t p_old_length) {
	Vector<uint8_t> old_piece;
	Vector<uint8_t> now_piece;
	if (old_piece.resize(IN_PLACE_COPY_CHUNK) != OK || now_piece.resize(IN_PLACE_COPY_CHUNK) != OK) {
		errno = ENOMEM;
		return false;
	}
	struct stat st;
	for (int attempt = 0; attempt < 2; attempt++) {
		if (attempt > 0) {
			syncfs(p_target);
		}
		bool back = fstat(p_target, &st) == 0;
		for (int64_t at = 0; back && at < p_old_length;) {
			const int64_t piece = std::min<int64_t>(p_old_length - at, IN_PLACE_COPY_CHUNK);
			back = _in_place_read_all(p_record, old_piece.ptrw(), piece, RECORD_HEADER_BYTES + at);
			const bool same = back && at + piece <= int64_t(st.st_size) && _in_place_read_all(p_target, now_piece.ptrw(), piece, at) && memcmp(old_piece.ptr(), now_piece.ptr(), size_t(piece)) == 0;
			back = back && (same || _in_place_write_all(p_target, old_piece.ptr(), piece, at));
			at += piece;
		}
		if (back && ftruncate(p_target, off_t(p_old_length)) == 0 && fsync(p_target) == 0) {
			return true;
		}
	}
	return false;
}

// Whether every byte written over the file open at p_fd takes a new block
// (a copy-on-write file system), so that room for the whole new save must
// be free whatever the old one holds.
static bool _writes_anew(int p_fd) {
	if ((in_place_features_used.load() & InPlaceOutput::FEATURE_COPY_ON_WRITE_KNOWN) == 0) {
		return false;
	}
	struct statfs fs;
	if (fstatfs(p_fd, &fs) != 0) {
		return false;
	}
	if (fs.f_type == BTRFS_SUPER_MAGIC) {
		int flags = 0;
		return !(ioctl(p_fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_NOCOW_FL) != 0);
	}
	return uint64_t(fs.f_type) == ZFS_SUPER_MAGIC || uint64_t(fs.f_type) == BCACHEFS_SUPER_MAGIC;
}

// The name of a record of the file p_target on the file system p_fs.
static void _record_name_of(const struct statfs &p_fs, const struct stat &p_target, char (&r_name)[RECORD_NAME_BYTES]) {
	char kind = 'd';
	const uint64_t file_system = _file_system_of(p_fs, p_target, kind);
	_record_name_bytes(kind, file_system, uint64_t(p_target.st_ino), r_name);
}

String InPlaceOutput::record_name(const String &p_path) {
	struct stat st;
	struct statfs fs;
	const CharString path = p_path.utf8();
	if (stat(path.get_data(), &st) != 0 || statfs(path.get_data(), &fs) != 0) {
		return String();
	}
	char name[RECORD_NAME_BYTES];
	_record_name_of(fs, st, name);
	return String::utf8(name);
}

InPlaceOutput::~InPlaceOutput() {
	_drop_record();
	if (scratch_fd >= 0) {
		close(scratch_fd);
	}
	if (target_fd >= 0) {
		close(target_fd);
	}
}

Error InPlaceOutput::create(int p_target_fd, String &r_why) {
	target_fd = p_target_fd;
	const Vector<String> folders = _keep_folders();
	int failed_errno = 0;
	for (int i = 0; i < folders.size() && scratch_fd < 0; i++) {
		const int folder_fd = _open_keep_folder(folders[i], true);
		if (folder_fd < 0) {
			failed_errno = errno;
			continue;
		}
		// Unnamed from the start where the system allows, and never left
		// behind: the new bytes matter only once they are whole.
		TemporaryOutput made;
		String why;
		if (made.create_in(folder_fd, folders[i].plus_file("new bytes"), why, 0600, true) == OK) {
			scratch_fd = made.take_unnamed();
		}
		failed_errno = errno;
	}
	if (scratch_fd < 0) {
		errno = failed_errno;
		r_why = "no folder of the game's takes the new bytes (" + _in_place_system_error() + ")";
		return ERR_FILE_CANT_OPEN;
	}
	return OK;
}

void InPlaceOutput::_drop_record() {
	if (record_fd < 0) {
		return;
	}
	// Removed while still locked: once the lock goes, another run may take
	// the record for a dead save's. The folder is synced: a record that a
	// power cut brought back would put the old bytes back over a save that
	// returned.
	unlinkat(record_folder_fd, record_path.get_file().utf8().get_data(), 0);
	fsync(record_folder_fd);
	close(record_fd);
	close(record_folder_fd);
	record_fd = -1;
	record_folder_fd = -1;
}

Error InPlaceOutput::_keep_old_bytes(const struct stat &p_target, int64_t p_new_length, String &r_why) {
	const int64_t old_length = int64_t(p_target.st_size);
	uint8_t header[RECORD_HEADER_BYTES];
	memcpy(header, RECORD_MAGIC, 8);
	encode_uint32(RECORD_VERSION, header + 8);
	encode_uint32(0, header + 12);
	struct statfs fs;
	if (fstatfs(target_fd, &fs) != 0 || getrandom(token, sizeof(token), 0) != ssize_t(sizeof(token))) {
		r_why = "the file's disk cannot be told (" + _in_place_system_error() + ")";
		return ERR_FILE_CANT_WRITE;
	}
	char kind = 'd';
	uint64_t fields[RECORD_FIELDS];
	fields[RECORD_FILE_SYSTEM] = _file_system_of(fs, p_target, kind);
	fields[RECORD_INODE] = uint64_t(p_target.st_ino);
	fields[RECORD_OLD_LENGTH] = uint64_t(old_length);
	fields[RECORD_NEW_LENGTH] = uint64_t(p_new_length);
	for (int i = 0; i < RECORD_FIELDS; i++) {
		encode_uint64(fields[i], header + 16 + 8 * i);
	}
	memcpy(header + RECORD_TOKEN_AT, token, sizeof(token));

	char name_bytes[RECORD_NAME_BYTES];
	_record_name_bytes(kind, fields[RECORD_FILE_SYSTEM], fields[RECORD_INODE], name_bytes);
	record_name_bytes = String::utf8(name_bytes).utf8();
	const String name = String::utf8(name_bytes);
	const CharString name_utf8 = name.utf8();
	const Vector<String> folders = _keep_folders();
	String failure = "no keep folder";
	for (int i = 0; i < folders.size(); i++) {
		const int folder_fd = _open_keep_folder(folders[i], true);
		if (folder_fd < 0) {
			failure = _in_place_system_error();
			continue;
		}
		const int fd = openat(folder_fd, name_utf8.get_data(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd < 0) {
			const bool taken = errno == EEXIST;
			failure = _in_place_system_error();
			close(folder_fd);
			if (taken) {
				// Its next open deals with it: a live save's, or a cut one's
				// that could not be put back.
				r_why = "another save of it is under way, or one cut short is kept in " + folders[i].plus_file(name);
				return ERR_FILE_CANT_WRITE;
			}
			continue;
		}
		record_fd = fd;
		record_folder_fd = folder_fd;
		record_path = folders[i].plus_file(name);
		// Another run's open that found the record before the lock took it
		// for a dead save's and removed it: then it is no longer named.
		struct stat made;
		struct stat named;
		const bool kept = flock(fd, LOCK_EX | LOCK_NB) == 0 && _in_place_write_all(fd, header, RECORD_HEADER_BYTES, 0) &&
				_copy_between(target_fd, 0, fd, RECORD_HEADER_BYTES, old_length, buffer.ptrw(), _kept_a_piece) &&
				_in_place_write_all(fd, RECORD_CLOSING_MARK, 8, RECORD_HEADER_BYTES + old_length) && fsync(fd) == 0 && fsync(folder_fd) == 0 &&
				fstat(fd, &made) == 0 && fstatat(folder_fd, name_utf8.get_data(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
				made.st_ino == named.st_ino && made.st_dev == named.st_dev;
		if (kept) {
			return OK;
		}
		failure = _in_place_system_error();
		_drop_record();
	}
	r_why = "no room to keep the old bytes until the new ones are in (" + failure + ")";
	return ERR_FILE_CANT_WRITE;
}

bool InPlaceOutput::_copy(int64_t p_from, int64_t p_to) {
	return _copy_between(scratch_fd, p_from, target_fd, p_from, p_to - p_from, buffer.ptrw(), _copied_a_piece);
}

Error InPlaceOutput::_reserve(int64_t p_old_length, int64_t p_new_length, int64_t &r_copy_to, String &r_why) {
	r_copy_to = p_new_length;
	if (p_new_length == 0) {
		return OK;
	}
	// The size is kept: until the copy, the target reads as the old file.
	// Holes of a sparse old file are filled as well.
	if ((in_place_features_used.load() & FEATURE_RESERVE) != 0) {
		if (fallocate(target_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(p_new_length)) == 0) {
			return OK;
		}
		if (errno != EOPNOTSUPP && errno != ENOSYS) {
			r_why = "no room for " + itos(p_new_length) + " bytes (" + _in_place_system_error() + ")";
			// What the reservation took past the end goes back.
			(void)!ftruncate(target_fd, off_t(p_old_length));
			return ERR_FILE_CANT_WRITE;
		}
	}
	if (p_new_length <= p_old_length) {
		return OK;
	}
	// No reservation on this file system: the part past the old end is
	// written first, where it costs none of the old bytes.
	if (!_copy(p_old_length, p_new_length)) {
		r_why = "no room for " + itos(p_new_length) + " bytes (" + _in_place_system_error() + ")";
		(void)!ftruncate(target_fd, off_t(p_old_length));
		return ERR_FILE_CANT_WRITE;
	}
	r_copy_to = p_old_length;
	return OK;
}

Error InPlaceOutput::_mark_target(String &r_why) {
	char value[RECORD_TOKEN_BYTES + RECORD_NAME_BYTES];
	const size_t name_length = size_t(record_name_bytes.length());
	memcpy(value, token, RECORD_TOKEN_BYTES);
	memcpy(value + RECORD_TOKEN_BYTES, record_name_bytes.get_data(), name_length);
	if (fsetxattr(target_fd, MARK_ATTRIBUTE, value, RECORD_TOKEN_BYTES + name_length, 0) != 0) {
		if (errno == ENOTSUP) {
			r_why = "its file system keeps no extended attributes, and so no mark that tells an open the file is half saved";
		} else {
			r_why = "the file cannot be marked as half saved (" + _in_place_system_error() + ")";
		}
		return ERR_FILE_CANT_WRITE;
	}
	// On the disk before the first new byte: after a power cut, the file
	// bears the mark whenever it is a mix.
	if (fsync(target_fd) != 0) {
		r_why = "the file's mark cannot be synced (" + _in_place_system_error() + ")";
		_unmark_target();
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

bool InPlaceOutput::_unmark_target() {
	if (fremovexattr(target_fd, MARK_ATTRIBUTE) != 0 && errno != ENODATA) {
		return false;
	}
	// Off on the disk before the record goes, which it would otherwise
	// name, missing.
	return fsync(target_fd) == 0;
}

Error InPlaceOutput::_end_unchanged(Error p_error, String &r_why) {
	if (_unmark_target()) {
		_drop_record();
		return p_error;
	}
	// Kept, unlocked, for the file's next open, which finds the mark.
	r_why += "; the file's mark could not be taken off (" + _in_place_system_error() + "): its next open does it";
	_let_record_go();
	return p_error;
}

void InPlaceOutput::_let_record_go() {
	close(record_fd);
	close(record_folder_fd);
	record_fd = -1;
	record_folder_fd = -1;
}

Error InPlaceOutput::commit(String &r_why) {
	struct stat scratch;
	struct stat target;
	if (fstat(scratch_fd, &scratch) != 0 || fstat(target_fd, &target) != 0) {
		r_why = "the new bytes cannot be measured (" + _in_place_system_error() + ")";
		return ERR_FILE_CANT_WRITE;
	}
	const int64_t new_length = int64_t(scratch.st_size);
	const int64_t old_length = int64_t(target.st_size);
	if (buffer.resize(IN_PLACE_COPY_CHUNK) != OK) {
		r_why = "no memory to copy the new bytes";
		return ERR_FILE_CANT_WRITE;
	}
	const Error kept = _keep_old_bytes(target, new_length, r_why);
	if (kept != OK) {
		return kept;
	}
	// There a full disk shows only part way through the copy: refused
	// before, where the room is not free (the kept bytes have taken theirs).
	struct statfs fs;
	if (_writes_anew(target_fd) && fstatfs(target_fd, &fs) == 0 && int64_t(fs.f_bavail) * int64_t(fs.f_bsize) < new_length + _copy_on_write_spare(new_length)) {
		r_why = "no room for " + itos(new_length) + " bytes (a copy-on-write disk writes every one anew, and has " + itos(int64_t(fs.f_bavail) * int64_t(fs.f_bsize)) + " free)";
		_drop_record();
		return ERR_FILE_CANT_WRITE;
	}
	_in_place_reached(STEP_KEPT);
	const Error marked = _mark_target(r_why);
	if (marked != OK) {
		_drop_record();
		return marked;
	}
	_in_place_reached(STEP_MARKED);
	int64_t copy_to = 0;
	const Error reserved = _reserve(old_length, new_length, copy_to, r_why);
	if (reserved != OK) {
		return _end_unchanged(reserved, r_why);
	}
	if (_copy(0, copy_to) && (old_length <= new_length || ftruncate(target_fd, off_t(new_length)) == 0) && fsync(target_fd) == 0) {
		_in_place_reached(STEP_COPIED);
		if (_unmark_target()) {
			_drop_record();
			return OK;
		}
		// Marked still, the file is taken for a mix: its next open puts
		// the old bytes back.
		r_why = "the new bytes are in, but the file's mark cannot be taken off (" + _in_place_system_error() + "): its next open puts the old ones back";
		_let_record_go();
		return ERR_FILE_CANT_WRITE;
	}
	const String failure = _in_place_system_error();
	if (_put_back(record_fd, target_fd, old_length)) {
		r_why = "the copy over the old file failed (" + failure + "); the old bytes are back";
		return _end_unchanged(ERR_FILE_CANT_WRITE, r_why);
	}
	// Kept, unlocked, for the file's next open to put back.
	r_why = "the copy over the old file failed (" + failure + ") and its old bytes could not be put back yet: they are kept in " + record_path + " and go back at the file's next open";
	_let_record_go();
	return ERR_FILE_CORRUPT;
}

// Whether the record open at p_fd (p_record its measure) is whole and the
// one of the save whose token p_token is: r_old_length then.
static bool _record_fits(int p_fd, const struct stat &p_record, const uint8_t (&p_token)[RECORD_TOKEN_BYTES], int64_t &r_old_length) {
	uint8_t header[RECORD_HEADER_BYTES];
	if (!_in_place_read_all(p_fd, header, RECORD_HEADER_BYTES, 0) || memcmp(header, RECORD_MAGIC, 8) != 0 || header[8] != RECORD_VERSION ||
			memcmp(header + RECORD_TOKEN_AT, p_token, RECORD_TOKEN_BYTES) != 0) {
		return false;
	}
	const uint64_t old_length = decode_uint64(header + 16 + 8 * RECORD_OLD_LENGTH);
	char mark[8];
	if (old_length > uint64_t(INT64_MAX) - RECORD_HEADER_BYTES - 8 || uint64_t(p_record.st_size) != RECORD_HEADER_BYTES + old_length + 8 ||
			!_in_place_read_all(p_fd, mark, 8, RECORD_HEADER_BYTES + int64_t(old_length)) || memcmp(mark, RECORD_CLOSING_MARK, 8) != 0) {
		return false;
	}
	r_old_length = int64_t(old_length);
	return true;
}

// A keep folder's record named p_name opened, this user's: -1 when there is
// none, -2 when a live save holds it (its lock).
static int _open_record(int p_folder_fd, const char *p_name, struct stat &r_st) {
	const int fd = openat(p_folder_fd, p_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		return -1;
	}
	if (fstat(fd, &r_st) != 0 || !S_ISREG(r_st.st_mode) || r_st.st_uid != geteuid()) {
		close(fd);
		return -1;
	}
	if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
		close(fd);
		return -2;
	}
	return fd;
}

Error InPlaceOutput::put_back_unfinished(const String &p_path, const struct stat &p_target, bool p_replaced_whole, String &r_why, bool *r_marked) {
	if (r_marked) {
		*r_marked = false;
	}
	const CharString path = p_path.utf8();
	uint8_t token[RECORD_TOKEN_BYTES];
	char name_bytes[RECORD_NAME_BYTES];
	const int marked = _read_mark(path.get_data(), -1, token, name_bytes);
	Vector<CharString> folder_bytes;
	const Vector<String> folders = _keep_folders(&folder_bytes);
	if (marked == 0) {
		// Whole: a record under its name is a save's that stopped before
		// it marked the file or after it took the mark off, or one of a
		// file since removed whose inode it took. Never put back; dropped
		// unless a live save holds it. The common case of none costs a
		// look in each keep folder, with no text made.
		struct statfs fs;
		if (statfs(path.get_data(), &fs) != 0) {
			return OK;
		}
		_record_name_of(fs, p_target, name_bytes);
		for (int i = 0; i < folders.size(); i++) {
			char record_bytes[PATH_MAX];
			if (snprintf(record_bytes, sizeof(record_bytes), "%s/%s", folder_bytes[i].get_data(), name_bytes) >= int(sizeof(record_bytes)) ||
					faccessat(AT_FDCWD, record_bytes, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
				continue;
			}
			const int folder_fd = _open_keep_folder(folders[i], false);
			struct stat st;
			const int fd = folder_fd < 0 ? -1 : _open_record(folder_fd, name_bytes, st);
			if (fd >= 0) {
				unlinkat(folder_fd, name_bytes, 0);
				fsync(folder_fd);
				close(fd);
			}
			if (folder_fd >= 0) {
				close(folder_fd);
			}
		}
		return OK;
	}
	if (r_marked) {
		*r_marked = true;
	}
	// A mix: its record is the one its mark names, wherever the file is now.
	String where;
	for (int i = 0; marked == 1 && i < folders.size(); i++) {
		const int folder_fd = _open_keep_folder(folders[i], false);
		struct stat st;
		const int fd = folder_fd < 0 ? -1 : _open_record(folder_fd, name_bytes, st);
		int64_t old_length = 0;
		if (fd == -2) {
			close(folder_fd);
			return OK; // A live save's: its copy is under way.
		}
		if (fd < 0 || !_record_fits(fd, st, token, old_length)) {
			if (fd >= 0) {
				close(fd);
			}
			if (folder_fd >= 0) {
				close(folder_fd);
			}
			continue;
		}
		const String record = folders[i].plus_file(String::utf8(name_bytes));
		// The file itself, whatever its path leads to now, marked still by
		// this save (another run's open may have finished it meanwhile).
		const int target_fd = open(path.get_data(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		struct stat target;
		uint8_t token_now[RECORD_TOKEN_BYTES];
		char name_now[RECORD_NAME_BYTES];
		const bool same = target_fd >= 0 && fstat(target_fd, &target) == 0 && target.st_dev == p_target.st_dev && target.st_ino == p_target.st_ino;
		const int still = same ? _read_mark(nullptr, target_fd, token_now, name_now) : 0;
		Error result = OK;
		if (same && still == 0) {
			// Put back by another open since.
		} else if (same && still == 1 && memcmp(token_now, token, sizeof(token)) == 0 && _put_back(fd, target_fd, old_length) &&
				(fremovexattr(target_fd, MARK_ATTRIBUTE) == 0 || errno == ENODATA) && fsync(target_fd) == 0) {
			unlinkat(folder_fd, name_bytes, 0);
			fsync(folder_fd);
		} else if (!same || still != 1 || memcmp(token_now, token, sizeof(token)) != 0) {
			// Changed since it was looked at: left to the next open.
			result = p_replaced_whole ? OK : ERR_FILE_CORRUPT;
			r_why = "'" + p_path + "' changed while its save cut short was being put back";
		} else {
			r_why = "'" + p_path + "' holds a save cut short during its copy, whose old bytes are kept in " + record + " and cannot be put back now (" + _in_place_system_error() + ")";
			result = ERR_FILE_CORRUPT;
		}
		if (target_fd >= 0) {
			close(target_fd);
		}
		close(fd);
		close(folder_fd);
		if (result == OK && r_marked) {
			*r_marked = false;
		}
		return result;
	}
	// Its old bytes are nowhere this run looks: the file is no save, and
	// reads as none. A save of it as a whole goes on: its bytes go.
	if (p_replaced_whole) {
		return OK;
	}
	String folder_list;
	for (int i = 0; i < folders.size(); i++) {
		folder_list += (i > 0 ? ", " : "") + folders[i];
	}
	r_why = "'" + p_path + "' holds a save cut short during its copy, whose old bytes are in no keep folder (" + folder_list + ")" + (marked == 1 ? " under " + String::utf8(name_bytes) : String(" (its mark names none)")) + "; it is not read";
	return ERR_FILE_CORRUPT;
}

bool InPlaceOutput::take_mark_off(int p_fd) {
	return (fremovexattr(p_fd, MARK_ATTRIBUTE) == 0 || errno == ENODATA) && fsync(p_fd) == 0;
}
