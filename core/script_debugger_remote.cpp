#include "core/script_debugger_remote.h"

#include "core/io/ip.h"
#include "core/io/stream_peer_tcp.h"
#include "core/os/os.h"
#include "core/print_string.h"

ScriptDebuggerRemote::ResourceUsageFunc ScriptDebuggerRemote::resource_usage_func = nullptr;

Error ScriptDebuggerRemote::connect_to_host(const String &p_host, uint16_t p_port) {
	IP_Address ip;
	if (p_host.is_valid_ip_address()) {
		ip = IP_Address(p_host);
	} else {
		ip = IP::get_singleton()->resolve_hostname(p_host);
	}

	// The host may still be starting: a few tries, a second apart.
	const int tries = 6;
	const int wait_msec = 1000;
	for (int i = 0; i < tries; i++) {
		if (tcp_client->get_status() == StreamPeerTCP::STATUS_NONE || tcp_client->get_status() == StreamPeerTCP::STATUS_ERROR) {
			tcp_client->disconnect_from_host();
			if (tcp_client->connect_to_host(ip, p_port) != OK) {
				break;
			}
		}
		for (int waited = 0; waited < wait_msec && tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTING; waited += 10) {
			OS::get_singleton()->delay_usec(10000);
		}
		if (tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
			print_line("Remote Debugger: Connected!");
			return OK;
		}
		const int remaining = tries - 1 - i;
		if (remaining > 0) {
			OS::get_singleton()->print("Remote Debugger: Connection failed, %i more attempts...\n", remaining);
		}
	}
	tcp_client->disconnect_from_host();
	OS::get_singleton()->printerr("Remote Debugger: Unable to connect. Status: %i.\n", tcp_client->get_status());
	return FAILED;
}

ScriptDebuggerRemote::ScriptDebuggerRemote() {
	tcp_client.instance();
}

ScriptDebuggerRemote::~ScriptDebuggerRemote() {
	if (tcp_client.is_valid()) {
		tcp_client->disconnect_from_host();
	}
}
