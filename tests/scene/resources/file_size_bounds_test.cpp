// Sizes a level file gives its resources, where they meet an allocation or
// the int sums of layout and drawing: each resource is loaded from a text
// scene and put to use by a node (baked, pushed to the physics server, laid
// out and drawn), and a size outside what the setter takes is refused with
// one line naming the file's resource, the value kept as it was.

#include "scene/2d/canvas_test_util.h"

#include "core/io/resource_loader.h"
#include "scene/gui/label.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/font.h"
#include "scene/resources/height_map_shape.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/physics/physics_server_sw.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

const char *const LEVEL = "res://level.tscn";

class FileSizeBoundsTest : public CanvasTreeTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatLoaderText> loader;
	PhysicsServerSW *physics = nullptr;

	// The physics server first: the tree's world takes its space from it.
	void SetUp() override {
		physics = memnew(PhysicsServerSW);
		physics->init();
		CanvasTreeTest::SetUp();
		loader.instance();
		dir.write("digits.ttf", read_file(data_path("fonts/glyfTest.ttf")));
	}
	void TearDown() override {
		CanvasTreeTest::TearDown();
		physics->finish();
		memdelete(physics);
	}

	// Loads p_text as the level, instances it under the root and runs a
	// frame, so deferred bakes, layouts and drawing all happen; the
	// instanced scene, or null.
	Node *play(const std::string &p_text) {
		dir.write("level.tscn", p_text);
		Error err = OK;
		Ref<PackedScene> scene;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(LEVEL, "", &err);
		if (ril.is_valid()) {
			while (ril->poll() == OK) {
			}
			scene = ril->get_resource();
		}
		if (scene.is_null()) {
			return nullptr;
		}
		Node *level = scene->instance();
		if (level) {
			root()->add_child(level);
			MessageQueue::get_singleton()->flush();
			step();
			tree->iteration(0.016f);
		}
		return level;
	}

	// Frees the level at once, and with it the file's resources, so that the
	// next load makes them again instead of finding them cached.
	void drop(Node *p_level) {
		p_level->get_parent()->remove_child(p_level);
		memdelete(p_level);
		MessageQueue::get_singleton()->flush();
	}

	std::vector<std::string> played_messages(const std::string &p_text, Node **r_level) {
		ReportCapture capture;
		*r_level = play(p_text);
		return capture.messages();
	}
};

bool has(const std::vector<std::string> &p_messages, const std::string &p_message) {
	return std::find(p_messages.begin(), p_messages.end(), p_message) != p_messages.end();
}

// Where a size has no least: only its most is named.
const int64_t NO_LEAST = INT32_MIN;

// A line that refuses a size of the level's resource 1.
std::string refusal(const char *p_type, const std::string &p_property, double p_value, int64_t p_least, int64_t p_most) {
	const std::string takes = p_least == NO_LEAST ? "at most " + std::to_string(p_most) : std::to_string(p_least) + " to " + std::to_string(p_most);
	return std::string(p_type) + " \"res://level.tscn::1\": " + utf8(String::num(p_value)) + " for " + p_property + " is refused; it takes " + takes + ".";
}

std::string scene_of(const std::string &p_resources, const std::string &p_nodes) {
	return "[tu_scene format=2]\n\n" + p_resources + "\n" + p_nodes;
}

