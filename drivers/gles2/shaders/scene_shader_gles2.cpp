/*
 * Supplies the GLSL that draws 3D surfaces, for depth, unlit and lit passes alike. The vertex
 * stage skins the vertex, runs the material's vertex code and moves the result to view space,
 * where the lighting, shadow and fog work is done. The fragment stage runs the material's fragment
 * code, drops cut-out fragments, then writes a depth, the plain albedo or a lit colour. Varyings
 * are declared under the same conditions in both stages, so a variant's defines must reach both.
 * init passes the sources and their name tables to setup, which has to run before a variant can be
 * used.
 */
#include "drivers/gles2/shaders/scene_shader_gles2.h"

// VERTEX_SHADER_GLOBALS and VERTEX_SHADER_CODE are not GLSL: they mark where a material's own text
// is put in before compiling. The code lands inside main, so it reads and writes main's locals by
// name, such as vertex, normal, roughness, modelview and position. Renaming one of these here
// breaks the materials that use it. The braces around the marker give the material its own scope,
// so its variables cannot clash with locals declared further down.
static const char *scene_vertex = R"(
#ifdef USE_GLES_OVER_GL
#define lowp
#define mediump
#define highp
#else
precision highp float;
precision highp int;
#endif

// Materials read it in either function.
#define SHADER_IS_SRGB false

attribute highp vec4 vertex_attrib; // attrib:0
attribute vec3 normal_attrib; // attrib:1
attribute vec4 tangent_attrib; // attrib:2
attribute vec4 color_attrib; // attrib:3
attribute vec2 uv_attrib; // attrib:4
attribute vec2 uv2_attrib; // attrib:5

#ifdef USE_INSTANCING
// A multimesh instance's colour and custom data; its transform comes in
// the world transform.
attribute highp vec4 instance_color; // attrib:11
attribute highp vec4 instance_custom_data; // attrib:12
#endif

#ifdef USE_SKELETON
uniform highp mat4 skeleton_transform;
uniform highp mat4 skeleton_transform_inverse;
uniform bool skeleton_in_world_coords;
#ifdef USE_SKELETON_SOFTWARE
// The vertex's skinning matrix, weighted on the processor: its three rows.
attribute highp vec4 bone_transform_row_0; // attrib:13
attribute highp vec4 bone_transform_row_1; // attrib:14
attribute highp vec4 bone_transform_row_2; // attrib:15
#else
attribute highp vec4 bone_ids; // attrib:6
attribute highp vec4 bone_weights; // attrib:7
uniform highp sampler2D bone_transforms; // texunit:-1
uniform highp ivec2 skeleton_texture_size;

highp vec4 texel2DFetch(highp sampler2D tex, highp ivec2 size, highp ivec2 coord) {
	highp float x_coord = float(2 * coord.x + 1) / float(size.x * 2);
	highp float y_coord = float(2 * coord.y + 1) / float(size.y * 2);
	return texture2DLod(tex, vec2(x_coord, y_coord), 0.0);
}
#endif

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

#if defined(USE_VERTEX_LIGHTING) && defined(USE_LIGHTING)
uniform highp vec4 light_color;
uniform highp float light_specular;
uniform highp vec3 light_direction;
uniform highp vec3 light_position;

// The light arriving at the vertex, before distance, cone and shadow,
// which the fragment applies.
varying vec3 diffuse_interp;
varying vec3 specular_interp;

void light_compute_vertex(vec3 N, vec3 L, vec3 V, vec3 light_color, float roughness, inout vec3 diffuse, inout vec3 specular) {
	float NdotL = dot(N, L);
	float cNdotL = max(NdotL, 0.0);
	float NdotV = dot(N, V);
	float cNdotV = max(abs(NdotV), 1e-6);

#if defined(DIFFUSE_LAMBERT_WRAP)
	float diffuse_brdf_NL = max(0.0, (NdotL + roughness) / ((1.0 + roughness) * (1.0 + roughness)));
#elif defined(DIFFUSE_OREN_NAYAR)
	float diffuse_brdf_NL;
	{
		float LdotV = dot(L, V);
		float s = LdotV - NdotL * NdotV;
		float t = mix(1.0, max(NdotL, NdotV), step(0.0, s));
		float sigma2 = roughness * roughness;
		float A = 1.0 + sigma2 * (-0.5 / (sigma2 + 0.33) + 0.17 / (sigma2 + 0.13));
		float B = 0.45 * sigma2 / (sigma2 + 0.09);
		diffuse_brdf_NL = cNdotL * (A + B * s / t) * (1.0 / 3.14159265359);
	}
#else
	float diffuse_brdf_NL = cNdotL * (1.0 / 3.14159265359);
#endif
	diffuse += light_color * diffuse_brdf_NL;

#if !defined(SPECULAR_DISABLED)
	if (roughness > 0.0) {
		vec3 H = normalize(V + L);
		float cNdotH = max(dot(N, H), 0.0);
		float shininess = exp2(15.0 * (1.0 - roughness) + 1.0) * 0.25;
		float blinn = pow(cNdotH, shininess) * (shininess + 8.0) * (1.0 / (8.0 * 3.14159265359));
		specular += light_color * blinn / max(4.0 * cNdotV * cNdotL, 0.75);
	}
#endif
}
#endif

#if defined(USE_VERTEX_LIGHTING) && (defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED))
uniform mediump vec4 fog_color_base;
uniform mediump vec4 fog_sun_color_amount;
uniform mediump float fog_depth_begin;
uniform mediump float fog_depth_curve;
uniform mediump float fog_max_distance;
uniform mediump float fog_height_min;
uniform mediump float fog_height_max;
uniform mediump float fog_height_curve;

// Vertex-lit materials take their fog per vertex: its colour and amount.
varying vec4 fog_interp;
#endif

#if defined(USE_VERTEX_LIGHTING) && defined(USE_REFLECTION_PROBE1)
uniform highp mat4 refprobe1_local_matrix;
uniform highp vec3 refprobe1_box_extents;
// The reflected view direction in the probe's space, and how far towards
// the box's side the vertex lies.
varying mediump vec4 refprobe1_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying mediump vec3 refprobe1_ambient_normal;
#endif
#endif

