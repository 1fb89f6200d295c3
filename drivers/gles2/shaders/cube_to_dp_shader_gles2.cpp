/*
 * Draws a full-screen quad that converts cube map depth into paraboloid depth, writing the depth
 * buffer and no colour; z_flip selects the half.
 */
#include "drivers/gles2/shaders/cube_to_dp_shader_gles2.h"

static const char *cube_to_dp_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision mediump float;
precision mediump int;
#endif

attribute highp vec4 vertex_attrib; // attrib:0
attribute vec2 uv_in; // attrib:4

varying vec2 uv_interp;

void main() {
	// The full-screen quad comes in clip space.
	uv_interp = uv_in;
	gl_Position = vertex_attrib;
}
)";

// Cube depth is first made linear: a stored 0 gives z_near and 1 gives z_far. That value is
// measured along the face axis, so dividing by the cosine to the axis turns it into true distance:
// halfway between two axes the cosine is 0.707 and the factor about 1.414. The bias is added
// before the division by z_far, so it is in distance units. OpenGL ES needs GL_EXT_frag_depth to
// write depth here.
static const char *cube_to_dp_fragment = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#define FRAG_DEPTH gl_FragDepth
#else
#extension GL_EXT_frag_depth : enable
precision mediump float;
precision mediump int;
#define FRAG_DEPTH gl_FragDepthEXT
#endif

uniform highp samplerCube source_cube; // texunit:0

uniform bool z_flip;
uniform highp float z_far;
uniform highp float z_near;
uniform highp float bias;

varying vec2 uv_interp;

void main() {
	// The paraboloid direction of this texel; half 0 looks down -Z.
	highp vec3 normal = vec3(uv_interp * 2.0 - 1.0, 0.0);
	normal.z = 0.5 - 0.5 * ((normal.x * normal.x) + (normal.y * normal.y));
	normal = normalize(normal);
	if (!z_flip) {
		normal.z = -normal.z;
	}

	highp float depth = textureCube(source_cube, normal).r;

	// The face's depth runs along its own axis: the dominant one.
	highp vec3 unorm = abs(normal);
	if ((unorm.x >= unorm.y) && (unorm.x >= unorm.z)) {
		unorm = normal.x >= 0.0 ? vec3(1.0, 0.0, 0.0) : vec3(-1.0, 0.0, 0.0);
	} else if ((unorm.y > unorm.x) && (unorm.y >= unorm.z)) {
		unorm = normal.y >= 0.0 ? vec3(0.0, 1.0, 0.0) : vec3(0.0, -1.0, 0.0);
	} else if ((unorm.z > unorm.x) && (unorm.z > unorm.y)) {
		unorm = normal.z >= 0.0 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 0.0, -1.0);
	} else {
		unorm = vec3(1.0, 0.0, 0.0);
	}
	highp float depth_fix = 1.0 / dot(normal, unorm);

	depth = 2.0 * depth - 1.0;
	highp float linear_depth = 2.0 * z_near * z_far / (z_far + z_near - depth * (z_far - z_near));
	FRAG_DEPTH = (linear_depth * depth_fix + bias) / z_far;
}
)";

void CubeToDpShaderGLES2::init() {
	static const char *conditional_defines[] = {
		"#define USE_GLES_OVER_GL\n",
	};
	static const char *uniform_names[] = {
		"z_flip",
		"z_far",
		"z_near",
		"bias",
	};
	static const AttributePair attribute_pairs[] = {
		{ "vertex_attrib", 0 },
		{ "uv_in", 4 },
	};
	static const TexUnitPair texunit_pairs[] = {
		{ "source_cube", 0 },
	};

	// The literal counts must match the four tables, as the pointers carry no lengths.
	setup(conditional_defines, 1, uniform_names, 4, attribute_pairs, 2, texunit_pairs, 1, cube_to_dp_vertex, cube_to_dp_fragment, 2, 26);
}
