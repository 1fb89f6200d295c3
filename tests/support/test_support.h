#pragma once

#include <string>
#include <vector>

namespace tandu_test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes out of scope.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	const std::string &path() const { return _path; }
	// The path of `name` inside the directory.
	std::string file(const std::string &name) const;
	// Writes `bytes` to `name` inside the directory and returns its path.
	std::string write(const std::string &name, const std::string &bytes) const;

private:
	std::string _path;
};

// The path of a fixture under tests/data/.
std::string data_path(const std::string &name);
// The whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string &path);
// The names in a folder (not "." nor ".."), sorted; empty when it cannot be
// read.
std::vector<std::string> folder_names(const std::string &path);
// Waits until a file is there (a game says it is ready by writing one), a
// look every 10 ms, at most p_seconds; whether it came.
bool wait_for_file(const std::string &path, int p_seconds);

} // namespace tandu_test