#if defined(USE_VERTEX_LIGHTING) && defined(USE_REFLECTION_PROBE2)
uniform highp mat4 refprobe2_local_matrix;
uniform highp vec3 refprobe2_box_extents;
// The reflected view direction in the probe's space, and how far towards
// the box's side the vertex lies.
varying mediump vec4 refprobe2_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying mediump vec3 refprobe2_ambient_normal;
#endif
#endif

varying highp vec3 vertex_interp;
varying vec3 normal_interp;
varying vec2 uv_interp;
varying vec2 uv2_interp;
varying vec4 color_interp;
varying vec3 tangent_interp;
varying vec3 binormal_interp;

#ifdef RENDER_DEPTH
uniform highp float light_bias;
uniform highp float light_normal_bias;
#ifdef RENDER_DEPTH_DUAL_PARABOLOID
uniform highp float shadow_dual_paraboloid_render_zfar;
uniform highp float shadow_dual_paraboloid_render_side;
varying highp float dp_clip;
#endif
#ifdef USE_RGBA_SHADOWS
varying highp vec4 position_interp;
#endif
#endif

#if defined(USE_SHADOW) && defined(USE_LIGHTING)
uniform highp mat4 light_shadow_matrix;
varying highp vec4 shadow_coord;
#if defined(LIGHT_USE_PSSM2) || defined(LIGHT_USE_PSSM4)
uniform highp mat4 light_shadow_matrix2;
varying highp vec4 shadow_coord2;
#endif
#if defined(LIGHT_USE_PSSM4)
uniform highp mat4 light_shadow_matrix3;
uniform highp mat4 light_shadow_matrix4;
varying highp vec4 shadow_coord3;
varying highp vec4 shadow_coord4;
#endif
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

VERTEX_SHADER_GLOBALS

void main() {
	// The vertex function may write these: local copies stand for the
	// uniforms in this stage.
	highp mat4 world_transform = world_transform;
	highp mat4 projection_matrix = projection_matrix;
	highp mat4 projection_inverse_matrix = projection_inverse_matrix;
	highp vec4 vertex = vertex_attrib;
	vec3 normal = normal_attrib;
	vec3 tangent = tangent_attrib.xyz;
	vec3 binormal = normalize(cross(normal, tangent) * tangent_attrib.w);
	vec4 position = vec4(0.0);
	vec4 instance_custom = vec4(0.0);
	uv_interp = uv_attrib;
	uv2_interp = uv2_attrib;
	color_interp = color_attrib;
#ifdef USE_INSTANCING
	color_interp *= instance_color;
	instance_custom = instance_custom_data;
#endif
	highp mat4 world_matrix = world_transform;
	float roughness = 1.0;
#ifdef USE_SKELETON
	{
#ifdef USE_SKELETON_SOFTWARE
		highp mat4 bone_transform = transpose_matrix(mat4(bone_transform_row_0, bone_transform_row_1, bone_transform_row_2, vec4(0.0, 0.0, 0.0, 1.0)));
#else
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
#endif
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

#if !defined(SKIP_TRANSFORM_USED)
	vertex = modelview * vertex;
	normal = normalize((modelview * vec4(normal, 0.0)).xyz);
	tangent = (modelview * vec4(tangent, 0.0)).xyz;
	binormal = (modelview * vec4(binormal, 0.0)).xyz;
#endif

#ifdef RENDER_DEPTH
#ifdef RENDER_DEPTH_DUAL_PARABOLOID
	// One hemisphere of the light, folded flat; the depth is the distance
	// from the light over its range.
	vertex.z *= shadow_dual_paraboloid_render_side;
	normal.z *= shadow_dual_paraboloid_render_side;
	dp_clip = vertex.z;
	highp vec3 vtx = vertex.xyz + normalize(vertex.xyz) * light_bias;
	highp float distance = length(vtx);
	vtx = normalize(vtx);
	vtx.xy /= 1.0 - vtx.z;
	vtx.z = (distance / shadow_dual_paraboloid_render_zfar) * 2.0 - 1.0;
	vertex.xyz = vtx;
#else
	// Surfaces facing across the light take the normal bias too.
	vertex.z -= light_bias + (1.0 - abs(normal.z)) * light_normal_bias;
#endif
#endif

	vertex_interp = vertex.xyz;
	normal_interp = normal;
	tangent_interp = tangent;
	binormal_interp = binormal;

#if defined(USE_VERTEX_LIGHTING) && defined(USE_LIGHTING)
	{
		diffuse_interp = vec3(0.0);
		specular_interp = vec3(0.0);
		vec3 light_vec;
#if defined(LIGHT_MODE_DIRECTIONAL)
		light_vec = -light_direction;
#else
		light_vec = normalize(light_position - vertex_interp);
#endif
		light_compute_vertex(normalize(normal), light_vec, -normalize(vertex_interp), light_color.rgb, roughness, diffuse_interp, specular_interp);
		specular_interp *= light_specular;
	}
#endif

#if defined(USE_VERTEX_LIGHTING) && (defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED))
	{
		vec3 fog_color = fog_color_base.rgb;
		float fog_amount = 0.0;
#if defined(USE_LIGHTING) && defined(LIGHT_MODE_DIRECTIONAL)
		fog_color = mix(fog_color, fog_sun_color_amount.rgb, fog_sun_color_amount.a * pow(max(dot(normalize(vertex_interp), light_direction), 0.0), 8.0));
#endif
#ifdef FOG_DEPTH_ENABLED
		float fog_z = smoothstep(fog_depth_begin, fog_max_distance, length(vertex_interp));
		fog_amount = pow(fog_z, fog_depth_curve) * fog_color_base.a;
#endif
#ifdef FOG_HEIGHT_ENABLED
		float y = (camera_matrix * vec4(vertex_interp, 1.0)).y;
		fog_amount = max(fog_amount, pow(smoothstep(fog_height_min, fog_height_max, y), fog_height_curve));
#endif
		fog_interp = vec4(fog_color, fog_amount);
	}
#endif
#if defined(USE_VERTEX_LIGHTING) && defined(USE_REFLECTION_PROBE1)
	{
		vec3 ref_normal = normalize(reflect(vertex_interp, normal_interp));
		vec3 local_pos = (refprobe1_local_matrix * vec4(vertex_interp, 1.0)).xyz;
		vec3 inner_pos = abs(local_pos / refprobe1_box_extents);
		refprobe1_reflection_normal_blend.xyz = (refprobe1_local_matrix * vec4(ref_normal, 0.0)).xyz;
		refprobe1_reflection_normal_blend.w = max(inner_pos.x, max(inner_pos.y, inner_pos.z));
#ifndef USE_LIGHTMAP
		refprobe1_ambient_normal = (refprobe1_local_matrix * vec4(normal_interp, 0.0)).xyz;
#endif
	}
#endif

#if defined(USE_VERTEX_LIGHTING) && defined(USE_REFLECTION_PROBE2)
	{
		vec3 ref_normal = normalize(reflect(vertex_interp, normal_interp));
		vec3 local_pos = (refprobe2_local_matrix * vec4(vertex_interp, 1.0)).xyz;
		vec3 inner_pos = abs(local_pos / refprobe2_box_extents);
		refprobe2_reflection_normal_blend.xyz = (refprobe2_local_matrix * vec4(ref_normal, 0.0)).xyz;
		refprobe2_reflection_normal_blend.w = max(inner_pos.x, max(inner_pos.y, inner_pos.z));
#ifndef USE_LIGHTMAP
		refprobe2_ambient_normal = (refprobe2_local_matrix * vec4(normal_interp, 0.0)).xyz;
#endif
	}
#endif

#if defined(USE_SHADOW) && defined(USE_LIGHTING)
	shadow_coord = light_shadow_matrix * vec4(vertex_interp, 1.0);
#if defined(LIGHT_USE_PSSM2) || defined(LIGHT_USE_PSSM4)
	shadow_coord2 = light_shadow_matrix2 * vec4(vertex_interp, 1.0);
#endif
#if defined(LIGHT_USE_PSSM4)
	shadow_coord3 = light_shadow_matrix3 * vec4(vertex_interp, 1.0);
	shadow_coord4 = light_shadow_matrix4 * vec4(vertex_interp, 1.0);
#endif
#endif

#if defined(OVERRIDE_POSITION)
	gl_Position = position;
#else
	gl_Position = projection_matrix * vec4(vertex_interp, 1.0);
#endif
#if defined(RENDER_DEPTH) && defined(USE_RGBA_SHADOWS)
	position_interp = gl_Position;
#endif
}
)";

