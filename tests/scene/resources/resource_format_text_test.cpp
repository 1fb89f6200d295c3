#include "scene/resources/resource_format_text.h"

#include "core/io/resource_format_binary.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/pause_points.h"
#include "core/os/thread.h"
#include "core/os/file_access.h"
#include "core/resource_cache.h"
#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <unistd.h>

using namespace tandu_test;

namespace {

class TextLoaderTest : public SceneTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatLoaderText> loader;

	void SetUp() override {
		SceneTest::SetUp();
		loader.instance();
	}

	String path(const std::string &p_name) { return String::utf8(("res://" + p_name).c_str()); }

	// Loads through the format loader to the end; the reports it gave.
	Ref<Resource> load_text(const std::string &p_name, const std::string &p_text, std::vector<std::string> *r_messages = nullptr, Error *r_err = nullptr) {
		dir.write(p_name, p_text);
		ReportCapture capture;
		Error err = OK;
		Ref<Resource> res;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(path(p_name), "", &err);
		if (ril.is_valid()) {
			while ((err = ril->poll()) == OK) {
			}
			res = ril->get_resource();
		}
		if (r_messages) {
			*r_messages = capture.messages();
		}
		if (r_err) {
			*r_err = err;
		}
		return res;
	}
};

const char *SCENE =
		"[tu_scene load_steps=2 format=2]\n"
		"\n"
		"[sub_resource type=\"Resource\" id=1]\n"
		"resource_name = \"inner\"\n"
		"\n"
		"[node name=\"Root\" type=\"Node\"]\n"
		"\n"
		"[node name=\"Child\" type=\"TraceNode\" parent=\".\" groups=[\"g\", \"h\"]]\n"
		"; a comment between property lines\n"
		"stored = 5\n"
		"\n"
		"[node name=\"Second\" type=\"TraceNode\" parent=\".\" index=\"0\"]\n"
		"\n"
		"[connection signal=\"renamed\" from=\"Child\" to=\"Second\" method=\"on_method\" binds=[ 42 ]]\n";

TEST_F(TextLoaderTest, ASceneLoadsAndInstances) {
	std::vector<std::string> messages;
	Error err;
	Ref<PackedScene> scene = load_text("s.tscn", SCENE, &messages, &err);
	EXPECT_EQ(err, ERR_FILE_EOF);
	EXPECT_TRUE(messages.empty());
	ASSERT_TRUE(scene.is_valid());
	EXPECT_EQ(scene->get_path(), path("s.tscn"));

	Ref<SceneState> st = scene->get_state();
	ASSERT_EQ(st->get_node_count(), 3);
	EXPECT_EQ(st->get_node_index(2), 0);
	EXPECT_EQ(st->get_connection_flags(0), int(Object::CONNECT_PERSIST));

	Node *root = scene->instance();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->get_filename(), path("s.tscn"));
	ASSERT_EQ(root->get_child_count(), 2);
	// "index" 0 puts Second first.
	EXPECT_EQ(String(root->get_child(0)->get_name()), "Second");
	TraceNode *child = Object::cast_to<TraceNode>(root->get_node_or_null(NodePath("Child")));
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(child->stored, 5);
	EXPECT_TRUE(child->is_in_group("g"));
	EXPECT_TRUE(child->is_in_group("h"));
	EXPECT_EQ(child->get_owner(), root);
	trace().clear();
	child->emit_signal("renamed");
	EXPECT_EQ(trace(), (std::vector<std::string>{ "Second:on_method(42)" }));
	memdelete(root);
}

// The node section's names and paths go into the scene's tables once each,
// the first tag's (read whole) and the later ones' (read field by field)
// alike, and every node still reads as written.
TEST_F(TextLoaderTest, EachDistinctNameAndPathIsHeldOnce) {
	const char *text =
			"[tu_scene format=2]\n"
			"[node name=\"Root\" type=\"Node\" groups=[ \"Node\" ]]\n"
			"[node name=\"A\" type=\"Node\" parent=\".\"]\n"
			"[node name=\"B\" type=\"Node\" parent=\".\" owner=\".\"]\n"
			"[node name=\"A\" type=\"Node\" parent=\"A\" groups=[ \"A\", \"g\" ]]\n"
			"[node name=\"A\" type=\"Node\" parent=NodePath(\"A\") owner=NodePath(\".\")]\n"
			"[node name=\"B\" type=\"Node\" parent=\"A\"]\n";
	std::vector<std::string> messages;
	Ref<PackedScene> scene = load_text("shared.tscn", text, &messages);
	ASSERT_TRUE(scene.is_valid()) << ::testing::PrintToString(messages);
	Ref<SceneState> st = scene->get_state();
	const Dictionary d = st->get_bundled_scene();
	// Root, Node, A, B, g; then ".", "./A" (the parents) and "." again as
	// the owners' path.
	EXPECT_EQ(PoolVector<String>(d["names"]).size(), 5);
	EXPECT_EQ(Array(d["node_paths"]).size(), 2);

	struct Expected {
		const char *name;
		const char *parent;
		const char *owner;
	};
	const Expected expected[] = {
		{ "Root", "", "" },
		{ "A", ".", "." },
		{ "B", ".", "." },
		{ "A", "./A", "." },
		{ "A", "./A", "." },
		{ "B", "./A", "." },
	};
	ASSERT_EQ(st->get_node_count(), 6);
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(String(st->get_node_name(i)), expected[i].name);
		EXPECT_EQ(String(st->get_node_type(i)), "Node");
		EXPECT_EQ(String(st->get_node_path(i, true)), expected[i].parent);
		EXPECT_EQ(String(st->get_node_owner_path(i)), expected[i].owner);
	}
	EXPECT_EQ(st->get_node_groups(3).size(), 2);

	Node *root = scene->instance();
	ASSERT_NE(root, nullptr);
	EXPECT_TRUE(root->is_in_group("Node"));
	EXPECT_NE(root->get_node_or_null(NodePath("A/A")), nullptr);
	EXPECT_NE(root->get_node_or_null(NodePath("A/B")), nullptr);
	EXPECT_NE(root->get_node_or_null(NodePath("B")), nullptr);
	memdelete(root);
}

