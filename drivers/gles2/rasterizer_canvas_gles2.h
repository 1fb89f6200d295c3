#pragma once

#include "core/math/transform.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "servers/visual/rasterizer.h"

#include <GLES2/gl2.h>

class RasterizerStorageGLES2;
class RasterizerSceneGLES2;

// The OpenGL ES 2.0 2D renderer.
// Least form: it sets up the canvas program, opens and closes 2D passes and
// draws the textured rectangles of the back end's boot image and render-target
// blits; canvas items, lights, shadows and window margins draw nothing until
// the canvas renderer joins.
class RasterizerCanvasGLES2 : public RasterizerCanvas {
public:
	struct State {
		Transform projection;
		Transform modelview;
		Transform extra;
		Color final_modulate = Color(1, 1, 1, 1);
		bool transparent_target = false;
	} state;

	RasterizerStorageGLES2 *storage = nullptr;
	RasterizerSceneGLES2 *scene_render = nullptr;

	CanvasShaderGLES2 canvas_program;

	GLuint quad_buffer = 0;

	void initialize();
	void finalize();

	void _set_uniforms();
	void _bind_quad_buffer();
	void draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src);

	RID light_internal_create() override { return RID(); }
	void light_internal_update(RID p_rid, Light *p_light) override {}
	void light_internal_free(RID p_rid) override {}
	void canvas_begin() override;
	void canvas_end() override;
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override {}
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override {}
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override {}
	void reset_canvas() override;
	void draw_window_margins(int *p_black_margin, RID *p_black_image) override {}
};
