/*
 * Defines the setting path under which the 2D physics engine is chosen.
 */
#include "servers/physics_2d_server_manager.h"

const String Physics2DServerManager::setting_property_name = "physics/2d/physics_engine";
