// Viewports given sizes a game can send by mistake (none, negative, not a
// number, past what the GPU takes), drawn through the GLES2 back end into
// the test context: each is refused or kept with one clear report, the
// picture read back is either the viewport's or an empty reference with a
// report, and no GL error happens on the way (any fails the test).

#include "core/image.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/gui_gl_test_util.h"
#include "scene/main/viewport_texture.h"
#include "support/test_support.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

class ViewportBoundsTest : public GuiGLTest {
protected:
	// A viewport drawn every frame, with a red square in its top-left corner
	// on black. Flipped, so that the picture read back runs top-down.
	Viewport *add_viewport(const Size2 &p_size) {
		Viewport *vp = memnew(Viewport);
		vp->set_update_mode(Viewport::UPDATE_ALWAYS);
		vp->set_vflip(true);
		tree->get_root()->add_child(vp);
		ColorRect *square = memnew(ColorRect);
		square->set_frame_color(Color(1, 0, 0));
		square->set_size(Size2(4, 4));
		vp->add_child(square);
		vp->set_size(p_size);
		return vp;
	}

	static std::string size_text(const Size2 &p_size) {
		return utf8(String(p_size));
	}

	static Color pixel(Ref<Image> p_image, int p_x, int p_y) {
		p_image->lock();
		const Color c = p_image->get_pixel(p_x, p_y);
		p_image->unlock();
		return c;
	}
};

TEST_F(ViewportBoundsTest, SizesOutOfRangeAreRefusedWithoutGLErrors) {
	GLint largest = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
	ASSERT_GT(largest, 0);
	const std::string no_pixels = "Condition ' texture->render_target && (texture->alloc_width <= 0 || texture->alloc_height <= 0) ' is true. returned: Ref<Image>() The texture holds no pixels: its viewport has no size, or one the GPU refused.";
	auto refused = [](const char *p_size) {
		return std::string("Viewport size (") + p_size + ") is refused: each side must be a number from 0 to 16777216.";
	};
	auto too_large = [largest](int p_width, int p_height) {
		return "A render target of " + std::to_string(p_width) + " x " + std::to_string(p_height) + " pixels is refused: this GPU's textures are at most " + std::to_string(largest) + " a side.";
	};

	struct Case {
		Size2 start;
		Size2 size;
		Size2 kept; // what get_size gives after
		std::vector<std::string> set_reports;
		bool has_picture;
	};
	const Size2 start(8, 8);
	const Case cases[] = {
		{ Size2(), Size2(0, 0), Size2(0, 0), {}, false }, // never given a picture
		{ start, Size2(1, 1), Size2(1, 1), {}, true },
		{ start, Size2(2, 2), Size2(2, 2), {}, true },
		{ start, Size2(0, 0), Size2(0, 0), {}, false },
		{ start, Size2(-5, -5), start, { refused("-5, -5") }, true },
		{ start, Size2(-5, 10), start, { refused("-5, 10") }, true },
		{ start, Size2(NAN, NAN), start, { refused("nan, nan") }, true },
		{ start, Size2(NAN, 10), start, { refused("nan, 10") }, true },
		{ start, Size2(INFINITY, 10), start, { refused("inf, 10") }, true },
		{ start, Size2(1e30, 1e30), start, { refused("1000000015047466219876688855040, 1000000015047466219876688855040") }, true },
		{ start, Size2(65536, 65536), Size2(65536, 65536), { too_large(65536, 65536) }, false },
		{ start, Size2(largest + 1, 10), Size2(largest + 1, 10), { too_large(largest + 1, 10) }, false },
	};
	for (const Case &c : cases) {
		const std::string what = size_text(c.size);
		Viewport *vp = add_viewport(c.start);
		frame();
		{
			ReportCapture capture;
			vp->set_size(c.size);
			EXPECT_EQ(capture.messages(), c.set_reports) << what;
		}
		EXPECT_EQ(vp->get_size(), c.kept) << what;
		frame();
		frame();
		{
			ReportCapture capture;
			Ref<Image> picture = vp->get_texture()->get_data();
			if (c.has_picture && picture.is_null()) {
				ADD_FAILURE() << what << ": no picture";
			} else if (c.has_picture) {
				EXPECT_EQ(Size2(picture->get_width(), picture->get_height()), c.kept) << what;
				// The server draws no viewport under 2 pixels a side.
				if (picture->get_width() >= 2) {
					EXPECT_EQ(pixel(picture, 0, 0), Color(1, 0, 0)) << what;
				}
				if (picture->get_width() > 4) {
					EXPECT_EQ(pixel(picture, picture->get_width() - 1, picture->get_height() - 1), Color(0, 0, 0)) << what;
				}
				EXPECT_EQ(capture.messages(), std::vector<std::string>()) << what;
			} else {
				EXPECT_TRUE(picture.is_null()) << what;
				EXPECT_EQ(capture.messages(), std::vector<std::string>{ no_pixels }) << what;
			}
		}
		EXPECT_EQ(GLTestContext::take_errors(), std::vector<std::string>()) << what;
		memdelete(vp);
	}
}

} // namespace
