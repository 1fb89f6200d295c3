#include "drivers/unix/temporary_output.h"

#include "drivers/unix/folder_entry.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

// Names tried before giving up: each taken name is one someone else made in
// the folder, so a few hundred means the folder is being flooded.
static const int TEMPORARY_NAME_ATTEMPTS = 256;
// Random bytes in each unpredictable name: 64 bits, past guessing.
static const int TEMPORARY_NAME_RANDOM_BYTES = 8;
// The final name is cut to this many characters in the temporary's, so that
// it stays inside the system's limit on a name (255 bytes) at four bytes a
// character.
static const int TEMPORARY_NAME_KEPT_CHARS = 50;
// Hex digits of a reserved name's tag: 64 bits, so that no name a game
// gives a file of its own is one by chance.
static const int RESERVED_TAG_DIGITS = 16;
// Ends every reserved name, so a person who meets one knows it for a file
// left half-made.
static const char *const RESERVED_NAME_END = ".tmp";

static std::atomic<int> features_used(TemporaryOutput::FEATURE_ALL);
static std::atomic<TemporaryOutput::StepObserver> step_observer(nullptr);

static void _reached(TemporaryOutput::Step p_step) {
	const TemporaryOutput::StepObserver observer = step_observer.load();
	if (observer) {
		observer(p_step);
	}
}

static String _kept_part(const String &p_final_name) {
	return p_final_name.substr(0, TEMPORARY_NAME_KEPT_CHARS);
}

static bool _uses(int p_feature) {
	return (features_used.load() & p_feature) != 0;
}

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

// Takes the lock that marks a file made at a name as its save's while it is
// under way. The lock is on the open file, shared by every descriptor of it
// (the stream's too) and dropped by the system when the last one closes, so
// a save that dies lets go of it, in this process or another. False when the
// file is not ours after all: one clearing away what a dead save left took it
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

static String _system_error() {
	return String::utf8(strerror(errno));
}

String TemporaryOutput::reserved_name(const String &p_final_name, int p_slot) {
	// Over the whole final name: two names alike in their kept part still
	// reserve names of their own.
	const String tag = ("unfinished save " + itos(p_slot) + " of " + p_final_name).sha256_text().substr(0, RESERVED_TAG_DIGITS);
	return "." + _kept_part(p_final_name) + "." + tag + RESERVED_NAME_END;
}

void TemporaryOutput::set_features_used(int p_features) {
	features_used.store(p_features);
}

void TemporaryOutput::set_step_observer(StepObserver p_observer) {
	step_observer.store(p_observer);
}

TemporaryOutput::TemporaryOutput(RandomSource p_random)
    : random(p_random ? p_random : _system_random) {
}

