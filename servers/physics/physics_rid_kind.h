#pragma once

// The kinds of the 3D physics server's RIDs, which its free() switches on.
// They start above the 2D physics server's kinds so that a handle of another
// server given to this one reads as a kind its owners do not have.
enum PhysicsRIDKind {
	PHYSICS_RID_NONE = 0,
	PHYSICS_RID_SHAPE = 72,
	PHYSICS_RID_SPACE,
	PHYSICS_RID_AREA,
	PHYSICS_RID_BODY,
	PHYSICS_RID_JOINT,
};
