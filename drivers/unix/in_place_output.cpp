#include "drivers/unix/in_place_output.h"

#include "core/vector.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

// Bytes moved by each read of the scratch and write over the target: big
// enough that a save of a few pages goes over in one write, small enough
// that the buffer is no burden beside the scratch itself.
static const int IN_PLACE_COPY_CHUNK = 1024 * 1024;

static std::atomic<int> in_place_features_used(InPlaceOutput::FEATURE_ALL);

static String _in_place_system_error() {
	return String::utf8(strerror(errno));
}

void InPlaceOutput::set_features_used(int p_features) {
	in_place_features_used.store(p_features);
}

InPlaceOutput::~InPlaceOutput() {
	if (scratch_fd >= 0) {
		close(scratch_fd);
	}
	if (target_fd >= 0) {
		close(target_fd);
	}
}

Error InPlaceOutput::create(int p_target_fd, String &r_why) {
	target_fd = p_target_fd;
	scratch_fd = memfd_create("tandu in-place save", MFD_CLOEXEC);
	if (scratch_fd < 0) {
		r_why = "no memory file for the new bytes (" + _in_place_system_error() + ")";
		return ERR_FILE_CANT_OPEN;
	}
	return OK;
}

bool InPlaceOutput::_copy(int64_t p_from, int64_t p_to, Vector<uint8_t> &r_buffer) {
	for (int64_t at = p_from; at < p_to;) {
		const int wanted = int(std::min<int64_t>(p_to - at, r_buffer.size()));
		const ssize_t got = pread(scratch_fd, r_buffer.ptrw(), size_t(wanted), off_t(at));
		if (got <= 0) {
			if (got < 0 && errno == EINTR) {
				continue;
			}
			if (got == 0) {
				errno = EIO; // The scratch shrank: it is ours alone, so never.
			}
			return false;
		}
		for (ssize_t put = 0; put < got;) {
			const ssize_t wrote = pwrite(target_fd, r_buffer.ptr() + put, size_t(got - put), off_t(at + put));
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
		at += got;
	}
	return true;
}

Error InPlaceOutput::_reserve(int64_t p_old_length, int64_t p_new_length, Vector<uint8_t> &r_buffer, int64_t &r_copy_to, String &r_why) {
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
	if (!_copy(p_old_length, p_new_length, r_buffer)) {
		r_why = "no room for " + itos(p_new_length) + " bytes (" + _in_place_system_error() + ")";
		(void)!ftruncate(target_fd, off_t(p_old_length));
		return ERR_FILE_CANT_WRITE;
	}
	r_copy_to = p_old_length;
	return OK;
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
	Vector<uint8_t> buffer;
	if (buffer.resize(int(std::min<int64_t>(std::max<int64_t>(new_length, 1), IN_PLACE_COPY_CHUNK))) != OK) {
		r_why = "no memory to copy the new bytes";
		return ERR_FILE_CANT_WRITE;
	}
	int64_t copy_to = 0;
	const Error reserved = _reserve(old_length, new_length, buffer, copy_to, r_why);
	if (reserved != OK) {
		return reserved;
	}
	// From here on a failure leaves the target part new, part old.
	if (!_copy(0, copy_to, buffer) || (old_length > new_length && ftruncate(target_fd, off_t(new_length)) != 0)) {
		r_why = "the copy over the old file failed part way, which it leaves mixed (" + _in_place_system_error() + ")";
		return ERR_FILE_CORRUPT;
	}
	if (fsync(target_fd) != 0) {
		r_why = "the new bytes did not reach the disk (" + _in_place_system_error() + ")";
		return ERR_FILE_CORRUPT;
	}
	return OK;
}
