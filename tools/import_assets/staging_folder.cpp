#include "staging_folder.h"

#include "game_folder.h"

#include "core/error_macros.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names are drawn at random; one already taken (by a left-over, or by a link
// a game placed there) is passed over. Far more tries than a folder holds
// names of that pattern by chance.
const int STAGING_NAME_TRIES = 64;

} // namespace

StagingFolder::~StagingFolder() {
	if (fd < 0) {
		return;
	}
	DIR *d = fdopendir(dup(fd));
	if (d) {
		for (struct dirent *e = readdir(d); e; e = readdir(d)) {
			if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
				unlinkat(fd, e->d_name, 0);
			}
		}
		closedir(d);
	}
	close(fd);
	unlinkat(parent->get_fd(), name.utf8().get_data(), AT_REMOVEDIR);
}

Error StagingFolder::make(const GameFolder &p_parent, String &r_why) {
	FAIL_IF_V(fd >= 0, ERR_ALREADY_IN_USE);
	std::random_device random;
	for (int attempt = 0; attempt < STAGING_NAME_TRIES; attempt++) {
		char suffix[16];
		snprintf(suffix, sizeof(suffix), "%08x", unsigned(random()));
		const String candidate = String(NAME_PREFIX) + suffix;
		const CharString bytes = candidate.utf8();
		if (mkdirat(p_parent.get_fd(), bytes.get_data(), 0700) != 0) {
			if (errno == EEXIST) {
				continue;
			}
			break;
		}
		fd = openat(p_parent.get_fd(), bytes.get_data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (fd < 0) {
			unlinkat(p_parent.get_fd(), bytes.get_data(), AT_REMOVEDIR);
			break;
		}
		parent = &p_parent;
		name = candidate;
		return OK;
	}
	r_why = "cannot make a folder to write in inside " + p_parent.get_shown() + " (" + String::utf8(strerror(errno)) + ")";
	return ERR_CANT_CREATE;
}

Error StagingFolder::create_file(const String &p_file, int &r_fd, String &r_why) {
	FAIL_IF_V(fd < 0, ERR_UNCONFIGURED);
	r_fd = openat(fd, p_file.utf8().get_data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	if (r_fd < 0) {
		r_why = "cannot write in " + parent->get_shown() + " (" + String::utf8(strerror(errno)) + ")";
		return ERR_CANT_CREATE;
	}
	return OK;
}

Error StagingFolder::move_into_place(const String &p_file, const String &p_final, String &r_why) {
	FAIL_IF_V(fd < 0, ERR_UNCONFIGURED);
	// rename replaces what stands at the target, a link included, and never
	// follows it.
	if (renameat(fd, p_file.utf8().get_data(), parent->get_fd(), p_final.utf8().get_data()) != 0) {
		r_why = "cannot move the import into " + parent->get_shown() + (parent->get_shown().ends_with("/") ? "" : "/") + p_final + " (" + String::utf8(strerror(errno)) + ")";
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}
