#include "support/gl_test_context.h"

#include "drivers/gles2/gl_owners.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL2/SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace tandu_test {

namespace {

// Golden tolerance: per channel, and the share of pixels allowed beyond it.
const int GOLDEN_CHANNEL_TOLERANCE = 2;
const double GOLDEN_PIXEL_SHARE = 0.001;

struct Context {
	bool tried = false;
	bool ok = false;
	std::string error;
	SDL_Window *window = nullptr;
	SDL_GLContext gl = nullptr;
	std::mutex errors_mutex;
	std::vector<std::string> errors;
};

Context &context() {
	static Context c;
	return c;
}

void GL_APIENTRY debug_callback(GLenum p_source, GLenum p_type, GLuint p_id, GLenum p_severity, GLsizei p_length, const GLchar *p_message, const void *p_user) {
	if (p_type != GL_DEBUG_TYPE_ERROR_KHR) {
		return;
	}
	std::lock_guard<std::mutex> lock(context().errors_mutex);
	context().errors.push_back(p_message);
}

void make_dirs(const std::string &p_path) {
	for (size_t i = 1; i < p_path.size(); i++) {
		if (p_path[i] == '/') {
			mkdir(p_path.substr(0, i).c_str(), 0755);
		}
	}
}

bool read_png(const std::string &p_path, Pixels &r_pixels) {
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, p_path.c_str())) {
		return false;
	}
	image.format = PNG_FORMAT_RGBA;
	r_pixels.width = image.width;
	r_pixels.height = image.height;
	r_pixels.rgba.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, r_pixels.rgba.data(), 0, nullptr)) {
		png_image_free(&image);
		return false;
	}
	return true;
}

bool write_png(const std::string &p_path, const Pixels &p_pixels) {
	make_dirs(p_path);
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = p_pixels.width;
	image.height = p_pixels.height;
	image.format = PNG_FORMAT_RGBA;
	return png_image_write_to_file(&image, p_path.c_str(), 0, p_pixels.rgba.data(), 0, nullptr) != 0;
}

} // namespace

bool GLTestContext::ensure(std::string *r_error) {
	Context &c = context();
	if (!c.tried) {
		c.tried = true;
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			c.error = std::string("SDL_Init: ") + SDL_GetError();
		} else {
			SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
			SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
			SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
			SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
			SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 8);
			SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
			c.window = SDL_CreateWindow("tandu test", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			if (!c.window) {
				c.error = std::string("SDL_CreateWindow: ") + SDL_GetError();
			} else {
				c.gl = SDL_GL_CreateContext(c.window);
				if (!c.gl) {
					c.error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
				}
			}
		}
		if (c.gl) {
			SDL_GL_MakeCurrent(c.window, c.gl);
			PFNGLDEBUGMESSAGECALLBACKKHRPROC callback = (PFNGLDEBUGMESSAGECALLBACKKHRPROC)eglGetProcAddress("glDebugMessageCallbackKHR");
			if (!callback) {
				c.error = "no KHR_debug callback";
			} else {
				callback(debug_callback, nullptr);
				glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
				glEnable(GL_DEBUG_OUTPUT_KHR);
				c.ok = true;
			}
		}
	}
	if (r_error) {
		*r_error = c.error;
	}
	return c.ok;
}

void GLTestContext::swap_buffers() {
	if (context().window) {
		SDL_GL_SwapWindow(context().window);
	}
}

std::vector<std::string> GLTestContext::take_errors() {
	std::lock_guard<std::mutex> lock(context().errors_mutex);
	std::vector<std::string> errors;
	errors.swap(context().errors);
	return errors;
}

