// A viewport's texture drawn inside that same viewport, drawn through the
// GLES2 back end into the test context: GL leaves sampling the buffer being
// drawn undefined, so the texture must show the viewport's last finished
// frame (the first frame a cleared, black picture), as a texture of another
// viewport does. Each frame the viewport's square takes a new colour, and a
// sprite at x = 4 shows the viewport's own picture: the stripes to its right
// then hold the colours of the frames before. No GL error may happen.

#include "core/image.h"
#include "scene/2d/sprite.h"
#include "scene/3d/camera.h"
#include "scene/3d/mesh_instance.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/gui_gl_test_util.h"
#include "scene/main/viewport_texture.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/spatial_material.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

class ViewportTexturePixelsTest : public GuiGLTest {
protected:
	using RGB = std::array<int, 3>;

	static Color color_of(const RGB &p_rgb) {
		return Color(p_rgb[0] / 255.0f, p_rgb[1] / 255.0f, p_rgb[2] / 255.0f);
	}

	static std::string text_of(const RGB &p_rgb) {
		return std::to_string(p_rgb[0]) + "," + std::to_string(p_rgb[1]) + "," + std::to_string(p_rgb[2]);
	}

	// Exact copies and nearest sampling at texel centres: each channel
	// within 2/255 of the expected value.
	static bool near(const RGB &p_got, const RGB &p_want) {
		for (int i = 0; i < 3; i++) {
			if (std::abs(p_got[i] - p_want[i]) > 2) {
				return false;
			}
		}
		return true;
	}

	// A square in the top-left corner, 4 x 4, and a sprite at (4, 0) that
	// will show some viewport's texture; the sprite drawn before the square
	// or after it.
	struct Content {
		ColorRect *square = nullptr;
		Sprite *sprite = nullptr;
	};

	static Content add_content(Node *p_parent, bool p_sprite_first) {
		Content content;
		content.square = memnew(ColorRect);
		content.square->set_size(Size2(4, 4));
		content.sprite = memnew(Sprite);
		content.sprite->set_centered(false);
		content.sprite->set_position(Vector2(4, 0));
		if (p_sprite_first) {
			p_parent->add_child(content.sprite);
			p_parent->add_child(content.square);
		} else {
			p_parent->add_child(content.square);
			p_parent->add_child(content.sprite);
		}
		return content;
	}

	// A sub-viewport of 16 x 8 drawn every frame; flipped, so that its
	// picture reads top-down, both back and as a texture.
	static Viewport *add_viewport(Node *p_parent) {
		Viewport *vp = memnew(Viewport);
		vp->set_update_mode(Viewport::UPDATE_ALWAYS);
		vp->set_vflip(true);
		vp->set_size(Size2(16, 8));
		p_parent->add_child(vp);
		return vp;
	}

	static RGB image_pixel(Ref<Image> p_image, int p_x, int p_y) {
		p_image->lock();
		const Color c = p_image->get_pixel(p_x, p_y);
		p_image->unlock();
		return { int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f), int(c.b * 255.0f + 0.5f) };
	}

	static RGB window_pixel(const Pixels &p_pixels, int p_x, int p_y) {
		const uint8_t *p = p_pixels.at(p_x, p_y);
		return { p[0], p[1], p[2] };
	}
};

