/*
 * Serves the WebM parser's reads and skips from one FileAccess, whose own position is the only
 * cursor. Both calls clear their out count first, then report a full, partial or end-of-file
 * result.
 */
#include "modules/webm/mkv_reader.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/ustring.h"

#include <algorithm>
#include <climits>

MkvReader::MkvReader(const String &p_path) {
	file = FileAccess::open(p_path, FileAccess::READ);
	FAIL_IF(!file);
}

MkvReader::~MkvReader() {
	if (file) {
		// The reader owns the file, and deleting it closes it.
		memdelete(file);
	}
}

webm::Status MkvReader::Read(std::size_t p_num_to_read, std::uint8_t *p_buffer, std::uint64_t *r_num_actually_read) {
	*r_num_actually_read = 0;
	if (!file) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	// get_buffer() counts in int, so a larger request is cut to INT_MAX and comes back as partial.
	int length = int(std::min<std::size_t>(p_num_to_read, INT_MAX));
	int got = file->get_buffer(p_buffer, length);
	if (got <= 0) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	*r_num_actually_read = uint64_t(got);
	// With 100 bytes asked and 40 read, the status is kOkPartial and the count 40.
	return webm::Status(std::size_t(got) == p_num_to_read ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

webm::Status MkvReader::Skip(std::uint64_t p_num_to_skip, std::uint64_t *r_num_actually_skipped) {
	*r_num_actually_skipped = 0;
	if (!file) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	uint64_t position = file->get_position();
	uint64_t left = file->get_len() - position;
	if (left == 0) {
		return webm::Status(webm::Status::kEndOfFile);
	}
	// The skip stops at the file's end: at position 90 of 100, skipping 20 moves 10 and returns
	// kOkPartial.
	uint64_t skipped = std::min(p_num_to_skip, left);
	file->seek(uint64_t(position + skipped));
	*r_num_actually_skipped = skipped;
	return webm::Status(skipped == p_num_to_skip ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
}

std::uint64_t MkvReader::Position() const {
	return file ? file->get_position() : 0;
}

int MkvReader::Length(long long *r_total, long long *r_available) const {
	if (!file) {
		return -1;
	}
	long long length = file->get_len();
	if (r_total) {
		*r_total = length;
	}
	if (r_available) {
		*r_available = length;
	}
	return 0;
}
