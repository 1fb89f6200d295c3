#include "support/game_folder_test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

namespace tandu_test {

namespace {

// The bytes of p_name in the folder p_folder_fd; a pipe put there since the
// listing is not waited on.
std::string read_at(int p_folder_fd, const char *p_name) {
	std::string bytes;
	const int fd = openat(p_folder_fd, p_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	char piece[4096];
	for (ssize_t n = fd >= 0 ? read(fd, piece, sizeof(piece)) : 0; n > 0; n = read(fd, piece, sizeof(piece))) {
		bytes.append(piece, size_t(n));
	}
	if (fd >= 0) {
		close(fd);
	}
	return bytes;
}

} // namespace

std::map<std::string, std::string> folder_tree(const std::string &p_root) {
	std::map<std::string, std::string> tree;
	std::vector<std::pair<int, std::string>> folders;
	const int root = open(p_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (root >= 0) {
		folders.push_back({ root, std::string() });
	}
	std::string target(4096, '\0');
	while (!folders.empty()) {
		const std::pair<int, std::string> folder = folders.back();
		folders.pop_back();
		DIR *d = fdopendir(folder.first);
		for (struct dirent *e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
			const std::string name = e->d_name;
			if (name == "." || name == "..") {
				continue;
			}
			const std::string relative = folder.second + "/" + name;
			struct stat st;
			if (fstatat(folder.first, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
				continue;
			}
			std::string &what = tree[relative];
			if (S_ISDIR(st.st_mode)) {
				what = "folder";
				const int sub = openat(folder.first, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
				if (sub >= 0) {
					folders.push_back({ sub, relative });
				}
			} else if (S_ISLNK(st.st_mode)) {
				const ssize_t n = readlinkat(folder.first, e->d_name, &target[0], target.size());
				what = "link to " + target.substr(0, n > 0 ? size_t(n) : 0);
			} else if (S_ISREG(st.st_mode)) {
				what = "file " + read_at(folder.first, e->d_name);
			} else {
				what = "special " + std::to_string(st.st_mode & S_IFMT);
			}
		}
		if (d) {
			closedir(d);
		} else {
			close(folder.first);
		}
	}
	return tree;
}

bool make_socket(const std::string &p_path) {
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (p_path.size() >= sizeof(address.sun_path)) {
		return false;
	}
	memcpy(address.sun_path, p_path.c_str(), p_path.size() + 1);
	const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
	const bool made = fd >= 0 && bind(fd, (struct sockaddr *)&address, sizeof(address)) == 0;
	close(fd);
	return made;
}

void make_link(const std::string &p_target, const std::string &p_at) {
	ASSERT_EQ(symlink(p_target.c_str(), p_at.c_str()), 0) << p_at;
}

} // namespace tandu_test
