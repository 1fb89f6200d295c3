#include "platform/sailfish/glib_library.h"

static SystemLibraryFunctions<GLibFunctions> glib_functions("libglib-2.0.so.0");

const GLibFunctions *glib_library(const char *p_feature) {
	return glib_functions.get(p_feature);
}
