#pragma once

#include "core/list.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/script_debugger.h"
#include "core/ustring.h"

class StreamPeerTCP;

// The debugger of "--remote-debug": a TCP connection to the development
// host. Its least form so far makes the connection; the protocol that talks
// over it joins with the debugger.
class ScriptDebuggerRemote : public ScriptDebugger {
	Ref<StreamPeerTCP> tcp_client;

public:
	// One row of the video memory listing.
	struct ResourceUsage {
		String path;
		String format;
		String type;
		RID id;
		int vram = 0;

		// Larger first; equal sizes by handle.
		bool operator<(const ResourceUsage &p_other) const {
			return vram == p_other.vram ? id < p_other.id : vram > p_other.vram;
		}
	};

	typedef void (*ResourceUsageFunc)(List<ResourceUsage> *);

	// Fills the video memory listing; null until the server registration
	// installs it, since only the servers know what they hold.
	static ResourceUsageFunc resource_usage_func;

	// Connects, waiting a few seconds for the host; prints
	// "Remote Debugger: Connected!" or why it could not.
	Error connect_to_host(const String &p_host, uint16_t p_port);

	ScriptDebuggerRemote();
	~ScriptDebuggerRemote() override;
};
