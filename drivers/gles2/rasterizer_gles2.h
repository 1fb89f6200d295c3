#pragma once

#include "core/error_list.h"
#include "core/math/vector2i.h"
#include "servers/visual/rasterizer.h"

#include <GLES2/gl2.h>

class RasterizerStorageGLES2;
class RasterizerSceneGLES2;
class RasterizerCanvasGLES2;
class ProgramBinaryCacheGLES2;

// The OpenGL ES 2.0 back end of the rendering server: owns the storage and
// the two renderers, keeps the frame clock, chooses the framebuffer later
// draws go to, copies render targets to the window and presents frames.
// Every call needs the platform's GL context current on the calling thread.
class RasterizerGLES2 : public Rasterizer {
	static Rasterizer *_create_current();

	RasterizerStorageGLES2 *storage;
	RasterizerCanvasGLES2 *canvas;
	RasterizerSceneGLES2 *scene;

	double time_total = 0;
	// Linked programs kept between runs, where the driver and the user's
	// cache folder allow it; null otherwise.
	ProgramBinaryCacheGLES2 *program_binaries = nullptr;
	void _setup_program_binaries();

	void _capture_frame();

	static void GL_APIENTRY _gl_debug_print(GLenum p_source, GLenum p_type, GLuint p_id, GLenum p_severity, GLsizei p_length, const GLchar *p_message, const void *p_user_param);

public:
	// The environment variable naming the file each presented frame is
	// captured to (a test aid; unset, nothing is captured).
	static constexpr const char *FRAME_CAPTURE_VARIABLE = "TANDU_CAPTURE_FRAME";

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

	// The GL viewport of the window: the OS window size, turned in the
	// landscape orientations.
	static Vector2i window_viewport_size();
	// Where the boot image lands: the shorter side of the window filled,
	// centred along the other.
	static Rect2 boot_image_rect(const Vector2i &p_window, const Vector2i &p_image);
	// The text a GL debug message is reported with.
	static String gl_debug_text(GLenum p_source, GLenum p_type, GLuint p_id, GLenum p_severity, const char *p_message);
	double get_time_total() const { return time_total; }

	RasterizerGLES2();
	~RasterizerGLES2();
};
