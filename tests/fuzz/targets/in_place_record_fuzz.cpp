// The record of an in-place save's old bytes over arbitrary bytes, as the
// next open of the saved file reads it. The record is made to name the file
// (its device and inode, which no input could guess, go where a record keeps
// them), so that the input reaches every check; the open then puts the
// bytes back, drops the record or fails, and the file is the old one or the
// record's bytes, never more.
#include "fuzz_target.h"
#include "temp_input_file.h"

#include "core/os/file_access.h"
#include "drivers/unix/in_place_output.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where a record keeps the file's device and inode: after the magic, the
// version and a reserved word.
const size_t RECORD_IDENTITY_AT = 16;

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
	const std::string record_path = kept.path + "/" + std::string(InPlaceOutput::record_name(st).utf8().get_data());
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
	return 0;
}
