/*
 * Preloaded into the benchmarks' programs (the engine, the floor and the
 * peers alike) to time their frames: every SDL_GL_SwapWindow the program makes
 * is passed on to SDL, the frame is then finished (glFinish, through SDL's
 * own look-up of the current context's functions), and the moment
 * (CLOCK_MONOTONIC, in nanoseconds, as 8 bytes) is written to the descriptor
 * named by TANDU_BENCH_PRESENT_FD. Under SDL's offscreen driver a swap
 * returns before the software rasteriser has drawn the frame, so a stamp taken
 * then times the submission, not the frame. The program's own code is not
 * changed, so every kind of program is timed the same way at the same point.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef void (*swap_function)(SDL_Window *);
typedef void *(*proc_address_function)(const char *);
typedef void (*finish_function)(void);

static int stamp_fd = -1;
static swap_function real_swap;
static finish_function gl_finish;

__attribute__((constructor)) static void present_stamp_start(void) {
	const char *fd = getenv("TANDU_BENCH_PRESENT_FD");
	if (!fd || !*fd) {
		return;
	}
	char *end = NULL;
	const long value = strtol(fd, &end, 10);
	const int valid = *end == '\0' && value >= 0 && fcntl((int)value, F_GETFD) >= 0;
	// A program this one starts inherits the preload, not the pipe: without
	// the name it stamps nothing, even if the number is one of its own files.
	unsetenv("TANDU_BENCH_PRESENT_FD");
	if (!valid) {
		return;
	}
	stamp_fd = (int)value;
	// Only this program reports; anything it starts does not hold the pipe open.
	fcntl(stamp_fd, F_SETFD, FD_CLOEXEC);
}

// Exported whatever the build's default visibility: it must interpose SDL's.
__attribute__((visibility("default"))) void SDL_GL_SwapWindow(SDL_Window *window) {
	if (!real_swap) {
		real_swap = (swap_function)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
		if (!real_swap) {
			abort();
		}
	}
	real_swap(window);
	if (stamp_fd >= 0) {
		if (!gl_finish) {
			const proc_address_function get_proc = (proc_address_function)dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress");
			gl_finish = get_proc ? (finish_function)get_proc("glFinish") : NULL;
			if (!gl_finish) {
				abort(); // An unfinished frame's time would be read as a frame's.
			}
		}
		gl_finish();
		struct timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		const uint64_t stamp = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
		// A pipe takes 8 bytes whole; a full or closed one loses the stamp, which the
		// benchmark reports as a missing frame.
		if (write(stamp_fd, &stamp, sizeof(stamp)) != (ssize_t)sizeof(stamp)) {
			stamp_fd = -1;
		}
	}
}
