// Image textures over a recording rendering server: sizes, flags, the
// stored property form, opacity from the alpha mask and drawing.

#include "scene/resources/texture.h"

#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tandu_test;

namespace {

// Records the last textured rectangle drawn.
class DrawRecorder : public RecordingVisualServer {
public:
	Rect2 last_rect;
	RID last_texture;
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) override {
		RecordingVisualServer::canvas_item_add_texture_rect(p_item, p_rect, p_texture, p_tile, p_modulate, p_transpose, p_normal_map);
		last_rect = p_rect;
		last_texture = p_texture;
	}
};

class ImageTextureTest : public ::testing::Test {
protected:
	DrawRecorder server;
};

TEST_F(ImageTextureTest, AFreshTextureIsEmptyAndDrawsNothing) {
	Ref<ImageTexture> texture = memnew(ImageTexture);
	EXPECT_TRUE(texture->get_rid().is_valid());
	EXPECT_EQ(texture->get_size(), Size2(0, 0));
	EXPECT_FALSE(texture->has_alpha());
	EXPECT_TRUE(texture->get_data().is_null());
	EXPECT_TRUE(texture->is_pixel_opaque(3, 4));
	server.clear_calls();
	texture->draw(RID(), Point2());
	EXPECT_EQ(server.count_calls("canvas_item_add_texture_rect"), 0u);

	texture->create(64, 32, Image::FORMAT_RGBA8);
	EXPECT_EQ(texture->get_size(), Size2(64, 32));
	EXPECT_TRUE(texture->has_alpha());
	EXPECT_TRUE(texture->get_data().is_null());
	texture->draw(RID(), Point2(5, 6));
	EXPECT_EQ(server.last_rect, Rect2(5, 6, 64, 32));
	EXPECT_EQ(server.last_texture, texture->get_rid());
}

TEST_F(ImageTextureTest, ImagesUploadAndReadBack) {
	Ref<Image> image = make_image(2, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 255, 5, 6, 7, 0 });
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(image, Texture::FLAG_FILTER);
	EXPECT_EQ(texture->get_flags(), uint32_t(Texture::FLAG_FILTER));
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGBA8);
	ASSERT_TRUE(texture->get_data().is_valid());
	EXPECT_EQ(image_bytes(texture->get_data()), image_bytes(image));
	EXPECT_REPORT(texture->create_from_image(Ref<Image>()), "Condition ' p_image.is_null() ' is true.");

	// Opacity from the alpha mask: pixel 1 is transparent; coordinates map
	// through the drawn size and clamp to the edges.
	EXPECT_TRUE(texture->is_pixel_opaque(0, 0));
	EXPECT_FALSE(texture->is_pixel_opaque(1, 0));
	EXPECT_FALSE(texture->is_pixel_opaque(5, 0));
	EXPECT_TRUE(texture->is_pixel_opaque(-3, 0));
	texture->set_size_override(Size2(4, 0));
	EXPECT_EQ(texture->get_size(), Size2(4, 1));
	EXPECT_TRUE(texture->is_pixel_opaque(1, 0));
	EXPECT_FALSE(texture->is_pixel_opaque(3, 0));

	// New pixels drop the mask.
	texture->set_data(make_image(2, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 0, 5, 6, 7, 255 }));
	EXPECT_FALSE(texture->is_pixel_opaque(0, 0));
	EXPECT_TRUE(texture->is_pixel_opaque(3, 0));
}

// A drawn size that no int holds, or a negative one, is refused with the old
// size kept, by the setter and by the stored "size" property alike.
TEST_F(ImageTextureTest, SizeOverridesOutsideTheImageLimitsAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create(8, 4, Image::FORMAT_RGBA8);
	for (const Size2 &bad : { Size2(nan, 2), Size2(2, inf), Size2(-1, 2), Size2(2, -16), Size2(1e10, 2), Size2(2, 16385) }) {
		SCOPED_TRACE(String(bad).utf8().get_data());
		EXPECT_REPORT(texture->set_size_override(bad), "Condition ' !_is_drawable_size(p_size) ' is true.");
		EXPECT_REPORT(texture->set("size", bad), "Condition ' !_is_drawable_size(s) ' is true. returned: true");
		EXPECT_EQ(texture->get_size(), Size2(8, 4));
	}
	texture->set_size_override(Size2(16384, 0));
	EXPECT_EQ(texture->get_size(), Size2(16384, 4));
	texture->set("size", Size2(0, 3));
	EXPECT_EQ(texture->get_size(), Size2(0, 3));
}

TEST_F(ImageTextureTest, FlagsAndTheStoredForm) {
	Ref<ImageTexture> texture = memnew(ImageTexture);
	server.clear_calls();
	texture->set_flags(Texture::FLAG_REPEAT);
	EXPECT_EQ(server.count_calls("texture_set_flags"), 0u);
	EXPECT_EQ(texture->get_flags(), uint32_t(Texture::FLAG_REPEAT));

	// Loading sets flags, then the image, then the size.
	Ref<ImageTexture> loaded = memnew(ImageTexture);
	loaded->set("flags", 6);
	loaded->set("image", make_image(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 }));
	loaded->set("size", Vector2(8, 0));
	EXPECT_EQ(loaded->get_flags(), 6u);
	EXPECT_EQ(loaded->get_size(), Size2(8, 0));
	EXPECT_EQ(image_bytes(Ref<Image>(loaded->get("image"))), std::vector<uint8_t>({ 1, 2, 3, 4 }));
	// Only both sides 0 stop drawing.
	server.clear_calls();
	loaded->draw(RID(), Point2());
	EXPECT_EQ(server.count_calls("canvas_item_add_texture_rect"), 1u);

	bool valid = false;
	loaded->get("image_data", &valid);
	EXPECT_TRUE(valid);

	List<PropertyInfo> properties;
	loaded->get_property_list(&properties);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		names.push_back(E->get().name.utf8().get_data());
	}
	const auto image = std::find(names.begin(), names.end(), "image");
	ASSERT_TRUE(image != names.end() && image != names.begin() && image + 1 != names.end());
	EXPECT_EQ(*(image - 1), "flags");
	EXPECT_EQ(*(image + 1), "size");
	EXPECT_EQ(loaded->get_save_class(), "Texture");
}

TEST_F(ImageTextureTest, CompressedPicturesAnswerOpacityFromACopy) {
	// One DXT1 block, colour 0 black and colour 1 below it: index 3 is
	// transparent black in the three-colour mode.
	Ref<Image> dxt = make_image(4, 4, Image::FORMAT_DXT1, { 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(dxt);
	// Without a decompressor the copy stays compressed and converts to
	// nothing: the mask stays unbuilt and every pixel answers opaque.
	ReportCapture capture;
	EXPECT_TRUE(texture->is_pixel_opaque(0, 0));
	EXPECT_EQ(texture->get_data()->get_format(), Image::FORMAT_DXT1);
}

} // namespace
