/* A native library for the loading tests: it counts its entry points'
 * calls, keeps what the init options held and offers one procedure. */
#include "tandu_native.h"

#include <string.h>

static int init_calls;
static int terminate_calls;
static int singleton_calls;
static tandu_init_options options;
static const tandu_core_api_struct *api;

void tandu_redozevi_init(tandu_init_options *p_options) {
	init_calls++;
	options = *p_options;
	api = p_options->api_struct;
	if (api) {
		tandu_api_version want = { 1, 1 };
		tandu_api_version have = { 1, 0 };
		p_options->report_version_mismatch(p_options->library, "probe", want, have);
		p_options->report_loading_error(p_options->library, "probe loaded");
	}
}

void tandu_redozevi_terminate(tandu_terminate_options *p_options) {
	(void)p_options;
	terminate_calls++;
}

void tandu_redozevi_singleton(void) {
	singleton_calls++;
}

/* Uses the C library, so that its symbols are in the library's scope. */
size_t probe_length(const char *p_text) { return strlen(p_text); }

int probe_init_calls(void) { return init_calls; }
int probe_terminate_calls(void) { return terminate_calls; }
int probe_singleton_calls(void) { return singleton_calls; }
const tandu_init_options *probe_options(void) { return &options; }

/* A procedure for the "standard_varcall" call type. */
tandu_variant probe_answer(tandu_array *p_arguments) {
	tandu_variant result;
	(void)p_arguments;
	api->tandu_variant_new_int(&result, 42);
	return result;
}
