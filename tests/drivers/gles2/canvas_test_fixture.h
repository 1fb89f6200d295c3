#pragma once

#include "gles2_test_fixture.h"

#include "support/image_test_util.h"

#include <GLES2/gl2.h>

#include <functional>
#include <memory>
#include <vector>

namespace tandu_test {

using Item = RasterizerCanvas::Item;

template <class T>
Vector<T> vec(std::initializer_list<T> p_values) {
	Vector<T> result;
	for (const T &value : p_values) {
		result.push_back(value);
	}
	return result;
}

// A canvas item whose commands the test appends; the item deletes them.
template <class T>
T *add_command(Item &p_item) {
	T *command = memnew(T);
	p_item.commands.push_back(command);
	return command;
}

// A rectangle command over p_rect in p_color, textured when p_texture is set.
inline Item *rect_item(Item &r_item, const Rect2 &p_rect, const Color &p_color, RID p_texture = RID()) {
	Item::CommandRect *r = add_command<Item::CommandRect>(r_item);
	r->rect = p_rect;
	r->modulate = p_color;
	r->texture = p_texture;
	r_item.global_rect_cache = p_rect;
	return &r_item;
}

// A light as the viewport server prepares it: its texture centred on its
// transform, scaled.
struct CanvasTestLight : RasterizerCanvas::Light {
	void place(RasterizerStorageGLES2 *p_storage, const Transform2D &p_xform) {
		const Size2 size = p_storage->texture_size_with_proxy(texture) * scale;
		rect_cache = Rect2(texture_offset - size / 2, size);
		xform_cache = p_xform;
		Transform2D to_rect;
		to_rect.scale(rect_cache.size);
		to_rect.columns[2] = rect_cache.position;
		light_shadow_xform = (xform_cache * to_rect).affine_inverse();
		light_pos = xform_cache.get_origin();
		radius_cache = rect_cache.size.length();
	}
};

// Draws canvas items into a render target of its own and reads it back.
class CanvasRenderTest : public GLES2Test {
public:
	static const int SIZE = 64;

	std::vector<RID> owned;
	void TearDown() override {
		if (storage) {
			for (const RID &rid : owned) {
				storage->free(rid);
			}
		}
		GLES2Test::TearDown();
	}

	RID keep(RID p_rid) {
		owned.push_back(p_rid);
		return p_rid;
	}

	RID make_target(int p_width = SIZE, int p_height = SIZE, bool p_transparent = false, bool p_vflip = false) {
		RID rt = keep(storage->render_target_create());
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_transparent);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_VFLIP, p_vflip);
		storage->render_target_set_size(rt, p_width, p_height);
		return rt;
	}

	// A 16 x 16 texture of four coloured quadrants (red top left, green top
	// right, blue bottom left, white bottom right), so that flips and
	// regions show.
	RID make_quadrant_texture(uint32_t p_flags = 0, int p_size = 16) {
		std::vector<uint8_t> bytes;
		for (int y = 0; y < p_size; y++) {
			for (int x = 0; x < p_size; x++) {
				const bool right = x >= p_size / 2;
				const bool bottom = y >= p_size / 2;
				uint8_t c[4] = { 0, 0, 0, 255 };
				if (!right && !bottom) {
					c[0] = 255;
				} else if (right && !bottom) {
					c[1] = 255;
				} else if (!right && bottom) {
					c[2] = 255;
				} else {
					c[0] = c[1] = c[2] = 255;
				}
				bytes.insert(bytes.end(), c, c + 4);
			}
		}
		RID texture = keep(storage->texture_create());
		storage->texture_allocate(texture, p_size, p_size, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, p_flags);
		storage->texture_set_data(texture, make_image(p_size, p_size, Image::FORMAT_RGBA8, bytes), 0);
		return texture;
	}

	// A square texture whose texels all differ in colour and alpha.
	RID make_texel_pattern_texture(int p_size, uint32_t p_flags) {
		std::vector<uint8_t> bytes;
		for (int i = 0; i < p_size * p_size * 4; i++) {
			bytes.push_back(uint8_t(i * 37 + i / 4 * 11));
		}
		RID texture = keep(storage->texture_create());
		storage->texture_allocate(texture, p_size, p_size, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, p_flags);
		storage->texture_set_data(texture, make_image(p_size, p_size, Image::FORMAT_RGBA8, bytes), 0);
		return texture;
	}

	RID make_solid_texture(int p_width, int p_height, const Color &p_color, uint32_t p_flags = 0) {
		std::vector<uint8_t> bytes;
		for (int i = 0; i < p_width * p_height; i++) {
			bytes.push_back(uint8_t(p_color.r * 255));
			bytes.push_back(uint8_t(p_color.g * 255));
			bytes.push_back(uint8_t(p_color.b * 255));
			bytes.push_back(uint8_t(p_color.a * 255));
		}
		RID texture = keep(storage->texture_create());
		storage->texture_allocate(texture, p_width, p_height, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, p_flags);
		storage->texture_set_data(texture, make_image(p_width, p_height, Image::FORMAT_RGBA8, bytes), 0);
		return texture;
	}

	RID make_material(const char *p_code) {
		RID shader = keep(storage->shader_create());
		storage->shader_set_code(shader, p_code);
		RID material = storage->material_create();
		owned.insert(owned.begin(), material); // Freed before its shader.
		storage->material_set_shader(material, shader);
		storage->update_dirty_shaders();
		storage->update_dirty_materials();
		return material;
	}

	// Links the items in order and draws them at one z level.
	Pixels draw(RID p_target, const std::vector<Item *> &p_items, const Color &p_clear = Color(0, 0, 0, 1), RasterizerCanvas::Light *p_lights = nullptr, int p_z = 0, const Color &p_modulate = Color(1, 1, 1, 1)) {
		for (size_t i = 0; i < p_items.size(); i++) {
			p_items[i]->next = i + 1 < p_items.size() ? p_items[i + 1] : nullptr;
		}
		rasterizer->begin_frame(0.016);
		rasterizer->set_current_render_target(p_target);
		rasterizer->clear_render_target(p_clear);
		canvas->canvas_begin();
		canvas->canvas_render_items(p_items.empty() ? nullptr : p_items[0], p_z, p_modulate, p_lights, Transform2D());
		canvas->canvas_end();
		return read_target(p_target);
	}

	Pixels read_target(RID p_target) {
		RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_get(p_target);
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo.get());
		Pixels pixels = GLTestContext::read_pixels(0, 0, rt->width, rt->height);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		return pixels;
	}
};

// The colour at a pixel, for spot checks beside the goldens.
inline ::testing::AssertionResult pixel_is(const Pixels &p_pixels, int p_x, int p_y, int p_r, int p_g, int p_b, int p_tolerance = 3) {
	const uint8_t *p = p_pixels.at(p_x, p_y);
	if (std::abs(p[0] - p_r) <= p_tolerance && std::abs(p[1] - p_g) <= p_tolerance && std::abs(p[2] - p_b) <= p_tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "pixel (" << p_x << ", " << p_y << ") is (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ", " << int(p[3]) << "), expected (" << p_r << ", " << p_g << ", " << p_b << ")";
}

} // namespace tandu_test