// A uniform used by both stages must have the same precision in each under OpenGL ES, or the
// program does not link. The two stages start from different default precisions, so the shared
// uniforms spell theirs out: highp for matrices and light values, mediump for fog. Keep the two
// declarations alike when changing either one.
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
uniform sampler2D depth_texture; // texunit:-4

uniform highp vec2 screen_pixel_size;
uniform vec4 ambient_color;
uniform float ambient_energy;
uniform float bg_energy;
uniform float ambient_sky_contribution;

#define RADIANCE_MAX_LOD 6.0

#ifdef USE_RADIANCE_MAP
uniform samplerCube radiance_map; // texunit:-2
uniform mat4 radiance_inverse_xform;
#endif

#if defined(USE_REFLECTION_PROBE1) || defined(USE_REFLECTION_PROBE2)
// One probe's reflection and ambient light, weighted by how deep inside its
// box the fragment lies.
void reflection_process(samplerCube reflection_map,
		vec3 normal, vec3 vertex,
		mat4 local_matrix,
		bool use_box_project, vec3 box_extents, vec3 box_offset,
		bool exterior, float intensity, vec4 ref_ambient,
		float roughness, vec3 ambient, vec3 skybox,
		inout highp vec4 reflection_accum, inout highp vec4 ambient_accum) {
	vec3 local_pos = (local_matrix * vec4(vertex, 1.0)).xyz;
	if (any(greaterThan(abs(local_pos), box_extents))) {
		return;
	}

	vec3 inner_pos = abs(local_pos / box_extents);
	float blend = max(inner_pos.x, max(inner_pos.y, inner_pos.z));
	blend = mix(length(inner_pos), blend, blend);
	blend *= blend;
	blend = max(0.0, 1.0 - blend);

	vec3 ref_normal = normalize(reflect(vertex, normal));
	ref_normal = (local_matrix * vec4(ref_normal, 0.0)).xyz;
	if (use_box_project) {
		vec3 nrdir = normalize(ref_normal);
		vec3 rbmax = (box_extents - local_pos) / nrdir;
		vec3 rbmin = (-box_extents - local_pos) / nrdir;
		vec3 rbminmax = mix(rbmin, rbmax, vec3(greaterThan(nrdir, vec3(0.0))));
		float fa = min(min(rbminmax.x, rbminmax.y), rbminmax.z);
		vec3 posonbox = local_pos + nrdir * fa;
		ref_normal = posonbox - box_offset;
	}

	vec4 reflection;
	reflection.rgb = textureCubeLod(reflection_map, ref_normal, roughness * RADIANCE_MAX_LOD).rgb;
	if (exterior) {
		reflection.rgb = mix(skybox, reflection.rgb, blend);
	}
	reflection.rgb *= intensity;
	reflection.a = blend;
	reflection.rgb *= blend;
	reflection_accum += reflection;

#ifndef USE_LIGHTMAP
	vec4 ambient_out;
	vec3 amb_normal = (local_matrix * vec4(normal, 0.0)).xyz;
	ambient_out.rgb = textureCubeLod(reflection_map, amb_normal, RADIANCE_MAX_LOD).rgb;
	ambient_out.rgb = mix(ref_ambient.rgb, ambient_out.rgb, ref_ambient.a);
	if (exterior) {
		ambient_out.rgb = mix(ambient, ambient_out.rgb, blend);
	}
	ambient_out.a = blend;
	ambient_out.rgb *= blend;
	ambient_accum += ambient_out;
#endif
}
#endif

