#pragma once

#include "drivers/gles2/shader_gles2.h"

// The program family of 3D surfaces; spatial materials splice their code in
// at its marker lines.
// Least form: it declares every GLSL name the shader compiler renames spatial
// built-ins to and runs the material's code with an unlit result, so that
// spatial shaders translate, link and draw; the scene renderer's lighting,
// shadows, skinning and instancing come with its own program text.
class SceneShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
	};

	enum Uniforms {
		PROJECTION_MATRIX,
		PROJECTION_INVERSE_MATRIX,
		CAMERA_MATRIX,
		CAMERA_INVERSE_MATRIX,
		WORLD_TRANSFORM,
		TIME,
		VIEWPORT_SIZE,
	};

	String get_shader_name() const override { return "SceneShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
