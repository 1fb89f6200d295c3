#include "core/script_debugger_remote.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/input.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "core/sort_array.h"
#include "core/script_call_site.h"

ScriptDebuggerRemote::ResourceUsageFunc ScriptDebuggerRemote::resource_usage_func = nullptr;

// The output buffer of the packet stream: values up to this size reach the
// host; larger ones are replaced by nil (the stream rounds it up to a power
// of two less the frame's length).
static const int OUTPUT_BUFFER_REQUEST = 8 * 1024 * 1024;
// Lines run between two command polls from script code.
static const uint32_t LINES_PER_POLL = 2048;
// The break loop's wait between two looks at the connection.
static const uint32_t BREAK_WAIT_USEC = 10000;
// The monitors go out at most this often.
static const uint64_t PERFORMANCE_INTERVAL_MSEC = 1000;
// The character budget's window.
static const uint64_t OUTPUT_WINDOW_MSEC = 1000;
// Property hints of inspected rows: the value is an object id (the hint
// string names its class), or the value was left out for its size.
static const PropertyHint PROPERTY_HINT_OBJECT_ID = PropertyHint(23);
static const PropertyHint PROPERTY_HINT_OBJECT_TOO_BIG = PropertyHint(34);

// A malformed command or reply is reported as a skipped round of the loop
// that met it, and dropped.
#define SKIP_IF(m_cond, m_retval)                                                                                          \
	if (unlikely(m_cond)) {                                                                                                \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. Continuing..:"); \
		return m_retval;                                                                                                   \
	}

// Bytes kept for the host past what its socket took, before the debugger
// waits for the host to take some: two values of the largest size the
// stream sends (it rounds OUTPUT_BUFFER_REQUEST up to twice that), so a host
// that reads keeps up without the game waiting.
static const int MAX_UNSENT_BYTES = 4 * OUTPUT_BUFFER_REQUEST;
// How long a host that is that far behind may take nothing at all before it
// is taken for gone and hung up on.
static const int HOST_STALL_MSEC = 5000;

// The connection as the packet stream sees it. Reads go to the socket as
// they are; writes never wait while the bytes kept for the host stay within
// MAX_UNSENT_BYTES. Past that the game waits for the host, as long as the
// host keeps taking bytes; one that takes nothing for HOST_STALL_MSEC is
// hung up on and everything kept for it dropped.
class ScriptDebuggerRemote::HostStream : public StreamPeer {
	Ref<StreamPeerTCP> tcp;
	// unsent[unsent_from ..] goes out before anything written later.
	Vector<uint8_t> unsent;
	int unsent_from = 0;

	void _drop_unsent() {
		unsent.clear();
		unsent_from = 0;
	}

public:
	explicit HostStream(const Ref<StreamPeerTCP> &p_tcp) :
			tcp(p_tcp) {}

	int get_unsent_size() const { return unsent.size() - unsent_from; }

	// What the socket takes right now, without waiting.
	Error send_unsent() {
		if (get_unsent_size() > 0) {
			int sent = 0;
			const Error err = tcp->put_partial_data(unsent.ptr() + unsent_from, get_unsent_size(), sent);
			if (err != OK) {
				// The connection is gone; nobody is left to read these.
				_drop_unsent();
				return err;
			}
			unsent_from += sent;
		}
		if (unsent_from == unsent.size()) {
			_drop_unsent();
		} else if (unsent_from > unsent.size() / 2) {
			const int left = get_unsent_size();
			memmove(unsent.ptrw(), unsent.ptr() + unsent_from, left);
			unsent.resize_shrink(left);
			unsent_from = 0;
		}
		return OK;
	}

	// Waits until no more than p_keep bytes are kept, while the host keeps
	// taking them.
	Error drain(int p_keep) {
		while (get_unsent_size() > p_keep) {
			if (!tcp->wait_writable(HOST_STALL_MSEC)) {
				if (tcp->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
					// The host left; nothing kept can reach it.
					_drop_unsent();
					return FAILED;
				}
				const int left = get_unsent_size();
				tcp->disconnect_from_host();
				_drop_unsent();
				REPORT_ERROR("Remote Debugger: the host took nothing for " + itos(HOST_STALL_MSEC / 1000) + " seconds with " + itos(left) + " bytes waiting for it; disconnecting.");
				return FAILED;
			}
			const Error err = send_unsent();
			if (err != OK) {
				return err;
			}
		}
		return OK;
	}

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		FAIL_IF_V(p_bytes < 0, ERR_INVALID_PARAMETER);
		int sent = 0;
		Error err = send_unsent();
		if (err == OK && get_unsent_size() == 0) {
			// Nothing waits before these bytes: the socket takes what it can.
			err = tcp->put_partial_data(p_data, p_bytes, sent);
		}
		if (err != OK) {
			return err;
		}
		if (sent < p_bytes) {
			const int at = unsent.size();
			FAIL_IF_V(unsent.resize(at + p_bytes - sent) != OK, ERR_OUT_OF_MEMORY);
			memcpy(unsent.ptrw() + at, p_data + sent, p_bytes - sent);
		}
		return drain(MAX_UNSENT_BYTES);
	}

	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		return tcp->get_partial_data(p_buffer, p_bytes, r_received);
	}
	int get_available_bytes() const override { return tcp->get_available_bytes(); }
};

static uint64_t _ticks_msec() {
	return OS::get_singleton()->get_ticks_usec() / 1000;
}

static int _setting(const char *p_name, int p_default) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting(p_name)) {
		return settings->get(p_name);
	}
	return p_default;
}