Pixels GLTestContext::read_pixels(int p_x, int p_y, int p_width, int p_height) {
	Pixels pixels;
	pixels.width = p_width;
	pixels.height = p_height;
	pixels.rgba.resize(size_t(p_width) * p_height * 4);
	std::vector<uint8_t> rows(pixels.rgba.size());
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glReadPixels(p_x, p_y, p_width, p_height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
	const size_t row_bytes = size_t(p_width) * 4;
	for (int y = 0; y < p_height; y++) {
		memcpy(&pixels.rgba[y * row_bytes], &rows[(p_height - 1 - y) * row_bytes], row_bytes);
	}
	return pixels;
}

bool GLObjectCounts::operator==(const GLObjectCounts &p_other) const {
	return textures == p_other.textures && buffers == p_other.buffers && framebuffers == p_other.framebuffers && renderbuffers == p_other.renderbuffers && shaders == p_other.shaders && programs == p_other.programs;
}

std::ostream &operator<<(std::ostream &p_out, const GLObjectCounts &p_counts) {
	return p_out << "{ textures " << p_counts.textures << ", buffers " << p_counts.buffers << ", framebuffers " << p_counts.framebuffers << ", renderbuffers " << p_counts.renderbuffers << ", shaders " << p_counts.shaders << ", programs " << p_counts.programs << " }";
}

namespace {

// A name of one kind as the driver would hand out next, released again
// before it is returned.
template <class Owner>
GLuint fresh_name() {
	Owner owner;
	return owner.make();
}

} // namespace

GLObjectCounts GLTestContext::count_objects() {
	// Names far beyond what one test binary keeps alive at once; a fresh
	// name raises the bound where the driver counts upwards.
	const GLuint NAMES_ASKED_MIN = 65536;
	const GLuint probes[5] = { fresh_name<GLTexture>(), fresh_name<GLBuffer>(), fresh_name<GLFramebuffer>(), fresh_name<GLRenderbuffer>(), fresh_name<GLProgram>() };
	GLuint last = NAMES_ASKED_MIN;
	for (GLuint probe : probes) {
		last = std::max(last, probe * 2);
	}
	GLObjectCounts counts;
	for (GLuint name = 1; name <= last; name++) {
		counts.textures += glIsTexture(name) ? 1 : 0;
		counts.buffers += glIsBuffer(name) ? 1 : 0;
		counts.framebuffers += glIsFramebuffer(name) ? 1 : 0;
		counts.renderbuffers += glIsRenderbuffer(name) ? 1 : 0;
		counts.shaders += glIsShader(name) ? 1 : 0;
		counts.programs += glIsProgram(name) ? 1 : 0;
	}
	return counts;
}

void GLTest::SetUp() {
	std::string error;
	if (!GLTestContext::ensure(&error)) {
		GTEST_SKIP() << "no GL ES 2 context: " << error;
	}
	os().set_screen_orientation(OS::SCREEN_ORIENTATION_PORTRAIT);
	GLTestContext::take_errors();
}

void GLTest::TearDown() {
	for (const std::string &error : GLTestContext::take_errors()) {
		ADD_FAILURE() << "GL error: " << error;
	}
}

bool read_png_file(const std::string &p_path, Pixels &r_pixels) {
	return read_png(p_path, r_pixels);
}

::testing::AssertionResult matches_golden(const std::string &p_area, const std::string &p_case, const Pixels &p_pixels) {
	const std::string dir = std::string(TANDU_GOLDEN_DIR) + "/" + p_area;
	const std::string path = dir + "/" + p_case + ".png";

	const char *update = getenv("TANDU_UPDATE_GOLDENS");
	if (update && strcmp(update, "1") == 0) {
		if (!write_png(path, p_pixels)) {
			return ::testing::AssertionFailure() << "cannot write " << path;
		}
		// Images captured by another process leave no context here.
		const char *name = (const char *)glGetString(GL_RENDERER);
		const char *version = (const char *)glGetString(GL_VERSION);
		if (name && version) {
			std::ofstream renderer(dir + "/RENDERER.txt");
			renderer << "GL_RENDERER: " << name << "\n";
			renderer << "GL_VERSION: " << version << "\n";
		}
		return ::testing::AssertionSuccess();
	}

	Pixels golden;
	if (!read_png(path, golden)) {
		return ::testing::AssertionFailure() << "no golden image " << path << " (TANDU_UPDATE_GOLDENS=1 writes it)";
	}
	if (golden.width != p_pixels.width || golden.height != p_pixels.height) {
		return ::testing::AssertionFailure() << "size " << p_pixels.width << "x" << p_pixels.height << ", golden " << golden.width << "x" << golden.height;
	}

	Pixels diff = p_pixels;
	size_t beyond = 0;
	int worst = 0;
	const size_t count = size_t(golden.width) * golden.height;
	for (size_t i = 0; i < count; i++) {
		int pixel_worst = 0;
		for (int c = 0; c < 4; c++) {
			pixel_worst = std::max(pixel_worst, std::abs(int(golden.rgba[i * 4 + c]) - int(p_pixels.rgba[i * 4 + c])));
		}
		worst = std::max(worst, pixel_worst);
		if (pixel_worst > GOLDEN_CHANNEL_TOLERANCE) {
			beyond++;
		}
		const uint8_t shade = pixel_worst > GOLDEN_CHANNEL_TOLERANCE ? 255 : 0;
		diff.rgba[i * 4 + 0] = shade;
		diff.rgba[i * 4 + 1] = 0;
		diff.rgba[i * 4 + 2] = 0;
		diff.rgba[i * 4 + 3] = 255;
	}

	if (double(beyond) <= GOLDEN_PIXEL_SHARE * double(count)) {
		return ::testing::AssertionSuccess();
	}

	const std::string out = std::string(TANDU_GOLDEN_FAILURE_DIR) + "/" + p_area + "/" + p_case;
	write_png(out + ".png", p_pixels);
	write_png(out + ".diff.png", diff);
	return ::testing::AssertionFailure() << beyond << " of " << count << " pixels differ by more than " << GOLDEN_CHANNEL_TOLERANCE << " (worst " << worst << "); image and difference in " << out << "*.png";
}

} // namespace tandu_test
