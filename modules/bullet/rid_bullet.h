#pragma once

#include "core/rid.h"

class BulletPhysicsServer;

// The base of every object behind a Bullet server handle: it knows its own
// handle and the server that made it, both set when the server binds it.
// These objects are plain classes (new/delete), not engine Objects.
class RIDBullet : public RID_Data {
	RID self;
	BulletPhysicsServer *physics_server = nullptr;

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }
	void _set_physics_server(BulletPhysicsServer *p_server) { physics_server = p_server; }
	BulletPhysicsServer *get_physics_server() const { return physics_server; }
};
