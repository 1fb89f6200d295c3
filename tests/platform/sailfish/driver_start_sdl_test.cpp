// The driver's start-up on a thread of its own and on the caller: both hand
// over a window of the display's size and a working GLES2 context, once; the
// worker's context is current on no thread until the caller takes it.

#include "platform/sailfish/driver_start_sdl.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Keeps the context another test made current on this thread, and gives it
// back.
struct CurrentContextKeeper {
	SDL_Window *window = SDL_GL_GetCurrentWindow();
	SDL_GLContext context = SDL_GL_GetCurrentContext();
	~CurrentContextKeeper() {
		SDL_GL_MakeCurrent(window, context);
	}
};

// Keeps the GL driver SDL loaded mapped for the rest of the process, as a
// game's run keeps it: each case's last window would otherwise unload it, and
// the driver keeps some of what it allocated past its unload, where the leak
// checker can no longer tell whose memory it is (its suppression names the
// driver's file).
void keep_gl_driver_mapped() {
	dl_iterate_phdr(
			[](struct dl_phdr_info *p_info, size_t, void *) {
				const char *name = p_info->dlpi_name;
				if (name && strstr(name, "_dri.so")) {
					dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
				}
				return 0;
			},
			nullptr);
}

void free_outcome(const DriverStartSDL::Outcome &p_made) {
	if (p_made.gl_context) {
		SDL_GL_DeleteContext(p_made.gl_context);
	}
	if (p_made.window) {
		SDL_DestroyWindow(p_made.window);
	}
}

TEST(DriverStartSDLTest, WindowAndContextComeFromTheWorkerOrTheCaller) {
	struct Case {
		const char *name;
		bool serial;
		bool prepared; // the worker made ahead, parked
		bool begun;
		bool on_caller; // where the steps run
	};
	const Case cases[] = {
		{ "worker", false, false, true, false },
		{ "prepared worker", false, true, true, false },
		// Parked and never set going: finish ends it and does the steps itself.
		{ "prepared, never begun", false, true, false, true },
		{ "caller", true, false, true, true },
		{ "caller, prepare refused", true, true, true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CurrentContextKeeper keeper;
		if (c.serial) {
			setenv(DriverStartSDL::SERIAL_VARIABLE, "1", 1);
		}
		DriverStartSDL start;
		if (c.prepared) {
			start.prepare();
			// Parked: not under way.
			EXPECT_FALSE(start.is_pending());
		}
		if (c.begun) {
			start.begin();
		}
		unsetenv(DriverStartSDL::SERIAL_VARIABLE);
		EXPECT_EQ(start.is_pending(), !c.on_caller);
		const DriverStartSDL::Outcome &made = start.finish();
		EXPECT_FALSE(start.is_pending());
		// Asked again, the same window and context.
		const SDL_Window *window = made.window;
		EXPECT_EQ(&start.finish(), &made);
		EXPECT_EQ(made.window, window);

		ASSERT_TRUE(made.video_started);
		EXPECT_GT(made.mode.w, 0);
		EXPECT_GT(made.mode.h, 0);
		ASSERT_NE(made.window, nullptr);
		ASSERT_NE(made.gl_context, nullptr);
		keep_gl_driver_mapped();
		int w = 0;
		int h = 0;
		SDL_GetWindowSize(made.window, &w, &h);
		EXPECT_EQ(w, made.mode.w);
		EXPECT_EQ(h, made.mode.h);
		if (made.context_refused_once) {
			EXPECT_GT(strlen(made.first_refusal), 0u);
		}
		// Made current by its creation on the caller; released by the worker.
		EXPECT_EQ(SDL_GL_GetCurrentContext() == made.gl_context, c.on_caller);

		ASSERT_EQ(SDL_GL_MakeCurrent(made.window, made.gl_context), 0) << SDL_GetError();
		const char *version = (const char *)glGetString(GL_VERSION);
		ASSERT_NE(version, nullptr);
		// At least the 2.0 asked for.
		EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
		glClearColor(0, 1, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		unsigned char pixel[4] = {};
		glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		EXPECT_EQ(pixel[1], 255);
		EXPECT_EQ(pixel[0], 0);

		SDL_GL_MakeCurrent(made.window, nullptr);
		free_outcome(made);
	}
}

} // namespace
