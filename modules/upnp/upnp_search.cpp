#include "modules/upnp/upnp_search.h"

#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/scoped_owner.h"
#include "core/set.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

const char *const UPNPSearch::GATEWAY_TYPES[] = {
	"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
	"urn:schemas-upnp-org:service:WANIPConnection:1",
	"urn:schemas-upnp-org:service:WANPPPConnection:1",
	"upnp:rootdevice",
};
const char *const UPNPSearch::ALL_TYPES = "ssdp:all";

// Where SSDP listens: one IPv4 group; over IPv6 the link-local group, then
// the site-local one (UPnP Device Architecture 1.1, 1.3.2).
static const char *const SSDP_GROUP_V4 = "239.255.255.250";
static const char *const SSDP_GROUPS_V6[] = { "ff02::c", "ff05::c" };
static const int SSDP_PORT = 1900;
// The local port that asks for SSDP's own.
static const int LOCAL_PORT_SAME = 1;

struct UPNPSearchSocketPolicy {
	static int none() { return -1; }
	static void release(int p_fd) { ::close(p_fd); }
};

// The value of one "Name: value" line when its name is p_name (in any case),
// without the blanks around it.
static bool _header_value(const uint8_t *p_line, int p_len, const char *p_name, const uint8_t *&r_value, int &r_len) {
	const int name_len = int(strlen(p_name));
	if (p_len <= name_len || p_line[name_len] != ':' || strncasecmp((const char *)p_line, p_name, size_t(name_len)) != 0) {
		return false;
	}
	int start = name_len + 1;
	int end = p_len;
	while (start < end && (p_line[start] == ' ' || p_line[start] == '\t')) {
		start++;
	}
	while (end > start && (p_line[end - 1] == ' ' || p_line[end - 1] == '\t')) {
		end--;
	}
	r_value = p_line + start;
	r_len = end - start;
	return true;
}

// URLs and search targets are plain ASCII; anything else in them is noise
// or worse (a NUL would cut the text the library is handed).
static bool _is_printable_ascii(const uint8_t *p_text, int p_len) {
	for (int i = 0; i < p_len; i++) {
		if (p_text[i] < 0x20 || p_text[i] > 0x7e) {
			return false;
		}
	}
	return true;
}

bool UPNPSearch::parse_answer(const uint8_t *p_data, int p_size, String &r_location, String &r_st) {
	const uint8_t *location = nullptr;
	const uint8_t *st = nullptr;
	int location_len = 0;
	int st_len = 0;
	int line_start = 0;
	for (int i = 0; i <= p_size; i++) {
		if (i < p_size && p_data[i] != '\r' && p_data[i] != '\n') {
			continue;
		}
		// A header given twice counts as its last line, as the library read it.
		const uint8_t *line = p_data + line_start;
		const int line_len = i - line_start;
		if (!_header_value(line, line_len, "location", location, location_len)) {
			_header_value(line, line_len, "st", st, st_len);
		}
		line_start = i + 1;
	}
	if (!location || !st || !_is_printable_ascii(location, location_len) || !_is_printable_ascii(st, st_len)) {
		return false;
	}
	r_location = String::utf8((const char *)location, location_len);
	r_st = String::utf8((const char *)st, st_len);
	return true;
}

static String _system_error() {
	return String::utf8(strerror(errno));
}

// Points the socket's multicast at the interface named (or addressed) by
// p_if; a name the system does not know is reported and left to the system.
static void _choose_interface(int p_fd, const String &p_if, bool p_ipv6) {
	if (p_if.empty()) {
		return;
	}
	const CharString name = p_if.utf8();
	if (!p_ipv6) {
		in_addr address;
		if (inet_pton(AF_INET, name.get_data(), &address) == 1) {
			setsockopt(p_fd, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof(address));
			return;
		}
	}
	const unsigned int index = if_nametoindex(name.get_data());
	if (index == 0) {
		REPORT_WARNING("No network interface is named \"" + p_if + "\": the UPnP search goes out where the system sends it.");
		return;
	}
	if (p_ipv6) {
		setsockopt(p_fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof(index));
		return;
	}
	ip_mreqn request;
	memset(&request, 0, sizeof(request));
	request.imr_ifindex = int(index);
	setsockopt(p_fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof(request));
}

