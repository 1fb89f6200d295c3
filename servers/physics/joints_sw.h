#pragma once

#include "servers/physics/constraint_sw.h"
#include "servers/physics_server.h"

// The base of the five joint kinds: a constraint between exactly two bodies
// (the server gives the space's static body where the caller gives none),
// registered with body A at position 0 and body B at position 1.
//
// A joint outlives a freed body as an inert joint: freeing a body detaches
// every constraint it holds (they leave the other body's map too, and their
// body pointers are cleared), so the step never reaches it and freeing the
// joint later touches nothing.
class JointSW : public ConstraintSW {
protected:
	BodySW *_arr[2] = { nullptr, nullptr };

	JointSW(BodySW *p_body_a, BodySW *p_body_b);

public:
	virtual PhysicsServer::JointType get_type() const = 0;

	// Whether both bodies are still there.
	bool is_attached() const { return _arr[0] && _arr[1]; }
	// Leaves both bodies' constraint maps and forgets them.
	void detach_bodies() override;
};