TEST_F(FileSizeBoundsTest, SizesPastWhatTheirResourcesTakeAreRefusedWhileTheLevelLoadsAndPlays) {
	const std::string font_data = "[sub_resource type=\"DynamicFontData\" id=2]\nfont_path = \"res://digits.ttf\"\n\n";
	const std::string sized = "size = 16\nfont_data = SubResource( 2 )\n";
	const std::string label_with_font = "[node name=\"Level\" type=\"Control\"]\n\n"
										"[node name=\"L\" type=\"Label\" parent=\".\"]\n"
										"margin_right = 60.0\ncustom_fonts/font = SubResource( 1 )\ntext = \"0123 4567 89 0123\"\nautowrap = true\n";
	const std::string style_box = "[sub_resource type=\"StyleBoxFlat\" id=1]\n";
	const std::string boxed = "[node name=\"Level\" type=\"Control\"]\n\n"
							  "[node name=\"P\" type=\"Panel\" parent=\".\"]\n"
							  "margin_right = 100.0\nmargin_bottom = 100.0\ncustom_styles/panel = SubResource( 1 )\n\n"
							  "[node name=\"L\" type=\"Label\" parent=\".\"]\ncustom_styles/normal = SubResource( 1 )\ntext = \"Hi\"\n";
	const std::string height_map = "[sub_resource type=\"HeightMapShape\" id=1]\n";
	const std::string on_ground = "[node name=\"Level\" type=\"StaticBody\"]\n\n"
								  "[node name=\"C\" type=\"CollisionShape\" parent=\".\"]\nshape = SubResource( 1 )\n";
	struct Row {
		const char *type;
		const char *property;
		// What the file holds before the resource (its dependencies) and
		// after the size (more of the resource), and the nodes.
		std::string before, after, nodes;
		// The node and its property that hold the resource.
		const char *holder, *holder_property;
		int64_t least, most;
		// Sizes below the least are ignored without a line.
		bool silent_below;
		// The setter takes a float: the value reported is the float's.
		bool as_float;
	};
	const Row rows[] = {
		{ "GradientTexture", "width", "[sub_resource type=\"Gradient\" id=2]\n\n", "gradient = SubResource( 2 )\n",
				"[node name=\"Level\" type=\"Node2D\"]\n\n[node name=\"S\" type=\"Sprite\" parent=\".\"]\ntexture = SubResource( 1 )\n", "S", "texture",
				NO_LEAST, GradientTexture::MAX_WIDTH, false, false },
		{ "HeightMapShape", "map_width", "", "", on_ground, "C", "shape", 1, HeightMapShape::MAX_SIDE, true, false },
		{ "HeightMapShape", "map_depth", "", "", on_ground, "C", "shape", 1, HeightMapShape::MAX_SIDE, true, false },
		{ "DynamicFont", "extra_spacing_char", font_data, sized, label_with_font, "L", "custom_fonts/font", -DynamicFont::MAX_SPACING, DynamicFont::MAX_SPACING, false, false },
		{ "DynamicFont", "extra_spacing_space", font_data, sized, label_with_font, "L", "custom_fonts/font", -DynamicFont::MAX_SPACING, DynamicFont::MAX_SPACING, false, false },
		{ "DynamicFont", "extra_spacing_top", font_data, sized, label_with_font, "L", "custom_fonts/font", -DynamicFont::MAX_SPACING, DynamicFont::MAX_SPACING, false, false },
		{ "DynamicFont", "extra_spacing_bottom", font_data, sized, label_with_font, "L", "custom_fonts/font", -DynamicFont::MAX_SPACING, DynamicFont::MAX_SPACING, false, false },
		{ "StyleBoxFlat", "border_width_left", "", "", boxed, "P", "custom_styles/panel", -StyleBox::MAX_EXTENT, StyleBox::MAX_EXTENT, false, false },
		{ "StyleBoxFlat", "border_width_bottom", "", "", boxed, "P", "custom_styles/panel", -StyleBox::MAX_EXTENT, StyleBox::MAX_EXTENT, false, false },
		{ "StyleBoxFlat", "corner_radius_top_left", "", "", boxed, "P", "custom_styles/panel", -StyleBox::MAX_EXTENT, StyleBox::MAX_EXTENT, false, false },
		{ "StyleBoxFlat", "expand_margin_right", "", "", boxed, "P", "custom_styles/panel", -StyleBox::MAX_EXTENT, StyleBox::MAX_EXTENT, false, true },
		{ "StyleBoxFlat", "shadow_size", "", "", boxed, "P", "custom_styles/panel", -StyleBox::MAX_EXTENT, StyleBox::MAX_EXTENT, false, false },
		{ "StyleBoxFlat", "content_margin_top", "", "", boxed, "P", "custom_styles/panel", -StyleBox::MAX_EXTENT, StyleBox::MAX_EXTENT, false, true },
	};
	const int64_t sizes[] = { 2147483647, 536870912, 100000, 46341, -1 };
	for (const Row &row : rows) {
		// The value a fresh resource holds, which a refused size leaves.
		const Variant fresh = Ref<Resource>(Object::cast_to<Resource>(ClassDB::instance(row.type)))->get(row.property);
		for (int64_t size : sizes) {
			SCOPED_TRACE(std::string(row.type) + "." + row.property + " = " + std::to_string(size));
			const std::string text = scene_of(row.before + "[sub_resource type=\"" + row.type + "\" id=1]\n" + row.property + " = " + std::to_string(size) + "\n" + row.after, row.nodes);
			Node *level = nullptr;
			const std::vector<std::string> messages = played_messages(text, &level);
			ASSERT_NE(level, nullptr);
			Node *holder = level->get_node(NodePath(row.holder));
			ASSERT_NE(holder, nullptr);
			const Ref<Resource> resource = holder->get(row.holder_property);
			ASSERT_TRUE(resource.is_valid());
			const double reported = row.as_float ? double(float(size)) : double(size);
			const std::string line = refusal(row.type, row.property, reported, row.least, row.most);
			if (size >= row.least && size <= row.most) {
				EXPECT_EQ(double(resource->get(row.property)), double(size));
				EXPECT_FALSE(has(messages, line));
			} else {
				EXPECT_EQ(resource->get(row.property), fresh);
				EXPECT_EQ(has(messages, line), !(size < row.least && row.silent_below));
			}
			drop(level);
		}
	}
}