// The socket the requests go out from and the answers come back to.
static int _open_socket(const UPNPSearch::Settings &p_settings) {
	const int family = p_settings.ipv6 ? AF_INET6 : AF_INET;
	ScopedOwner<int, UPNPSearchSocketPolicy> fd(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
	FAIL_IF_V_MSG(!fd, -1, "Cannot make the socket of the UPnP search: " + _system_error());
	const int yes = 1;
	setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
	// Asked before any answer can come; a system that grants less (its
	// net.core.rmem_max) still searches, with the buffer it gives.
	const int receive_buffer = UPNPSearch::RECEIVE_BUFFER_BYTES;
	setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
	_choose_interface(fd.get(), p_settings.multicast_if, p_settings.ipv6);
	const int ttl = p_settings.ttl;
	const uint16_t port = uint16_t(p_settings.local_port == LOCAL_PORT_SAME ? SSDP_PORT : p_settings.local_port);
	sockaddr_storage local;
	memset(&local, 0, sizeof(local));
	socklen_t local_len;
	if (p_settings.ipv6) {
		setsockopt(fd.get(), IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &ttl, sizeof(ttl));
		sockaddr_in6 *in6 = (sockaddr_in6 *)&local;
		in6->sin6_family = AF_INET6;
		in6->sin6_port = htons(port);
		in6->sin6_addr = in6addr_any;
		local_len = sizeof(sockaddr_in6);
	} else {
		const unsigned char ttl_byte = (unsigned char)ttl;
		setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl_byte, sizeof(ttl_byte));
		sockaddr_in *in = (sockaddr_in *)&local;
		in->sin_family = AF_INET;
		in->sin_port = htons(port);
		in->sin_addr.s_addr = htonl(INADDR_ANY);
		local_len = sizeof(sockaddr_in);
	}
	FAIL_IF_V_MSG(bind(fd.get(), (sockaddr *)&local, local_len) != 0, -1,
			"Cannot bind the socket of the UPnP search to port " + itos(port) + ": " + _system_error());
	return fd.release();
}

// Sends one M-SEARCH for p_type to every group of the family; true when at
// least one went out.
static bool _send_requests(int p_fd, bool p_ipv6, const char *p_type, int p_timeout_msec, String &r_failure) {
	// Devices answer within MX seconds, at random to spread the answers.
	const int mx = MAX(1, p_timeout_msec / 1000);
	bool sent = false;
	const int groups = p_ipv6 ? 2 : 1;
	for (int g = 0; g < groups; g++) {
		sockaddr_storage to;
		memset(&to, 0, sizeof(to));
		socklen_t to_len;
		String host;
		if (p_ipv6) {
			sockaddr_in6 *in6 = (sockaddr_in6 *)&to;
			in6->sin6_family = AF_INET6;
			in6->sin6_port = htons(SSDP_PORT);
			inet_pton(AF_INET6, SSDP_GROUPS_V6[g], &in6->sin6_addr);
			to_len = sizeof(sockaddr_in6);
			host = "[" + String(SSDP_GROUPS_V6[g]).to_upper() + "]:" + itos(SSDP_PORT);
		} else {
			sockaddr_in *in = (sockaddr_in *)&to;
			in->sin_family = AF_INET;
			in->sin_port = htons(SSDP_PORT);
			inet_pton(AF_INET, SSDP_GROUP_V4, &in->sin_addr);
			to_len = sizeof(sockaddr_in);
			host = String(SSDP_GROUP_V4) + ":" + itos(SSDP_PORT);
		}
		const CharString request = ("M-SEARCH * HTTP/1.1\r\nHOST: " + host + "\r\nST: " + p_type + "\r\nMAN: \"ssdp:discover\"\r\nMX: " + itos(mx) + "\r\n\r\n").utf8();
		if (sendto(p_fd, request.get_data(), size_t(request.length()), MSG_NOSIGNAL, (sockaddr *)&to, to_len) >= 0) {
			sent = true;
		} else {
			r_failure = _system_error();
		}
	}
	return sent;
}

