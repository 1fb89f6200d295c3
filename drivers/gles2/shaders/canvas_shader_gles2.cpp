/*
 * Holds the GLSL for canvas drawing and gives it, with tables naming its switches and inputs, to
 * the shared program base class. The vertex stage takes corners through the item, instance and
 * bone transforms and works out UVs and light coordinates. The fragment stage multiplies texture,
 * vertex colour and modulate, and in a light pass applies one light and its shadow. Lines in
 * capitals such as VERTEX_SHADER_CODE are insertion points for material code, not GLSL. init()
 * supplies all of this, so no program can be built before it runs; texts, tables and header enums
 * have to change together.
 */
#include "drivers/gles2/shaders/canvas_shader_gles2.h"

// The order of steps matters. Material code at VERTEX_SHADER_CODE runs before this stage's
// matrices; pixel snapping follows them, so it rounds transformed positions; bones act after that,
// just ahead of the projection. A rectangle stretches the 0..1 quad: with destination (10, 20, 64,
// 32) and source (0, 0, -0.5, 1), corner (0, 0) keeps UV (0, 0) but lands at (74, 20), which
// mirrors the image. A bone takes two neighbouring texels of row 0, read at their centres: bone 3
// uses texels 6 and 7, and at a width of 256 the first is read at 13/512.
static const char *canvas_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision highp float;
precision highp int;
#endif

uniform highp mat4 projection_matrix;
uniform highp mat4 modelview_matrix;
uniform highp mat4 extra_matrix;
attribute highp vec2 vertex; // attrib:0
attribute vec4 color_attrib; // attrib:3
attribute vec2 uv_attrib; // attrib:4

#ifdef USE_SKELETON
attribute highp vec4 bone_indices; // attrib:6
attribute highp vec4 bone_weights; // attrib:7
#endif

#ifdef USE_INSTANCING
attribute highp vec4 instance_xform0; // attrib:8
attribute highp vec4 instance_xform1; // attrib:9
attribute highp vec4 instance_xform2; // attrib:10
attribute highp vec4 instance_color; // attrib:11
#ifdef USE_INSTANCE_CUSTOM
attribute highp vec4 instance_custom_data; // attrib:12
#endif
#endif

#ifdef USE_SKELETON
uniform highp sampler2D skeleton_texture; // texunit:-3
uniform highp ivec2 skeleton_texture_size;
uniform highp mat4 skeleton_transform;
uniform highp mat4 skeleton_transform_inverse;
#endif

varying vec2 uv_interp;
varying vec4 color_interp;

uniform highp float time;

#ifdef USE_LIGHTING
uniform highp mat4 light_matrix;
uniform highp mat4 light_matrix_inverse;
uniform highp mat4 light_local_matrix;
uniform highp mat4 shadow_matrix;
uniform highp vec4 light_color;
uniform highp vec4 light_shadow_color;
uniform highp vec2 light_pos;
uniform highp float shadowpixel_size;
uniform highp float shadow_gradient;
uniform highp float light_height;
uniform highp float light_outside_alpha;
uniform highp float shadow_distance_mult;

varying vec4 light_uv_interp;
varying vec2 transformed_light_uv;
varying vec4 local_rot;
#ifdef USE_SHADOWS
varying highp vec2 pos;
#endif
const bool at_light_pass = true;
#else
const bool at_light_pass = false;
#endif

#ifdef USE_TEXTURE_RECT
uniform vec4 dst_rect;
uniform vec4 src_rect;
#endif

#if defined(USE_BATCH) && defined(USE_TEXTURE_RECT)
// Rectangles drawn together carry what a single one takes from uniforms,
// so that each vertex goes through the same arithmetic.
attribute highp vec4 batch_dst_rect; // attrib:13
attribute highp vec4 batch_src_rect; // attrib:14
attribute highp vec4 batch_modelview_basis; // attrib:15
attribute highp vec2 batch_modelview_origin; // attrib:2
#endif

uniform mediump vec2 color_texpixel_size;

#if !defined(USE_GLES_OVER_GL)
highp mat4 transpose(highp mat4 m) {
	return mat4(
			vec4(m[0].x, m[1].x, m[2].x, m[3].x),
			vec4(m[0].y, m[1].y, m[2].y, m[3].y),
			vec4(m[0].z, m[1].z, m[2].z, m[3].z),
			vec4(m[0].w, m[1].w, m[2].w, m[3].w));
}
#endif

