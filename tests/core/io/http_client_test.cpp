#include "core/io/http_client.h"

#include "core/dictionary.h"
#include "core/io/ip.h"
#include "core/list.h"
#include "core/os/os.h"
#include "core/version.h"

#include "support/network_timeouts_scope.h"
#include "support/scripted_server.h"
#include "support/slow_ip.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace tandu_test;

namespace {

// A peer's bytes handed out a few at a time, then either a close or, while
// open, nothing more. What the client writes is kept.
class ScriptStream : public StreamPeer {
public:
	// The peer's whole answer; pos marks how much of it the client has taken so far.
	std::string input;
	size_t pos = 0;
	// Upper limit for one read. The default of 1 << 30 is larger than any answer scripted here, so
	// it sets no limit in practice.
	int piece = 1 << 30;
	// Decides what a read past the end means: end of file when true, "nothing yet" when false.
	bool closed = true;
	std::string written;

	// With 10 bytes of input, a piece of 3 and a large buffer, successive calls give 3, 3, 3 and 1
	// bytes, then ERR_FILE_EOF if closed. The end is reported only by the call after the last
	// byte, never together with data.
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = 0;
		if (pos >= input.size()) {
			return closed ? ERR_FILE_EOF : OK;
		}
		// The smallest of buffer room, piece size and bytes left. The casts give the list one
		// type, which std::min needs.
		r_received = (int)std::min<size_t>({ (size_t)p_bytes, (size_t)piece, input.size() - pos });
		if (r_received > 0) {
			memcpy(p_buffer, input.data() + pos, r_received);
		}
		pos += r_received;
		return OK;
	}
	// Takes each write whole and reports success, so a request sent here meets no back-pressure;
	// the stalled sender needs a real socket and is tested at the end.
	Error put_data(const uint8_t *p_data, int p_bytes) override {
		written.append((const char *)p_data, p_bytes);
		return OK;
	}
};

// The Ref starts out null, so instance() has to run before the fields are set.
Ref<ScriptStream> script_stream(const std::string &p_input, int p_piece = 1 << 30, bool p_closed = true) {
	Ref<ScriptStream> s;
	s.instance();
	s->input = p_input;
	s->piece = p_piece;
	s->closed = p_closed;
	return s;
}

// A client that has sent a request over the stream and reads the answer.
Ref<HTTPClient> client_over(Ref<ScriptStream> p_stream, HTTPClient::Method p_method = HTTPClient::METHOD_GET) {
	// Setting a connection directly leaves the client in STATUS_CONNECTED with no host look-up or
	// socket, which is all request() needs. The check is an EXPECT because gtest's ASSERT macros
	// work only in functions that return void.
	Ref<HTTPClient> c;
	c.instance();
	c->set_connection(p_stream);
	EXPECT_EQ(c->request(p_method, "/", Vector<String>()), OK);
	return c;
}

// Polls until the status leaves p_while, at most a few thousand times.
HTTPClient::Status poll_while(Ref<HTTPClient> p_client, HTTPClient::Status p_while, int p_sleep_us = 0) {
	// Returns the status reached, or p_while itself when the deadline ran out, so callers see a
	// stuck client as a status mismatch. If the status already differs on entry, no poll is made.
	for (tandu_test::PollDeadline deadline(5000); deadline.running() && p_client->get_status() == p_while;) {
		p_client->poll();
		// Scripted streams answer at once and pass no sleep; callers with a real server pass 100
		// so that the loop does not spin while the other thread works.
		if (p_sleep_us) {
			std::this_thread::sleep_for(std::chrono::microseconds(p_sleep_us));
		}
	}
	return p_client->get_status();
}

// A client connected to a loopback server; null (with a failure) when it
// did not connect.
Ref<HTTPClient> connected_to(uint16_t p_port) {
	Ref<HTTPClient> c;
	c.instance();
	// A refused connect_to_host short-circuits, so no polling follows it. The address is a
	// literal, so the client starts in STATUS_CONNECTING and no look-up status has to be waited
	// out.
	if (c->connect_to_host("127.0.0.1", p_port) != OK || poll_while(c, HTTPClient::STATUS_CONNECTING, 100) != HTTPClient::STATUS_CONNECTED) {
		ADD_FAILURE() << "no connection to port " << p_port;
		// Callers have to test is_valid() before using the result, since ADD_FAILURE records the
		// failure but does not stop the test.
		return Ref<HTTPClient>();
	}
	return c;
}

