#include "drivers/unix/temporary_output.h"

#include "drivers/unix/folder_entry.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Names tried before giving up: each taken name is one someone else made in
// the folder, so a few hundred means the folder is being flooded.
static const int TEMPORARY_NAME_ATTEMPTS = 256;
// Random bytes in each name: 64 bits, past guessing.
static const int TEMPORARY_NAME_RANDOM_BYTES = 8;
// The final name is cut to this many characters in the temporary's, so that
// it stays inside the system's limit on a name (255 bytes) at four bytes a
// character.
static const int TEMPORARY_NAME_KEPT_CHARS = 50;

static bool _system_random(uint8_t *r_bytes, int p_count) {
	int filled = 0;
	while (filled < p_count) {
		const ssize_t got = getrandom(r_bytes + filled, p_count - filled, 0);
		if (got < 0 && errno == EINTR) {
			continue;
		}
		if (got <= 0) {
			return false;
		}
		filled += int(got);
	}
	return true;
}

// Takes the lock that marks a new file as its save's while it is under way.
// The lock is on the open file, shared by every descriptor of it (the
// stream's too) and dropped by the system when the last one closes, so a
// save that dies lets go of it, in this process or another. False when the
// file is not ours after all: one clearing away what dead saves left took it
// between its making and the lock (it is removed), or already removed it.
// A file system without locks makes no one's file removable, and the save
// goes on without one.
static bool _hold_new_file(int p_fd) {
	if (flock(p_fd, LOCK_EX | LOCK_NB) != 0) {
		return errno != EWOULDBLOCK;
	}
	struct stat st;
	return fstat(p_fd, &st) == 0 && st.st_nlink > 0;
}

// Whether p_name is a new file's name for the final name whose kept part
// gives p_prefix (".NAME."): the prefix, then the random bytes in hex.
static bool _is_new_file_name(const char *p_name, const CharString &p_prefix) {
	if (strncmp(p_name, p_prefix.get_data(), p_prefix.length()) != 0) {
		return false;
	}
	const char *hex = p_name + p_prefix.length();
	for (int i = 0; i < TEMPORARY_NAME_RANDOM_BYTES * 2; i++) {
		if (!((hex[i] >= '0' && hex[i] <= '9') || (hex[i] >= 'a' && hex[i] <= 'f'))) {
			return false;
		}
	}
	return hex[TEMPORARY_NAME_RANDOM_BYTES * 2] == 0;
}

// The mark a new file carries while it is a save's, from its making until
// it is moved into place or removed: only a file that carries it is ever
// cleared away, and no game's file can carry it (nothing the engine offers
// writes one, and a save's file loses it before it takes its final name).
static const char *const NEW_FILE_MARK = "user.tandu.unfinished-save";
// On the folder, followed by the name pattern's prefix: how many saves of
// that pattern have marked a file there and not yet ended. A save adds
// itself before its file is marked and takes itself off once the file is
// gone, so a dead save stays counted: the folder is listed only while the
// count is above the saves under way, which only a listing can tell.
static const char *const FOLDER_COUNT_MARK = "user.tandu.unfinished-saves";

static std::atomic<uint64_t> folder_listings(0);

// The folder's count for the prefix: -1 when it cannot be read (no such
// mark on this file system, say), 0 when it is not there.
static int64_t _folder_count(int p_folder, const CharString &p_key) {
	char value[32];
	const ssize_t got = fgetxattr(p_folder, p_key.get_data(), value, sizeof(value) - 1);
	if (got < 0) {
		return errno == ENODATA ? 0 : -1;
	}
	value[got] = 0;
	char *end = nullptr;
	const long long count = strtoll(value, &end, 10);
	return end == value + got && count >= 0 ? int64_t(count) : -1;
}

static bool _set_folder_count(int p_folder, const CharString &p_key, int64_t p_count) {
	if (p_count <= 0) {
		return fremovexattr(p_folder, p_key.get_data()) == 0 || errno == ENODATA;
	}
	char value[32];
	const int length = snprintf(value, sizeof(value), "%lld", (long long)p_count);
	return fsetxattr(p_folder, p_key.get_data(), value, size_t(length), 0) == 0;
}

static String _system_error() {
	return String::utf8(strerror(errno));
}

TemporaryOutput::TemporaryOutput(RandomSource p_random) :
		random(p_random ? p_random : _system_random) {
}