#ifdef USE_SKELETON
highp vec4 texel2DFetch(highp sampler2D tex, highp ivec2 size, highp ivec2 coord) {
	highp float x_coord = float(2 * coord.x + 1) / float(size.x * 2);
	highp float y_coord = float(2 * coord.y + 1) / float(size.y * 2);
	return texture2D(tex, vec2(x_coord, y_coord));
}
#endif

vec4 select4(vec4 a, vec4 b, bvec4 c) {
	return vec4(c.x ? b.x : a.x, c.y ? b.y : a.y, c.z ? b.z : a.z, c.w ? b.w : a.w);
}
vec3 select3(vec3 a, vec3 b, bvec3 c) {
	return vec3(c.x ? b.x : a.x, c.y ? b.y : a.y, c.z ? b.z : a.z);
}
vec2 select2(vec2 a, vec2 b, bvec2 c) {
	return vec2(c.x ? b.x : a.x, c.y ? b.y : a.y);
}

// texture2DLod and textureCubeLod are built in for vertex shaders.

VERTEX_SHADER_GLOBALS

void main() {
	vec4 color = color_attrib;
	vec2 uv;

#ifdef USE_BATCH
#ifdef USE_TEXTURE_RECT
	highp mat4 item_modelview = mat4(vec4(batch_modelview_basis.xy, 0.0, 0.0), vec4(batch_modelview_basis.zw, 0.0, 0.0), vec4(0.0, 0.0, 1.0, 0.0), vec4(batch_modelview_origin, 0.0, 1.0));
	vec4 item_dst_rect = batch_dst_rect;
	vec4 item_src_rect = batch_src_rect;
#else
	// The renderer made the corners' canvas positions and UVs.
	highp mat4 item_modelview = mat4(1.0);
#endif
#else
	highp mat4 item_modelview = modelview_matrix;
#ifdef USE_TEXTURE_RECT
	vec4 item_dst_rect = dst_rect;
	vec4 item_src_rect = src_rect;
#endif
#endif

#ifdef USE_INSTANCING
	mat4 extra_matrix_instance = extra_matrix * transpose(mat4(instance_xform0, instance_xform1, instance_xform2, vec4(0.0, 0.0, 0.0, 1.0)));
	color *= instance_color;
#ifdef USE_INSTANCE_CUSTOM
	vec4 instance_custom = instance_custom_data;
#else
	vec4 instance_custom = vec4(0.0);
#endif
#else
	mat4 extra_matrix_instance = extra_matrix;
	vec4 instance_custom = vec4(0.0);
#endif

#ifdef USE_TEXTURE_RECT
	if (item_dst_rect.z < 0.0) { // Transposed: the texture axes swap.
		uv = item_src_rect.xy + abs(item_src_rect.zw) * vertex.yx;
	} else {
		uv = item_src_rect.xy + abs(item_src_rect.zw) * vertex;
	}
	vec4 outvec = vec4(0.0, 0.0, 0.0, 1.0);
	// A negative source size mirrors the geometry.
	outvec.xy = item_dst_rect.xy + abs(item_dst_rect.zw) * select2(vertex, vec2(1.0, 1.0) - vertex, lessThan(item_src_rect.zw, vec2(0.0, 0.0)));
#else
	vec4 outvec = vec4(vertex.xy, 0.0, 1.0);
	uv = uv_attrib;
#endif

	{
		vec2 src_vtx = outvec.xy;

VERTEX_SHADER_CODE
	}

#if !defined(SKIP_TRANSFORM_USED)
#if !defined(USE_BATCH)
	outvec = extra_matrix_instance * outvec;
	outvec = item_modelview * outvec;
#elif defined(USE_TEXTURE_RECT)
	// Batched items have no transform commands: their extra matrix is the
	// identity, which changes no value.
	outvec = item_modelview * outvec;
#endif
#endif

	color_interp = color;

#ifdef USE_PIXEL_SNAP
	outvec.xy = floor(outvec + 0.5).xy;
	// Keeps some hardware from sampling the neighbouring texel.
	uv += 1e-5;
#endif

#ifdef USE_SKELETON
	if (bone_weights != vec4(0.0)) {
		highp mat4 bone_transform = mat4(0.0);
		for (int i = 0; i < 4; i++) {
			highp ivec2 tex_ofs = ivec2(int(bone_indices[i]) * 2, 0);
			highp mat4 b = mat4(
					texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(0, 0)),
					texel2DFetch(skeleton_texture, skeleton_texture_size, tex_ofs + ivec2(1, 0)),
					vec4(0.0, 0.0, 1.0, 0.0),
					vec4(0.0, 0.0, 0.0, 1.0));
			bone_transform += b * bone_weights[i];
		}
		mat4 bone_matrix = skeleton_transform * transpose(bone_transform) * skeleton_transform_inverse;
		outvec = bone_matrix * outvec;
	}
