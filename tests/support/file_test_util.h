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

} // namespace tandu_test
