// Text saves that meet a full disk keep the save they would replace.
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/gui/label.h"
#include "scene/resources/animation.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/theme.h"

#include "../scene_test_util.h"
#include "support/small_disk.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Runs a save, a rewrite of dependency paths and a conversion to binary on a small mounted disk
// with too little room left, and checks what remains afterwards. Each test works in the same
// order: write a good file while there is space, keep its bytes, fill the disk, then run the
// operation that has to fail. The parameterised test reaches its two kinds of resource through a
// pair of functions, one that builds a resource around a text and one that reads the text back.
// The outcome is judged by the error returned, the bytes of the old file and the exact list of
// names on the disk.
const size_t TEXT_FULL_DISK_BYTES = 64 * 1024;
// 8192 bytes are too few for the 40000-character text saved later, but leave room for a write to
// begin.
const size_t TEXT_FULL_DISK_LEFT = 8 * 1024;
const char *TEXT_FULL_DISK_OLD_TEXT = "old";

// A resource and a scene, each holding one text: both go through the text
// saver, the scene through its node records.
Ref<Resource> text_full_disk_make_resource(const String &p_text) {
	Ref<Animation> animation;
	animation.instance();
	animation->set_name(p_text);
	return animation;
}

// A failed load gives an empty string, which differs from the old text, so the comparison fails
// instead of reading through null.
String text_full_disk_resource_text(const Ref<Resource> &p_loaded) {
	return p_loaded.is_valid() ? p_loaded->get_name() : String();
}

Ref<Resource> text_full_disk_make_scene(const String &p_text) {
	Label *label = memnew(Label);
	label->set_text(p_text);
	Ref<PackedScene> scene;
	scene.instance();
	scene->pack(label);
	// The label can go once packed, since the scene keeps its own record of the node.
	memdelete(label);
	return scene;
}

String text_full_disk_scene_text(const Ref<Resource> &p_loaded) {
	Ref<PackedScene> scene = p_loaded;
	if (scene.is_null()) {
		return String();
	}
	Label *label = Object::cast_to<Label>(scene->instance());
	if (!label) {
		return String();
	}
	// Copied out before the label that holds it is freed.
	const String text = label->get_text();
	memdelete(label);
	return text;
}

struct TextFullDiskCase {
	const char *name;
	const char *file;
	// The two functions must belong together: text_of has to find the text where make put it.
	Ref<Resource> (*make)(const String &);
	String (*text_of)(const Ref<Resource> &);
};