#endif

	uv_interp = uv;
	gl_Position = projection_matrix * outvec;

#ifdef USE_LIGHTING
	light_uv_interp.xy = (light_matrix * outvec).xy;
	light_uv_interp.zw = (light_local_matrix * outvec).xy;
	transformed_light_uv = (mat3(light_matrix_inverse) * vec3(light_uv_interp.zw, 0.0)).xy;
#ifdef USE_SHADOWS
	pos = outvec.xy;
#endif
	local_rot.xy = normalize((item_modelview * (extra_matrix_instance * vec4(1.0, 0.0, 0.0, 0.0))).xy);
	local_rot.zw = normalize((item_modelview * (extra_matrix_instance * vec4(0.0, 1.0, 0.0, 0.0))).xy);
#ifdef USE_TEXTURE_RECT
	local_rot.xy *= sign(item_src_rect.z);
	local_rot.zw *= sign(item_src_rect.w);
#endif
#endif
}
)";

// The shadow lookup rotates the light-space point by quarter turns until its larger part lies
// along +y, so one projection serves four directions, each with its own row centred at 0.125,
// 0.375, 0.625 or 0.875. For (3, 1) the angle is about -1.25, which picks (-1, 3) and row 0.875.
// shadow_filter loops over fixed bounds, since GLSL ES 1.00 wants constant ones, and skips taps
// beyond half_width: 1 gives three taps, 6 gives thirteen. Outside the light texture only alpha
// changes, and neither light nor shadow is applied. COLOR_USED leaves out the built-in texture
// lookup.
static const char *canvas_fragment = R"(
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

#if defined(GL_EXT_shader_texture_lod) && !defined(USE_GLES_OVER_GL)
#extension GL_EXT_shader_texture_lod : enable
#define texture2DLod(img, coord, lod) texture2DLodEXT(img, coord, lod)
#define textureCubeLod(img, coord, lod) textureCubeLodEXT(img, coord, lod)
#elif defined(GL_ARB_shader_texture_lod)
#extension GL_ARB_shader_texture_lod : enable
#else
#define texture2DLod(img, coord, lod) texture2D(img, coord, lod)
#define textureCubeLod(img, coord, lod) textureCube(img, coord, lod)
#endif

uniform sampler2D color_texture; // texunit:-1
uniform mediump vec2 color_texpixel_size;
uniform mediump sampler2D normal_texture; // texunit:-2

varying mediump vec2 uv_interp;
varying mediump vec4 color_interp;

uniform highp float time;
uniform vec4 final_modulate;

#ifdef SCREEN_TEXTURE_USED
uniform sampler2D screen_texture; // texunit:-4
#endif

#ifdef SCREEN_UV_USED
uniform vec2 screen_pixel_size;
#endif

#ifdef USE_FORCE_LANDSCAPE
uniform int force_landscape;
#endif

#ifdef USE_LIGHTING
uniform highp mat4 light_matrix;
uniform highp mat4 light_local_matrix;
uniform highp mat4 shadow_matrix;
uniform highp vec4 light_color;
uniform highp vec4 light_shadow_color;
uniform highp vec2 light_pos;
uniform highp float shadowpixel_size;
uniform highp float shadow_gradient;
uniform highp float light_height;
uniform highp float light_outside_alpha;
uniform highp float shadow_distance_mult;

uniform lowp sampler2D light_texture; // texunit:-4
varying vec4 light_uv_interp;
varying vec2 transformed_light_uv;
varying vec4 local_rot;

#ifdef USE_SHADOWS
uniform highp sampler2D shadow_texture; // texunit:-5
varying highp vec2 pos;
#endif

