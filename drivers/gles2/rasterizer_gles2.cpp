/*
 * Routes the rendering server's frame through three linked parts: a storage that holds resources
 * and per-frame state, a canvas renderer and a scene renderer. A frame runs from begin_frame,
 * which advances the clock and flushes pending resource updates, through set_current_render_target
 * with a target, the draws, and the same call with an invalid RID, to the blits onto the window
 * and end_frame. The shared state is storage->frame: its current_rt decides which calls are
 * allowed, since clears need a target and blits refuse one. Start-up goes storage, program cache,
 * canvas, scene, and teardown has an order of its own, given in the destructor.
 */
#include "drivers/gles2/rasterizer_gles2.h"

#include "drivers/gles2/program_binary_cache_gles2.h"

#include "core/image.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "drivers/gles2/egl_library.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>

// The factory that make_current stores. The object comes from memnew, so whoever takes it has to
// release it with memdelete.
Rasterizer *RasterizerGLES2::_create_current() {
	return memnew(RasterizerGLES2);
}

Error RasterizerGLES2::is_viable() {
	return OK;
}

// Stores only the function pointer. The storage and the renderers come into being when that
// function is called, and they touch the driver in initialize.
void RasterizerGLES2::make_current() {
	_create_func = _create_current;
}

void RasterizerGLES2::register_config() {
}

RasterizerStorage *RasterizerGLES2::get_storage() {
	return storage;
}

RasterizerCanvas *RasterizerGLES2::get_canvas() {
	return canvas;
}

RasterizerScene *RasterizerGLES2::get_scene() {
	return scene;
}

Vector2i RasterizerGLES2::window_viewport_size() {
	return RasterizerStorageGLES2::window_viewport_size();
}

// Keeps the image's proportions, so the longer side may overflow or leave bars. A 1024x600 window
// with a 200x100 image gives width 200 * 600 / 100 = 1200 and the rectangle (-88, 0, 1200, 600),
// cut by 88 pixels left and right. Both image sides must be non-zero, as each is a divisor in one
// branch; set_boot_image turns empty images away first.
Rect2 RasterizerGLES2::boot_image_rect(const Vector2i &p_window, const Vector2i &p_image) {
	if (p_window.y < p_window.x) {
		const float width = float(p_image.x) * p_window.y / p_image.y;
		return Rect2((p_window.x - width) / 2, 0, width, p_window.y);
	}
	// Square windows come here too. A 600x1024 window with a 200x100 image gives height 600 * 100
	// / 200 = 300, placed at y = (1024 - 300) / 2 = 362.
	const float height = float(p_window.x) * p_image.y / p_image.x;
	return Rect2(0, (p_window.y - height) / 2, p_window.x, height);
}

// Draws and presents one complete frame by itself, without begin_frame. A null or empty image
// returns before any GL call, so the window then keeps what it showed.
void RasterizerGLES2::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	if (p_image.is_null() || p_image->empty()) {
		return;
	}

	const Vector2i window = window_viewport_size();

	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glViewport(0, 0, window.x, window.y);
	glDisable(GL_BLEND);
	glDepthMask(GL_FALSE);
	// A window with per-pixel transparency is cleared to transparent black and p_color is ignored;
	// otherwise the alpha is forced to 1, whatever p_color holds.
	if (OS::get_singleton()->get_window_per_pixel_transparency_enabled()) {
		glClearColor(0.0, 0.0, 0.0, 0.0);
	} else {
		glClearColor(p_color.r, p_color.g, p_color.b, 1.0);
	}
	glClear(GL_COLOR_BUFFER_BIT);

	canvas->canvas_begin();
	canvas->bind_begin_program();

	// This texture serves a single draw. It can be freed before the swap, because GL finishes
	// commands already issued with a texture even after it is deleted.
	RID texture = storage->texture_create();
	storage->texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, p_image->get_format(), DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER);
	storage->texture_set_data(texture, p_image, 0);

	// The image fills the window's shorter side, whatever p_scale says.
	const Rect2 screen_rect = boot_image_rect(window, Vector2i(p_image->get_width(), p_image->get_height()));

	RasterizerStorageGLES2::Texture *t = storage->texture_get(texture);
	// The textured rectangle takes its image from the last texture unit, as in
	// blit_render_target_to_screen. With 8 units that is GL_TEXTURE7.
	glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
	// If the storage has no record for the texture, name 0 is bound instead of reading through a
	// null pointer.
	glBindTexture(GL_TEXTURE_2D, t ? t->tex_id : 0);
	canvas->draw_generic_textured_rect(screen_rect, Rect2(0, 0, 1, 1));
	glBindTexture(GL_TEXTURE_2D, 0);
	canvas->canvas_end();

	storage->free(texture);

	end_frame(true);
}

