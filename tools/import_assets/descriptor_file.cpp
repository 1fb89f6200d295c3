/*
 * Writes through an owned descriptor at a tracked position; once an error is set, later writes are
 * skipped.
 */
#include "descriptor_file.h"

#include <cerrno>
#include <unistd.h>

DescriptorFile::~DescriptorFile() {
	close();
}

void DescriptorFile::close() {
	if (fd < 0) {
		return;
	}
	// Some file systems report a failed write only here.
	if (::close(fd) != 0 && error == OK) {
		error = ERR_FILE_CANT_WRITE;
	}
	// Keeps the destructor's close() from closing a reused number.
	fd = -1;
}

void DescriptorFile::store_buffer(const uint8_t *p_src, int p_length) {
	if (fd < 0 || error != OK || p_length <= 0) {
		if (fd < 0 || p_length < 0) {
			error = ERR_FILE_CANT_WRITE;
		}
		return;
	}
	int done = 0;
	while (done < p_length) {
		// A short write resumes where it stopped: 3 of 8 bytes taken leaves 5 for pos + 3.
		const ssize_t n = pwrite(fd, p_src + done, size_t(p_length - done), off_t(pos + done));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			error = ERR_FILE_CANT_WRITE;
			return;
		}
		done += int(n);
	}
	pos += uint64_t(done);
	len = MAX(len, pos);
}