const bool at_light_pass = true;
#else
const bool at_light_pass = false;
#endif

uniform bool use_default_normal;

vec4 select4(vec4 a, vec4 b, bvec4 c) {
	return vec4(c.x ? b.x : a.x, c.y ? b.y : a.y, c.z ? b.z : a.z, c.w ? b.w : a.w);
}
vec3 select3(vec3 a, vec3 b, bvec3 c) {
	return vec3(c.x ? b.x : a.x, c.y ? b.y : a.y, c.z ? b.z : a.z);
}
vec2 select2(vec2 a, vec2 b, bvec2 c) {
	return vec2(c.x ? b.x : a.x, c.y ? b.y : a.y);
}

FRAGMENT_SHADER_GLOBALS

void light_compute(
		inout vec4 light,
		inout vec2 light_vec,
		inout float light_height,
		inout vec4 light_color,
		vec2 light_uv,
		inout vec4 shadow_color,
		vec3 normal,
		vec2 uv,
#if defined(SCREEN_UV_USED)
		vec2 screen_uv,
#endif
		vec4 color) {
#if defined(USE_LIGHT_SHADER_CODE)

LIGHT_SHADER_CODE
#endif
}

#ifdef USE_SHADOWS
highp float shadow_depth(highp float c, highp float row) {
	highp vec4 texel = texture2D(shadow_texture, vec2(c, row));
#ifdef USE_RGBA_SHADOWS
	return dot(texel, vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0));
#else
	return texel.r;
#endif
}

highp float shadow_sample(highp float c, highp float row, highp float depth) {
	highp float d = shadow_depth(c, row);
#ifdef SHADOW_USE_GRADIENT
	return 1.0 - smoothstep(d, d + shadow_gradient, depth);
#else
	return step(depth, d);
#endif
}

highp float shadow_filter(highp float u, highp float row, highp float depth, int half_width) {
	highp float sum = 0.0;
	for (int k = -6; k <= 6; k++) {
		if (k >= -half_width && k <= half_width) {
			sum += shadow_sample(u + float(k) * shadowpixel_size, row, depth);
		}
	}
	return sum / float(half_width * 2 + 1);
}
#endif

