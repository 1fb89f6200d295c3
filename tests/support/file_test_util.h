#pragma once

// Small helpers of the file and directory tests: text conversions and a
// scope that points user:// at a directory.

#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "support/string_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <string>

namespace tandu_test {

// The bytes of a whole file written through FileAccess, or "" when missing.
inline std::string bytes_of(const std::string &p_path) {
	return read_file(p_path);
}

// Points user:// at a directory for one scope.
class UserDataDirScope {
	String previous;

public:
	explicit UserDataDirScope(const std::string &p_dir) {
		previous = OS::get_singleton()->get_user_data_dir();
		TestOS::get_test_singleton()->set_user_data_dir(str(p_dir));
	}
	~UserDataDirScope() {
		TestOS::get_test_singleton()->set_user_data_dir(previous);
	}
};

// Owns a file access for one scope.
class FileScope {
public:
	FileAccess *f;
	explicit FileScope(FileAccess *p_f)
	    : f(p_f) {}
	~FileScope() {
		if (f) {
			memdelete(f);
		}
	}
	FileAccess *operator->() const { return f; }
	explicit operator bool() const { return f != nullptr; }
	FileScope(const FileScope &) = delete;
	FileScope &operator=(const FileScope &) = delete;
};

// The bytes of p_path read through the file layer (a res:// path is served
// from a loaded pack), or "<not found>" when it does not open.
inline std::string read_through_file_layer(const String &p_path) {
	FileScope f(FileAccess::open(p_path, FileAccess::READ));
	if (!f) {
		return "<not found>";
	}
	std::string data(f->get_len(), '\0');
	if (!data.empty()) {
		f->get_buffer((uint8_t *)&data[0], (int)data.size());
	}
	return data;
}

} // namespace tandu_test