// Values without a case give an empty string, so the report is still built. The results are string
// literals and need no freeing.
static const char *_debug_source_name(GLenum p_source) {
	switch (p_source) {
		case GL_DEBUG_SOURCE_API_KHR:
			return "OpenGL";
		case GL_DEBUG_SOURCE_WINDOW_SYSTEM_KHR:
			return "Windows";
		case GL_DEBUG_SOURCE_SHADER_COMPILER_KHR:
			return "Shader Compiler";
		case GL_DEBUG_SOURCE_THIRD_PARTY_KHR:
			return "Third Party";
		case GL_DEBUG_SOURCE_APPLICATION_KHR:
			return "Application";
		case GL_DEBUG_SOURCE_OTHER_KHR:
			return "Other";
		default:
			return "";
	}
}

// Performance and "other" messages have no name here because _gl_debug_print drops them before the
// text is made.
static const char *_debug_type_name(GLenum p_type) {
	switch (p_type) {
		case GL_DEBUG_TYPE_ERROR_KHR:
			return "Error";
		case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR_KHR:
			return "Deprecated behavior";
		case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR_KHR:
			return "Undefined behavior";
		case GL_DEBUG_TYPE_PORTABILITY_KHR:
			return "Portability";
		default:
			return "";
	}
}

// Notification severity has no case and comes out empty.
static const char *_debug_severity_name(GLenum p_severity) {
	switch (p_severity) {
		case GL_DEBUG_SEVERITY_HIGH_KHR:
			return "High";
		case GL_DEBUG_SEVERITY_MEDIUM_KHR:
			return "Medium";
		case GL_DEBUG_SEVERITY_LOW_KHR:
			return "Low";
		default:
			return "";
	}
}

// Needs no GL context, as it only joins strings. An API error with ID 5 and high severity starts
// "GL ERROR: Source: OpenGL", then gives Type: Error, ID: 5, Severity: High and the message,
// parted by tabs.
String RasterizerGLES2::gl_debug_text(GLenum p_source, GLenum p_type, GLuint p_id, GLenum p_severity, const char *p_message) {
	return String("GL ERROR: Source: ") + _debug_source_name(p_source) + "\tType: " + _debug_type_name(p_type) + "\tID: " + itos(p_id) + "\tSeverity: " + _debug_severity_name(p_severity) + "\tMessage: " + String(p_message);
}

// The driver calls this through a plain C pointer, hence a static method with the GL calling
// convention. The message is read up to its terminating null, so p_length is not needed, and
// p_user_param is the null given in initialize.
void GL_APIENTRY RasterizerGLES2::_gl_debug_print(GLenum p_source, GLenum p_type, GLuint p_id, GLenum p_severity, GLsizei p_length, const GLchar *p_message, const void *p_user_param) {
	// Performance hints and uncategorized messages are not errors and would swamp the log.
	if (p_type == GL_DEBUG_TYPE_PERFORMANCE_KHR || p_type == GL_DEBUG_TYPE_OTHER_KHR) {
		return;
	}
	REPORT_ERROR(gl_debug_text(p_source, p_type, p_id, p_severity, p_message));
}

