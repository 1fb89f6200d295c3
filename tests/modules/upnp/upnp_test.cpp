#include "modules/upnp/register_types.h"
#include "modules/upnp/upnp.h"
#include "modules/upnp/upnp_device.h"
#include "modules/upnp/upnp_http_exchange.h"
#include "modules/upnp/upnp_search.h"
#include "modules/upnp/upnp_soap_call.h"

#include "core/class_db.h"
#include "core/io/json.h"
#include "core/os/os.h"

#include "support/child_process.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tandu_test;

namespace {

const char *UPNP_NAMESPACE_ENV = "TANDU_UPNP_IN_NAMESPACE";

void ensure_upnp_registered() {
	if (!ClassDB::class_exists("UPNP")) {
		register_upnp_types();
	}
}

// The test gateway (tests/data/upnp/fake_gateway.py) as a child process on
// the loopback, with the control requests it logged.
class FakeGateway {
	int pid = -1;
	std::string dir;

public:
	int port = 0;

	explicit FakeGateway(const std::vector<std::string> &p_options) {
		char tmpl[] = "/tmp/tandu-upnp-XXXXXX";
		dir = mkdtemp(tmpl);
		std::vector<std::string> args = { data_path("upnp/fake_gateway.py"), "--port-file", dir + "/port",
			"--log", dir + "/log", "--lifetime", "60" };
		args.insert(args.end(), p_options.begin(), p_options.end());
		pid = start_child_process("/usr/bin/python3", args, dir, {}, 2, 2);
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && port == 0;) {
			std::ifstream f(dir + "/port");
			f >> port;
			if (port == 0) {
				usleep(10000);
			}
		}
	}
	~FakeGateway() {
		if (pid > 0) {
			kill(pid, SIGTERM);
			WITHIN_DEADLINE(waitpid(pid, nullptr, 0));
		}
		std::string cmd = "rm -rf '" + dir + "'";
		(void)system(cmd.c_str());
	}

	// Each logged request: its action and arguments.
	std::vector<Dictionary> requests() const {
		std::vector<Dictionary> out;
		std::ifstream f(dir + "/log");
		std::string line;
		while (std::getline(f, line)) {
			Variant v;
			String err;
			int err_line;
			if (JSON::parse(String::utf8(line.c_str()), v, err, err_line) == OK) {
				out.push_back(v);
			}
		}
		return out;
	}
	std::vector<std::string> actions() const {
		std::vector<std::string> out;
		for (const Dictionary &d : requests()) {
			out.push_back(String(d["action"]).utf8().get_data());
		}
		return out;
	}
	String arg(int p_index, const char *p_name) const {
		std::vector<Dictionary> r = requests();
		if (p_index < 0) {
			p_index += int(r.size());
		}
		if (p_index < 0 || p_index >= int(r.size())) {
			return "<none>";
		}
		Dictionary args = r[p_index]["args"];
		return args.has(p_name) ? String(args[p_name]) : String("<missing>");
	}
};

// Hears SSDP searches on the loopback and answers the first with a burst of
// junk answers, then one true answer naming the gateway's description: what
// a crowded network or a hostile host sends before the gateway's own. The
// searcher is stopped while the burst comes in, as a busy system may leave
// it unscheduled, so that only its receive buffer stands between the
// burst and the gateway's answer.
class SsdpBurst {
	int fd = -1;

public:
	SsdpBurst() {
		fd = socket(AF_INET, SOCK_DGRAM, 0);
		const int yes = 1;
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
		sockaddr_in local = {};
		local.sin_family = AF_INET;
		local.sin_port = htons(1900);
		EXPECT_EQ(bind(fd, (sockaddr *)&local, sizeof(local)), 0);
		ip_mreq group = {};
		inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
		inet_pton(AF_INET, "127.0.0.1", &group.imr_interface);
		EXPECT_EQ(setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof(group)), 0);
	}
	~SsdpBurst() { close(fd); }

	// False when no search came within seconds or the burst did not go out.
	bool answer_first_search(pid_t p_searcher, int p_junk, int p_junk_bytes, const std::string &p_location) {
		char request[4096];
		sockaddr_in from = {};
		socklen_t from_len = sizeof(from);
		pollfd pfd = { fd, POLLIN, 0 };
		if (poll(&pfd, 1, 10000) != 1 || recvfrom(fd, request, sizeof(request), 0, (sockaddr *)&from, &from_len) <= 0) {
			return false;
		}
		int status = 0;
		if (kill(p_searcher, SIGSTOP) != 0 || WITHIN_DEADLINE(waitpid(p_searcher, &status, WUNTRACED)) != p_searcher) {
			return false;
		}
		std::string junk = "HTTP/1.1 200 OK\r\nEXT:\r\n";
		junk += std::string(size_t(p_junk_bytes) - junk.size(), 'x');
		// The true answer as long as the junk, as a gateway's with all its
		// headers is: a short one still finds room in a buffer the junk filled.
		std::string answer = "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nLOCATION: " + p_location + "\r\nSERVER: ";
		answer += std::string(size_t(p_junk_bytes) - answer.size() - 4, 'g') + "\r\n\r\n";
		bool sent = true;
		for (int i = 0; i <= p_junk && sent; i++) {
			const std::string &bytes = i < p_junk ? junk : answer;
			sent = sendto(fd, bytes.data(), bytes.size(), 0, (sockaddr *)&from, from_len) == ssize_t(bytes.size());
		}
		return kill(p_searcher, SIGCONT) == 0 && sent;
	}
};

// "http://host:port" of a URL.
std::string url_base(const String &p_url) {
	const std::string url = p_url.utf8().get_data();
	const size_t path = url.find('/', url.find("//") + 2);
	return url.substr(0, path);
}

Ref<UPNPDevice> gateway_device(const FakeGateway &p_gateway) {
	Ref<UPNPDevice> d;
	d.instance();
	d->set_igd_control_url("http://127.0.0.1:" + itos(p_gateway.port) + "/ctl");
	d->set_igd_service_type("urn:schemas-upnp-org:service:WANIPConnection:1");
	d->set_igd_our_addr("127.0.0.1");
	d->set_igd_status(UPNPDevice::IGD_STATUS_OK);
	return d;
}

