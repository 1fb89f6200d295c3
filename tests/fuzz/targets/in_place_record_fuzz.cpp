// The record of an in-place save's old bytes over arbitrary bytes, as the
// next open of the saved file reads it. The record is named for the file,
// and when the record's reserved word is odd the file bears the mark of a save
// cut short, naming that record and the token the input holds where a
// record keeps it (which no input could guess otherwise), so that the input
// reaches every check; the open then puts the bytes back, drops the record
// or fails, and the file is the old one or the record's bytes, never more.
#include "fuzz_target.h"
#include "temp_input_file.h"

#include "core/os/file_access.h"
#include "drivers/unix/in_place_output.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Where a record keeps the file's file system and inode: after the magic,
// the version and a reserved word; and its save's token, after the four
// numbers.
const size_t RECORD_IDENTITY_AT = 16;
const size_t RECORD_TOKEN_AT = 48;
const size_t RECORD_TOKEN_BYTES = 16;
// The reserved word, which no reader looks at: its low bit marks the file.
const size_t RECORD_MARKED_AT = 12;
const char *const MARK_ATTRIBUTE = "user.tandu.unfinished-save";

struct InPlaceRecordFolder {
	std::string path;

	InPlaceRecordFolder() {
		std::string base = "/dev/shm";
		if (access(base.c_str(), W_OK) != 0) {
			const char *tmp = getenv("TMPDIR");
			base = tmp && *tmp ? tmp : "/tmp";
		}
		path = base + "/tandu-fuzz-" + std::to_string(getpid()) + "-kept";
		mkdir(path.c_str(), 0700);
		InPlaceOutput::set_keep_folder(String::utf8(path.c_str()));
	}
	~InPlaceRecordFolder() {
		InPlaceOutput::set_keep_folder(String());
		rmdir(path.c_str());
	}
};

void in_place_record_put_u64(uint8_t *r_at, uint64_t p_value) {
	for (int i = 0; i < 8; i++) {
		r_at[i] = uint8_t(p_value >> (8 * i));
	}
}

} // namespace

TANDU_FUZZ_TARGET(in_place_record) {
	static InPlaceRecordFolder kept;
	static tandu_fuzz::TempInputFile target_file("saved");
	static const char OLD[] = "the save on the disk";
	const String target = target_file.write((const uint8_t *)OLD, sizeof(OLD) - 1);
	struct stat st;
	if (target.empty() || stat(target.utf8().get_data(), &st) != 0) {
		return 0;
	}
	std::vector<uint8_t> record(data, data + size);
	if (record.size() >= RECORD_IDENTITY_AT + 16) {
		in_place_record_put_u64(&record[RECORD_IDENTITY_AT], uint64_t(st.st_dev));
		in_place_record_put_u64(&record[RECORD_IDENTITY_AT + 8], uint64_t(st.st_ino));
	}
	const std::string record_name = std::string(InPlaceOutput::record_name(target).utf8().get_data());
	const std::string record_path = kept.path + "/" + record_name;
	const std::string target_path = target.utf8().get_data();
	removexattr(target_path.c_str(), MARK_ATTRIBUTE);
	if (record.size() > RECORD_MARKED_AT && (record[RECORD_MARKED_AT] & 1) != 0) {
		std::string mark(RECORD_TOKEN_BYTES, '\0');
		if (record.size() >= RECORD_TOKEN_AT + RECORD_TOKEN_BYTES) {
			mark.assign((const char *)&record[RECORD_TOKEN_AT], RECORD_TOKEN_BYTES);
		}
		mark += record_name;
		if (setxattr(target_path.c_str(), MARK_ATTRIBUTE, mark.data(), mark.size(), 0) != 0) {
			return 0;
		}
	}
	FILE *f = fopen(record_path.c_str(), "wb");
	if (!f) {
		return 0;
	}
	const bool written = record.empty() || fwrite(record.data(), 1, record.size(), f) == record.size();
	if (fclose(f) != 0 || !written) {
		unlink(record_path.c_str());
		return 0;
	}

	Error err = OK;
	FileAccess *opened = FileAccess::open(target, FileAccess::READ, &err);
	if (opened) {
		// Opened: the record is gone, and the file is what it held or the
		// old bytes.
		const uint64_t length = opened->get_len();
		std::vector<uint8_t> bytes(size_t(length) + 1);
		const int got = opened->get_buffer(bytes.data(), int(length));
		memdelete(opened);
		const bool old = length == sizeof(OLD) - 1 && memcmp(bytes.data(), OLD, sizeof(OLD) - 1) == 0;
		if (access(record_path.c_str(), F_OK) == 0 || got != int(length) || (!old && length > size)) {
			abort();
		}
	}
	unlink(record_path.c_str());
	removexattr(target_path.c_str(), MARK_ATTRIBUTE);
	return 0;
}
