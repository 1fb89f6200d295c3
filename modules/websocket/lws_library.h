#pragma once

#include "drivers/unix/system_library.h"

#include <libwebsockets.h>

// libwebsockets is opened by the first client or server made: it brings
// OpenSSL and libcap along, which no other start-up needs. Its own TLS is
// not used (the client's relay runs the engine's).
#define LWS_FUNCTIONS(F)              \
	F(lws_set_log_level)              \
	F(lws_create_context)             \
	F(lws_context_destroy)            \
	F(lws_context_user)               \
	F(lws_client_connect_via_info)    \
	F(lws_adopt_socket)               \
	F(lws_service)                    \
	F(lws_get_context)                \
	F(lws_get_protocol)               \
	F(lws_get_socket_fd)              \
	F(lws_hdr_copy)                   \
	F(lws_wsi_user)                   \
	F(lws_write)                      \
	F(lws_callback_on_writable)       \
	F(lws_set_timeout)                \
	F(lws_close_reason)               \
	F(lws_is_first_fragment)          \
	F(lws_is_final_fragment)          \
	F(lws_frame_is_binary)

struct LWSFunctions {
	LWS_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { LWS_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

// The functions, or null (reported) when this system cannot open the
// library. The first success also turns the library's own notices down to
// errors, so that they stay off the terminal. Any thread may call it.
const LWSFunctions *lws_open_library();

// The functions once lws_open_library() has given them: everything that
// holds a context, a connection or a callback's arguments may call this.
const LWSFunctions &lws_library();