#if defined(USE_VERTEX_LIGHTING) && (defined(USE_REFLECTION_PROBE1) || defined(USE_REFLECTION_PROBE2))
// A probe's light from the directions its vertices worked out.
void reflection_process_vertex(samplerCube reflection_map,
		vec4 ref_normal_blend, vec3 amb_normal,
		bool exterior, float intensity, vec4 ref_ambient,
		float roughness, vec3 ambient, vec3 skybox,
		inout highp vec4 reflection_accum, inout highp vec4 ambient_accum) {
	float blend = max(0.0, 1.0 - ref_normal_blend.w * ref_normal_blend.w);

	vec4 reflection;
	reflection.rgb = textureCubeLod(reflection_map, ref_normal_blend.xyz, roughness * RADIANCE_MAX_LOD).rgb;
	if (exterior) {
		reflection.rgb = mix(skybox, reflection.rgb, blend);
	}
	reflection.rgb *= intensity;
	reflection.a = blend;
	reflection.rgb *= blend;
	reflection_accum += reflection;

#ifndef USE_LIGHTMAP
	vec4 ambient_out;
	ambient_out.rgb = textureCubeLod(reflection_map, amb_normal, RADIANCE_MAX_LOD).rgb;
	ambient_out.rgb = mix(ref_ambient.rgb, ambient_out.rgb, ref_ambient.a);
	if (exterior) {
		ambient_out.rgb = mix(ambient, ambient_out.rgb, blend);
	}
	ambient_out.a = blend;
	ambient_out.rgb *= blend;
	ambient_accum += ambient_out;
#endif
}
#endif

#ifdef USE_REFLECTION_PROBE1
uniform samplerCube reflection_probe1; // texunit:-5
uniform highp mat4 refprobe1_local_matrix;
uniform bool refprobe1_use_box_project;
uniform highp vec3 refprobe1_box_extents;
uniform vec3 refprobe1_box_offset;
uniform bool refprobe1_exterior;
uniform float refprobe1_intensity;
uniform vec4 refprobe1_ambient;
#ifdef USE_VERTEX_LIGHTING
varying mediump vec4 refprobe1_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying mediump vec3 refprobe1_ambient_normal;
#endif
#endif
#endif

#ifdef USE_REFLECTION_PROBE2
uniform samplerCube reflection_probe2; // texunit:-6
uniform highp mat4 refprobe2_local_matrix;
uniform bool refprobe2_use_box_project;
uniform highp vec3 refprobe2_box_extents;
uniform vec3 refprobe2_box_offset;
uniform bool refprobe2_exterior;
uniform float refprobe2_intensity;
uniform vec4 refprobe2_ambient;
#ifdef USE_VERTEX_LIGHTING
varying mediump vec4 refprobe2_reflection_normal_blend;
#ifndef USE_LIGHTMAP
varying mediump vec3 refprobe2_ambient_normal;
#endif
#endif
#endif

#ifdef USE_LIGHTMAP
uniform mediump sampler2D lightmap; // texunit:-4
uniform mediump float lightmap_energy;
#endif

#ifdef USE_LIGHTMAP_CAPTURE
uniform mediump vec4 lightmap_captures[12];
#endif

#if defined(USE_VERTEX_LIGHTING) && (defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED))
varying vec4 fog_interp;
#endif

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

#if defined(USE_VERTEX_LIGHTING) && defined(USE_LIGHTING)
varying vec3 diffuse_interp;
varying vec3 specular_interp;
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

#ifdef RENDER_DEPTH
#ifdef RENDER_DEPTH_DUAL_PARABOLOID
varying highp float dp_clip;
#endif
#ifdef USE_RGBA_SHADOWS
varying highp vec4 position_interp;
#endif
#endif

#if defined(USE_SHADOW) && defined(USE_LIGHTING)
uniform highp sampler2D light_directional_shadow; // texunit:-3
uniform highp sampler2D light_shadow_atlas; // texunit:-3
uniform highp vec4 light_split_offsets;
uniform mediump vec4 shadow_color;
uniform highp vec2 shadow_pixel_size;
uniform highp vec4 light_clamp;

varying highp vec4 shadow_coord;
#if defined(LIGHT_USE_PSSM2) || defined(LIGHT_USE_PSSM4)
varying highp vec4 shadow_coord2;
#endif
#if defined(LIGHT_USE_PSSM4)
varying highp vec4 shadow_coord3;
varying highp vec4 shadow_coord4;
#endif

#ifdef USE_RGBA_SHADOWS
#define SHADOW_DEPTH(m_tex, m_uv) dot(texture2D((m_tex), (m_uv)), vec4(1.0 / (256.0 * 256.0 * 256.0), 1.0 / (256.0 * 256.0), 1.0 / 256.0, 1.0))
#else
#define SHADOW_DEPTH(m_tex, m_uv) (texture2D((m_tex), (m_uv)).r)
#endif

// 1.0 where the position is nearer the light than what the map holds.
highp float sample_shadow(highp sampler2D shadow, highp vec4 spos) {
	spos.xyz /= spos.w;
	highp vec2 pos = spos.xy;
	highp float depth = spos.z;
#if defined(SHADOW_MODE_PCF_13)
	highp float avg = step(depth, SHADOW_DEPTH(shadow, pos));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(shadow_pixel_size.x, 0.0)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(-shadow_pixel_size.x, 0.0)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(0.0, shadow_pixel_size.y)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(0.0, -shadow_pixel_size.y)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(shadow_pixel_size.x, shadow_pixel_size.y)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(-shadow_pixel_size.x, shadow_pixel_size.y)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(shadow_pixel_size.x, -shadow_pixel_size.y)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(-shadow_pixel_size.x, -shadow_pixel_size.y)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(shadow_pixel_size.x * 2.0, 0.0)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(-shadow_pixel_size.x * 2.0, 0.0)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(0.0, shadow_pixel_size.y * 2.0)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(0.0, -shadow_pixel_size.y * 2.0)));
	return avg * (1.0 / 13.0);
#elif defined(SHADOW_MODE_PCF_5)
	highp float avg = step(depth, SHADOW_DEPTH(shadow, pos));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(shadow_pixel_size.x, 0.0)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(-shadow_pixel_size.x, 0.0)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(0.0, shadow_pixel_size.y)));
	avg += step(depth, SHADOW_DEPTH(shadow, pos + vec2(0.0, -shadow_pixel_size.y)));
	return avg * (1.0 / 5.0);
#else
	return step(depth, SHADOW_DEPTH(shadow, pos));
#endif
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

#if !defined(USE_LIGHT_SHADER_CODE)
float scene_schlick(float x) {
	float m = clamp(1.0 - x, 0.0, 1.0);
	float m2 = m * m;
	return m2 * m2 * m;
}

float scene_g1v(float dotNV, float k) {
	return 1.0 / (dotNV * (1.0 - k) + k);
}

