#pragma once

// What the tests of the game-folder tools plant where a downloaded game may
// hold it (a socket, a link), and a folder's whole state, compared before
// and after a run to show that nothing outside the game changed.

#include <map>
#include <string>

namespace tandu_test {

// Everything under p_root by its path from there ("/a/b"): "folder",
// "file " and the bytes, "link to " and the target, or "special " and the
// kind of anything else. Links are not followed, and each folder is opened
// from its parent's descriptor off a list, so a nest of thousands of
// folders costs no more than its folders and no path grows past the
// system's limit. Empty when p_root cannot be opened.
std::map<std::string, std::string> folder_tree(const std::string &p_root);

// A Unix socket bound at p_path; false where the system cannot make one
// there (a path too long for a socket's address).
bool make_socket(const std::string &p_path);

// A symbolic link at p_at to p_target; a failed assertion when it cannot be
// made.
void make_link(const std::string &p_target, const std::string &p_at);

} // namespace tandu_test
