#include "drivers/unix/temporary_output.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
		}
		close(folder_fd);
	}
}

Error TemporaryOutput::create(const String &p_final, String &r_why, mode_t p_mode, bool p_read_back) {
	const int slash = p_final.find_last("/");
	// The folder as the user named it: its path is theirs to trust.
	const String folder = slash < 0 ? String(".") : (slash == 0 ? String("/") : p_final.substr(0, slash));
	return create_in(open(folder.utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), p_final, r_why, p_mode, p_read_back);
}

Error TemporaryOutput::create_in(int p_folder_fd, const String &p_final, String &r_why, mode_t p_mode, bool p_read_back) {
	const int opened_errno = errno;
	folder_fd = p_folder_fd;
	final_path = p_final;
	const int slash = p_final.find_last("/");
	final_name = slash < 0 ? p_final : p_final.substr(slash + 1, p_final.length());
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
			_remove_abandoned(prefix);
			return OK;
		}
		if (errno != EEXIST) {
			break;
		}
	}
	r_why = p_final + ": cannot make the file to write first in its folder (" + _system_error() + ")";
	return ERR_CANT_CREATE;
}

void TemporaryOutput::_remove_abandoned(const String &p_prefix) {
	// A descriptor of its own, so the listing's position is not the
	// folder's.
	const int listed_fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	DIR *listing = listed_fd < 0 ? nullptr : fdopendir(listed_fd);
	if (!listing) {
		if (listed_fd >= 0) {
			close(listed_fd);
		}
		return;
	}
	const CharString prefix = p_prefix.utf8();
	const CharString own = name.utf8();
	while (const dirent *entry = readdir(listing)) {
		if (!_is_new_file_name(entry->d_name, prefix) || strcmp(entry->d_name, own.get_data()) == 0) {
			continue;
		}
		// Never followed; only a file of this user's that no save holds,
		// and still the one at that name when it goes.
		const int found = openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (found < 0) {
			continue;
		}
		struct stat st;
		struct stat now;
		if (fstat(found, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(found, LOCK_EX | LOCK_NB) == 0 &&
				fstatat(folder_fd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
			unlinkat(folder_fd, entry->d_name, 0);
		}
		close(found);
	}
	closedir(listing);
}

int TemporaryOutput::take_unnamed() {
	if (fd < 0) {
		return -1;
	}
	unlinkat(folder_fd, name.utf8().get_data(), 0);
	name = String();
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
	const bool synced = moded && fsync(fd) == 0;
	// The lock that marks the file as a live save's is held by this second
	// descriptor until the move: closed, the file would be anyone's to
	// clear away before it is in place.
	const int held = dup(fd);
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
	return OK;
}