float scene_gtr1(float NdotH, float a) {
	if (a >= 1.0)
		return 1.0 / 3.14159265359;
	float a2 = a * a;
	float t = 1.0 + (a2 - 1.0) * NdotH * NdotH;
	return (a2 - 1.0) / (3.14159265359 * log(a2) * t);
}

// The material's diffuse and specular models for one light.
void light_compute_default(
		vec3 N,
		vec3 L,
		vec3 V,
		vec3 B,
		vec3 T,
		vec3 light_color,
		vec3 attenuation,
		vec3 diffuse_color,
		vec3 transmission,
		float specular_blob_intensity,
		float roughness,
		float metallic,
		float specular,
		float rim,
		float rim_tint,
		float clearcoat,
		float clearcoat_gloss,
		float anisotropy,
		inout vec3 diffuse_light,
		inout vec3 specular_light) {
	float NdotL = dot(N, L);
	float cNdotL = max(NdotL, 0.0);
	float NdotV = dot(N, V);
	float cNdotV = max(abs(NdotV), 1e-6);

#if defined(DIFFUSE_BURLEY) || defined(SPECULAR_BLINN) || defined(SPECULAR_SCHLICK_GGX) || defined(LIGHT_USE_CLEARCOAT)
	vec3 H = normalize(V + L);
#endif
#if defined(SPECULAR_BLINN) || defined(SPECULAR_SCHLICK_GGX) || defined(LIGHT_USE_CLEARCOAT)
	float cNdotH = max(dot(N, H), 0.0);
#endif
#if defined(DIFFUSE_BURLEY) || defined(SPECULAR_SCHLICK_GGX) || defined(LIGHT_USE_CLEARCOAT)
	float cLdotH = max(dot(L, H), 0.0);
#endif

	if (metallic < 1.0) {
#if defined(DIFFUSE_OREN_NAYAR)
		vec3 diffuse_brdf_NL;
#else
		float diffuse_brdf_NL;
#endif

#if defined(DIFFUSE_LAMBERT_WRAP)
		diffuse_brdf_NL = max(0.0, (NdotL + roughness) / ((1.0 + roughness) * (1.0 + roughness)));
#elif defined(DIFFUSE_OREN_NAYAR)
		{
			float LdotV = dot(L, V);
			float s = LdotV - NdotL * NdotV;
			float t = mix(1.0, max(NdotL, NdotV), step(0.0, s));
			float sigma2 = roughness * roughness;
			vec3 A = 1.0 + sigma2 * (-0.5 / (sigma2 + 0.33) + 0.17 * diffuse_color / (sigma2 + 0.13));
			float B = 0.45 * sigma2 / (sigma2 + 0.09);
			diffuse_brdf_NL = cNdotL * (A + vec3(B) * s / t) * (1.0 / 3.14159265359);
		}
#elif defined(DIFFUSE_TOON)
		diffuse_brdf_NL = smoothstep(-roughness, max(roughness, 0.01), NdotL);
#elif defined(DIFFUSE_BURLEY)
		{
			float FD90_minus_1 = 2.0 * cLdotH * cLdotH * roughness - 0.5;
			float FdV = 1.0 + FD90_minus_1 * scene_schlick(cNdotV);
			float FdL = 1.0 + FD90_minus_1 * scene_schlick(cNdotL);
			diffuse_brdf_NL = (1.0 / 3.14159265359) * FdV * FdL * cNdotL;
		}
#else
		diffuse_brdf_NL = cNdotL * (1.0 / 3.14159265359);
#endif

		diffuse_light += light_color * diffuse_color * diffuse_brdf_NL * attenuation;
#if defined(TRANSMISSION_USED)
		diffuse_light += light_color * diffuse_color * (vec3(1.0 / 3.14159265359) - diffuse_brdf_NL) * transmission * attenuation;
#endif
#if defined(LIGHT_USE_RIM)
		float rim_light = pow(max(0.0, 1.0 - cNdotV), max(0.0, (1.0 - roughness) * 16.0));
		diffuse_light += rim_light * rim * mix(vec3(1.0), diffuse_color, rim_tint) * light_color;
#endif
	}

	if (roughness > 0.0) {
		vec3 specular_brdf_NL = vec3(0.0);
#if defined(SPECULAR_BLINN)
		float shininess = exp2(15.0 * (1.0 - roughness) + 1.0) * 0.25;
		float blinn = pow(cNdotH, shininess);
		blinn *= (shininess + 8.0) * (1.0 / (8.0 * 3.14159265359));
		specular_brdf_NL = vec3(blinn / max(4.0 * cNdotV * cNdotL, 0.75));
#elif defined(SPECULAR_PHONG)
		vec3 R = normalize(-reflect(L, N));
		float cRdotV = max(0.0, dot(R, V));
		float shininess = exp2(15.0 * (1.0 - roughness) + 1.0) * 0.25;
		float phong = pow(cRdotV, shininess);
		phong *= (shininess + 8.0) * (1.0 / (8.0 * 3.14159265359));
		specular_brdf_NL = vec3(phong / max(4.0 * cNdotV * cNdotL, 0.75));
#elif defined(SPECULAR_TOON)
		vec3 R = normalize(-reflect(L, N));
		float RdotV = dot(R, V);
		float mid = 1.0 - roughness;
		mid *= mid;
		specular_brdf_NL = vec3(smoothstep(mid - roughness * 0.5, mid + roughness * 0.5, RdotV) * mid);
#elif defined(SPECULAR_SCHLICK_GGX)
		float alpha_ggx = roughness * roughness;
#if defined(LIGHT_USE_ANISOTROPY)
		float aspect = sqrt(1.0 - anisotropy * 0.9);
		float ax = alpha_ggx / aspect;
		float ay = alpha_ggx * aspect;
		float XdotH = dot(T, H);
		float YdotH = dot(B, H);
		float denom = XdotH * XdotH / (ax * ax) + YdotH * YdotH / (ay * ay) + cNdotH * cNdotH;
		float D = 1.0 / (3.14159265359 * ax * ay * denom * denom);
		float TdotV = dot(T, V);
		float BdotV = dot(B, V);
		float TdotL = dot(T, L);
		float BdotL = dot(B, L);
		float lambdaV = cNdotL * length(vec3(ax * TdotV, ay * BdotV, cNdotV));
		float lambdaL = cNdotV * length(vec3(ax * TdotL, ay * BdotL, cNdotL));
		float G = 0.5 / (lambdaV + lambdaL);
#else
		float alpha2 = alpha_ggx * alpha_ggx;
		float d_denom = 1.0 + (alpha2 - 1.0) * cNdotH * cNdotH;
		float D = alpha2 / (3.14159265359 * d_denom * d_denom);
		float G = 0.5 / mix(2.0 * cNdotL * cNdotV, cNdotL + cNdotV, alpha_ggx);
#endif
		vec3 f0 = mix(vec3(0.16 * specular * specular), diffuse_color, metallic);
		vec3 F = mix(vec3(scene_schlick(cLdotH)), vec3(1.0), f0);
		specular_brdf_NL = cNdotL * D * F * G;
#endif
		specular_light += specular_brdf_NL * light_color * specular_blob_intensity * attenuation;

#if defined(LIGHT_USE_CLEARCOAT)
		float Fr = mix(0.04, 1.0, scene_schlick(cLdotH));
		float Dr = scene_gtr1(cNdotH, mix(0.1, 0.001, clearcoat_gloss));
		float Gr = 0.25 / (cLdotH * cLdotH);
		specular_light += 0.25 * clearcoat * Gr * Fr * Dr * cNdotL * light_color * attenuation;
#endif
	}
}
#endif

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

