#include "core/near_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Vector<String> near_candidates(const std::vector<const char *> &p_names) {
	Vector<String> names;
	for (const char *name : p_names) {
		names.push_back(String::utf8(name));
	}
	return names;
}

TEST(NearNameTest, PicksTheOneNearNameOrNone) {
	struct Case {
		const char *what;
		const char *name;
		std::vector<const char *> candidates;
		const char *expected;
	};
	const std::vector<Case> cases = {
		{ "a letter dropped", "Playr", { "Enemy", "Player", "Camera" }, "Player" },
		{ "a letter added", "positionn", { "rotation", "position", "scale" }, "position" },
		{ "two letters swapped", "timeuot", { "timeout", "tree_entered" }, "timeout" },
		{ "a letter changed", "jamp", { "jump", "ui_accept" }, "jump" },
		{ "case only, before a nearer spelling", "player", { "Player", "players" }, "Player" },
		{ "two equally near", "Bat", { "Cat", "Hat" }, "" },
		{ "two differing in case only", "node", { "Node", "NODE" }, "" },
		{ "nothing near", "velocity", { "position", "rotation" }, "" },
		{ "too far for a short name", "jmpx", { "jump" }, "" },
		{ "a name too short to guess", "xy", { "x", "y", "xz" }, "" },
		{ "the name itself is not a suggestion", "Player", { "Player" }, "" },
		{ "no candidates", "Player", {}, "" },
		{ "one near and one in two edits", "body_enterd", { "body_entered", "body_exited" }, "body_entered" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(std::string(near_name(String::utf8(c.name), near_candidates(c.candidates)).utf8().get_data()), c.expected) << c.what;
	}
}

TEST(NearNameTest, DidYouMeanQuotesTheNearName) {
	EXPECT_EQ(std::string(did_you_mean("Playr", near_candidates({ "Player" })).utf8().get_data()), " (did you mean \"Player\"?)");
	EXPECT_TRUE(did_you_mean("Bat", near_candidates({ "Cat", "Hat" })).empty());
}

} // namespace
