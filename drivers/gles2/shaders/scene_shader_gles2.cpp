#include "drivers/gles2/shaders/scene_shader_gles2.h"

static const char *scene_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision highp float;
precision highp int;
#endif

attribute highp vec4 vertex_attrib; // attrib:0
attribute vec3 normal_attrib; // attrib:1
attribute vec4 tangent_attrib; // attrib:2
attribute vec4 color_attrib; // attrib:3
attribute vec2 uv_attrib; // attrib:4
attribute vec2 uv2_attrib; // attrib:5

#ifdef USE_SKELETON
attribute highp vec4 bone_ids; // attrib:6
attribute highp vec4 bone_weights; // attrib:7
uniform highp sampler2D bone_transforms; // texunit:-1
uniform highp ivec2 skeleton_texture_size;
uniform highp mat4 skeleton_transform;
uniform highp mat4 skeleton_transform_inverse;
uniform bool skeleton_in_world_coords;

highp vec4 texel2DFetch(highp sampler2D tex, highp ivec2 size, highp ivec2 coord) {
	highp float x_coord = float(2 * coord.x + 1) / float(size.x * 2);
	highp float y_coord = float(2 * coord.y + 1) / float(size.y * 2);
	return texture2DLod(tex, vec2(x_coord, y_coord), 0.0);
}

highp mat4 transpose_matrix(highp mat4 m) {
	return mat4(
			vec4(m[0].x, m[1].x, m[2].x, m[3].x),
			vec4(m[0].y, m[1].y, m[2].y, m[3].y),
			vec4(m[0].z, m[1].z, m[2].z, m[3].z),
			vec4(m[0].w, m[1].w, m[2].w, m[3].w));
}
#endif

uniform highp mat4 projection_matrix;
uniform highp mat4 projection_inverse_matrix;
uniform highp mat4 camera_matrix;
uniform highp mat4 camera_inverse_matrix;
uniform highp mat4 world_transform;
uniform highp float time;
uniform highp vec2 viewport_size;

varying highp vec3 vertex_interp;
varying vec3 normal_interp;
varying vec2 uv_interp;
varying vec2 uv2_interp;
varying vec4 color_interp;
varying vec3 tangent_interp;
varying vec3 binormal_interp;

vec4 select4(vec4 a, vec4 b, bvec4 c) {
	return vec4(c.x ? b.x : a.x, c.y ? b.y : a.y, c.z ? b.z : a.z, c.w ? b.w : a.w);
}
vec3 select3(vec3 a, vec3 b, bvec3 c) {
	return vec3(c.x ? b.x : a.x, c.y ? b.y : a.y, c.z ? b.z : a.z);
}
vec2 select2(vec2 a, vec2 b, bvec2 c) {
	return vec2(c.x ? b.x : a.x, c.y ? b.y : a.y);
}

VERTEX_SHADER_GLOBALS

