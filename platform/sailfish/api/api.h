#pragma once

#include "main/main.h"

// The script-facing APIs of this platform: registered in start-up phase two,
// after the scene classes, and removed at shutdown.
void register_platform_apis();
void unregister_platform_apis();

// The hooks this platform hands to start-up before Main::setup.
Main::PlatformHooks platform_main_hooks();

void register_javascript_api();
void unregister_javascript_api();
