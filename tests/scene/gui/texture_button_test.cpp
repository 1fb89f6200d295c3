#include "scene/gui/gui_input_test_util.h"

#include "scene/gui/texture_button.h"
#include "scene/main/viewport.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/texture.h"

#include <cmath>

using namespace tandu_test;

namespace {

class TextureButtonTest : public GuiInputTest {
protected:
	static Ref<ImageTexture> blank(int p_width, int p_height) {
		Ref<Image> image;
		image.instance();
		image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
		Ref<ImageTexture> t;
		t.instance();
		t->create_from_image(image);
		return t;
	}
};

TEST_F(TextureButtonTest, StretchModesPlaceTheTexture) {
	struct Case {
		TextureButton::StretchMode mode;
		Size2 button;
		Rect2 position, region;
	};
	const Case cases[] = {
		{ TextureButton::STRETCH_SCALE, Size2(300, 100), Rect2(0, 0, 300, 100), Rect2(0, 0, 100, 50) },
		{ TextureButton::STRETCH_KEEP, Size2(300, 100), Rect2(0, 0, 100, 50), Rect2(0, 0, 100, 50) },
		{ TextureButton::STRETCH_KEEP_ASPECT, Size2(300, 100), Rect2(0, 0, 200, 100), Rect2(0, 0, 100, 50) },
		{ TextureButton::STRETCH_KEEP_ASPECT_CENTERED, Size2(300, 100), Rect2(50, 0, 200, 100), Rect2(0, 0, 100, 50) },
		{ TextureButton::STRETCH_KEEP_ASPECT_CENTERED, Size2(100, 100), Rect2(0, 25, 100, 50), Rect2(0, 0, 100, 50) },
		{ TextureButton::STRETCH_KEEP_ASPECT_COVERED, Size2(100, 100), Rect2(0, 0, 100, 100), Rect2(25, 0, 50, 50) },
		// Larger than the button: the texture overflows on both sides.
		{ TextureButton::STRETCH_KEEP_CENTERED, Size2(60, 30), Rect2(-20, -10, 100, 50), Rect2(0, 0, 100, 50) },
	};
	for (const Case &c : cases) {
		TextureButton *b = add(memnew(TextureButton));
		b->set_normal_texture(blank(100, 50));
		EXPECT_EQ(b->get_minimum_size(), Size2(100, 50));
		b->set_expand(true);
		EXPECT_EQ(b->get_minimum_size(), Size2());
		b->set_stretch_mode(c.mode);
		b->set_size(c.button);
		step();
		EXPECT_EQ(b->get_position_rect(), c.position) << c.mode;
		EXPECT_EQ(b->get_texture_region(), c.region) << c.mode;
		memdelete(b);
	}
}

TEST_F(TextureButtonTest, AspectModesWithoutAnAspectDrawNothing) {
	struct Case {
		TextureButton::StretchMode mode;
		Size2 texture, button;
	};
	const Case cases[] = {
		{ TextureButton::STRETCH_KEEP_ASPECT, Size2(0, 0), Size2(100, 100) },
		{ TextureButton::STRETCH_KEEP_ASPECT_CENTERED, Size2(0, 0), Size2(100, 100) },
		{ TextureButton::STRETCH_KEEP_ASPECT_COVERED, Size2(0, 0), Size2(100, 100) },
		{ TextureButton::STRETCH_KEEP_ASPECT_COVERED, Size2(100, 50), Size2(0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mode));
		TextureButton *b = add(memnew(TextureButton));
		Ref<ImageTexture> texture;
		if (c.texture == Size2()) {
			texture.instance(); // Holds no image.
		} else {
			texture = blank(int(c.texture.x), int(c.texture.y));
		}
		b->set_normal_texture(texture);
		b->set_expand(true);
		b->set_stretch_mode(c.mode);
		b->set_size(c.button);
		step();
		// Drawn nothing, so the click mask is tested unscaled.
		EXPECT_EQ(b->get_position_rect(), Rect2());
		const Rect2 region = b->get_texture_region();
		for (float v : { region.position.x, region.position.y, region.size.x, region.size.y }) {
			EXPECT_TRUE(std::isfinite(v)) << rect_text(region);
		}
		memdelete(b);
	}
}

TEST_F(TextureButtonTest, TheClickMaskLimitsWhereTheButtonAnswers) {
	TextureButton *b = add(memnew(TextureButton));
	b->set_normal_texture(blank(20, 20));
	Ref<BitMap> mask;
	mask.instance();
	mask->create(Size2(20, 20));
	mask->set_bit_rect(Rect2(0, 0, 10, 20), true); // The left half.
	b->set_click_mask(mask);
	b->set_size(Size2(40, 40));
	step();
	TraceNode *listener = make_node("L");
	root()->add_child(listener);
	b->connect("pressed", listener, "on_signal", Node::make_binds(String("pressed")));
	trace().clear();

	// Over a clear bit, and beyond the mask, the button is not there.
	for (const Point2 &p : { Point2(15, 5), Point2(30, 30), Point2(5, 5) }) {
		click(p);
	}
	EXPECT_EQ(trace(), std::vector<std::string>{ "L:pressed" });

	// Tiled, a point in the third tile tests the first tile's pixel.
	b->set_expand(true);
	b->set_stretch_mode(TextureButton::STRETCH_TILE);
	b->set_size(Size2(60, 20));
	step();
	EXPECT_TRUE(b->has_point(Point2(45, 5)));
	EXPECT_FALSE(b->has_point(Point2(55, 5)));

	Ref<BitMap> empty;
	empty.instance();
	b->set_click_mask(empty);
	EXPECT_FALSE(b->has_point(Point2(1, 1)));
}

TEST_F(TextureButtonTest, StatesFallBackToTheTexturesThatAreSet) {
	TextureButton *b = add(memnew(TextureButton));
	const Ref<ImageTexture> normal = blank(32, 16);
	const Ref<ImageTexture> pressed = blank(8, 8);
	b->set_normal_texture(normal);
	b->set_pressed_texture(pressed);
	b->set_toggle_mode(true);
	b->set_size(Size2(32, 16));
	step();
	EXPECT_EQ(b->get_position_rect().size, Size2(32, 16));
	b->set_pressed(true);
	step();
	EXPECT_EQ(b->get_position_rect().size, Size2(8, 8));
	b->set_disabled(true);
	step();
	EXPECT_EQ(b->get_position_rect().size, Size2(32, 16)); // No disabled texture.
	b->set_normal_texture(Ref<Texture>());
	step();
	EXPECT_EQ(b->get_position_rect(), Rect2());
}

} // namespace