// Connection.

Error ScriptDebuggerRemote::connect_to_host(const String &p_host, int p_port) {
	// Cut to 16 bits, a port out of range would reach another port.
	FAIL_IF_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	// Only where the command line says, and this machine when it names no
	// host.
	const String host = p_host.empty() ? String("127.0.0.1") : p_host;
	IP_Address ip;
	if (host.is_valid_ip_address()) {
		ip = IP_Address(host);
	} else {
		ip = IP::get_singleton()->resolve_hostname(host, IP::TYPE_ANY);
	}

	if (ip.is_valid()) {
		tcp_client->connect_to_host(ip, p_port);
	}

	// The host may still be starting.
	static const int waits_msec[] = { 1, 10, 100, 1000, 1000, 1000 };
	for (int wait : waits_msec) {
		if (tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
			print_verbose("Remote Debugger: Connected!");
			break;
		}
		OS::get_singleton()->delay_usec(wait * 1000);
		print_verbose("Remote Debugger: Connection failed with status: '" + itos(tcp_client->get_status()) + "', retrying in " + itos(wait) + " msec.");
	}

	if (tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		REPORT_ERROR("Remote Debugger: Unable to connect. Status: " + itos(tcp_client->get_status()));
		return FAILED;
	}
	// Messages are many small packets that a host waits on: each goes out
	// at once.
	tcp_client->set_no_delay(true);
	packet_peer_stream->set_stream_peer(Ref<StreamPeer>());
	packet_peer_stream->set_stream_peer(host_stream);
	return OK;
}

void ScriptDebuggerRemote::_put_value(const Variant &p_value) {
	// A value the stream refuses (too big for its buffer) goes out as nil,
	// so that the message keeps the item count its header announced.
	if (packet_peer_stream->put_var(p_value) != OK) {
		packet_peer_stream->put_var(Variant());
	}
}

bool ScriptDebuggerRemote::_is_connected() const {
	return tcp_client->is_connected_to_host();
}

bool ScriptDebuggerRemote::_has_command() {
	if (packet_peer_stream->get_available_packet_count() > 0) {
		return true;
	}
	// A frame longer than the stream takes would wait forever and hold up
	// everything behind it: the host is hung up on.
	const uint32_t blocking = packet_peer_stream->get_blocking_frame_size();
	if (blocking && _is_connected()) {
		REPORT_ERROR("Remote Debugger: the host sent a packet of " + itos(blocking) + " bytes, more than the " + itos(packet_peer_stream->get_input_buffer_max_size()) + " it may; disconnecting.");
		tcp_client->disconnect_from_host();
	}
	return false;
}

// Packets.

void ScriptDebuggerRemote::_put_header(const String &p_name, int p_count) {
	packet_peer_stream->put_var(p_name);
	packet_peer_stream->put_var(p_count);
}

static bool _has_arguments(const Array &p_cmd);

// An integer item of a host command, held to the int range: a line or level
// of 2^40 is past the far end, never the low bits that name another one.
static int _int_item(const Variant &p_item) {
	const int64_t value = p_item;
	return int(CLAMP(value, int64_t(INT32_MIN), int64_t(INT32_MAX)));
}

bool ScriptDebuggerRemote::read_command(PacketPeer *p_peer, Array &r_cmd) {
	Variant var;
	// Objects stay refused: a host never makes objects here.
	Error err = p_peer->get_var(var, false);
	SKIP_IF(err != OK, false);
	SKIP_IF(var.get_type() != Variant::ARRAY, false);
	Array cmd = var;
	SKIP_IF(cmd.size() == 0, false);
	SKIP_IF(cmd[0].get_type() != Variant::STRING, false);
	if (!_has_arguments(cmd)) {
		return false;
	}
	r_cmd = cmd;
	return true;
}

// The items each command needs after its name; a shorter command is
// dropped before anything reads past its end. "get_stack_frame_vars" checks
// its own count where it is taken (in a break), so it is not listed.
static int _command_arguments(const String &p_command) {
	static const struct {
		const char *name;
		int arguments;
	} table[] = {
		{ "inspect_object", 1 },
		{ "set_object_property", 3 },
		{ "breakpoint", 3 },
		{ "save_node", 2 },
		{ "start_profiling", 1 },
		{ "live_set_root", 2 },
		{ "live_node_path", 2 },
		{ "live_res_path", 2 },
		{ "live_node_prop_res", 3 },
		{ "live_node_prop", 3 },
		{ "live_res_prop_res", 3 },
		{ "live_res_prop", 3 },
		{ "live_node_call", 7 },
		{ "live_res_call", 7 },
		{ "live_create_node", 3 },
		{ "live_instance_node", 3 },
		{ "live_remove_node", 1 },
		{ "live_remove_and_keep_node", 2 },
		{ "live_restore_node", 3 },
		{ "live_duplicate_node", 2 },
		{ "live_reparent_node", 4 },
	};
	for (const auto &row : table) {
		if (p_command == row.name) {
			return row.arguments;
		}
	}
	return 0;
}

static bool _has_arguments(const Array &p_cmd) {
	const String command = p_cmd[0];
	if (p_cmd.size() - 1 < _command_arguments(command)) {
		REPORT_ERROR("Debugger command '" + command + "' needs " + itos(_command_arguments(command)) + " arguments, got " + itos(p_cmd.size() - 1) + ".");
		return false;
	}
	return true;
}

