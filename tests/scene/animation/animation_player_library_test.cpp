// AnimationPlayer library: adding, replacing, removing and renaming
// animations, blend times and the rule that picks a cross-fade, the stored
// properties and their trip through both scene formats, and the lists and
// hints the player offers.

#include "scene/animation/animation_test_util.h"

#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/packed_scene.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

namespace {

using namespace tandu_test;

// The tests act on the player, target and scene that the base fixture supplies. An animation is
// recognised by the constant it writes to the target, so the value read after a step tells which
// animation ran and with what weight.
class LibraryTest : public PlayerTreeTest {
protected:
	// A single key at 0 keeps the value constant over the whole length of 2, so the steps of 0.1
	// used here neither change it nor reach the end.
	Ref<Animation> holding(float p_value) {
		return value_animation(2, "t:value", { { 0, p_value } });
	}

	// Keeps the order of the list, so a comparison with the result checks sorting as well as
	// content.
	std::vector<std::string> names(const List<StringName> &p_list) {
		std::vector<std::string> out;
		for (const List<StringName>::Element *E = p_list.front(); E; E = E->next()) {
			out.push_back(utf8(E->get()));
		}
		return out;
	}
};

TEST_F(LibraryTest, RefusalsAreReportedAndChangeNothing) {
	player->add_animation("walk", holding(1));
	// The lambdas run only when the loop calls them. A row whose call returns something checks
	// that itself, since the loop compares just the report.
	struct Case {
		std::function<void()> call;
		const char *report;
	};
	const Case cases[] = {
		{ [&] { EXPECT_EQ(player->add_animation("x", Ref<Animation>()), ERR_INVALID_PARAMETER); }, "Condition ' p_animation.is_null() ' is true. returned: ERR_INVALID_PARAMETER" },
		{ [&] { player->remove_animation("x"); }, "Condition ' !animation_set.has(p_name) ' is true." },
		{ [&] { player->rename_animation("x", "y"); }, "Condition ' !animation_set.has(p_name) ' is true." },
		{ [&] { player->rename_animation("walk", "a/b"); }, "Condition ' String(p_new_name).find(\"/\") != -1 || String(p_new_name).find(\":\") != -1 ' is true." },
		{ [&] { player->rename_animation("walk", "a:b"); }, "Condition ' String(p_new_name).find(\"/\") != -1 || String(p_new_name).find(\":\") != -1 ' is true." },
		{ [&] { player->rename_animation("walk", "walk"); }, "Condition ' animation_set.has(p_new_name) ' is true." },
		{ [&] { EXPECT_TRUE(player->get_animation("x").is_null()); }, "Condition ' !animation_set.has(p_name) ' is true. returned: Ref<Animation>() Animation \"x\" does not exist in AnimationPlayer \"/root/scene/player\"." },
		{ [&] { player->animation_set_next("x", "walk"); }, "Condition ' !animation_set.has(p_animation) ' is true." },
		{ [&] { player->set_blend_time("walk", "walk", -1); }, "Condition ' p_time < 0 ' is true." },
		{ [&] { player->play("x"); }, "Method/Function Failed. Animation \"x\" does not exist in AnimationPlayer \"/root/scene/player\"." },
		{ [&] { player->play("wlak"); }, "Method/Function Failed. Animation \"wlak\" does not exist in AnimationPlayer \"/root/scene/player\". (did you mean \"walk\"?)" },
		{ [&] { player->set_assigned_animation("x"); }, "Condition ' !animation_set.has(p_anim) ' is true. Animation \"x\" does not exist in AnimationPlayer \"/root/scene/player\"." },
		{ [&] { player->get_current_animation_length(); }, "Condition ' !playback.current.from ' is true. returned: 0" },
	};
	int row = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(row++);
		EXPECT_REPORT(c.call(), c.report);
		// "walk" must still be the one entry after each row; later rows rely on that, for instance
		// the rename onto itself and the "wlak" suggestion.
		List<StringName> list;
		player->get_animation_list(&list);
		EXPECT_EQ(names(list), (std::vector<std::string>{ "walk" }));
	}
	// Asking for the link of an unknown name gives the empty name, which also shows that the
	// refused link from "x" was not stored.
	EXPECT_EQ(player->animation_get_next("x"), StringName());
	EXPECT_FALSE(player->is_playing());
}

