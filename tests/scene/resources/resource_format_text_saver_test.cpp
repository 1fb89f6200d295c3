#include "scene/resources/resource_format_text.h"

#include "core/io/resource_loader.h"

#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

class TextSaverTest : public SceneTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatLoaderText> loader;
	Ref<ResourceFormatSaverText> saver;

	void SetUp() override {
		SceneTest::SetUp();
		loader.instance();
		saver.instance();
	}

	String path(const std::string &p_name) { return String::utf8(("res://" + p_name).c_str()); }

	Ref<Resource> load(const std::string &p_name) {
		Error err = OK;
		Ref<Resource> res;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(path(p_name), "", &err);
		if (ril.is_valid()) {
			while (ril->poll() == OK) {
			}
			res = ril->get_resource();
		}
		return res;
	}
};

// Written exactly as the saver writes it.
const char *CANONICAL_SCENE =
		"[tu_scene format=2]\n"
		"\n"
		"[node name=\"Root\" type=\"Node\"]\n"
		"\n"
		"[node name=\"Child\" type=\"TraceNode\" parent=\".\" groups=[\n"
		"\"g\",\n"
		"\"h\",\n"
		"]]\n"
		"stored = 5\n"
		"\n"
		"[node name=\"Second\" type=\"TraceNode\" parent=\".\" index=\"0\"]\n"
		"\n"
		"[node name=\"Deeper\" type=\"Node\" parent=\"Child\"]\n"
		"\"odd name\" = 3\n"
		"[connection signal=\"renamed\" from=\"Child\" to=\"Second\" method=\"on_method\" binds= [ 42 ]]\n"
		"[connection signal=\"ready\" from=\".\" to=\"Child\" method=\"on_plain\" flags=3]\n"
		"\n"
		"[editable path=\"Child\"]\n";

TEST_F(TextSaverTest, ASceneLoadsSavesAndReloadsToTheSameBytes) {
	dir.write("a.tscn", CANONICAL_SCENE);
	Ref<PackedScene> scene = load("a.tscn");
	ASSERT_TRUE(scene.is_valid());
	ASSERT_EQ(saver->save(path("b.tscn"), scene), OK);
	EXPECT_EQ(read_file(dir.file("b.tscn")), CANONICAL_SCENE);

	Ref<PackedScene> again = load("b.tscn");
	ASSERT_TRUE(again.is_valid());
	ASSERT_EQ(saver->save(path("c.tscn"), again), OK);
	EXPECT_EQ(read_file(dir.file("c.tscn")), CANONICAL_SCENE);
}