TEST_F(FileSizeBoundsTest, AHeightMapsTwoSidesTogetherAreHeldToItsSamples) {
	const int most = int(HeightMapShape::MAX_SAMPLES / HeightMapShape::MAX_SIDE);
	Node *level = nullptr;
	const std::vector<std::string> messages = played_messages(scene_of("[sub_resource type=\"HeightMapShape\" id=1]\nmap_width = 16384\nmap_depth = 16384\n",
																	   "[node name=\"Level\" type=\"StaticBody\"]\n\n[node name=\"C\" type=\"CollisionShape\" parent=\".\"]\nshape = SubResource( 1 )\n"),
			&level);
	ASSERT_NE(level, nullptr);
	EXPECT_TRUE(has(messages, refusal("HeightMapShape", "map_depth", 16384, 1, most)));
	const Ref<HeightMapShape> map = level->get_node(NodePath("C"))->get("shape");
	ASSERT_TRUE(map.is_valid());
	EXPECT_EQ(map->get_map_width(), HeightMapShape::MAX_SIDE);
	EXPECT_EQ(map->get_map_depth(), 2);
	EXPECT_EQ(map->get_map_data().size(), HeightMapShape::MAX_SIDE * 2);
}

// An image without pixels makes a texture of no size, whatever it was
// before: 0 x 0, nothing uploaded, no pixels to give back.
TEST_F(FileSizeBoundsTest, AnImageTextureGivenAnImageWithoutPixelsHasNoSize) {
	struct Case {
		const char *name;
		const char *image;
	};
	const Case cases[] = {
		{ "no data", "[sub_resource type=\"Image\" id=2]\n" },
		{ "data the image refused", "[sub_resource type=\"Image\" id=2]\ndata = {\n\"data\": PoolByteArray( 1, 2, 3 ),\n\"format\": \"RGBA8\",\n\"height\": 4,\n\"mipmaps\": false,\n\"width\": 4\n}\n" },
	};
	for (const Case &c : cases) {
		for (bool sized_before : { false, true }) {
			SCOPED_TRACE(std::string(c.name) + (sized_before ? ", over a 64 x 32 texture" : ""));
			const std::string text = scene_of(std::string(c.image) + "\n[sub_resource type=\"ImageTexture\" id=1]\nimage = SubResource( 2 )\n",
					"[node name=\"Level\" type=\"Node2D\"]\n\n[node name=\"S\" type=\"Sprite\" parent=\".\"]\ntexture = SubResource( 1 )\n");
			Node *level = nullptr;
			const std::vector<std::string> messages = played_messages(text, &level);
			ASSERT_NE(level, nullptr);
			for (const std::string &m : messages) {
				EXPECT_EQ(m.find("ImageTexture"), std::string::npos) << m;
			}
			Ref<ImageTexture> texture = level->get_node(NodePath("S"))->get("texture");
			ASSERT_TRUE(texture.is_valid());
			if (sized_before) {
				texture->create_from_image(memnew(Image(64, 32, false, Image::FORMAT_RGBA8)));
				ASSERT_EQ(texture->get_size(), Size2(64, 32));
				Ref<Image> empty;
				empty.instance();
				EXPECT_NO_REPORT(texture->create_from_image(empty));
			}
			EXPECT_EQ(texture->get_size(), Size2());
			EXPECT_EQ(server->textures[texture->get_rid()].width, 0);
			EXPECT_TRUE(texture->get_data().is_null());
			drop(level);
		}
	}
}