TEST_F(ViewportTexturePixelsTest, OwnTextureShowsTheLastFinishedFrame) {
	const RGB K = { 0, 0, 0 };
	const RGB R = { 255, 0, 0 };
	const RGB G = { 0, 255, 0 };
	const RGB B = { 0, 0, 255 };
	const RGB Y = { 255, 255, 0 };
	const RGB C = { 0, 255, 255 };
	const RGB M = { 255, 0, 255 };
	// Where the stripes are read: the middle of the square (x = 1) and of
	// the two stripes to its right (x = 5, x = 9), one row inside; below
	// them (row 5) everything stays black.
	const int stripes_x[] = { 1, 5, 9 };

	enum Setup {
		SUB_VIEWPORT, // a sub-viewport's sprite shows the sub-viewport
		TRANSPARENT_SUB_VIEWPORT, // the same with a transparent background
		ROOT, // the root's sprite shows the root, drawn on screen until then
		CHAIN, // A shows B and B (inside A) shows A: each draws the other's latest
	};
	struct Picture {
		std::vector<RGB> colors; // the square's colour, frame by frame
		std::vector<std::array<RGB, 3>> stripes; // expected at x = 1, 5, 9, frame by frame
	};
	struct Case {
		const char *name;
		Setup setup;
		bool sprite_first;
		Picture first; // the viewport under test (A for the chain)
		Picture second; // B of the chain
	};
	const Picture own = { { R, G, B, Y }, { { R, K, K }, { G, R, K }, { B, G, R }, { Y, B, G } } };
	// B is drawn first (a viewport before the one that shows it): A shows
	// B's frame of now, B shows A's frame before.
	const Picture chain_a = { { R, G, B, Y }, { { R, C, K }, { G, M, R }, { B, Y, G }, { Y, C, B } } };
	const Picture chain_b = { { C, M, Y, C }, { { C, K, K }, { M, R, C }, { Y, G, M }, { C, B, Y } } };
	const Case cases[] = {
		{ "sub-viewport, sprite after the square", SUB_VIEWPORT, false, own, {} },
		{ "sub-viewport, sprite before the square", SUB_VIEWPORT, true, own, {} },
		{ "transparent sub-viewport", TRANSPARENT_SUB_VIEWPORT, false, own, {} },
		{ "root, sprite after the square", ROOT, false, own, {} },
		{ "root, sprite before the square", ROOT, true, own, {} },
		{ "chain of two, sprites after the squares", CHAIN, false, chain_a, chain_b },
		{ "chain of two, sprites before the squares", CHAIN, true, chain_a, chain_b },
	};

	for (const Case &c : cases) {
		Viewport *first = nullptr;
		Viewport *second = nullptr;
		Content first_content;
		Content second_content;
		Node *made = nullptr; // freed after the case
		if (c.setup == ROOT) {
			Node2D *holder = memnew(Node2D);
			tree->get_root()->add_child(holder);
			made = holder;
			first_content = add_content(holder, c.sprite_first);
			first_content.sprite->set_texture(tree->get_root()->get_texture());
			// The root is not flipped: its picture reads bottom-up.
			first_content.sprite->set_flip_v(true);
		} else {
			first = add_viewport(tree->get_root());
			made = first;
			first_content = add_content(first, c.sprite_first);
			if (c.setup != CHAIN) {
				first->set_transparent_background(c.setup == TRANSPARENT_SUB_VIEWPORT);
				first_content.sprite->set_texture(first->get_texture());
			} else {
				second = add_viewport(first);
				second_content = add_content(second, c.sprite_first);
				first_content.sprite->set_texture(second->get_texture());
				second_content.sprite->set_texture(first->get_texture());
			}
		}

		ReportCapture capture;
		for (size_t f = 0; f < c.first.colors.size(); f++) {
			const std::string what = std::string(c.name) + ", frame " + std::to_string(f + 1);
			first_content.square->set_frame_color(color_of(c.first.colors[f]));
			if (second) {
				second_content.square->set_frame_color(color_of(c.second.colors[f]));
			}
			const Pixels &window = frame();

			struct Shown {
				const char *who;
				Viewport *vp;
				const Picture *picture;
			};
			std::vector<Shown> shown = { { "first", first, &c.first } };
			if (second) {
				shown.push_back({ "second", second, &c.second });
			}
			for (const Shown &s : shown) {
				Ref<Image> image;
				if (s.vp) {
					image = s.vp->get_texture()->get_data();
					if (image.is_null()) {
						ADD_FAILURE() << what << ", " << s.who << ": no picture";
						continue;
					}
				}
				auto pixel = [&](int p_x, int p_y) {
					return s.vp ? image_pixel(image, p_x, p_y) : window_pixel(window, p_x, p_y);
				};
				for (int i = 0; i < 3; i++) {
					const RGB got = pixel(stripes_x[i], 1);
					const RGB &want = s.picture->stripes[f][i];
					EXPECT_TRUE(near(got, want)) << what << ", " << s.who << ", x " << stripes_x[i] << ": " << text_of(got) << ", want " << text_of(want);
					const RGB below = pixel(stripes_x[i], 5);
					EXPECT_TRUE(near(below, K)) << what << ", " << s.who << ", x " << stripes_x[i] << " row 5: " << text_of(below);
				}
			}
			EXPECT_EQ(GLTestContext::take_errors(), std::vector<std::string>()) << what;
		}
		EXPECT_EQ(capture.messages(), std::vector<std::string>()) << c.name;
		memdelete(made);
		frame();
	}
}

