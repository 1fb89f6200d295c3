// The root check of res:// and user:// paths over arbitrary path texts and
// changes to the tree between them: each path below a root (its names picked
// by the input from a small tree with links in and out, "..", "." and missing
// names) must be judged inside or outside exactly as resolving the root and
// the path afresh judges it, while the root's link is pointed elsewhere and
// links are made and removed as the input says.
#include "fuzz_target.h"

#include "core/ustring.h"
#include "drivers/unix/path_confinement.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ConfinementTree {
	std::string base;
	std::string root_text; // The root as the game names it: a link to root_a or root_b.
	bool at_b = false;
	bool late_link = false;

	ConfinementTree() {
		const char *tmp = getenv("TMPDIR");
		std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tandu-fuzz-confine-XXXXXX";
		if (!mkdtemp(&pattern[0])) {
			return;
		}
		base = pattern;
		mkdir((base + "/root_a").c_str(), 0700);
		mkdir((base + "/root_a/sub").c_str(), 0700);
		mkdir((base + "/root_b").c_str(), 0700);
		mkdir((base + "/outside").c_str(), 0700);
		touch("/root_a/file");
		touch("/root_a/sub/file");
		touch("/root_b/file");
		touch("/outside/secret");
		link(base + "/root_a/sub", "/root_a/in");
		link("..", "/root_a/up");
		link(base + "/outside", "/root_a/out");
		link(base + "/nowhere", "/root_a/dangling");
		link(base + "/root_a/file", "/root_b/into_a");
		link("sub/..", "/root_b/back");
		root_text = base + "/root";
		link(base + "/root_a", "/root");
	}
	~ConfinementTree() {
		const char *names[] = { "/root", "/root_a/late", "/root_b/into_a", "/root_b/back", "/root_a/dangling", "/root_a/out", "/root_a/up", "/root_a/in", "/outside/secret", "/root_b/file", "/root_a/sub/file", "/root_a/file" };
		for (const char *n : names) {
			unlink((base + n).c_str());
		}
		const char *dirs[] = { "/outside", "/root_b", "/root_a/sub", "/root_a", "" };
		for (const char *d : dirs) {
			rmdir((base + d).c_str());
		}
	}
	void touch(const char *p_name) {
		FILE *f = fopen((base + p_name).c_str(), "wb");
		if (f) {
			fclose(f);
		}
	}
	void link(const std::string &p_target, const char *p_name) {
		unlink((base + p_name).c_str());
		if (symlink(p_target.c_str(), (base + p_name).c_str()) != 0) {
			abort(); // The tree is the fixture: without it nothing is tested.
		}
	}
	void point_root(bool p_at_b) {
		at_b = p_at_b;
		link(base + (at_b ? "/root_b" : "/root_a"), "/root");
	}
	void set_late_link(bool p_on) {
		late_link = p_on;
		if (p_on) {
			link(base + "/outside/secret", "/root_a/late");
		} else {
			unlink((base + "/root_a/late").c_str());
		}
	}
};

const char *const CONFINEMENT_NAMES[] = { "file", "sub", "in", "up", "out", "..", ".", "", "missing", "into_a", "secret", "late", "dangling", "back", "root_a", "outside" };

void confinement_check(const ConfinementTree &p_tree, const std::string &p_rest) {
	const String root = String::utf8((p_tree.root_text + "/").c_str());
	const String path = String::utf8((p_tree.root_text + "/" + p_rest).c_str());
	// Asked twice: the first may resolve the root, the second uses what the
	// first remembered.
	const bool first = path_is_inside_root(path, root);
	const bool second = path_is_inside_root(path, root);
	String real_root;
	String real_path;
	const bool reference = resolve_real_path(root, real_root) && resolve_real_path(path, real_path) && path_is_below(real_path, real_root);
	if (first != reference || second != reference) {
		abort();
	}
}

} // namespace

TANDU_FUZZ_TARGET(path_confinement) {
	static ConfinementTree tree;
	if (tree.base.empty()) {
		return 0;
	}
	tree.point_root(false);
	tree.set_late_link(false);

	std::string rest;
	int checks = 0;
	for (size_t i = 0; i < size && checks < 32; i++) {
		const uint8_t b = data[i];
		if (b < 0xf0) {
			if (rest.size() < 256) {
				rest += std::string(rest.empty() ? "" : "/") + CONFINEMENT_NAMES[b % (sizeof(CONFINEMENT_NAMES) / sizeof(CONFINEMENT_NAMES[0]))];
			}
			continue;
		}
		switch (b & 3) {
			case 0:
				tree.point_root(!tree.at_b);
				break;
			case 1:
				tree.set_late_link(!tree.late_link);
				break;
			default:
				confinement_check(tree, rest);
				checks++;
				rest.clear();
				break;
		}
	}
	confinement_check(tree, rest);
	return 0;
}
