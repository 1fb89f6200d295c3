#pragma once

// Local files on POSIX systems, over one buffered stdio stream. Positions go
// through the platform's signed 32-bit offsets, so files stay below 2 GiB.
//
// res:// and user:// paths are kept inside their roots: a path that climbs
// out of the root, or leads out of it through a symbolic link, is refused.

#include "core/os/file_access.h"
#include "drivers/unix/folder_entry.h"

#include <cstdio>

class InPlaceOutput;
class TemporaryOutput;

class FileAccessUnix : public FileAccess {
public:
	typedef void (*CloseNotificationFunc)(const String &p_file, int p_flags);
	// Called after every close of a stream; nothing installs one by default.
	static CloseNotificationFunc close_notification_func;

private:
	FILE *f = nullptr;
	int flags = 0;
	mutable Error last_error = OK;
	// Set by a failed write, flush or close of this open (disk full, say) and
	// kept until the next open, so that get_error reports it even after close.
	bool write_failed = false;
	// During a save-and-swap, the real target; empty otherwise.
	String save_path;
	// During a whole-file save (reopen_replacing) or a save-and-swap, the
	// new file the stream writes; close() moves it over the target, any
	// other end removes it (the destructor completes a save-and-swap).
	TemporaryOutput *replacement = nullptr;
	// The mode the target had, given to the new file; MODE_AS_MADE for a
	// target that did not exist.
	unsigned replaced_mode = 0;
	// A whole-file save or save-and-swap written in place, where a new file
	// could not stand for the old one: the stream writes the new bytes aside,
	// close() copies them over the target once whole (synced before it
	// returns, as a swapped one is), any other end drops them.
	InPlaceOutput *in_place = nullptr;
	// The in-place save is a save-and-swap, which the destructor completes.
	bool in_place_swap = false;
	String path;
	String path_src;
	// For a res:// or user:// path, its root and the path itself as the
	// check against the root resolved them; empty for a plain path. Files
	// below a root are opened and made beneath their folder walked from the
	// root by descriptor, so the folder checked is the one written in.
	String real_root;
	String real_path;
	// The folder of real_path, when the check walked to it (the common case
	// of plain names): the open goes beneath it, without a second walk.
	FolderEntry walked;

	void check_errors() const;
	// Closes what is open (a whole-file save left unfinished is removed).
	void _close_for_open();
	// Takes p_path as the one opened and checks it may be; r_stat is the
	// file there (st_mode 0 for none).
	// With p_replaced_whole, the open writes the whole file anew.
	Error _take_path(const String &p_path, struct stat *r_stat, bool p_replaced_whole = false);
	// Puts back the old bytes of an in-place save of the file p_stat (the
	// path taken) that stopped during its copy, before it is opened:
	// ERR_FILE_CORRUPT, reported, when they cannot be and the file is a mix.
	Error _put_back_unfinished(const struct stat &p_stat, bool p_replaced_whole);
	// Set by the last _put_back_unfinished() when the file bears the mark
	// of a save cut short whose old bytes are nowhere.
	bool left_marked = false;
	// Opens the stream on a new file beside the path taken, to be moved over
	// it (over the file a link there names), with the mode of the file it
	// replaces when p_keep_mode.
	Error _open_replacement(const struct stat &p_stat, bool p_keep_mode);
	// OK when the file p_target (the existing target of a whole-file save)
	// opens for writing, as a write in place would open it; otherwise the
	// error that open gives.
	Error _check_writable(const String &p_target);
	// Makes the new file beside p_target with p_mode (less the umask) and
	// opens the stream on it; ERR_UNAUTHORIZED when its folder takes no new
	// file from this user.
	Error _open_new_beside(const String &p_target, unsigned p_mode);
	// True when the new file beside the existing p_stat can take its place
	// and keep all a write in place keeps: the file's only name, its owner
	// and group (given to the new file here).
	bool _replacement_keeps(const struct stat &p_stat);
	// Opens the existing target p_target to be written in place, as a plain
	// write opens it (below a root, beneath its walked folder), and the
	// stream on the bytes that close() puts there.
	Error _open_in_place(const String &p_target);
	// Flushes and closes the stream of a save: true when p_keep and every
	// byte written reached the file.
	bool _close_stream(bool p_keep);
	// Ends an in-place save: p_keep copies the new bytes over the target
	// when every write succeeded; otherwise they are dropped.
	void _end_in_place(bool p_keep);
	// Ends a whole-file save: p_keep moves the new file into place when every
	// write succeeded; otherwise, or when that fails, it is removed.
	void _end_replacement(bool p_keep);
	// The root p_path (the caller's text) is kept to, as a fixed path;
	// false for a plain path, which has none.
	bool _root_of(const String &p_path, String &r_root) const;
	// False when the path names a res:// or user:// file outside its root;
	// r_real_root and r_real_path take the resolved root and path of one
	// inside it.
	bool _is_inside_root(const String &p_path, const String &p_fixed, String *r_real_root = nullptr, String *r_real_path = nullptr) const;
	// The entry p_file (the path taken, resolved below a root) reached for
	// an open: below a root beneath the folder the check resolved (taking
	// the check's own walk when it made one), a plain path's folder by its
	// path. ERR_FILE_NO_PERMISSION for a link met on the way,
	// ERR_FILE_CANT_OPEN for any other failure.
	Error _reach(const String &p_file, FolderEntry &r_entry);
	// Opens the stream on the path taken below a root.
	Error _open_below_root(int p_mode_flags, const char *p_mode_string);

protected:
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;

public:
	bool _side_file_may_exist(const String &p_path) override;

public:
	void close() override;
	bool is_open() const override;

	String get_path() const override;
	String get_path_absolute() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;

	bool eof_reached() const override;

	uint8_t get_8() override;
	String get_line() override;
	int get_buffer(uint8_t *p_dst, int p_length) override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_path) override;

	Error _chmod(const String &p_path, int p_mod) override;

	Error reopen_replacing(const String &p_path) override;
	Error reopen_scratch(const String &p_beside) override;

	FileAccessUnix() {}
	~FileAccessUnix() override;
};
