/*
 * Declares the paired calls that register and unregister the WebSocket types.
 */
#pragma once

void register_websocket_types();
void unregister_websocket_types();
