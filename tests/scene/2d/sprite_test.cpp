#include "scene/2d/canvas_test_util.h"

#include "core/image.h"
#include "scene/2d/sprite.h"

#include <functional>
#include <limits>

using namespace tandu_test;

namespace {

// A texture whose only opaque texel is the one given (others transparent).
Ref<ImageTexture> sprite_make_texture(int p_width, int p_height, Point2 p_opaque = Point2(-1, -1), uint32_t p_flags = Texture::FLAGS_DEFAULT) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	image->lock();
	if (p_opaque.x >= 0) {
		image->set_pixel(p_opaque.x, p_opaque.y, Color(1, 1, 1, 1));
	}
	image->unlock();
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(image, p_flags);
	return t;
}

class SpriteTest : public CanvasTreeTest {
protected:
	Sprite *sprite = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		sprite = memnew(Sprite);
		sprite->set_name("S");
		root()->add_child(sprite);
		step();
	}

	std::vector<std::string> drawn() {
		step();
		return server->commands[sprite->get_canvas_item()];
	}
};

TEST_F(SpriteTest, SheetCellsFlipsAndOffsetsDrawAsRegions) {
	EXPECT_TRUE(drawn().empty());
	sprite->set_texture(sprite_make_texture(64, 32));
	sprite->set_hframes(4);
	sprite->set_vframes(2);
	sprite->set_frame(5);
	struct Case {
		bool flip_h, flip_v, centered;
		Vector2 offset;
		Rect2 dst;
	};
	const Case cases[] = {
		{ false, false, true, Vector2(), Rect2(-8, -8, 16, 16) },
		{ true, false, true, Vector2(), Rect2(-8, -8, -16, 16) },
		{ false, true, true, Vector2(), Rect2(-8, -8, 16, -16) },
		{ false, false, false, Vector2(3, 4), Rect2(3, 4, 16, 16) },
	};
	for (const Case &c : cases) {
		sprite->set_flip_h(c.flip_h);
		sprite->set_flip_v(c.flip_v);
		sprite->set_centered(c.centered);
		sprite->set_offset(c.offset);
		const std::string expected = "texture_rect_region " + utf8(String(c.dst)) + " " + utf8(String(Rect2(16, 16, 16, 16)));
		EXPECT_EQ(drawn(), std::vector<std::string>{ expected });
	}

	// Shrinking the sheet keeps the frame: column 1, row 3 of a 2-wide sheet.
	sprite->set_frame(7);
	sprite->set_hframes(2);
	EXPECT_EQ(sprite->get_frame(), 7);
	EXPECT_EQ(drawn()[0], "texture_rect_region " + utf8(String(Rect2(3, 4, 32, 16))) + " " + utf8(String(Rect2(32, 48, 32, 16))));

	// A region is cut before the cells.
	sprite->set_hframes(1);
	sprite->set_vframes(1);
	sprite->set_frame(0);
	sprite->set_region(true);
	sprite->set_region_rect(Rect2(8, 4, 10, 6));
	EXPECT_EQ(drawn()[0], "texture_rect_region " + utf8(String(Rect2(3, 4, 10, 6))) + " " + utf8(String(Rect2(8, 4, 10, 6))));
}

