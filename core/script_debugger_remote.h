#pragma once

#include "core/error_macros.h"
#include "core/io/packet_peer.h"
#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/map.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/script_debugger.h"
#include "core/ustring.h"

class Mutex;

// The debugger of "--remote-debug": reports to a debugger host over TCP.
//
// Wire format: every value is one packet of a 4-byte length and the value in
// the binary encoding, objects by id. A message to the host is a packet with
// its name, one with its item count and one per item; a command from the host
// is one packet holding an array whose item 0 is the command name. Values
// from the host are decoded with objects refused, and the packet framing
// never allocates by a length the host sends.
//
// Sending never waits on a host that is merely slow: what the socket does not
// take at once is kept, in order, and sent as room appears. Only a host that
// falls far behind makes the game wait for it, and one that then takes
// nothing for a few seconds is hung up on, so a host that stops reading can
// neither stop the game nor make it grow without bound.
//
// Threads: the frame poll and the break loop run on the main thread; the
// command poll runs from line_poll on whatever thread runs script lines. The
// output, message and error queues are filled by handlers on any thread and
// guarded by a recursive queue lock, taken only briefly; a flush empties them
// under that lock and sends under a lock of its own. Everything else belongs
// to the polls.
class ScriptDebuggerRemote : public ScriptDebugger {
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

	// The port when the host address names none.
	static const uint16_t DEFAULT_PORT = 6007;

private:
	struct Message {
		String message;
		Array data;
	};

	struct OutputError {
		int hr = 0;
		int min = 0;
		int sec = 0;
		int msec = 0;
		String source_file;
		String source_func;
		int source_line = 0;
		String error;
		String error_descr;
		bool warning = false;
		// File, function and line per level, innermost first.
		Array callstack;
	};

	struct FrameData {
		StringName name;
		Array data;
	};

	// Smallest total time first.
	struct ProfileInfoSort {
		bool operator()(ScriptLanguage::ProfilingInfo *p_a, ScriptLanguage::ProfilingInfo *p_b) const {
			return p_a->total_time < p_b->total_time;
		}
	};

	// The profile buffer's rows, "debug/settings/profiler/max_functions"
	// held to the range its hint gives: a row and its pointer are a few
	// dozen bytes, so the most stays within a few MiB made at start.
	static const int PROFILE_FUNCTIONS_DEFAULT = 16384;
	static const int PROFILE_FUNCTIONS_MIN = 128;
	static const int PROFILE_FUNCTIONS_MAX = 65535;

	Vector<ScriptLanguage::ProfilingInfo> profile_info;
	Vector<ScriptLanguage::ProfilingInfo *> profile_info_ptrs;
	Map<StringName, int> profiler_function_signature_map;
	float frame_time = 0;
	float idle_time = 0;
	float physics_time = 0;
	float physics_frame_time = 0;
	bool profiling = false;
	int max_frame_functions = 16;
	// The frame that held a break is not profiled.
	bool skip_profile_frame = false;
	bool reload_all_scripts = false;

	// What the packet stream writes to: the connection, with the bytes its
	// socket did not take yet (see the .cpp).
	class HostStream;

	Ref<StreamPeerTCP> tcp_client;
	Ref<HostStream> host_stream;
	Ref<PacketPeerStream> packet_peer_stream;

	uint64_t last_perf_time = 0;
	// Not owned: the engine's "Performance" singleton, when there is one.
	Object *performance = nullptr;
	bool requested_quit = false;
	Mutex *mutex = nullptr;

	List<String> output_strings;
	List<Message> messages;
	int max_messages_per_frame = 0;
	int n_messages_dropped = 0;
	List<OutputError> errors;
	int max_errors_per_frame = 0;
	int n_errors_dropped = 0;

	int max_cps = 0;
	int char_count = 0;
	uint64_t last_msec = 0;
	uint64_t msec_count = 0;

	// Set while a flush sends, with the thread that flushes: what the
	// sending itself prints or reports on that thread is dropped. Guarded by
	// the queue lock.
	bool locking = false;
	uint64_t locking_thread = 0;
	// Held for a whole flush, so that two threads' flushes never interleave
	// their packets; never held by a producer.
	Mutex *send_mutex = nullptr;

	PrintHandlerList print_handler;
	uint32_t poll_every = 0;
	// Set while a poll or a break loop takes the host's commands: the script
	// lines a command runs (a setter, a reload) leave the commands after it
	// to that loop instead of taking them as a poll of their own, which
	// would run break-loop commands as running ones and lose them.
	bool taking_commands = false;

	RequestSceneTreeMessageFunc request_scene_tree = nullptr;
	void *request_scene_tree_ud = nullptr;
	// Not owned.
	LiveEditFuncs *live_edit_funcs = nullptr;

	ErrorHandlerList error_handler;
	Vector<FrameData> profile_frame_data;

	static void _print_handler(void *p_this, const String &p_string, bool p_error);
	static void _err_handler(void *p_this, const char *p_func, const char *p_file, int p_line, const char *p_err, const char *p_descr, ErrorHandlerType p_type);

	// Sends a message: its name, the item count, and the items are then put
	// by the caller.
	void _put_header(const String &p_name, int p_count);
	// One item of a message whose values come from elsewhere in the engine.
	void _put_value(const Variant &p_value);
	bool _is_connected() const;
	// Whether a command waits; hangs up on a host whose next frame can
	// never arrive.
	bool _has_command();
	// The commands both loops take; false for a name that is none of them.
	bool _run_common_command(const String &p_command, const Array &p_cmd);
	void _get_output();
	bool _is_dropped_while_flushing() const;
	void _poll_events();
	void _send_stack_frame_vars(ScriptLanguage *p_script, const Array &p_cmd);
	void _send_object_id(ObjectID p_id);
	void _put_variable(const String &p_name, const Variant &p_variable);
	void _set_object_property(ObjectID p_id, const String &p_property, const Variant &p_value);
	// Whether a property edit would take the script off an object that a
	// frame of the stopped stack runs in, freeing the instance under it.
	bool _takes_running_script(ScriptLanguage *p_script, ObjectID p_id, const String &p_property) const;
	void _save_node(ObjectID p_id, const String &p_path);
	void _parse_live_edit(const Array &p_command);
	void _send_profiling_data(bool p_for_frame);
	void _send_video_memory();
	// Sizes profile_info and profile_info_ptrs from the settings.
	void _size_profile_buffer();
	void _send_performance();

public:
	// Reads the next command from the host's packets: false, after its
	// report, for a packet that does not decode (objects are refused), is
	// not an array with a name first, or holds fewer items than its command
	// reads.
	static bool read_command(PacketPeer *p_peer, Array &r_cmd);

	// Connects to the host named on the command line (an empty host is this
	// machine), trying for a few seconds while it starts.
	Error connect_to_host(const String &p_host, int p_port);

	void debug(ScriptLanguage *p_script, bool p_can_continue = true) override;
	void idle_poll() override;
	void line_poll() override;

	bool is_remote() const override { return true; }
	void request_quit() override { requested_quit = true; }

	void send_message(const String &p_message, const Array &p_args) override;
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;

	void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) override;
	void set_live_edit_funcs(LiveEditFuncs *p_funcs) override { live_edit_funcs = p_funcs; }

	bool is_profiling() const override { return profiling; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override;
	// The host starts and stops the profiler by command.
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;

	ScriptDebuggerRemote();
	~ScriptDebuggerRemote() override;
};
