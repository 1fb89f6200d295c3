#pragma once

#include "servers/server_registry.h"

class Physics2DServer;

// The 2D server implementations by name, and which one is the default.
class Physics2DServerManager : public ServerRegistry<Physics2DServerManager, Physics2DServer> {
public:
	static const String setting_property_name;
};
