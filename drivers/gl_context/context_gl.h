#pragma once

#include "core/error_list.h"

// The platform's GL context and the window it draws into. Exactly one exists;
// the rendering back end reaches it through the singleton, so it never needs
// to know which platform made it.
class ContextGL {
	static ContextGL *singleton;

public:
	static ContextGL *get_singleton();

	virtual void release_current() = 0;
	virtual void make_current() = 0;
	virtual void swap_buffers() = 0;
	virtual Error initialize() = 0;
	virtual void set_use_vsync(bool p_use) = 0;
	virtual bool is_using_vsync() const = 0;

	// A second context reports and leaves the first one in place.
	ContextGL();
	virtual ~ContextGL();
};
