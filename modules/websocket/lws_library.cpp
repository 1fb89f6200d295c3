/*
 * Fetches the libwebsockets function table and publishes it through an atomic pointer, so
 * lws_library() is valid only after lws_open_library() has succeeded once.
 */
#include "modules/websocket/lws_library.h"

#include "core/error_macros.h"

#include <atomic>
#include <mutex>

static SystemLibraryFunctions<LWSFunctions> lws_functions("libwebsockets.so.17");
static std::atomic<const LWSFunctions *> opened{ nullptr };
static std::once_flag quieted;

const LWSFunctions *lws_open_library() {
	const LWSFunctions *functions = lws_functions.get("WebSocket clients and servers");
	if (functions) {
		std::call_once(quieted, [functions] { functions->lws_set_log_level(LLL_ERR, nullptr); });
		// Pairs with the acquire load below, so a thread that sees the pointer also sees the
		// filled table.
		opened.store(functions, std::memory_order_release);
	}
	return functions;
}

const LWSFunctions &lws_library() {
	const LWSFunctions *functions = opened.load(std::memory_order_acquire);
	FATAL_IF(!functions);
	return *functions;
}