TEST_F(TextSaverTest, APackedTreeSavesAndInstancesAgain) {
	Node *root = make_node("Root");
	TraceNode *child = make_node("Child");
	root->add_child(child);
	child->set_owner(root);
	child->stored = 9;
	child->add_to_group("persist", true);
	child->add_to_group("transient");
	child->connect("renamed", root, "on_plain", Vector<Variant>(), Object::CONNECT_PERSIST);

	Ref<PackedScene> ps;
	ps.instance();
	ASSERT_EQ(ps->pack(root), OK);
	memdelete(root);

	ASSERT_EQ(saver->save(path("p.tscn"), ps), OK);
	std::string text = read_file(dir.file("p.tscn"));
	EXPECT_NE(text.find("stored = 9\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("transient"), std::string::npos) << text;

	Ref<PackedScene> loaded = load("p.tscn");
	ASSERT_TRUE(loaded.is_valid());
	Node *n = loaded->instance();
	ASSERT_NE(n, nullptr);
	TraceNode *c = Object::cast_to<TraceNode>(n->get_node_or_null(NodePath("Child")));
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->stored, 9);
	EXPECT_TRUE(c->is_in_group("persist"));
	EXPECT_FALSE(c->is_in_group("transient"));
	trace().clear();
	c->emit_signal("renamed");
	EXPECT_EQ(trace(), (std::vector<std::string>{ "Root:on_plain" }));
	memdelete(n);
}

TEST_F(TextSaverTest, AResourceFileAndItsHeader) {
	Ref<Resource> res;
	res.instance();
	res->set_name("main");
	ASSERT_EQ(saver->save(path("r.tres"), res), OK);
	EXPECT_EQ(read_file(dir.file("r.tres")), "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"main\"\n");
	EXPECT_EQ(saver->save(path("r.sct"), res), ERR_FILE_UNRECOGNIZED);

	List<String> exts;
	saver->get_recognized_extensions(res, &exts);
	EXPECT_EQ(exts.front()->get(), "tres");
}

// A dictionary whose array key changed after it went in: saving reads it
// as it is, without a look-up that missed the changed key and inserted a
// Nil entry into the game's dictionary.
TEST_F(TextSaverTest, ADictionaryWhoseKeyChangedIsSavedAsItIs) {
	Array key;
	key.push_back(1);
	Dictionary d;
	d[key] = 5;
	key.push_back(2);
	Ref<Resource> res;
	res.instance();
	res->set_meta("d", d);
	ASSERT_EQ(saver->save(path("changed.tres"), res), OK);
	EXPECT_EQ(d.size(), 1);
	const std::string text = read_file(dir.file("changed.tres"));
	EXPECT_NE(text.find("[ 1, 2 ]: 5"), std::string::npos) << text;
	EXPECT_EQ(text.find("null"), std::string::npos) << text;
}

TEST_F(TextSaverTest, PropertyNamesAreQuotedWhenTheyMustBe) {
	EXPECT_EQ(_valprop("position"), "position");
	EXPECT_EQ(_valprop("a b"), "\"a b\"");
	EXPECT_EQ(_valprop("a=b"), "\"a=b\"");
	EXPECT_EQ(_valprop("a\"b"), "\"a\\\"b\"");
	EXPECT_EQ(_valprop(""), "");
}

} // namespace

namespace {

TEST_F(TextSaverTest, InstancedSubScenesPackAsReferencesToTheirFiles) {
	dir.write("inner.tscn", "[tu_scene format=2]\n\n[node name=\"Inner\" type=\"TraceNode\"]\n\n[node name=\"Leaf\" type=\"Node\" parent=\".\"]\n");
	Ref<PackedScene> inner = ResourceLoader::load(path("inner.tscn"));
	ASSERT_TRUE(inner.is_valid());

	Node *root = make_node("Root");
	Node *sub = inner->instance();
	ASSERT_NE(sub, nullptr);
	root->add_child(sub);
	sub->set_owner(root);
	Object::cast_to<TraceNode>(sub)->stored = 4;

	Ref<PackedScene> outer;
	outer.instance();
	ASSERT_EQ(outer->pack(root), OK);
	memdelete(root);

	ASSERT_EQ(saver->save(path("outer.tscn"), outer), OK);
	std::string text = read_file(dir.file("outer.tscn"));
	EXPECT_NE(text.find("[ext_resource path=\"res://inner.tscn\" type=\"PackedScene\" id=1]"), std::string::npos) << text;
	EXPECT_NE(text.find("instance=ExtResource( 1 )"), std::string::npos) << text;
	// The sub-scene's own nodes stay in its file.
	EXPECT_EQ(text.find("Leaf"), std::string::npos) << text;

	Ref<PackedScene> again = load("outer.tscn");
	ASSERT_TRUE(again.is_valid());
	Node *n = again->instance();
	ASSERT_NE(n, nullptr);
	TraceNode *s = Object::cast_to<TraceNode>(n->get_node_or_null(NodePath("Inner")));
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->stored, 4);
	EXPECT_EQ(s->get_filename(), path("inner.tscn"));
	EXPECT_NE(n->get_node_or_null(NodePath("Inner/Leaf")), nullptr);
	memdelete(n);
}

} // namespace