#if defined(ALPHA_SCISSOR_USED)
	if (alpha < alpha_scissor) {
		discard;
	}
#endif
#ifdef USE_DEPTH_PREPASS
	if (alpha < 0.99) {
		discard;
	}
#endif

#if defined(RENDER_DEPTH)
#ifdef RENDER_DEPTH_DUAL_PARABOLOID
	// The other hemisphere belongs to the other half.
	if (dp_clip > 0.0) {
		discard;
	}
#endif
#ifdef USE_RGBA_SHADOWS
	// The window depth spread over four bytes, the coarsest in alpha.
	highp float depth = ((position_interp.z / position_interp.w) + 1.0) * 0.5;
	highp vec4 comp = fract(depth * vec4(256.0 * 256.0 * 256.0, 256.0 * 256.0, 256.0, 1.0));
	comp -= comp.xxyz * vec4(0.0, 1.0 / 256.0, 1.0 / 256.0, 1.0 / 256.0);
	gl_FragColor = comp;
#else
	gl_FragColor = vec4(1.0);
#endif
#elif defined(SHADELESS)
	gl_FragColor = vec4(albedo, alpha);
#else
	vec3 ambient_light = vec3(0.0);
	vec3 diffuse_light = vec3(0.0);
	vec3 specular_light = vec3(0.0);

	float specular_blob_intensity = 1.0;
#if defined(SPECULAR_TOON)
	specular_blob_intensity *= specular * 2.0;
#endif

#ifdef BASE_PASS
#ifdef USE_RADIANCE_MAP
	{
		vec3 ref_vec = reflect(-view, normal);
		ref_vec = normalize((radiance_inverse_xform * vec4(ref_vec, 0.0)).xyz);
		ref_vec.z *= -1.0;
		specular_light = textureCubeLod(radiance_map, ref_vec, roughness * RADIANCE_MAX_LOD).xyz * bg_energy;
		// The sky's light from around the normal, at the roughest level.
		vec3 ambient_dir = normalize((radiance_inverse_xform * vec4(normal, 0.0)).xyz);
		vec3 env_ambient = textureCubeLod(radiance_map, ambient_dir, RADIANCE_MAX_LOD).xyz * bg_energy;
		ambient_light = mix(ambient_color.rgb, env_ambient, ambient_sky_contribution);
	}
#else
	ambient_light = ambient_color.rgb;
#endif
	ambient_light *= ambient_energy;

#if defined(USE_REFLECTION_PROBE1) || defined(USE_REFLECTION_PROBE2)
	{
		vec4 ambient_accum = vec4(0.0);
		vec4 reflection_accum = vec4(0.0);
#ifdef USE_REFLECTION_PROBE1
#if defined(USE_VERTEX_LIGHTING)
#ifdef USE_LIGHTMAP
		vec3 refprobe1_amb = vec3(0.0);
#else
		vec3 refprobe1_amb = refprobe1_ambient_normal;
#endif
		reflection_process_vertex(reflection_probe1, refprobe1_reflection_normal_blend, refprobe1_amb, refprobe1_exterior, refprobe1_intensity, refprobe1_ambient, roughness, ambient_light, specular_light, reflection_accum, ambient_accum);
#else
		reflection_process(reflection_probe1, normal, vertex_interp, refprobe1_local_matrix, refprobe1_use_box_project, refprobe1_box_extents, refprobe1_box_offset, refprobe1_exterior, refprobe1_intensity, refprobe1_ambient, roughness, ambient_light, specular_light, reflection_accum, ambient_accum);
#endif
#endif
#ifdef USE_REFLECTION_PROBE2
#if defined(USE_VERTEX_LIGHTING)
#ifdef USE_LIGHTMAP
		vec3 refprobe2_amb = vec3(0.0);
#else
		vec3 refprobe2_amb = refprobe2_ambient_normal;
#endif
		reflection_process_vertex(reflection_probe2, refprobe2_reflection_normal_blend, refprobe2_amb, refprobe2_exterior, refprobe2_intensity, refprobe2_ambient, roughness, ambient_light, specular_light, reflection_accum, ambient_accum);
#else
		reflection_process(reflection_probe2, normal, vertex_interp, refprobe2_local_matrix, refprobe2_use_box_project, refprobe2_box_extents, refprobe2_box_offset, refprobe2_exterior, refprobe2_intensity, refprobe2_ambient, roughness, ambient_light, specular_light, reflection_accum, ambient_accum);
#endif
#endif
		if (reflection_accum.a > 0.0) {
			specular_light = reflection_accum.rgb / reflection_accum.a;
		}
#ifndef USE_LIGHTMAP
		if (ambient_accum.a > 0.0) {
			ambient_light = ambient_accum.rgb / ambient_accum.a;
		}
#endif
	}
#endif

#ifdef USE_LIGHTMAP
	ambient_light = texture2D(lightmap, uv2_interp).rgb * lightmap_energy;