bool ScriptDebuggerRemote::_run_common_command(const String &p_command, const Array &p_cmd) {
	if (p_command == "request_scene_tree") {
		if (request_scene_tree) {
			request_scene_tree(request_scene_tree_ud);
		}
	} else if (p_command == "request_video_mem") {
		_send_video_memory();
	} else if (p_command == "inspect_object") {
		_send_object_id(p_cmd[1]);
	} else if (p_command == "set_object_property") {
		_set_object_property(p_cmd[1], p_cmd[2], p_cmd[3]);
	} else if (p_command == "reload_scripts") {
		reload_all_scripts = true;
	} else if (p_command == "breakpoint") {
		const bool set = p_cmd[3];
		if (set) {
			insert_breakpoint(_int_item(p_cmd[2]), p_cmd[1]);
		} else {
			remove_breakpoint(_int_item(p_cmd[2]), p_cmd[1]);
		}
	} else {
		return false;
	}
	return true;
}

// The break loop.

void ScriptDebuggerRemote::debug(ScriptLanguage *p_script, bool p_can_continue) {
	// What the debugger reports during the break is its own, not the
	// stopped script line's.
	const String no_site;
	const CallSiteScope site_scope(no_site);
	// No host to wait for: the script goes on as if nothing stopped it.
	if (!_is_connected()) {
		FAIL_NOW();
	}

	_put_header("debug_enter", 2);
	packet_peer_stream->put_var(p_can_continue);
	packet_peer_stream->put_var(p_script->debug_get_error());

	skip_profile_frame = true;

	Input *input = Input::get_singleton();
	const Input::MouseMode mouse_mode = input ? input->get_mouse_mode() : Input::MOUSE_MODE_VISIBLE;
	if (mouse_mode != Input::MOUSE_MODE_VISIBLE) {
		input->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
	}

	const bool was_taking = taking_commands;
	taking_commands = true;
	while (true) {
		_get_output();

		if (!_has_command()) {
			// A lost host releases the script: nobody is left to do it.
			if (!_is_connected()) {
				break;
			}
			OS::get_singleton()->delay_usec(BREAK_WAIT_USEC);
			OS::get_singleton()->process_and_drop_events();
			continue;
		}

		Array cmd;
		if (!read_command(packet_peer_stream.ptr(), cmd)) {
			continue;
		}
		const String command = cmd[0];

		if (command == "get_stack_dump") {
			const int count = p_script->debug_get_stack_level_count();
			_put_header("stack_dump", count);
			for (int i = 0; i < count; i++) {
				Dictionary d;
				d["file"] = p_script->debug_get_stack_level_source(i);
				d["line"] = p_script->debug_get_stack_level_line(i);
				d["function"] = p_script->debug_get_stack_level_function(i);
				d["id"] = 0;
				_put_value(d);
			}
		} else if (command == "get_stack_frame_vars") {
			_send_stack_frame_vars(p_script, cmd);
		} else if (command == "step") {
			set_depth(-1);
			set_lines_left(1);
			break;
		} else if (command == "next") {
			set_depth(0);
			set_lines_left(1);
			break;
		} else if (command == "continue") {
			set_depth(-1);
			set_lines_left(-1);
			OS::get_singleton()->move_window_to_foreground();
			break;
		} else if (command == "break") {
			REPORT_ERROR("Got break when already broke!");
			break;
		} else if (command == "save_node") {
			_save_node(cmd[1], cmd[2]);
		} else if (command == "set_object_property" && _takes_running_script(p_script, cmd[1], cmd[2])) {
			// The stopped frames would go on in a freed instance.
			REPORT_ERROR("Remote Debugger: the script of an object that the stopped code runs in is not changed during a break; continue first.");
		} else if (!_run_common_command(command, cmd)) {
			_parse_live_edit(cmd);
		}
	}

	taking_commands = was_taking;

	if (_is_connected()) {
		_put_header("debug_exit", 0);
	}
	if (mouse_mode != Input::MOUSE_MODE_VISIBLE) {
		input->set_mouse_mode(mouse_mode);
	}
}

void ScriptDebuggerRemote::_send_stack_frame_vars(ScriptLanguage *p_script, const Array &p_cmd) {
	Array cmd = p_cmd;
	cmd.remove(0);
	SKIP_IF(cmd.size() != 1, );
	// The language checks the level: one outside its stack lists nothing of
	// its own, and the reply still carries the globals.
	const int level = _int_item(cmd[0]);

	List<String> members;
	List<Variant> member_vals;
	if (ScriptInstance *inst = p_script->debug_get_stack_level_instance(level)) {
		members.push_back("self");
		member_vals.push_back(inst->get_owner());
	}
	p_script->debug_get_stack_level_members(level, &members, &member_vals, -1, -1);
	SKIP_IF(members.size() != member_vals.size(), );

	List<String> locals;
	List<Variant> local_vals;
	p_script->debug_get_stack_level_locals(level, &locals, &local_vals, -1, -1);
	SKIP_IF(locals.size() != local_vals.size(), );

	List<String> globals;
	List<Variant> globals_vals;
	p_script->debug_get_globals(&globals, &globals_vals, -1, -1);
	SKIP_IF(globals.size() != globals_vals.size(), );

	_put_header("stack_frame_vars", 3 + (locals.size() + members.size() + globals.size()) * 2);
	const List<String> *names[] = { &locals, &members, &globals };
	const List<Variant> *values[] = { &local_vals, &member_vals, &globals_vals };
	for (int part = 0; part < 3; part++) {
		packet_peer_stream->put_var(names[part]->size());
		const List<Variant>::Element *V = values[part]->front();
		for (const List<String>::Element *E = names[part]->front(); E; E = E->next(), V = V->next()) {
			_put_variable(E->get(), V->get());
		}
	}
}

