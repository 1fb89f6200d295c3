/*
 * Stands in for the 2D physics server and for a direct space so that tests can check which
 * operations arrive, in what order and from which thread. The operations written out here go
 * through _record(), handles come from _make_rid(), and both work under one mutex, so calls may
 * arrive from several threads at once. The readers search a copy of the log, so logging can go on
 * meanwhile.
 */
#pragma once

#include "core/checked_rid_owner.h"
#include "core/os/thread.h"
#include "servers/physics_2d_server.h"
#include "servers/server_method_list.h"

#include <mutex>
#include <string>
#include <vector>

namespace tandu_test {

// A 2D physics server for tests that logs every operation called on it, with
// the calling thread, and answers with empty values; creations hand out fresh
// RIDs. Test doubles derive from it and override what they answer. Its
// loggers are made from the method list, once, in
// recording_physics_2d_server.cpp.
class LoggingPhysics2DServer : public Physics2DServer {
	TDCLASS(LoggingPhysics2DServer, Physics2DServer);

public:
	struct Call {
		std::string name;
		// Taken inside _record(), on the thread that made the call, so a test can tell a call
		// passed on to another thread from a direct one.
		Thread::ID thread;
	};

private:
	struct Data : public RID_Data {};

	// Guards calls, owner and made. Mutable, like calls, because const operations are logged too.
	// It is not recursive: code that holds it must not call _record(), _make_rid() or get_calls().
	mutable std::mutex mutex;
	mutable std::vector<Call> calls;
	CheckedRIDOwner<Data> owner;
	std::vector<Data *> made;

protected:
	void _record(const char *p_name) const {
		std::lock_guard<std::mutex> lock(mutex);
		calls.push_back({ p_name, Thread::get_caller_id() });
	}

	RID _make_rid() {
		std::lock_guard<std::mutex> lock(mutex);
		Data *data = new Data;
		made.push_back(data);
		return owner.make_rid(data);
	}

public:
	std::vector<Call> get_calls() const {
		std::lock_guard<std::mutex> lock(mutex);
		return calls;
	}
	std::vector<std::string> call_names() const {
		std::vector<std::string> names;
		// Walks the copy that get_calls() returns, so the lock is not held during the loop.
		for (const Call &call : get_calls()) {
			names.push_back(call.name);
		}
		return names;
	}
	size_t count_calls(const std::string &p_name) const {
		size_t n = 0;
		for (const Call &call : get_calls()) {
			n += call.name == p_name;
		}
		return n;
	}
	void clear_calls() {
		std::lock_guard<std::mutex> lock(mutex);
		calls.clear();
	}

	// Logs the name without the RID. The record behind the handle stays in made until the
	// destructor.
	void free(RID p_rid) override { _record("free"); }
	void init() override { _record("init"); }
	void step(float p_step) override { _record("step"); }
	void sync() override { _record("sync"); }
	void flush_queries() override { _record("flush_queries"); }
	void end_sync() override { _record("end_sync"); }
	void finish() override { _record("finish"); }

#define SERVER_METHOD_LIST "servers/physics_2d_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// Takes no lock, so no other thread may still be calling the server when it goes.
	~LoggingPhysics2DServer() {
		for (Data *data : made) {
			delete data;
		}
	}
};

// A space that holds nothing: every query finds nothing. Test doubles
// override the queries they answer.
class EmptyPhysics2DDirectSpaceState : public Physics2DDirectSpaceState {
	TDCLASS(EmptyPhysics2DDirectSpaceState, Physics2DDirectSpaceState);

public:
	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override { return false; }
	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override { return 0; }
	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override { return 0; }
	int intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override { return 0; }
	// The two output fractions stay as the caller set them; the returned false is the whole
	// answer.
	bool cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, real_t &r_closest_safe, real_t &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override { return false; }
	bool collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override { return false; }
	bool rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override { return false; }
};

} // namespace tandu_test
