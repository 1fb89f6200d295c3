#include "drivers/unix/path_confinement.h"

#include "core/ustring.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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
				kept.resize(kept.size() - 1);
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

bool path_is_below(const String &p_path, const String &p_root) {
	String root = p_root;
	while (root.length() > 1 && root.ends_with("/")) {
		root = root.substr(0, root.length() - 1);
	}
	if (root == "/" || p_path == root) {
		return true;
	}
	return p_path.begins_with(root) && p_path.length() > root.length() && p_path[root.length()] == '/';
}

bool path_is_inside_root(const String &p_path, const String &p_root) {
	String root;
	if (!resolve_real_path(p_root, root)) {
		return false;
	}
	String path;
	if (!resolve_real_path(p_path, path)) {
		return false;
	}
	return path_is_below(path, root);
}
