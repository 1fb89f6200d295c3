#include "drivers/unix/file_access_unix.h"

#include "core/os/memory.h"
#include "drivers/unix/folder_entry.h"
#include "drivers/unix/in_place_output.h"
#include "drivers/unix/path_confinement.h"
#include "drivers/unix/side_file_index.h"
#include "drivers/unix/temporary_output.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

FileAccessUnix::CloseNotificationFunc FileAccessUnix::close_notification_func = nullptr;

void FileAccessUnix::check_errors() const {
	FAIL_IF(!f);
	if (feof(f)) {
		last_error = ERR_FILE_EOF;
	}
}

bool FileAccessUnix::_root_of(const String &p_path, String &r_root) const {
	const String path = p_path.find("\\") < 0 ? p_path : p_path.replace("\\", "/");
	String prefix;
	if (get_access_type() == ACCESS_RESOURCES && path.begins_with("res://")) {
		prefix = "res://";
	} else if (get_access_type() == ACCESS_USERDATA && path.begins_with("user://")) {
		prefix = "user://";
	} else {
		return false;
	}
	// The root maps like any path under it; empty means the working directory.
	r_root = fix_path(prefix);
	return true;
}

bool FileAccessUnix::_is_inside_root(const String &p_path, const String &p_fixed, String *r_real_root, String *r_real_path) const {
	String root;
	if (!_root_of(p_path, root)) {
		return true; // Plain paths have no root to keep to.
	}
	return path_is_inside_root(p_fixed, root, r_real_path, r_real_root);
}

Error FileAccessUnix::_reach(const String &p_file, FolderEntry &r_entry) {
	if (real_root.empty()) {
		return r_entry.reach_folder_by_path(p_file) == OK ? OK : ERR_FILE_CANT_OPEN;
	}
	if (p_file == real_path && walked.holds_folder()) {
		r_entry.take(walked); // Walked by the check.
		return OK;
	}
	String folder;
	String name;
	FolderEntry::split_resolved(real_root, p_file, folder, name);
	const Error reached = r_entry.reach_below_root(real_root, folder, name);
	return reached == OK || reached == ERR_FILE_NO_PERMISSION ? reached : ERR_FILE_CANT_OPEN;
}

void FileAccessUnix::_close_for_open() {
	if (replacement) {
		// Left unfinished: the target keeps what it held.
		_end_replacement(false);
	}
	if (in_place) {
		_end_in_place(false);
	}
	if (f) {
		fclose(f);
	}
	f = nullptr;
}

Error FileAccessUnix::_take_path(const String &p_path, struct stat *r_stat, bool p_replaced_whole) {
	path_src = p_path;
	path = fix_path(p_path);

	real_root = String();
	real_path = String();
	walked.reach_by_path(String());

	Error path_error = check_system_path(p_path, path);
	if (path_error != OK) {
		return path_error;
	}
	String root;
	if (_root_of(p_path, root) && walked.reach_plain_below_root(root, path, *r_stat, real_root, real_path)) {
		// Checked and walked at once; the entry is no link.
		if (r_stat->st_mode != 0 && !S_ISREG(r_stat->st_mode)) {
			return ERR_FILE_CANT_OPEN;
		}
		return _put_back_unfinished(*r_stat, p_replaced_whole);
	}
	if (!_is_inside_root(p_path, path, &real_root, &real_path)) {
		return ERR_FILE_NO_PERMISSION;
	}

	// Only regular files (after following links) are opened; a path that
	// does not exist yet goes on, since a write creates it.
	if (stat(path.utf8().get_data(), r_stat) == 0) {
		if (!S_ISREG(r_stat->st_mode)) {
			return ERR_FILE_CANT_OPEN;
		}
	} else {
		r_stat->st_mode = 0;
	}
	return _put_back_unfinished(*r_stat, p_replaced_whole);
}