TEST_F(TextLoaderTest, TypesAndPropertiesTheEngineLacksAreNamedWithTheirFileAndLine) {
	const char *text =
			"[tu_scene format=2]\n"
			"\n"
			"[node name=\"Root\" type=\"Node\"]\n"
			"\n"
			"[node name=\"Odd\" type=\"NoSuchType\" parent=\".\"]\n"
			"\n"
			"[node name=\"Under\" type=\"Node\" parent=\"Odd\"]\n"
			"\n"
			"[node name=\"Child\" type=\"TraceNode\" parent=\".\"]\n"
			"stored = 5\n"
			"sotred = [ 1,\n"
			" 2 ]\n"
			"\"quoted name\" = 3\n";
	std::vector<std::string> messages;
	Ref<PackedScene> scene = load_text("lacks.tscn", text, &messages);
	EXPECT_TRUE(messages.empty());
	ASSERT_TRUE(scene.is_valid());

	Node *root = nullptr;
	EXPECT_REPORTS(root = scene->instance(),
			"Condition ' !ti ' is true. returned: false",
			"Node type \"NoSuchType\" does not exist (node \"Odd\" in res://lacks.tscn:5); the node and its children are left out.",
			"Node \"Child\" of type TraceNode has no property \"sotred\" (res://lacks.tscn:11); its value is dropped. (did you mean \"stored\"?)",
			"Node \"Child\" of type TraceNode has no property \"quoted name\" (res://lacks.tscn:13); its value is dropped.");
	ASSERT_NE(root, nullptr);
	ASSERT_EQ(root->get_child_count(), 1);
	TraceNode *child = Object::cast_to<TraceNode>(root->get_child(0));
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(child->stored, 5);
	memdelete(root);

	// A state built in memory has no file or line to give.
	Ref<PackedScene> built;
	built.instance();
	Ref<SceneState> st = built->get_state();
	st->add_node(-1, -1, st->add_name("TraceNode"), st->add_name("Made"), -1, -1);
	st->add_node_property(0, st->add_name("nope"), st->add_value(1));
	EXPECT_REPORT(root = built->instance(), "Node \"Made\" of type TraceNode has no property \"nope\" (an unsaved scene); its value is dropped.");
	memdelete(root);
}

TEST_F(TextLoaderTest, AResourceFileLoadsWithItsSubResources) {
	std::vector<std::string> messages;
	Error err;
	Ref<Resource> res = load_text("r.tres",
			"[tu_resource type=\"Resource\" format=2]\n"
			"[sub_resource type=\"Resource\" id=3]\n"
			"resource_name = \"sub\"\n"
			"[resource]\n"
			"\"resource_name\" = \"main\"\n",
			&messages, &err);
	EXPECT_EQ(err, ERR_FILE_EOF);
	EXPECT_TRUE(messages.empty());
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->get_name(), "main");
	EXPECT_EQ(res->get_path(), path("r.tres"));
}

TEST_F(TextLoaderTest, InheritedScenesAndPlaceholders) {
	Ref<PackedScene> base = load_text("base.tscn", "[tu_scene format=2]\n[node name=\"B\" type=\"TraceNode\"]\nstored = 1\n[node name=\"Kid\" type=\"Node\" parent=\".\"]\n");
	ASSERT_TRUE(base.is_valid());
	Ref<PackedScene> derived = load_text("derived.tscn",
			"[tu_scene load_steps=2 format=2]\n"
			"[ext_resource path=\"base.tscn\" type=\"PackedScene\" id=1]\n"
			"[node name=\"D\" instance=ExtResource( 1 )]\n"
			"stored = 2\n"
			"[node name=\"P\" parent=\".\" instance_placeholder=\"res://later.tscn\"]\n");
	ASSERT_TRUE(derived.is_valid());
	Ref<SceneState> st = derived->get_state();
	EXPECT_GE(st->get_base_scene_index(), 0);
	EXPECT_EQ(st->get_node_owner_path(0), NodePath());
	EXPECT_TRUE(st->is_node_instance_placeholder(1));

	Node *n = derived->instance();
	ASSERT_NE(n, nullptr);
	EXPECT_EQ(String(n->get_name()), "D");
	EXPECT_EQ(Object::cast_to<TraceNode>(n)->stored, 2);
	EXPECT_NE(n->get_node_or_null(NodePath("Kid")), nullptr);
	EXPECT_NE(n->get_node_or_null(NodePath("P")), nullptr);
	memdelete(n);
}