#endif

#ifdef USE_LIGHTMAP_CAPTURE
	{
		// Twelve cones around the normal in world space.
		vec3 cone_dirs[12];
		cone_dirs[0] = vec3(0.0, 0.0, 1.0);
		cone_dirs[1] = vec3(0.866025, 0.0, 0.5);
		cone_dirs[2] = vec3(0.267617, 0.823639, 0.5);
		cone_dirs[3] = vec3(-0.700629, 0.509037, 0.5);
		cone_dirs[4] = vec3(-0.700629, -0.509037, 0.5);
		cone_dirs[5] = vec3(0.267617, -0.823639, 0.5);
		cone_dirs[6] = vec3(0.0, 0.0, -1.0);
		cone_dirs[7] = vec3(0.866025, 0.0, -0.5);
		cone_dirs[8] = vec3(0.267617, 0.823639, -0.5);
		cone_dirs[9] = vec3(-0.700629, 0.509037, -0.5);
		cone_dirs[10] = vec3(-0.700629, -0.509037, -0.5);
		cone_dirs[11] = vec3(0.267617, -0.823639, -0.5);

		vec3 local_normal = normalize(camera_matrix * vec4(normal, 0.0)).xyz;
		vec4 captured = vec4(0.0);
		float sum = 0.0;
		for (int i = 0; i < 12; i++) {
			float amount = max(0.0, dot(local_normal, cone_dirs[i]));
			sum += amount;
			captured += lightmap_captures[i] * amount;
		}
		captured /= max(sum, 0.0001);
		ambient_light = captured.rgb;
	}
#endif
#endif

#ifdef USE_LIGHTING
	vec3 light_vec;
	vec3 light_att = vec3(1.0);
#if defined(LIGHT_MODE_DIRECTIONAL)
	light_vec = -light_direction;
#else
	highp vec3 light_rel = light_position - vertex;
	highp float light_length = length(light_rel);
	light_vec = light_length > 0.0 ? light_rel / light_length : vec3(0.0, 0.0, 1.0);
	highp float t = light_length / light_range;
	light_att = vec3(t < 1.0 ? pow(max(1.0 - t, 0.0), light_attenuation) : 0.0);
#if defined(LIGHT_MODE_SPOT)
	float spot_cos = dot(-light_vec, light_direction);
	if (spot_cos > light_spot_angle) {
		float spot_rim = max(0.0001, (1.0 - spot_cos) / (1.0 - light_spot_angle));
		light_att *= 1.0 - pow(spot_rim, light_spot_attenuation);
	} else {
		light_att = vec3(0.0);
	}
#endif
#endif

#ifdef USE_SHADOW
	{
		highp float shadow = 1.0;
#if defined(LIGHT_MODE_OMNI)
		// Two paraboloid halves in the slot: the second one past the first
		// along the rectangle's longer side.
		highp vec3 splane = shadow_coord.xyz;
		highp float shadow_len = length(splane);
		splane = normalize(splane);
		highp vec4 clamp_rect = light_clamp;
		if (splane.z >= 0.0) {
			splane.z += 1.0;
			if (clamp_rect.w > clamp_rect.z) {
				clamp_rect.x += clamp_rect.z;
			} else {
				clamp_rect.y += clamp_rect.w;
			}
		} else {
			splane.z = 1.0 - splane.z;
		}
		splane.xy /= splane.z;
		splane.xy = splane.xy * 0.5 + 0.5;
		splane.z = shadow_len / light_range;
		splane.xy = clamp_rect.xy + splane.xy * clamp_rect.zw;
		shadow = sample_shadow(light_shadow_atlas, vec4(splane, 1.0));
#elif defined(LIGHT_MODE_SPOT)
		shadow = sample_shadow(light_shadow_atlas, shadow_coord);
#elif defined(LIGHT_MODE_DIRECTIONAL)
		highp float depth_z = -vertex.z;
#if defined(LIGHT_USE_PSSM4)
		if (depth_z < light_split_offsets.w) {
			highp vec4 pssm_coord;
			highp vec4 pssm_next = vec4(0.0);
			highp float pssm_fade = 0.0;
			if (depth_z < light_split_offsets.y) {
				if (depth_z < light_split_offsets.x) {
					pssm_coord = shadow_coord;
					pssm_next = shadow_coord2;
					pssm_fade = smoothstep(0.0, light_split_offsets.x, depth_z);
				} else {
					pssm_coord = shadow_coord2;
					pssm_next = shadow_coord3;
					pssm_fade = smoothstep(light_split_offsets.x, light_split_offsets.y, depth_z);
				}
			} else {
				if (depth_z < light_split_offsets.z) {
					pssm_coord = shadow_coord3;
					pssm_next = shadow_coord4;
					pssm_fade = smoothstep(light_split_offsets.y, light_split_offsets.z, depth_z);
				} else {
					pssm_coord = shadow_coord4;
				}
			}
			shadow = sample_shadow(light_directional_shadow, pssm_coord);
#if defined(LIGHT_USE_PSSM_BLEND)
			if (pssm_fade > 0.0 && depth_z < light_split_offsets.z) {
				shadow = mix(shadow, sample_shadow(light_directional_shadow, pssm_next), pssm_fade);
			}
#endif
		}
#elif defined(LIGHT_USE_PSSM2)
		if (depth_z < light_split_offsets.y) {
			highp vec4 pssm_coord;
			highp float pssm_fade = 0.0;
			if (depth_z < light_split_offsets.x) {
				pssm_coord = shadow_coord;
				pssm_fade = smoothstep(0.0, light_split_offsets.x, depth_z);
			} else {
				pssm_coord = shadow_coord2;
			}
			shadow = sample_shadow(light_directional_shadow, pssm_coord);
#if defined(LIGHT_USE_PSSM_BLEND)
			if (pssm_fade > 0.0 && depth_z < light_split_offsets.x) {
				shadow = mix(shadow, sample_shadow(light_directional_shadow, shadow_coord2), pssm_fade);
			}
#endif
		}
#else
		if (depth_z < light_split_offsets.x) {
			shadow = sample_shadow(light_directional_shadow, shadow_coord);
		}
#endif
#endif
		light_att *= mix(shadow_color.rgb, vec3(1.0), shadow);
	}
