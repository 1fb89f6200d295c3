/*
 * Gives tests a scratch directory that lives as long as its object, and small helpers that read
 * files, list folders and wait for a file by polling.
 */
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tandu_test {

TempDir::TempDir() {
	const char *base = getenv("TMPDIR");
	// An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so it needs
	// this writable copy.
	std::string pattern = std::string(base && *base ? base : "/tmp") + "/tandu-test-XXXXXX";
	char *made = mkdtemp(&pattern[0]);
	if (!made) {
		perror("tandu-test: cannot create a temporary directory");
		abort();
	}
	_path = made;
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
	// A result other than 0 ends the walk.
	return ::remove(path);
}

TempDir::~TempDir() {
	// FTW_DEPTH visits contents before their directory, which can only be removed empty; FTW_PHYS
	// removes a link itself instead of following it.
	nftw(_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::file(const std::string &name) const {
	return _path + "/" + name;
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const {
	std::string path = file(name);
	std::ofstream out(path, std::ios::binary);
	out << bytes;
	return path;
}

std::string data_path(const std::string &name) {
	return std::string(TANDU_TEST_DATA_DIR) + "/" + name;
}

std::string read_file(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

bool wait_for_file(const std::string &path, int p_seconds) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(p_seconds);
	// The file is looked for before the clock, so p_seconds 0 still gives one look.
	while (access(path.c_str(), F_OK) != 0) {
		if (std::chrono::steady_clock::now() >= deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

std::vector<std::string> folder_names(const std::string &path) {
	std::vector<std::string> out;
	DIR *dir = opendir(path.c_str());
	if (!dir) {
		return out;
	}
	while (const dirent *entry = readdir(dir)) {
		const std::string name = entry->d_name;
		if (name != "." && name != "..") {
			out.push_back(name);
		}
	}
	closedir(dir);
	// readdir promises no order.
	std::sort(out.begin(), out.end());
	return out;
}

} // namespace tandu_test
