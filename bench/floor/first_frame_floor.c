/*
 * The floor that the engine's start-up and frame are measured against: a
 * bare SDL program with an OpenGL ES 2.0 context on the same driver, with the
 * window the engine opens (full screen at the display's size).
 *
 * Without arguments it opens its window, clears, presents one frame and ends.
 * With --serve it runs one frame (events pumped, cleared, presented and
 * finished) for each byte read from standard input and answers each with the
 * frame's time in nanoseconds, as 8 bytes, until its input ends. The frame
 * is finished (glFinish) before it is answered: under SDL's offscreen driver
 * a swap returns before the software rasteriser has drawn it.
 *
 * With --draw its one frame also shows a 160x160 image through a textured
 * quad program, as the engine's boot image is shown: the floor of a program
 * that draws anything at all, which pays the driver's one-time costs (the
 * shader compiler's tables, the JIT, the rasterizer's threads) that a clear
 * alone never pays.
 */
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <stdint.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static uint64_t now_nsec(void) {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

#define DRAWN_IMAGE_SIZE 160

static void draw_image(void) {
	static const char *vertex =
			"attribute vec2 corner;\n"
			"varying vec2 uv;\n"
			"void main() { uv = corner; gl_Position = vec4(corner * 0.5 - 0.25, 0.0, 1.0); }\n";
	static const char *fragment =
			"precision mediump float;\n"
			"uniform sampler2D image;\n"
			"varying vec2 uv;\n"
			"void main() { gl_FragColor = texture2D(image, uv); }\n";
	static const float corners[8] = { 0, 0, 1, 0, 0, 1, 1, 1 };
	static unsigned char texels[DRAWN_IMAGE_SIZE * DRAWN_IMAGE_SIZE * 4];
	for (int i = 0; i < DRAWN_IMAGE_SIZE * DRAWN_IMAGE_SIZE * 4; i++) {
		texels[i] = (unsigned char)(i * 7);
	}
	GLuint stages[2] = { glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER) };
	glShaderSource(stages[0], 1, &vertex, NULL);
	glShaderSource(stages[1], 1, &fragment, NULL);
	GLuint program = glCreateProgram();
	for (int i = 0; i < 2; i++) {
		glCompileShader(stages[i]);
		glAttachShader(program, stages[i]);
	}
	glBindAttribLocation(program, 0, "corner");
	glLinkProgram(program);
	glUseProgram(program);
	GLuint texture;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, DRAWN_IMAGE_SIZE, DRAWN_IMAGE_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
	glUniform1i(glGetUniformLocation(program, "image"), 0);
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
	glEnableVertexAttribArray(0);
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

static void frame(SDL_Window *window) {
	SDL_Event event;
	while (SDL_PollEvent(&event)) {
	}
	glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	SDL_GL_SwapWindow(window);
	glFinish();
}

int main(int argc, char **argv) {
	const int serve = argc > 1 && strcmp(argv[1], "--serve") == 0;
	const int draw = argc > 1 && strcmp(argv[1], "--draw") == 0;
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		return 1;
	}
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);

	SDL_DisplayMode mode;
	if (SDL_GetCurrentDisplayMode(0, &mode) != 0) {
		return 1;
	}
	SDL_Window *window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, mode.w, mode.h, SDL_WINDOW_FULLSCREEN | SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	if (!window) {
		return 1;
	}
	SDL_GLContext context = SDL_GL_CreateContext(window);
	if (!context) {
		return 1;
	}
	SDL_GL_SetSwapInterval(0);

	if (draw) {
		SDL_Event event;
		while (SDL_PollEvent(&event)) {
		}
		glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		draw_image();
		SDL_GL_SwapWindow(window);
	} else if (!serve) {
		frame(window);
	} else {
		char request;
		while (read(STDIN_FILENO, &request, 1) == 1) {
			const uint64_t begin = now_nsec();
			frame(window);
			const uint64_t elapsed = now_nsec() - begin;
			if (write(STDOUT_FILENO, &elapsed, sizeof(elapsed)) != (ssize_t)sizeof(elapsed)) {
				break;
			}
		}
	}

	SDL_GL_DeleteContext(context);
	SDL_DestroyWindow(window);
	SDL_Quit();
	return 0;
}
