/*
 * Draws a quad that fetches its colour from a 2D texture, a cube map or a panorama, as the defines
 * choose, and then adjusts alpha and brightness. The vertex stage prepares either a UV or a
 * direction, and the fragment stage has to be built with the same defines to read the matching
 * varying.
 */
#include "drivers/gles2/shaders/copy_shader_gles2.h"

// A copy section is given in 0..1 units and moves position and UV alike. Section (0.5, 0, 0.5, 1)
// takes clip x from -1..1 to 0..1, the right half of the target, and UV x to 0.5..1. Directions
// for cube maps and panoramas are left unscaled.
static const char *copy_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision highp float;
precision highp int;
#endif

attribute highp vec4 vertex_attrib; // attrib:0

#if defined(USE_CUBEMAP) || defined(USE_PANORAMA)
attribute vec3 cube_in; // attrib:4
varying vec3 cube_interp;
#else
attribute vec2 uv_in; // attrib:4
varying vec2 uv_interp;
#endif
attribute vec2 uv2_in; // attrib:5
varying vec2 uv2_interp;

#ifdef USE_COPY_SECTION
uniform highp vec4 copy_section;
#endif

void main() {
#if defined(USE_CUBEMAP) || defined(USE_PANORAMA)
	cube_interp = cube_in;
#elif defined(USE_ASYM_PANO)
	uv_interp = vertex_attrib.xy;
#else
	uv_interp = uv_in;
#endif
	uv2_interp = uv2_in;
	gl_Position = vertex_attrib;

#ifdef USE_COPY_SECTION
#if !defined(USE_CUBEMAP) && !defined(USE_PANORAMA)
	uv_interp = copy_section.xy + uv_interp * copy_section.zw;
#endif
	gl_Position.xy = (copy_section.xy + (gl_Position.xy * 0.5 + 0.5) * copy_section.zw) * 2.0 - 1.0;
#endif
}
)";

// texturePanorama needs a unit vector for acos, and shifts negative angles by a full turn:
// direction (-1, 0, 0) gives -90 degrees, then 270, so it reads at (0.75, 0.5). Custom alpha is
// written after USE_NO_ALPHA and wins if both are set; the multiplier leaves alpha alone.
static const char *copy_fragment = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
#if defined(USE_HIGHP_PRECISION)
precision highp float;
precision highp int;
#else
precision mediump float;
precision mediump int;
#endif
#endif

#define M_PI 3.14159265359

#if defined(USE_CUBEMAP) || defined(USE_PANORAMA)
varying vec3 cube_interp;
#else
varying vec2 uv_interp;
#endif

#ifdef USE_CUBEMAP
uniform samplerCube source_cube; // texunit:0
#else
uniform sampler2D source; // texunit:0
#endif

varying vec2 uv2_interp;

#ifdef USE_MULTIPLIER
uniform float multiplier;
#endif

#if defined(USE_PANORAMA) || defined(USE_ASYM_PANO)
uniform highp mat4 sky_transform;

vec4 texturePanorama(sampler2D pano, vec3 normal) {
	vec2 st = vec2(atan(normal.x, normal.z), acos(normal.y));
	if (st.x < 0.0)
		st.x += M_PI * 2.0;
	st /= vec2(M_PI * 2.0, M_PI);
	return texture2D(pano, st);
}
#endif

#ifdef USE_ASYM_PANO
uniform highp mat4 pano_transform;
uniform highp vec4 asym_proj;
#endif

#ifdef USE_CUSTOM_ALPHA
uniform float custom_alpha;
#endif

void main() {
#ifdef USE_PANORAMA
	vec3 cube_normal = normalize(cube_interp);
	cube_normal.z = -cube_normal.z;
	cube_normal = mat3(sky_transform) * cube_normal;
	cube_normal.z = -cube_normal.z;
	vec4 color = texturePanorama(source, cube_normal);
#elif defined(USE_ASYM_PANO)
	vec3 cube_normal;
	cube_normal.z = -1.0;
	cube_normal.x = (cube_normal.z * (-uv_interp.x - asym_proj.x)) / asym_proj.y;
	cube_normal.y = (cube_normal.z * (-uv_interp.y - asym_proj.z)) / asym_proj.w;
	cube_normal = mat3(sky_transform) * mat3(pano_transform) * cube_normal;
	cube_normal.z = -cube_normal.z;
	vec4 color = texturePanorama(source, normalize(cube_normal.xyz));
#elif defined(USE_CUBEMAP)
	vec4 color = textureCube(source_cube, normalize(cube_interp));
#else
	vec4 color = texture2D(source, uv_interp);
#endif

#ifdef USE_NO_ALPHA
	color.a = 1.0;
#endif
#ifdef USE_CUSTOM_ALPHA
	color.a = custom_alpha;
#endif
#ifdef USE_MULTIPLIER
	color.rgb *= multiplier;
#endif
	gl_FragColor = color;
}
)";

void CopyShaderGLES2::init() {
	static const char *conditional_defines[] = {
		"#define USE_GLES_OVER_GL\n",
		"#define USE_COPY_SECTION\n",
		"#define USE_ASYM_PANO\n",
		"#define USE_CUBEMAP\n",
		"#define USE_MULTIPLIER\n",
		"#define USE_CUSTOM_ALPHA\n",
		"#define USE_PANORAMA\n",
		"#define USE_NO_ALPHA\n",
	};
	static const char *uniform_names[] = { "copy_section", "pano_transform", "asym_proj", "multiplier", "custom_alpha", "sky_transform" };
	// cube_in and uv_in can share location 4 because the #if declares just one of them in a
	// variant; source_cube and source share unit 0 below for the same reason.
	static const AttributePair attribute_pairs[] = { { "vertex_attrib", 0 }, { "cube_in", 4 }, { "uv_in", 4 }, { "uv2_in", 5 } };
	static const TexUnitPair texunit_pairs[] = { { "source_cube", 0 }, { "source", 0 } };

	setup(conditional_defines, 8, uniform_names, 6, attribute_pairs, 4, texunit_pairs, 2, copy_vertex, copy_fragment, 0, 0);
}
