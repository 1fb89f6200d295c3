#pragma once

#include "core/error_list.h"
#include "servers/visual/rasterizer.h"

class RasterizerStorageGLES2;
class RasterizerSceneGLES2;
class RasterizerCanvasGLES2;

// The OpenGL ES 2.0 back end of the rendering server.
// Least form: every render target is the window, so a clear fills the window
// with its colour, and frames are presented; render targets, storage and the
// renderers join with the back end itself. Every call needs the platform's GL
// context current on the calling thread.
class RasterizerGLES2 : public Rasterizer {
	static Rasterizer *_create_current();

	RasterizerStorageGLES2 *storage;
	RasterizerSceneGLES2 *scene;
	RasterizerCanvasGLES2 *canvas;

public:
	// Whether the platform's context can run this back end (always, here).
	static Error is_viable();
	// Installs this back end as the one the rendering server creates.
	static void make_current();
	static void register_config();

	RasterizerStorage *get_storage() override;
	RasterizerCanvas *get_canvas() override;
	RasterizerScene *get_scene() override;

	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override;

	void initialize() override;
	void begin_frame(double p_frame_step) override;

	void set_current_render_target(RID p_render_target) override;
	void restore_render_target() override;
	void clear_render_target(const Color &p_color) override;
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen = 0) override;
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override;

	void end_frame(bool p_swap_buffers) override;
	void finalize() override;

	bool is_low_end() const override;

	RasterizerGLES2();
	~RasterizerGLES2();
};