namespace {

Ref<Resource> named_resource(const char *p_name) {
	Ref<Resource> r;
	r.instance();
	r->set_name(p_name);
	return r;
}

// A text file names each sub-resource after the ones it refers to, so a
// cycle among them has no form it could be read back from: the save is
// refused before the target is opened, and the file there is kept.
TEST_F(TextSaverTest, ACycleOfSubResourcesIsRefusedBeforeTheFileIsTouched) {
	struct Case {
		const char *name;
		// Links b back to a (directly or inside a value).
		Variant (*back)(const Ref<Resource> &p_a);
	};
	const Case cases[] = {
		{ "directly", [](const Ref<Resource> &p_a) { return Variant(p_a); } },
		{ "through an array", [](const Ref<Resource> &p_a) {
			 Array list;
			 list.push_back(1);
			 list.push_back(p_a);
			 return Variant(list);
		 } },
		{ "through a dictionary", [](const Ref<Resource> &p_a) {
			 Dictionary d;
			 d["k"] = p_a;
			 return Variant(d);
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("cycle.tres", "keep");
		Ref<Resource> main = named_resource("main");
		Ref<Resource> a = named_resource("a");
		Ref<Resource> b = named_resource("b");
		main->set_meta("sub", a);
		a->set_meta("next", b);
		b->set_meta("back", c.back(a));
		EXPECT_REPORT(EXPECT_EQ(saver->save(path("cycle.tres"), main), ERR_CYCLIC_LINK),
				"Resources stored in 'res://cycle.tres' refer to each other in a cycle (through the Resource 'a'); the file is not saved.");
		EXPECT_EQ(read_file(dir.file("cycle.tres")), "keep");
		b->set_meta("back", Variant()); // Break the cycle of references for the test's end.
	}
}

// The resource being saved may itself close the cycle; a scene too.
TEST_F(TextSaverTest, ACycleThroughTheSavedResourceIsRefused) {
	dir.write("loop.tres", "keep");
	Ref<Resource> main = named_resource("");
	Ref<Resource> a = named_resource("");
	main->set_meta("a", a);
	a->set_meta("main", main);
	EXPECT_REPORT(EXPECT_EQ(saver->save(path("loop.tres"), main), ERR_CYCLIC_LINK),
			"Resources stored in 'res://loop.tres' refer to each other in a cycle (through a Resource); the file is not saved.");
	EXPECT_EQ(read_file(dir.file("loop.tres")), "keep");
	a->set_meta("main", Variant());
}

} // namespace

namespace {

// An array holding arrays p_containers deep, the innermost holding 7.
Array nested_arrays(int p_containers) {
	Array outer;
	Array at = outer;
	for (int i = 1; i < p_containers; i++) {
		Array inner;
		at.push_back(inner);
		at = inner;
	}
	at.push_back(7);
	return outer;
}

// Values nest no deeper than the text notation reads back; one that holds
// itself nests without end. Either is refused before the target is opened.
TEST_F(TextSaverTest, ValuesNestedTooDeepAreRefusedBeforeTheFileIsTouched) {
	struct Case {
		const char *name;
		Variant (*make)();
	};
	const Case cases[] = {
		{ "an array holding itself", [] {
			 Array a;
			 a.push_back(1);
			 a.push_back(a);
			 return Variant(a);
		 } },
		{ "a dictionary holding itself", [] {
			 Dictionary d;
			 d["self"] = d;
			 return Variant(d);
		 } },
		// The meta dictionary around them is one level more.
		{ "arrays nested past the limit", [] { return Variant(nested_arrays(VariantParser::MAX_NESTING)); } },
	};
	const std::string refusal = "Arrays and dictionaries in 'res://deep.tres' nest deeper than " + std::to_string(VariantParser::MAX_NESTING) + " levels; the file is not saved.";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("deep.tres", "keep");
		Ref<Resource> main = named_resource("main");
		Variant value = c.make();
		main->set_meta("value", value);
		EXPECT_REPORT(EXPECT_EQ(saver->save(path("deep.tres"), main), ERR_INVALID_DATA), refusal);
		EXPECT_EQ(read_file(dir.file("deep.tres")), "keep");
		main->set_meta("value", Variant());
		if (value.get_type() == Variant::ARRAY) {
			Array(value).clear();
		} else {
			Dictionary(value).clear();
		}
	}
}

// A string longer than the reader takes, wherever a value holds it, is
// refused before the file is touched: saved, the file would not load. One
// at the limit saves and loads.
TEST_F(TextSaverTest, StringsPastWhatLoadingTakesAreRefusedBeforeTheFileIsTouched) {
	const String at_limit = String().rpad(VariantParser::MAX_STRING_LENGTH, "x");
	const String past_limit = at_limit + "y";
	struct Case {
		const char *name;
		Variant value;
		bool saved;
	};
	Array in_array;
	in_array.push_back(past_limit);
	Dictionary as_key;
	as_key[past_limit] = 1;
	PoolStringArray strings;
	strings.push_back(past_limit);
	const Case cases[] = {
		{ "a string at the limit", at_limit, true },
		{ "a string", past_limit, false },
		{ "a node path", NodePath(past_limit), false },
		{ "in an array", in_array, false },
		{ "a dictionary key", as_key, false },
		{ "in a string array", strings, false },
	};
	const std::string refusal = "A string in 'res://long.tres' is longer than the " + std::to_string(VariantParser::MAX_STRING_LENGTH) + " characters loading takes; the file is not saved.";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("long.tres", "keep");
		Ref<Resource> main = named_resource("main");
		main->set_meta("value", c.value);
		if (c.saved) {
			ASSERT_EQ(saver->save(path("long.tres"), main), OK);
			Ref<Resource> back = load("long.tres");
			ASSERT_TRUE(back.is_valid());
			EXPECT_EQ(String(back->get_meta("value")).length(), VariantParser::MAX_STRING_LENGTH);
			continue;
		}
		EXPECT_REPORT(EXPECT_EQ(saver->save(path("long.tres"), main), ERR_INVALID_DATA), refusal);
		EXPECT_EQ(read_file(dir.file("long.tres")), "keep");
	}
}

// A value nested as deep as the notation reads is kept whole, in a resource
// file and as a node's value in a scene (where each is written on its own).
TEST_F(TextSaverTest, ValuesNestedToTheLimitSaveAndReadBack) {
	struct Case {
		const char *file;
		int containers; // Of the value written; the meta dictionary is one.
		Error saved;
	};
	const int limit = VariantParser::MAX_NESTING;
	const Case cases[] = {
		{ "limit.tres", limit, OK },
		{ "limit.tscn", limit, OK },
		{ "past.tscn", limit + 1, ERR_INVALID_DATA },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		ReportCapture capture;
		Ref<Resource> saved;
		Node *root = nullptr;
		const Array value = nested_arrays(c.containers - 1);
		if (std::string(c.file).find(".tscn") != std::string::npos) {
			root = make_node("Root");
			root->set_meta("value", value);
			Ref<PackedScene> scene;
			scene.instance();
			ASSERT_EQ(scene->pack(root), OK);
			saved = scene;
		} else {
			saved = named_resource("main");
			saved->set_meta("value", value);
		}
		ASSERT_EQ(saver->save(path(c.file), saved), c.saved);
		if (c.saved != OK) {
			// Packing such a value reports its own walks' limit first.
			ASSERT_FALSE(capture.messages().empty());
			EXPECT_EQ(capture.messages().back(), "Arrays and dictionaries in 'res://" + std::string(c.file) + "' nest deeper than " + std::to_string(limit) + " levels; the file is not saved.");
			EXPECT_EQ(read_file(dir.file(c.file)), "");
		} else {
			Ref<Resource> back = load(c.file);
			ASSERT_TRUE(back.is_valid());
			Variant v;
			if (root) {
				Node *n = Ref<PackedScene>(back)->instance();
				ASSERT_NE(n, nullptr);
				v = n->get_meta("value");
				memdelete(n);
			} else {
				v = back->get_meta("value");
			}
			for (int i = 1; i < c.containers; i++) {
				ASSERT_EQ(v.get_type(), Variant::ARRAY) << i;
				v = Array(v)[0];
			}
			EXPECT_EQ(int(v), 7);
		}
		if (root) {
			memdelete(root);
		}
	}
}

} // namespace