void main() {
	highp vec4 vertex = vertex_attrib;
	vec3 normal = normal_attrib;
	vec3 tangent = tangent_attrib.xyz;
	vec3 binormal = normalize(cross(normal, tangent) * tangent_attrib.w);
	vec4 position = vec4(0.0);
	vec4 instance_custom = vec4(0.0);
	uv_interp = uv_attrib;
	uv2_interp = uv2_attrib;
	color_interp = color_attrib;
	highp mat4 world_matrix = world_transform;
#ifdef USE_SKELETON
	{
		// Three texels a bone, its matrix's rows; the weighted sum skins.
		highp mat4 bone_transform = mat4(0.0);
		for (int i = 0; i < 4; i++) {
			highp ivec2 tex_ofs = ivec2(int(bone_ids[i]) * 3, 0);
			highp mat4 b = mat4(
					texel2DFetch(bone_transforms, skeleton_texture_size, tex_ofs + ivec2(0, 0)),
					texel2DFetch(bone_transforms, skeleton_texture_size, tex_ofs + ivec2(1, 0)),
					texel2DFetch(bone_transforms, skeleton_texture_size, tex_ofs + ivec2(2, 0)),
					vec4(0.0, 0.0, 0.0, 1.0));
			bone_transform += transpose_matrix(b) * bone_weights[i];
		}
		if (skeleton_in_world_coords) {
			bone_transform = skeleton_transform * (bone_transform * skeleton_transform_inverse);
			world_matrix = bone_transform * world_matrix;
		} else {
			world_matrix = world_matrix * bone_transform;
		}
	}
#endif
	highp mat4 modelview = camera_inverse_matrix * world_matrix;

	{

VERTEX_SHADER_CODE

	}

#if defined(OVERRIDE_POSITION)
	gl_Position = position;
#else
	gl_Position = projection_matrix * modelview * vertex;
#endif
#if !defined(SKIP_TRANSFORM_USED)
	vertex_interp = (modelview * vertex).xyz;
	normal = normalize((modelview * vec4(normal, 0.0)).xyz);
	tangent = (modelview * vec4(tangent, 0.0)).xyz;
	binormal = (modelview * vec4(binormal, 0.0)).xyz;
#else
	vertex_interp = vertex.xyz;
#endif
	normal_interp = normal;
	tangent_interp = tangent;
	binormal_interp = binormal;
}
)";

static const char *scene_fragment = R"(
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
#else
#define texture2DLod(img, coord, lod) texture2D(img, coord, lod)
#define textureCubeLod(img, coord, lod) textureCube(img, coord, lod)
#endif

#define SHADER_IS_SRGB false

uniform highp mat4 projection_matrix;
uniform highp mat4 projection_inverse_matrix;
uniform highp mat4 camera_matrix;
uniform highp mat4 camera_inverse_matrix;
uniform highp mat4 world_transform;
uniform highp float time;
uniform highp vec2 viewport_size;

uniform sampler2D screen_texture; // texunit:-4
uniform sampler2D depth_texture; // texunit:-5

uniform highp vec2 screen_pixel_size;
uniform vec4 ambient_color;
uniform float ambient_energy;
uniform float bg_energy;

#if defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED)
uniform mediump vec4 fog_color_base;
uniform mediump vec4 fog_sun_color_amount;
uniform bool fog_transmit_enabled;
uniform mediump float fog_transmit_curve;
uniform mediump float fog_depth_begin;
uniform mediump float fog_depth_curve;
uniform mediump float fog_max_distance;
uniform mediump float fog_height_min;
uniform mediump float fog_height_max;
uniform mediump float fog_height_curve;
#endif

#ifdef USE_LIGHTING
uniform highp vec4 light_color;
uniform highp float light_specular;
uniform highp vec3 light_direction;
uniform highp vec3 light_position;
uniform highp float light_range;
uniform highp float light_attenuation;
uniform highp float light_spot_attenuation;
uniform highp float light_spot_angle;
#endif

varying highp vec3 vertex_interp;
varying vec3 normal_interp;
varying vec2 uv_interp;
varying vec2 uv2_interp;
varying vec4 color_interp;
varying vec3 tangent_interp;
varying vec3 binormal_interp;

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
		vec3 normal,
		vec3 light,
		vec3 view,
		vec3 light_color,
		vec3 attenuation,
		vec3 albedo,
		float roughness,
		float metallic,
		float specular,
		float rim,
		float rim_tint,
		float clearcoat,
		float clearcoat_gloss,
		float anisotropy,
		vec3 transmission,
		inout vec3 diffuse_light,
		inout vec3 specular_light) {
#if defined(USE_LIGHT_SHADER_CODE)

LIGHT_SHADER_CODE

#endif
}

