#include "servers/physics_2d/body_direct_state_2d_sw.h"

#include "core/math/finite.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <cmath>

Physics2DDirectBodyStateSW *Physics2DDirectBodyStateSW::singleton = nullptr;
Body2DSW *(*Physics2DDirectBodyStateSW::resolve_body)(const RID &p_body) = nullptr;
Physics2DDirectSpaceState *(*Physics2DDirectBodyStateSW::space_state_of)(const RID &p_space) = nullptr;

// A velocity that is no finite number would reach every body this one
// touches in the next solve: refused.
static bool _state_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

// The metadata of the shape a contact touched, if its body and that shape
// are still there.
static Variant _collider_shape_metadata(const Body2DSW::Contact &p_contact) {
	Body2DSW *other = Physics2DDirectBodyStateSW::resolve_body ? Physics2DDirectBodyStateSW::resolve_body(p_contact.collider) : nullptr;
	if (!other || p_contact.collider_shape < 0 || p_contact.collider_shape >= other->get_shape_count()) {
		return Variant(); // Gone, or its shapes changed since the step.
	}
	return other->get_shape_metadata(p_contact.collider_shape);
}

// Every operation that reads or changes the body.

#define FORWARD_CLASS Physics2DDirectBodyStateSW
#define FORWARD_VIEWED body
#define FORWARD_LIST "servers/physics_2d/body_direct_state_2d_sw_forwards.inc"
#include "servers/server_forward_bodies.inc"

real_t Physics2DDirectBodyStateSW::get_step() const {
	return step;
}

Physics2DDirectBodyStateSW::Physics2DDirectBodyStateSW() {
	singleton = this;
}

Physics2DDirectBodyStateSW::~Physics2DDirectBodyStateSW() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
