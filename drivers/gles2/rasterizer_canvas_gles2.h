#pragma once

#include "servers/visual/rasterizer.h"

// The OpenGL ES 2.0 2D renderer.
// Least form: draws nothing; the canvas renderer joins with the back end.
class RasterizerCanvasGLES2 : public RasterizerCanvas {
public:
	RID light_internal_create() override { return RID(); }
	void light_internal_update(RID p_rid, Light *p_light) override {}
	void light_internal_free(RID p_rid) override {}
	void canvas_begin() override {}
	void canvas_end() override {}
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) override {}
	void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) override {}
	void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) override {}
	void reset_canvas() override {}
	void draw_window_margins(int *p_black_margin, RID *p_black_image) override {}
};
