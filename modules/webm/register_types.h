/*
 * Declares the WebM module's setup function and its counterpart for teardown.
 */
#pragma once

void register_webm_types();
void unregister_webm_types();
