#include "servers/physics/body_direct_state_sw.h"

#include "servers/physics/finite_sw.h"
#include "servers/physics/space_sw.h"

PhysicsDirectBodyStateSW *PhysicsDirectBodyStateSW::singleton = nullptr;

real_t PhysicsDirectBodyStateSW::get_contact_impulse(int p_contact_idx) const {
	return 0; // impulses are not reported
}

// Every operation that reads or changes the body.

#define FORWARD_CLASS PhysicsDirectBodyStateSW
#define FORWARD_VIEWED body
#define FORWARD_LIST "servers/physics/body_direct_state_sw_forwards.inc"
#include "servers/server_forward_bodies.inc"

PhysicsDirectBodyStateSW::PhysicsDirectBodyStateSW() {
	singleton = this;
}

PhysicsDirectBodyStateSW::~PhysicsDirectBodyStateSW() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