TEST_F(LibraryTest, ReplacingKeepsTheEntryAndClearsTheCachesAddingDoesNot) {
	player->add_animation("a", holding(1));
	// A link may point to a name the library does not hold: "b" is never added here.
	player->animation_set_next("a", "b");
	player->play("a");
	advance(0.1f);
	// Another node takes the target's name without the old one leaving the
	// tree: only a cleared cache finds it.
	target->set_name("old");
	AnimTarget *fresh = make_anim_target("t");
	scene->add_child(fresh);
	player->add_animation("c", holding(3));
	advance(0.1f);
	// Still 0: adding "c" left the cache alone, so this step wrote to the renamed node.
	EXPECT_EQ(fresh->get_value(), 0);
	player->add_animation("a", holding(2));
	EXPECT_EQ(player->animation_get_next("a"), "b");
	advance(0.1f);
	// The 2 proves two things at once: the new resource is in use without another play, and the
	// path was resolved afresh to the new node.
	EXPECT_EQ(fresh->get_value(), 2);
}

TEST_F(LibraryTest, OneResourceUnderTwoNamesIsFollowedOnce) {
	Ref<Animation> shared = holding(1);
	player->add_animation("one", shared);
	player->add_animation("two", shared);
	trace().clear();
	// Changing the resource must reach the player once. A separate subscription for each name
	// would log the line twice.
	shared->add_track(Animation::TYPE_VALUE);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "0 caches_cleared" }));
	// The first removal must not end the subscription, because "two" still needs it. The log is
	// emptied afterwards so that only the next change counts.
	player->remove_animation("one");
	trace().clear();
	shared->add_track(Animation::TYPE_VALUE);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "0 caches_cleared" }));
	EXPECT_EQ(player->find_animation(shared), "two");
	// The lookup goes by the resource itself: a second animation with equal content is not found.
	EXPECT_EQ(player->find_animation(holding(1)), StringName());
}

TEST_F(LibraryTest, RemovingStopsWhateverPlays) {
	player->add_animation("a", holding(1));
	player->add_animation("b", holding(2));
	player->play("a");
	// "b" is not the one playing, yet its removal stops "a" and leaves no current animation.
	player->remove_animation("b");
	EXPECT_FALSE(player->is_playing());
	EXPECT_FALSE(player->is_valid());
}

TEST_F(LibraryTest, RenamingRewritesPairsAndAutoplayButNotLinks) {
	player->add_animation("walk", holding(1));
	player->add_animation("idle", holding(2));
	player->animation_set_next("idle", "walk");
	// The three pairs hold the old name as source, as target and as both, so each place a rename
	// has to rewrite is covered.
	player->set_blend_time("walk", "idle", 0.1f);
	player->set_blend_time("*", "walk", 0.2f);
	player->set_blend_time("walk", "walk", 0.3f);
	// Autoplay has to be set outside the tree; inside it the setter reports that it has no effect.
	AnimationPlayer *detached = player;
	scene->remove_child(detached);
	detached->set_autoplay("walk");
	scene->add_child(detached);
	player->rename_animation("walk", "run");
	EXPECT_EQ(player->get_blend_time("run", "idle"), 0.1f);
	EXPECT_EQ(player->get_blend_time("*", "run"), 0.2f);
	EXPECT_EQ(player->get_blend_time("run", "run"), 0.3f);
	EXPECT_EQ(player->get_blend_time("walk", "idle"), 0.0f);
	EXPECT_EQ(player->get_autoplay(), "run");
	// The link keeps the old name, which by now is no longer in the library.
	EXPECT_EQ(player->animation_get_next("idle"), "walk");
	EXPECT_TRUE(player->has_animation("run"));
	EXPECT_FALSE(player->has_animation("walk"));
}

