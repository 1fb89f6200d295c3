/*
 * Draws occluder geometry through world, light and projection matrices and writes its depth as a
 * colour, which the canvas light pass later compares against.
 */
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"

static const char *canvas_shadow_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision highp float;
precision highp int;
#endif

attribute highp vec3 vertex; // attrib:0

uniform highp mat4 projection_matrix;
uniform highp mat4 light_matrix;
uniform highp mat4 world_matrix;
uniform highp float distance_norm;

varying highp vec4 position_interp;

void main() {
	gl_Position = projection_matrix * (light_matrix * (world_matrix * vec4(vertex, 1.0)));
	position_interp = gl_Position;
}
)";

// The division by w is done per fragment, since z / w can't be interpolated from the corners
// directly. When packing, each channel gives up the part its finer neighbour holds, so the
// weighted sum in the canvas shader's shadow_depth cancels back to the depth. Its weights and this
// channel order must stay matched.
static const char *canvas_shadow_fragment = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

varying highp vec4 position_interp;

void main() {
	highp float depth = ((position_interp.z / position_interp.w) + 1.0) * 0.5;
#ifdef USE_RGBA_SHADOWS
	highp vec4 comp = fract(depth * vec4(256.0 * 256.0 * 256.0, 256.0 * 256.0, 256.0, 1.0));
	comp -= comp.xxyz * vec4(0.0, 1.0 / 256.0, 1.0 / 256.0, 1.0 / 256.0);
	gl_FragColor = comp;
#else
	gl_FragColor = vec4(depth);
#endif
}
)";

void CanvasShadowShaderGLES2::init() {
	static const char *conditional_defines[] = {
		"#define USE_GLES_OVER_GL\n",
		"#define USE_RGBA_SHADOWS\n",
	};
	static const char *uniform_names[] = {
		"projection_matrix",
		"light_matrix",
		"world_matrix",
		"distance_norm",
	};
	static const AttributePair attribute_pairs[] = {
		{ "vertex", 0 },
	};

	// Nothing is sampled here, hence the null table with count 0.
	setup(conditional_defines, 2, uniform_names, 4, attribute_pairs, 1, nullptr, 0, canvas_shadow_vertex, canvas_shadow_fragment, 2, 30);
}