namespace {

// A resource used as a dictionary key is stored like one held as a value;
// it was written as null (with OK), which merged such keys into one.
TEST_F(TextSaverTest, ResourcesUsedAsDictionaryKeysAreStoredAndReadBack) {
	Ref<Resource> main = named_resource("main");
	Dictionary d;
	d[named_resource("first")] = 1;
	d[named_resource("second")] = 2;
	main->set_meta("by_key", d);
	EXPECT_NO_REPORT(EXPECT_EQ(saver->save(path("keys.tres"), main), OK));
	Ref<Resource> back = load("keys.tres");
	ASSERT_TRUE(back.is_valid());
	const Dictionary read = back->get_meta("by_key");
	ASSERT_EQ(read.size(), 2);
	std::vector<std::string> entries;
	for (int i = 0; i < read.size(); i++) {
		const Ref<Resource> key = read.get_key_at_index(i);
		ASSERT_TRUE(key.is_valid()) << i;
		entries.push_back(utf8(key->get_name()) + "=" + std::to_string(int(read.get_value_at_index(i))));
	}
	std::sort(entries.begin(), entries.end());
	EXPECT_EQ(entries, (std::vector<std::string>{ "first=1", "second=2" }));
}

} // namespace

namespace {

// Names, paths and method names are written between double quotes: a
// backslash in them began an escape on reading (the name changed, or the
// file no longer read at all) and a double quote ended the text early.
TEST_F(TextSaverTest, NamesAndPathsWithBackslashesOrQuotesReadBackAsTheyWere) {
	const char *const odd_names[] = { "back\\slash", "ends in \\", "\\n is no line feed", "quote\"d", "\\\"\\" };
	int n = 0;
	for (const char *odd_text : odd_names) {
		SCOPED_TRACE(odd_text);
		const String odd = String::utf8(odd_text);
		Ref<PackedScene> ps;
		ps.instance();
		Ref<SceneState> st = ps->get_state();
		int type = st->add_name("TraceNode");
		int root = st->add_node(-1, -1, type, st->add_name("Root"), -1, -1);
		int mid = st->add_node(root, root, type, st->add_name(odd), -1, -1);
		int leaf = st->add_node(mid, root, type, st->add_name("Leaf"), -1, -1);
		st->add_connection(leaf, mid, st->add_name("renamed"), st->add_name("on " + odd), 0, Vector<int>());
		st->add_editable_instance(NodePath(odd));

		const std::string name = "odd" + std::to_string(n++) + ".tscn";
		ASSERT_EQ(saver->save(path(name), ps), OK);
		Ref<PackedScene> loaded = load(name);
		ASSERT_TRUE(loaded.is_valid()) << read_file(dir.file(name));
		Ref<SceneState> back = loaded->get_state();
		ASSERT_EQ(back->get_node_count(), 3);
		EXPECT_EQ(utf8(back->get_node_name(1)), utf8(odd));
		EXPECT_EQ(utf8(back->get_node_path(2)), utf8("./" + odd + "/Leaf"));
		ASSERT_EQ(back->get_connection_count(), 1);
		EXPECT_EQ(utf8(back->get_connection_source(0)), utf8(odd + "/Leaf"));
		EXPECT_EQ(utf8(back->get_connection_target(0)), utf8(odd));
		EXPECT_EQ(utf8(back->get_connection_method(0)), utf8("on " + odd));
		ASSERT_EQ(back->get_editable_instances().size(), 1);
		EXPECT_EQ(utf8(back->get_editable_instances()[0]), utf8(odd));

		// The tree it makes has the leaf under the oddly named node.
		ReportCapture capture;
		Node *made = loaded->instance();
		ASSERT_NE(made, nullptr);
		ASSERT_EQ(made->get_child_count(), 1);
		EXPECT_EQ(utf8(made->get_child(0)->get_name()), utf8(odd));
		EXPECT_EQ(made->get_child(0)->get_child_count(), 1);
		memdelete(made);
	}
}

// Group names are written with C escapes; the value reader knows no "\a" or
// "\v", so BEL and VT are written as "\u" escapes (they came back as "a" and
// "v"), and a file that holds "\a" or "\v" still reads as it did.
TEST_F(TextSaverTest, GroupNamesWithControlCharactersReadBackAsTheyWere) {
	struct Case {
		const char *group;
		// What the saved tag holds between the quotes.
		const char *written;
	};
	const Case cases[] = {
		{ "bell\a", "bell\\u0007" },
		{ "\vtab", "\\u000btab" },
		{ "\a\v\a", "\\u0007\\u000b\\u0007" },
		{ "slash\\a", "slash\\\\a" },
		{ "slash\\\a", "slash\\\\\\u0007" },
		{ "back\bform\fline\nret\rtab\t", "back\\bform\\fline\\nret\\rtab\\t" },
		{ "quote\"d 'and'?", "quote\\\"d \\'and\\'\\?" },
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.written);
		const String group = String::utf8(c.group);
		Ref<PackedScene> ps;
		ps.instance();
		Ref<SceneState> st = ps->get_state();
		const int root = st->add_node(-1, -1, st->add_name("Node"), st->add_name("Root"), -1, -1);
		st->add_node_group(root, st->add_name(group));

		const std::string name = "groups" + std::to_string(n++) + ".tscn";
		ASSERT_EQ(saver->save(path(name), ps), OK);
		const std::string text = read_file(dir.file(name));
		EXPECT_NE(text.find(std::string(" groups=[\n\"") + c.written + "\",\n]"), std::string::npos) << text;
		Ref<PackedScene> loaded = load(name);
		ASSERT_TRUE(loaded.is_valid()) << text;
		const Vector<StringName> back = loaded->get_state()->get_node_groups(0);
		ASSERT_EQ(back.size(), 1);
		EXPECT_EQ(utf8(back[0]), utf8(group));
	}

