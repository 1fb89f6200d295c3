#pragma once

#include "drivers/unix/system_library.h"

#include <glib.h>

// GLib is opened by start-up's wait for the audio resource grant, not linked.
// Linked, it and its pcre2 sit in the search list that every symbol look-up
// walks, the GL driver's thousands among them (opened beside start-up, before
// the wait); opened after the driver, with RTLD_LOCAL, they lengthen none.
// Only the calls of the grant are used: the default main context and its
// idle sources. Where the device's own audio resource library is linked it
// brings GLib in with it, and the open finds that same library.
#define GLIB_FUNCTIONS(F)          \
	F(g_main_context_iteration)    \
	F(g_idle_add)                  \
	F(g_source_remove)

struct GLibFunctions {
	GLIB_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { GLIB_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

// The functions, or null (reported, naming p_feature) when this system
// cannot open GLib. Any thread may call it.
const GLibFunctions *glib_library(const char *p_feature);
