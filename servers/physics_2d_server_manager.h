#pragma once

#include "core/ustring.h"
#include "core/vector.h"

class Physics2DServer;

// The 2D server implementations by name, and which one is the default. Only
// grows, and only during start-up on the main thread, so it has no lock.
class Physics2DServerManager {
	struct ClassInfo {
		String name;
		Physics2DServer *(*create_callback)() = nullptr;

		ClassInfo() {}
		ClassInfo(const String &p_name, Physics2DServer *(*p_create_callback)()) :
				name(p_name),
				create_callback(p_create_callback) {}
	};

	static Vector<ClassInfo> physics_2d_servers;
	static int default_server_id;
	static int default_server_priority;

	// Keeps the engine setting's list of choices: "DEFAULT", then every
	// name from the last registered to the first.
	static void on_servers_changed();

public:
	static const String setting_property_name;

	// The name must be new; the default does not change.
	static void register_server(const String &p_name, Physics2DServer *(*p_creat_callback)());
	// Takes effect only above the current default's priority (-1 while none).
	static void set_default_server(const String &p_name, int p_priority = 0);
	// Exact name, letter case included; -1 when not registered.
	static int find_server_id(const String &p_name);
	static int get_servers_count();
	static String get_server_name(int p_id);
	// Both return a new server that the caller owns, or null.
	static Physics2DServer *new_default_server();
	static Physics2DServer *new_server(const String &p_name);
};