TEST(UPNPDevice, ANewDeviceIsNoGatewayAndChecksComeInOrder) {
	ensure_upnp_registered();
	Ref<UPNPDevice> d;
	d.instance();
	EXPECT_FALSE(d->is_valid_gateway());
	EXPECT_REPORTS(EXPECT_EQ(d->query_external_address(), String()), "Condition ' !is_valid_gateway() ' is true. returned: \"\"");
	EXPECT_REPORTS(EXPECT_EQ(d->add_port_mapping(0, 0, "", "xyz"), UPNP::UPNP_RESULT_INVALID_GATEWAY),
			"Condition ' !is_valid_gateway() ' is true. returned: UPNP::UPNP_RESULT_INVALID_GATEWAY");
	for (int s = 0; s <= int(UPNPDevice::IGD_STATUS_UNKNOWN_ERROR); s++) {
		d->set_igd_status(UPNPDevice::IGDStatus(s));
		EXPECT_EQ(d->is_valid_gateway(), s == UPNPDevice::IGD_STATUS_OK);
	}

	struct Case {
		int port, internal;
		const char *proto;
		int duration;
		int result;
		const char *report;
	};
	const Case cases[] = {
		{ 0, 0, "xyz", 0, UPNP::UPNP_RESULT_INVALID_PORT, "Condition ' port < 1 || port > 65535 ' is true. returned: UPNP::UPNP_RESULT_INVALID_PORT" },
		{ 65536, 0, "UDP", 0, UPNP::UPNP_RESULT_INVALID_PORT, "Condition ' port < 1 || port > 65535 ' is true. returned: UPNP::UPNP_RESULT_INVALID_PORT" },
		{ 1, -1, "UDP", 0, UPNP::UPNP_RESULT_INVALID_PORT, "Condition ' port_internal < 0 || port_internal > 65535 ' is true. returned: UPNP::UPNP_RESULT_INVALID_PORT" },
		{ 1, 65536, "UDP", 0, UPNP::UPNP_RESULT_INVALID_PORT, "Condition ' port_internal < 0 || port_internal > 65535 ' is true. returned: UPNP::UPNP_RESULT_INVALID_PORT" },
		{ 65535, 0, "udp", 0, UPNP::UPNP_RESULT_INVALID_PROTOCOL, "Condition ' proto != \"UDP\" && proto != \"TCP\" ' is true. returned: UPNP::UPNP_RESULT_INVALID_PROTOCOL" },
		{ 1, 0, "Tcp", 0, UPNP::UPNP_RESULT_INVALID_PROTOCOL, "Condition ' proto != \"UDP\" && proto != \"TCP\" ' is true. returned: UPNP::UPNP_RESULT_INVALID_PROTOCOL" },
		{ 1, 0, "TCP", -1, UPNP::UPNP_RESULT_INVALID_DURATION, "Condition ' duration < 0 ' is true. returned: UPNP::UPNP_RESULT_INVALID_DURATION" },
	};
	d->set_igd_status(UPNPDevice::IGD_STATUS_OK);
	for (const Case &k : cases) {
		SCOPED_TRACE(k.port);
		EXPECT_REPORTS(EXPECT_EQ(d->add_port_mapping(k.port, k.internal, "", k.proto, k.duration), k.result), k.report);
	}
	EXPECT_REPORTS(EXPECT_EQ(d->delete_port_mapping(0), UPNP::UPNP_RESULT_INVALID_PORT),
			"Condition ' port < 1 || port > 65535 ' is true. returned: UPNP::UPNP_RESULT_INVALID_PORT");
	EXPECT_REPORTS(EXPECT_EQ(d->delete_port_mapping(1, "udp"), UPNP::UPNP_RESULT_INVALID_PROTOCOL),
			"Condition ' proto != \"UDP\" && proto != \"TCP\" ' is true. returned: UPNP::UPNP_RESULT_INVALID_PROTOCOL");
}

TEST(UPNPDevice, AGatewayAnswersForItsAddressAndMappings) {
	ensure_upnp_registered();
	FakeGateway gw({ "--external-ip", "1.2.3.4", "--mapping", "5000:UDP:10.0.0.9" });
	ASSERT_GT(gw.port, 0);
	Ref<UPNPDevice> d = gateway_device(gw);

	EXPECT_EQ(d->query_external_address(), String("1.2.3.4"));
	ASSERT_FALSE(gw.requests().empty());
	EXPECT_EQ(String(gw.requests()[0]["user_agent"]), String(UPNPHttpExchange::USER_AGENT));
	EXPECT_EQ(String(UPNPHttpExchange::USER_AGENT), String("Tandu Engine/1.0, UPnP/1.1, MiniUPnPc/2.1"));

	ASSERT_EQ(d->add_port_mapping(7777), UPNP::UPNP_RESULT_SUCCESS);
	EXPECT_EQ(gw.arg(-1, "NewExternalPort"), String("7777"));
	EXPECT_EQ(gw.arg(-1, "NewInternalPort"), String("7777"));
	EXPECT_EQ(gw.arg(-1, "NewInternalClient"), String("127.0.0.1"));
	EXPECT_EQ(gw.arg(-1, "NewProtocol"), String("UDP"));
	EXPECT_EQ(gw.arg(-1, "NewLeaseDuration"), String("0"));

	ASSERT_EQ(d->add_port_mapping(7778, 8888, "game", "TCP", 3600), UPNP::UPNP_RESULT_SUCCESS);
	EXPECT_EQ(gw.arg(-1, "NewInternalPort"), String("8888"));
	EXPECT_EQ(gw.arg(-1, "NewProtocol"), String("TCP"));
	EXPECT_EQ(gw.arg(-1, "NewLeaseDuration"), String("3600"));
	EXPECT_EQ(gw.arg(-1, "NewPortMappingDescription"), String("game"));

	// The gateway's own refusals come back mapped.
	EXPECT_REPORTS(EXPECT_EQ(d->add_port_mapping(5000), UPNP::UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING),
			"Condition ' i != (0) ' is true. returned: UPNP::upnp_result(i)");
	ASSERT_EQ(d->delete_port_mapping(7777), UPNP::UPNP_RESULT_SUCCESS);
	EXPECT_REPORTS(EXPECT_EQ(d->delete_port_mapping(7777), UPNP::UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY),
			"Condition ' i != (0) ' is true. returned: UPNP::upnp_result(i)");

	// A device that is not a valid gateway still asks for a deletion.
	Ref<UPNPDevice> plain = gateway_device(gw);
	plain->set_igd_status(UPNPDevice::IGD_STATUS_NO_IGD);
	EXPECT_EQ(plain->delete_port_mapping(7778, "TCP"), UPNP::UPNP_RESULT_SUCCESS);
}