UPNPSearch::Result UPNPSearch::search(const Settings &p_settings, bool p_all, int p_timeout_msec, Vector<Answer> &r_answers) {
	r_answers.clear();
	ScopedOwner<int, UPNPSearchSocketPolicy> fd(_open_socket(p_settings));
	if (!fd) {
		return RESULT_SOCKET_ERROR;
	}
	const uint64_t deadline_usec = OS::get_singleton()->get_ticks_usec() + uint64_t(p_timeout_msec) * 1000;

	// Every type is asked at once, so that one deadline bounds the search
	// whatever answers; what the library would have kept (the answers to
	// the first type anyone answered) is picked out at the end.
	const int type_count = p_all ? 1 : GATEWAY_TYPE_COUNT;
	bool sent = false;
	String failure;
	for (int t = 0; t < type_count; t++) {
		sent = _send_requests(fd.get(), p_settings.ipv6, p_all ? ALL_TYPES : GATEWAY_TYPES[t], p_timeout_msec, failure) || sent;
	}
	FAIL_IF_V_MSG(!sent, RESULT_SOCKET_ERROR, "Cannot send the UPnP search: " + failure);

	// Per type asked (one more slot for answers naming none of them): the
	// answers in their order of arrival.
	Vector<Vector<Answer>> by_type;
	FAIL_IF_V(by_type.resize(type_count + 1) != OK, Result());
	Set<String> seen;
	int kept = 0;
	int left_out = 0;
	uint8_t datagram[MAX_DATAGRAM_BYTES];
	while (true) {
		const uint64_t now = OS::get_singleton()->get_ticks_usec();
		if (now >= deadline_usec) {
			break;
		}
		pollfd pfd = { fd.get(), POLLIN, 0 };
		const int wait_msec = int(MIN(uint64_t(INT32_MAX), (deadline_usec - now + 999) / 1000));
		const int ready = ::poll(&pfd, 1, wait_msec);
		if (ready < 0 && errno != EINTR) {
			break;
		}
		if (ready <= 0) {
			continue;
		}
		// Everything queued is read before the next wait, so that the
		// buffer is emptied as fast as answers come in; a sender that keeps
		// it full still ends the search at its deadline.
		while (OS::get_singleton()->get_ticks_usec() < deadline_usec) {
			sockaddr_storage from;
			socklen_t from_len = sizeof(from);
			const ssize_t got = recvfrom(fd.get(), datagram, sizeof(datagram), MSG_DONTWAIT, (sockaddr *)&from, &from_len);
			if (got < 0) {
				break;
			}
			Answer answer;
			if (!parse_answer(datagram, int(got), answer.location, answer.st)) {
				continue;
			}
			if (from.ss_family == AF_INET6) {
				answer.scope_id = ((sockaddr_in6 *)&from)->sin6_scope_id;
			}
			const String key = answer.location + "\n" + answer.st;
			if (seen.has(key)) {
				continue;
			}
			if (kept == MAX_ANSWERS) {
				left_out++;
				continue;
			}
			seen.insert(key);
			kept++;
			int slot = type_count;
			for (int t = 0; t < type_count && !p_all; t++) {
				if (answer.st == GATEWAY_TYPES[t]) {
					slot = t;
					break;
				}
			}
			by_type.write_proxy[p_all ? 0 : slot].push_back(answer);
		}
	}
	if (left_out > 0) {
		REPORT_ERROR("The UPnP search kept the first " + itos(MAX_ANSWERS) + " answers and left out " + itos(left_out) + " more.");
	}

	// Answers naming none of the types asked count only when no type was
	// answered by name.
	int chosen = type_count;
	for (int t = 0; t < type_count && !p_all; t++) {
		if (!by_type[t].empty()) {
			chosen = t;
			break;
		}
	}
	const Vector<Answer> &answers = by_type[p_all ? 0 : chosen];
	for (int i = answers.size() - 1; i >= 0; i--) {
		r_answers.push_back(answers[i]);
	}
	return RESULT_OK;
}