void main() {
	highp vec3 vertex = vertex_interp;
	vec3 view = -normalize(vertex_interp);
	vec3 albedo = vec3(1.0);
	vec3 transmission = vec3(0.0);
	float metallic = 0.0;
	float specular = 0.5;
	vec3 emission = vec3(0.0);
	float roughness = 1.0;
	float rim = 0.0;
	float rim_tint = 0.0;
	float clearcoat = 0.0;
	float clearcoat_gloss = 0.0;
	float anisotropy = 0.0;
	vec2 anisotropy_flow = vec2(1.0, 0.0);
	float sss_strength = 0.0;
	float alpha = 1.0;
	float alpha_scissor = 0.5;
	float ao = 1.0;
	float ao_light_affect = 0.0;
	vec3 normal = normalize(normal_interp);
	vec3 tangent = tangent_interp;
	vec3 binormal = binormal_interp;
	vec3 normalmap = vec3(0.5);
	float normaldepth = 1.0;
	vec2 screen_uv = gl_FragCoord.xy / max(viewport_size, vec2(1.0));
	vec4 instance_custom = vec4(0.0);

	{

FRAGMENT_SHADER_CODE

	}

#if defined(SHADELESS)
	gl_FragColor = vec4(albedo, alpha);
#else
	vec3 ambient_light = vec3(0.0);
	vec3 diffuse_light = vec3(0.0);
	vec3 specular_light = vec3(0.0);

#ifdef BASE_PASS
	ambient_light = ambient_color.rgb * ambient_energy;
#endif

#ifdef USE_LIGHTING
	vec3 light_vec;
	float light_att = 1.0;
#if defined(LIGHT_MODE_DIRECTIONAL)
	light_vec = -light_direction;
#else
	highp vec3 light_rel = light_position - vertex;
	highp float light_length = length(light_rel);
	light_vec = light_length > 0.0 ? light_rel / light_length : vec3(0.0, 0.0, 1.0);
	highp float t = light_length / light_range;
	light_att = t < 1.0 ? pow(max(1.0 - t, 0.0), light_attenuation) : 0.0;
#if defined(LIGHT_MODE_SPOT)
	float spot_cos = dot(-light_vec, light_direction);
	if (spot_cos > light_spot_angle) {
		float spot_rim = max(0.0001, (1.0 - spot_cos) / (1.0 - light_spot_angle));
		light_att *= 1.0 - pow(spot_rim, light_spot_attenuation);
	} else {
		light_att = 0.0;
	}
#endif
#endif

#if defined(USE_LIGHT_SHADER_CODE)
	light_compute(normal, light_vec, view, light_color.rgb, vec3(light_att), albedo, roughness, metallic, specular, rim, rim_tint, clearcoat, clearcoat_gloss, anisotropy, transmission, diffuse_light, specular_light);
#else
	if (metallic < 1.0) {
		// Lambert; the light colour carries a factor of pi.
		float cNdotL = max(dot(normal, light_vec), 0.0);
		diffuse_light += light_color.rgb * albedo * (cNdotL * (1.0 / 3.14159265359)) * light_att;
	}
#endif
#endif

	ambient_light *= albedo;
	diffuse_light *= 1.0 - metallic;
	ambient_light *= 1.0 - metallic;
	vec3 color = ambient_light + diffuse_light + specular_light;
#ifdef BASE_PASS
	color += emission;
#endif

#if defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED)
	vec3 fog_color = fog_color_base.rgb;
	float fog_amount = 0.0;
#if defined(USE_LIGHTING) && defined(LIGHT_MODE_DIRECTIONAL)
	// Towards the sun the fog takes the sun's colour.
	fog_color = mix(fog_color, fog_sun_color_amount.rgb, fog_sun_color_amount.a * pow(max(dot(normalize(vertex), light_direction), 0.0), 8.0));
#endif
#ifdef FOG_DEPTH_ENABLED
	{
		float fog_z = smoothstep(fog_depth_begin, fog_max_distance, length(vertex));
		fog_amount = pow(fog_z, fog_depth_curve) * fog_color_base.a;
		if (fog_transmit_enabled) {
			vec3 total_light = color;
			float transmit = pow(fog_z, fog_transmit_curve);
			fog_color = mix(max(total_light, fog_color), fog_color, transmit);
		}
	}
#endif
#ifdef FOG_HEIGHT_ENABLED
	{
		float y = (camera_matrix * vec4(vertex, 1.0)).y;
		fog_amount = max(fog_amount, pow(smoothstep(fog_height_min, fog_height_max, y), fog_height_curve));
	}
#endif
#ifdef BASE_PASS
	color = mix(color, fog_color, fog_amount);
#else
	color *= 1.0 - fog_amount;
#endif
#endif

	gl_FragColor = vec4(color, alpha);
#endif
}
)";

