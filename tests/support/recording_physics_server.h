#pragma once

#include "core/checked_rid_owner.h"
#include "servers/physics_server.h"
#include "servers/server_method_list.h"

#include <string>
#include <vector>

namespace tandu_test {

// A 3D physics server for tests that logs every operation called on it and
// answers with empty values; creations hand out fresh RIDs. Test doubles
// derive from it and override what they answer. Main thread only, like the
// interface. Its loggers are made from the method list, once, in
// recording_physics_server.cpp.
class LoggingPhysicsServer : public PhysicsServer {
	TDCLASS(LoggingPhysicsServer, PhysicsServer);

	struct Data : public RID_Data {};

	mutable std::vector<std::string> calls;
	CheckedRIDOwner<Data> owner;
	std::vector<Data *> made;

protected:
	void _record(const char *p_name) const { calls.push_back(p_name); }

	RID _make_rid() {
		Data *data = new Data;
		made.push_back(data);
		return owner.make_rid(data);
	}

public:
	const std::vector<std::string> &call_names() const { return calls; }
	size_t count_calls(const std::string &p_name) const {
		size_t n = 0;
		for (const std::string &call : calls) {
			n += call == p_name;
		}
		return n;
	}
	void clear_calls() { calls.clear(); }

	void free(RID p_rid) override { _record("free"); }
	void init() override { _record("init"); }
	void step(real_t p_step) override { _record("step"); }
	void sync() override { _record("sync"); }
	void flush_queries() override { _record("flush_queries"); }
	void finish() override { _record("finish"); }

#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_method_overrides.inc"

	~LoggingPhysicsServer() {
		for (Data *data : made) {
			delete data;
		}
	}
};

} // namespace tandu_test
