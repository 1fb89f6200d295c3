#pragma once

// The script-facing APIs of this platform: registered in start-up phase two,
// after the scene classes, and removed at shutdown.
void register_platform_apis();
void unregister_platform_apis();

void register_javascript_api();
void unregister_javascript_api();
