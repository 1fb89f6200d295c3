#pragma once

#include "core/reference.h"

// Remote calls and property sets between the peers of a network game.
// So far only the class itself, registered at core start-up; its members
// join with high-level multiplayer.
class MultiplayerAPI : public Reference {
	TDCLASS(MultiplayerAPI, Reference);

public:
	// Who may run a remote call or property set on a node.
	enum RPCMode {
		RPC_MODE_DISABLED,
		RPC_MODE_REMOTE,
		RPC_MODE_MASTER,
		RPC_MODE_PUPPET,
		RPC_MODE_SLAVE = RPC_MODE_PUPPET,
		RPC_MODE_REMOTESYNC,
		RPC_MODE_SYNC = RPC_MODE_REMOTESYNC,
		RPC_MODE_MASTERSYNC,
		RPC_MODE_PUPPETSYNC,
	};

protected:
	static void _bind_methods();
};
