#pragma once

#include "drivers/gles2/shader_gles2.h"

// Draws a render target's image through a radial lens distortion, for the
// eyes of a head-mounted display.
class LensDistortedShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
	};

	enum Uniforms {
		OFFSET,
		SCALE,
		EYE_CENTER,
		K1,
		K2,
		UPSCALE,
		ASPECT_RATIO,
	};

	String get_shader_name() const override { return "LensDistortedShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