TEST(UPNP, MappingThroughTheGatewayNeverTakesAnotherHostsPort) {
	ensure_upnp_registered();
	FakeGateway gw({ "--mapping", "5000:UDP:10.0.0.9", "--mapping", "6000:UDP:127.0.0.1" });
	ASSERT_GT(gw.port, 0);
	Ref<UPNP> upnp;
	upnp.instance();
	EXPECT_REPORTS(EXPECT_EQ(upnp->add_port_mapping(7777), UPNP::UPNP_RESULT_NO_GATEWAY), "Condition ' devices.size() < 1 ' is true. returned: __null");

	Ref<UPNPDevice> none;
	none.instance();
	upnp->add_device(none);
	EXPECT_TRUE(upnp->get_gateway().is_null());
	upnp->add_device(gateway_device(gw));
	ASSERT_TRUE(upnp->get_gateway().is_valid());
	EXPECT_EQ(upnp->get_gateway(), upnp->get_device(1));

	EXPECT_REPORTS(EXPECT_EQ(upnp->add_port_mapping(5000), UPNP::UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING),
			"Condition ' client != dev->get_igd_our_addr() ' is true. returned: UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING The gateway maps port 5000 to another host: 10.0.0.9");
	std::vector<std::string> asked = gw.actions();
	EXPECT_EQ(std::count(asked.begin(), asked.end(), "DeletePortMapping"), 0) << "another host's mapping was deleted";

	// This host's own mapping is replaced; a free port is simply added.
	EXPECT_EQ(upnp->add_port_mapping(6000, 6001), UPNP::UPNP_RESULT_SUCCESS);
	EXPECT_EQ(upnp->add_port_mapping(7000), UPNP::UPNP_RESULT_SUCCESS);
	std::vector<std::string> expected = { "GetSpecificPortMappingEntry", "GetSpecificPortMappingEntry", "DeletePortMapping", "AddPortMapping",
		"GetSpecificPortMappingEntry", "AddPortMapping" };
	EXPECT_EQ(gw.actions(), expected);
	EXPECT_EQ(upnp->query_external_address(), String("1.2.3.4"));
	EXPECT_EQ(upnp->delete_port_mapping(7000), UPNP::UPNP_RESULT_SUCCESS);
}

