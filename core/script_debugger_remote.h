#pragma once

#include "core/list.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/script_debugger.h"
#include "core/ustring.h"

class StreamPeerTCP;

// The debugger of "--remote-debug": a TCP connection to the development
// host. Least form: the connection; the protocol that talks over it joins
// with the remote debugger.
class ScriptDebuggerRemote : public ScriptDebugger {
	Ref<StreamPeerTCP> tcp_client;

public:
	void debug(ScriptLanguage *p_script, bool p_can_continue) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_remote() const override { return true; }
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}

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
