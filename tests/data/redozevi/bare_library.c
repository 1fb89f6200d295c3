/* A native library with a custom prefix and no terminate entry. */
#include "tandu_native.h"

static int init_calls;

void mylib_redozevi_init(tandu_init_options *p_options) {
	(void)p_options;
	init_calls++;
}

int bare_init_calls(void) { return init_calls; }
