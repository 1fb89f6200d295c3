#pragma once

#include "drivers/gles2/shader_gles2.h"

// Renders one face of a cube map whose texels are the GGX-filtered radiance
// of a source cube map or panorama at one roughness: the mip levels of a
// sky's radiance map.
class CubemapFilterShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		GL_EXT_SHADER_TEXTURE_LOD,
		GL_ARB_SHADER_TEXTURE_LOD,
		USE_SOURCE_PANORAMA,
		LOW_QUALITY,
		USE_DIRECT_WRITE,
	};

	enum Uniforms {
		FACE_ID,
		ROUGHNESS,
		Z_FLIP,
	};

	String get_shader_name() const override { return "CubemapFilterShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