// A gateway that answers with something other than its action's answer, or
// that never stops or only trickles, fails each command within the bounds of
// one exchange, with a report; nothing it sent counts as success.
TEST(UPNPDevice, AHostileGatewayFailsEveryCommandWithinItsBounds) {
	ensure_upnp_registered();
	struct Case {
		const char *mode;
		const char *report; // what the exchange says, after its command's own report
		int add_result;
	};
	const std::string bytes = std::to_string(UPNPSoapCall::MAX_ANSWER_BYTES);
	const std::string msec = std::to_string(UPNPSoapCall::TIMEOUT_MSEC);
	const Case cases[] = {
		{ "garbage", "", UPNP::UPNP_RESULT_INVALID_RESPONSE },
		{ "endless-chunks", "answered", UPNP::UPNP_RESULT_HTTP_ERROR },
		{ "slow", "did not answer", UPNP::UPNP_RESULT_HTTP_ERROR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		FakeGateway gw({ "--hostile", c.mode });
		ASSERT_GT(gw.port, 0);
		Ref<UPNPDevice> d = gateway_device(gw);
		const std::string url = "http://127.0.0.1:" + std::to_string(gw.port) + "/ctl";
		auto exchange_report = [&](const char *p_action) {
			if (std::string(c.report) == "answered") {
				return "Method/Function Failed, returning: (-3) The gateway at " + url + " answered " + p_action + " with more than " + bytes + " bytes.";
			}
			return "Method/Function Failed, returning: (-3) The gateway at " + url + " did not answer " + p_action + " within " + msec + " ms.";
		};

		ReportCapture address;
		EXPECT_EQ(d->query_external_address(), String());
		std::vector<std::string> expected;
		if (*c.report) {
			expected.push_back(exchange_report("GetExternalIPAddress"));
		}
		expected.push_back("Condition ' i != (0) ' is true. returned: \"\"");
		EXPECT_EQ(address.messages(), expected);

		ReportCapture add;
		EXPECT_EQ(d->add_port_mapping(7777), c.add_result);
		expected.clear();
		if (*c.report) {
			expected.push_back(exchange_report("AddPortMapping"));
		}
		expected.push_back("Condition ' i != (0) ' is true. returned: UPNP::upnp_result(i)");
		EXPECT_EQ(add.messages(), expected);
	}
}

// What a gateway's answer means, apart from the network: only the action's
// own response element under HTTP 200 is success.
TEST(UPNPDevice, OnlyTheActionsOwnAnswerIsSuccess) {
	const String envelope = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>%s</s:Body></s:Envelope>";
	struct Case {
		int status;
		const char *body;
		int result;
		const char *address;
	};
	const Case cases[] = {
		{ 200, "<u:GetExternalIPAddressResponse xmlns:u=\"x\"><NewExternalIPAddress>1.2.3.4</NewExternalIPAddress></u:GetExternalIPAddressResponse>", 0, "1.2.3.4" },
		{ 200, "<GetExternalIPAddressResponse><NewExternalIPAddress>a&amp;b</NewExternalIPAddress></GetExternalIPAddressResponse>", 0, "a&b" },
		{ 200, "<u:AddPortMappingResponse xmlns:u=\"x\"/>", -4, "" },
		// A slash inside a tag ends its name: no such element is there.
		{ 200, "<u:GetExternal/IPAddressResponse xmlns:u=\"x\">", -4, "" },
		{ 200, "<u:GetExternalIPAddress/Response>", -4, "" },
		{ 200, "<u:GetExternalIPAddressResponse/>", 0, "" },
		{ 200, "<u:GetExternalIPAddressResponse\n\txmlns:u=\"x\"><NewExternalIPAddress>5.6.7.8</NewExternalIPAddress></u:GetExternalIPAddressResponse>", 0, "5.6.7.8" },
		{ 200, "garbage", -4, "" },
		{ 200, "", -4, "" },
		{ 500, "<s:Fault><detail><UPnPError><errorCode>718</errorCode></UPnPError></detail></s:Fault>", 718, "" },
		{ 500, "<errorCode>99999999999</errorCode>", -3, "" },
		{ 404, "missing", -3, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.body);
		Map<String, String> values;
		EXPECT_EQ(UPNPSoapCall::parse_answer(c.status, envelope.replace("%s", c.body), "GetExternalIPAddress", &values), c.result);
		if (c.result == 0) {
			EXPECT_EQ(values["NewExternalIPAddress"], String(c.address));
		}
	}
}

// What the discovery reads out of a description, apart from the network.
TEST(UPNP, ADescriptionNamesItsGatewayServiceOrNone) {
	ensure_upnp_registered();
	const std::string gateway = read_file(data_path("../fuzz/corpus/upnp_description/gateway")).substr(1);
	const std::string plain = read_file(data_path("../fuzz/corpus/upnp_description/not_a_gateway")).substr(1);
	ASSERT_FALSE(gateway.empty());
	struct Case {
		const char *name;
		std::string xml;
		const char *url;
		bool is_gateway;
		const char *control_url;
		const char *service_type;
	};
	const Case cases[] = {
		{ "a gateway", gateway, "http://127.0.0.1:5000/desc.xml", true, "http://127.0.0.1:5000/ctl", "urn:schemas-upnp-org:service:WANIPConnection:1" },
		// Without a connection service the URL is the description's base.
		{ "another device", plain, "http://127.0.0.1:5000/plain.xml", false, "http://127.0.0.1:5000/", "" },
		{ "half a gateway's", gateway.substr(0, gateway.size() / 2), "http://127.0.0.1:5000/desc.xml", false, "http://127.0.0.1:5000/", "" },
		{ "nothing", "", "http://127.0.0.1:5000/desc.xml", false, "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PoolVector<uint8_t> xml;
		ASSERT_EQ(xml.resize(int(c.xml.size())), OK);
		if (!c.xml.empty()) {
			memcpy(xml.write().ptr(), c.xml.data(), c.xml.size());
		}
		String control_url = "stale", service_type = "stale";
		EXPECT_EQ(UPNP::read_description(xml, c.url, control_url, service_type), c.is_gateway);
		EXPECT_EQ(control_url, String(c.control_url)) << control_url.utf8().get_data();
		EXPECT_EQ(service_type, String(c.service_type)) << service_type.utf8().get_data();
	}
}

// What an answer to the search says, apart from the network: the header
// names in any case, the values without the blanks around them, the last
// line of a name given twice; an answer without both, or with anything but
// plain text in them, says nothing.
TEST(UPNPSearch, AnAnswerGivesItsLocationAndTypeOrNothing) {
	struct Case {
		const char *name;
		std::string datagram;
		bool read;
		const char *location;
		const char *st;
	};
	const Case cases[] = {
		{ "a gateway's", "HTTP/1.1 200 OK\r\nST: urn:x:InternetGatewayDevice:1\r\nLOCATION: http://192.168.1.1:5000/d.xml\r\n\r\n", true,
				"http://192.168.1.1:5000/d.xml", "urn:x:InternetGatewayDevice:1" },
		{ "names in any case, blanks around values", "HTTP/1.1 200 OK\nlocation:\t http://10.0.0.1/d  \nSt:upnp:rootdevice", true,
				"http://10.0.0.1/d", "upnp:rootdevice" },
		{ "a name given twice", "ST: a\r\nLOCATION: http://1/\r\nST: b\r\n", true, "http://1/", "b" },
		{ "empty values", "ST:\r\nLOCATION:\r\n", true, "", "" },
		{ "no type", "HTTP/1.1 200 OK\r\nLOCATION: http://1/\r\n\r\n", false, "", "" },
		{ "no location", "HTTP/1.1 200 OK\r\nST: a\r\n\r\n", false, "", "" },
		{ "a blank before the colon", "ST : a\r\nLOCATION: http://1/\r\n", false, "", "" },
		{ "a NUL in the location", std::string("ST: a\r\nLOCATION: http://1/\0x\r\n", 30), false, "", "" },
		{ "bytes past ASCII in the type", "ST: caf\xc3\xa9\r\nLOCATION: http://1/\r\n", false, "", "" },
		{ "nothing", "", false, "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		String location = "stale", st = "stale";
		ASSERT_EQ(UPNPSearch::parse_answer((const uint8_t *)c.datagram.data(), int(c.datagram.size()), location, st), c.read);
		if (c.read) {
			EXPECT_EQ(location, String(c.location));
			EXPECT_EQ(st, String(c.st));
		}
	}
}

TEST(UPNP, ResultCodesDeviceListAndDiscoveryArguments) {
	ensure_upnp_registered();
	const int codes[][2] = {
		{ 0, UPNP::UPNP_RESULT_SUCCESS }, { 402, UPNP::UPNP_RESULT_INVALID_ARGS }, { -2, UPNP::UPNP_RESULT_INVALID_ARGS },
		{ 403, UPNP::UPNP_RESULT_NOT_AUTHORIZED }, { 606, UPNP::UPNP_RESULT_NOT_AUTHORIZED }, { 501, UPNP::UPNP_RESULT_ACTION_FAILED },
		{ 714, UPNP::UPNP_RESULT_NO_SUCH_ENTRY_IN_ARRAY }, { 715, UPNP::UPNP_RESULT_SRC_IP_WILDCARD_NOT_PERMITTED },
		{ 716, UPNP::UPNP_RESULT_EXT_PORT_WILDCARD_NOT_PERMITTED }, { 718, UPNP::UPNP_RESULT_CONFLICT_WITH_OTHER_MAPPING },
		{ 724, UPNP::UPNP_RESULT_SAME_PORT_VALUES_REQUIRED }, { 725, UPNP::UPNP_RESULT_ONLY_PERMANENT_LEASE_SUPPORTED },
		{ 726, UPNP::UPNP_RESULT_REMOTE_HOST_MUST_BE_WILDCARD }, { 727, UPNP::UPNP_RESULT_EXT_PORT_MUST_BE_WILDCARD },
		{ 728, UPNP::UPNP_RESULT_NO_PORT_MAPS_AVAILABLE }, { 729, UPNP::UPNP_RESULT_CONFLICT_WITH_OTHER_MECHANISM },
		{ 732, UPNP::UPNP_RESULT_INT_PORT_WILDCARD_NOT_PERMITTED }, { 733, UPNP::UPNP_RESULT_INCONSISTENT_PARAMETERS },
		{ -3, UPNP::UPNP_RESULT_HTTP_ERROR }, { -4, UPNP::UPNP_RESULT_INVALID_RESPONSE }, { -5, UPNP::UPNP_RESULT_MEM_ALLOC_ERROR },
		{ -1, UPNP::UPNP_RESULT_UNKNOWN_ERROR }, { 999, UPNP::UPNP_RESULT_UNKNOWN_ERROR },
	};
	for (const auto &c : codes) {
		EXPECT_EQ(UPNP::upnp_result(c[0]), c[1]) << c[0];
	}

	Ref<UPNP> upnp;
	upnp.instance();
	Ref<UPNPDevice> devs[3];
	for (int i = 0; i < 3; i++) {
		devs[i].instance();
		devs[i]->set_description_url(itos(i));
		upnp->add_device(devs[i]);
	}
	upnp->remove_device(0);
	EXPECT_EQ(upnp->get_device_count(), 2);
	EXPECT_EQ(upnp->get_device(0), devs[1]);
	EXPECT_EQ(upnp->get_device(1), devs[2]);
	EXPECT_REPORTS(EXPECT_TRUE(upnp->get_device(2).is_null()), "Index index=2 out of size (devices.size()=2)");
	EXPECT_REPORTS(upnp->set_device(5, Ref<UPNPDevice>()), "Index index=5 out of size (devices.size()=2)");
	EXPECT_REPORTS(upnp->add_device(Ref<UPNPDevice>()), "Condition ' device == __null ' is true.");

	EXPECT_REPORTS(EXPECT_EQ(upnp->discover(-1), UPNP::UPNP_RESULT_INVALID_PARAM), "Condition ' timeout < 0 ' is true. returned: UPNP_RESULT_INVALID_PARAM");
	EXPECT_REPORTS(EXPECT_EQ(upnp->discover(2000, -1), UPNP::UPNP_RESULT_INVALID_PARAM), "Condition ' ttl < 0 ' is true. returned: UPNP_RESULT_INVALID_PARAM");
	EXPECT_REPORTS(EXPECT_EQ(upnp->discover(2000, 256), UPNP::UPNP_RESULT_INVALID_PARAM), "Condition ' ttl > 255 ' is true. returned: UPNP_RESULT_INVALID_PARAM");
	EXPECT_EQ(upnp->get_device_count(), 2);

	upnp->set("discover_local_port", 70000);
	EXPECT_EQ(int(upnp->get("discover_local_port")), 70000);
	EXPECT_EQ(ClassDB::get_integer_constant("UPNP", "UPNP_RESULT_UNKNOWN_ERROR"), 28);
	EXPECT_EQ(ClassDB::get_integer_constant("UPNPDevice", "IGD_STATUS_UNKNOWN_ERROR"), 9);
}

// Discovery multicasts: it runs only inside a network namespace of its own
// whose loopback carries 239.0.0.0/8 (the test below starts this binary
// there); a run outside one has nothing to search and passes without work.
TEST(UPNPInNamespace, DiscoveryFindsChecksAndFiltersDevices) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	Ref<UPNP> upnp;
	upnp.instance();
	EXPECT_EQ(upnp->discover(300), UPNP::UPNP_RESULT_NO_DEVICES);
	EXPECT_EQ(upnp->get_device_count(), 0);

	FakeGateway gw({ "--ssdp", "--device", "urn:schemas-upnp-org:device:MediaServer:1:/plain.xml", "--device",
			"urn:schemas-upnp-org:device:Printer:1:/missing.xml" });
	ASSERT_GT(gw.port, 0);

	// Cut to 16 bits, the search would go out from a port nobody named.
	for (int port : { -1, 65536, 65536 + 1900 }) {
		SCOPED_TRACE(port);
		upnp->set_discover_local_port(port);
		EXPECT_REPORTS(EXPECT_EQ(upnp->discover(500), UPNP::UPNP_RESULT_INVALID_PARAM), "Condition ' discover_local_port < 0 || discover_local_port > 65535 ' is true. returned: UPNP_RESULT_INVALID_PARAM");
		EXPECT_EQ(upnp->get_device_count(), 0);
	}
	upnp->set_discover_local_port(0);

	ASSERT_EQ(upnp->discover(500), UPNP::UPNP_RESULT_SUCCESS);
	ASSERT_EQ(upnp->get_device_count(), 1);
	Ref<UPNPDevice> d = upnp->get_device(0);
	EXPECT_EQ(d->get_service_type(), String("urn:schemas-upnp-org:device:InternetGatewayDevice:1"));
	EXPECT_EQ(d->get_igd_status(), UPNPDevice::IGD_STATUS_OK);
	EXPECT_EQ(d->get_igd_control_url(), "http://127.0.0.1:" + itos(gw.port) + "/ctl");
	EXPECT_EQ(d->get_igd_service_type(), String("urn:schemas-upnp-org:service:WANIPConnection:1"));
	EXPECT_EQ(d->get_igd_our_addr(), String("127.0.0.1"));
	EXPECT_EQ(upnp->query_external_address(), String("1.2.3.4"));
	EXPECT_EQ(upnp->add_port_mapping(7777), UPNP::UPNP_RESULT_SUCCESS);
	EXPECT_EQ(upnp->delete_port_mapping(7777), UPNP::UPNP_RESULT_SUCCESS);

	// A filter outside the gateway words searches every kind of device.
	ASSERT_EQ(upnp->discover(500, 2, "Printer"), UPNP::UPNP_RESULT_SUCCESS);
	ASSERT_EQ(upnp->get_device_count(), 1);
	EXPECT_EQ(upnp->get_device(0)->get_igd_status(), UPNPDevice::IGD_STATUS_HTTP_ERROR);
	EXPECT_TRUE(upnp->get_gateway().is_null());
	ASSERT_EQ(upnp->discover(500, 2, "NoSuchKind"), UPNP::UPNP_RESULT_SUCCESS);
	EXPECT_EQ(upnp->get_device_count(), 0);
}

TEST(UPNPInNamespace, AGatewayThatIsNotConnectedIsNoGateway) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	FakeGateway gw({ "--ssdp", "--status", "Disconnected" });
	ASSERT_GT(gw.port, 0);
	Ref<UPNP> upnp;
	upnp.instance();
	ASSERT_EQ(upnp->discover(500), UPNP::UPNP_RESULT_SUCCESS);
	ASSERT_EQ(upnp->get_device_count(), 1);
	EXPECT_EQ(upnp->get_device(0)->get_igd_status(), UPNPDevice::IGD_STATUS_DISCONNECTED);
	EXPECT_EQ(upnp->add_port_mapping(7777), UPNP::UPNP_RESULT_NO_GATEWAY);
}

// A gateway whose description never ends, only trickles, or is garbage:
// the check of the device ends within the bounds of one exchange, reports a
// broken bound, and lists the device with the status that names the fault.
TEST(UPNPInNamespace, AHostileDescriptionEndsTheCheckWithinItsBounds) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	struct Case {
		const char *mode;
		UPNPDevice::IGDStatus status;
		const char *report; // after "The device at <url> ", empty for none
	};
	const std::string bytes = std::to_string(UPNPHttpExchange::MAX_ANSWER_BYTES);
	const std::string msec = std::to_string(UPNPHttpExchange::TIMEOUT_MSEC);
	const std::string too_large = "sent a description of more than " + bytes + " bytes.";
	const std::string too_slow = "did not send its description within " + msec + " ms.";
	const Case cases[] = {
		{ "endless-chunks", UPNPDevice::IGD_STATUS_HTTP_ERROR, too_large.c_str() },
		{ "slow", UPNPDevice::IGD_STATUS_HTTP_ERROR, too_slow.c_str() },
		// Any device that sends a description is a device, if no gateway.
		{ "garbage", UPNPDevice::IGD_STATUS_UNKNOWN_DEVICE, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		FakeGateway gw({ "--ssdp", "--hostile-description", c.mode });
		ASSERT_GT(gw.port, 0);
		Ref<UPNP> upnp;
		upnp.instance();
		ReportCapture reports;
		ASSERT_EQ(upnp->discover(500), UPNP::UPNP_RESULT_SUCCESS);
		ASSERT_EQ(upnp->get_device_count(), 1);
		EXPECT_EQ(upnp->get_device(0)->get_igd_status(), c.status);
		std::vector<std::string> expected;
		if (*c.report) {
			expected.push_back("The device at http://127.0.0.1:" + std::to_string(gw.port) + "/desc.xml " + c.report);
		}
		EXPECT_EQ(reports.messages(), expected);
		EXPECT_TRUE(upnp->get_gateway().is_null());
	}
}

// Several hostile devices cannot hold the discovery one exchange each: the
// checks after the search share one bound, and what it leaves unchecked is
// skipped and named in one report. In each row the first device's exchange
// takes its own bound whole, the second is cut short at the shared one, and
// nothing more is asked.
TEST(UPNPInNamespace, SeveralHostileDevicesShareOneBound) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	static_assert(UPNPHttpExchange::TIMEOUT_MSEC < UPNP::DEVICE_CHECKS_MSEC && UPNP::DEVICE_CHECKS_MSEC < 2 * UPNPHttpExchange::TIMEOUT_MSEC,
			"the rows count on one whole exchange fitting the bound, and two not");
	const UPNPDevice::IGDStatus http_error = UPNPDevice::IGD_STATUS_HTTP_ERROR;
	const UPNPDevice::IGDStatus disconnected = UPNPDevice::IGD_STATUS_DISCONNECTED;
	struct Case {
		const char *name;
		const char *option;
		const char *first_report; // the first device's address, then this
		// Per device: what the discovery asked it at, and its status.
		std::vector<const char *> paths;
		std::vector<UPNPDevice::IGDStatus> statuses;
	};
	const std::string msec = std::to_string(UPNPHttpExchange::TIMEOUT_MSEC);
	const std::string slow_description = "The device at {}/desc.xml did not send its description within " + msec + " ms.";
	const std::string slow_status = "Method/Function Failed, returning: (-3) The gateway at {}/ctl did not answer GetStatusInfo within " + msec + " ms.";
	const Case cases[] = {
		{ "descriptions sent a byte at a time", "--hostile-description", slow_description.c_str(),
				{ "/desc.xml", "/desc.xml", "/desc.xml", "/desc.xml" }, { http_error, http_error, http_error, http_error } },
		// Every description comes before the first gateway's status is
		// asked; the third and fourth descriptions are then never fetched.
		{ "status answers sent a byte at a time", "--hostile", slow_status.c_str(),
				{ "/ctl", "/ctl", "/desc.xml", "/desc.xml" }, { disconnected, disconnected, http_error, http_error } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const int count = int(c.paths.size());
		std::vector<std::unique_ptr<FakeGateway>> gateways;
		for (int i = 0; i < count; i++) {
			gateways.emplace_back(new FakeGateway({ "--ssdp", c.option, "slow" }));
			ASSERT_GT(gateways.back()->port, 0);
		}
		Ref<UPNP> upnp;
		upnp.instance();
		ReportCapture reports;
		ASSERT_EQ(upnp->discover(500), UPNP::UPNP_RESULT_SUCCESS);
		ASSERT_EQ(upnp->get_device_count(), count);
		std::string skipped;
		for (int i = 0; i < count; i++) {
			Ref<UPNPDevice> d = upnp->get_device(i);
			EXPECT_EQ(d->get_igd_status(), c.statuses[i]) << i;
			if (i > 0) {
				skipped += (i > 1 ? ", " : "") + url_base(d->get_description_url()) + c.paths[i];
			}
		}
		std::string first = c.first_report;
		first.replace(first.find("{}"), 2, url_base(upnp->get_device(0)->get_description_url()));
		const std::vector<std::string> expected = {
			first,
			"The device checks of the discovery took their " + std::to_string(UPNP::DEVICE_CHECKS_MSEC) + " ms; skipped: " + skipped + ".",
		};
		EXPECT_EQ(reports.messages(), expected);
	}
}

// Each device's check selects over the whole list, as one gateway: a
// connected gateway with a public address wins wherever it stands, else the
// first gateway (which is then not connected), and every device of the list
// gets that outcome.
TEST(UPNPInNamespace, TheConnectedGatewayOfTheWholeListIsChosen) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	struct Case {
		const char *name;
		std::vector<std::vector<std::string>> gateways;
		UPNPDevice::IGDStatus status;
		int chosen; // the gateway whose control URL every device holds, -1 for none
	};
	const Case cases[] = {
		{ "the connected one of two", { { "--status", "Disconnected" }, { "--external-ip", "5.6.7.8" } }, UPNPDevice::IGD_STATUS_OK, 1 },
		{ "a private external address", { { "--external-ip", "192.168.1.1" } }, UPNPDevice::IGD_STATUS_DISCONNECTED, -1 },
		{ "none connected", { { "--status", "Disconnected" }, { "--external-ip", "172.20.0.1" } }, UPNPDevice::IGD_STATUS_DISCONNECTED, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::unique_ptr<FakeGateway>> gateways;
		for (std::vector<std::string> options : c.gateways) {
			options.push_back("--ssdp");
			gateways.emplace_back(new FakeGateway(options));
			ASSERT_GT(gateways.back()->port, 0);
		}
		Ref<UPNP> upnp;
		upnp.instance();
		ASSERT_EQ(upnp->discover(500), UPNP::UPNP_RESULT_SUCCESS);
		ASSERT_EQ(upnp->get_device_count(), int(gateways.size()));
		for (int i = 0; i < upnp->get_device_count(); i++) {
			Ref<UPNPDevice> d = upnp->get_device(i);
			EXPECT_EQ(d->get_igd_status(), c.status);
			if (c.chosen >= 0) {
				EXPECT_EQ(d->get_igd_control_url(), "http://127.0.0.1:" + itos(gateways[c.chosen]->port) + "/ctl");
				EXPECT_EQ(d->get_igd_our_addr(), String("127.0.0.1"));
			}
		}
		if (c.chosen >= 0) {
			EXPECT_EQ(upnp->query_external_address(), String("5.6.7.8"));
		}
	}
}

// A device that answers the search again and again cannot hold it: the
// search ends at its own deadline. The gateway lives longer than the test
// run's watchdog, so a search that waited for the answers to stop would
// never end.
TEST(UPNPInNamespace, ARepeatedAnswerCannotHoldTheSearch) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	FakeGateway gw({ "--ssdp", "--repeat", "0.1", "--lifetime", "600" });
	ASSERT_GT(gw.port, 0);
	Ref<UPNP> upnp;
	upnp.instance();
	for (int timeout : { 300, 1000 }) {
		SCOPED_TRACE(timeout);
		ASSERT_EQ(upnp->discover(timeout), UPNP::UPNP_RESULT_SUCCESS);
		ASSERT_EQ(upnp->get_device_count(), 1);
		EXPECT_EQ(upnp->get_device(0)->get_igd_status(), UPNPDevice::IGD_STATUS_OK);
	}
}