Error FileAccessUnix::_put_back_unfinished(const struct stat &p_stat, bool p_replaced_whole) {
	left_marked = false;
	if (p_stat.st_mode == 0) {
		return OK;
	}
	String why;
	const Error err = InPlaceOutput::put_back_unfinished(real_root.empty() ? path : real_path, p_stat, p_replaced_whole, why, &left_marked);
	if (err != OK) {
		last_error = err;
		REPORT_ERROR(why + ".");
	}
	return err;
}

Error FileAccessUnix::_open(const String &p_path, int p_mode_flags) {
	_close_for_open();

	const char *mode_string;
	if (p_mode_flags == READ) {
		mode_string = "rb";
	} else if (p_mode_flags == WRITE) {
		mode_string = "wb";
	} else if (p_mode_flags == READ_WRITE) {
		mode_string = "rb+";
	} else if (p_mode_flags == WRITE_READ) {
		mode_string = "wb+";
	} else {
		return ERR_INVALID_PARAMETER;
	}

	struct stat st;
	// An open that empties the file writes it whole anew.
	const bool emptied = p_mode_flags == WRITE || p_mode_flags == WRITE_READ;
	Error path_error = _take_path(p_path, &st, emptied);
	if (path_error != OK) {
		return path_error;
	}

	if (is_backup_save_enabled() && p_mode_flags == WRITE) {
		// The new file is made as a whole-file save makes its own: at a name
		// known beforehand ("PATH.tmp") a link could stand, which the write
		// would go through and the move would then put in PATH's place.
		save_path = path;
		const Error made = _open_replacement(st, false);
		if (made != OK) {
			save_path = "";
			return made;
		}
		flags = p_mode_flags;
		return OK;
	}

	write_failed = false;
	if (real_root.empty()) {
		f = fopen(path.utf8().get_data(), mode_string);
		if (f == nullptr) {
			last_error = ERR_FILE_CANT_OPEN;
			return ERR_FILE_CANT_OPEN;
		}
	} else {
		const Error opened = _open_below_root(p_mode_flags, mode_string);
		if (opened != OK) {
			last_error = ERR_FILE_CANT_OPEN;
			return opened;
		}
	}
	if (left_marked && !InPlaceOutput::take_mark_off(fileno(f))) {
		// A save cut short whose old bytes are nowhere: emptied, the file
		// is no mix any more, but would read as one.
		fclose(f);
		f = nullptr;
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	last_error = OK;
	write_failed = false;
	flags = p_mode_flags;
	return OK;
}

Error FileAccessUnix::_open_below_root(int p_mode_flags, const char *p_mode_string) {
	int open_flags = O_RDONLY;
	if (p_mode_flags == WRITE) {
		open_flags = O_WRONLY | O_CREAT | O_TRUNC;
	} else if (p_mode_flags == READ_WRITE) {
		open_flags = O_RDWR;
	} else if (p_mode_flags == WRITE_READ) {
		open_flags = O_RDWR | O_CREAT | O_TRUNC;
	}
	if (path.ends_with("/")) {
		return ERR_FILE_CANT_OPEN; // A folder's name, which no file takes.
	}
	FolderEntry entry;
	const Error reached = _reach(real_path, entry);
	if (reached != OK) {
		return reached;
	}
	// The check resolved every link to the file: one at its name now was
	// swapped in since, and is not followed.
	const int fd = openat(entry.folder(), entry.name(), open_flags | O_NOFOLLOW | O_CLOEXEC, 0666);
	const Error failure = fd < 0 ? FolderEntry::refusal_of(errno, ERR_FILE_CANT_OPEN) : OK;
	f = fd < 0 ? nullptr : fdopen(fd, p_mode_string);
	if (!f) {
		if (fd >= 0) {
			::close(fd);
		}
		return failure != OK ? failure : ERR_FILE_CANT_OPEN;
	}
	return OK;
}

Error FileAccessUnix::reopen_replacing(const String &p_path) {
	_close_for_open();
	struct stat st;
	const Error err = _take_path(p_path, &st, true);
	if (err != OK) {
		return err;
	}
	const Error made = _open_replacement(st, true);
	if (made != OK) {
		return made;
	}
	flags = WRITE;
	return OK;
}

// Links one path may pass through, as the system follows them.
static const int LINKS_FOLLOWED = 40;

// The file a write through the link p_path makes when the link (or the
// chain of links it starts) names no file yet: the last name of the chain,
// in its folder as resolved now. A save puts its new file there, as a write
// through the link would make it, rather than a file in the link's place.
// False when the chain leads nowhere a file can go.
static bool _file_a_dangling_link_names(const String &p_path, String &r_named) {
	String at = p_path;
	for (int followed = 0; followed <= LINKS_FOLLOWED; followed++) {
		struct stat st;
		const CharString at_utf8 = at.utf8();
		if (lstat(at_utf8.get_data(), &st) != 0) {
			if (followed == 0 || errno != ENOENT) {
				return false;
			}
			String folder;
			String name;
			FolderEntry::split(at, folder, name);
			char real[PATH_MAX];
			if (!realpath(folder.utf8().get_data(), real)) {
				return false;
			}
			const String real_folder = String::utf8(real);
			r_named = (real_folder.ends_with("/") ? real_folder : real_folder + "/") + name;
			return true;
		}
		if (!S_ISLNK(st.st_mode)) {
			return false; // Made since the look that found nothing.
		}
		char text[PATH_MAX];
		const ssize_t length = readlink(at_utf8.get_data(), text, sizeof(text) - 1);
		if (length <= 0) {
			return false;
		}
		text[length] = '\0';
		const String named = String::utf8(text);
		if (named.begins_with("/")) {
			at = named;
		} else {
			String folder;
			String name;
			FolderEntry::split(at, folder, name);
			at = (folder == "/" ? folder : folder + "/") + named;
		}
	}
	return false;
}

Error FileAccessUnix::_open_replacement(const struct stat &p_stat, bool p_keep_mode) {
	String target = path;
	replaced_mode = TemporaryOutput::MODE_AS_MADE;
	struct stat link_st;
	if (p_stat.st_mode == 0 && real_root.empty() && lstat(path.utf8().get_data(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
		// Below a root a link leading nowhere is refused before this. One
		// whose file cannot be made (a missing folder, a loop) fails as a
		// write through it would, and stays.
		if (!_file_a_dangling_link_names(path, target)) {
			last_error = ERR_FILE_CANT_OPEN;
			return ERR_FILE_CANT_OPEN;
		}
	}
	if (S_ISREG(p_stat.st_mode)) {
		// The file a link names is the one replaced, as a write through
		// the link would change it; the link stays.
		struct stat link_st;
		char real[PATH_MAX];
		if (lstat(target.utf8().get_data(), &link_st) == 0 && S_ISLNK(link_st.st_mode) && realpath(target.utf8().get_data(), real)) {
			target = String::utf8(real);
		}
		if (p_keep_mode) {
			// Written in place, a file keeps its mode: so does its
			// replacement. A file that could not be opened for writing
			// is not replaced either.
			const Error writable = _check_writable(target);
			if (writable != OK) {
				last_error = ERR_FILE_CANT_OPEN;
				return writable;
			}
			replaced_mode = unsigned(p_stat.st_mode & 07777);
		}
	}

	// Made as fopen makes a file, so a new one gets the same mode. Below a
	// root, the folder and name are those the check resolved.
	const bool exists = S_ISREG(p_stat.st_mode);
	Error made = exists && p_stat.st_nlink > 1 ? ERR_UNAUTHORIZED : _open_new_beside(real_root.empty() ? target : real_path, 0666);
	if (made == OK && exists && !_replacement_keeps(p_stat)) {
		fclose(f);
		f = nullptr;
		memdelete(replacement); // Removes the new file.
		replacement = nullptr;
		made = ERR_UNAUTHORIZED;
	}
	if (made == ERR_UNAUTHORIZED && exists) {
		// A file with other names, of another owner or group, or in a
		// folder this user cannot add to: a new file in its place would
		// lose what a write keeps, so it is written as a write writes it.
		return _open_in_place(target);
	}
	if (made != OK) {
		return made;
	}
	if (save_path.empty()) {
		path = target;
	} else {
		// A save-and-swap shows the file it writes until the close.
		String folder;
		String name;
		FolderEntry::split(target, folder, name);
		path = (target.find("/") < 0 ? String() : (folder == "/" ? folder : folder + "/")) + replacement->get_name();
		save_path = target;
	}
	return OK;
}

bool FileAccessUnix::_replacement_keeps(const struct stat &p_stat) {
	struct stat made;
	if (fstat(replacement->get_fd(), &made) != 0) {
		return false;
	}
	return (made.st_uid == p_stat.st_uid && made.st_gid == p_stat.st_gid) || replacement->give_owner(p_stat.st_uid, p_stat.st_gid);
}

// A save's stream, on a second descriptor of p_fd (the output's own); null
// when none can be made. It is not given to a program started meanwhile,
// which would hold the save's lock as long as it runs.
static FILE *_write_stream_on(int p_fd) {
	const int stream_fd = fcntl(p_fd, F_DUPFD_CLOEXEC, 0);
	FILE *stream = stream_fd < 0 ? nullptr : fdopen(stream_fd, "wb");
	if (!stream && stream_fd >= 0) {
		::close(stream_fd);
	}
	return stream;
}

Error FileAccessUnix::_open_in_place(const String &p_target) {
	const bool swap = !save_path.empty();
	const String shown = swap ? save_path : path;
	save_path = "";
	write_failed = false;
	last_error = ERR_FILE_CANT_OPEN;
	int target_fd = -1;
	if (real_root.empty()) {
		target_fd = ::open(p_target.utf8().get_data(), O_RDWR | O_CLOEXEC);
		if (target_fd < 0) {
			return ERR_FILE_CANT_OPEN;
		}
	} else {
		FolderEntry entry;
		const Error reached = _reach(real_path, entry);
		if (reached != OK) {
			return reached;
		}
		// As every open below a root: a link at the name is not followed.
		target_fd = openat(entry.folder(), entry.name(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
		if (target_fd < 0) {
			return FolderEntry::refusal_of(errno, ERR_FILE_CANT_OPEN);
		}
	}
	// Nothing is written to the target before close(): it is not cut here.
	// It is read too, for the old bytes kept while the new go over them.
	in_place = memnew(InPlaceOutput);
	String why;
	f = in_place->create(target_fd, why) == OK ? _write_stream_on(in_place->get_fd()) : nullptr;
	if (!f) {
		memdelete(in_place);
		in_place = nullptr;
		return ERR_FILE_CANT_OPEN;
	}
	in_place_swap = swap;
	path = real_root.empty() ? p_target : shown;
	last_error = OK;
	return OK;
}

bool FileAccessUnix::_close_stream(bool p_keep) {
	bool written = p_keep && !write_failed;
	if (f) {
		// Buffered bytes reach the file here, so this is where a full disk
		// shows first.
		written = fflush(f) == 0 && written;
		written = fclose(f) == 0 && written;
		f = nullptr;
	}
	return written;
}

void FileAccessUnix::_end_in_place(bool p_keep) {
	const bool written = _close_stream(p_keep);
	String why;
	const Error committed = written ? in_place->commit(why) : ERR_FILE_CANT_WRITE;
	memdelete(in_place);
	in_place = nullptr;
	const bool swap = in_place_swap;
	in_place_swap = false;
	if (close_notification_func) {
		close_notification_func(path, flags);
	}
	if (!p_keep || committed == OK) {
		return;
	}
	write_failed = true;
	if (swap && close_fail_notify) {
		close_fail_notify(path);
	}
	if (committed == ERR_FILE_CORRUPT) {
		REPORT_ERROR("Writing failed part way through '" + path + "': " + why + ".");
		return;
	}
	REPORT_ERROR("Writing failed; not replacing '" + path + "'." + (why.empty() ? String() : " " + why + "."));
}

Error FileAccessUnix::_check_writable(const String &p_target) {
	int fd = -1;
	if (real_root.empty()) {
		fd = ::open(p_target.utf8().get_data(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0) {
			return ERR_FILE_CANT_OPEN;
		}
	} else {
		// The entry is reached again by the new file's making.
		FolderEntry entry;
		const Error reached = _reach(real_path, entry);
		if (reached != OK) {
			return reached;
		}
		fd = openat(entry.folder(), entry.name(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
		walked.take(entry);
		if (fd < 0) {
			return FolderEntry::refusal_of(errno, ERR_FILE_CANT_OPEN);
		}
	}
	::close(fd);
	return OK;
}

Error FileAccessUnix::reopen_scratch(const String &p_beside) {
	_close_for_open();
	struct stat st;
	const Error err = _take_path(p_beside, &st);
	if (err != OK) {
		return err;
	}
	write_failed = false;
	// Only its maker reads it, and its name goes as soon as it is open: a
	// process that dies holding it leaves nothing in the folder, and a close
	// has nothing to remove.
	const String beside = real_root.empty() ? path : real_path;
	FolderEntry entry;
	const Error reached = _reach(beside, entry);
	if (reached != OK) {
		last_error = ERR_FILE_CANT_OPEN;
		return reached;
	}
	TemporaryOutput made;
	String why;
	const int fd = made.create_in(entry.release_folder(), beside, why, 0600, true) == OK ? made.take_unnamed() : -1;
	f = fd < 0 ? nullptr : fdopen(fd, "wb+");
	if (!f) {
		if (fd >= 0) {
			::close(fd);
		}
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	last_error = OK;
	flags = WRITE_READ;
	return OK;
}

Error FileAccessUnix::_open_new_beside(const String &p_target, unsigned p_mode) {
	write_failed = false;
	FolderEntry entry;
	const Error reached = _reach(p_target, entry);
	if (reached != OK) {
		last_error = ERR_FILE_CANT_OPEN;
		return reached;
	}
	if (faccessat(entry.folder(), ".", W_OK | X_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) {
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_UNAUTHORIZED;
	}
	replacement = memnew(TemporaryOutput);
	String why;
	// A failed open is the caller's to tell, as for any open.
	if (replacement->create_in(entry.release_folder(), p_target, why, mode_t(p_mode)) != OK) {
		memdelete(replacement);
		replacement = nullptr;
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	// The output keeps its own descriptor for the sync and the move.
	f = _write_stream_on(replacement->get_fd());
	if (!f) {
		memdelete(replacement);
		replacement = nullptr;
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	last_error = OK;
	return OK;
}

void FileAccessUnix::_end_replacement(bool p_keep) {
	const bool written = _close_stream(p_keep);
	String why;
	const Error committed = written ? replacement->commit(mode_t(replaced_mode), why) : ERR_FILE_CANT_WRITE;
	// Not committed, the new file is removed here.
	memdelete(replacement);
	replacement = nullptr;
	if (close_notification_func) {
		close_notification_func(path, flags);
	}
	const String swapped = save_path;
	save_path = "";
	if (!p_keep || committed == OK) {
		return;
	}
	write_failed = true;
	if (swapped.empty()) {
		REPORT_ERROR("Writing failed; not replacing '" + path + "'." + (why.empty() ? String() : " " + why + "."));
		return;
	}
	if (close_fail_notify) {
		close_fail_notify(swapped);
	}
	// Whole and synced, only the move failed: told as it always was.
	const int rename_error = written && committed == ERR_CANT_CREATE ? -1 : 0;
	FAIL_IF(rename_error != 0);
	REPORT_ERROR("Writing failed; not replacing '" + swapped + "'.");
}

void FileAccessUnix::close() {
	if (replacement) {
		_end_replacement(true);
		return;
	}
	if (in_place) {
		_end_in_place(true);
		return;
	}
	if (!f) {
		return;
	}
	// Buffered bytes reach the disk here, so this is where a full disk shows.
	if (fclose(f) != 0) {
		write_failed = true;
	}
	f = nullptr;

	if (close_notification_func) {
		close_notification_func(path, flags);
	}
	if (write_failed) {
		REPORT_ERROR("Writing failed: '" + path + "'.");
	}
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

String FileAccessUnix::get_path() const {
	return path_src;
}

String FileAccessUnix::get_path_absolute() const {
	return path;
}

void FileAccessUnix::seek(uint64_t p_position) {
	FAIL_IF(!f);

	last_error = OK;
	// off_t is 64 bits in every build (_FILE_OFFSET_BITS=64), so a position
	// past 2 GiB reaches the file on 32-bit hosts too.
	if (p_position > uint64_t(INT64_MAX) || fseeko(f, off_t(p_position), SEEK_SET)) {
		check_errors();
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	FAIL_IF(!f);

	if (fseeko(f, off_t(p_position), SEEK_END)) {
		check_errors();
	}
}

uint64_t FileAccessUnix::get_position() const {
	FAIL_IF_V(!f, 0);

	off_t pos = ftello(f);
	if (pos < 0) {
		check_errors();
		FAIL_NOW_V(0);
	}
	return uint64_t(pos);
}

uint64_t FileAccessUnix::get_len() const {
	FAIL_IF_V(!f, 0);

	// A file opened only for reading has nothing buffered to add: its size
	// is the system's, asked without moving the stream (seeking to the end
	// and back drops the stream's buffer, which is then read again).
	if (flags == READ) {
		struct stat st;
		if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
			return uint64_t(st.st_size);
		}
	}

	off_t pos = ftello(f);
	FAIL_IF_V(pos < 0, 0);
	FAIL_IF_V(fseeko(f, 0, SEEK_END), 0);
	off_t size = ftello(f);
	FAIL_IF_V(size < 0, 0);
	FAIL_IF_V(fseeko(f, pos, SEEK_SET), 0);

	return uint64_t(size);
}

bool FileAccessUnix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint8_t FileAccessUnix::get_8() {
	FAIL_IF_V(!f, 0);
	// One access is used by one thread at a time, so the stream's own lock
	// would only cost a lock and an unlock per byte of every line read.
	int c = getc_unlocked(f);
	if (c == EOF) {
		check_errors();
		return '\0';
	}
	return (uint8_t)c;
}

String FileAccessUnix::get_line() {
	// The same line as the general reader gives, read straight from the
	// stream: text files are read line by line, and a virtual call and an
	// end check per byte cost more than the bytes themselves.
	FAIL_IF_V(!f, String());
	CharBuffer line;
	int c;
	while ((c = getc_unlocked(f)) != EOF) {
		if (c == '\n' || c == '\0') {
			line.push_back(0);
			return String::utf8(line.get_data());
		}
		if (c != '\r') {
			line.push_back((char)c);
		}
	}
	check_errors();
	line.push_back(0);
	return String::utf8(line.get_data());
}

int FileAccessUnix::get_buffer(uint8_t *p_dst, int p_length) {
	FAIL_IF_V(!f, -1);
	FAIL_IF_V(p_length < 0, -1);
	int read = fread(p_dst, 1, p_length, f);
	check_errors();
	return read;
}

Error FileAccessUnix::get_error() const {
	return write_failed ? ERR_FILE_CANT_WRITE : last_error;
}

void FileAccessUnix::flush() {
	FAIL_IF(!f);
	if (fflush(f) != 0) {
		write_failed = true;
	}
}

void FileAccessUnix::store_8(uint8_t p_dest) {
	FAIL_IF(!f);
	if (REPORT_IF(fwrite(&p_dest, 1, 1, f) != 1)) {
		write_failed = true;
	}
}

void FileAccessUnix::store_buffer(const uint8_t *p_src, int p_length) {
	FAIL_IF(!f);
	FAIL_IF(p_length < 0);
	// An empty buffer may come without storage; the C library must not see
	// its null address.
	if (p_length == 0) {
		return;
	}
	if (REPORT_IF((int)fwrite(p_src, 1, p_length, f) != p_length)) {
		write_failed = true;
	}
}

bool FileAccessUnix::file_exists(const String &p_path) {
	String filename = fix_path(p_path);
	if (path_holds_nul(p_path) || !_is_inside_root(p_path, filename)) {
		return false;
	}

	struct stat status = {};
	if (stat(filename.utf8().get_data(), &status) != 0) {
		return false;
	}
	if (access(filename.utf8().get_data(), F_OK) != 0) {
		return false;
	}
	return S_ISREG(status.st_mode);
}

bool FileAccessUnix::_side_file_may_exist(const String &p_path) {
	const String file = fix_path(p_path);
	if (file.find("/") < 0) {
		return true;
	}
	String dir;
	String name;
	FolderEntry::split(file, dir, name);
	return ::side_file_may_exist(dir, name);
}

uint64_t FileAccessUnix::_get_modified_time(const String &p_file) {
	String file = fix_path(p_file);
	String root;
	String real;
	if (path_holds_nul(p_file) || !_is_inside_root(p_file, file, &root, &real)) {
		return 0;
	}

	struct stat flags = {};
	if (root.empty()) {
		if (stat(file.utf8().get_data(), &flags) == 0) {
			return flags.st_mtime;
		}
		FAIL_NOW_V(0);
	}
	// Beneath the folder the check resolved, as an open goes: a folder
	// swapped for a link since cannot lead the look outside the root.
	String folder;
	String name;
	FolderEntry::split_resolved(root, real, folder, name);
	FolderEntry entry;
	const Error reached = entry.reach_below_root(root, folder, name);
	if (reached == ERR_FILE_NO_PERMISSION || (reached == OK && entry.link_swapped_in())) {
		return 0;
	}
	if (reached == OK && fstatat(entry.folder(), entry.name(), &flags, AT_SYMLINK_NOFOLLOW) == 0) {
		return flags.st_mtime;
	}
	FAIL_NOW_V(0);
}

Error FileAccessUnix::_chmod(const String &p_path, int p_mod) {
	String file = fix_path(p_path);
	const Error path_error = check_system_path(p_path, file);
	if (path_error != OK) {
		return path_error;
	}
	String root;
	String real;
	if (!_is_inside_root(p_path, file, &root, &real)) {
		return ERR_FILE_NO_PERMISSION;
	}
	if (root.empty()) {
		return chmod(file.utf8().get_data(), p_mod) == 0 ? OK : FAILED;
	}

	// Beneath the folder the check resolved, as a save goes, and never
	// through a link at the name: the check resolved every link to the
	// file, so one there now was swapped in since.
	String folder;
	String name;
	FolderEntry::split_resolved(root, real, folder, name);
	FolderEntry entry;
	const Error reached = entry.reach_below_root(root, folder, name);
	if (reached != OK) {
		return reached;
	}
	if (fchmodat(entry.folder(), entry.name(), mode_t(p_mod), AT_SYMLINK_NOFOLLOW) == 0) {
		return OK;
	}
	const int failed_errno = errno;
	if (entry.link_swapped_in()) {
		return ERR_FILE_NO_PERMISSION;
	}
	// Where the system cannot change a mode without following (no /proc to
	// do it through), the name was no link a moment ago.
	if ((failed_errno == EOPNOTSUPP || failed_errno == ENOTSUP) && fchmodat(entry.folder(), entry.name(), mode_t(p_mod), 0) == 0) {
		return OK;
	}
	return FAILED;
}

FileAccessUnix::~FileAccessUnix() {
	if (replacement && save_path.empty()) {
		// A whole-file save given up before close(): the target stays. A
		// save-and-swap is completed by the close below.
		_end_replacement(false);
	}
	if (in_place && !in_place_swap) {
		_end_in_place(false);
	}
	close();
}