// Polls.

void ScriptDebuggerRemote::_poll_events() {
	const bool was_taking = taking_commands;
	taking_commands = true;
	while (_is_connected() && _has_command()) {
		_get_output();

		Array cmd;
		if (!read_command(packet_peer_stream.ptr(), cmd)) {
			continue;
		}
		const String command = cmd[0];

		if (command == "break") {
			if (get_break_language()) {
				debug(get_break_language(), true);
			}
		} else if (command == "start_profiling") {
			for (int i = 0; i < ScriptServer::get_language_count(); i++) {
				ScriptServer::get_language(i)->profiling_start();
			}
			max_frame_functions = _int_item(cmd[1]);
			profiler_function_signature_map.clear();
			profiling = true;
			frame_time = 0;
			idle_time = 0;
			physics_time = 0;
			physics_frame_time = 0;
			print_line("PROFILING ALRIGHT!");
		} else if (command == "stop_profiling") {
			for (int i = 0; i < ScriptServer::get_language_count(); i++) {
				ScriptServer::get_language(i)->profiling_stop();
			}
			profiling = false;
			_send_profiling_data(false);
			print_line("PROFILING END!");
		} else if (!_run_common_command(command, cmd)) {
			_parse_live_edit(cmd);
		}
	}
	taking_commands = was_taking;
}

void ScriptDebuggerRemote::idle_poll() {
	_get_output();

	if (requested_quit) {
		_put_header("kill_me", 0);
		requested_quit = false;
	}

	if (performance) {
		const uint64_t now = _ticks_msec();
		if (now - last_perf_time > PERFORMANCE_INTERVAL_MSEC) {
			last_perf_time = now;
			_send_performance();
		}
	}

	if (profiling) {
		if (skip_profile_frame) {
			skip_profile_frame = false;
		} else {
			_send_profiling_data(true);
		}
	}

	if (reload_all_scripts) {
		for (int i = 0; i < ScriptServer::get_language_count(); i++) {
			ScriptServer::get_language(i)->reload_all_scripts();
		}
		reload_all_scripts = false;
	}

	_poll_events();
}

void ScriptDebuggerRemote::line_poll() {
	if (poll_every % LINES_PER_POLL == 0 && !taking_commands) {
		_poll_events();
	}
	poll_every++;
}

void ScriptDebuggerRemote::set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) {
	request_scene_tree = p_func;
	request_scene_tree_ud = p_udata;
}

// Output and error forwarding.

void ScriptDebuggerRemote::_print_handler(void *p_this, const String &p_string, bool p_error) {
	ScriptDebuggerRemote *sdr = (ScriptDebuggerRemote *)p_this;

	// The print routing's global lock serialises this part.
	const uint64_t now = _ticks_msec();
	sdr->msec_count += now - sdr->last_msec;
	sdr->last_msec = now;
	if (sdr->msec_count > OUTPUT_WINDOW_MSEC) {
		sdr->char_count = 0;
		sdr->msec_count = 0;
	}

	String s = p_string;
	const int allowed = MIN(MAX(sdr->max_cps - sdr->char_count, 0), s.length());
	if (allowed == 0) {
		return;
	}
	if (allowed < s.length()) {
		s = s.substr(0, allowed);
	}
	sdr->char_count += allowed;

	MutexLock lock(sdr->mutex);
	if (!sdr->_is_dropped_while_flushing() && sdr->_is_connected()) {
		const bool overflowed = sdr->char_count >= sdr->max_cps;
		if (overflowed) {
			s += "[...]";
		}
		sdr->output_strings.push_back(s);
		if (overflowed) {
			sdr->output_strings.push_back("[output overflow, print less text!]");
		}
	}
}

void ScriptDebuggerRemote::_err_handler(void *p_this, const char *p_func, const char *p_file, int p_line, const char *p_err, const char *p_descr, ErrorHandlerType p_type) {
	// Script errors reach the host through the break loop.
	if (p_type == ERR_HANDLER_SCRIPT) {
		return;
	}
	ScriptDebuggerRemote *sdr = (ScriptDebuggerRemote *)p_this;

	Vector<ScriptLanguage::StackInfo> si;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		si = ScriptServer::get_language(i)->debug_get_current_stack_info();
		if (si.size()) {
			break;
		}
	}
	sdr->send_error(String::utf8(p_func), String::utf8(p_file), p_line, String::utf8(p_err), String::utf8(p_descr), p_type, si);
}

static void _fill_time(int &r_hr, int &r_min, int &r_sec, int &r_msec) {
	const uint64_t time = _ticks_msec();
	r_hr = int(time / 3600000);
	r_min = int((time / 60000) % 60);
	r_sec = int((time / 1000) % 60);
	r_msec = int(time % 1000);
}

void ScriptDebuggerRemote::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) {
	OutputError oe;
	oe.error = p_err;
	oe.error_descr = p_descr;
	oe.source_file = p_file;
	oe.source_line = p_line;
	oe.source_func = p_func;
	oe.warning = p_type == ERR_HANDLER_WARNING;
	_fill_time(oe.hr, oe.min, oe.sec, oe.msec);
	for (int i = 0; i < p_stack_info.size(); i++) {
		oe.callstack.push_back(p_stack_info[i].file);
		oe.callstack.push_back(p_stack_info[i].function);
		oe.callstack.push_back(p_stack_info[i].line);
	}

	MutexLock lock(mutex);
	if (!_is_dropped_while_flushing() && _is_connected()) {
		if (errors.size() >= max_errors_per_frame) {
			n_errors_dropped++;
		} else {
			errors.push_back(oe);
		}
	}
}