// Needs a current GL context. The storage goes first because the scene reads storage->config while
// it initializes. The program cache goes before both renderers, so that it is already registered
// when they set up their shader programs.
void RasterizerGLES2::initialize() {
	print_verbose("Using GLES2 video driver");

	if (OS::get_singleton()->is_stdout_verbose()) {
		// Drivers export the entry point under the core name or with the KHR suffix. If neither is
		// found, debugging stays off and start-up continues.
		PFNGLDEBUGMESSAGECALLBACKKHRPROC callback = (PFNGLDEBUGMESSAGECALLBACKKHRPROC)gl_extension_function("glDebugMessageCallback");
		if (!callback) {
			callback = (PFNGLDEBUGMESSAGECALLBACKKHRPROC)gl_extension_function("glDebugMessageCallbackKHR");
		}
		if (callback) {
			print_line("tandu: ENABLING GL DEBUG");
			// Synchronous output makes the driver report from inside the GL call at fault, on the
			// same thread, so a breakpoint in the callback shows the caller. It is switched on
			// before the callback is installed, so the first message already arrives that way.
			glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
			callback(_gl_debug_print, nullptr);
			glEnable(GL_DEBUG_OUTPUT_KHR);
		}
	}

	// glGetString returns null on failure, which the next line replaces with an empty name.
	const char *renderer = (const char *)glGetString(GL_RENDERER);
	print_line(String("OpenGL ES 2.0 Renderer: ") + String(renderer ? renderer : ""));

	storage->initialize();
	_setup_program_binaries();
	canvas->initialize();
	scene->initialize();
}

// A relative cache path or a failed setup leaves program_binaries null. The shaders are then told
// of no cache, and the destructor has nothing to unregister.
void RasterizerGLES2::_setup_program_binaries() {
	// In the user's cache folder, shared by every project (a key names all a
	// program is made of), not in user://, which holds only what the game
	// itself writes there.
	const OS *os = OS::get_singleton();
	const String cache_dir = os->get_cache_path();
	if (!cache_dir.is_abs_path()) {
		return;
	}
	program_binaries = memnew(ProgramBinaryCacheGLES2);
	if (!program_binaries->setup(cache_dir.plus_file(os->get_tandu_dir_name()).plus_file(ProgramBinaryCacheGLES2::FOLDER_NAME), (const char *)glGetString(GL_EXTENSIONS))) {
		memdelete(program_binaries);
		program_binaries = nullptr;
		return;
	}
	// Registered only after setup has succeeded, so the shaders are not handed a cache that cannot
	// work.
	ShaderGLES2::set_program_binaries(program_binaries);
}

void RasterizerGLES2::begin_frame(double p_frame_step) {
	time_total += p_frame_step;
	// A zero step leaves the clock where it is but still reports a delta of 0.001, which keeps
	// code that divides by the delta from dividing by zero.
	const double delta = p_frame_step == 0 ? 0.001 : p_frame_step;

	storage->frame.time[0] = time_total;
	// The same clock wrapped at an hour, a quarter of an hour and a minute. At 3725.5 seconds the
	// four entries are 3725.5, 125.5, 125.5 and 5.5.
	storage->frame.time[1] = std::fmod(time_total, 3600.0);
	storage->frame.time[2] = std::fmod(time_total, 900.0);
	storage->frame.time[3] = std::fmod(time_total, 60.0);
	storage->frame.count++;
	storage->frame.delta = delta;

	// Runs before the counters are closed below, so anything it adds to them is booked to the
	// frame that just ended.
	storage->update_dirty_resources();

	for (int i = 0; i < RasterizerStorageGLES2::INFO_COUNTER_MAX; i++) {
		storage->info.last_frame_counts[i] = storage->info.counts[i];
		storage->info.counts[i] = 0;
	}

	scene->iteration();
}