TemporaryOutput::~TemporaryOutput() {
	// Removed while still locked: once the lock goes, another save may take
	// the name for a file of its own, which this must not remove.
	if (folder_fd >= 0 && !name.empty()) {
		unlinkat(folder_fd, name.utf8().get_data(), 0);
	}
	if (fd >= 0) {
		close(fd);
	}
	if (folder_fd >= 0) {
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
	random_prefix = "." + _kept_part(final_name) + ".";
	fixed_name = reserved_name(final_name, 0);
	// What runs of this name killed earlier left goes first, whichever slot
	// this run takes: a slot a live run held then is free again later.
	for (int slot = 0; slot < RESERVED_NAMES; slot++) {
		_clear_dead(reserved_name(final_name, slot));
	}
	const int access = p_read_back ? O_RDWR : O_WRONLY;
	// Unnamed, the file can be named only through /proc (a link by descriptor
	// alone is a privilege); where it is missing, the file is named at once.
	if (_uses(FEATURE_UNNAMED_FILES) && faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0) {
		fd = openat(folder_fd, ".", access | O_TMPFILE | O_CLOEXEC, p_mode);
		if (fd >= 0) {
			_reached(STEP_MADE);
			// No one else can reach it before it is named: the lock is
			// held from here so that it is on the file once it is.
			flock(fd, LOCK_EX | LOCK_NB);
			_reached(STEP_HELD);
			return OK;
		}
		// A file system or system without unnamed files: it is named from
		// the start, and a real failure (a full disk) shows there too.
	}
	made_mode = p_mode;
	made_access = access;
	return _take_a_name(true, r_why);
}

bool TemporaryOutput::_take_name(const String &p_candidate, bool p_make) {
	const CharString bytes = p_candidate.utf8();
	if (p_make) {
		fd = openat(folder_fd, bytes.get_data(), made_access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made_mode);
		if (fd < 0) {
			return false;
		}
		_reached(STEP_MADE);
		if (!_hold_new_file(fd)) {
			close(fd);
			fd = -1;
			errno = EEXIST; // Another's now: the next name is tried.
			return false;
		}
		_reached(STEP_HELD);
		name = p_candidate;
		return true;
	}
	char by_descriptor[64];
	snprintf(by_descriptor, sizeof(by_descriptor), "/proc/self/fd/%d", fd);
	// A link never replaces what stands at the name: EEXIST.
	if (linkat(AT_FDCWD, by_descriptor, folder_fd, bytes.get_data(), AT_SYMLINK_FOLLOW) != 0) {
		return false;
	}
	name = p_candidate;
	_reached(STEP_NAMED);
	return true;
}

Error TemporaryOutput::_take_a_name(bool p_make, String &r_why) {
	for (int attempt = 0; attempt < RESERVED_NAMES + TEMPORARY_NAME_ATTEMPTS; attempt++) {
		const bool reserved = attempt < RESERVED_NAMES;
		String candidate = reserved ? reserved_name(final_name, attempt) : String();
		if (!reserved) {
			uint8_t bytes[TEMPORARY_NAME_RANDOM_BYTES];
			if (!random(bytes, TEMPORARY_NAME_RANDOM_BYTES)) {
				r_why = final_path + ": no random name for the file to write first (" + _system_error() + ")";
				return ERR_CANT_CREATE;
			}
			candidate = random_prefix + String::hex_encode_buffer(bytes, TEMPORARY_NAME_RANDOM_BYTES);
		}
		if (_take_name(candidate, p_make)) {
			return OK;
		}
		if (errno == EEXIST && reserved && _clear_dead(candidate) && _take_name(candidate, p_make)) {
			return OK;
		}
		if (errno != EEXIST) {
			break;
		}
	}
	r_why = final_path + (p_make ? ": cannot make the file to write first in its folder (" : ": cannot name the new file in its folder (") + _system_error() + ")";
	return ERR_CANT_CREATE;
}

bool TemporaryOutput::_clear_dead(const String &p_candidate) {
	const CharString bytes = p_candidate.utf8();
	// Never followed, and never written.
	const int found = openat(folder_fd, bytes.get_data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (found < 0) {
		const bool gone = errno == ENOENT; // Free again: tried once more.
		errno = EEXIST;
		return gone;
	}
	// A file of this user's at a reserved name that no run holds, and still
	// the file at that name.
	struct stat st;
	struct stat now;
	const bool dead = fstat(found, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(found, LOCK_EX | LOCK_NB) == 0 &&
			fstatat(folder_fd, bytes.get_data(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
			unlinkat(folder_fd, bytes.get_data(), 0) == 0;
	close(found);
	errno = EEXIST;
	return dead;
}

bool TemporaryOutput::give_owner(uid_t p_owner, gid_t p_group) {
	return fd >= 0 && fchown(fd, p_owner, p_group) == 0;
}

int TemporaryOutput::take_unnamed() {
	if (fd < 0) {
		return -1;
	}
	if (!name.empty()) {
		unlinkat(folder_fd, name.utf8().get_data(), 0);
		name = String();
	}
	const int taken = fd;
	fd = -1;
	return taken;
}

Error TemporaryOutput::commit(mode_t p_mode, String &r_why) {
	if (fd < 0) {
		r_why = final_path + ": nothing was written";
		return ERR_UNCONFIGURED;
	}
	const bool moded = p_mode == MODE_AS_MADE || fchmod(fd, p_mode) == 0;
	// A write the system deferred can still fail at the sync or the close;
	// synced first, the new file is whole on the disk before its name
	// replaces the old one's.
	if (!moded || fsync(fd) != 0) {
		r_why = final_path + ": cannot be written (" + _system_error() + ")";
		return ERR_FILE_CANT_WRITE;
	}
	_reached(STEP_SYNCED);
	if (name.empty()) {
		const Error named = _take_a_name(false, r_why);
		if (named != OK) {
			return named;
		}
	}
	// The close is checked on a second descriptor: this one keeps the lock
	// that tells a live save's file until the move, and takes the mark off
	// after it.
	const int closing = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	if (closing < 0 || close(closing) != 0) {
		r_why = final_path + ": cannot be written (" + _system_error() + ")";
		return ERR_FILE_CANT_WRITE;
	}
	_reached(STEP_CLOSED);
	if (renameat(folder_fd, name.utf8().get_data(), folder_fd, final_name.utf8().get_data()) != 0) {
		r_why = final_path + ": cannot move the new file into place (" + _system_error() + ")";
		return ERR_CANT_CREATE;
	}
	name = String(); // Moved into place: nothing left to remove.
	_reached(STEP_MOVED);
	// The move is on the disk only once its folder is: until then a power
	// cut brings the old file back under the name. The folder may be held
	// by a descriptor that only names it (O_PATH), which cannot sync, and
	// may not be open to reading: then the whole disk is synced.
	bool synced = fsync(folder_fd) == 0;
	if (!synced && errno == EBADF) {
		const int folder_itself = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		synced = folder_itself >= 0 ? fsync(folder_itself) == 0 : syncfs(fd) == 0;
		if (folder_itself >= 0) {
			close(folder_itself);
		}
	}
	close(fd);
	fd = -1;
	if (!synced) {
		r_why = final_path + ": moved into place, but its folder cannot be synced (" + _system_error() + "), so a power cut may yet bring the old file back";
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}