// A redraw reuses the rectangles of the last one until something they come
// from changes: each row changes one input (through a setter, or the
// texture's size behind the sprite's back) and redraws.
TEST_F(SpriteTest, RedrawsFollowEveryInputOfTheirRectangles) {
	Ref<ImageTexture> texture = sprite_make_texture(64, 32);
	sprite->set_texture(texture);
	sprite->set_centered(false);
	EXPECT_EQ(drawn(), std::vector<std::string>{ "texture_rect_region " + utf8(String(Rect2(0, 0, 64, 32))) + " " + utf8(String(Rect2(0, 0, 64, 32))) });
	struct Case {
		const char *change;
		std::function<void()> apply;
		Rect2 dst, src;
	};
	Ref<ImageTexture> second = sprite_make_texture(64, 32);
	const Case cases[] = {
		{ "texture resized in place", [&] { texture->create(16, 8, Image::FORMAT_RGBA8); }, Rect2(0, 0, 16, 8), Rect2(0, 0, 16, 8) },
		{ "size override", [&] { texture->set_size_override(Size2(32, 8)); }, Rect2(0, 0, 32, 8), Rect2(0, 0, 32, 8) },
		{ "another texture", [&] { sprite->set_texture(second); }, Rect2(0, 0, 64, 32), Rect2(0, 0, 64, 32) },
		{ "hframes", [&] { sprite->set_hframes(4); }, Rect2(0, 0, 16, 32), Rect2(0, 0, 16, 32) },
		{ "vframes", [&] { sprite->set_vframes(2); }, Rect2(0, 0, 16, 16), Rect2(0, 0, 16, 16) },
		{ "frame", [&] { sprite->set_frame(6); }, Rect2(0, 0, 16, 16), Rect2(32, 16, 16, 16) },
		{ "offset", [&] { sprite->set_offset(Vector2(2, 3)); }, Rect2(2, 3, 16, 16), Rect2(32, 16, 16, 16) },
		{ "centered", [&] { sprite->set_centered(true); }, Rect2(-6, -5, 16, 16), Rect2(32, 16, 16, 16) },
		{ "flip h", [&] { sprite->set_flip_h(true); }, Rect2(-6, -5, -16, 16), Rect2(32, 16, 16, 16) },
		{ "flip v", [&] { sprite->set_flip_v(true); }, Rect2(-6, -5, -16, -16), Rect2(32, 16, 16, 16) },
		// Set while the region is off: no redraw asked, but the next one sees it.
		{ "region rect, region off", [&] { sprite->set_region_rect(Rect2(0, 0, 8, 4)); }, Rect2(-6, -5, -16, -16), Rect2(32, 16, 16, 16) },
		{ "region on", [&] { sprite->set_region(true); }, Rect2(1, 2, -2, -2), Rect2(4, 2, 2, 2) },
		// A region does not follow the texture's size; turned off, it does.
		{ "texture resized under a region", [&] { second->create(128, 64, Image::FORMAT_RGBA8); }, Rect2(1, 2, -2, -2), Rect2(4, 2, 2, 2) },
		{ "region rect", [&] { sprite->set_region_rect(Rect2(8, 0, 16, 8)); }, Rect2(0, 1, -4, -4), Rect2(16, 4, 4, 4) },
		{ "region off", [&] { sprite->set_region(false); }, Rect2(-14, -13, -32, -32), Rect2(64, 32, 32, 32) },
	};
	for (const Case &c : cases) {
		c.apply();
		sprite->update();
		const std::string expected = "texture_rect_region " + utf8(String(c.dst)) + " " + utf8(String(c.src));
		EXPECT_EQ(drawn(), std::vector<std::string>{ expected }) << c.change;
	}
}

// Image textures' regions are sent by the sprite itself, other textures
// draw themselves: an atlas maps the region into its image, an image
// texture without a size draws nothing, and each change of texture picks
// the path again.
TEST_F(SpriteTest, EachKindOfTextureDrawsItsOwnRegion) {
	Ref<ImageTexture> image = sprite_make_texture(64, 32);
	Ref<AtlasTexture> atlas;
	atlas.instance();
	atlas->set_atlas(image);
	atlas->set_region(Rect2(16, 8, 16, 16));
	Ref<ImageTexture> empty;
	empty.instance();
	sprite->set_centered(false);
	struct Case {
		Ref<Texture> texture;
		std::vector<std::string> commands;
	};
	const Case cases[] = {
		{ image, { "texture_rect_region " + utf8(String(Rect2(0, 0, 64, 32))) + " " + utf8(String(Rect2(0, 0, 64, 32))) } },
		{ atlas, { "texture_rect_region " + utf8(String(Rect2(0, 0, 16, 16))) + " " + utf8(String(Rect2(16, 8, 16, 16))) } },
		{ empty, {} },
		{ image, { "texture_rect_region " + utf8(String(Rect2(0, 0, 64, 32))) + " " + utf8(String(Rect2(0, 0, 64, 32))) } },
	};
	for (const Case &c : cases) {
		sprite->set_texture(c.texture);
		EXPECT_EQ(drawn(), c.commands) << utf8(c.texture->get_class());
	}
}

TEST_F(SpriteTest, RectsUseWholeTexelsOfTheCell) {
	EXPECT_EQ(sprite->get_rect(), Rect2(0, 0, 1, 1));
	EXPECT_FALSE(sprite->_edit_use_rect());
	EXPECT_FALSE(sprite->is_pixel_opaque(Point2()));

	sprite->set_texture(sprite_make_texture(100, 50));
	sprite->set_hframes(3);
	EXPECT_EQ(sprite->get_rect(), Rect2(-16.5, -25, 33, 50));
	EXPECT_TRUE(sprite->_edit_use_rect());

	sprite->set_hframes(1);
	sprite->set_region(true);
	sprite->set_region_rect(Rect2(0, 0, 0, 0));
	EXPECT_EQ(sprite->get_rect().size, Size2(1, 1));
	sprite->set_region_rect(Rect2(0, 0, 0, 10));
	sprite->set_vframes(2);
	EXPECT_EQ(sprite->get_rect().size, Size2(0, 5));

	// A region from a file with NaN or huge sizes gives whole, bounded
	// sizes and opacity answers instead of undefined conversions.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	sprite->set_vframes(1);
	sprite->set_region_rect(Rect2(nan, 0, nan, 1e30f));
	EXPECT_EQ(sprite->get_rect().size, Size2(0, float(INT32_MAX)));
	sprite->set_region_rect(Rect2(1e30f, -1e30f, 1e30f, 1e30f));
	EXPECT_FALSE(sprite->is_pixel_opaque(Point2(0, 0)));
	sprite->set_region_rect(Rect2(nan, nan, 4, 4));
	EXPECT_FALSE(sprite->is_pixel_opaque(Point2(0, 0)));
}

