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

	// Every method of the back end's list.
#define RASTERIZER_METHOD(m_ret, m_name, m_params, m_cv) m_ret m_name m_params m_cv override;
#include "servers/visual/rasterizer_methods.inc"
#undef RASTERIZER_METHOD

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