TEST_F(LibraryTest, TheCrossFadeTimeComesFromThePairThenAnyThenTheDefault) {
	// a holds 10, b holds 0: a fade of time T leaves, after a first step of
	// 0.1 s, a weight of (T - 0.1) / T on a's 10 at the second.
	player->add_animation("a", holding(10));
	player->add_animation("b", holding(0));
	struct Case {
		const char *name;
		std::vector<std::tuple<const char *, const char *, float>> pairs;
		// -1 leaves the choice to the stored times; 0 is a real request for no fade, so "b" alone
		// gives 0 despite the pair.
		float custom;
		float expected;
	};
	// In the second row both wildcards match and 0.2 wins over 0.8: (0.2 - 0.1) / 0.2 * 10 = 5.
	// The last row must leave the a to b pair at 0.5, because the checks after the loop read it.
	const Case cases[] = {
		{ "the pair", { { "a", "b", 0.5f }, { "*", "b", 0.2f }, { "a", "*", 0.8f } }, -1, 8 },
		{ "any to b", { { "*", "b", 0.2f }, { "a", "*", 0.8f } }, -1, 5 },
		{ "a to any", { { "a", "*", 0.8f } }, -1, 8.75f },
		{ "the default", {}, -1, 7.5f },
		{ "a custom time of 0", { { "a", "b", 0.5f } }, 0, 0 },
	};
	// Set for every row, so the rows with pairs also show that a pair beats the default.
	player->set_default_blend_time(0.4f);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The player is shared by all rows, so pairs left by the previous one are removed first.
		const char *all[][2] = { { "a", "b" }, { "*", "b" }, { "a", "*" } };
		for (const auto &p : all) {
			player->set_blend_time(p[0], p[1], 0);
		}
		for (const auto &p : c.pairs) {
			player->set_blend_time(std::get<0>(p), std::get<1>(p), std::get<2>(p));
		}
		// Without this reset, "b" from the previous row would itself fade into "a" and disturb the
		// weights.
		player->stop();
		player->play("a");
		player->play("b", c.custom);
		advance(0.1f);
		advance(0.1f);
		EXPECT_FLOAT_EQ(target->get_value(), c.expected);
	}
	// Stored exactly; a time of 0 removes the pair whatever the default.
	EXPECT_EQ(player->get_blend_time("a", "b"), 0.5f);
	player->set_blend_time("a", "b", 0);
	// The getter tells what is stored for the pair, not the default of 0.4 that a play would fall
	// back on.
	EXPECT_EQ(player->get_blend_time("a", "b"), 0.0f);
}

TEST_F(LibraryTest, StoredPropertiesListAnimationsThenLinksThenPairs) {
	// Names and pairs are entered out of order on purpose: the expected lists are sorted.
	player->add_animation("b", holding(1));
	player->add_animation("a", holding(2));
	player->animation_set_next("b", "a");
	player->set_blend_time("b", "a", 0.5f);
	player->set_blend_time("a", "b", 0.25f);
	List<PropertyInfo> props;
	player->get_property_list(&props);
	std::vector<std::string> dynamic;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const std::string n = utf8(E->get().name);
		// rfind with position 0 can match only at the start, which makes it a prefix test.
		if (n.rfind("anims/", 0) == 0 || n.rfind("next/", 0) == 0 || n == "blend_times") {
			dynamic.push_back(n + " " + std::to_string(E->get().usage));
		}
	}
	EXPECT_EQ(dynamic, (std::vector<std::string>{ "anims/a 3145733", "anims/b 3145733", "next/b 1048581", "blend_times 1048581" }));

	Array pairs = player->get("blend_times");
	// The pairs are flattened to source, target and time. An array whose size is no multiple of
	// three, such as 4, is refused whole.
	EXPECT_EQ(anim_text(pairs), "[a, b, 0.25, b, a, 0.5]");
	Array four;
	ASSERT_EQ(four.resize(4), OK);
	// Starts as true, so the false below must come from the refused call.
	bool valid = true;
	EXPECT_REPORT(player->set("blend_times", four, &valid), "Condition ' len % 3 ' is true. returned: false");
	EXPECT_FALSE(valid);
	// "playback/play..." starts the named animation; it is not listed.
	player->set("playback/play_now", "a", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(player->get_current_animation(), "a");
	EXPECT_EQ(player->get("playback/play"), Variant("a"));
}

