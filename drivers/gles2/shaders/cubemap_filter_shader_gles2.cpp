/*
 * Renders one face of a cube map blurred for one roughness, from either a cube map or a panorama.
 * The vertex stage only passes the quad on; the fragment stage turns the UV and face_id into a
 * direction, scatters sample directions around it and averages what the source shows there. Face
 * and roughness are uniforms, so a full set takes a draw for each pair of them. With
 * USE_DIRECT_WRITE the source is copied along the direction with no filtering.
 */
#include "drivers/gles2/shaders/cubemap_filter_shader_gles2.h"

static const char *cubemap_filter_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision highp float;
precision highp int;
#endif

attribute highp vec2 vertex; // attrib:0
attribute highp vec2 uv; // attrib:4

varying highp vec2 uv_interp;

void main() {
	uv_interp = uv;
	gl_Position = vec4(vertex, 0.0, 1.0);
}
)";

// Roughness 0 makes each half vector equal the normal, so there is no blur. At roughness 1 a
// second coordinate of 0.75 tilts it by 60 degrees; the reflected direction then falls below the
// surface and is skipped. Averaging happens in linear light, as sRGB values don't add up
// correctly, and dividing by the summed weights keeps brightness steady. Level 0 is asked for
// explicitly because neighbouring pixels may look up distant places, such as both sides of the
// panorama seam. Face 0 is -x, unlike GL's own order, which starts at +x.
static const char *cubemap_filter_fragment = R"(
#if defined(GL_EXT_shader_texture_lod) && !defined(USE_GLES_OVER_GL)
#extension GL_EXT_shader_texture_lod : enable
#define texture2DLod(img, coord, lod) texture2DLodEXT(img, coord, lod)
#define textureCubeLod(img, coord, lod) textureCubeLodEXT(img, coord, lod)
#elif defined(GL_ARB_shader_texture_lod)
#extension GL_ARB_shader_texture_lod : enable
#else
// Without an explicit-level lookup the level goes in as a bias.
#define texture2DLod(img, coord, lod) texture2D(img, coord, lod)
#define textureCubeLod(img, coord, lod) textureCube(img, coord, lod)
#endif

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

#ifdef USE_SOURCE_PANORAMA
uniform sampler2D source_panorama; // texunit:0
#else
uniform samplerCube source_cube; // texunit:0
#endif

uniform int face_id;
uniform float roughness;
uniform bool z_flip;

varying highp vec2 uv_interp;

uniform sampler2D radical_inverse_vdc_cache; // texunit:1

#ifdef LOW_QUALITY
#define SAMPLE_COUNT 64
#else
#define SAMPLE_COUNT 512
#endif

#ifdef USE_SOURCE_PANORAMA
vec4 texturePanorama(sampler2D pano, vec3 normal) {
	vec2 st = vec2(atan(normal.x, normal.z), acos(normal.y));
	if (st.x < 0.0)
		st.x += M_PI * 2.0;
	st /= vec2(M_PI * 2.0, M_PI);
	return texture2DLod(pano, st, 0.0);
}
#endif

// The direction of a face texel, (u, v) in -1..1; faces in the order -x,
// +x, -y, +y, -z, +z. GLSL ES 1.00 indexes arrays by constants only, so the
// face is chosen by comparison.
vec3 face_direction(vec2 p_uv, int p_face) {
	vec3 u_axis;
	vec3 v_axis;
	vec3 forward;
	if (p_face == 0) {
		u_axis = vec3(0.0, 0.0, 1.0);
		v_axis = vec3(0.0, -1.0, 0.0);
		forward = vec3(-1.0, 0.0, 0.0);
	} else if (p_face == 1) {
		u_axis = vec3(0.0, 0.0, -1.0);
		v_axis = vec3(0.0, -1.0, 0.0);
		forward = vec3(1.0, 0.0, 0.0);
	} else if (p_face == 2) {
		u_axis = vec3(1.0, 0.0, 0.0);
		v_axis = vec3(0.0, 0.0, -1.0);
		forward = vec3(0.0, -1.0, 0.0);
	} else if (p_face == 3) {
		u_axis = vec3(1.0, 0.0, 0.0);
		v_axis = vec3(0.0, 0.0, 1.0);
		forward = vec3(0.0, 1.0, 0.0);
	} else if (p_face == 4) {
		u_axis = vec3(-1.0, 0.0, 0.0);
		v_axis = vec3(0.0, -1.0, 0.0);
		forward = vec3(0.0, 0.0, -1.0);
	} else {
		u_axis = vec3(1.0, 0.0, 0.0);
		v_axis = vec3(0.0, -1.0, 0.0);
		forward = vec3(0.0, 0.0, 1.0);
	}
	return normalize(u_axis * p_uv.x + v_axis * p_uv.y + forward);
}

