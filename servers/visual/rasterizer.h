#pragma once

#include "core/color.h"

// The back end that turns the rendering server's frames into GPU work. The
// server does not know which back end it gets: the platform installs a
// creator (the GLES2 back end's make_current) before the server is made.
class Rasterizer {
protected:
	static Rasterizer *(*_create_func)();

public:
	// A new back end from the installed creator, or null when none is.
	static Rasterizer *create();

	virtual void initialize() = 0;
	virtual void begin_frame(double p_frame_step) = 0;
	// Fills the whole window with the colour.
	virtual void clear(const Color &p_color) = 0;
	virtual void end_frame(bool p_swap_buffers) = 0;
	virtual void finalize() = 0;

	virtual ~Rasterizer() {}
};
