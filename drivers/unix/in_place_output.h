#pragma once

#include "core/error_list.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <sys/stat.h>

#include <cstdint>

// A whole-file save over a file that no new file can stand in for (one with
// other names, of an owner or group a new file cannot be given, in a folder
// that takes no new file), written so that the file is the old save or the
// new one, whole, after any failure and at any kill.
//
// The save's bytes go to an unnamed file in a keep folder (below) while the
// game writes them: on a disk, so that a save of any size holds no more
// memory than a plain one. Once they are whole, commit() first keeps the
// old bytes there too, in a record named after the target's file (its file
// system's own id, which stays when a drive comes back on another device,
// and inode) that a lock marks as a live save's, synced with its name.
// Then it marks the target (an extended attribute naming the record and
// the save's random token, synced) before the first old byte is written
// over, reserves room in the target, copies the new bytes over it, cuts
// what is left of the old ones, syncs it, takes the mark off (synced) and
// removes the record (its folder synced: a save that returned stays after
// a power cut). A failure of the copy (a full copy-on-write disk, where a
// reservation reserves nothing over blocks a file already has; an I/O
// error) puts the old bytes back from the record. A file system that
// keeps no extended attributes takes no save in place.
//
// A marked file is a save that stopped during its copy (a kill, a power
// cut, or a putting back that failed too): every open of it, in any run,
// first puts its old bytes back from the record its mark names, when the
// record holds its token (put_back_unfinished), so nothing reads a file
// that is neither save. One that cannot (the disk still full) fails the
// open with ERR_FILE_CORRUPT and tries again at the next; so does one
// whose record is nowhere (a keep folder removed), for all but a save of
// the whole file. An unmarked file is whole: a record under its name (a
// save stopped before the mark or after, or one of a file since removed
// whose inode it took) is never put back, and is dropped.
//
// The keep folders are the game's own: ".unfinished saves" in the user data
// folder, then one of this user's in the system's temporary folder, for a
// user data folder that cannot take the files. Neither is the target's
// folder, which may take no new file. Where neither can take them, the save
// is refused before anything is written.
class InPlaceOutput {
public:
	// What a save uses of the target's file system, where the system offers
	// it. Tests take it away, to meet the file systems that lack it.
	enum Feature {
		FEATURE_RESERVE = 1, // fallocate, keeping the size.
		// Telling a copy-on-write file system, where no reservation holds.
		FEATURE_COPY_ON_WRITE_KNOWN = 2,
		FEATURE_ALL = FEATURE_RESERVE | FEATURE_COPY_ON_WRITE_KNOWN,
	};
	static void set_features_used(int p_features);

	// The instants of a commit, handed to an observer that tests set to stop
	// a save at each one.
	enum Step {
		STEP_KEEPING, // A piece of the old bytes is in the record.
		STEP_KEPT,    // The old bytes are kept, synced and named.
		STEP_MARKED,  // The target bears the mark, synced.
		STEP_COPYING, // A piece of the new bytes is over the target.
		STEP_COPIED,  // The target holds the new save, synced.
	};
	typedef void (*StepObserver)(Step p_step);
	static void set_step_observer(StepObserver p_observer);

	// The one keep folder used from now on, for tests; empty gives back the
	// ones above, worked out anew (from TMPDIR as it is then).
	static void set_keep_folder(const String &p_folder);

	// The name a record of the file at p_path has in a keep folder (empty
	// when there is no file).
	static String record_name(const String &p_path);

	// Puts back the old bytes of a save of the file p_target (at p_path)
	// that stopped during its copy, before anything opens it. OK when there
	// was none, it is back, or a live save holds it; ERR_FILE_CORRUPT with
	// r_why when the file holds a cut save whose old bytes cannot be put
	// back now, or are nowhere. With p_replaced_whole (an open that writes
	// the whole file anew) a file whose old bytes are nowhere is no error:
	// r_marked then says it bears a mark still, for take_mark_off() once
	// its bytes are gone.
	static Error put_back_unfinished(const String &p_path, const struct stat &p_target, bool p_replaced_whole, String &r_why, bool *r_marked = nullptr);
	// Takes the mark off the file open at p_fd, synced; false on failure.
	static bool take_mark_off(int p_fd);

	InPlaceOutput() {}
	~InPlaceOutput();
	InPlaceOutput(const InPlaceOutput &) = delete;
	InPlaceOutput &operator=(const InPlaceOutput &) = delete;

	// Takes p_target_fd, the target open for reading and writing (closed
	// here from now on, also on failure), and makes the file for the new
	// bytes; r_why names what failed.
	Error create(int p_target_fd, String &r_why);
	// The file of the new bytes, open for reading and writing, from
	// create() on: the caller's stream writes a descriptor of its own of it.
	int get_fd() const { return scratch_fd; }
	// Puts the new bytes in the target's place, as above: OK once they are
	// there and synced. ERR_FILE_CANT_WRITE with the target as it was when
	// there is no room for them or the copy failed and was undone;
	// ERR_FILE_CORRUPT when the copy failed and its undoing did too, which
	// the file's next open finishes. r_why says which.
	Error commit(String &r_why);

private:
	// Keeps bytes 0 to p_old_length of the target in a record (see above),
	// locked, synced and named; r_why when it cannot.
	Error _keep_old_bytes(const struct stat &p_target, int64_t p_new_length, String &r_why);
	// Makes sure bytes 0 to p_new_length of the target can be written
	// without the disk filling: reserved, or written past p_old_length (and
	// taken back when they do not all fit). r_copy_to is where the copy
	// still to be made ends.
	Error _reserve(int64_t p_old_length, int64_t p_new_length, int64_t &r_copy_to, String &r_why);
	// Copies the new bytes p_from to p_to to the same place of the target;
	// false with errno as the failed step left it.
	bool _copy(int64_t p_from, int64_t p_to);
	// Removes the record and lets it go.
	void _drop_record();
	// Lets the record go, kept, for the file's next open.
	void _let_record_go();
	// Marks the target as a mix whose old bytes the record keeps, synced.
	Error _mark_target(String &r_why);
	// Takes the mark off the target, synced; false on failure.
	bool _unmark_target();
	// Ends a commit that left the target's bytes as they were: the mark
	// off, the record dropped, p_error returned.
	Error _end_unchanged(Error p_error, String &r_why);

	int target_fd = -1;
	int scratch_fd = -1;
	// The record of the old bytes, from _keep_old_bytes() until the commit
	// ends, and the keep folder it is named in.
	int record_fd = -1;
	int record_folder_fd = -1;
	String record_path;
	// The record's name, and the save's token, which record and mark hold.
	CharString record_name_bytes;
	uint8_t token[16] = {};
	// The pieces of each copy.
	Vector<uint8_t> buffer;
};