	// Files written with "\a" and "\v" keep their meaning.
	dir.write("old_groups.tscn", "[tu_scene format=2]\n\n[node name=\"Root\" type=\"Node\" groups=[\n\"x\\ay\\v\",\n]]\n");
	Ref<PackedScene> old = load("old_groups.tscn");
	ASSERT_TRUE(old.is_valid());
	const Vector<StringName> old_groups = old->get_state()->get_node_groups(0);
	ASSERT_EQ(old_groups.size(), 1);
	EXPECT_EQ(utf8(old_groups[0]), "xayv");
}

// An external file whose path holds a double quote is written escaped, by
// the saver and by renaming, and found again.
TEST_F(TextSaverTest, AnExternalPathWithAQuoteReadsBack) {
	Ref<Resource> ext;
	ext.instance();
	ext->set_name("outside");
	ASSERT_EQ(saver->save(path("we\"ird.tres"), ext), OK);
	ext = ResourceLoader::load(path("we\"ird.tres"));
	ASSERT_TRUE(ext.is_valid());

	Ref<Resource> main;
	main.instance();
	main->set_meta("ext", ext);
	ASSERT_EQ(saver->save(path("holder.tres"), main), OK);
	const std::string text = read_file(dir.file("holder.tres"));
	EXPECT_NE(text.find("[ext_resource path=\"res://we\\\"ird.tres\" type=\"Resource\" id=1]"), std::string::npos) << text;

	Map<String, String> renames;
	renames[path("other.tres")] = path("elsewhere.tres");
	ASSERT_EQ(loader->rename_dependencies(path("holder.tres"), renames), OK);
	EXPECT_NE(read_file(dir.file("holder.tres")).find("path=\"res://we\\\"ird.tres\""), std::string::npos) << read_file(dir.file("holder.tres"));

	Ref<Resource> back = load("holder.tres");
	ASSERT_TRUE(back.is_valid());
	Ref<Resource> found = back->get_meta("ext");
	ASSERT_TRUE(found.is_valid());
	EXPECT_EQ(utf8(found->get_name()), "outside");
}

} // namespace