void main() {
#ifdef SKIP_VERTEX_COLOR
	// Every vertex is white, whose product changes no value.
	vec4 color = vec4(1.0);
#else
	vec4 color = color_interp;
#endif
	vec2 uv = uv_interp;
#ifdef USE_FORCE_REPEAT
	uv = mod(uv, vec2(1.0, 1.0));
#endif

#if !defined(COLOR_USED)
#ifdef USE_FORCE_LANDSCAPE
	if (force_landscape == 1) {
		color *= texture2D(color_texture, vec2(1.0 - uv.y, uv.x));
	} else if (force_landscape == 2) {
		color *= texture2D(color_texture, vec2(uv.y, 1.0 - uv.x));
	} else if (force_landscape == 0) {
		color *= texture2D(color_texture, uv);
	}
#else
	color *= texture2D(color_texture, uv);
#endif
#endif

#ifdef SCREEN_UV_USED
	vec2 screen_uv = gl_FragCoord.xy * screen_pixel_size;
#endif

	vec3 normal;
#if defined(NORMAL_USED)
	bool normal_used = true;
#else
	bool normal_used = false;
#endif

	if (use_default_normal) {
		normal.xy = texture2D(normal_texture, uv).xy * 2.0 - 1.0;
		normal.z = sqrt(max(0.0, 1.0 - dot(normal.xy, normal.xy)));
		normal_used = true;
	} else {
		normal = vec3(0.0, 0.0, 1.0);
	}

	{
		float normal_depth = 1.0;
#if defined(NORMALMAP_USED)
		vec3 normal_map = vec3(0.0, 0.0, 1.0);
		normal_used = true;
#endif

FRAGMENT_SHADER_CODE

#if defined(NORMALMAP_USED)
		normal = mix(vec3(0.0, 0.0, 1.0), normal_map * vec3(2.0, -2.0, 1.0) - vec3(1.0, -1.0, 0.0), normal_depth);
#endif
	}

#ifndef SKIP_FINAL_MODULATE
	color *= final_modulate;
#endif

#ifdef USE_LIGHTING
	vec2 light_vec = transformed_light_uv;
	if (normal_used) {
		normal.xy = mat2(local_rot.xy, local_rot.zw) * normal.xy;
	}
	vec4 light = texture2D(light_texture, light_uv_interp.xy);

	if (any(lessThan(light_uv_interp.xy, vec2(0.0, 0.0))) || any(greaterThanEqual(light_uv_interp.xy, vec2(1.0, 1.0)))) {
		color.a *= light_outside_alpha;
	} else {
		float real_light_height = light_height;
		vec4 real_light_color = light_color;
		vec4 real_light_shadow_color = light_shadow_color;

#if defined(USE_LIGHT_SHADER_CODE)
		light_compute(
				light,
				light_vec,
				real_light_height,
				real_light_color,
				light_uv_interp.xy,
				real_light_shadow_color,
				normal,
				uv,
#if defined(SCREEN_UV_USED)
				screen_uv,
#endif
				color);
#endif

		light *= real_light_color;

		if (normal_used) {
			vec3 light_normal = normalize(vec3(light_vec, -real_light_height));
			light *= max(dot(-light_normal, normal), 0.0);
		}

		color *= light;

#ifdef USE_SHADOWS
		highp vec2 v = light_uv_interp.zw;
		highp float angle_to_light = -atan(v.x, v.y);
		highp float PI = 3.14159265358979323846264;
		highp vec2 point;
		highp float sh;
		if (abs(angle_to_light) < PI * 0.25) {
			point = v;
			sh = 0.125;
		} else if (abs(angle_to_light) > PI * 0.75) {
			point = -v;
			sh = 0.625;
		} else if (angle_to_light > 0.0) {
			point = vec2(v.y, -v.x);
			sh = 0.375;
		} else {
			point = vec2(-v.y, v.x);
			sh = 0.875;
		}

		highp vec4 s = shadow_matrix * vec4(point, 0.0, 1.0);
		s.xyz /= s.w;
		highp float su = s.x * 0.5 + 0.5;
		highp float sz = s.z * 0.5 + 0.5;

		highp float shadow_attenuation = 1.0;
#if defined(SHADOW_FILTER_NEAREST)
		shadow_attenuation = shadow_filter(su, sh, sz, 0);
#elif defined(SHADOW_FILTER_PCF3)
		shadow_attenuation = shadow_filter(su, sh, sz, 1);
#elif defined(SHADOW_FILTER_PCF5)
		shadow_attenuation = shadow_filter(su, sh, sz, 2);
#elif defined(SHADOW_FILTER_PCF7)
		shadow_attenuation = shadow_filter(su, sh, sz, 3);
#elif defined(SHADOW_FILTER_PCF9)
		shadow_attenuation = shadow_filter(su, sh, sz, 4);
#elif defined(SHADOW_FILTER_PCF13)
		shadow_attenuation = shadow_filter(su, sh, sz, 6);
#endif
		color = mix(real_light_shadow_color, color, shadow_attenuation);
#endif
	}
#endif

	gl_FragColor = color;
}
)";

