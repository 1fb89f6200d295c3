#pragma once

#include "core/reference.h"

// Remote calls and property sets between the peers of a network game.
// So far only the class itself, registered at core start-up; its members
// join with high-level multiplayer.
class MultiplayerAPI : public Reference {
	TDCLASS(MultiplayerAPI, Reference);

protected:
	static void _bind_methods();
};
