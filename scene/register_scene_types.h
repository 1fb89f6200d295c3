#pragma once

// The scene classes: registered with the class registry at start-up, after
// the servers, and released at shutdown.
void register_scene_types();
void unregister_scene_types();

// Sets the scene classes' records up (their methods, properties, signals and
// constants) ahead of register_scene_types, which then only registers them:
// start-up does it while the driver starts on a thread of its own. Nothing
// else registration does happens here; the settings the classes define are
// kept back and defined at the registration's place.
void set_up_scene_classes();