TEST_F(TextLoaderTest, MalformedFilesGiveOneParseErrorReport) {
	struct Case {
		const char *text;
		int line;
		std::string message;
		Error error;
	};
	const Case cases[] = {
		{ "[tu_scene format=2]\n", 2, "Unexpected end of file", ERR_FILE_CORRUPT },
		{ "[tu_scene format=3]\n[node name=\"A\"]\n", 1, "Saved with newer format version", ERR_PARSE_ERROR },
		{ "[tu_resource format=2]\n[resource]\n", 1, "Missing 'type' field in 'tu_resource' tag", ERR_PARSE_ERROR },
		{ "[some_file format=2]\n[resource]\n", 1, "Unrecognized file type: some_file", ERR_PARSE_ERROR },
		{ "[tu_scene format=2]\n[ext_resource type=\"PackedScene\" id=1]\n", 2, "Missing 'path' in external resource tag", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[ext_resource path=\"nowhere.tscn\" type=\"PackedScene\" id=1]\n[node name=\"A\"]\n", 2, "", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[sub_resource type=\"NoSuchClass\" id=1]\n", 2, "Can't create sub resource of type: NoSuchClass", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[sub_resource type=\"Node\" id=1]\n", 2, "Can't create sub resource of type, because not a resource: Node", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[sub_resource type=\"Resource\"]\n", 2, "Missing 'id' in sub_resource tag", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[sub_resource type=\"Resource\" id=1]\nresource_name = SubResource( 1 )\n[node name=\"A\" type=\"Node\"]\n", 3, "Sub-resource refers to itself: @::1", ERR_PARSE_ERROR },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\nstored = SubResource( 9 )\n", 3, "Can't load cached sub-resource: @::9", ERR_PARSE_ERROR },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\nstored = ExtResource( 2 )\n", 3, "Can't load cached ext-resource #2", ERR_PARSE_ERROR },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\nstored = ExtResource( \"x\" )\n", 3, "Expected number (sub-resource index)", ERR_PARSE_ERROR },
		{ "[tu_scene format=2]\n[resource]\n", 2, "found the 'resource' tag on a scene file!", ERR_FILE_CORRUPT },
		{ "[tu_resource type=\"Resource\" format=2]\n[node name=\"A\"]\n", 2, "found the 'node' tag on a resource file!", ERR_FILE_CORRUPT },
		{ "[tu_resource type=\"Resource\" format=2]\n[resource]\n[resource]\n", 3, "Extra tag found when parsing main resource file", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[bogus]\n", 2, "Unknown tag in file: bogus", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\n[bogus]\n", 3, "Unknown tag in file: bogus", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[node name=\"A\" instance_placeholder=\"res://x.tscn\"]\n", 2, "Instance Placeholder can't be used for inheritance.", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\n[connection from=\".\" to=\".\" method=\"m\"]\n", 3, "missing 'signal' field from connection tag", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\n[editable]\n", 3, "missing 'path' field from editable tag", ERR_FILE_CORRUPT },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\nstored = Object(Node, \"name\":\"x\",\n", 4, "Expected property name as string", ERR_PARSE_ERROR },
		// A value with text after it on its line ("270.5.3" reads 270.5):
		// the rest began the next property's name, which was lost.
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"TraceNode\"]\nstored = 270.5.3\nfollowing = 1\n", 3, "the value of \"stored\" is followed by \".3\", which is no part of it", ERR_PARSE_ERROR },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\n\n[node name=\"B\" type=\"TraceNode\" parent=\".\"]\nstored = [ 1,\n2 ]]\n", 6, "the value of \"stored\" is followed by \"]\", which is no part of it", ERR_PARSE_ERROR },
		{ "[tu_scene format=2]\n[sub_resource type=\"Resource\" id=1]\nresource_name = \"a\"b ; note\n[node name=\"A\" type=\"Node\"]\n", 3, "the value of \"resource_name\" is followed by \"b\", which is no part of it", ERR_PARSE_ERROR },
		{ "[tu_resource type=\"Resource\" format=2]\n[resource]\nresource_name = \"a\"\nresource_local_to_scene = true.\r\n", 4, "the value of \"resource_local_to_scene\" is followed by \".\", which is no part of it", ERR_PARSE_ERROR },
	};
	int i = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::string name = "bad" + std::to_string(i++) + ".tscn";
		std::vector<std::string> messages;
		Error err;
		Ref<Resource> res = load_text(name, c.text, &messages, &err);
		EXPECT_TRUE(res.is_null());
		EXPECT_EQ(err, c.error);
		std::string file = utf8(path(name));
		std::string message = c.message;
		size_t at = message.find('@');
		if (at != std::string::npos) {
			message.replace(at, 1, file);
		}
		if (c.message.empty()) {
			// The missing external file reports through the loader too;
			// the text loader's own report comes last.
			ASSERT_FALSE(messages.empty());
			EXPECT_EQ(messages.back(), file + ":" + std::to_string(c.line) + " - Parse Error: [ext_resource] referenced nonexistent resource at: " + utf8(path("nowhere.tscn")));
			continue;
		}
		EXPECT_EQ(messages, (std::vector<std::string>{ file + ":" + std::to_string(c.line) + " - Parse Error: " + message }));
	}
}

// An empty file, and a zero byte anywhere, give one report that says so.
TEST_F(TextLoaderTest, EmptyFilesAndZeroBytesAreNamed) {
	const std::string zero(1, '\0');
	const std::string empty_text = "The file is empty: it holds no 'tu_scene' or 'tu_resource' tag";
	const std::string zero_text = "Unexpected zero byte: text holds none";
	struct Case {
		std::string text;
		int line;
		std::string message;
	};
	const Case cases[] = {
		{ "", 1, empty_text },
		{ "\n\n; only a comment\n", 4, empty_text },
		{ zero + "[tu_scene format=2]\n", 1, zero_text },
		{ "[tu_scene format=2]\n" + zero + "\n[node name=\"A\" type=\"Node\"]\n", 2, zero_text },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\nstored = 1" + zero + "\n", 3, zero_text },
		{ "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\nname = \"a" + zero + "b\"\n", 3, zero_text },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::vector<std::string> messages;
		Error err;
		Ref<Resource> res = load_text("odd.tscn", c.text, &messages, &err);
		EXPECT_TRUE(res.is_null());
		EXPECT_NE(err, OK);
		EXPECT_EQ(messages, (std::vector<std::string>{ utf8(path("odd.tscn")) + ":" + std::to_string(c.line) + " - Parse Error: " + c.message }));
	}
}

TEST_F(TextLoaderTest, ExtensionsAndTypes) {
	List<String> exts;
	loader->get_recognized_extensions_for_type("PackedScene", &exts);
	ASSERT_EQ(exts.size(), 1);
	EXPECT_EQ(exts.front()->get(), "tscn");
	exts.clear();
	loader->get_recognized_extensions_for_type("Texture", &exts);
	EXPECT_EQ(exts.front()->get(), "tres");
	dir.write("t.tres", "[tu_resource type=\"Resource\" format=2]\n[resource]\n");
	EXPECT_EQ(loader->get_resource_type(path("t.tres")), "Resource");
	EXPECT_EQ(loader->get_resource_type(path("x.tscn")), "PackedScene");
}

} // namespace

namespace {

TEST_F(TextLoaderTest, DependenciesAreListedInFileOrder) {
	dir.write("deps.tscn",
			"[tu_scene load_steps=3 format=2]\n"
			"[ext_resource path=\"res://tex/a.png\" type=\"Texture\" id=1]\n"
			"[ext_resource path=\"sub/b.tscn\" type=\"PackedScene\" id=2]\n"
			"[node name=\"A\" type=\"Node\"]\n");
	List<String> deps;
	EXPECT_NO_REPORT(loader->get_dependencies(path("deps.tscn"), &deps, true));
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(deps.front()->get(), "res://tex/a.png::Texture");
	EXPECT_EQ(deps.back()->get(), path("sub/b.tscn") + "::PackedScene");

	// Only a header and external tags: the end of the file is reported once.
	dir.write("only.tscn", "[tu_scene format=2]\n[ext_resource path=\"res://x.png\" type=\"Texture\" id=1]\n");
	deps.clear();
	ReportCapture capture;
	loader->get_dependencies(path("only.tscn"), &deps);
	EXPECT_EQ(deps.size(), 1);
	EXPECT_EQ(capture.messages(), (std::vector<std::string>{ utf8(path("only.tscn")) + ":3 - Parse Error: Unexpected end of file" }));
}

TEST_F(TextLoaderTest, RenamingRewritesExternalPathsAndKeepsTheRest) {
	const std::string rest =
			"\n; kept as written\n"
			"[node name=\"A\" type=\"Node\"]\n"
			"stored = 1\n";
	dir.write("ren.tscn",
			"[tu_scene load_steps=2 format=1 extra=5]\n"
			"[ext_resource path=\"res://old.png\" type=\"Texture\" id=1]\n"
			"[ext_resource path=\"res://keep.png\" type=\"Texture\" id=2]" +
					rest);
	Map<String, String> renames;
	renames["res://old.png"] = "res://new.png";
	ASSERT_EQ(loader->rename_dependencies(path("ren.tscn"), renames), OK);
	EXPECT_EQ(read_file(dir.file("ren.tscn")),
			"[tu_scene load_steps=2 format=2]\n\n"
			"[ext_resource path=\"res://new.png\" type=\"Texture\" id=1]\n"
			"[ext_resource path=\"res://keep.png\" type=\"Texture\" id=2]\n" +
					rest);

	// Without external tags the file is left alone.
	const std::string plain = "[tu_scene format=2]\n[node name=\"A\" type=\"Node\"]\n";
	dir.write("plain.tscn", plain);
	EXPECT_EQ(loader->rename_dependencies(path("plain.tscn"), renames), OK);
	EXPECT_EQ(read_file(dir.file("plain.tscn")), plain);

	// A file that ends after its external tags is refused and kept.
	const std::string cut = "[tu_scene format=2]\n[ext_resource path=\"res://old.png\" type=\"Texture\" id=1]\n";
	dir.write("cut.tscn", cut);
	{
		ReportCapture capture;
		EXPECT_EQ(loader->rename_dependencies(path("cut.tscn"), renames), ERR_FILE_CORRUPT);
	}
	EXPECT_EQ(read_file(dir.file("cut.tscn")), cut);
}

} // namespace


namespace {

TEST_F(TextLoaderTest, TextFilesConvertToBinaryFilesThatLoad) {
	dir.write("conv.tscn", SCENE);
	String bin = path("conv.scn");
	ASSERT_EQ(ResourceFormatLoaderText::convert_file_to_binary(path("conv.tscn"), bin), OK);
	EXPECT_FALSE(FileAccess::exists(bin + ".temp"));

	Ref<ResourceFormatLoaderBinary> binary;
	binary.instance();
	Ref<PackedScene> scene = binary->load(bin);
	ASSERT_TRUE(scene.is_valid());
	Node *root = scene->instance();
	ASSERT_NE(root, nullptr);
	TraceNode *child = Object::cast_to<TraceNode>(root->get_node_or_null(NodePath("Child")));
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(child->stored, 5);
	EXPECT_EQ(String(root->get_child(0)->get_name()), "Second");
	memdelete(root);

	dir.write("conv.tres",
			"[tu_resource type=\"Resource\" format=2]\n"
			"[resource]\n"
			"resource_name = \"converted\"\n");
	String rbin = path("conv.res");
	ASSERT_EQ(ResourceFormatLoaderText::convert_file_to_binary(path("conv.tres"), rbin), OK);
	Ref<Resource> res = binary->load(rbin);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(res->get_name(), "converted");

	EXPECT_REPORT(EXPECT_EQ(ResourceFormatLoaderText::convert_file_to_binary(path("none.tscn"), rbin), ERR_CANT_OPEN), "Condition ' err != OK ' is true. returned: ERR_CANT_OPEN");

	// A value with text after it on its line fails the conversion as it
	// fails the load, rather than write a file without that property.
	dir.write("trail.tres",
			"[tu_resource type=\"Resource\" format=2]\n"
			"[sub_resource type=\"Resource\" id=1]\n"
			"resource_name = \"a\"b\n"
			"[resource]\n"
			"resource_name = \"converted\"\n");
	EXPECT_REPORT(EXPECT_EQ(ResourceFormatLoaderText::convert_file_to_binary(path("trail.tres"), rbin), ERR_PARSE_ERROR),
			utf8(path("trail.tres")) + ":3 - Parse Error: the value of \"resource_name\" is followed by \"b\", which is no part of it");
}

} // namespace

namespace {

// The records of a conversion wait in a scratch file beside the target,
// made under a name no one can hold beforehand: a link or a stale file at
// the name a scratch file once had is neither written through nor removed,
// and however the conversion ends, the folder keeps nothing of the scratch.
TEST_F(TextLoaderTest, AConversionsScratchFileIsItsOwnAndGoesWithIt) {
	const std::string resource =
			"[tu_resource type=\"Resource\" format=2]\n"
			"[sub_resource type=\"Resource\" id=1]\n"
			"resource_name = \"inner\"\n"
			"[resource]\n"
			"resource_name = \"converted\"\n";
	const std::string victim_bytes = "not the conversion's";
	struct Case {
		const char *name;
		std::string source;
		// Made in the folder before the conversion.
		std::function<void(const TempDir &)> plant;
		Error expected;
		std::vector<std::string> left;
	};
	const Case cases[] = {
		{ "a link at the old scratch name", resource,
				[&](const TempDir &p_dir) {
					p_dir.write("victim", victim_bytes);
					ASSERT_EQ(symlink(p_dir.file("victim").c_str(), p_dir.file("out.res.temp").c_str()), 0);
				},
				OK, { "in.tres", "out.res", "out.res.temp", "victim" } },
		{ "a stale file at the old scratch name", resource,
				[&](const TempDir &p_dir) { p_dir.write("out.res.temp", victim_bytes); },
				OK, { "in.tres", "out.res", "out.res.temp" } },
		{ "a conversion that fails after a record", resource + "resource_path = \"a\"b\n",
				[](const TempDir &) {},
				ERR_PARSE_ERROR, { "in.tres" } },
		{ "a conversion that fails in the node section", std::string(SCENE) + "[node name=\"Third\" type=\"Node\" parent=\".\"]\nstored = [ 1, 2\n",
				[](const TempDir &) {},
				ERR_PARSE_ERROR, { "in.tres" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir folder;
		ProjectDirScope scope(folder.path());
		folder.write("in.tres", c.source);
		c.plant(folder);
		Error err;
		{
			ReportCapture capture;
			err = ResourceFormatLoaderText::convert_file_to_binary("res://in.tres", "res://out.res");
		}
		EXPECT_EQ(err, c.expected);
		EXPECT_EQ(folder_names(folder.path()), c.left);
		if (c.left.size() > 2) {
			EXPECT_EQ(read_file(folder.file("out.res.temp")), victim_bytes);
		}
		if (err == OK) {
			Ref<ResourceFormatLoaderBinary> binary;
			binary.instance();
			Ref<Resource> res = binary->load("res://out.res");
			ASSERT_TRUE(res.is_valid());
			EXPECT_EQ(res->get_name(), "converted");
		}
	}
}

} // namespace

namespace {

TEST_F(TextLoaderTest, OddNamesFromAFileDoNotBreakLookups) {
	Ref<PackedScene> scene = load_text("odd.tscn",
			"[tu_scene format=2]\n"
			"[node name=\"\" type=\"Node\"]\n"
			"[node name=\"a/b\" type=\"Node\" parent=\".\"]\n"
			"[node name=\"x:y\" type=\"Node\" parent=\"a/b\"]\n"
			"[node name=\"@z\" type=\"Node\" parent=\".\"]\n"
			"[node name=\"w\" type=\"Node\" parent=\"@z\"]\n"
			"[connection signal=\"ready\" from=\"a/b\" to=\"@z\" method=\"print_tree\"]\n");
	ASSERT_TRUE(scene.is_valid());
	Node *n = nullptr;
	{
		ReportCapture capture;
		n = scene->instance();
	}
	ASSERT_NE(n, nullptr);
	// "a/b" is taken as a path, so the node under it finds no parent.
	EXPECT_EQ(n->get_child_count(), 2);
	ASSERT_NE(n->get_node_or_null(NodePath("@z")), nullptr);
	EXPECT_NE(n->get_node_or_null(NodePath("@z/w")), nullptr);
	memdelete(n);
}

} // namespace

namespace {

// Plain objects that Object() forms make live as long as the scene that holds
// them, and a load that fails, or a value dropped for want of its property,
// frees every one it made.
TEST_F(TextLoaderTest, PlainObjectsGoWithTheSceneOrTheFailedLoad) {
	struct Case {
		const char *name;
		std::string text;
		bool loads;
	};
	std::string many = "[tu_scene format=2]\n\n[node name=\"A\" type=\"Node\"]\n";
	for (int i = 0; i < 200; i++) {
		many += "p" + std::to_string(i) + " = Object(Node, \"name\":\"n" + std::to_string(i) + "\")\n";
	}
	const std::string obj = "Object(Node,\"script\":null)";
	const std::string node = "[tu_scene format=2]\n\n[node name=\"A\" type=\"Node\"]\n";
	const Case cases[] = {
		{ "many forms in node properties", many, true },
		{ "nested in containers and objects", node + "a = [ Object(Node, \"unknown\":" + obj + "), { " + obj + ": " + obj + " } ]\n", true },
		{ "in connection binds", node + "[connection signal=\"renamed\" from=\".\" to=\".\" method=\"m\" binds=[ " + obj + " ]]\n", true },
		{ "in a sub-resource of a scene", "[tu_scene format=2]\n\n[sub_resource type=\"Resource\" id=1]\nmeta = " + obj + "\n\n[node name=\"A\" type=\"Node\"]\n", true },
		{ "a later error in the file", many + "[bogus]\n", false },
		{ "an error inside the value", node + "a = [ " + obj + ", Object(Node, \"name\":" + obj + ", 7) ]\n", false },
		{ "an error inside a tag", node + "[connection signal=\"s\" from=\".\" to=\".\" method=\"m\" binds=[ " + obj + ", ]\n", false },
		{ "a failed resource file", "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nmeta = " + obj + "\nname = Object(Node, 3)\n", false },
		{ "a property the main resource lacks", "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nheld = " + obj + "\n", true },
		{ "a property a sub-resource lacks", "[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Resource\" id=1]\nheld = [ " + obj + " ]\n\n[resource]\n", true },
		{ "a value the main resource converts", "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = [ " + obj + " ]\n", true },
		{ "a sub-key a tile set ignores", "[tu_resource type=\"TileSet\" format=2]\n\n[resource]\n0/autotile/unknown = " + obj + "\n", true },
		{ "a sub-resource's value it converts", "[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Resource\" id=1]\nresource_local_to_scene = { " + obj + ": 1 }\n\n[resource]\n", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const int before = ObjectDB::get_object_count();
		{
			Error err;
			Ref<Resource> res = load_text("objects.tscn", c.text, nullptr, &err);
			EXPECT_EQ(res.is_valid(), c.loads);
			Ref<PackedScene> scene = res;
			if (scene.is_valid()) {
				Node *n = scene->instance();
				ASSERT_NE(n, nullptr);
				memdelete(n);
			}
		}
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(ObjectDB::get_object_count(), before);
	}

	// What a resource keeps in its values stays for its holder to free.
	Ref<Resource> res = load_text("kept.tres", "[tu_resource type=\"Resource\" format=2]\n\n[resource]\n__meta__ = { \"held\": " + obj + ", \"n\": 1 }\n");
	ASSERT_TRUE(res.is_valid());
	Object *held = res->get_meta("held");
	ASSERT_NE(held, nullptr);
	EXPECT_STREQ(held->get_class().utf8().get_data(), "Node");
	memdelete(held);
}

} // namespace

namespace {

// Scenes that refer to each other in a ring are named as a cycle, not as a
// missing file.
TEST_F(TextLoaderTest, ACycleOfScenesIsReportedAsACycle) {
	const std::string head = "[tu_scene format=2]\n[ext_resource path=\"";
	const std::string tail = "\" type=\"PackedScene\" id=1]\n[node name=\"A\" type=\"Node\"]\n";
	struct Case {
		std::vector<std::pair<std::string, std::string>> files;
		std::string cycle_at;
	};
	const Case cases[] = {
		{ { { "self.tscn", "self.tscn" } }, "res://self.tscn:2 - Parse Error: [ext_resource] leads back to a file being loaded (a cycle of references): res://self.tscn" },
		{ { { "a.tscn", "b.tscn" }, { "b.tscn", "a.tscn" } }, "res://b.tscn:2 - Parse Error: [ext_resource] leads back to a file being loaded (a cycle of references): res://a.tscn" },
		{ { { "x.tscn", "y.tscn" }, { "y.tscn", "z.tscn" }, { "z.tscn", "res://x.tscn" } }, "res://z.tscn:2 - Parse Error: [ext_resource] leads back to a file being loaded (a cycle of references): res://x.tscn" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.files[0].first);
		for (const auto &file : c.files) {
			dir.write(file.first, head + file.second + tail);
		}
		ReportCapture capture;
		Ref<Resource> res = ResourceLoader::load(path(c.files[0].first));
		EXPECT_TRUE(res.is_null());
		const std::vector<std::string> messages = capture.messages();
		EXPECT_NE(std::find(messages.begin(), messages.end(), c.cycle_at), messages.end()) << ::testing::PrintToString(messages);
		for (const std::string &m : messages) {
			EXPECT_EQ(m.find("nonexistent"), std::string::npos) << m;
		}
	}
}

} // namespace

namespace {

// A sub-resource is in the cache from the moment it is made, under a path the
// loading map does not hold, so a value that loads another file can be handed
// back the sub-resource still being read: the resources would hold each
// other, never be freed and stay cached. Such a reference fails the file that
// makes it, and nothing is left behind; a sub-resource already read may be
// shared.
TEST_F(TextLoaderTest, AReferenceBackToASubResourceBeingReadIsACycle) {
	const std::string res_head = "[tu_resource type=\"Resource\" format=2]\n";
	auto holding = [](const std::string &p_value) { return "__meta__ = { \"held\": " + p_value + " }\n"; };
	struct Case {
		const char *name;
		std::vector<std::pair<std::string, std::string>> files;
		bool abort_on_missing;
		std::string report; // Empty when the first file loads.
		const char *sub;
	};
	const Case cases[] = {
		{ "through another file's Resource()",
				{ { "a.tres", res_head + "[sub_resource type=\"Resource\" id=2]\n" + holding("Resource(\"b.tres\")") + "[resource]\n" + holding("SubResource(2)") },
						{ "b.tres", res_head + "[resource]\n" + holding("Resource(\"res://a.tres::2\")") } },
				true, "res://b.tres:3 - Parse Error: Reference leads back to a sub-resource still being loaded (a cycle of references): res://a.tres::2", "a.tres::2" },
		{ "through another file's ext_resource",
				{ { "c.tres", res_head + "[sub_resource type=\"Resource\" id=2]\n" + holding("Resource(\"d.tres\")") + "[resource]\n" + holding("SubResource(2)") },
						{ "d.tres", res_head + "[ext_resource path=\"c.tres::2\" type=\"Resource\" id=1]\n[resource]\n" + holding("ExtResource(1)") } },
				true, "res://d.tres:2 - Parse Error: [ext_resource] leads back to a file being loaded (a cycle of references): res://c.tres::2", "c.tres::2" },
		{ "to itself by Resource()",
				{ { "s.tres", res_head + "[sub_resource type=\"Resource\" id=2]\n" + holding("Resource(\"res://s.tres::2\")") + "[resource]\n" + holding("SubResource(2)") } },
				true, "res://s.tres:3 - Parse Error: Reference leads back to a sub-resource still being loaded (a cycle of references): res://s.tres::2", "s.tres::2" },
		{ "to itself by an ExtResource() declared before it was made",
				{ { "x.tres", res_head + "[ext_resource path=\"x.tres::2\" type=\"Resource\" id=1]\n[sub_resource type=\"Resource\" id=2]\n" + holding("ExtResource(1)") + "[resource]\n" + holding("SubResource(2)") } },
				false, "res://x.tres:4 - Parse Error: Reference leads back to a sub-resource still being loaded (a cycle of references): res://x.tres::2", "x.tres::2" },
		{ "of a scene, through another file",
				{ { "e.tscn", "[tu_scene format=2]\n[sub_resource type=\"Resource\" id=1]\n" + holding("Resource(\"f.tres\")") + "[node name=\"A\" type=\"Node\"]\n" },
						{ "f.tres", res_head + "[resource]\n" + holding("Resource(\"res://e.tscn::1\")") } },
				true, "res://f.tres:3 - Parse Error: Reference leads back to a sub-resource still being loaded (a cycle of references): res://e.tscn::1", "e.tscn::1" },
		{ "a sub-resource read before is shared",
				{ { "g.tres", res_head + "[sub_resource type=\"Resource\" id=1]\n[sub_resource type=\"Resource\" id=2]\n" + holding("Resource(\"h.tres\")") + "[resource]\n" + holding("SubResource(2)") },
						{ "h.tres", res_head + "[resource]\n" + holding("Resource(\"res://g.tres::1\")") } },
				true, "", "g.tres::1" },
	};
	const bool abort_before = ResourceLoader::get_abort_on_missing_resources();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (const auto &file : c.files) {
			dir.write(file.first, file.second);
		}
		ResourceLoader::set_abort_on_missing_resources(c.abort_on_missing);
		const int before = ObjectDB::get_object_count();
		{
			ReportCapture capture;
			Ref<Resource> res = ResourceLoader::load(path(c.files[0].first));
			const std::vector<std::string> messages = capture.messages();
			if (c.report.empty()) {
				ASSERT_TRUE(res.is_valid()) << ::testing::PrintToString(messages);
				// The main resource holds sub-resource 2, which holds the other
				// file, which holds the sub-resource read before.
				Ref<Resource> other = Ref<Resource>(Ref<Resource>(res->get_meta("held"))->get_meta("held"));
				ASSERT_TRUE(other.is_valid());
				Ref<Resource> shared = other->get_meta("held");
				ASSERT_TRUE(shared.is_valid());
				EXPECT_EQ(shared->get_path(), path(c.sub));
			} else {
				EXPECT_TRUE(res.is_null());
				EXPECT_NE(std::find(messages.begin(), messages.end(), c.report), messages.end()) << ::testing::PrintToString(messages);
			}
		}
		MessageQueue::get_singleton()->flush();
		EXPECT_FALSE(ResourceCache::has(path(c.sub)));
		EXPECT_EQ(ObjectDB::get_object_count(), before);
	}
	ResourceLoader::set_abort_on_missing_resources(abort_before);
}

} // namespace

namespace {

// What one reading of a scene gave: its result, its reports, its tables as
// text, and whether it left an object behind once released.
struct SceneReading {
	Error err = OK;
	std::vector<std::string> messages;
	std::string tables;
	int objects_left = 0;
};

class NodeTagReadingTest : public TextLoaderTest {
protected:
	SceneReading read(const std::string &p_name, bool p_whole) {
		SceneReading r;
		const int before = ObjectDB::get_object_count();
		{
			ReportCapture capture;
			Ref<ResourceInteractiveLoaderText> ril = loader->load_interactive(path(p_name), "", &r.err);
			if (ril.is_valid()) {
				ril->set_node_tags_read_whole(p_whole);
				while ((r.err = ril->poll()) == OK) {
				}
				Ref<PackedScene> scene = ril->get_resource();
				if (scene.is_valid()) {
					String text;
					VariantWriter::write_to_string(scene->get_state()->get_bundled_scene(), text);
					r.tables = text.utf8().get_data();
				}
			}
			r.messages = capture.messages();
		}
		MessageQueue::get_singleton()->flush();
		r.objects_left = ObjectDB::get_object_count() - before;
		return r;
	}
};

// Node tags after the first are read field by field; read whole, as every
// other tag is, they must give the same scene, the same reports on the same
// lines and the same refusals.
TEST_F(NodeTagReadingTest, FieldByFieldReadsAsTheWholeTagDoes) {
	dir.write("inner.tscn", "[tu_scene format=2]\n\n[node name=\"Inner\" type=\"Node\"]\n");
	const std::string head = "[tu_scene format=2]\n\n[ext_resource path=\"res://inner.tscn\" type=\"PackedScene\" id=1]\n\n[sub_resource type=\"Resource\" id=1]\nresource_name = \"sub\"\n\n[node name=\"Root\" type=\"Node\"]\n\n";
	const std::string zero(1, '\0');
	struct Case {
		const char *name;
		std::string nodes;
		bool loads;
	};
	// Tags of every length, so that fields fall across the ends of the
	// reader's blocks at every place.
	std::string many;
	for (int i = 0; i < 400; i++) {
		many += "[node name=\"N" + std::string(i % 23, 'x') + "\" type=\"Node\" parent=\"" + std::string(1 + i % 7, 'p') + "\"]\n";
	}
	const Case cases[] = {
		{ "many tags across the reader's blocks", many, true },
		{ "long names and texts", "[node name=\"" + std::string(300, 'n') + "\" type=\"Node\" parent=\".\" a_field_name_longer_than_most_of_them_are=\"x\"]\n", true },
		{ "blanks of other kinds", "[node  name=\"A\"\ttype=\"Node\"  parent=\".\" ]\n[node\tname=\"B\" type=\"Node\"\nparent=\".\"]\n[node name = \"C\" type= \"Node\" parent =\".\"]\n", true },
		{ "a tree of plain fields", "[node name=\"A\" type=\"Node\" parent=\".\"]\n\n[node name=\"B\" type=\"Node2D\" parent=\"A\" index=\"0\"]\n\n[node name=\"C\" parent=\"A/B\" type=\"Node\" owner=\".\" index=3]\n\n[node name=\"A\" type=\"Node\" parent=\"A\"]\n", true },
		{ "a field given twice keeps its last value", "[node name=\"A\" name=\"B\" type=\"Node\" parent=\".\" parent=\"x\"]\n[node name=\"C\" name=5 type=\"Node\" parent=NodePath(\"A\") type=\"Node2D\"]\n[node name=NodePath(\"Q\") parent=\"A\" parent=NodePath(\"..\")]\n", true },
		{ "values of other kinds", "[node name=7 type=\"Node\" parent=NodePath(\"./A\") owner=NodePath(\".\") index=\"2\" groups=[ \"g\", 3 ]]\n[node name=\"\" parent=\"\" type=\"\"]\n[node name=\"D\" parent=\"/root/x\" owner=\"\"]\n", true },
		{ "paths with properties", "[node name=\"A\" type=\"Node\" parent=\"B:c:d\"]\n[node name=\"E\" type=\"Node\" parent=\"B::d\" owner=\"x::y\"]\n[node name=\"F\" type=\"Node\" parent=\"B::d\"]\n", true },
		{ "escapes and other characters", "[node name=\"a\\\"b\\\\c\\u00e9\" type=\"Node\" parent=\".\"]\n[node name=\"\xc3\xa9t\xc3\xa9\" type=\"Node\" parent=\"\xc3\xa9\"]\n[node name=\"bad\xff\" type=\"Node\" parent=\".\"]\n[node name=\"line\nbreak\" type=\"Node\" parent=\".\"]\n", true },
		{ "instances and placeholders", "[node name=\"I\" parent=\".\" instance=ExtResource( 1 )]\n[node name=\"P\" parent=\".\" instance_placeholder=\"res://inner.tscn\"]\n[node name=\"Q\" parent=\".\" instance=ExtResource( 1 ) instance_placeholder=\"res://inner.tscn\"]\n", true },
		{ "fields the reader drops", "[node name=\"A\" type=\"Node\" parent=\".\" foo=\"x\" bar=[ 1, SubResource( 1 ) ] baz=Object(Node, \"name\":\"n\")]\n", true },
		{ "groups", "[node name=\"A\" type=\"Node\" parent=\".\" groups=[ \"a\", \"b\" ] groups=[ \"c\" ]]\n", true },
		{ "tags with no fields and tags around nodes", "[node]\n[node name=\"A\" type=\"Node\" parent=\".\"]\n[connection signal=\"renamed\" from=\"A\" to=\".\" method=\"m\"]\n[node name=\"B\" type=\"Node\" parent=\".\"]\n[editable path=\"A\"]\n[node name=\"C\" type=\"Node\" parent=\".\"]\n", true },
		{ "property lines", "[node name=\"A\" type=\"Node2D\" parent=\".\"]\nposition = Vector2( 1, 2 )\n\"quoted key\" = Color( 1, 0, 0, 1 )\nspaced key = Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6 )\n\"a\"b = [ Rect2( 1, 2, 3, 4 ), AABB( 1, 2, 3, 4, 5, 6 ) ]\n; a comment\nm = Basis( 1, 0, 0, 0, 1, 0, 0, 0, 1 )\n= 5\n", true },
		{ "an unknown field's reference fails", "[node name=\"A\" type=\"Node\" parent=\".\" foo=SubResource( 9 )]\n", false },
		{ "a reference in a known field fails", "[node name=ExtResource( 4 ) type=\"Node\" parent=\".\"]\n", false },
		{ "a tag left without its ']'", "[node name=\"A\" type=\"Node\" parent=\".\"\n\n[node name=\"B\" type=\"Node\" parent=\".\"]\n", false },
		{ "a field without '='", "[node name=\"A\" type \"Node\"]\n", false },
		{ "a period after the first field", "[node name=\"A\" .x]\n", false },
		{ "a tag name with parts", "[node.x name=\"A\"]\n", false },
		{ "a tag name with a colon", "[node:x]\n", false },
		{ "an unterminated string", "[node name=\"A\" type=\"Node\" parent=\".\n", false },
		{ "a bad escape", "[node name=\"A\\u00zz\" type=\"Node\"]\n", false },
		{ "a zero byte in a field", "[node name=\"A" + zero + "\" type=\"Node\"]\n", false },
		{ "a zero byte after a field", "[node name=\"A\" " + zero + "type=\"Node\"]\n", false },
		{ "the end of the file inside a tag", "[node name=\"A\" type=", false },
		{ "the end of the file inside a field name", "[node name=\"A\" typ", false },
		{ "a number list too long", "[node name=\"A\" type=\"Node2D\" parent=\".\"]\nposition = Vector2( 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 )\n", false },
		{ "a number list too short", "[node name=\"A\" type=\"Node2D\" parent=\".\"]\nmodulate = Color( 1, 2, 3 )\n", false },
		{ "a number list ending in a comma", "[node name=\"A\" type=\"Node2D\" parent=\".\"]\nposition = Vector2( 1, )\n", false },
		{ "an unknown identifier", "[node name=\"A\" type=\"Node\" parent=\".\" x=inf]\n", false },
		{ "a value that is not one", "[node name=\"A\" type=\"Node\" parent=\".\" x=]]\n", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("nodes.tscn", head + c.nodes);
		const SceneReading whole = read("nodes.tscn", true);
		const SceneReading fields = read("nodes.tscn", false);
		EXPECT_EQ(fields.err, whole.err);
		EXPECT_EQ(whole.err == ERR_FILE_EOF && !whole.tables.empty(), c.loads);
		EXPECT_EQ(fields.messages, whole.messages);
		EXPECT_EQ(fields.tables, whole.tables);
		EXPECT_EQ(fields.objects_left, 0);
		EXPECT_EQ(whole.objects_left, 0);
	}
}

} // namespace

namespace {

// The way back to a text sub-resource still being read may run through a
// binary file, whose loader knows the text loader's sub-resources in progress
// as its own records: it leaves that reference empty, as it does for its own.
TEST_F(TextLoaderTest, ABinaryFileReferringBackToATextSubResourceBeingReadGetsAnEmptyReference) {
	{
		// The binary saver writes a path with "::" inside the file, so the
		// external path is written under a stand-in name of the same length
		// and put right in the bytes.
		Ref<Resource> stand_in;
		stand_in.instance();
		stand_in->set_path("res://a.tres--2");
		Ref<Resource> b;
		b.instance();
		b->set_meta("held", stand_in);
		Ref<ResourceFormatSaverBinary> saver;
		saver.instance();
		ASSERT_EQ(saver->save(path("b.res"), b), OK);
	}
	std::string bytes = read_file(dir.path() + "/b.res");
	const size_t at = bytes.find("a.tres--2");
	ASSERT_NE(at, std::string::npos);
	bytes.replace(at, 9, "a.tres::2");
	dir.write("b.res", bytes);
	dir.write("a.tres", "[tu_resource type=\"Resource\" format=2]\n[sub_resource type=\"Resource\" id=2]\n__meta__ = { \"held\": Resource(\"b.res\") }\n[resource]\n__meta__ = { \"held\": SubResource(2) }\n");

	const int before = ObjectDB::get_object_count();
	{
		ReportCapture capture;
		Ref<Resource> res = ResourceLoader::load(path("a.tres"));
		EXPECT_EQ(capture.messages(), std::vector<std::string>({ "Binary resource file 'res://b.res' refers back to 'res://a.tres::2', which is still being loaded: the reference is left empty." }));
		ASSERT_TRUE(res.is_valid());
		Ref<Resource> other = Ref<Resource>(res->get_meta("held"))->get_meta("held");
		ASSERT_TRUE(other.is_valid());
		EXPECT_EQ(other->get_path(), path("b.res"));
		EXPECT_TRUE(Ref<Resource>(other->get_meta("held")).is_null());
	}
	MessageQueue::get_singleton()->flush();
	EXPECT_FALSE(ResourceCache::has(path("a.tres::2")));
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

} // namespace

namespace {

// A file that defines a sub-resource id twice: the second definition finds
// the first in the cache, so its values are dropped, which is now said.
TEST_F(TextLoaderTest, ASubResourceIdDefinedTwiceIsReported) {
	const char *text =
			"[tu_resource type=\"Resource\" format=2]\n"
			"\n"
			"[sub_resource type=\"Resource\" id=1]\n"
			"resource_name = \"first\"\n"
			"\n"
			"[sub_resource type=\"Resource\" id=1]\n"
			"resource_name = \"second\"\n"
			"\n"
			"[resource]\n"
			"__meta__ = { \"s\": SubResource( 1 ) }\n";
	std::vector<std::string> messages;
	Error err;
	Ref<Resource> res = load_text("twice.tres", text, &messages, &err);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(err, ERR_FILE_EOF);
	EXPECT_EQ(messages, (std::vector<std::string>{ "Sub-resource id 1 is defined again at res://twice.tres:6; the values of this definition are dropped and its references find the first." }));
	Ref<Resource> sub = res->get_meta("s");
	ASSERT_TRUE(sub.is_valid());
	EXPECT_EQ(utf8(sub->get_name()), "first");

	// A file read again while its sub-resources live reads quietly.
	res.unref();
	sub.unref();
	Ref<Resource> again = load_text("twice_once.tres",
			"[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Resource\" id=1]\nresource_name = \"only\"\n\n[resource]\n__meta__ = { \"s\": SubResource( 1 ) }\n");
	ASSERT_TRUE(again.is_valid());
	Ref<Resource> kept = again->get_meta("s");
	std::vector<std::string> second_messages;
	Ref<Resource> reread = load_text("twice_once.tres",
			"[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Resource\" id=1]\nresource_name = \"only\"\n\n[resource]\n__meta__ = { \"s\": SubResource( 1 ) }\n",
			&second_messages);
	ASSERT_TRUE(reread.is_valid());
	EXPECT_TRUE(second_messages.empty());
	EXPECT_EQ(Ref<Resource>(reread->get_meta("s")), kept);
}

} // namespace

namespace {

// Stands in for another thread letting go of an older copy of a file while
// this copy is read: setting "release" drops the one count the test holds
// on that copy's sub-resource.
class OlderCopyReleaser : public Resource {
	TDCLASS(OlderCopyReleaser, Resource);

public:
	static Ref<Resource> older;

	void set_release(bool p_release) {
		if (p_release) {
			older.unref();
		}
	}
	bool get_release() const { return false; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_release", &OlderCopyReleaser::set_release);
		ClassDB::bind_method("get_release", &OlderCopyReleaser::get_release);
		ADD_PROPERTY(PropertyInfo(Variant::BOOL, "release"), "set_release", "get_release");
	}
};

Ref<Resource> OlderCopyReleaser::older;

// A sub-resource found cached (an older copy's, still alive) is held by the
// load that resolves references to it: the older copy going meanwhile, as
// on another thread, leaves every reference to it whole.
TEST_F(TextLoaderTest, ACachedSubResourceWhoseOlderCopyGoesMidLoadStaysForItsReferences) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<OlderCopyReleaser>();
		registered = true;
	}
	const std::string releaser = "[sub_resource type=\"OlderCopyReleaser\" id=2]\nrelease = true\n\n";
	struct Case {
		const char *name;
		const char *file;
		std::string text;
	};
	const Case cases[] = {
		{ "from the main resource", "main.tres", "[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Resource\" id=1]\n\n" + releaser + "[resource]\n__meta__ = { \"r\": SubResource( 1 ) }\n" },
		{ "from a later sub-resource", "later.tres", "[tu_resource type=\"Resource\" format=2]\n\n[sub_resource type=\"Resource\" id=1]\n\n" + releaser + "[sub_resource type=\"Resource\" id=3]\n__meta__ = { \"r\": SubResource( 1 ) }\n\n[resource]\n__meta__ = { \"r\": SubResource( 3 ) }\n" },
		{ "from a scene's node", "node.tscn", "[tu_scene load_steps=3 format=2]\n\n[sub_resource type=\"Resource\" id=1]\n\n" + releaser + "[node name=\"Root\" type=\"Node\"]\n__meta__ = { \"r\": SubResource( 1 ) }\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OlderCopyReleaser::older.instance();
		OlderCopyReleaser::older->set_name("older");
		OlderCopyReleaser::older->set_path(path(std::string(c.file) + "::1"));
		std::vector<std::string> messages;
		Error err = OK;
		Ref<Resource> res = load_text(c.file, c.text, &messages, &err);
		EXPECT_EQ(err, ERR_FILE_EOF);
		EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
		ASSERT_TRUE(res.is_valid());
		Ref<Resource> held;
		Ref<PackedScene> scene = res;
		if (scene.is_valid()) {
			Node *root = scene->instance();
			ASSERT_NE(root, nullptr);
			held = root->get_meta("r");
			memdelete(root);
		} else {
			held = res->get_meta("r");
			if (held.is_valid() && held->has_meta("r")) {
				held = held->get_meta("r");
			}
		}
		ASSERT_TRUE(held.is_valid());
		EXPECT_EQ(utf8(held->get_name()), "older");
	}
}

// Holds the first thread other than the main thread that is about to claim
// the path, until the test lets it go.
struct ClaimHold {
	static std::mutex lock;
	static std::condition_variable changed;
	static String path;
	static bool held;
	static bool released;

	static void hook(PausePoints::Point p_point, const String &p_detail) {
		if (p_point != PausePoints::RESOURCE_CLAIMS_PATH || p_detail != path || Thread::get_caller_id() == Thread::get_main_id()) {
			return;
		}
		std::unique_lock<std::mutex> guard(lock);
		if (held) {
			return; // Once: its later claims of the path go on.
		}
		held = true;
		changed.notify_all();
		WITHIN_DEADLINE(changed.wait(guard, [] { return released; }));
	}
	static bool wait_until_held() {
		std::unique_lock<std::mutex> guard(lock);
		WITHIN_DEADLINE(changed.wait(guard, [] { return held; }));
		return held;
	}
	static void release() {
		std::lock_guard<std::mutex> guard(lock);
		released = true;
		changed.notify_all();
	}

	explicit ClaimHold(const String &p_path) {
		path = p_path;
		held = false;
		released = false;
		PausePoints::set_hook(hook);
	}
	~ClaimHold() {
		release();
		PausePoints::set_hook(nullptr);
	}
};
std::mutex ClaimHold::lock;
std::condition_variable ClaimHold::changed;
String ClaimHold::path;
bool ClaimHold::held = false;
bool ClaimHold::released = false;

struct LoadingThread {
	String path;
	Ref<Resource> loaded;
	static void run(void *p_self) {
		LoadingThread *self = static_cast<LoadingThread *>(p_self);
		self->loaded = ResourceLoader::load(self->path);
	}
};

} // namespace

// A thread's load of a text file stops just before it claims the file's
// path; meanwhile a step-wise load of the same file on the main thread,
// which reads beside it, ends and claims the path first. The thread's copy
// then stays uncached, quietly, and its caller gets the main thread's: one
// copy, no report. A loader that looked at the cache first and set the
// path after would be refused the path with a report here.
TEST_F(TextLoaderTest, AThreadStoppedAtItsClaimWhileTheMainThreadTakesThePathGetsTheMainThreadsCopy) {
	const struct {
		const char *name;
		const char *file;
		const char *text;
	} rows[] = {
		{ "a text scene", "held.tscn", SCENE },
		{ "a text resource", "held.tres", "[tu_resource type=\"Resource\" load_steps=2 format=2]\n\n[sub_resource type=\"Resource\" id=1]\nresource_name = \"inner\"\n\n[resource]\nresource_name = \"outer\"\n" },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		dir.write(row.file, row.text);
		ReportCapture capture;
		LoadingThread loading;
		loading.path = path(row.file);
		Ref<Resource> mine;
		{
			ClaimHold hold(path(row.file));
			Thread *thread = Thread::create(LoadingThread::run, &loading);
			ASSERT_NE(thread, nullptr);
			WITHIN_DEADLINE(ClaimHold::wait_until_held());
			Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive(path(row.file));
			ASSERT_TRUE(ril.is_valid());
			EXPECT_EQ(WITHIN_DEADLINE(ril->wait()), ERR_FILE_EOF);
			mine = ril->get_resource();
			ril.unref();
			ClaimHold::release();
			WITHIN_DEADLINE(Thread::wait_to_finish(thread));
			memdelete(thread);
		}
		ASSERT_TRUE(mine.is_valid());
		EXPECT_EQ(mine->get_path(), path(row.file));
		EXPECT_EQ(loading.loaded, mine);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	}
}
