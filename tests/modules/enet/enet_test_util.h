#pragma once

#include "core/class_db.h"
#include "core/object.h"
#include "core/os/os.h"
#include "modules/enet/networked_multiplayer_enet.h"
#include "modules/enet/register_types.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace tandu_test {

// Records the signals of the peers it is connected to, as "name id" texts.
class ENetSignalLog : public Object {
	TDCLASS(ENetSignalLog, Object);

public:
	std::vector<std::string> events;
	void on_id(int p_id, const String &p_signal) { events.push_back(std::string(p_signal.utf8().get_data()) + " " + std::to_string(p_id)); }
	void on_plain(const String &p_signal) { events.push_back(std::string(p_signal.utf8().get_data())); }

	void watch(Object *p_peer) {
		for (const char *name : { "peer_connected", "peer_disconnected" }) {
			Vector<Variant> binds;
			binds.push_back(String(name));
			p_peer->connect(name, this, "on_id", binds);
		}
		for (const char *name : { "server_disconnected", "connection_succeeded", "connection_failed" }) {
			Vector<Variant> binds;
			binds.push_back(String(name));
			p_peer->connect(name, this, "on_plain", binds);
		}
	}
	bool has(const std::string &p_event) const {
		for (const std::string &e : events) {
			if (e == p_event) {
				return true;
			}
		}
		return false;
	}

	static void ensure_registered() {
		if (!ClassDB::class_exists("ENetSignalLog")) {
			ClassDB::register_class<ENetSignalLog>();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_id", &ENetSignalLog::on_id);
		ClassDB::bind_method("on_plain", &ENetSignalLog::on_plain);
	}
};

inline void ensure_enet_registered() {
	if (!ClassDB::class_exists("NetworkedMultiplayerENet")) {
		register_enet_types();
	}
	ENetSignalLog::ensure_registered();
}

// A UDP port that nothing on the loopback uses now.
inline int free_udp_port(bool p_ipv6 = false) {
	int fd = socket(p_ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
	int port = 0;
	if (p_ipv6) {
		sockaddr_in6 addr = {};
		addr.sin6_family = AF_INET6;
		addr.sin6_addr = in6addr_loopback;
		bind(fd, (sockaddr *)&addr, sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(fd, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin6_port);
	} else {
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(fd, (sockaddr *)&addr, sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(fd, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
	}
	close(fd);
	return port;
}

// Polls until the condition holds or the time is up (each round also runs
// p_round, which may service other hosts); true when it held.
inline bool pump_until(const std::function<bool()> &p_done, const std::function<void()> &p_round, int p_msec = 3000) {
	uint64_t end = OS::get_singleton()->get_ticks_msec() + uint64_t(p_msec);
	while (OS::get_singleton()->get_ticks_msec() < end) {
		p_round();
		if (p_done()) {
			return true;
		}
		OS::get_singleton()->delay_usec(1000);
	}
	return false;
}

} // namespace tandu_test