TEST_F(LibraryTest, TheLibraryTravelsThroughBothSceneFormats) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	player->add_animation("walk", holding(1));
	player->add_animation("Run", holding(2));
	player->animation_set_next("walk", "Run");
	// 0.75, 0.125 and 2 have exact binary forms, so plain equality holds even after the trip
	// through text.
	player->set_blend_time("walk", "Run", 0.75f);
	player->set_default_blend_time(0.125f);
	player->set_speed_scale(2);
	// Packing takes in only nodes owned by the packed root; without an owner the player would be
	// left out of the scene.
	player->set_owner(scene);
	target->set_owner(scene);
	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(scene), OK);
	const char *files[] = { "res://players.tscn", "res://players.scn" };
	for (const char *file : files) {
		SCOPED_TRACE(file);
		ASSERT_EQ(ResourceSaver::save(file, packed), OK);
		// The binary form through its loader directly, as no extension of
		// this build names it.
		Ref<ResourceFormatLoaderBinary> binary;
		binary.instance();
		Ref<PackedScene> loaded = String(file).ends_with(".scn") ? binary->load(file, file) : ResourceLoader::load(file, "", true);
		ASSERT_TRUE(loaded.is_valid());
		Node *copy = loaded->instance();
		ASSERT_TRUE(copy);
		AnimationPlayer *p = Object::cast_to<AnimationPlayer>(copy->get_node(NodePath("player")));
		ASSERT_TRUE(p);
		List<StringName> list;
		p->get_animation_list(&list);
		// Sorted by character codes: capitals first.
		EXPECT_EQ(names(list), (std::vector<std::string>{ "Run", "walk" }));
		EXPECT_EQ(p->animation_get_next("walk"), "Run");
		EXPECT_EQ(p->get_blend_time("walk", "Run"), 0.75f);
		EXPECT_EQ(p->get_default_blend_time(), 0.125f);
		EXPECT_EQ(p->get_speed_scale(), 2.0f);
		EXPECT_EQ(p->get_animation("walk")->get_track_count(), 1);
		// The copy never enters the tree, so nothing else would free it.
		memdelete(copy);
	}
}

TEST_F(LibraryTest, ListsHintsAndArgumentOptionsAreSorted) {
	List<StringName> list;
	list.push_back("first");
	player->add_animation("run", holding(1));
	player->add_animation("idle", holding(1));
	// The list is appended to, not cleared: "first" stays in front of the sorted names.
	player->get_animation_list(&list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "first", "idle", "run" }));

	List<PropertyInfo> props;
	player->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "current_animation") {
			// "[stop]" leads the choices because setting it as the current animation stops the
			// player.
			EXPECT_EQ(utf8(E->get().hint_string), "[stop],idle,run");
			EXPECT_EQ(E->get().usage, 32770u);
		}
	}
	List<String> options;
	player->get_argument_options("play", 0, &options);
	std::vector<std::string> opts;
	for (const List<String>::Element *E = options.front(); E; E = E->next()) {
		opts.push_back(utf8(E->get()));
	}
	// The options arrive already quoted, ready to stand as string arguments in code.
	EXPECT_EQ(opts, (std::vector<std::string>{ "\"idle\"", "\"run\"" }));
}

} // namespace
