#include "drivers/unix/path_confinement.h"

#include "core/error_macros.h"
#include "core/hash_map.h"
#include "core/ustring.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__linux__) && defined(SYS_openat2)
#include <linux/openat2.h>
#endif

#ifdef O_PATH
// A folder on the way need only be searchable, as for a path.
static const int FOLDER_WALK_ACCESS = O_PATH;
#else
static const int FOLDER_WALK_ACCESS = O_RDONLY;
#endif

// Opens p_relative (plain names only) beneath the folder p_folder in one
// look-up, meeting no link on the way or at the end: ELOOP when one stands
// there. ENOSYS where the system cannot (the caller walks part by part).
static std::atomic<uint64_t> look_ups(0);

static int _open_without_links(int p_folder, const char *p_relative, int p_flags) {
	look_ups++;
#if defined(__linux__) && defined(SYS_openat2)
	struct open_how how = {};
	how.flags = uint64_t(p_flags);
	how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
	const int fd = int(syscall(SYS_openat2, p_folder, p_relative, &how, sizeof(how)));
	if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)) {
		errno = ENOSYS; // Not offered here, or refused by a filter.
	}
	return fd;
#else
	(void)p_folder;
	(void)p_relative;
	(void)p_flags;
	errno = ENOSYS;
	return -1;
#endif
}

static String _working_dir() {
	char buf[PATH_MAX];
	if (!getcwd(buf, PATH_MAX)) {
		return String();
	}
	return String::utf8(buf);
}

// Removes "." and empty parts and applies each ".." to the part before it;
// ".." at the top stays at "/", as the operating system does.
static String _normalise_absolute(const String &p_path) {
	Vector<String> parts = p_path.split("/");
	Vector<String> kept;
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == "" || part == ".") {
			continue;
		}
		if (part == "..") {
			if (kept.size()) {
				kept.resize_shrink(kept.size() - 1);
			}
			continue;
		}
		kept.push_back(part);
	}
	String result;
	for (int i = 0; i < kept.size(); i++) {
		result += "/" + kept[i];
	}
	return result == "" ? String("/") : result;
}

// The names in a path: the look-ups the system makes to resolve it whole,
// one for each.
static uint64_t _names_in(const String &p_path) {
	uint64_t names = 0;
	const int length = p_path.length();
	for (int i = 0; i < length; i++) {
		names += p_path[i] != '/' && (i == 0 || p_path[i - 1] == '/');
	}
	return names > 0 ? names : 1;
}

bool resolve_real_path(const String &p_path, String &r_resolved) {
	String head = p_path;
	if (!head.begins_with("/")) {
		String cwd = _working_dir();
		if (cwd == "") {
			return false;
		}
		head = head == "" ? cwd : cwd + "/" + head;
	}

	// Walk up until a part exists, keeping what did not exist to append.
	String rest;
	while (true) {
		char buf[PATH_MAX];
		look_ups += _names_in(head);
		if (realpath(head.utf8().get_data(), buf)) {
			String base = String::utf8(buf);
			r_resolved = _normalise_absolute(rest == "" ? base : base + "/" + rest);
			return true;
		}
		if (errno != ENOENT && errno != ENOTDIR) {
			return false;
		}
		struct stat st;
		if (lstat(head.utf8().get_data(), &st) == 0) {
			return false; // There, yet unresolvable: a dangling or looping link.
		}
		int slash = head.rfind("/");
		if (slash < 0 || head == "/") {
			return false;
		}
		String name = head.substr(slash + 1, head.length());
		head = slash == 0 ? String("/") : head.substr(0, slash);
		rest = rest == "" ? name : name + "/" + rest;
	}
}

// A path's text without the slashes that end it ("/" stays "/").
static String _without_end_slashes(const String &p_path) {
	String path = p_path;
	while (path.length() > 1 && path.ends_with("/")) {
		path = path.substr(0, path.length() - 1);
	}
	return path;
}

bool path_is_below(const String &p_path, const String &p_root) {
	const String root = _without_end_slashes(p_root);
	if (root == "/" || p_path == root) {
		return true;
	}
	return p_path.begins_with(root) && p_path.length() > root.length() && p_path[root.length()] == '/';
}

