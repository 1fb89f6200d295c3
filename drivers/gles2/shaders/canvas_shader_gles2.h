#pragma once

#include "drivers/gles2/shader_gles2.h"

// The program family that draws every canvas command; canvas_item materials
// splice their code in at its marker lines. Its texts declare every GLSL name
// the shader compiler renames canvas built-ins to.
class CanvasShaderGLES2 : public ShaderGLES2 {
public:
	enum Conditionals {
		USE_GLES_OVER_GL,
		USE_SKELETON,
		USE_INSTANCING,
		USE_INSTANCE_CUSTOM,
		USE_TEXTURE_RECT,
		USE_LIGHTING,
		USE_SHADOWS,
		USE_PIXEL_SNAP,
		GL_EXT_SHADER_TEXTURE_LOD,
		GL_ARB_SHADER_TEXTURE_LOD,
		SCREEN_TEXTURE_USED,
		SCREEN_UV_USED,
		USE_FORCE_LANDSCAPE,
		USE_FORCE_REPEAT,
		USE_RGBA_SHADOWS,
		SHADOW_USE_GRADIENT,
		SHADOW_FILTER_NEAREST,
		SHADOW_FILTER_PCF3,
		SHADOW_FILTER_PCF5,
		SHADOW_FILTER_PCF7,
		SHADOW_FILTER_PCF9,
		SHADOW_FILTER_PCF13,
		// Rectangles of several items in one draw (a renderer detail, not
		// for materials).
		USE_BATCH,
		// A white modulate, whose product changes no value: left out, as
		// it costs a software rasteriser much of a sprite's time.
		SKIP_FINAL_MODULATE,
		// Vertices that are all white, as above: the interpolated colour
		// and its product are left out.
		SKIP_VERTEX_COLOR,
	};

	enum Uniforms {
		PROJECTION_MATRIX,
		MODELVIEW_MATRIX,
		EXTRA_MATRIX,
		SKELETON_TEXTURE_SIZE,
		SKELETON_TRANSFORM,
		SKELETON_TRANSFORM_INVERSE,
		COLOR_TEXPIXEL_SIZE,
		DST_RECT,
		SRC_RECT,
		TIME,
		LIGHT_MATRIX,
		LIGHT_MATRIX_INVERSE,
		LIGHT_LOCAL_MATRIX,
		SHADOW_MATRIX,
		LIGHT_COLOR,
		LIGHT_SHADOW_COLOR,
		LIGHT_POS,
		SHADOWPIXEL_SIZE,
		SHADOW_GRADIENT,
		LIGHT_HEIGHT,
		LIGHT_OUTSIDE_ALPHA,
		SHADOW_DISTANCE_MULT,
		FINAL_MODULATE,
		SCREEN_PIXEL_SIZE,
		FORCE_LANDSCAPE,
		USE_DEFAULT_NORMAL,
		// Set by the renderer only for its batch program (see
		// RasterizerCanvasGLES2::_flush_rect_batch); other programs keep
		// the unit they were linked with.
		COLOR_TEXTURE,
	};

	String get_shader_name() const override { return "CanvasShaderGLES2"; }
	void init() override;

	void set_conditional(Conditionals p_conditional, bool p_enable) { _set_conditional(p_conditional, p_enable); }
	GLint get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }
};
