/*
 * Builds the shader pair that warps an eye's image about its lens centre. The vertex stage places
 * a quad with scale and offset and passes on coordinates from -1 to 1. The fragment stage pushes
 * each one outwards by its distance from eye_center and samples there, or gives black outside the
 * image.
 */
#include "drivers/gles2/shaders/lens_distorted_shader_gles2.h"

static const char *lens_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision highp float;
precision highp int;
#endif

attribute highp vec2 vertex; // attrib:0

uniform vec2 offset;
uniform vec2 scale;

varying vec2 uv_interp;

void main() {
	uv_interp = vertex.xy * 2.0 - 1.0;
	vec2 v = vertex.xy * scale + offset;
	gl_Position = vec4(v, 0.0, 1.0);
}
)";

// With k1 0.2, k2 0, a centred eye and both upscale and aspect_ratio 1, x 0.5 becomes 0.525 and
// samples at 0.7625, while x 1.0 becomes 1.2 and turns black.
static const char *lens_fragment = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision mediump float;
precision highp int;
#endif

uniform sampler2D source; // texunit:0

uniform vec2 eye_center;
uniform float k1;
uniform float k2;
uniform float upscale;
uniform float aspect_ratio;

varying vec2 uv_interp;

void main() {
	vec2 coords = uv_interp;
	vec2 offset = coords - eye_center;

	// The distortion is radial in a square space.
	offset.y /= aspect_ratio;
	float rr = offset.x * offset.x + offset.y * offset.y;
	float rrrr = rr * rr;
	offset = offset * (1.0 + k1 * rr + k2 * rrrr);
	offset.y *= aspect_ratio;

	coords = (offset + eye_center) / upscale;

	if (coords.x < -1.0 || coords.y < -1.0 || coords.x > 1.0 || coords.y > 1.0) {
		gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
	} else {
		coords = (coords + vec2(1.0)) / vec2(2.0);
		gl_FragColor = texture2D(source, coords);
	}
}
)";

void LensDistortedShaderGLES2::init() {
	static const char *conditional_defines[] = {
		"#define USE_GLES_OVER_GL\n",
	};
	// Same order as the Uniforms enum, whose values get_uniform takes.
	static const char *uniform_names[] = {
		"offset",
		"scale",
		"eye_center",
		"k1",
		"k2",
		"upscale",
		"aspect_ratio",
	};
	static const AttributePair attribute_pairs[] = {
		{ "vertex", 0 },
	};
	static const TexUnitPair texunit_pairs[] = {
		{ "source", 0 },
	};

	setup(conditional_defines, 1, uniform_names, 7, attribute_pairs, 1, texunit_pairs, 1, lens_vertex, lens_fragment, 2, 30);
}