void SceneShaderGLES2::init() {
	static const char *conditional_defines[] = {
		"#define USE_GLES_OVER_GL\n",
		"#define USE_SKELETON\n",
		"#define USE_SKELETON_SOFTWARE\n",
		"#define USE_INSTANCING\n",
		"#define RENDER_DEPTH\n",
		"#define RENDER_DEPTH_DUAL_PARABOLOID\n",
		"#define USE_VERTEX_LIGHTING\n",
		"#define USE_REFLECTION_PROBE1\n",
		"#define USE_REFLECTION_PROBE2\n",
		"#define LIGHT_MODE_DIRECTIONAL\n",
		"#define FOG_DEPTH_ENABLED\n",
		"#define FOG_HEIGHT_ENABLED\n",
		"#define LIGHT_MODE_OMNI\n",
		"#define LIGHT_MODE_SPOT\n",
		"#define GL_EXT_shader_texture_lod\n",
		"#define GL_ARB_shader_texture_lod\n",
		"#define USE_LIGHTMAP\n",
		"#define USE_LIGHTMAP_CAPTURE\n",
		"#define USE_RADIANCE_MAP\n",
		"#define USE_LIGHTING\n",
		"#define USE_SHADOW\n",
		"#define USE_RGBA_SHADOWS\n",
		"#define SHADOW_MODE_PCF_13\n",
		"#define SHADOW_MODE_PCF_5\n",
		"#define USE_DEPTH_PREPASS\n",
		"#define BASE_PASS\n",
		"#define LIGHT_USE_PSSM4\n",
		"#define LIGHT_USE_PSSM_BLEND\n",
		"#define LIGHT_USE_PSSM2\n",
		"#define SHADELESS\n",
	};
	static const char *uniform_names[] = {
		"projection_matrix",
		"projection_inverse_matrix",
		"camera_matrix",
		"camera_inverse_matrix",
		"world_transform",
		"time",
		"viewport_size",
		"screen_pixel_size",
		"ambient_color",
		"ambient_energy",
		"bg_energy",
		"light_color",
		"light_specular",
		"light_direction",
		"light_position",
		"light_range",
		"light_attenuation",
		"light_spot_attenuation",
		"light_spot_angle",
		"fog_color_base",
		"fog_sun_color_amount",
		"fog_transmit_enabled",
		"fog_transmit_curve",
		"fog_depth_begin",
		"fog_depth_curve",
		"fog_max_distance",
		"fog_height_min",
		"fog_height_max",
		"fog_height_curve",
		"skeleton_texture_size",
		"skeleton_transform",
		"skeleton_transform_inverse",
		"skeleton_in_world_coords",
	};
	static const AttributePair attribute_pairs[] = {
		{ "vertex_attrib", 0 },
		{ "normal_attrib", 1 },
		{ "tangent_attrib", 2 },
		{ "color_attrib", 3 },
		{ "uv_attrib", 4 },
		{ "uv2_attrib", 5 },
		{ "bone_ids", 6 },
		{ "bone_weights", 7 },
	};
	static const TexUnitPair texunit_pairs[] = {
		{ "bone_transforms", -1 },
		{ "screen_texture", -4 },
		{ "depth_texture", -5 },
	};

	setup(conditional_defines, 30, uniform_names, 33, attribute_pairs, 8, texunit_pairs, 3, scene_vertex, scene_fragment, 0, 0);
}