void ScriptDebuggerRemote::send_message(const String &p_message, const Array &p_args) {
	MutexLock lock(mutex);
	if (!_is_dropped_while_flushing() && _is_connected()) {
		if (messages.size() >= max_messages_per_frame) {
			n_messages_dropped++;
		} else {
			Message msg;
			msg.message = p_message;
			msg.data = p_args.duplicate();
			messages.push_back(msg);
		}
	}
}

void ScriptDebuggerRemote::_get_output() {
	// The queues are taken under the queue lock and sent under the send
	// lock alone: a report raised while sending takes the engine's global
	// lock, which a producer on another thread may hold while it waits for
	// the queue lock, so the queue lock is never held across a send.
	MutexLock send_lock(send_mutex);
	// What the host did not take before goes first.
	host_stream->send_unsent();

	List<String> output;
	List<Message> to_send;
	List<OutputError> to_report;
	{
		MutexLock lock(mutex);
		while (output_strings.size()) {
			output.push_back(output_strings.front()->get());
			output_strings.pop_front();
		}
		if (n_messages_dropped > 0) {
			Message msg;
			msg.message = "Too many messages! " + itos(n_messages_dropped) + " messages were dropped.";
			messages.push_back(msg);
			n_messages_dropped = 0;
		}
		while (messages.size()) {
			to_send.push_back(messages.front()->get());
			messages.pop_front();
		}
		if (n_errors_dropped > 0) {
			OutputError oe;
			oe.error = "TOO_MANY_ERRORS";
			oe.error_descr = "Too many errors! " + itos(n_errors_dropped) + " errors were dropped.";
			oe.warning = false;
			_fill_time(oe.hr, oe.min, oe.sec, oe.msec);
			errors.push_back(oe);
			n_errors_dropped = 0;
		}
		while (errors.size()) {
			to_report.push_back(errors.front()->get());
			errors.pop_front();
		}
		// What the sending itself prints or reports on this thread is
		// dropped, so a flush never feeds the next one.
		locking = true;
		locking_thread = Thread::get_caller_id();
	}

	if (output.size()) {
		_put_header("output", output.size());
		for (const List<String>::Element *E = output.front(); E; E = E->next()) {
			packet_peer_stream->put_var(E->get());
		}
	}

	for (const List<Message>::Element *E = to_send.front(); E; E = E->next()) {
		const Message &msg = E->get();
		_put_header("message:" + msg.message, msg.data.size());
		for (int i = 0; i < msg.data.size(); i++) {
			_put_value(msg.data[i]);
		}
	}

	for (const List<OutputError>::Element *E = to_report.front(); E; E = E->next()) {
		const OutputError &oe = E->get();
		_put_header("error", oe.callstack.size() + 2);

		Array error_data;
		error_data.push_back(oe.hr);
		error_data.push_back(oe.min);
		error_data.push_back(oe.sec);
		error_data.push_back(oe.msec);
		error_data.push_back(oe.source_func);
		error_data.push_back(oe.source_file);
		error_data.push_back(oe.source_line);
		error_data.push_back(oe.error);
		error_data.push_back(oe.error_descr);
		error_data.push_back(oe.warning);
		_put_value(error_data);
		packet_peer_stream->put_var(oe.callstack.size());
		for (int i = 0; i < oe.callstack.size(); i++) {
			_put_value(oe.callstack[i]);
		}
	}

	MutexLock lock(mutex);
	locking = false;
}

bool ScriptDebuggerRemote::_is_dropped_while_flushing() const {
	return locking && locking_thread == Thread::get_caller_id();
}

// Inspection and property edits.

void ScriptDebuggerRemote::_put_variable(const String &p_name, const Variant &p_variable) {
	packet_peer_stream->put_var(p_name);

	Variant var = p_variable;
	if (p_variable.get_type() == Variant::OBJECT && !ObjectDB::instance_validate(p_variable)) {
		var = Variant();
	}

	int len = 0;
	Error err = encode_variant(var, nullptr, len, true);
	if (err != OK) {
		REPORT_ERROR("Failed to encode variant");
	}

	if (len > packet_peer_stream->get_output_buffer_max_size()) {
		packet_peer_stream->put_var(Variant());
	} else {
		packet_peer_stream->put_var(var);
	}
}