TemporaryOutput::~TemporaryOutput() {
	if (fd >= 0) {
		close(fd);
	}
	if (folder_fd >= 0) {
		if (!name.empty()) {
			unlinkat(folder_fd, name.utf8().get_data(), 0);
			_end_count();
		}
		close(folder_fd);
	}
}

Error TemporaryOutput::create(const String &p_final, String &r_why, mode_t p_mode, bool p_read_back) {
	String folder;
	String name;
	// The folder as the user named it: its path is theirs to trust.
	FolderEntry::split(p_final, folder, name);
	return create_in(open(folder.utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), p_final, r_why, p_mode, p_read_back);
}

Error TemporaryOutput::create_in(int p_folder_fd, const String &p_final, String &r_why, mode_t p_mode, bool p_read_back) {
	const int opened_errno = errno;
	folder_fd = p_folder_fd;
	final_path = p_final;
	String folder;
	FolderEntry::split(p_final, folder, final_name);
	if (final_name.empty() || final_name == "." || final_name == "..") {
		r_why = p_final + ": not a file name";
		return ERR_INVALID_PARAMETER;
	}
	if (folder_fd < 0) {
		errno = opened_errno;
		r_why = p_final + ": its folder cannot be opened (" + _system_error() + ")";
		return ERR_CANT_OPEN;
	}
	const String prefix = "." + final_name.substr(0, TEMPORARY_NAME_KEPT_CHARS) + ".";
	for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; attempt++) {
		uint8_t bytes[TEMPORARY_NAME_RANDOM_BYTES];
		if (!random(bytes, TEMPORARY_NAME_RANDOM_BYTES)) {
			r_why = p_final + ": no random name for the file to write first (" + _system_error() + ")";
			return ERR_CANT_CREATE;
		}
		const String candidate = prefix + String::hex_encode_buffer(bytes, TEMPORARY_NAME_RANDOM_BYTES);
		fd = openat(folder_fd, candidate.utf8().get_data(), (p_read_back ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, p_mode);
		if (fd >= 0 && !_hold_new_file(fd)) {
			close(fd);
			fd = -1;
			continue;
		}
		if (fd >= 0) {
			name = candidate;
			_begin_count(prefix);
			return OK;
		}
		if (errno != EEXIST) {
			break;
		}
	}
	r_why = p_final + ": cannot make the file to write first in its folder (" + _system_error() + ")";
	return ERR_CANT_CREATE;
}

// Tries at the folder's lock, a little apart, before a save goes on without
// it: other saves hold it only while they count.
static const int FOLDER_LOCK_ATTEMPTS = 200;
static const useconds_t FOLDER_LOCK_PAUSE_US = 50;

// Holds the folder's lock for one scope, so that the saves of one folder
// change its counts one at a time. Waited for only briefly: whoever holds it
// longer (anyone who may read the folder can) leaves the count unknown.
class FolderCountLock {
	int fd = -1;

public:
	explicit FolderCountLock(int p_folder) {
		fd = openat(p_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		for (int attempt = 0; fd >= 0; attempt++) {
			if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
				break;
			}
			if (errno != EWOULDBLOCK || attempt + 1 >= FOLDER_LOCK_ATTEMPTS) {
				close(fd);
				fd = -1;
				break;
			}
			usleep(FOLDER_LOCK_PAUSE_US);
		}
	}
	~FolderCountLock() {
		if (fd >= 0) {
			close(fd); // Lets go of the lock.
		}
	}
	FolderCountLock(const FolderCountLock &) = delete;
	FolderCountLock &operator=(const FolderCountLock &) = delete;
	// The folder, open for reading; -1 when it is not held.
	int held() const { return fd; }
};

void TemporaryOutput::_begin_count(const String &p_prefix) {
	count_key = (String(FOLDER_COUNT_MARK) + p_prefix).utf8();
	FolderCountLock lock(folder_fd);
	const int64_t count = lock.held() < 0 ? -1 : _folder_count(lock.held(), count_key);
	// Counted first, then marked: a save that dies between the two is only
	// counted, which costs the next save a listing.
	counted = count >= 0 && _set_folder_count(lock.held(), count_key, count + 1);
	marked = fsetxattr(fd, NEW_FILE_MARK, "1", 1, 0) == 0;
	// Unmarked (no such marks here), no run's file is ever cleared away.
	if (marked && (!counted || count > 0)) {
		// Something may be left to clear away, or the count cannot tell.
		const int64_t left = _remove_abandoned(p_prefix);
		if (counted) {
			_set_folder_count(lock.held(), count_key, left + 1);
		}
	}
}

