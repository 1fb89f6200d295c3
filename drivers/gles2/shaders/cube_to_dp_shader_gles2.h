#pragma once

#include "drivers/gles2/shader_gles2.h"

// Folds an omni light's depth cube map into the two paraboloid halves of its
// shadow atlas slot: each fragment of a half looks up the cube along its
// paraboloid direction and writes that distance from the light, over the far
// distance, as its depth.
class CubeToDpShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
	};

	enum Uniforms {
		Z_FLIP,
		Z_FAR,
		Z_NEAR,
		BIAS,
	};

	String get_shader_name() const override { return "CubeToDpShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
