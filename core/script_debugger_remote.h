#pragma once

#include "core/reference.h"
#include "core/script_debugger.h"
#include "core/ustring.h"

class StreamPeerTCP;

// The debugger of "--remote-debug": a TCP connection to the development
// host. Its least form so far makes the connection; the protocol that talks
// over it joins with the debugger.
class ScriptDebuggerRemote : public ScriptDebugger {
	Ref<StreamPeerTCP> tcp_client;

public:
	// Connects, waiting a few seconds for the host; prints
	// "Remote Debugger: Connected!" or why it could not.
	Error connect_to_host(const String &p_host, uint16_t p_port);

	ScriptDebuggerRemote();
	~ScriptDebuggerRemote() override;
};