// Describes the two texts to the base class through four tables. These are static, so their
// pointers stay valid after the call ends, whether or not setup keeps them. The link between a
// table entry and the GLSL is the spelling alone, so a uniform, attribute or sampler renamed in
// the text has to be renamed here too. The attrib and texunit remarks in the texts are plain
// comments to the GLSL compiler; the numbers that reach setup are the ones below.
void CanvasShaderGLES2::init() {
	// Stands in the order of the Conditionals enum, whose position is the only tie between a value
	// and its line: USE_BATCH is 22 and finds entry 22, counted from 0. Insert in both places at
	// once. Some switches lean on others. USE_SHADOWS needs USE_LIGHTING, because the shadow
	// functions read a sampler and uniforms declared only there, and USE_INSTANCE_CUSTOM does
	// nothing without USE_INSTANCING. The shadow filters form an #elif chain, so the first one
	// defined wins, and with none the attenuation stays 1.0 and no shadow shows. The two
	// texture_lod names keep the lower case that the texts test.
	static const char *conditional_defines[] = {
		"#define USE_GLES_OVER_GL\n",
		"#define USE_SKELETON\n",
		"#define USE_INSTANCING\n",
		"#define USE_INSTANCE_CUSTOM\n",
		"#define USE_TEXTURE_RECT\n",
		"#define USE_LIGHTING\n",
		"#define USE_SHADOWS\n",
		"#define USE_PIXEL_SNAP\n",
		"#define GL_EXT_shader_texture_lod\n",
		"#define GL_ARB_shader_texture_lod\n",
		"#define SCREEN_TEXTURE_USED\n",
		"#define SCREEN_UV_USED\n",
		"#define USE_FORCE_LANDSCAPE\n",
		"#define USE_FORCE_REPEAT\n",
		"#define USE_RGBA_SHADOWS\n",
		"#define SHADOW_USE_GRADIENT\n",
		"#define SHADOW_FILTER_NEAREST\n",
		"#define SHADOW_FILTER_PCF3\n",
		"#define SHADOW_FILTER_PCF5\n",
		"#define SHADOW_FILTER_PCF7\n",
		"#define SHADOW_FILTER_PCF9\n",
		"#define SHADOW_FILTER_PCF13\n",
		"#define USE_BATCH\n",
		"#define SKIP_FINAL_MODULATE\n",
		"#define SKIP_VERTEX_COLOR\n",
	};
	// Follows the Uniforms enum entry by entry, so TIME, which is 9, must find "time" at index 9.
	// Many names exist only under certain switches, such as dst_rect under USE_TEXTURE_RECT; for a
	// name that a linked program lacks, GL reports location -1 and ignores values sent there.
	// Names declared in both stages, such as light_matrix or color_texpixel_size, are one uniform
	// of the program, and GLSL ES requires their type and precision to agree, so change both
	// declarations together.
	static const char *uniform_names[] = {
		"projection_matrix",
		"modelview_matrix",
		"extra_matrix",
		"skeleton_texture_size",
		"skeleton_transform",
		"skeleton_transform_inverse",
		"color_texpixel_size",
		"dst_rect",
		"src_rect",
		"time",
		"light_matrix",
		"light_matrix_inverse",
		"light_local_matrix",
		"shadow_matrix",
		"light_color",
		"light_shadow_color",
		"light_pos",
		"shadowpixel_size",
		"shadow_gradient",
		"light_height",
		"light_outside_alpha",
		"shadow_distance_mult",
		"final_modulate",
		"screen_pixel_size",
		"force_landscape",
		"use_default_normal",
		"color_texture",
	};
	// Fixed locations let vertex arrays be set up by number, the same for each variant. The batch
	// attributes take 13 to 15 and then 2, which no other entry uses. Two attributes alive in one
	// variant must not share a location. Instance transforms arrive as three rows and are
	// transposed into a matrix, while a batch basis holds two columns: basis (2, 0, 0, 2) with
	// origin (100, 50) takes the point (10, 20) to (120, 90).
	static const AttributePair attribute_pairs[] = {
		{ "vertex", 0 },
		{ "color_attrib", 3 },
		{ "uv_attrib", 4 },
		{ "bone_indices", 6 },
		{ "bone_weights", 7 },
		{ "instance_xform0", 8 },
		{ "instance_xform1", 9 },
		{ "instance_xform2", 10 },
		{ "instance_color", 11 },
		{ "instance_custom_data", 12 },
		{ "batch_dst_rect", 13 },
		{ "batch_src_rect", 14 },
		{ "batch_modelview_basis", 15 },
		{ "batch_modelview_origin", 2 },
	};
	// GL has no negative texture units, so these numbers have to be turned into real units before
	// a sampler can use them. Code that binds textures must follow the same numbering. Of these
	// samplers only color_texture is also in uniform_names, which gives the renderer an enum value
	// for moving it to another unit; the other five have none, so this table is where their unit
	// is chosen.
	static const TexUnitPair texunit_pairs[] = {
		{ "color_texture", -1 },
		{ "normal_texture", -2 },
		{ "skeleton_texture", -3 },
		{ "screen_texture", -4 },
		{ "light_texture", -4 },
		{ "shadow_texture", -5 },
	};

	// The arrays arrive as bare pointers without a length, so the counts 25, 27, 14 and 6 have to
	// be kept equal to the entries above by hand. A count left too low hides the last entries, and
	// one too high lets a reader run past the array. The vertex text goes ahead of the fragment
	// text.
	setup(conditional_defines, 25, uniform_names, 27, attribute_pairs, 14, texunit_pairs, 6, canvas_vertex, canvas_fragment, 2, 267);
}