// GoogleTest finds this overload through the namespace of the struct and prints the name in place
// of raw bytes.
void PrintTo(const TextFullDiskCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

// The interface adds GetParam to the scene fixture; the tests without a parameter use SceneTest
// directly.
class TextFullDiskSaveTest : public SceneTest, public ::testing::WithParamInterface<TextFullDiskCase> {
};

TEST_P(TextFullDiskSaveTest, TheOldSaveStaysAndNothingIsLeftOnTheDisk) {
	const TextFullDiskCase &c = GetParam();
	SmallDisk disk(TEXT_FULL_DISK_BYTES);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const String path = String::utf8(disk.file(c.file).c_str());
	ASSERT_EQ(ResourceSaver::save(path, c.make(TEXT_FULL_DISK_OLD_TEXT)), OK);
	const std::string old_bytes = read_file(disk.file(c.file));
	ASSERT_TRUE(disk.fill_leaving(TEXT_FULL_DISK_LEFT));

	// Starts after the first save, so only reports from here on are captured.
	ReportCapture capture;
	const Error err = ResourceSaver::save(path, c.make(String::utf8(std::string(40000, 'x').c_str())));

	EXPECT_EQ(err, ERR_CANT_CREATE);
	EXPECT_EQ(read_file(disk.file(c.file)), old_bytes);
	EXPECT_EQ(c.text_of(ResourceLoader::load(path, "", true)), String(TEXT_FULL_DISK_OLD_TEXT));
	EXPECT_EQ(disk.names(), (std::vector<std::string>{ "filler", c.file }));
	ASSERT_FALSE(capture.messages().empty());
	// Only the last message is fixed; others may come before it.
	EXPECT_EQ(capture.messages().back(), "Writing failed; not replacing '" + disk.file(c.file) + "'.");
}

// A rewrite of a scene's external paths on a full disk fails and leaves the
// scene as it was, with nothing of the rewrite beside it.
TEST_F(SceneTest, ARewriteOfPathsOnAFullDiskLeavesTheSceneAlone) {
	SmallDisk disk(TEXT_FULL_DISK_BYTES);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const String theme_path = String::utf8(disk.file("look.tres").c_str());
	const String scene_path = String::utf8(disk.file("title.tscn").c_str());
	Ref<Theme> theme;
	theme.instance();
	ASSERT_EQ(ResourceSaver::save(theme_path, theme), OK);
	// Loaded back from its path so that the scene refers to the theme as an external file, which
	// gives the rewrite a path to change.
	theme = ResourceLoader::load(theme_path);
	ASSERT_TRUE(theme.is_valid());
	Label *label = memnew(Label);
	label->set_theme(theme);
	Ref<PackedScene> scene;
	scene.instance();
	scene->pack(label);
	memdelete(label);
	ASSERT_EQ(ResourceSaver::save(scene_path, scene), OK);
	const std::string old_bytes = read_file(disk.file("title.tscn"));
	// Nothing is left here, because a scene this small could fit in the 8 KiB the other tests
	// leave.
	ASSERT_TRUE(disk.fill_leaving(0));

	Map<String, String> moved;
	moved[theme_path] = String::utf8(disk.file("elsewhere/look.tres").c_str());
	ReportCapture capture;
	EXPECT_EQ(ResourceLoader::rename_dependencies(scene_path, moved), ERR_CANT_CREATE);
	EXPECT_EQ(read_file(disk.file("title.tscn")), old_bytes);
	EXPECT_EQ(disk.names(), (std::vector<std::string>{ "filler", "look.tres", "title.tscn" }));
}

// A conversion to binary on a full disk fails and leaves the binary file it
// would replace, with neither its new file nor its scratch file beside it.
TEST_F(SceneTest, AConversionToBinaryOnAFullDiskLeavesTheOldFile) {
	SmallDisk disk(TEXT_FULL_DISK_BYTES);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const String source = String::utf8(disk.file("moves.tres").c_str());
	const String target = String::utf8(disk.file("moves.res").c_str());
	ASSERT_EQ(ResourceSaver::save(source, text_full_disk_make_resource(TEXT_FULL_DISK_OLD_TEXT)), OK);
	ASSERT_EQ(ResourceFormatLoaderText::convert_file_to_binary(source, target), OK);
	const std::string old_bytes = read_file(disk.file("moves.res"));
	// The source grows before the disk is filled: 40000 characters fit in 64 KiB, while the target
	// still holds the old text.
	ASSERT_EQ(ResourceSaver::save(source, text_full_disk_make_resource(String::utf8(std::string(40000, 'x').c_str()))), OK);
	ASSERT_TRUE(disk.fill_leaving(TEXT_FULL_DISK_LEFT));

	ReportCapture capture;
	EXPECT_EQ(ResourceFormatLoaderText::convert_file_to_binary(source, target), ERR_CANT_CREATE);
	EXPECT_EQ(read_file(disk.file("moves.res")), old_bytes);
	EXPECT_EQ(disk.names(), (std::vector<std::string>{ "filler", "moves.res", "moves.tres" }));
}

// The last argument names each instance after its case, so names must be unique and keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Savers, TextFullDiskSaveTest,
		::testing::Values(
				TextFullDiskCase{ "TextResource", "moves.tres", text_full_disk_make_resource, text_full_disk_resource_text },
				TextFullDiskCase{ "TextScene", "title.tscn", text_full_disk_make_scene, text_full_disk_scene_text }),
		[](const ::testing::TestParamInfo<TextFullDiskCase> &p_info) { return std::string(p_info.param.name); });

} // namespace