void ScriptDebuggerRemote::_send_object_id(ObjectID p_id) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj) {
		return;
	}

	typedef Pair<PropertyInfo, Variant> PropertyDesc;
	List<PropertyDesc> properties;

	ScriptInstance *si = obj->get_script_instance();
	if (si && si->get_script().is_valid()) {
		// Per script, the instance's own first and then its bases: the
		// member names and the constants.
		List<Ref<Script>> scripts;
		List<Set<StringName>> members;
		List<Map<StringName, Variant>> constants;
		Set<Script *> seen;
		for (Ref<Script> s = si->get_script(); s.is_valid() && !seen.has(s.ptr()); s = s->get_base_script()) {
			seen.insert(s.ptr());
			scripts.push_back(s);
			members.push_back(Set<StringName>());
			s->get_members(&members.back()->get());
			constants.push_back(Map<StringName, Variant>());
			s->get_constants(&constants.back()->get());
		}

		const List<Set<StringName>>::Element *M = members.front();
		for (const List<Ref<Script>>::Element *S = scripts.front(); S; S = S->next(), M = M->next()) {
			const String prefix = S == scripts.front() ? String("Members/") : "Members/" + S->get()->get_path().get_file() + "/";
			for (const Set<StringName>::Element *E = M->get().front(); E; E = E->next()) {
				Variant value;
				if (si->get(E->get(), value)) {
					PropertyInfo pi(value.get_type(), prefix + String(E->get()));
					properties.push_back(PropertyDesc(pi, value));
				}
			}
		}
		const List<Map<StringName, Variant>>::Element *C = constants.front();
		for (const List<Ref<Script>>::Element *S = scripts.front(); S; S = S->next(), C = C->next()) {
			const String prefix = S == scripts.front() ? String("Constants/") : "Constants/" + S->get()->get_path().get_file() + "/";
			for (const Map<StringName, Variant>::Element *E = C->get().front(); E; E = E->next()) {
				const Variant &value = E->get();
				if (value.get_type() == Variant::OBJECT) {
					// Sent as an id, named without the script's file.
					Object *held = value;
					PropertyInfo pi(Variant::INT, "Constants/" + String(E->key()), PROPERTY_HINT_OBJECT_ID, "Object");
					properties.push_back(PropertyDesc(pi, held ? Variant(held->get_instance_id()) : Variant(0)));
				} else {
					PropertyInfo pi(value.get_type(), prefix + String(E->key()));
					properties.push_back(PropertyDesc(pi, value));
				}
			}
		}
	}

	if (obj->is_class("Node")) {
		// Nodes live a layer above; their path is asked by name.
		const NodePath path = obj->call("get_path");
		PropertyInfo pi(Variant::NODE_PATH, "Node/path");
		properties.push_front(PropertyDesc(pi, path));
	} else if (Script *s = Object::cast_to<Script>(obj)) {
		Map<StringName, Variant> constants;
		s->get_constants(&constants);
		for (const Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
			if (E->get().get_type() == Variant::OBJECT) {
				PropertyInfo pi(Variant::INT, "Constants/" + String(E->key()), PROPERTY_HINT_OBJECT_ID, "Object");
				properties.push_front(PropertyDesc(pi, E->get()));
			} else {
				PropertyInfo pi(E->get().get_type(), "Constants/" + String(E->key()));
				properties.push_front(PropertyDesc(pi, E->get()));
			}
		}
	}

	List<PropertyInfo> pinfo;
	obj->get_property_list(&pinfo, true);
	for (const List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		if (E->get().usage & (PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CATEGORY)) {
			properties.push_back(PropertyDesc(E->get(), obj->get(E->get().name)));
		}
	}

	Array send_props;
	for (const List<PropertyDesc>::Element *E = properties.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get().first;
		Variant var = E->get().second;

		if (var.get_type() == Variant::OBJECT) {
			if (WeakRef *ref = Object::cast_to<WeakRef>(var.operator Object *())) {
				var = ref->get_ref();
			}
		}
		Resource *res = var.get_type() == Variant::OBJECT ? Object::cast_to<Resource>(var.operator Object *()) : nullptr;

		Array prop;
		prop.push_back(pi.name);
		prop.push_back(pi.type);

		int len = 0;
		Error err = encode_variant(var, nullptr, len, false);
		if (err != OK || len > packet_peer_stream->get_output_buffer_max_size()) {
			// Too big to send: the host learns that it exists.
			prop.push_back(PROPERTY_HINT_OBJECT_TOO_BIG);
			prop.push_back("");
			prop.push_back(pi.usage);
			prop.push_back(Variant());
		} else {
			prop.push_back(pi.hint);
			prop.push_back(pi.hint_string);
			prop.push_back(pi.usage);
			if (res) {
				var = res->get_path();
			}
			prop.push_back(var);
		}
		send_props.push_back(prop);
	}

	_put_header("message:inspect_object", 3);
	packet_peer_stream->put_var(p_id);
	packet_peer_stream->put_var(obj->get_class());
	_put_value(send_props);
}

// The property an edit names: a member row by its last name.
static String _edited_property(const String &p_property) {
	if (p_property.begins_with("Members/")) {
		Vector<String> ss = p_property.split("/");
		return ss[ss.size() - 1];
	}
	return p_property;
}

void ScriptDebuggerRemote::_set_object_property(ObjectID p_id, const String &p_property, const Variant &p_value) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj) {
		return;
	}
	obj->set(_edited_property(p_property), p_value);
}

bool ScriptDebuggerRemote::_takes_running_script(ScriptLanguage *p_script, ObjectID p_id, const String &p_property) const {
	if (_edited_property(p_property) != "script") {
		return false;
	}
	Object *obj = ObjectDB::get_instance(p_id);
	ScriptInstance *instance = obj ? obj->get_script_instance() : nullptr;
	if (!instance) {
		return false;
	}
	// A language that names no frame's instance is asked for the frames'
	// scripts: the object's script, or one it extends, running there.
	Set<String> sources;
	const int count = p_script->debug_get_stack_level_count();
	for (int i = 0; i < count; i++) {
		if (p_script->debug_get_stack_level_instance(i) == instance) {
			return true;
		}
		sources.insert(p_script->debug_get_stack_level_source(i));
	}
	Set<Script *> seen;
	for (Ref<Script> s = instance->get_script(); s.is_valid() && !seen.has(s.ptr()); s = s->get_base_script()) {
		if (sources.has(s->get_path())) {
			return true;
		}
		seen.insert(s.ptr());
	}
	return false;
}

