#pragma once

#include "drivers/gles2/shader_gles2.h"

// Renders the depth of 2D occluders, seen from a light, into a row of the
// light's shadow buffer: a plain value in every channel, or packed into four
// 8-bit channels where float colour targets are missing.
class CanvasShadowShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_RGBA_SHADOWS,
	};

	enum Uniforms {
		PROJECTION_MATRIX,
		LIGHT_MATRIX,
		WORLD_MATRIX,
		DISTANCE_NORM,
	};

	String get_shader_name() const override { return "CanvasShadowShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