// The search goes out on the interface named, by name or by address; a
// name the system does not know is reported, and the system chooses.
TEST(UPNPInNamespace, TheSearchGoesOutOnTheInterfaceNamed) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	FakeGateway gw({ "--ssdp" });
	ASSERT_GT(gw.port, 0);
	struct Case {
		const char *multicast_if;
		const char *report;
	};
	const Case cases[] = {
		{ "lo", nullptr },
		{ "127.0.0.1", nullptr },
		{ "nosuchif0", "No network interface is named \"nosuchif0\": the UPnP search goes out where the system sends it." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.multicast_if);
		Ref<UPNP> upnp;
		upnp.instance();
		upnp->set_discover_multicast_if(c.multicast_if);
		ReportCapture reports;
		ASSERT_EQ(upnp->discover(300), UPNP::UPNP_RESULT_SUCCESS);
		EXPECT_EQ(upnp->get_device_count(), 1);
		EXPECT_EQ(reports.messages(), c.report ? std::vector<std::string>{ c.report } : std::vector<std::string>());
	}
}

// However many devices the checks leave out, the report names a few and
// counts the rest. One gateway answers twenty times, each answer with its
// own description URL; its descriptions come a byte at a time, so the
// first fetch takes one exchange's bound, the second is cut short at the
// shared one and the rest are skipped.
TEST(UPNPInNamespace, TheSkippedDevicesAreNamedUpToALimit) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	const int count = 20;
	FakeGateway gw({ "--ssdp", "--hostile-description", "slow", "--answers", std::to_string(count) });
	ASSERT_GT(gw.port, 0);
	Ref<UPNP> upnp;
	upnp.instance();
	ReportCapture reports;
	ASSERT_EQ(upnp->discover(500), UPNP::UPNP_RESULT_SUCCESS);
	ASSERT_EQ(upnp->get_device_count(), count);
	std::vector<std::string> messages = reports.messages();
	ASSERT_EQ(messages.size(), 2u);
	std::string named;
	for (int i = 1; i <= UPNP::MAX_SKIPPED_NAMED; i++) {
		named += (i > 1 ? ", " : "") + std::string(upnp->get_device(i)->get_description_url().utf8().get_data());
	}
	EXPECT_EQ(messages[1], "The device checks of the discovery took their " + std::to_string(UPNP::DEVICE_CHECKS_MSEC) + " ms; skipped: " + named + " and " +
			std::to_string(count - 1 - UPNP::MAX_SKIPPED_NAMED) + " more.");
}

