#pragma once

#include "core/error_macros.h"
#include "core/ustring.h"
#include "core/vector.h"

// Sets the hint of the setting that names the server to use: "DEFAULT",
// then every registered name from the last to the first.
void server_registry_list_choices(const String &p_setting, const Vector<String> &p_names);

// Server implementations of one kind by name, and which one is the default.
// TManager names the kind's setting (its `setting_property_name`). Only grows,
// and only during start-up on the main thread, so it has no lock.
template <class TManager, class TServer>
class ServerRegistry {
	struct ClassInfo {
		String name;
		TServer *(*create_callback)() = nullptr;

		ClassInfo() {}
		ClassInfo(const String &p_name, TServer *(*p_create_callback)()) :
				name(p_name),
				create_callback(p_create_callback) {}
	};

	static inline Vector<ClassInfo> servers;
	static inline int default_server_id = -1;
	static inline int default_server_priority = -1;

	static void on_servers_changed() {
		Vector<String> names;
		for (int i = 0; i < servers.size(); i++) {
			names.push_back(servers[i].name);
		}
		server_registry_list_choices(TManager::setting_property_name, names);
	}

public:
	// The name must be new; the default does not change.
	static void register_server(const String &p_name, TServer *(*p_creat_callback)()) {
		FAIL_IF(!p_creat_callback);
		FAIL_IF(find_server_id(p_name) != -1);
		servers.push_back(ClassInfo(p_name, p_creat_callback));
		on_servers_changed();
	}
	// Takes effect only above the current default's priority (-1 while none).
	static void set_default_server(const String &p_name, int p_priority = 0) {
		const int id = find_server_id(p_name);
		FAIL_IF(id == -1);
		if (default_server_priority < p_priority) {
			default_server_id = id;
			default_server_priority = p_priority;
		}
	}
	// Exact name, letter case included; -1 when not registered.
	static int find_server_id(const String &p_name) {
		for (int i = servers.size() - 1; i >= 0; i--) {
			if (p_name == servers[i].name) {
				return i;
			}
		}
		return -1;
	}
	static int get_servers_count() { return servers.size(); }
	static String get_server_name(int p_id) {
		FAIL_INDEX_V(p_id, get_servers_count(), "");
		return servers[p_id].name;
	}
	// Both return a new server that the caller owns, or null.
	static TServer *new_default_server() {
		FAIL_IF_V(default_server_id == -1, nullptr);
		return servers[default_server_id].create_callback();
	}
	static TServer *new_server(const String &p_name) {
		const int id = find_server_id(p_name);
		if (id == -1) {
			return nullptr;
		}
		return servers[id].create_callback();
	}
};