// Polls every millisecond until the status leaves p_while (a few seconds at
// most); the last poll's result.
Error last_poll_while(Ref<HTTPClient> p_client, HTTPClient::Status p_while) {
	// Stays OK if the status had already left p_while. Otherwise it ends as the result of the very
	// poll that changed the status, which is where ERR_TIMEOUT shows up.
	Error last = OK;
	for (tandu_test::PollDeadline deadline(3000); deadline.running() && p_client->get_status() == p_while;) {
		last = p_client->poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return last;
}

// The length is passed along with the pointer, so a zero byte in the body does not cut the string
// short.
std::string text_of(const PoolVector<uint8_t> &p_bytes) {
	PoolVector<uint8_t>::Read r = p_bytes.read();
	return std::string((const char *)r.ptr(), p_bytes.size());
}

// Reads the body to its end; the pieces joined.
std::string read_body(Ref<HTTPClient> p_client, int *r_calls = nullptr) {
	// Counts calls rather than time. An empty piece counts too, so a body that never ends stops
	// after 100,000 reads with the status still STATUS_BODY.
	std::string body;
	int calls = 0;
	while (p_client->get_status() == HTTPClient::STATUS_BODY && calls < 100000) {
		body += text_of(p_client->read_response_body_chunk());
		calls++;
	}
	if (r_calls) {
		*r_calls = calls;
	}
	return body;
}

// Returns the exact bytes of one POST. The order matters: connect_to_host stores the host, port
// and TLS flag that shape the Host line, then set_connection puts the scripted stream in place of
// the real connection, and only then is the request written.
std::string request_text(const Vector<String> &p_headers, const String &p_body, int p_port, bool p_ssl) {
	Ref<ScriptStream> s = script_stream("");
	Ref<HTTPClient> c;
	c.instance();
	{
		// Keeps any report about the unreachable address out of the test's output; it ends with
		// the block, so reports from the request itself are not hidden.
		ReportCapture quiet;
		// A literal address that nothing listens on: only the stored host,
		// port and TLS flag matter here.
		c->connect_to_host("203.0.113.1", p_port, p_ssl);
	}
	c->set_connection(s);
	EXPECT_EQ(c->request(HTTPClient::METHOD_POST, "/a?b=c", p_headers, p_body), OK);
	return s->written;
}

TEST(HTTPClient, RequestsCarryTheirLinesInAFixedOrder) {
	// Built from the running engine's version and system name, so the expected text holds on each
	// platform.
	const std::string agent = std::string("User-Agent: TanduEngine/") + VERSION_FULL_CONFIG + " (" + OS::get_singleton()->get_name().utf8().get_data() + ")\r\n";
	struct Case {
		std::vector<const char *> headers;
		const char *body;
		int port;
		bool ssl;
		std::string expected;
	};
	const Case cases[] = {
		{ {}, "", 80, false, "POST /a?b=c HTTP/1.1\r\nHost: 203.0.113.1\r\n" + agent + "Accept: */*\r\n\r\n" },
		{ {}, "", 8080, false, "POST /a?b=c HTTP/1.1\r\nHost: 203.0.113.1:8080\r\n" + agent + "Accept: */*\r\n\r\n" },
		{ {}, "", 443, true, "POST /a?b=c HTTP/1.1\r\nHost: 203.0.113.1\r\n" + agent + "Accept: */*\r\n\r\n" },
		{ {}, "", 443, false, "POST /a?b=c HTTP/1.1\r\nHost: 203.0.113.1:443\r\n" + agent + "Accept: */*\r\n\r\n" },
		// A two-byte character counts two.
		{ {}, "\xc3\xa9", 80, false, "POST /a?b=c HTTP/1.1\r\nHost: 203.0.113.1\r\nContent-Length: 2\r\n" + agent + "Accept: */*\r\n\r\n\xc3\xa9" },
		// Caller lines come first and cancel the automatic ones by their start only.
		{ { "content-length: 1", "user-agent: x", "ACCEPT: y" }, "z", 80, false, "POST /a?b=c HTTP/1.1\r\nHost: 203.0.113.1\r\ncontent-length: 1\r\nuser-agent: x\r\nACCEPT: y\r\n\r\nz" },
		{ { "X-Content-Length: 9", "Accept-Encoding: gzip" }, "z", 80, false, "POST /a?b=c HTTP/1.1\r\nHost: 203.0.113.1\r\nX-Content-Length: 9\r\nAccept-Encoding: gzip\r\nContent-Length: 1\r\n" + agent + "Accept: */*\r\n\r\nz" },
	};
	for (const Case &c : cases) {
		Vector<String> headers;
		for (const char *h : c.headers) {
			headers.push_back(h);
		}
		String body;
		// Decoding turns the two bytes C3 A9 into one character, so the expected Content-Length of
		// 2 shows that the client counts encoded bytes and not characters.
		body.parse_utf8(c.body);
		EXPECT_EQ(request_text(headers, body, c.port, c.ssl), c.expected);
	}
}

// One client takes every bad request in turn. Each must be turned down before a byte is written,
// because a line break in the URL or a header would otherwise add a header line of its own.
TEST(HTTPClient, RequestsThatWouldSplitLinesOrBreakRulesAreRefused) {
	Ref<HTTPClient> c;
	c.instance();
	Ref<ScriptStream> s = script_stream("");
	c->set_connection(s);
	Vector<String> injected;
	injected.push_back("X-A: 1\r\nX-B: 2");
	EXPECT_REPORT(c->request(HTTPClient::METHOD_GET, "/a\r\nHost: evil", Vector<String>()), "Condition ' has_line_break(p_url) ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORT(c->request(HTTPClient::METHOD_GET, "/", injected), "Condition ' has_line_break(p_headers[i]) ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORT(c->request(HTTPClient::METHOD_GET, "a", Vector<String>()), "Condition ' !p_url.begins_with(\"/\") ' is true. returned: ERR_INVALID_PARAMETER");
	// METHOD_MAX is 9, so 9 is the first value past the valid methods.
	EXPECT_REPORT(c->request((HTTPClient::Method)9, "/", Vector<String>()), "Index p_method=9 out of size (METHOD_MAX=9)");
	// Checked after all four refusals: the stream is untouched and the connection is still usable,
	// so a bad argument costs the caller nothing but the call.
	EXPECT_EQ(s->written, "");
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_CONNECTED);

	// Setting a null peer takes the connection away, and request() then fails on that instead of
	// on its arguments.
	c->set_connection(Ref<StreamPeer>());
	EXPECT_REPORT(c->request(HTTPClient::METHOD_GET, "/", Vector<String>()), "Condition ' connection.is_null() ' is true. returned: ERR_INVALID_DATA");

	// Host names are checked before any look-up starts, so the status stays STATUS_DISCONNECTED
	// and there is nothing to poll.
	EXPECT_REPORT(c->connect_to_host("abc"), "Condition ' conn_host.length() < HOST_MIN_LEN ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_DISCONNECTED);
	EXPECT_REPORT(c->connect_to_host("exa\r\nmple.com"), "Condition ' has_line_break(conn_host) ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_DISCONNECTED);
}

TEST(HTTPClient, PortsOutsideTheirRangeAreRefused) {
	// 0 and 65536 sit just outside the range 1 to 65535. 70000 cut to 16 bits would be the valid
	// port 4464, so the check has to be made on the full int.
	for (int port : { 0, 65536, 70000 }) {
		SCOPED_TRACE(port);
		Ref<HTTPClient> c;
		c.instance();
		// The inner EXPECT_EQ is the statement whose report is captured, so one call proves both
		// the return value and the message.
		EXPECT_REPORT(EXPECT_EQ(c->connect_to_host("127.0.0.1", port), ERR_INVALID_PARAMETER), "Condition ' conn_port < 1 || conn_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(c->get_status(), HTTPClient::STATUS_DISCONNECTED);
	}
}

// One response head and what the client must hold after reading it. A refused head is
// STATUS_CONNECTION_ERROR with code 0, length -1 and no headers.
struct HeadCase {
	const char *name;
	std::string head;
	HTTPClient::Method method;
	// The status once STATUS_REQUESTING is left: STATUS_BODY when a body follows, STATUS_CONNECTED
	// when the answer is already complete.
	HTTPClient::Status status;
	int code;
	// -1 means no length applies, either because none was sent or because chunks frame the body.
	// It is 64 bits wide to hold the 5000000000 case.
	int64_t length;
	bool chunked;
	// The header lines of the final answer as received and in order, without the status line or
	// anything from interim heads.
	std::vector<const char *> headers;
};

std::string repeated(const std::string &p_text, int p_times) {
	std::string out;
	for (int i = 0; i < p_times; i++) {
		out += p_text;
	}
	return out;
}

TEST(HTTPClient, ResponseHeadsAreParsedOrRefused) {
	// 70,000 bytes in a single line, past the 65,536 that a head may take.
	const std::string big_header = "X-Big: " + std::string(70000, 'a') + "\r\n";
	const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
	const std::string created = "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n";
	// A body is expected when the last coding is chunked, when there is a length, or when the
	// connection is to close. With none of these the answer ends with its head. HEAD requests and
	// 304 answers still report their length but go straight back to STATUS_CONNECTED.
	const HeadCase cases[] = {
		{ "length", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 404, 3, false, { "Content-Length: 3" } },
		{ "lf only", "HTTP/1.1 200 OK\nContent-Length: 3\n\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 3, false, { "Content-Length: 3" } },
		{ "cr lf lf", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 3, false, { "Content-Length: 3" } },
		// Codings are matched as written: "Chunked" frames nothing.
		{ "capital Chunked is not chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "Transfer-Encoding: Chunked" } },
		// The last coding frames the body; a length beside one is moot.
		{ "coding then chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, -1, true, { "Transfer-Encoding: gzip, chunked" } },
		{ "chunked beside a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, -1, true, { "Content-Length: 5", "Transfer-Encoding: chunked" } },
		{ "other coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "Transfer-Encoding: gzip" } },
		{ "chunked then other coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\nContent-Length: 5\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 5, false, { "Transfer-Encoding: chunked, gzip", "Content-Length: 5" } },
		{ "identity coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 3\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 3, false, { "Transfer-Encoding: identity", "Content-Length: 3" } },
		{ "close", "HTTP/1.1 200 OK\r\nCONNECTION: CLOSE\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, -1, false, { "CONNECTION: CLOSE" } },
		{ "no length", "HTTP/1.1 200 OK\r\nX-A: 1\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "X-A: 1" } },
		// Only "connection: close", with its space, closes after the body;
		// an HTTP/1.0 answer closes unless kept alive.
		{ "close without a space keeps", "HTTP/1.1 200 OK\r\nConnection:close\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "Connection:close" } },
		{ "close after another token keeps", "HTTP/1.1 200 OK\r\nConnection: Upgrade, Close\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "Connection: Upgrade, Close" } },
		{ "close is a prefix", "HTTP/1.1 200 OK\r\nConnection: closer\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, -1, false, { "Connection: closer" } },
		{ "http/1.0 without length", "HTTP/1.0 200 OK\r\nX-A: 1\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, -1, false, { "X-A: 1" } },
		{ "http/1.0 kept alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "Connection: Keep-Alive" } },
		{ "http/1.0 with length", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 3, false, { "Content-Length: 3" } },
		{ "interim skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX-I: 1\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 201, 2, false, { "Content-Length: 2" } },
		{ "head has no body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", HTTPClient::METHOD_HEAD, HTTPClient::STATUS_CONNECTED, 200, 5, false, { "Content-Length: 5" } },
		// A 204 gets no exception: its framing lines are read as written.
		{ "204 chunked", "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 204, -1, true, { "Transfer-Encoding: chunked" } },
		{ "304 has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 304, 9, false, { "Content-Length: 9" } },
		{ "length past 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 5000000000LL, false, { "Content-Length: 5000000000" } },
		{ "length not digits", "HTTP/1.1 200 OK\r\nContent-Length: 1x2\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
		{ "negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
		{ "length too long", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
		{ "two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
		{ "not utf-8", "HTTP/1.1 200 OK\r\nX-A: \xff\xfe\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
		{ "head past 64 KiB", "HTTP/1.1 200 OK\r\n" + big_header + "\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
		{ "closed mid-head", "HTTP/1.1 200 OK\r\nX-A", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
		{ "204 with a length", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 204, 9, false, { "Content-Length: 9" } },
		// Only a first line starting "HTTP" is a status line; any other head
		// is code 200 with every line a header.
		{ "empty line first", "\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 3, false, { "HTTP/1.1 404 Not Found", "Content-Length: 3" } },
		{ "no status line", "Content-Length: 3\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 200, 3, false, { "Content-Length: 3" } },
		{ "not http", "ICY 404 Not Found\r\nX-A: 1\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "ICY 404 Not Found", "X-A: 1" } },
		{ "interim then no status line", "HTTP/1.1 100 Continue\r\n\r\nX-A: 1\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, { "X-A: 1" } },
		{ "blank lines only", "\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, {} },
		{ "lf lf only", "\n\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, {} },
		{ "interim then blank lines", interim + "\r\n\r\n", HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTED, 200, -1, false, {} },
		{ "most interim heads", repeated(interim, HTTPClient::MAX_INTERIM_HEADS) + created, HTTPClient::METHOD_GET, HTTPClient::STATUS_BODY, 201, 2, false, { "Content-Length: 2" } },
		{ "too many interim heads", repeated(interim, HTTPClient::MAX_INTERIM_HEADS + 1) + created, HTTPClient::METHOD_GET, HTTPClient::STATUS_CONNECTION_ERROR, 0, -1, false, {} },
	};
	for (const HeadCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Each head is fed one byte at a time, seven at a time and whole. One byte at a time
		// splits every line ending, so the parser has to keep its place between reads.
		for (int piece : { 1, 7, 1 << 20 }) {
			// The extra "abc" stands for the start of a body: the parser has to stop at the blank
			// line and not take these bytes for headers. In the "closed mid-head" case they merely
			// lengthen the unfinished line.
			Ref<ScriptStream> s = script_stream(c.head + "abc", piece);
			Ref<HTTPClient> client = client_over(s, c.method);
			ReportCapture reports;
			EXPECT_EQ(poll_while(client, HTTPClient::STATUS_REQUESTING), c.status);
			EXPECT_EQ(client->get_response_code(), c.code);
			EXPECT_EQ(client->get_response_body_length(), c.length);
			// Accepted heads must be silent. For refused ones neither the chunked flag nor the
			// reports are compared here; only status, code, length and headers are.
			if (c.status != HTTPClient::STATUS_CONNECTION_ERROR) {
				EXPECT_EQ(client->is_response_chunked(), c.chunked);
				EXPECT_TRUE(reports.messages().empty());
			}
			List<String> headers;
			client->get_response_headers(&headers);
			// Has to be an ASSERT: the loop below indexes c.headers by the position in the
			// client's list, so a longer list would read past the end.
			ASSERT_EQ((size_t)headers.size(), c.headers.size());
			int i = 0;
			for (List<String>::Element *E = headers.front(); E; E = E->next(), i++) {
				EXPECT_EQ(E->get(), String(c.headers[i]));
			}
		}
	}
}

// A first line that starts with "HTTP" must carry a code of exactly three digits from 100 to 599
// after one space, or the answer is refused. 599 passes while 600 and 099 do not, and
// 20000000000000000000 is more than 64 bits can hold.
TEST(HTTPClient, StatusLinesGiveTheirCodeOrAreRefused) {
	struct Case {
		const char *line;
		int code; // 0: refused.
	};
	const Case cases[] = {
		{ "HTTP/1.1 200 OK", 200 },
		{ "HTTP/1.0 404 Not Found", 404 },
		{ "HTTP/1.1 599", 599 },
		{ "HTTP/1.1 302 ", 302 },
		{ "HTTP/1.1 20000000000000000000 OK", 0 },
		{ "HTTP/1.1 2000", 0 },
		{ "HTTP/1.1 20 OK", 0 },
		{ "HTTP/1.1 600 Beyond", 0 },
		{ "HTTP/1.1 099 Below", 0 },
		{ "HTTP/1.1 -20 OK", 0 },
		{ "HTTP/1.1 2x0 OK", 0 },
		{ "HTTP/1.1  200 OK", 0 },
		{ "HTTP/1.1", 0 },
		{ "HTTP/11 200 OK", 0 },
		// Not a status line: a header of a code 200 answer.
		{ "http/1.1 404 Not Found", 200 },
		{ "ICY 404 OK", 200 },
		{ "X-Powered-By: nothing", 200 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		// The zero length gives every accepted line the same outcome, STATUS_BODY, because even an
		// empty body is entered and has to be read to its end.
		Ref<HTTPClient> client = client_over(script_stream(std::string(c.line) + "\r\nContent-Length: 0\r\n\r\n"));
		ReportCapture reports;
		poll_while(client, HTTPClient::STATUS_REQUESTING);
		if (c.code) {
			EXPECT_EQ(client->get_status(), HTTPClient::STATUS_BODY);
			EXPECT_EQ(client->get_response_code(), c.code);
			EXPECT_TRUE(reports.messages().empty());
		} else {
			EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
			EXPECT_EQ(client->get_response_code(), 0);
			EXPECT_FALSE(client->has_response());
			// Expects the line up to its last character that is not a space. The search gives an
			// index, so one is added to make a length: for "HTTP/1.1" that is 7 + 1 = 8, the whole
			// line.
			const std::string quoted = std::string(c.line).substr(0, std::string(c.line).find_last_not_of(' ') + 1);
			// Comparing the whole list also proves that the line is reported once and nothing else
			// is.
			EXPECT_EQ(reports.messages(), std::vector<std::string>{ "HTTP response without a valid status line: \"" + quoted + "\"." });
		}
	}
}

// Four lines give two entries: "A: 3" replaces "A: 1", the spaces around "two" are dropped, and
// the line without a colon is left out.
TEST(HTTPClient, HeaderDictionaryKeepsTheLastOfEachName) {
	Ref<HTTPClient> c = client_over(script_stream("HTTP/1.1 200 OK\r\nA: 1\r\nB:  two \r\nA: 3\r\nno colon\r\n\r\n"));
	poll_while(c, HTTPClient::STATUS_REQUESTING);
	EXPECT_TRUE(c->has_response());
	// Goes through call(), so the name the method is bound under is tested as well.
	Dictionary d = c->call("get_response_headers_as_dictionary");
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(String(d["A"]), "3");
	EXPECT_EQ(String(d["B"]), "two");
	// Taking the headers uses the response up: has_response() was true before the call and is
	// false after it.
	EXPECT_FALSE(c->has_response());
}

// One whole response and how reading its body must end.
struct BodyCase {
	const char *name;
	std::string response;
	bool blocking;
	// STATUS_CONNECTED when the body ended by its own framing, STATUS_DISCONNECTED when the peer's
	// close ended it, on time or too early, and STATUS_CONNECTION_ERROR when the chunking was
	// malformed.
	HTTPClient::Status end;
	// What the reads must add up to. Bytes handed out before a failure still count.
	std::string body;
	// The first report expected while the body is read; null when there must be none.
	const char *report;
};

TEST(HTTPClient, BodiesOfEachFormAreReadOrRefused) {
	// 16,777,216 is 1000000 in hex, the largest chunk size accepted. The "chunk too big" case asks
	// for 1000001, one byte more.
	const std::string mib16(16777216, 'x');
	// Chunk sizes are hex in either case: 1A and 1a are both 26, the length of the alphabet. The
	// trailer limit covers all lines together: "X-T: 1" with its line ending is 8 bytes, so 8,000
	// lines make 64,000 and pass, while 10,000 make 80,000 and fail. An unfinished chunk is not
	// handed out, so the cut chunked body yields "abc" without the "he" that followed.
	const BodyCase cases[] = {
		{ "length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, HTTPClient::STATUS_CONNECTED, "hello", nullptr },
		{ "length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, HTTPClient::STATUS_CONNECTED, "", nullptr },
		{ "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n1a\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n0\r\n\r\n", false, HTTPClient::STATUS_CONNECTED, "helloabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", nullptr },
		{ "trailers", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: 1\r\nX-U: 2\r\n\r\n", false, HTTPClient::STATUS_CONNECTED, "abc", nullptr },
		{ "16 MiB chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000\r\n" + mib16 + "\r\n0\r\n\r\n", true, HTTPClient::STATUS_CONNECTED, mib16, nullptr },
		{ "chunk too big", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000001\r\n", false, HTTPClient::STATUS_CONNECTION_ERROR, "", "HTTP Chunk too big!! >16mb" },
		{ "extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n0\r\n\r\n", false, HTTPClient::STATUS_CONNECTION_ERROR, "", "HTTP Chunk len not in hex!!" },
		{ "space", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3 \r\nabc\r\n0\r\n\r\n", false, HTTPClient::STATUS_CONNECTION_ERROR, "", "HTTP Chunk len not in hex!!" },
		{ "long size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(40, '0') + "3\r\n", false, HTTPClient::STATUS_CONNECTION_ERROR, "", "HTTP Invalid chunk hex len" },
		{ "terminator", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n", false, HTTPClient::STATUS_CONNECTION_ERROR, "", "HTTP Invalid chunk terminator (not \\r\\n)" },
		{ "long trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-T: " + std::string(70000, 't') + "\r\n\r\n", false, HTTPClient::STATUS_CONNECTION_ERROR, "", "HTTP trailer longer than 65536 bytes." },
		{ "many trailer lines", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + repeated("X-T: 1\r\n", 10000) + "\r\n", false, HTTPClient::STATUS_CONNECTION_ERROR, "", "HTTP trailer longer than 65536 bytes." },
		{ "trailer lines within the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n" + repeated("X-T: 1\r\n", 8000) + "\r\n", false, HTTPClient::STATUS_CONNECTED, "ok", nullptr },
		{ "until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it", false, HTTPClient::STATUS_DISCONNECTED, "all of it", nullptr },
		{ "coding then chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false, HTTPClient::STATUS_CONNECTED, "abc", nullptr },
		// A coding other than chunked frames nothing: the length or the close does.
		{ "other coding until close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\nzipped", false, HTTPClient::STATUS_DISCONNECTED, "zipped", nullptr },
		{ "other coding beside a length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\nzipped", false, HTTPClient::STATUS_CONNECTED, "zi", nullptr },
		{ "until close blocking", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it", true, HTTPClient::STATUS_DISCONNECTED, "all of it", nullptr },
		{ "http/1.0 until close", "HTTP/1.0 200 OK\r\n\r\nold server", false, HTTPClient::STATUS_DISCONNECTED, "old server", nullptr },
		{ "cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, HTTPClient::STATUS_DISCONNECTED, "abc", "HTTP body cut short: the server closed the connection with 7 of 10 bytes still to come." },
		{ "cut short blocking", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, HTTPClient::STATUS_DISCONNECTED, "abc", "HTTP body cut short: the server closed the connection with 7 of 10 bytes still to come." },
		{ "chunked cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n5\r\nhe", false, HTTPClient::STATUS_DISCONNECTED, "abc", "HTTP body cut short: the server closed the connection before the last chunk." },
	};
	for (const BodyCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Reads of three bytes split size lines, chunk data and terminators; the other size
		// delivers everything at once, so head and body can arrive together.
		for (int piece : { 3, 1 << 30 }) {
			Ref<ScriptStream> s = script_stream(c.response, piece);
			Ref<HTTPClient> client = client_over(s);
			client->set_blocking_mode(c.blocking);
			ASSERT_EQ(poll_while(client, HTTPClient::STATUS_REQUESTING), HTTPClient::STATUS_BODY);
			// Opened only after the head is parsed, so messages()[0] is a report about the body.
			ReportCapture reports;
			// A plain comparison in EXPECT_TRUE keeps a mismatch from printing both 16 MiB
			// strings, which EXPECT_EQ would try to do.
			EXPECT_TRUE(read_body(client) == c.body);
			EXPECT_EQ(client->get_status(), c.end);
			if (c.report) {
				ASSERT_FALSE(reports.messages().empty());
				EXPECT_EQ(reports.messages()[0], c.report);
			} else {
				EXPECT_TRUE(reports.messages().empty());
			}
		}
	}
}

// In blocking mode a read gathers until a piece is full, although the stream gives at most 1,000
// bytes at a time. The default piece is 4,096 bytes: 24 of them make 98,304, which leaves 1,696 of
// the 100,000 for the last.
TEST(HTTPClient, BlockingPiecesFollowTheChunkSize) {
	Ref<ScriptStream> s = script_stream("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'b'), 1000);
	Ref<HTTPClient> c = client_over(s);
	c->set_blocking_mode(true);
	ASSERT_EQ(poll_while(c, HTTPClient::STATUS_REQUESTING), HTTPClient::STATUS_BODY);
	for (int i = 0; i < 24; i++) {
		EXPECT_EQ(c->read_response_body_chunk().size(), 4096);
	}
	EXPECT_EQ(c->read_response_body_chunk().size(), 1696);
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_CONNECTED);
	// The last piece already moved the status back to STATUS_CONNECTED, so a further read is
	// refused and returns an empty array; callers have to check the status before each read.
	EXPECT_REPORT(c->read_response_body_chunk(), "Condition ' status != STATUS_BODY ' is true. returned: PoolByteArray()");

	// Both ends of the range belong to it: 256 and 1 << 24 are accepted, one below and one above
	// are not.
	EXPECT_REPORT(c->set_read_chunk_size(255), "Condition ' p_size < 256 || p_size > (1 << 24) ' is true.");
	EXPECT_REPORT(c->set_read_chunk_size((1 << 24) + 1), "Condition ' p_size < 256 || p_size > (1 << 24) ' is true.");
	EXPECT_NO_REPORT(c->set_read_chunk_size(256));
	EXPECT_NO_REPORT(c->set_read_chunk_size(1 << 24));
}

// A null value gives a bare key, an array repeats its key once for each element, and a space
// becomes %20. Pairs come out in the order they were inserted.
TEST(HTTPClient, QueryStringsEscapeAndSpreadArrays) {
	Ref<HTTPClient> c;
	c.instance();
	Dictionary d;
	d["a"] = 1;
	d["b"] = Variant();
	Array values;
	values.push_back("x");
	values.push_back("y z");
	d["c"] = values;
	EXPECT_EQ(c->query_string_from_dict(d), "a=1&b&c=x&c=y%20z");
	EXPECT_EQ(c->query_string_from_dict(Dictionary()), "");
}

// The answer the scripted servers give each request: a small chunked body
// sent in pieces with pauses, then a kept connection for a second request.
void chunked_twice(ServerConnection &p_conn, int) {
	for (int i = 0; i < 2; i++) {
		// An empty request means that the client went away instead of asking again.
		if (p_conn.read_request().empty()) {
			return;
		}
		// The chunks of 4 and 2 bytes join to "abcdef", the text that the loopback test expects
		// from each fetch.
		p_conn.send_split("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n2\r\nef\r\n0\r\n\r\n", 5, 2);
	}
	// Keeps the server's side open until the client closes, so the client finds its connection
	// still there after the second answer.
	p_conn.wait_client_close();
}

// Sends one request on a connected client and reads the body without blocking. A read may find
// nothing yet, hence the short sleep and a limit by time instead of by number of calls. It does
// not check how the body ended; the caller does that through the status.
std::string fetch(Ref<HTTPClient> p_client) {
	EXPECT_EQ(p_client->request(HTTPClient::METHOD_GET, "/x", Vector<String>()), OK);
	EXPECT_EQ(poll_while(p_client, HTTPClient::STATUS_REQUESTING, 100), HTTPClient::STATUS_BODY);
	std::string body;
	for (tandu_test::PollDeadline deadline(5000); deadline.running() && p_client->get_status() == HTTPClient::STATUS_BODY;) {
		body += text_of(p_client->read_response_body_chunk());
		std::this_thread::sleep_for(std::chrono::microseconds(100));
	}
	return body;
}

TEST(HTTPClient, TalksToLoopbackServersOverEachFamily) {
	struct Case {
		const char *host;
		bool ipv6;
	};
	const Case cases[] = { { "127.0.0.1", false }, { "0:0:0:0:0:0:0:1", true }, { "::ffff:127.0.0.1", false }, { "localhost", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.host);
		ScriptedServer server(chunked_twice, c.ipv6);
		server.start();
		Ref<HTTPClient> client;
		client.instance();
		ASSERT_EQ(client->connect_to_host(c.host, server.port()), OK);
		// Has to be checked before the first poll. A literal address needs no look-up and starts
		// in STATUS_CONNECTING, while "localhost" starts in STATUS_RESOLVING.
		EXPECT_EQ(client->get_status(), String(c.host).is_valid_ip_address() ? HTTPClient::STATUS_CONNECTING : HTTPClient::STATUS_RESOLVING);
		// For literal addresses this returns at once without polling, so the same line serves both
		// kinds of host.
		EXPECT_EQ(poll_while(client, HTTPClient::STATUS_RESOLVING, 100), HTTPClient::STATUS_CONNECTING);
		ASSERT_EQ(poll_while(client, HTTPClient::STATUS_CONNECTING, 100), HTTPClient::STATUS_CONNECTED);
		EXPECT_EQ(fetch(client), "abcdef");
		EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
		// The same connection serves the next request.
		EXPECT_EQ(fetch(client), "abcdef");
		// Two fetches over a single accepted connection prove that it was kept and used again.
		EXPECT_EQ(server.connections(), 1);
		// Ends the wait for the client's close in chunked_twice.
		client->close();
	}
}

TEST(HTTPClient, RefusedAndDroppedConnectionsEndInTheirErrors) {
	int port;
	{
		// Never started, and gone at the end of the block. It serves only to obtain a port number
		// on which nobody listens afterwards.
		ScriptedServer gone([](ServerConnection &, int) {});
		port = gone.port();
	}
	Ref<HTTPClient> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host("127.0.0.1", port), OK);
	{
		ReportCapture refused;
		EXPECT_EQ(poll_while(client, HTTPClient::STATUS_CONNECTING, 100), HTTPClient::STATUS_CANT_CONNECT);
	}
	// A failed client keeps its state: polling again repeats the error for that status instead of
	// trying to connect again.
	EXPECT_EQ(client->poll(), ERR_CANT_CONNECT);

	// The server reads the request and hangs up before a whole head.
	ScriptedServer rude([](ServerConnection &p_conn, int) {
		p_conn.read_request();
		p_conn.send_bytes("HTTP/1.1 200 OK\r\nContent-");
	});
	rude.start();
	// The client that just failed is used again, which shows that connect_to_host starts afresh
	// from STATUS_CANT_CONNECT.
	ASSERT_EQ(client->connect_to_host("127.0.0.1", rude.port()), OK);
	ASSERT_EQ(poll_while(client, HTTPClient::STATUS_CONNECTING, 100), HTTPClient::STATUS_CONNECTED);
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	EXPECT_EQ(poll_while(client, HTTPClient::STATUS_REQUESTING, 100), HTTPClient::STATUS_CONNECTION_ERROR);
	EXPECT_EQ(client->poll(), ERR_CONNECTION_ERROR);
}

// Stands in for the system's look-up: answers nothing, so every name fails.
class NoNamesIP : public IP {
protected:
	// A default IP_Address is not a valid address, which is how a failed look-up is told.
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override { return IP_Address(); }

public:
	// Stops the worker while this class is still whole. By the time the base destructor runs, the
	// override above can no longer be reached through a virtual call.
	~NoNamesIP() { _stop_worker(); }
};

TEST(HTTPClient, NamesThatDoNotResolveEndInCantResolve) {
	// Declared before the client, so it is destroyed after it.
	NoNamesIP ip;
	Ref<HTTPClient> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host("nowhere.invalid", 80), OK);
	EXPECT_EQ(poll_while(client, HTTPClient::STATUS_RESOLVING, 100), HTTPClient::STATUS_CANT_RESOLVE);
	EXPECT_EQ(client->poll(), ERR_CANT_RESOLVE);
}

TEST(HTTPClient, AnInterruptEndsABlockingWaitOnAStalledServer) {
	// Set once the server stops waiting for the client to close: a poll the
	// interrupt ended returns while it still waits, however slow the run.
	std::atomic<bool> server_gave_up{ false };
	ScriptedServer stalled([&](ServerConnection &p_conn, int) {
		p_conn.read_request();
		// The status line arrives but the blank line that ends a head never does, so a blocking
		// poll has no reason of its own to return.
		p_conn.send_bytes("HTTP/1.1 200 OK\r\n");
		// Waits up to ten seconds, far longer than the 100 ms before the interrupt, which keeps
		// the two possible ends of the poll apart.
		if (!p_conn.wait_client_close(10000)) {
			server_gave_up = true;
		}
	});
	stalled.start();
	Ref<HTTPClient> client = connected_to(stalled.port());
	ASSERT_TRUE(client.is_valid());
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	client->set_blocking_mode(true);
	// Another thread has to call interrupt(), since this one is held inside poll(). The pause
	// gives the poll time to start waiting first.
	std::thread canceller([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		client->interrupt();
	});
	EXPECT_EQ(client->poll(), ERR_CONNECTION_ERROR);
	EXPECT_FALSE(server_gave_up) << "the poll waited for the server to give up";
	// The thread uses the client by reference and has to be joined before either is destroyed;
	// destroying a thread that is still joinable ends the program.
	WITHIN_DEADLINE(canceller.join());
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
}

// A stalled server's bytes: each piece sent after a pause, then silence
// until the client closes.
struct StallCase {
	const char *name;
	std::vector<std::pair<int, std::string>> pieces; // Pause in ms, bytes.
	HTTPClient::Status end;
	std::string body;
	const char *awaiting; // What the timeout report says was missing; null for none.
};

// The third value, 300 ms, is the idle limit named in the expected reports. The head must arrive
// complete within it, while for the body the limit starts again with each arrival.
TEST(HTTPClient, StalledServersTimeOutWhileBytesThatKeepComingDoNot) {
	NetworkTimeoutsScope timeouts(1000, 1000, 300);
	const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
	std::vector<std::pair<int, std::string>> trickled_head, trickled_body;
	// The head is 39 bytes, so at 30 ms each it takes about 1.2 seconds, although no single gap
	// comes near 300 ms.
	for (char c : head) {
		trickled_head.push_back({ 30, std::string(1, c) });
	}
	trickled_body.push_back({ 0, head });
	for (char c : std::string("abcdefghij")) {
		trickled_body.push_back({ 40, std::string(1, c) });
	}
	const StallCase cases[] = {
		{ "silent", {}, HTTPClient::STATUS_CONNECTION_ERROR, "", "response head" },
		// Each byte comes well within the limit, the whole head does not.
		{ "head a byte at a time", trickled_head, HTTPClient::STATUS_CONNECTION_ERROR, "", "response head" },
		{ "body stops", { { 0, head + "abc" } }, HTTPClient::STATUS_CONNECTION_ERROR, "abc", "more of the response body" },
		// 400 ms of body, never 300 ms without a byte.
		{ "body a byte at a time", trickled_body, HTTPClient::STATUS_CONNECTED, "abcdefghij", nullptr },
	};
	// Both modes must give the same status, body and report. In blocking mode the client waits
	// inside the call, in the other the loop below does the waiting.
	for (bool blocking : { false, true }) {
		for (const StallCase &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (blocking ? " (blocking)" : ""));
			ScriptedServer server([&c](ServerConnection &p_conn, int) {
				p_conn.read_request();
				for (const auto &piece : c.pieces) {
					ServerConnection::pause(piece.first);
					p_conn.send_bytes(piece.second);
				}
				p_conn.wait_client_close(5000);
			});
			server.start();
			Ref<HTTPClient> client = connected_to(server.port());
			ASSERT_TRUE(client.is_valid());
			ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
			client->set_blocking_mode(blocking);
			ReportCapture reports;
			// Holds the result of the latest poll(). Body timeouts surface in
			// read_response_body_chunk(), which returns bytes and no error, so this is compared
			// only for a missing head.
			Error last = OK;
			std::string body;
			for (int i = 0; i < 5000; i++) {
				// Takes whichever step the status calls for and stops at any other status. The
				// round limit keeps a client that never gives up from hanging the test.
				if (client->get_status() == HTTPClient::STATUS_REQUESTING) {
					last = client->poll();
				} else if (client->get_status() == HTTPClient::STATUS_BODY) {
					body += text_of(client->read_response_body_chunk());
				} else {
					break;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
			EXPECT_EQ(client->get_status(), c.end);
			// Bytes that came before the stall are kept: "body stops" yields "abc" in both modes,
			// even though the full ten never arrive.
			EXPECT_EQ(body, c.body);
			if (c.awaiting) {
				EXPECT_EQ(reports.messages(), std::vector<std::string>{ "HTTP timeout with 127.0.0.1:" + std::to_string(server.port()) + ": no " + c.awaiting + " within 300 ms (network/limits/http/idle_timeout_msec)." });
				if (std::string(c.awaiting) == "response head") {
					EXPECT_EQ(last, ERR_TIMEOUT);
				}
			} else {
				EXPECT_TRUE(reports.messages().empty());
			}
			// Given up means closed: the server sees the close.
			client->close();
		}
	}
}

TEST(HTTPClient, ConnectsAndLookUpsThatHangTimeOut) {
	// The first value, 100 ms, limits the connection attempt and, as the second half shows, the
	// host name look-up too.
	NetworkTimeoutsScope timeouts(100, 1000, 1000);
	UnansweredPort full;
	Ref<HTTPClient> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host("127.0.0.1", full.port()), OK);
	// Stays open over both halves, so the look-up's report is the second in the list.
	ReportCapture reports;
	EXPECT_EQ(last_poll_while(client, HTTPClient::STATUS_CONNECTING), ERR_TIMEOUT);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CANT_CONNECT);
	// Only the poll that notices the timeout returns ERR_TIMEOUT; later ones give the general
	// error for the status.
	EXPECT_EQ(client->poll(), ERR_CANT_CONNECT);
	EXPECT_EQ(reports.messages(), std::vector<std::string>{ "HTTP timeout with 127.0.0.1:" + std::to_string(full.port()) + ": no connection within 100 ms (network/limits/tcp/connect_timeout_msec)." });

	// From here on look-ups are held back, so the client stays in STATUS_RESOLVING until its time
	// is up.
	SlowIP ip(SlowIP::held());
	ASSERT_EQ(client->connect_to_host("stuck.test", 80), OK);
	EXPECT_EQ(last_poll_while(client, HTTPClient::STATUS_RESOLVING), ERR_TIMEOUT);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CANT_RESOLVE);
	// Guards the index below and shows that the look-up added exactly one report.
	ASSERT_EQ(reports.messages().size(), 2u);
	EXPECT_EQ(reports.messages()[1], "HTTP timeout with stuck.test:80: no answer to the host name look-up within 100 ms (network/limits/tcp/connect_timeout_msec).");
}

TEST(HTTPClient, ADeadlineEndsABlockingWaitThatBytesKeepAlive) {
	// A byte comes every 20 ms, far inside these limits, so only the deadline set on the client
	// can end the wait.
	NetworkTimeoutsScope timeouts(1000, 1000, 1000);
	ScriptedServer trickle([](ServerConnection &p_conn, int) {
		p_conn.read_request();
		p_conn.send_bytes("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
		// A send that fails once the client has closed ends the loop early; otherwise it would go
		// on for 20 seconds.
		for (int i = 0; i < 1000 && p_conn.send_bytes("x"); i++) {
			ServerConnection::pause(20);
		}
	});
	trickle.start();
	Ref<HTTPClient> client = connected_to(trickle.port());
	ASSERT_TRUE(client.is_valid());
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	ASSERT_EQ(poll_while(client, HTTPClient::STATUS_REQUESTING, 100), HTTPClient::STATUS_BODY);
	client->set_blocking_mode(true);
	// The deadline is a point in time on the engine's tick clock, not a duration, so 200,000
	// microseconds are added to the current tick. About ten of the 1,000 bytes arrive before it
	// passes.
	client->set_deadline_usec(OS::get_singleton()->get_ticks_usec() + 200000);
	ReportCapture reports;
	// One blocking piece of 1,000 bytes would take 20 s at this pace.
	client->read_response_body_chunk();
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
	EXPECT_EQ(reports.messages(), std::vector<std::string>{ "HTTP timeout with 127.0.0.1:" + std::to_string(trickle.port()) + ": the time allowed for the request ran out, with no more of the response body yet." });
}

TEST(HTTPClient, AServerThatStopsReadingTimesOutTheRequest) {
	NetworkTimeoutsScope timeouts(1000, 1000, 200);
	// Written by the test and read in the server's thread, hence atomic. Declared before the
	// server so that it outlives the handler that refers to it.
	std::atomic<bool> done{ false };
	// Takes the connection and never reads from it, until the test is over:
	// closing it sooner would end the request with a reset instead (a slow
	// sanitizer build on a loaded machine took five seconds to stall).
	ScriptedServer deaf([&done](ServerConnection &, int) {
		// Checks the flag every 50 ms for at most 1,200 rounds, which makes about 60 seconds.
		for (int i = 0; i < 1200 && !done; i++) {
			ServerConnection::pause(50);
		}
	});
	deaf.start();
	Ref<HTTPClient> client = connected_to(deaf.port());
	ASSERT_TRUE(client.is_valid());
	// More than the system's socket buffers on both sides hold.
	PoolVector<uint8_t> body;
	EXPECT_EQ(body.resize(64 * 1024 * 1024), OK);
	ReportCapture reports;
	// The send happens inside request_raw(), so the timeout is returned from the call itself and
	// no polling is needed. The 200 ms limit is on lack of progress, not on the whole transfer.
	EXPECT_EQ(client->request_raw(HTTPClient::METHOD_POST, "/", Vector<String>(), body), ERR_TIMEOUT);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
	EXPECT_EQ(reports.messages(), std::vector<std::string>{ "HTTP timeout with 127.0.0.1:" + std::to_string(deaf.port()) + ": no progress sending the request within 200 ms (network/limits/http/idle_timeout_msec)." });
	// Set only after the checks; the server's loop then ends at its next look instead of running
	// out its 60 seconds.
	done = true;
}

} // namespace
