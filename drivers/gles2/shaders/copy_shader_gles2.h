#pragma once

#include "drivers/gles2/shader_gles2.h"

// Copies a 2D texture, a cube map or a panorama into the bound framebuffer,
// optionally a sub-rectangle, with alpha and brightness changes.
class CopyShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_COPY_SECTION,
		USE_ASYM_PANO,
		USE_CUBEMAP,
		USE_MULTIPLIER,
		USE_CUSTOM_ALPHA,
		USE_PANORAMA,
		USE_NO_ALPHA,
	};

	enum Uniforms {
		COPY_SECTION,
		PANO_TRANSFORM,
		ASYM_PROJ,
		MULTIPLIER,
		CUSTOM_ALPHA,
		SKY_TRANSFORM,
	};

	String get_shader_name() const override { return "CopyShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
