#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

// A whole-file save over a file that no new file can stand in for (one with
// other names, of an owner or group a new file cannot be given, in a folder
// that takes no new file), written so that a failure never costs the old
// file. The save's bytes go to an unnamed file in memory (memfd) while the
// game writes them; only once they are whole does commit() reserve room for
// them in the target, copy them over it, cut what is left of the old bytes
// and sync it. A full disk, a quota, a size limit or any failed write shows
// before the first old byte is written over, and the target stays as it was.
//
// The scratch is kept in memory rather than in a file beside the target:
// such a folder may take no new file, and a file on the target's disk would
// need room for both saves at once. It is never synced: it has no name, so
// nothing could find it after a power cut anyway.
//
// What no copy over one file can give: the copy is no single step. A kill,
// a power cut or an I/O error during it (one write, microseconds for a save
// of a few pages) leaves the new bytes as far as the copy got and the old
// ones after them. On a file system that reserves no room (no fallocate),
// the bytes past the old end are written first and taken back when they do
// not fit, so there a kill between the two leaves the old bytes whole with
// the new save's tail after them.
class InPlaceOutput {
public:
	// What a save uses of the target's file system, where the system offers
	// it. Tests take it away, to meet the file systems that lack it.
	enum Feature {
		FEATURE_RESERVE = 1, // fallocate, keeping the size.
		FEATURE_ALL = FEATURE_RESERVE,
	};
	static void set_features_used(int p_features);

	InPlaceOutput() {}
	~InPlaceOutput();
	InPlaceOutput(const InPlaceOutput &) = delete;
	InPlaceOutput &operator=(const InPlaceOutput &) = delete;

	// Takes p_target_fd, the target open for writing (closed here from now
	// on, also on failure), and makes the scratch; r_why names what failed.
	Error create(int p_target_fd, String &r_why);
	// The scratch, open for reading and writing, from create() on: the
	// caller's stream writes a descriptor of its own of it.
	int get_fd() const { return scratch_fd; }
	// Puts the scratch's bytes in the target's place, as above: OK once they
	// are there and synced. ERR_FILE_CANT_WRITE with the target untouched
	// when there is no room for them; ERR_FILE_CORRUPT when the copy itself
	// failed part way, which leaves the target mixed. r_why says which.
	Error commit(String &r_why);

private:
	// Makes sure bytes 0 to p_new_length of the target can be written
	// without the disk filling: reserved, or written past p_old_length (and
	// taken back when they do not all fit). r_copy_to is where the copy
	// still to be made ends.
	Error _reserve(int64_t p_old_length, int64_t p_new_length, Vector<uint8_t> &r_buffer, int64_t &r_copy_to, String &r_why);
	// Copies the scratch's bytes p_from to p_to to the same place of the
	// target through r_buffer; false with errno as the failed step left it.
	bool _copy(int64_t p_from, int64_t p_to, Vector<uint8_t> &r_buffer);

	int target_fd = -1;
	int scratch_fd = -1;
};