// Many devices are checked in time linear in their number: the gateway
// selection over the whole list is made once per discovery, not once per
// device, so each description is read a bounded number of times. The
// gateway is not connected, so the selection walks the whole list.
TEST(UPNPInNamespace, ManyDevicesAreCheckedInLinearTime) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	ensure_upnp_registered();
	const int count = 100;
	FakeGateway gw({ "--ssdp", "--status", "Disconnected", "--answers", std::to_string(count) });
	ASSERT_GT(gw.port, 0);
	Ref<UPNP> upnp;
	upnp.instance();
	ASSERT_EQ(upnp->discover(1000), UPNP::UPNP_RESULT_SUCCESS);
	ASSERT_EQ(upnp->get_device_count(), count);
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(upnp->get_device(i)->get_igd_status(), UPNPDevice::IGD_STATUS_DISCONNECTED) << i;
	}
	EXPECT_GE(upnp->get_last_description_parses(), count);
	EXPECT_LE(upnp->get_last_description_parses(), 3 * count);
	std::vector<std::string> asked = gw.actions();
	EXPECT_EQ(std::count(asked.begin(), asked.end(), "GetStatusInfo"), 1);
}

// A burst of a thousand junk answers just before the gateway's, as a crowded
// network or a hostile host sends it, overflowed the system's default
// receive buffer: the gateway's answer was dropped and discovery found no
// device. The search asks for a buffer that holds them, and empties it
// between waits.
TEST(UPNPInNamespace, TheGatewayIsFoundAfterABurstOfJunkAnswers) {
	if (!getenv(UPNP_NAMESPACE_ENV)) {
		return;
	}
	const int junk = 1000;
	const int junk_bytes = 1400;
	// What one datagram of that size takes in the kernel, with room to spare.
	const int needed = (junk + 1) * 4096;
	{
		const int probe = socket(AF_INET, SOCK_DGRAM, 0);
		const int asked = UPNPSearch::RECEIVE_BUFFER_BYTES;
		setsockopt(probe, SOL_SOCKET, SO_RCVBUF, &asked, sizeof(asked));
		int granted = 0;
		socklen_t granted_len = sizeof(granted);
		getsockopt(probe, SOL_SOCKET, SO_RCVBUF, &granted, &granted_len);
		close(probe);
		if (granted < needed) {
			GTEST_SKIP() << "the system grants a receive buffer of " << granted << " bytes (net.core.rmem_max), too few for the burst";
		}
	}
	ensure_upnp_registered();
	FakeGateway gw({});
	ASSERT_GT(gw.port, 0);
	SsdpBurst burst;
	const pid_t searcher = fork();
	ASSERT_GE(searcher, 0);
	if (searcher == 0) {
		// The search, in a process of its own that the burst can stop: its
		// exit status is discover's result, or 100 when the gateway found
		// is not the one that answered.
		Ref<UPNP> upnp;
		upnp.instance();
		const int result = upnp->discover(2000);
		const bool found = upnp->get_device_count() == 1 && upnp->get_device(0)->get_igd_status() == UPNPDevice::IGD_STATUS_OK;
		_exit(result != UPNP::UPNP_RESULT_SUCCESS ? result : (found ? 0 : 100));
	}
	EXPECT_TRUE(burst.answer_first_search(searcher, junk, junk_bytes, "http://127.0.0.1:" + std::to_string(gw.port) + "/desc.xml"));
	int status = 0;
	ASSERT_EQ(WITHIN_DEADLINE(waitpid(searcher, &status, 0)), searcher);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "the search gave " << WEXITSTATUS(status);
}