namespace {

// A root as last resolved, and the directory it was then: while its text
// still leads to that directory (and the resolved text names it too), the
// resolved text is the root's real path, without a look-up per part, and
// the folder it holds open is the root, for walks beneath it. Shared by
// whoever looks it up, and closed with the last of them.
struct ResolvedRoot {
	String real;
	// The root's text and its real path as the system takes them.
	CharString root_bytes;
	CharString real_bytes;
	bool real_is_text = false;
	dev_t device = 0;
	ino_t inode = 0;
	int folder_fd = -1;

	ResolvedRoot() {}
	~ResolvedRoot() {
		if (folder_fd >= 0) {
			close(folder_fd);
		}
	}
	ResolvedRoot(const ResolvedRoot &) = delete;
	ResolvedRoot &operator=(const ResolvedRoot &) = delete;
};

struct RootCache {
	std::mutex lock;
	HashMap<String, std::shared_ptr<const ResolvedRoot>> roots;
};

RootCache &_root_cache() {
	static RootCache cache;
	return cache;
}

bool _names_directory(const char *p_path, dev_t p_device, ino_t p_inode) {
	struct stat st;
	look_ups++;
	return stat(p_path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == p_device && st.st_ino == p_inode;
}

// The root p_root as remembered, while it still holds; false when it cannot
// be told that way (the caller resolves it in full).
bool _known_root(const String &p_root, std::shared_ptr<const ResolvedRoot> &r_known) {
	if (!p_root.begins_with("/")) {
		return false; // Relative to a working directory that can change.
	}
	RootCache &cache = _root_cache();
	{
		std::lock_guard<std::mutex> hold(cache.lock);
		const std::shared_ptr<const ResolvedRoot> *entry = cache.roots.getptr(p_root);
		if (!entry) {
			return false;
		}
		r_known = *entry;
	}
	const ResolvedRoot &known = *r_known;
	if (!_names_directory(known.root_bytes.get_data(), known.device, known.inode)) {
		return false;
	}
	return known.real_is_text || _names_directory(known.real_bytes.get_data(), known.device, known.inode);
}

// The real path of an absolute root, remembered; false when it cannot be
// told that way.
bool _known_real_root(const String &p_root, String &r_real) {
	std::shared_ptr<const ResolvedRoot> known;
	if (!_known_root(p_root, known)) {
		return false;
	}
	r_real = known->real;
	return true;
}

void _remember_real_root(const String &p_root, const String &p_real) {
	if (!p_root.begins_with("/")) {
		return;
	}
	std::shared_ptr<ResolvedRoot> entry = std::make_shared<ResolvedRoot>();
	look_ups++;
	entry->folder_fd = open(p_real.utf8().get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_CLOEXEC);
	struct stat st;
	if (entry->folder_fd < 0 || fstat(entry->folder_fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
		return; // Only a directory that is there has an identity to check.
	}
	entry->real = p_real;
	entry->root_bytes = p_root.utf8();
	entry->real_bytes = p_real.utf8();
	entry->real_is_text = p_real == _without_end_slashes(p_root);
	entry->device = st.st_dev;
	entry->inode = st.st_ino;
	RootCache &cache = _root_cache();
	std::lock_guard<std::mutex> hold(cache.lock);
	cache.roots[p_root] = entry;
}

// The names of p_path below the root p_root, joined by single slashes, when
// they are plain names only (no "." or ".."); false otherwise. An end slash
// makes it false too, unless p_folder_end: a path resolves the same with one
// or without, but a file's path written with one names no file.
bool _plain_names_below(const String &p_path, const String &p_root, String &r_relative, bool p_folder_end = false) {
	int root_length = p_root.length();
	while (root_length > 1 && p_root[root_length - 1] == '/') {
		root_length--;
	}
	int length = p_path.length();
	while (p_folder_end && length > root_length + 1 && p_path[length - 1] == '/') {
		length--;
	}
	if ((root_length == 1 && p_root[0] == '/') || length <= root_length + 1 || p_path[root_length] != '/' || p_path[length - 1] == '/') {
		return false;
	}
	for (int i = 0; i < root_length; i++) {
		if (p_path[i] != p_root[i]) {
			return false;
		}
	}
	// Read in one pass: the common path needs no copy of its parts.
	const CharType *c = p_path.ptr() + root_length + 1;
	const CharType *end = p_path.ptr() + length;
	bool plain = true;
	for (const CharType *part = c; part < end && plain;) {
		const CharType *stop = part;
		while (stop < end && *stop != '/') {
			stop++;
		}
		const long size = long(stop - part);
		plain = size > 0 && !(size == 1 && part[0] == '.') && !(size == 2 && part[0] == '.' && part[1] == '.');
		part = stop + 1;
	}
	if (plain) {
		r_relative = p_path.substr(root_length + 1, length - root_length - 1);
		return true;
	}
	const Vector<String> parts = p_path.substr(root_length + 1, length - root_length - 1).split("/");
	String relative;
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == "") {
			continue; // Doubled slashes count once.
		}
		if (part == "." || part == "..") {
			return false;
		}
		relative += relative.empty() ? part : "/" + part;
	}
	r_relative = relative;
	return !relative.empty();
}

// The real path of p_path when it is the root followed by plain names only,
// each an entry that is no link or, from the first missing one on, not
// there: then it is the root's real path followed by those names (as a full
// resolution would append the missing part as written), told by one look-up
// of the whole path beneath the root, or one per name up to the first
// missing one; end slashes change nothing. False for anything else ("." or
// "..", a link, a part below a file), which is resolved in full.
bool _resolve_plain_below(const String &p_path, const String &p_root, const String &p_real_root, String &r_resolved) {
	String relative;
	if (!_plain_names_below(p_path, p_root, relative, true)) {
		return false;
	}
	look_ups++;
	const int root_fd = open(p_real_root.utf8().get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_CLOEXEC);
	if (root_fd < 0) {
		return false;
	}
	const CharString relative_bytes = relative.utf8();
	int fd = _open_without_links(root_fd, relative_bytes.get_data(), FOLDER_WALK_ACCESS | O_NOFOLLOW | O_CLOEXEC);
	bool plain = fd >= 0;
	if (fd >= 0) {
		// A link at the end is opened itself, not refused.
		struct stat st;
		plain = fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode);
		close(fd);
	} else if (errno == ENOENT && relative.find("/") > 0) {
		// Mostly only the last name is missing (a file or folder about to
		// be made): its folder is looked up whole too.
		const int slash = relative.rfind("/");
		const int folder = _open_without_links(root_fd, relative.substr(0, slash).utf8().get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_CLOEXEC);
		struct stat st;
		plain = folder >= 0 && fstatat(folder, relative.substr(slash + 1, relative.length()).utf8().get_data(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
		if (folder >= 0) {
			close(folder);
		}
	}
	if (fd < 0 && !plain && (errno == ENOSYS || errno == ENOENT)) {
		// Part by part, to find the first missing one.
		plain = true;
		fd = root_fd;
		const Vector<String> names = relative.split("/");
		for (int i = 0; i < names.size(); i++) {
			look_ups++;
			const int next = openat(fd, names[i].utf8().get_data(), FOLDER_WALK_ACCESS | O_NOFOLLOW | O_CLOEXEC);
			struct stat st;
			const bool link = next >= 0 && fstat(next, &st) == 0 && S_ISLNK(st.st_mode);
			const int failure = errno;
			if (fd != root_fd) {
				close(fd);
			}
			fd = next;
			if (link || (next < 0 && failure != ENOENT)) {
				plain = false; // A link, or no folder to go on in.
				break;
			}
			if (next < 0) {
				break; // Missing: the names below stay as written.
			}
		}
		if (fd >= 0 && fd != root_fd) {
			close(fd);
		}
	}
	close(root_fd);
	if (!plain) {
		return false;
	}
	r_resolved = (p_real_root == "/" ? String() : p_real_root) + "/" + relative;
	return true;
}

} // namespace

bool path_is_inside_root(const String &p_path, const String &p_root, String *r_resolved, String *r_real_root) {
	String path;
	String root;
	bool inside = false;
	bool decided = false;
	if (_known_real_root(p_root, root)) {
		if (_resolve_plain_below(p_path, p_root, root, path)) {
			inside = decided = true; // Below the root by construction.
		} else if (!resolve_real_path(p_path, path)) {
			return false;
		} else if (path_is_below(path, root)) {
			inside = decided = true;
		}
		// Refused against the remembered root: decide on a fresh one, so a
		// root reached by new paths since is judged as it is now.
	}
	if (!decided) {
		if (!resolve_real_path(p_root, root)) {
			return false;
		}
		_remember_real_root(p_root, root);
		if (path.empty() && !resolve_real_path(p_path, path)) {
			return false;
		}
		inside = path_is_below(path, root);
	}
	if (inside && r_resolved) {
		*r_resolved = path;
	}
	if (inside && r_real_root) {
		*r_real_root = root;
	}
	return inside;
}

int open_folder_below_root(const String &p_real_root, const String &p_folder) {
	if (!path_is_below(p_folder, p_real_root)) {
		errno = EACCES;
		return -1;
	}
	// The root's own path is the user's to trust.
	look_ups++;
	int fd = open(p_real_root.utf8().get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0) {
		return -1;
	}
	const String root = _without_end_slashes(p_real_root);
	const Vector<String> parts = p_folder.substr(root == "/" ? 0 : root.length(), p_folder.length()).split("/");
	String relative;
	for (int i = 0; i < parts.size(); i++) {
		if (!parts[i].empty()) {
			relative += relative.empty() ? parts[i] : "/" + parts[i];
		}
	}
	if (relative.empty()) {
		return fd;
	}
	const int folder = _open_without_links(fd, relative.utf8().get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_CLOEXEC);
	if (folder >= 0 || errno != ENOSYS) {
		const int failure = errno;
		close(fd);
		errno = failure;
		return folder;
	}
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i].empty()) {
			continue;
		}
		const CharString part = parts[i].utf8();
		look_ups++;
		const int next = openat(fd, part.get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (next < 0) {
			int failure = errno;
			struct stat st;
			if (fstatat(fd, part.get_data(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
				failure = ELOOP; // Some systems tell a link met so as ENOTDIR.
			}
			close(fd);
			errno = failure;
			return -1;
		}
		close(fd);
		fd = next;
	}
	return fd;
}

int open_plain_folder_below_root(const String &p_path, const String &p_root, String &r_real_root, String &r_real_path, String &r_name) {
	std::shared_ptr<const ResolvedRoot> root;
	String relative;
	if (!_plain_names_below(p_path, p_root, relative) || !_known_root(p_root, root)) {
		errno = ENOSYS;
		return -1;
	}
	const String &real_root = root->real;
	const int slash = relative.rfind("/");
	int fd = -1;
	if (slash < 0) {
		fd = fcntl(root->folder_fd, F_DUPFD_CLOEXEC, 0);
	} else {
		fd = _open_without_links(root->folder_fd, relative.substr(0, slash).utf8().get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_CLOEXEC);
	}
	if (fd < 0) {
		return -1;
	}
	r_real_root = real_root;
	r_real_path = (real_root == "/" ? String() : real_root) + "/" + relative;
	r_name = slash < 0 ? relative : relative.substr(slash + 1, relative.length());
	return fd;
}

bool path_holds_nul(const String &p_path) {
	const int length = p_path.length();
	for (int i = 0; i < length; i++) {
		if (p_path[i] == 0) {
			return true;
		}
	}
	return false;
}

// Whether the system can take the path: below PATH_MAX bytes in all and no
// name longer than NAME_MAX bytes. Past them it answers ENAMETOOLONG, which
// the root test above would take for a path it cannot place.
static bool _fits_system_limits(const String &p_path) {
	const CharString bytes = p_path.utf8();
	if (bytes.length() >= PATH_MAX) {
		return false;
	}
	int name_length = 0;
	for (const char *c = bytes.get_data(); *c; c++) {
		name_length = *c == '/' ? 0 : name_length + 1;
		if (name_length > NAME_MAX) {
			return false;
		}
	}
	return true;
}

Error check_system_path(const String &p_given, const String &p_physical) {
	if (path_holds_nul(p_given) || path_holds_nul(p_physical)) {
		return ERR_FILE_BAD_PATH;
	}
	if (!_fits_system_limits(p_physical)) {
		REPORT_ERROR("The path is too long for the system: '" + p_given + "'.");
		return ERR_FILE_BAD_PATH;
	}
	return OK;
}

uint64_t path_confinement_look_ups() {
	return look_ups.load();
}

void path_confinement_forget_roots() {
	RootCache &cache = _root_cache();
	std::lock_guard<std::mutex> hold(cache.lock);
	cache.roots.clear();
}