TEST_F(SpriteTest, OpaqueTexelFollowsFlipsAndRepeat) {
	sprite->set_texture(sprite_make_texture(64, 32, Point2(31, 24), 0));
	sprite->set_hframes(4);
	sprite->set_vframes(2);
	sprite->set_frame(5);
	EXPECT_FALSE(sprite->is_pixel_opaque(Point2(-7.5, 0)));
	sprite->set_flip_h(true);
	EXPECT_TRUE(sprite->is_pixel_opaque(Point2(-7.5, 0)));
	EXPECT_FALSE(sprite->is_pixel_opaque(Point2(-6.5, 0)));
	EXPECT_FALSE(sprite->is_pixel_opaque(Point2(8, 0))); // half-open rectangle

	// Without repeat a texel past the edge reads the last column; with
	// repeat it wraps, and mirrored repeat turns odd tiles round.
	sprite->set_flip_h(false);
	sprite->set_hframes(1);
	sprite->set_vframes(1);
	sprite->set_frame(0);
	sprite->set_centered(false);
	sprite->set_region(true);
	sprite->set_region_rect(Rect2(64, 0, 64, 32));
	struct Case {
		uint32_t flags;
		Point2 opaque;
		Point2 probe;
		bool expected;
	};
	const Case cases[] = {
		{ 0, Point2(63, 3), Point2(10.5, 3.5), true },
		{ Texture::FLAG_REPEAT, Point2(10, 3), Point2(10.5, 3.5), true },
		{ Texture::FLAG_REPEAT, Point2(63, 3), Point2(10.5, 3.5), false },
		{ Texture::FLAG_REPEAT | Texture::FLAG_MIRRORED_REPEAT, Point2(52, 3), Point2(10.5, 3.5), true },
	};
	for (const Case &c : cases) {
		sprite->set_texture(sprite_make_texture(64, 32, c.opaque, c.flags));
		EXPECT_EQ(sprite->is_pixel_opaque(c.probe), c.expected) << c.flags << " " << c.opaque.x;
	}
}

TEST_F(SpriteTest, SettersSignalAndRefuseAsDocumented) {
	TestCanvasItem *watcher = make_item("W");
	for (const char *signal : { "frame_changed", "texture_changed", "item_rect_changed" }) {
		sprite->connect(signal, watcher, "on_signal", Node::make_binds(String(signal)));
	}
	Ref<Texture> texture = sprite_make_texture(64, 32);
	sprite->set_texture(texture);
	sprite->set_texture(texture); // the same: nothing
	EXPECT_EQ(trace(), (std::vector<std::string>{ "W:texture_changed", "W:item_rect_changed" }));
	sprite->set_hframes(4);
	sprite->set_vframes(2);
	trace().clear();

	sprite->set_frame(0); // unchanged: the signal without a rectangle change
	sprite->set_frame(3);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "W:frame_changed", "W:item_rect_changed", "W:frame_changed" }));
	trace().clear();

	EXPECT_REPORT(sprite->set_frame(8), "Index p_frame=8 out of size (vframes * hframes=8)");
	EXPECT_EQ(sprite->get_frame(), 3);
	EXPECT_REPORT(sprite->set_hframes(0), "Condition ' p_amount < 1 ' is true.");
	EXPECT_EQ(sprite->get_hframes(), 4);

	// A region rectangle set while the region is off requests nothing;
	// turning the region on redraws without a rectangle change.
	sprite->set_region_rect(Rect2(0, 0, 8, 8));
	sprite->set_region(true);
	EXPECT_TRUE(trace().empty());

	List<PropertyInfo> properties;
	sprite->get_property_list(&properties);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			const PropertyInfo &p = E->get();
		if (p.name == "frame") {
			found = true;
			EXPECT_EQ(utf8(p.hint_string), "0,7,1");
			EXPECT_EQ(int(p.hint), 6);
		}
	}
	EXPECT_TRUE(found);
	memdelete(watcher);
}

// Sheet counts from a file whose product passes the int range: the frame
// check and the editor's range count the cells in 64 bits.
TEST_F(SpriteTest, SheetCountsWhoseProductPassesTheIntRange) {
	sprite->set_texture(sprite_make_texture(64, 32));
	sprite->set_hframes(65536);
	sprite->set_vframes(65536);
	EXPECT_NO_REPORT(sprite->set_frame(100000));
	EXPECT_EQ(sprite->get_frame(), 100000);
	EXPECT_REPORT(sprite->set_frame(-1), "Index p_frame=-1 out of size (vframes * hframes=4294967296)");
	EXPECT_EQ(sprite->get_frame(), 100000);

	List<PropertyInfo> properties;
	sprite->get_property_list(&properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		if (E->get().name == "frame") {
			EXPECT_EQ(utf8(E->get().hint_string), "0,4294967295,1");
		}
	}
}

} // namespace