#endif

#if defined(USE_VERTEX_LIGHTING)
	diffuse_light += diffuse_interp * albedo * light_att;
	specular_light += specular_interp * specular_blob_intensity * light_att;
#elif defined(USE_LIGHT_SHADER_CODE)
	light_compute(normal, light_vec, view, light_color.rgb, light_att, albedo, roughness, metallic, specular, rim, rim_tint, clearcoat, clearcoat_gloss, anisotropy, transmission, diffuse_light, specular_light);
#else
	light_compute_default(normal, light_vec, view, binormal, tangent, light_color.rgb, light_att, albedo, transmission, specular_blob_intensity * light_specular, roughness, metallic, specular, rim, rim_tint, clearcoat, clearcoat_gloss, anisotropy, diffuse_light, specular_light);
#endif
#endif

	ambient_light *= albedo;
#if defined(ENABLE_AO)
	ambient_light *= ao;
	float ao_light = mix(1.0, ao, ao_light_affect);
	diffuse_light *= ao_light;
	specular_light *= ao_light;
#endif
	diffuse_light *= 1.0 - metallic;
	ambient_light *= 1.0 - metallic;

	{
#if defined(DIFFUSE_TOON)
		specular_light *= specular * metallic * albedo * 2.0;
#else
		// Environment BRDF, approximated.
		const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
		const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
		vec4 r = roughness * c0 + c1;
		float ndotv = clamp(dot(normal, view), 0.0, 1.0);
		float a004 = min(r.x * r.x, exp2(-9.28 * ndotv)) * r.x + r.y;
		vec2 env = vec2(-1.04, 1.04) * a004 + r.zw;
		vec3 f0 = mix(vec3(0.16 * specular * specular), albedo, metallic);
		specular_light *= env.x * f0 + env.y;
#endif
	}

	vec3 color = ambient_light + diffuse_light + specular_light;
#ifdef BASE_PASS
	color += emission;
#endif

#if defined(FOG_DEPTH_ENABLED) || defined(FOG_HEIGHT_ENABLED)
#if defined(USE_VERTEX_LIGHTING)
	vec3 fog_color = fog_interp.rgb;
	float fog_amount = fog_interp.a;
#else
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

// Sets up the tables that tie the names in the two sources to numbers, then hands everything to
// setup. The tables are static, so pointers to them stay valid after init returns. A name added to
// the GLSL has to be added to the matching table here too: plain uniforms to uniform_names,
// samplers to texunit_pairs, attributes to attribute_pairs and switches to conditional_defines.
void SceneShaderGLES2::init() {
	// Each entry is a whole preprocessor line with its line break, so that several can be joined
	// in front of the source. Some switches work just in company: USE_SKELETON_SOFTWARE needs
	// USE_SKELETON, RENDER_DEPTH_DUAL_PARABOLOID needs RENDER_DEPTH, and USE_SHADOW needs
	// USE_LIGHTING. The material switches the sources also test, such as DIFFUSE_BURLEY or
	// ENABLE_AO, are not in this table, so they have to arrive with the material.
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
	// A uniform that a variant's conditions leave out has no location in that program, and OpenGL
	// ignores writes to location -1. That is why one list can serve the variants together.
	// lightmap_captures names an array by its bare name, which gives the location of its first
	// element.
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
		"ambient_sky_contribution",
		"radiance_inverse_xform",
		"refprobe1_local_matrix",
		"refprobe1_use_box_project",
		"refprobe1_box_extents",
		"refprobe1_box_offset",
		"refprobe1_exterior",
		"refprobe1_intensity",
		"refprobe1_ambient",
		"refprobe2_local_matrix",
		"refprobe2_use_box_project",
		"refprobe2_box_extents",
		"refprobe2_box_offset",
		"refprobe2_exterior",
		"refprobe2_intensity",
		"refprobe2_ambient",
		"lightmap_energy",
		"lightmap_captures",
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
		"light_bias",
		"light_normal_bias",
		"shadow_dual_paraboloid_render_zfar",
		"shadow_dual_paraboloid_render_side",
		"shadow_color",
		"light_shadow_matrix",
		"light_shadow_matrix2",
		"light_shadow_matrix3",
		"light_shadow_matrix4",
		"shadow_pixel_size",
		"light_split_offsets",
		"light_clamp",
	};
	// The numbers repeat the attrib notes in the vertex source, and the code that feeds the vertex
	// arrays has to use the same ones. Slots 6 and 7 serve skinning from the bone texture, and 13
	// to 15 serve skinning done on the processor; one variant declares just one of these sets.
	// Slots 11 and 12 carry the instance values.
	static const AttributePair attribute_pairs[] = {
		{ "vertex_attrib", 0 },
		{ "normal_attrib", 1 },
		{ "tangent_attrib", 2 },
		{ "color_attrib", 3 },
		{ "uv_attrib", 4 },
		{ "uv2_attrib", 5 },
		{ "bone_ids", 6 },
		{ "bone_weights", 7 },
		{ "instance_color", 11 },
		{ "instance_custom_data", 12 },
		{ "bone_transform_row_0", 13 },
		{ "bone_transform_row_1", 14 },
		{ "bone_transform_row_2", 15 },
	};
	// The two shadow samplers can share -3 because a variant reads one of them: omni and spot
	// lights use the atlas, and directional lights use light_directional_shadow. Samplers with the
	// same number see the same bound texture.
	static const TexUnitPair texunit_pairs[] = {
		{ "bone_transforms", -1 },
		{ "radiance_map", -2 },
		{ "light_shadow_atlas", -3 },
		{ "light_directional_shadow", -3 },
		{ "lightmap", -4 },
		{ "reflection_probe1", -5 },
		{ "reflection_probe2", -6 },
		{ "screen_texture", -4 },
		{ "depth_texture", -4 },
	};

	// The count of 30 is written by hand and must be raised with each new entry in
	// conditional_defines. The other three counts follow their arrays by themselves.
	setup(conditional_defines, 30, uniform_names, sizeof(uniform_names) / sizeof(uniform_names[0]), attribute_pairs, sizeof(attribute_pairs) / sizeof(attribute_pairs[0]), texunit_pairs, sizeof(texunit_pairs) / sizeof(texunit_pairs[0]), scene_vertex, scene_fragment, 0, 0);
}
