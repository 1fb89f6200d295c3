#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

#include <sys/types.h>

#include <cstdint>

// A file written beside its final place and renamed over that place once
// complete: a run that fails, or is cut short, never leaves a half-written
// file where the old one stood, and every failure path removes what it made
// (the destructor, unless commit() moved it into place).
//
// A run can be killed at any instant, so the file has no name at all while it
// is written (O_TMPFILE): the system frees it with the run. It takes a name
// only once it is whole and synced, for the moment between that and the
// rename over the final place. A file system that makes no unnamed files
// gets the file at a name from the start.
//
// The names a run takes are the few reserved for OUT: ".OUT.<tag>.tmp",
// where the tag is drawn from OUT's name and the slot's number by a hash. No
// game names a file of its own that way by chance, so a file at a reserved
// name is a run's, on every file system, with no mark on the file: a game's
// ".OUT.tmp" is never touched. A dead run's file is told from a live one's
// by a lock the run holds on it from its making until the end, which the
// system drops for a run that dies, in this process or another. Each run
// first removes what dead runs left at every reserved name of OUT (unlocked
// files of this user's), then takes the first free one: one leftover per
// final name at most, the last killed run's, until OUT's next save. Runs of
// one OUT under way at once each hold a slot of their own.
//
// That folder may be shared (a temporary folder anyone writes in), so a name
// is taken as mkstemp takes one: O_CREAT|O_EXCL|O_NOFOLLOW (or a link that
// fails when the name exists), mode 0600 (or the mode asked, less the umask)
// until commit() gives it its own. A link or a file planted at any name is
// never opened to write, let alone written through: when someone else holds
// every reserved name, an unpredictable one is taken (".OUT.XXXXXXXXXXXXXXXX"),
// which nothing clears.
// Hidden names keep the file out of a folder walk that skips hidden entries,
// as the game packer's does when OUT lies in the game. The folder is opened
// once and every step goes through its descriptor, so the file lands in the
// folder it was made in. commit() checks every step (mode, sync, close,
// rename): a full disk that a write let pass shows there.
class TemporaryOutput {
public:
	// Fills p_count bytes at r_bytes with unpredictable ones; false when it
	// cannot. Tests give a predictable one, to plant links at its names.
	typedef bool (*RandomSource)(uint8_t *r_bytes, int p_count);

	// What an output uses of its file system, where the system offers it.
	// Tests take it away, to meet the file systems that lack it (a memory
	// card's, an older tmpfs).
	enum Feature {
		FEATURE_UNNAMED_FILES = 1,
		FEATURE_ALL = FEATURE_UNNAMED_FILES,
	};
	static void set_features_used(int p_features);

	// The instants of a run, in the order it meets them (some only where the
	// file is named from the start, or where it is unnamed), handed to an
	// observer that tests set to stop a run at each one.
	enum Step {
		STEP_MADE,     // The file exists, not yet locked.
		STEP_HELD,     // Locked.
		STEP_SYNCED,   // Whole on the disk, its mode given.
		STEP_NAMED,    // An unnamed file has its hidden name.
		STEP_CLOSED,   // The close is checked.
		STEP_MOVED,    // At the final place: done.
	};
	typedef void (*StepObserver)(Step p_step);
	static void set_step_observer(StepObserver p_observer);

	explicit TemporaryOutput(RandomSource p_random = nullptr);
	~TemporaryOutput();
	TemporaryOutput(const TemporaryOutput &) = delete;
	TemporaryOutput &operator=(const TemporaryOutput &) = delete;

	// Names reserved for the runs of one final name, so many of them under
	// way at once: a game saves a file from one place, seldom from two.
	static const int RESERVED_NAMES = 4;
	// The reserved name of slot p_slot for the file named p_final_name, as
	// it stands in their folder.
	static String reserved_name(const String &p_final_name, int p_slot);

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
	// Its name in the folder, or the one it takes first once whole while it
	// has none, for reports.
	const String &get_name() const { return name.empty() ? fixed_name : name; }
	// Gives the file p_owner and p_group, as a file written in place keeps
	// its own; false (with errno) where the system refuses.
	bool give_owner(uid_t p_owner, gid_t p_group);
	// Gives the file p_mode (unless MODE_AS_MADE), syncs it, names it if it
	// has no name, closes it and renames it over the final place.
	Error commit(mode_t p_mode, String &r_why);
	// Hands the file's descriptor to the caller, who closes it, with no name
	// left in the folder: a scratch file that no one else can open and that
	// nothing leaves behind, however the process ends. -1 when nothing was
	// made.
	int take_unnamed();

private:
	// Takes the first free name of the reserved ones and then unpredictable
	// ones: making the file there (p_make) or naming the unnamed one.
	Error _take_a_name(bool p_make, String &r_why);
	// Makes or names the file at p_candidate; false with errno otherwise
	// (EEXIST for a name that is not to be had).
	bool _take_name(const String &p_candidate, bool p_make);
	// Removes the file at p_candidate when a dead run left it (see above).
	bool _clear_dead(const String &p_candidate);

	RandomSource random;
	// How a file made at a name is opened, for each name tried.
	int made_access = 0;
	mode_t made_mode = 0600;
	int folder_fd = -1;
	int fd = -1;
	String name;          // In the folder; empty while the file has none.
	String fixed_name;    // The reserved name of the first slot.
	String random_prefix; // Of the unpredictable names.
	String final_path;    // As given, for reports.
	String final_name;    // In the folder.
};