// A bitmap font whose characters "A" and " " advance p_advance.
std::string bitmap_font_of(int64_t p_advance) {
	const std::string a = std::to_string(p_advance);
	return "[sub_resource type=\"BitmapFont\" id=1]\nchars = PoolIntArray( 65, 0, 0, 0, 8, 8, 0, 0, " + a + ", 32, 0, 0, 0, 8, 8, 0, 0, " + a + " )\nheight = 10.0\n";
}

TEST_F(FileSizeBoundsTest, BitmapFontAdvancesPastAPageAreRefused) {
	for (int64_t advance : { int64_t(2147483647), int64_t(536870912), int64_t(BitmapFont::MAX_ADVANCE) + 1 }) {
		SCOPED_TRACE(advance);
		Node *level = nullptr;
		const std::vector<std::string> messages = played_messages(scene_of(bitmap_font_of(advance), "[node name=\"L\" type=\"Label\"]\ncustom_fonts/font = SubResource( 1 )\ntext = \"AAAA AAAA\"\n"), &level);
		ASSERT_NE(level, nullptr);
		for (int c : { 65, 32 }) {
			EXPECT_TRUE(has(messages, refusal("BitmapFont", "the advance of character " + std::to_string(c), double(float(advance)), -BitmapFont::MAX_ADVANCE, BitmapFont::MAX_ADVANCE)));
		}
		const Ref<BitmapFont> font = level->get("custom_fonts/font");
		ASSERT_TRUE(font.is_valid());
		EXPECT_EQ(font->get_character_count(), 0);
		drop(level);
	}
}

TEST_F(FileSizeBoundsTest, ALabelsLineOfWideCharactersPastTheIntRangeSaturates) {
	// 140,000 characters of the widest advance measure 2.29e9 px, past the
	// ints the word cache sums in.
	const std::string text(140000, 'A');
	Node *level = play(scene_of(bitmap_font_of(BitmapFont::MAX_ADVANCE), "[node name=\"L\" type=\"Label\"]\ncustom_fonts/font = SubResource( 1 )\ntext = \"" + text + "\"\n"));
	ASSERT_NE(level, nullptr);
	Label *label = Object::cast_to<Label>(level);
	ASSERT_NE(label, nullptr);
	EXPECT_GE(label->get_minimum_size().x, float(INT32_MAX));
	const Vector<Label::WordCache> &words = label->get_word_cache();
	ASSERT_EQ(words.size(), 1);
	EXPECT_EQ(words[0].width, INT32_MAX);
}

} // namespace
