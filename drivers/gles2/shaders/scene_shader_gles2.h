#pragma once

#include "drivers/gles2/shader_gles2.h"

// The program family of 3D surfaces; spatial materials splice their code in
// at its marker lines.
// Least form: it declares every GLSL name the shader compiler renames spatial
// built-ins to and has every conditional of the family, but draws only the
// unshaded output, ambient light, emission and Lambert diffuse of one
// directional, omni or spot light, depth and height fog, and skinning by a
// bone texture; specular models, shadows, software skinning, instancing
// attributes, probes and lightmaps are not drawn yet.
class SceneShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_SKELETON,
		USE_SKELETON_SOFTWARE,
		USE_INSTANCING,
		RENDER_DEPTH,
		RENDER_DEPTH_DUAL_PARABOLOID,
		USE_VERTEX_LIGHTING,
		USE_REFLECTION_PROBE1,
		USE_REFLECTION_PROBE2,
		LIGHT_MODE_DIRECTIONAL,
		FOG_DEPTH_ENABLED,
		FOG_HEIGHT_ENABLED,
		LIGHT_MODE_OMNI,
		LIGHT_MODE_SPOT,
		GL_EXT_SHADER_TEXTURE_LOD,
		GL_ARB_SHADER_TEXTURE_LOD,
		USE_LIGHTMAP,
		USE_LIGHTMAP_CAPTURE,
		USE_RADIANCE_MAP,
		USE_LIGHTING,
		USE_SHADOW,
		USE_RGBA_SHADOWS,
		SHADOW_MODE_PCF_13,
		SHADOW_MODE_PCF_5,
		USE_DEPTH_PREPASS,
		BASE_PASS,
		LIGHT_USE_PSSM4,
		LIGHT_USE_PSSM_BLEND,
		LIGHT_USE_PSSM2,
		SHADELESS,
	};

	enum Uniforms {
		PROJECTION_MATRIX,
		PROJECTION_INVERSE_MATRIX,
		CAMERA_MATRIX,
		CAMERA_INVERSE_MATRIX,
		WORLD_TRANSFORM,
		TIME,
		VIEWPORT_SIZE,
		SCREEN_PIXEL_SIZE,
		AMBIENT_COLOR,
		AMBIENT_ENERGY,
		BG_ENERGY,
		AMBIENT_SKY_CONTRIBUTION,
		RADIANCE_INVERSE_XFORM,
		REFPROBE1_LOCAL_MATRIX,
		REFPROBE1_USE_BOX_PROJECT,
		REFPROBE1_BOX_EXTENTS,
		REFPROBE1_BOX_OFFSET,
		REFPROBE1_EXTERIOR,
		REFPROBE1_INTENSITY,
		REFPROBE1_AMBIENT,
		REFPROBE2_LOCAL_MATRIX,
		REFPROBE2_USE_BOX_PROJECT,
		REFPROBE2_BOX_EXTENTS,
		REFPROBE2_BOX_OFFSET,
		REFPROBE2_EXTERIOR,
		REFPROBE2_INTENSITY,
		REFPROBE2_AMBIENT,
		LIGHTMAP_ENERGY,
		LIGHTMAP_CAPTURES,
		LIGHT_COLOR,
		LIGHT_SPECULAR,
		LIGHT_DIRECTION,
		LIGHT_POSITION,
		LIGHT_RANGE,
		LIGHT_ATTENUATION,
		LIGHT_SPOT_ATTENUATION,
		LIGHT_SPOT_ANGLE,
		FOG_COLOR_BASE,
		FOG_SUN_COLOR_AMOUNT,
		FOG_TRANSMIT_ENABLED,
		FOG_TRANSMIT_CURVE,
		FOG_DEPTH_BEGIN,
		FOG_DEPTH_CURVE,
		FOG_MAX_DISTANCE,
		FOG_HEIGHT_MIN,
		FOG_HEIGHT_MAX,
		FOG_HEIGHT_CURVE,
		SKELETON_TEXTURE_SIZE,
		SKELETON_TRANSFORM,
		SKELETON_TRANSFORM_INVERSE,
		SKELETON_IN_WORLD_COORDS,
	};

	String get_shader_name() const override { return "SceneShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