namespace {

// A scene whose node instances, or whose root inherits, the file it is saved
// to would name itself and never load again: the save is refused and the
// file there is kept (it was written with only a warning, and OK).
TEST_F(TextSaverTest, ASceneInstancingTheFileItIsSavedToIsRefused) {
	const std::string block_text = "[tu_scene format=2]\n\n[node name=\"Block\" type=\"Node\"]\n";
	dir.write("block.tscn", block_text);
	Ref<PackedScene> block = ResourceLoader::load(path("block.tscn"));
	ASSERT_TRUE(block.is_valid());

	struct Case {
		const char *what;
		bool inherits;
	};
	const Case cases[] = { { "a child instances it", false }, { "the root inherits it", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<PackedScene> ps;
		ps.instance();
		Ref<SceneState> st = ps->get_state();
		const int scene_value = st->add_value(block);
		const int type = st->add_name("Node");
		if (c.inherits) {
			st->set_base_scene(scene_value);
			st->add_node(-1, -1, SceneState::TYPE_FROM_INSTANCE, st->add_name("Block"), -1, -1);
		} else {
			const int root = st->add_node(-1, -1, type, st->add_name("Level"), -1, -1);
			st->add_node(root, root, SceneState::TYPE_FROM_INSTANCE, st->add_name("Block"), scene_value, -1);
		}
		const std::string where = c.inherits ? "." : "Block";
		EXPECT_REPORT(EXPECT_EQ(saver->save(path("block.tscn"), ps), ERR_CYCLIC_LINK),
				"Node '" + where + "' instances the scene being saved, 'res://block.tscn', which would then instance itself and not load; the file is not saved.");
		EXPECT_EQ(read_file(dir.file("block.tscn")), block_text);

		// Saved anywhere else it names the block and loads.
		ASSERT_EQ(saver->save(path("level.tscn"), ps), OK);
		Ref<PackedScene> level = load("level.tscn");
		ASSERT_TRUE(level.is_valid());
		Node *n = level->instance();
		ASSERT_NE(n, nullptr);
		EXPECT_EQ(c.inherits ? n->get_child_count() : n->get_child_count() - 1, 0);
		memdelete(n);
	}
}

} // namespace

namespace {

// On reading, a ";" outside quotes starts a comment and a "[" where a name
// begins starts the next tag: names holding them are quoted (written bare,
// the file no longer read, or the property after them was lost).
TEST_F(TextSaverTest, PropertyNamesWithACommentOrATagStartReadBack) {
	EXPECT_EQ(_valprop("a;b"), "\"a;b\"");
	EXPECT_EQ(_valprop("[x"), "\"[x\"");
	// A "[" after the start is part of the name as it reads.
	EXPECT_EQ(_valprop("x[0]"), "x[0]");

	const char *const names[] = { "a;b", "[x", "x[0]", ";", "[" };
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	const int root = st->add_node(-1, -1, st->add_name("TraceNode"), st->add_name("Root"), -1, -1);
	for (const char *name : names) {
		st->add_node_property(root, st->add_name(name), st->add_value(1));
	}
	st->add_node_property(root, st->add_name("stored"), st->add_value(5));
	ASSERT_EQ(saver->save(path("names.tscn"), ps), OK);

	Ref<PackedScene> loaded = load("names.tscn");
	ASSERT_TRUE(loaded.is_valid()) << read_file(dir.file("names.tscn"));
	Ref<SceneState> back = loaded->get_state();
	ASSERT_EQ(back->get_node_property_count(0), 6) << read_file(dir.file("names.tscn"));
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(utf8(back->get_node_property_name(0, i)), names[i]);
	}
	EXPECT_EQ(utf8(back->get_node_property_name(0, 5)), "stored");
	EXPECT_EQ(back->get_node_property_value(0, 5), Variant(5));
}

} // namespace