TEST(UPNP, DiscoveryRunsInANetworkOfItsOwn) {
	std::string self;
	{
		char buf[4096];
		ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
		ASSERT_GT(n, 0);
		self.assign(buf, size_t(n));
	}
	std::string script = "ip link set lo up && ip route add 239.0.0.0/8 dev lo && exec '" + self + "' --gtest_filter='UPNPInNamespace.*'";
	ChildRun run = run_child_process("/usr/bin/unshare", unshare_network_script_args(script), "/tmp", { std::string(UPNP_NAMESPACE_ENV) + "=1" }, 120);
	if (run.status != 0 && run.err.find("unshare") != std::string::npos && run.out.empty()) {
		GTEST_SKIP() << "no network namespaces here: " << run.err;
	}
	EXPECT_EQ(run.status, 0) << run.out << run.err;
	// Every test ran, or the burst's was skipped where the system grants too
	// small a receive buffer.
	const bool all_passed = run.out.find("[  PASSED  ] 10 tests") != std::string::npos;
	const bool burst_skipped = run.out.find("[  PASSED  ] 9 tests") != std::string::npos && run.out.find("[  SKIPPED ] 1 test") != std::string::npos;
	EXPECT_TRUE(all_passed || burst_skipped) << run.out;
}

} // namespace
