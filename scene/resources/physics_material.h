#pragma once

#include "core/resource.h"

// How a body's surface answers a contact. Bodies push the computed values to
// their server body and listen to "changed", which every setter emits. The
// rough and absorbent flags flip the signs: the server takes the smaller of
// two signed frictions and sums the signed bounces, so a rough surface's
// friction dominates and an absorbent surface subtracts its bounce.
class PhysicsMaterial : public Resource {
	TDCLASS(PhysicsMaterial, Resource);

	real_t friction = 1;
	bool rough = false;
	real_t bounce = 0;
	bool absorbent = false;

protected:
	static void _bind_methods();

public:
	void set_friction(real_t p_val);
	real_t get_friction() const { return friction; }
	void set_rough(bool p_val);
	bool is_rough() const { return rough; }
	void set_bounce(real_t p_val);
	real_t get_bounce() const { return bounce; }
	void set_absorbent(bool p_val);
	bool is_absorbent() const { return absorbent; }

	real_t computed_friction() const { return rough ? -friction : friction; }
	real_t computed_bounce() const { return absorbent ? -bounce : bounce; }

	String get_base_extension() const override { return "phymat"; }
};