// A valid RID starts drawing into that target; an invalid one ends it, carries out a clear still
// waiting and returns to the window. An RID that is valid but unknown to the storage is reported
// and leaves the current target as it was.
void RasterizerGLES2::set_current_render_target(RID p_render_target) {
	if (p_render_target.is_valid()) {
		RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_get(p_render_target);
		FAIL_IF(!rt);
		storage->frame.current_rt = rt;
		// A clear request belongs to the target that was current when it was made, so
		// clear_render_target has to be called after this method.
		storage->frame.clear_request = false;
		storage->render_target_begin_draw(rt);
		const Vector2i size = RasterizerStorageGLES2::render_target_draw_size(rt);
		glViewport(0, 0, size.x, size.y);
		return;
	}

	RasterizerStorageGLES2::RenderTarget *current = storage->frame.current_rt;
	// A target drawn on screen clears the window, its framebuffer.
	if (current && storage->frame.clear_request && (current->fbo || current->on_screen)) {
		// A request still standing at this point is carried out now, so that a target nothing was
		// drawn into gets its colour too.
		const Color &c = storage->frame.clear_request_color;
		glBindFramebuffer(GL_FRAMEBUFFER, current->fbo.get());
		glClearColor(c.r, c.g, c.b, c.a);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	if (current && current->on_screen) {
		// Blending left its alphas in the window; the blit of an opaque
		// target would have shown it opaque.
		glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
		glDisable(GL_SCISSOR_TEST);
		// glClear obeys the scissor and the colour mask: with the scissor off and only alpha
		// writable, the whole window's alpha becomes 1 and its colours stay. The mask must be
		// opened again afterwards, or later draws would write alpha alone.
		glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
		glClearColor(0.0, 0.0, 0.0, 1.0);
		glClear(GL_COLOR_BUFFER_BIT);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}

	// Both methods that copy a target to the window refuse to run until this is null.
	storage->frame.current_rt = nullptr;
	storage->frame.clear_request = false;
	const Vector2i window = window_viewport_size();
	glViewport(0, 0, window.x, window.y);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

// For returning to the current target after another framebuffer was bound in the middle of
// drawing. Unlike set_current_render_target, it neither begins the target's drawing again nor
// touches a waiting clear.
void RasterizerGLES2::restore_render_target() {
	FAIL_IF(storage->frame.current_rt == NULL);
	RasterizerStorageGLES2::RenderTarget *rt = storage->frame.current_rt;
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo.get());
	const Vector2i size = RasterizerStorageGLES2::render_target_draw_size(rt);
	glViewport(0, 0, size.x, size.y);
}

// Only notes the colour. Without a current target the request is refused.
void RasterizerGLES2::clear_render_target(const Color &p_color) {
	FAIL_IF(!storage->frame.current_rt);
	storage->frame.clear_request = true;
	storage->frame.clear_request_color = p_color;
}

void RasterizerGLES2::blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) {
	FAIL_IF(storage->frame.current_rt);
	RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_get(p_render_target);
	FAIL_IF(!rt);

	// Conditionals and the custom shader choose which program gets bound, so they are set before
	// bind_begin_program.
	canvas->canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, true);
	canvas->canvas_program.set_custom_shader(0);
	canvas->canvas_begin();
	canvas->bind_begin_program();

	// The target's pixels replace the window's instead of being mixed in by their alpha.
	glDisable(GL_BLEND);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
	glBindTexture(GL_TEXTURE_2D, rt->color.get());

	// The source height of -1 flips the image vertically; the boot image, uploaded from an Image,
	// uses +1.
	canvas->draw_generic_textured_rect(p_screen_rect, Rect2(0, 0, 1, -1));

	glBindTexture(GL_TEXTURE_2D, 0);
	canvas->canvas_end();
}

void RasterizerGLES2::output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) {
	FAIL_IF(storage->frame.current_rt);
	RasterizerStorageGLES2::RenderTarget *rt = storage->render_target_get(p_render_target);
	FAIL_IF(!rt);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
	glDisable(GL_BLEND);
	// The distortion pass gets its texture on unit 0, unlike the plain blit, which uses the last
	// unit.
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, rt->color.get());
	canvas->draw_lens_distortion_rect(p_screen_rect, p_k1, p_k2, p_eye_center, p_oversample);
	glBindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerGLES2::end_frame(bool p_swap_buffers) {
	// A layered window can show what lies behind it through its alpha. While per-pixel
	// transparency is off, the alpha is therefore filled with 1 before presenting, leaving the
	// colours alone.
	if (OS::get_singleton()->is_layered_allowed() && !OS::get_singleton()->get_window_per_pixel_transparency_enabled()) {
		// The presented alpha stays opaque.
		glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
		glClearColor(0.0, 0.0, 0.0, 1.0);
		glClear(GL_COLOR_BUFFER_BIT);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}

	if (p_swap_buffers) {
		_capture_frame();
		OS::get_singleton()->swap_buffers();
		// Presenting an offscreen surface sends nothing on: a software
		// driver's queue then gathers frame after frame until some later
		// write or read has to wait for all of them at once (seconds).
		glFlush();
	} else {
		// Without a swap nothing is presented, but the call blocks until the GL has completed all
		// the work issued so far.
		glFinish();
	}
}