// A half vector around p_normal drawn from the GGX distribution of the
// roughness, for the point p_xi of the unit square.
vec3 ggx_half_vector(vec2 p_xi, float p_roughness, vec3 p_normal) {
	float a = p_roughness * p_roughness;
	float phi = 2.0 * M_PI * p_xi.x;
	float cos_theta = sqrt((1.0 - p_xi.y) / (1.0 + (a * a - 1.0) * p_xi.y));
	float sin_theta = sqrt(1.0 - cos_theta * cos_theta);
	vec3 tangent_space = vec3(sin_theta * cos(phi), sin_theta * sin(phi), cos_theta);

	vec3 up = abs(p_normal.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
	vec3 tangent_x = normalize(cross(up, p_normal));
	vec3 tangent_y = cross(p_normal, tangent_x);
	return tangent_x * tangent_space.x + tangent_y * tangent_space.y + p_normal * tangent_space.z;
}

// Sample i of a Hammersley set; the radical inverses are precomputed.
vec2 hammersley(int p_index, int p_count) {
	float radical_inverse = texture2D(radical_inverse_vdc_cache, vec2(float(p_index) / 512.0, 0.0)).x;
	return vec2(float(p_index) / float(p_count), radical_inverse);
}

vec3 srgb_to_linear(vec3 p_color) {
	vec3 low = p_color / 12.92;
	vec3 high = pow((p_color + vec3(0.055)) / 1.055, vec3(2.4));
	return mix(low, high, step(vec3(0.04045), p_color));
}

vec3 linear_to_srgb(vec3 p_color) {
	vec3 low = p_color * 12.92;
	vec3 high = 1.055 * pow(max(p_color, vec3(0.0)), vec3(1.0 / 2.4)) - vec3(0.055);
	return mix(low, high, step(vec3(0.0031308), p_color));
}

vec4 sample_source(vec3 p_direction) {
#ifdef USE_SOURCE_PANORAMA
	return texturePanorama(source_panorama, p_direction);
#else
	return textureCubeLod(source_cube, p_direction, 0.0);
#endif
}

void main() {
	vec3 normal = face_direction(uv_interp * 2.0 - 1.0, face_id);

#ifdef USE_DIRECT_WRITE
	gl_FragColor = vec4(sample_source(normal).rgb, 1.0);
#else
	// The view direction is the normal; samples below the surface add nothing.
	vec3 color_sum = vec3(0.0);
	float weight_sum = 0.0;
	for (int i = 0; i < SAMPLE_COUNT; i++) {
		vec3 half_vector = ggx_half_vector(hammersley(i, SAMPLE_COUNT), roughness, normal);
		vec3 light = 2.0 * dot(normal, half_vector) * half_vector - normal;
		float n_dot_l = clamp(dot(normal, light), 0.0, 1.0);
		if (n_dot_l > 0.0) {
			color_sum += srgb_to_linear(sample_source(light).rgb) * n_dot_l;
			weight_sum += n_dot_l;
		}
	}
	gl_FragColor = vec4(linear_to_srgb(color_sum / weight_sum), 1.0);
#endif
}
)";

void CubemapFilterShaderGLES2::init() {
	// LOW_QUALITY cuts the samples from 512 to 64 and has no effect with USE_DIRECT_WRITE, which
	// never enters the loop. The extension switches decide how an explicit level is requested; the
	// EXT one is ignored when USE_GLES_OVER_GL is set.
	static const char *conditional_defines[] = {
		"#define USE_GLES_OVER_GL\n",
		"#define GL_EXT_shader_texture_lod\n",
		"#define GL_ARB_shader_texture_lod\n",
		"#define USE_SOURCE_PANORAMA\n",
		"#define LOW_QUALITY\n",
		"#define USE_DIRECT_WRITE\n",
	};
	static const char *uniform_names[] = { "face_id", "roughness", "z_flip" };
	static const AttributePair attribute_pairs[] = { { "vertex", 0 }, { "uv", 4 } };
	// The two sources share unit 0 because USE_SOURCE_PANORAMA declares one or the other. The
	// table of radical inverses needs unit 1 in filtering variants. It is addressed in steps of
	// 1/512 whatever the sample count, so 64 samples read just its first eighth: sample 32 looks
	// at 0.0625.
	static const TexUnitPair texunit_pairs[] = { { "source_panorama", 0 }, { "source_cube", 0 }, { "radical_inverse_vdc_cache", 1 } };

	// A new define, uniform, attribute or sampler needs its count raised here as well as its table
	// entry.
	setup(conditional_defines, 6, uniform_names, 3, attribute_pairs, 2, texunit_pairs, 3, cubemap_filter_vertex, cubemap_filter_fragment, 0, 0);
}
