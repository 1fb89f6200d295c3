#pragma once

#include "core/error_list.h"
#include "servers/visual/rasterizer.h"

// The OpenGL ES 2.0 back end of the rendering server. So far it clears the
// window to the frame's colour and presents it; storage, the canvas and the
// scene renderers join with the back end itself. Every call needs the
// platform's GL context current on the calling thread.
class RasterizerGLES2 : public Rasterizer {
	static Rasterizer *_create_current();

public:
	// Whether the platform's context can run this back end (always, here).
	static Error is_viable();
	// Installs this back end as the one the rendering server creates.
	static void make_current();
	static void register_config();

	void initialize() override;
	void begin_frame(double p_frame_step) override;
	void clear(const Color &p_color) override;
	void end_frame(bool p_swap_buffers) override;
	void finalize() override;
};
