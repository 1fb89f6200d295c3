#pragma once

// The kinds of the 2D physics server's RIDs, which its free() switches on.
// They start above the rendering server's kinds so that a handle of one
// server given to the other reads as a kind its owner does not have.
enum Physics2DRIDKind {
	PHYSICS_2D_RID_NONE = 0,
	PHYSICS_2D_RID_SHAPE = 64,
	PHYSICS_2D_RID_SPACE,
	PHYSICS_2D_RID_AREA,
	PHYSICS_2D_RID_BODY,
	PHYSICS_2D_RID_JOINT,
};
