// Path operations on String. They never touch the file system: every result
// follows from the text alone. Both "/" and "\" separate, unless stated.

#include "core/ustring.h"

// The later of the last "/" and the last "\", or -1.
static int _ustring_last_separator(const String &p_path) {
	const int slash = p_path.find_last("/");
	const int backslash = p_path.find_last("\\");
	return slash > backslash ? slash : backslash;
}

bool String::is_abs_path() const {
	if (length() > 1) {
		return (operator[](0) == '/' || operator[](0) == '\\' || find(":/") != -1 || find(":\\") != -1);
	} else if (length() == 1) {
		return (operator[](0) == '/' || operator[](0) == '\\');
	}
	return false;
}

bool String::is_rel_path() const {
	return !is_abs_path();
}

bool String::is_resource_file() const {
	return begins_with("res://") && find("::") == -1;
}

String String::plus_file(const String &p_file) const {
	if (empty()) {
		return p_file;
	}
	if (operator[](length() - 1) == '/' || (p_file.length() > 0 && p_file[0] == '/')) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

String String::get_extension() const {
	const int pos = find_last(".");
	if (pos < 0 || pos < _ustring_last_separator(*this)) {
		return String();
	}
	return substr(pos + 1, length());
}

String String::get_basename() const {
	const int pos = find_last(".");
	if (pos < 0 || pos < _ustring_last_separator(*this)) {
		return *this;
	}
	return substr(0, pos);
}

String String::get_file() const {
	const int sep = _ustring_last_separator(*this);
	if (sep == -1) {
		return *this;
	}
	return substr(sep + 1, length());
}

String String::get_base_dir() const {
	const int basepos = find("://");
	String rs;
	String base;
	if (basepos != -1) {
		const int end = basepos + 3;
		rs = substr(end, length());
		base = substr(0, end);
	} else if (begins_with("/")) {
		rs = substr(1, length());
		base = "/";
	} else {
		rs = *this;
	}

	const int sep = _ustring_last_separator(rs);
	if (sep == -1) {
		return base;
	}
	return base + rs.substr(0, sep);
}

String String::simplify_path() const {
	String s = *this;
	String drive;
	if (s.begins_with("local://")) {
		drive = "local://";
		s = s.substr(8, s.length());
	} else if (s.begins_with("res://")) {
		drive = "res://";
		s = s.substr(6, s.length());
	} else if (s.begins_with("user://")) {
		drive = "user://";
		s = s.substr(7, s.length());
	} else if (s.begins_with("/") || s.begins_with("\\")) {
		drive = s.substr(0, 1);
		s = s.substr(1, s.length() - 1);
	} else {
		int p = s.find(":/");
		if (p == -1) {
			p = s.find(":\\");
		}
		// A drive counts only before the first "/": a text without any "/"
		// has no drive prefix.
		if (p != -1 && p < s.find("/")) {
			drive = s.substr(0, p + 2);
			s = s.substr(p + 2, s.length());
		}
	}

	s = s.replace("\\", "/");
	while (true) {
		const String compare = s.replace("//", "/");
		if (s == compare) {
			break;
		}
		s = compare;
	}
	Vector<String> dirs = s.split("/", false);

	for (int i = 0; i < dirs.size(); i++) {
		const String d = dirs[i];
		if (d == ".") {
			dirs.remove(i);
			i--;
		} else if (d == "..") {
			if (i == 0) {
				dirs.remove(i);
				i--;
			} else {
				dirs.remove(i);
				dirs.remove(i - 1);
				i -= 2;
			}
		}
	}

	s = "";
	for (int i = 0; i < dirs.size(); i++) {
		if (i > 0) {
			s += "/";
		}
		s += dirs[i];
	}
	return drive + s;
}

String String::path_to(const String &p_path) const {
	String src = this->replace("\\", "/");
	String dst = p_path.replace("\\", "/");
	if (!src.ends_with("/")) {
		src += "/";
	}
	if (!dst.ends_with("/")) {
		dst += "/";
	}

	if (src.begins_with("res://") && dst.begins_with("res://")) {
		src = src.replace("res://", "/");
		dst = dst.replace("res://", "/");
	} else if (src.begins_with("user://") && dst.begins_with("user://")) {
		src = src.replace("user://", "/");
		dst = dst.replace("user://", "/");
	} else if (src.begins_with("/") && dst.begins_with("/")) {
		// Both rooted already.
	} else {
		// Not on the same device (or drive): no relative path exists.
		const String src_begin = src.get_slicec('/', 0);
		const String dst_begin = dst.get_slicec('/', 0);
		if (src_begin != dst_begin) {
			return p_path;
		}
		src = src.substr(src_begin.length(), src.length());
		dst = dst.substr(dst_begin.length(), dst.length());
	}

	// Drop the leading and trailing "/" and compare the components.
	const Vector<String> src_dirs = src.substr(1, src.length() - 2).split("/");
	const Vector<String> dst_dirs = dst.substr(1, dst.length() - 2).split("/");

	int common_parent = 0;
	while (common_parent < src_dirs.size() && common_parent < dst_dirs.size() && src_dirs[common_parent] == dst_dirs[common_parent]) {
		common_parent++;
	}

	String dir;
	for (int i = src_dirs.size() - 1; i >= common_parent; i--) {
		dir += "../";
	}
	for (int i = common_parent; i < dst_dirs.size(); i++) {
		dir += dst_dirs[i] + "/";
	}
	if (dir.length() == 0) {
		dir = "./";
	}
	return dir;
}

String String::path_to_file(const String &p_path) const {
	const String src = this->replace("\\", "/").get_base_dir();
	const String dst = p_path.replace("\\", "/").get_base_dir();
	const String rel = src.path_to(dst);
	if (rel == dst) {
		return p_path;
	}
	return rel + p_path.get_file();
}
