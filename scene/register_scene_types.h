#pragma once

// The scene classes: registered with the class registry at start-up, after
// the servers, and released at shutdown.
void register_scene_types();
void unregister_scene_types();
