#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

#include <sys/types.h>

#include <cstdint>

// A file written under a fresh name in the folder of its final place and
// renamed over that place once complete: a run that fails, or is cut short,
// never leaves a half-written file where the old one stood, and every
// failure path removes what it made (the destructor, unless commit() moved
// it into place).
//
// That folder may be shared (a temporary folder anyone writes in), so the
// file is made as mkstemp makes one: an unpredictable name, O_CREAT|O_EXCL|
// O_NOFOLLOW and mode 0600 (or the mode asked, less the umask) until
// commit() gives it its own. A link or a file
// planted at any name is never opened, let alone written through, and a
// name taken is passed over for another. The name is hidden
// (".OUT.XXXXXXXXXXXXXXXX"), so a folder walk that skips hidden entries,
// as the game packer's does when OUT lies in the game, never takes it in.
// The folder is opened once and the rename goes through its descriptor, so
// the file lands in the folder it was made in.
//
// A run killed while it writes cannot remove its file, so a new output
// removes those that dead runs for the same final name left: files of its
// name pattern that a run marked as its own (an extended attribute, which it
// takes off before the final move) and that no run holds. A run holds its
// file by a lock on it from its making until it is moved or removed; the
// system drops the lock of a run that dies, in this process or another, and
// so tells the dead from the live without a clock. The folder counts the
// runs of each pattern that began and have not ended, so it is listed only
// when one may have died. Where no mark can be written, nothing is cleared. commit() checks every step
// (mode, sync, close, rename): a full disk that a write let pass shows there.
class TemporaryOutput {
public:
	// Fills p_count bytes at r_bytes with unpredictable ones; false when it
	// cannot. Tests give a predictable one, to plant links at its names.
	typedef bool (*RandomSource)(uint8_t *r_bytes, int p_count);

	explicit TemporaryOutput(RandomSource p_random = nullptr);
	~TemporaryOutput();
	TemporaryOutput(const TemporaryOutput &) = delete;
	TemporaryOutput &operator=(const TemporaryOutput &) = delete;

	// For commit(): the file keeps the mode it was made with.
	static const mode_t MODE_AS_MADE = mode_t(-1);

	// Makes the file beside p_final with p_mode less the umask, open for
	// reading too with p_read_back (a scratch file, read back and never
	// committed); r_why names what failed.
	Error create(const String &p_final, String &r_why, mode_t p_mode = 0600, bool p_read_back = false);
	// The same in the folder open at p_folder_fd, which the output takes
	// (and closes), for a caller that opened it itself: p_final's folder as
	// a check saw it. A negative descriptor is a folder that could not be
	// opened, told with errno as it stands.
	Error create_in(int p_folder_fd, const String &p_final, String &r_why, mode_t p_mode = 0600, bool p_read_back = false);
	// Open for writing, from create() until commit().
	int get_fd() const { return fd; }
	// Its name in the folder, for reports.
	const String &get_name() const { return name; }
	// Gives the file p_mode (unless MODE_AS_MADE), syncs and closes it and
	// renames it over the final place.
	Error commit(mode_t p_mode, String &r_why);
	// Removes the file's name and hands its descriptor to the caller, who
	// closes it: a scratch file that no one else can open and that nothing
	// leaves behind, however the process ends. -1 when nothing was made.
	int take_unnamed();

	// Folder listings made to clear away what dead runs left, since the
	// process started.
	static uint64_t get_folder_listings();

private:
	// Counts this run in its folder, marks its file as a run's, and clears
	// away what dead runs of the same pattern left when the count says there
	// may be some.
	void _begin_count(const String &p_prefix);
	// Takes this run off its folder's count, once its file is gone.
	void _end_count();
	// Removes the marked files of dead runs whose names start with
	// p_prefix; the marked files of the pattern left (live runs') are
	// counted.
	int64_t _remove_abandoned(const String &p_prefix);

	RandomSource random;
	bool marked = false;
	bool counted = false;
	CharString count_key;
	int folder_fd = -1;
	int fd = -1;
	String name;
	String final_path; // As given, for reports.
	String final_name; // In the folder.
};
