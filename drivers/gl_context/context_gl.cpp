/*
 * Tracks one live context; destroying it lets a later one register.
 */
#include "drivers/gl_context/context_gl.h"

#include "core/error_macros.h"

ContextGL *ContextGL::singleton = nullptr;

ContextGL *ContextGL::get_singleton() {
	return singleton;
}

ContextGL::ContextGL() {
	FAIL_IF(singleton);
	singleton = this;
}

ContextGL::~ContextGL() {
	// A refused second context fails this test, leaving the first registered.
	if (singleton == this) {
		singleton = nullptr;
	}
}
