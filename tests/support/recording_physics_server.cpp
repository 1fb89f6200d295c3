/*
 * Expands the 3D physics method list into the logging bodies of LoggingPhysicsServer, with a macro
 * for each form of entry, defined before the list is included.
 */
#include "support/recording_physics_server.h"

namespace tandu_test {

// Every listed operation is logged by name; a creation answers a fresh RID,
// any other question an empty value.
#define SERVER_CREATE(m_name, m_route, m_pool, m_script) \
	RID LoggingPhysicsServer::m_name() {                 \
		_record(#m_name);                                \
		return _make_rid();                              \
	}
#define SERVER_COMMAND(m_name, m_params, m_route, m_script)         \
	LISTED_DEFINE(LoggingPhysicsServer, void, m_name, m_params, ) { \
		_record(#m_name);                                           \
	}
// The empty braces value-initialize whatever type the entry returns: 0 for an int, false for a
// bool, null for a pointer.
#define SERVER_QUERY(m_ret, m_name, m_params, m_cv, m_route, m_script)   \
	LISTED_DEFINE(LoggingPhysicsServer, m_ret, m_name, m_params, m_cv) { \
		_record(#m_name);                                                \
		return {};                                                       \
	}
// A fill answers through its arguments, which are left here as the caller passed them.
#define SERVER_FILL(m_name, m_params, m_cv, m_route, m_script)          \
	LISTED_DEFINE(LoggingPhysicsServer, void, m_name, m_params, m_cv) { \
		_record(#m_name);                                               \
	}
#define SERVER_LOCAL SERVER_QUERY
#define SERVER_MAIN_THREAD(m_ret, m_name, m_params, m_cv, m_neutral, m_route, m_script) SERVER_QUERY(m_ret, m_name, m_params, m_cv, m_route, m_script)
#include "servers/physics_server_methods.inc"

} // namespace tandu_test