void TemporaryOutput::_end_count() {
	if (!counted) {
		return;
	}
	counted = false;
	// A folder held by another is left counting this save: the next save
	// lists it and counts again.
	FolderCountLock lock(folder_fd);
	const int64_t count = lock.held() < 0 ? -1 : _folder_count(lock.held(), count_key);
	if (count > 0) {
		_set_folder_count(lock.held(), count_key, count - 1);
	}
}

int64_t TemporaryOutput::_remove_abandoned(const String &p_prefix) {
	folder_listings++;
	// A descriptor of its own, so the listing's position is not the
	// folder's.
	const int listed_fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	DIR *listing = listed_fd < 0 ? nullptr : fdopendir(listed_fd);
	if (!listing) {
		if (listed_fd >= 0) {
			close(listed_fd);
		}
		return 0;
	}
	const CharString prefix = p_prefix.utf8();
	const CharString own = name.utf8();
	int64_t left = 0;
	while (const dirent *entry = readdir(listing)) {
		if (!_is_new_file_name(entry->d_name, prefix) || strcmp(entry->d_name, own.get_data()) == 0) {
			continue;
		}
		// Never followed; only a file of this user's that a save marked as
		// its own and that no save holds, still the one at that name when
		// it goes.
		const int found = openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (found < 0) {
			continue;
		}
		char mark[2];
		struct stat st;
		struct stat now;
		if (fstat(found, &st) == 0 && S_ISREG(st.st_mode) && fgetxattr(found, NEW_FILE_MARK, mark, sizeof(mark)) >= 0) {
			if (st.st_uid == geteuid() && flock(found, LOCK_EX | LOCK_NB) == 0 &&
					fstatat(folder_fd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
					unlinkat(folder_fd, entry->d_name, 0) == 0) {
				close(found);
				continue;
			}
			left++; // A live save's, or one this user cannot clear away.
		}
		close(found);
	}
	closedir(listing);
	return left;
}

uint64_t TemporaryOutput::get_folder_listings() {
	return folder_listings.load();
}

int TemporaryOutput::take_unnamed() {
	if (fd < 0) {
		return -1;
	}
	unlinkat(folder_fd, name.utf8().get_data(), 0);
	name = String();
	_end_count();
	const int taken = fd;
	fd = -1;
	return taken;
}

Error TemporaryOutput::commit(mode_t p_mode, String &r_why) {
	if (fd < 0) {
		r_why = final_path + ": nothing was written";
		return ERR_UNCONFIGURED;
	}
	// Unmarked before it takes its final name, which may itself be one of
	// the pattern (a game's ".save.<hex>"): no file at a name of the game's
	// choosing carries the mark.
	const bool unmarked = !marked || fremovexattr(fd, NEW_FILE_MARK) == 0 || errno == ENODATA;
	marked = !unmarked;
	const bool moded = unmarked && (p_mode == MODE_AS_MADE || fchmod(fd, p_mode) == 0);
	// A write the system deferred can still fail at the sync or the close;
	// synced first, the new file is whole on the disk before its name
	// replaces the old one's.
	const bool synced = moded && fsync(fd) == 0;
	// The lock that marks the file as a live save's is held by this second
	// descriptor until the move: closed, the file would be anyone's to
	// clear away before it is in place.
	const int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	const bool closed = close(fd) == 0;
	fd = -1;
	if (!moded || !synced || !closed) {
		r_why = final_path + ": cannot be written (" + _system_error() + ")";
		if (held >= 0) {
			close(held);
		}
		return ERR_FILE_CANT_WRITE;
	}
	const bool moved = renameat(folder_fd, name.utf8().get_data(), folder_fd, final_name.utf8().get_data()) == 0;
	const int move_errno = errno;
	if (held >= 0) {
		close(held);
	}
	if (!moved) {
		errno = move_errno;
		r_why = final_path + ": cannot move the new file into place (" + _system_error() + ")";
		return ERR_CANT_CREATE;
	}
	name = String(); // Moved into place: nothing left to remove.
	_end_count();
	return OK;
}
