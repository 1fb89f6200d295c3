#include "drivers/unix/path_confinement.h"

#include "core/error_macros.h"
#include "core/hash_map.h"
#include "core/ustring.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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
// resolved text is the root's real path, without a look-up per part.
struct ResolvedRoot {
	String real;
	dev_t device = 0;
	ino_t inode = 0;
};

struct RootCache {
	std::mutex lock;
	HashMap<String, ResolvedRoot> roots;
};

RootCache &_root_cache() {
	static RootCache cache;
	return cache;
}

bool _names_directory(const String &p_path, dev_t p_device, ino_t p_inode) {
	struct stat st;
	return stat(p_path.utf8().get_data(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == p_device && st.st_ino == p_inode;
}

// The real path of an absolute root, remembered; false when it cannot be
// told that way (the caller resolves it in full).
bool _known_real_root(const String &p_root, String &r_real) {
	if (!p_root.begins_with("/")) {
		return false; // Relative to a working directory that can change.
	}
	RootCache &cache = _root_cache();
	ResolvedRoot known;
	{
		std::lock_guard<std::mutex> hold(cache.lock);
		const ResolvedRoot *entry = cache.roots.getptr(p_root);
		if (!entry) {
			return false;
		}
		known = *entry;
	}
	if (!_names_directory(p_root, known.device, known.inode)) {
		return false;
	}
	if (known.real != _without_end_slashes(p_root) && !_names_directory(known.real, known.device, known.inode)) {
		return false;
	}
	r_real = known.real;
	return true;
}

void _remember_real_root(const String &p_root, const String &p_real) {
	if (!p_root.begins_with("/")) {
		return;
	}
	struct stat st;
	if (stat(p_real.utf8().get_data(), &st) != 0 || !S_ISDIR(st.st_mode)) {
		return; // Only a directory that is there has an identity to check.
	}
	ResolvedRoot entry;
	entry.real = p_real;
	entry.device = st.st_dev;
	entry.inode = st.st_ino;
	RootCache &cache = _root_cache();
	std::lock_guard<std::mutex> hold(cache.lock);
	cache.roots[p_root] = entry;
}

// The real path of p_path when it is the root followed by plain names only,
// each an entry that is no link or, from the first missing one on, not
// there: then it is the root's real path followed by those names (as a full
// resolution would append the missing part as written), told by one look-up
// per name after the root up to the first missing one. False for anything
// else ("." or "..", a link, a part below a file), which is resolved in full.
bool _resolve_plain_below(const String &p_path, const String &p_root, const String &p_real_root, String &r_resolved) {
	const String root = _without_end_slashes(p_root);
	if (root == "/" || !p_path.begins_with(root) || p_path.length() <= root.length() + 1 || p_path[root.length()] != '/' || p_path.ends_with("/")) {
		return false;
	}
	const Vector<String> parts = p_path.substr(root.length() + 1, p_path.length()).split("/");
	String real = p_real_root == "/" ? String() : p_real_root;
	bool missing = false;
	for (int i = 0; i < parts.size(); i++) {
		const String &part = parts[i];
		if (part == "") {
			continue; // Doubled slashes count once.
		}
		if (part == "." || part == "..") {
			return false;
		}
		real += "/" + part;
		if (missing) {
			continue; // Below a missing part, names stay as written.
		}
		char target[1];
		if (readlink(real.utf8().get_data(), target, sizeof(target)) >= 0) {
			return false; // A link: resolved in full.
		}
		if (errno == ENOENT) {
			missing = true;
		} else if (errno != EINVAL) {
			return false;
		}
	}
	if (real == "") {
		return false;
	}
	r_resolved = real;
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

#ifdef O_PATH
// A folder on the way need only be searchable, as for a path.
static const int FOLDER_WALK_ACCESS = O_PATH;
#else
static const int FOLDER_WALK_ACCESS = O_RDONLY;
#endif

int open_folder_below_root(const String &p_real_root, const String &p_folder) {
	if (!path_is_below(p_folder, p_real_root)) {
		errno = EACCES;
		return -1;
	}
	// The root's own path is the user's to trust.
	int fd = open(p_real_root.utf8().get_data(), FOLDER_WALK_ACCESS | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0) {
		return -1;
	}
	const String root = _without_end_slashes(p_real_root);
	const Vector<String> parts = p_folder.substr(root == "/" ? 0 : root.length(), p_folder.length()).split("/");
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i].empty()) {
			continue;
		}
		const CharString part = parts[i].utf8();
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

void path_confinement_forget_roots() {
	RootCache &cache = _root_cache();
	std::lock_guard<std::mutex> hold(cache.lock);
	cache.roots.clear();
}
