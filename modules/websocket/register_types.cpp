#include "modules/websocket/register_types.h"

// Least form: the WebSocket limit settings and classes join with WebSocket networking.

void register_websocket_types() {
}

void unregister_websocket_types() {
}