void ScriptDebuggerRemote::_save_node(ObjectID p_id, const String &p_path) {
	Object *obj = ObjectDB::get_instance(p_id);
	Object *node = obj && obj->is_class("Node") ? obj : nullptr;
	FAIL_IF(!node);

	// The path comes from the host, over the network: the file goes into the
	// project or the user's data, never anywhere else on the machine.
	const String path = ResourceLoader::confine_path(p_path, "res://");
	if (path.empty()) {
		REPORT_ERROR("A node is saved only inside res:// or user://; refused: '" + p_path + "'.");
		return;
	}

	// Packed scenes live a layer above: made and filled by name.
	Ref<Resource> scene = Ref<Resource>(Object::cast_to<Resource>(ClassDB::instance("PackedScene")));
	FAIL_IF(scene.is_null());
	scene->call("pack", node);
	ResourceSaver::save(path, scene);
}

// Live editing.

void ScriptDebuggerRemote::_parse_live_edit(const Array &p_command) {
	const String cmdstr = p_command[0];
	if (!live_edit_funcs || !cmdstr.begins_with("live_")) {
		return;
	}
	const LiveEditFuncs &f = *live_edit_funcs;
	const Array &c = p_command;
	void *ud = f.user_data;

	if (cmdstr == "live_set_root") {
		if (f.set_root_func) {
			f.set_root_func(ud, c[1], c[2]);
		}
	} else if (cmdstr == "live_node_path") {
		if (f.node_path_func) {
			f.node_path_func(ud, c[1], c[2]);
		}
	} else if (cmdstr == "live_res_path") {
		if (f.res_path_func) {
			f.res_path_func(ud, c[1], c[2]);
		}
	} else if (cmdstr == "live_node_prop_res") {
		if (f.node_prop_res_func) {
			f.node_prop_res_func(ud, c[1], c[2], c[3]);
		}
	} else if (cmdstr == "live_node_prop") {
		if (f.node_prop_func) {
			f.node_prop_func(ud, c[1], c[2], c[3]);
		}
	} else if (cmdstr == "live_res_prop_res") {
		if (f.res_prop_res_func) {
			f.res_prop_res_func(ud, c[1], c[2], c[3]);
		}
	} else if (cmdstr == "live_res_prop") {
		if (f.res_prop_func) {
			f.res_prop_func(ud, c[1], c[2], c[3]);
		}
	} else if (cmdstr == "live_node_call") {
		if (f.node_call_func) {
			f.node_call_func(ud, c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
		}
	} else if (cmdstr == "live_res_call") {
		if (f.res_call_func) {
			f.res_call_func(ud, c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
		}
	} else if (cmdstr == "live_create_node") {
		if (f.create_node_func) {
			f.create_node_func(ud, c[1], c[2], c[3]);
		}
	} else if (cmdstr == "live_instance_node") {
		if (f.instance_node_func) {
			f.instance_node_func(ud, c[1], c[2], c[3]);
		}
	} else if (cmdstr == "live_remove_node") {
		if (f.remove_node_func) {
			f.remove_node_func(ud, c[1]);
		}
	} else if (cmdstr == "live_remove_and_keep_node") {
		if (f.remove_and_keep_node_func) {
			f.remove_and_keep_node_func(ud, c[1], c[2]);
		}
	} else if (cmdstr == "live_restore_node") {
		if (f.restore_node_func) {
			f.restore_node_func(ud, c[1], c[2], c[3]);
		}
	} else if (cmdstr == "live_duplicate_node") {
		if (f.duplicate_node_func) {
			f.duplicate_node_func(ud, c[1], c[2]);
		}
	} else if (cmdstr == "live_reparent_node") {
		if (f.reparent_node_func) {
			f.reparent_node_func(ud, c[1], c[2], c[3], c[4]);
		}
	}
}

// Profiler, monitors and video memory.

void ScriptDebuggerRemote::add_profiling_frame_data(const StringName &p_name, const Array &p_data) {
	for (int i = 0; i < profile_frame_data.size(); i++) {
		if (profile_frame_data[i].name == p_name) {
			profile_frame_data.write_proxy[i].data = p_data;
			return;
		}
	}
	FrameData fd;
	fd.name = p_name;
	fd.data = p_data;
	profile_frame_data.push_back(fd);
}

void ScriptDebuggerRemote::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_time = p_frame_time;
	idle_time = p_idle_time;
	physics_time = p_physics_time;
	physics_frame_time = p_physics_frame_time;
}

void ScriptDebuggerRemote::_send_profiling_data(bool p_for_frame) {
	int ofs = 0;
	for (int i = 0; i < ScriptServer::get_language_count() && ofs < profile_info.size(); i++) {
		ScriptLanguage *lang = ScriptServer::get_language(i);
		const int room = profile_info.size() - ofs;
		const int filled = p_for_frame ? lang->profiling_get_frame_data(&profile_info.write_proxy[ofs], room) : lang->profiling_get_accumulated_data(&profile_info.write_proxy[ofs], room);
		ofs += CLAMP(filled, 0, room);
	}

	for (int i = 0; i < ofs; i++) {
		profile_info_ptrs.write_proxy[i] = &profile_info.write_proxy[i];
	}
	if (ofs > 0) {
		SortArray<ScriptLanguage::ProfilingInfo *, ProfileInfoSort> sa;
		sa.sort(profile_info_ptrs.ptrw(), ofs);
	}

	const int to_send = MAX(MIN(ofs, max_frame_functions), 0);

	uint64_t total_script_time = 0;
	for (int i = 0; i < to_send; i++) {
		const StringName &sig = profile_info_ptrs[i]->signature;
		if (!profiler_function_signature_map.has(sig)) {
			const int idx = profiler_function_signature_map.size();
			_put_header("profile_sig", 2);
			packet_peer_stream->put_var(sig);
			packet_peer_stream->put_var(idx);
			profiler_function_signature_map[sig] = idx;
		}
		total_script_time += profile_info_ptrs[i]->self_time;
	}

	if (p_for_frame) {
		_put_header("profile_frame", 8 + profile_frame_data.size() * 2 + to_send * 4);
	} else {
		_put_header("profile_total", 8 + to_send * 4);
	}

	packet_peer_stream->put_var(int64_t(Engine::get_singleton() ? Engine::get_singleton()->get_frames_drawn() : 0));
	packet_peer_stream->put_var(frame_time);
	packet_peer_stream->put_var(idle_time);
	packet_peer_stream->put_var(physics_time);
	packet_peer_stream->put_var(physics_frame_time);
	packet_peer_stream->put_var(total_script_time * 0.000001);

	if (p_for_frame) {
		packet_peer_stream->put_var(profile_frame_data.size());
		packet_peer_stream->put_var(to_send);
		for (int i = 0; i < profile_frame_data.size(); i++) {
			packet_peer_stream->put_var(profile_frame_data[i].name);
			_put_value(profile_frame_data[i].data);
		}
	} else {
		packet_peer_stream->put_var(0);
		packet_peer_stream->put_var(to_send);
	}

	for (int i = 0; i < to_send; i++) {
		const ScriptLanguage::ProfilingInfo &row = *profile_info_ptrs[i];
		const Map<StringName, int>::Element *E = profiler_function_signature_map.find(row.signature);
		packet_peer_stream->put_var(E ? E->get() : -1);
		packet_peer_stream->put_var(int64_t(row.call_count));
		packet_peer_stream->put_var(row.total_time * 0.000001);
		packet_peer_stream->put_var(row.self_time * 0.000001);
	}

	if (p_for_frame) {
		profile_frame_data.clear();
	}
}

void ScriptDebuggerRemote::_send_performance() {
	const int max = performance->get("MONITOR_MAX");
	Array arr;
	FAIL_IF(arr.resize(max) != OK);
	for (int i = 0; i < max; i++) {
		arr[i] = performance->call("get_monitor", i);
	}
	_put_header("performance", 1);
	_put_value(arr);
}

void ScriptDebuggerRemote::_send_video_memory() {
	List<ResourceUsage> usage;
	if (resource_usage_func) {
		resource_usage_func(&usage);
	}
	usage.sort();

	_put_header("message:video_mem", usage.size() * 4);
	for (const List<ResourceUsage>::Element *E = usage.front(); E; E = E->next()) {
		packet_peer_stream->put_var(E->get().path);
		packet_peer_stream->put_var(E->get().type);
		packet_peer_stream->put_var(E->get().format);
		packet_peer_stream->put_var(E->get().vram);
	}
}

// Lifetime.

ScriptDebuggerRemote::ScriptDebuggerRemote() {
	tcp_client.instance();
	host_stream = Ref<HostStream>(memnew(HostStream(tcp_client)));
	packet_peer_stream.instance();
	Engine *engine = Engine::get_singleton();
	performance = engine && engine->has_singleton("Performance") ? engine->get_singleton_object("Performance") : nullptr;
	mutex = Mutex::create(true);
	send_mutex = Mutex::create(true);

	max_cps = _setting("network/limits/debugger_stdout/max_chars_per_second", 2048);
	max_messages_per_frame = _setting("network/limits/debugger_stdout/max_messages_per_frame", 10);
	max_errors_per_frame = _setting("network/limits/debugger_stdout/max_errors_per_frame", 10);
	last_msec = 0;

	packet_peer_stream->set_stream_peer(host_stream);
	packet_peer_stream->set_output_buffer_max_size(OUTPUT_BUFFER_REQUEST);

	print_handler.function = _print_handler;
	print_handler.user_data = this;
	add_print_handler(&print_handler);
	error_handler.function = _err_handler;
	error_handler.user_data = this;
	add_error_handler(&error_handler);

	_size_profile_buffer();
}

void ScriptDebuggerRemote::_size_profile_buffer() {
	static const char *const setting = "debug/settings/profiler/max_functions";
	// Read whole: a number past 32 bits must not wrap into the range.
	int64_t rows = PROFILE_FUNCTIONS_DEFAULT;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting(setting)) {
		rows = int64_t(settings->get(setting));
	}
	if (rows < PROFILE_FUNCTIONS_MIN || rows > PROFILE_FUNCTIONS_MAX) {
		const int64_t held = CLAMP(rows, int64_t(PROFILE_FUNCTIONS_MIN), int64_t(PROFILE_FUNCTIONS_MAX));
		REPORT_WARNING("Setting \"" + String(setting) + "\" is " + itos(rows) + ", outside " + itos(PROFILE_FUNCTIONS_MIN) + " to " + itos(PROFILE_FUNCTIONS_MAX) + "; the profiler keeps " + itos(held) + " functions.");
		rows = held;
	}
	FAIL_IF(profile_info.resize(int(rows)) != OK);
	FAIL_IF(profile_info_ptrs.resize(int(rows)) != OK);
}

ScriptDebuggerRemote::~ScriptDebuggerRemote() {
	remove_print_handler(&print_handler);
	remove_error_handler(&error_handler);
	// The last words before the end reach a host that is still reading.
	if (_is_connected()) {
		host_stream->drain(0);
	}
	memdelete(mutex);
	memdelete(send_mutex);
	packet_peer_stream.unref();
	host_stream.unref();
	tcp_client.unref();
}