// A test aid: with FRAME_CAPTURE_VARIABLE naming a PNG file, every presented
// frame is written there before the swap (the back buffer is undefined
// after it), so the last frame of a run is what the file holds. The name is
// the user's own; the engine reads nothing from it.
void RasterizerGLES2::_capture_frame() {
	OS *os = OS::get_singleton();
	if (!os->has_environment(FRAME_CAPTURE_VARIABLE)) {
		return;
	}
	const String path = os->get_environment(FRAME_CAPTURE_VARIABLE);
	const Vector2i size = window_viewport_size();
	FAIL_IF(path.empty() || size.x <= 0 || size.y <= 0);

	PoolVector<uint8_t> data;
	FAIL_IF(data.resize(size.x * size.y * 4) != OK);
	{
		// The enclosing block ends the write access before the data is handed to the Image.
		PoolVector<uint8_t>::Write w = data.write();
		glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
		// A row of RGBA bytes is a multiple of 4 long, so this alignment adds no padding and the
		// stride is exactly width * 4.
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, w.ptr());
		// GL rows run bottom-up.
		const int stride = size.x * 4;
		Vector<uint8_t> row;
		FAIL_IF(row.resize(stride) != OK);
		// Swaps rows from both ends inwards. With 5 rows, 0 trades with 4 and 1 with 3, and the
		// middle row stays.
		for (int y = 0; y < size.y / 2; y++) {
			uint8_t *a = w.ptr() + y * stride;
			uint8_t *b = w.ptr() + (size.y - 1 - y) * stride;
			memcpy(row.ptrw(), a, stride);
			memcpy(a, b, stride);
			memcpy(b, row.ptr(), stride);
		}
	}
	Ref<Image> image = memnew(Image(size.x, size.y, false, Image::FORMAT_RGBA8, data));
	const Error err = image->save_png(path);
	FAIL_IF(err != OK);
}

void RasterizerGLES2::finalize() {
}

bool RasterizerGLES2::is_low_end() const {
	return true;
}

// Links the three parts by raw pointers that own nothing; only the destructor deletes them. The
// two program pointers lead into members of the canvas and the scene.
RasterizerGLES2::RasterizerGLES2() {
	storage = memnew(RasterizerStorageGLES2);
	canvas = memnew(RasterizerCanvasGLES2);
	scene = memnew(RasterizerSceneGLES2);
	canvas->storage = storage;
	canvas->scene_render = scene;
	scene->storage = storage;
	storage->canvas = canvas;
	storage->scene = scene;
	storage->canvas_program = &canvas->canvas_program;
	storage->scene_program = &scene->state.scene_shader;
	storage->canvas_target_turned_upright = [](RasterizerCanvasGLES2 *p_canvas) { p_canvas->target_turned_upright(); };
	time_total = 0;
}

RasterizerGLES2::~RasterizerGLES2() {
	// The 3D renderer's records read the storage as they go, and the
	// storage's shaders point into the renderers' programs: the records
	// first, then the storage, then the renderers.
	scene->release_records();
	memdelete(storage);
	memdelete(canvas);
	memdelete(scene);
	// The cache goes last, so it is still there while the parts are destroyed, and it is
	// unregistered first so that the shaders are not left with a dangling pointer.
	if (program_binaries) {
		ShaderGLES2::set_program_binaries(nullptr);
		memdelete(program_binaries);
	}
}