// The same through the 3D renderer: a quad of the viewport's own world,
// drawn before its canvas, shows the viewport's picture.
TEST_F(ViewportTexturePixelsTest, OwnTextureOnAMeshShowsTheLastFinishedFrame) {
	const RGB K = { 0, 0, 0 };
	const RGB R = { 255, 0, 0 };
	const RGB G = { 0, 255, 0 };
	const RGB B = { 0, 0, 255 };
	struct Frame {
		RGB square; // the canvas's square in this frame
		RGB quad; // expected at (8, 1), where the quad shows the square
	};
	const Frame frames[] = { { R, K }, { G, R }, { B, G } };

	Viewport *vp = add_viewport(tree->get_root());
	vp->set_use_own_world(true);
	ColorRect *square = memnew(ColorRect);
	square->set_size(Size2(4, 4));
	vp->add_child(square);
	// One unit a pixel: the view spans x -8..8 and y -4..4; the quad of
	// 8 x 8 units covers the right half, the whole picture squeezed in.
	Camera *camera = memnew(Camera);
	camera->set_orthogonal(8, 0.1, 100);
	camera->set_translation(Vector3(0, 0, 10));
	vp->add_child(camera);
	camera->make_current();
	Ref<QuadMesh> quad;
	quad.instance();
	quad->set_size(Size2(8, 8));
	Ref<SpatialMaterial> material;
	material.instance();
	material->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	material->set_texture(SpatialMaterial::TEXTURE_ALBEDO, vp->get_texture());
	MeshInstance *mesh = memnew(MeshInstance);
	mesh->set_mesh(quad);
	mesh->set_material_override(material);
	mesh->set_translation(Vector3(4, 0, 0));
	vp->add_child(mesh);

	ReportCapture capture;
	for (size_t f = 0; f < sizeof(frames) / sizeof(frames[0]); f++) {
		const std::string what = "frame " + std::to_string(f + 1);
		square->set_frame_color(color_of(frames[f].square));
		frame();
		Ref<Image> image = vp->get_texture()->get_data();
		ASSERT_TRUE(image.is_valid()) << what;
		const RGB at_square = image_pixel(image, 1, 1);
		const RGB at_quad = image_pixel(image, 8, 1);
		const RGB below = image_pixel(image, 8, 5);
		EXPECT_TRUE(near(at_square, frames[f].square)) << what << ": " << text_of(at_square);
		EXPECT_TRUE(near(at_quad, frames[f].quad)) << what << ": " << text_of(at_quad) << ", want " << text_of(frames[f].quad);
		EXPECT_TRUE(near(below, K)) << what << " row 5: " << text_of(below);
		EXPECT_EQ(GLTestContext::take_errors(), std::vector<std::string>()) << what;
	}
	EXPECT_EQ(capture.messages(), std::vector<std::string>());
	memdelete(vp);
	frame();
}

} // namespace
