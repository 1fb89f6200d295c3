/*
 * Runs HTTPRequest nodes against servers scripted in the same process and checks the result, code,
 * headers sent, body and files each request leaves behind. A test starts a server whose handler
 * plays the misbehaving or regular peer, adds a node whose completion signal feeds a recorder, and
 * turns idle frames until a completion is recorded. Many tests repeat their cases with and without
 * the node's worker thread, which must end alike. Handlers run beside the test, so what they note
 * down is shared under a mutex, and the recorder has to be cleared before a further request.
 */
#include "scene/main/http_request.h"

#include "core/io/ip.h"
#include "core/io/stream_peer_ssl.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "modules/mbedtls/register_types.h"

#include "../scene_test_util.h"
#include "support/file_size_limit_scope.h"
#include "support/file_test_util.h"
#include "support/network_timeouts_scope.h"
#include "support/scripted_server.h"
#include "support/slow_ip.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/tls_test_server.h"
#include "support/poll_deadline.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace tandu_test;

namespace {

// Keeps what each "request_completed" carried.
class CompletionRecorder : public Object {
	TDCLASS(CompletionRecorder, Object);

public:
	struct Completion {
		int result;
		int code;
		std::vector<std::string> headers;
		std::string body;
	};
	std::vector<Completion> completions;

	// Appends instead of overwriting, so that a request completing twice shows as two entries.
	void on_completed(int p_result, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_body) {
		Completion c;
		c.result = p_result;
		c.code = p_code;
		for (int i = 0; i < p_headers.size(); i++) {
			c.headers.push_back(utf8(p_headers[i]));
		}
		PoolByteArray::Read r = p_body.read();
		// The length comes from the array and not from a terminator, so a body with zero bytes in
		// it is copied whole.
		c.body.assign((const char *)r.ptr(), p_body.size());
		completions.push_back(c);
	}

	static void _bind_methods() {
		// The signal is connected by method name, which works only for a method bound under that
		// name.
		ClassDB::bind_method("on_completed", &CompletionRecorder::on_completed);
	}
};

// Builds an answer whose Content-Length matches its body. Each extra header must bring its own
// line end, because the blank line closing the head follows directly: code 302 with a Location
// line and no body gives the status line, a length of 0, the Location line and the blank line.
std::string response(int p_code, const std::string &p_extra_headers, const std::string &p_body) {
	return "HTTP/1.1 " + std::to_string(p_code) + " X\r\nContent-Length: " + std::to_string(p_body.size()) + "\r\n" + p_extra_headers + "\r\n" + p_body;
}

// Serves each request on a connection with the same answer.
ScriptedServer::Handler answer_each(const std::string &p_answer) {
	// The answer is captured by value, since callers pass temporaries that are gone before the
	// first connection arrives. An empty request ends the loop.
	return [p_answer](ServerConnection &p_conn, int) {
		while (!p_conn.read_request().empty()) {
			p_conn.send_split(p_answer, 9, 1);
		}
	};
}

PoolVector<uint8_t> pem_bytes(const std::string &p_pem) {
	PoolVector<uint8_t> out;
	// One byte more than the text, for the terminating zero: mbed TLS accepts PEM data only when
	// the zero is there and counted in the length.
	FAIL_IF_V(out.resize(p_pem.size() + 1) != OK, PoolVector<uint8_t>());
	PoolVector<uint8_t>::Write w = out.write();
	memcpy(w.ptr(), p_pem.c_str(), p_pem.size() + 1);
	return out;
}

class HTTPRequestTest : public TreeTest {
protected:
	CompletionRecorder recorder;
	TempDir dir;

	void SetUp() override {
		TreeTest::SetUp();
		static bool done = false;
		// The class table outlives a single test while SetUp runs for each, so the static flag
		// keeps the recorder from being registered twice.
		if (!done) {
			ClassDB::register_class<CompletionRecorder>();
			done = true;
		}
	}

	// Gives a node already in the tree, as request() refuses to run outside it. The thread mode is
	// set first because it cannot be changed while a request is under way.
	HTTPRequest *add_request(bool p_threads) {
		HTTPRequest *r = memnew(HTTPRequest);
		r->set_use_threads(p_threads);
		r->connect("request_completed", &recorder, "on_completed");
		root()->add_child(r);
		return r;
	}

	// Runs idle frames until a completion arrives (at most about ten
	// seconds), then a few more to catch a second one.
	bool run_until_done(int p_extra_frames = 5) {
		// The short sleep gives the server and a worker thread time to run between frames. The
		// loop ends on any recorded completion, so one left from an earlier request would end it
		// at once.
		for (tandu_test::PollDeadline deadline(10000); deadline.running() && recorder.completions.empty();) {
			tree->idle(0.001);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		for (int i = 0; i < p_extra_frames; i++) {
			tree->idle(0.001);
		}
		// False both when nothing arrived in time and when a second completion came in the extra
		// frames. Callers assert this before they read completions[0].
		return recorder.completions.size() == 1;
	}
};

struct ScriptCase {
	const char *name;
	std::vector<std::string> answers; // One per connection.
	// A negative limit means no limit on the body. For max_redirects below, 0 refuses the first
	// redirect, and a negative value leaves only the built-in cap.
	int body_limit;
	int max_redirects;
	int result;
	int code;
	std::string body;
	std::vector<std::string> paths; // Of the requests, in order.
};

TEST_F(HTTPRequestTest, ServerScriptsEndInTheirResults) {
	// Sits exactly on the limit of 100 that the size rows use. With one more b the body is 101
	// bytes, which the chunked row announces as hexadecimal 65.
	const std::string b100(100, 'b');
	const std::string loop = response(302, "Location: /again\r\n", "");
	std::vector<std::string> endless = { "/start?q=1" };
	// The first request plus one per followed redirect. The answer after that is again a 302, and
	// it ends the request with the limit result and code 302.
	endless.resize(1 + HTTPRequest::MAX_REDIRECTS_FOLLOWED, "/again");
	// Failing rows expect an empty body even where bytes had arrived: "cut short" gets 3 of 10
	// bytes and hands over none. The code survives a failure once the head was read, so these rows
	// still expect 200, while a head that was refused leaves 0.
	const ScriptCase cases[] = {
		{ "plain", { response(200, "", "hello") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "hello", { "/start?q=1" } },
		{ "empty", { response(200, "", "") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "", { "/start?q=1" } },
		{ "until close", { "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nto the end" }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "to the end", { "/start?q=1" } },
		{ "chunked", { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n" }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "abcde", { "/start?q=1" } },
		{ "limit exactly", { response(200, "", b100) }, 100, 8, HTTPRequest::RESULT_SUCCESS, 200, b100, { "/start?q=1" } },
		{ "limit announced", { response(200, "", b100 + "b") }, 100, 8, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED, 200, "", { "/start?q=1" } },
		{ "limit chunked", { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n65\r\n" + b100 + "b\r\n0\r\n\r\n" }, 100, 8, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED, 200, "", { "/start?q=1" } },
		{ "status line only", { "HTTP/1.1 200 OK\r\n\r\n" }, -1, 8, HTTPRequest::RESULT_NO_RESPONSE, 0, "", { "/start?q=1" } },
		{ "302 to a path", { response(302, "Location: /next\r\n", ""), response(200, "", "moved here") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "moved here", { "/start?q=1", "/next" } },
		{ "location without a space", { response(302, "location:/next\r\n", ""), response(200, "", "moved here") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "moved here", { "/start?q=1", "/next" } },
		{ "301 without location", { response(301, "", "stay") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 301, "stay", { "/start?q=1" } },
		{ "redirect limit", { response(301, "Location: /next\r\n", "") }, -1, 0, HTTPRequest::RESULT_REDIRECT_LIMIT_REACHED, 301, "", { "/start?q=1" } },
		{ "redirect loop", { loop }, -1, 1, HTTPRequest::RESULT_REDIRECT_LIMIT_REACHED, 302, "", { "/start?q=1", "/again" } },
		// "No limit" still ends a server's endless loop.
		{ "redirect loop without a limit", { loop }, -1, -1, HTTPRequest::RESULT_REDIRECT_LIMIT_REACHED, 302, "", endless },
		{ "redirect loop below no limit", { loop }, -1, -5, HTTPRequest::RESULT_REDIRECT_LIMIT_REACHED, 302, "", endless },
		{ "bad location", { response(302, "Location: http://localhost:99999/x\r\n", "not followed") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 302, "not followed", { "/start?q=1" } },
		{ "relative location", { response(302, "Location: elsewhere\r\n", ""), response(200, "", "moved here") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "moved here", { "/start?q=1", "/elsewhere" } },
		{ "location of another scheme", { response(302, "Location: ftp://127.0.0.1/x\r\n", "not followed") }, -1, 8, HTTPRequest::RESULT_SUCCESS, 302, "not followed", { "/start?q=1" } },
		{ "past what memory holds", { "HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\nConnection: close\r\n\r\nabc" }, -1, 8, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED, 200, "", { "/start?q=1" } },
		{ "cut short", { "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabc" }, -1, 8, HTTPRequest::RESULT_CHUNKED_BODY_SIZE_MISMATCH, 200, "", { "/start?q=1" } },
		{ "chunked cut short", { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n5\r\nhe" }, -1, 8, HTTPRequest::RESULT_CHUNKED_BODY_SIZE_MISMATCH, 200, "", { "/start?q=1" } },
		// A head without a status line is a code 200 answer.
		{ "no status line", { "Content-Length: 2\r\n\r\nhi" }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "hi", { "/start?q=1" } },
		// "Chunked" is not the chunked coding: the answer ends at its head.
		{ "capital Chunked", { "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n" }, -1, 8, HTTPRequest::RESULT_SUCCESS, 200, "", { "/start?q=1" } },
		{ "204 with a length", { "HTTP/1.1 204 No Content\r\nContent-Length: 2\r\n\r\nhi" }, -1, 8, HTTPRequest::RESULT_SUCCESS, 204, "hi", { "/start?q=1" } },
		{ "twenty-digit status", { "HTTP/1.1 20000000000000000000 OK\r\nContent-Length: 2\r\n\r\nhi" }, -1, 8, HTTPRequest::RESULT_CONNECTION_ERROR, 0, "", { "/start?q=1" } },
	};
	for (bool threads : { false, true }) {
		for (const ScriptCase &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (threads ? " (threads)" : ""));
			// The mutex and the list are declared before the server, so they are destroyed after
			// it and its handler cannot outlive them.
			std::mutex lock;
			std::vector<std::string> paths;
			ScriptedServer server([&](ServerConnection &p_conn, int p_index) {
				std::string req = p_conn.read_request();
				if (req.empty()) {
					return;
				}
				{
					std::lock_guard<std::mutex> l(lock);
					// Cuts the path out of the request line by skipping the four characters of
					// "GET ". For "GET /next HTTP/1.1" the version part is found at 9, and 9 - 4 =
					// 5 characters give "/next".
					paths.push_back(req.substr(4, req.find(" HTTP/1.1") - 4));
				}
				// Connections beyond the list get the last answer again, which is how a single 302
				// makes an endless loop.
				const std::string &answer = c.answers[std::min<size_t>(p_index, c.answers.size() - 1)];
				p_conn.send_split(answer, 9, 1);
				// An answer that announces the close must be followed by one, since "until close"
				// has no other end to its body and the cut rows depend on it. For the others the
				// client has to tell by itself where the answer ends.
				if (answer.find("Connection: close") == std::string::npos) {
					p_conn.wait_client_close(2000);
				}
			});
			server.start();
			recorder.completions.clear();
			HTTPRequest *r = add_request(threads);
			r->set_body_size_limit(c.body_limit);
			r->set_max_redirects(c.max_redirects);
			ASSERT_EQ(r->request("http://127.0.0.1:" + itos(server.port()) + "/start?q=1"), OK);
			// Catches the error reports that the failing rows are expected to cause.
			ReportCapture quiet;
			ASSERT_TRUE(run_until_done());
			const CompletionRecorder::Completion &done = recorder.completions[0];
			EXPECT_EQ(done.result, c.result);
			EXPECT_EQ(done.code, c.code);
			EXPECT_TRUE(done.body == c.body);
			// Declared after the server, so the lock is released before the server is torn down
			// and a handler waiting for it can finish.
			std::lock_guard<std::mutex> l(lock);
			EXPECT_EQ(paths, c.paths);
			memdelete(r);
		}
	}
}

TEST_F(HTTPRequestTest, LocationsResolveAgainstTheRequestedURL) {
	struct Case {
		std::string location; // "PORT" stands for the server's port
		std::string next; // the path asked next; empty: not followed
	};
	// All rows start from /dir/sub/page?q=1. A relative path replaces the last segment, a lone
	// query keeps the path and replaces the old query, surplus ".." steps stop at the root, and a
	// fragment is not sent. A scheme counts only when written as one, so "http-notes/a" is a plain
	// path while "http:next" is not followed.
	const Case cases[] = {
		{ "next", "/dir/sub/next" },
		{ "./next", "/dir/sub/next" },
		{ "next/", "/dir/sub/next/" },
		{ "a/b/../c", "/dir/sub/a/c" },
		{ "../a", "/dir/a" },
		{ "../../../../a", "/a" },
		{ ".", "/dir/sub/" },
		{ "..", "/dir/" },
		{ "?page=2", "/dir/sub/page?page=2" },
		{ "next?x=1#part", "/dir/sub/next?x=1" },
		{ "#part", "/dir/sub/page?q=1" },
		{ "/abs/./x/../y", "/abs/y" },
		{ "/next", "/next" },
		{ "http-notes/a", "/dir/sub/http-notes/a" },
		{ "http://127.0.0.1:PORT/x/../y?z#part", "/y?z" },
		{ "HTTP://127.0.0.1:PORT/z", "/z" },
		{ "//127.0.0.1:PORT/w", "/w" },
		{ "ftp://127.0.0.1:PORT/x", "" },
		{ "mailto:someone@example.com", "" },
		{ "http:next", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.location);
		std::mutex lock;
		std::vector<std::string> paths;
		std::string location;
		ScriptedServer server([&](ServerConnection &p_conn, int p_index) {
			std::string req = p_conn.read_request();
			if (req.empty()) {
				return;
			}
			{
				std::lock_guard<std::mutex> l(lock);
				paths.push_back(req.substr(4, req.find(" HTTP/1.1") - 4));
			}
			// The first connection redirects and later ones land. The two bodies differ, so the
			// completion shows which answer was handed over.
			p_conn.send_split(p_index == 0 ? response(302, "Location: " + location + "\r\n", "moved") : response(200, "", "landed"), 9, 1);
			p_conn.wait_client_close(2000);
		});
		server.start();
		// Filled in after the start, because the port is known only then. The handler reads it by
		// reference, and no connection comes before the request below.
		location = c.location;
		const size_t port_at = location.find("PORT");
		if (port_at != std::string::npos) {
			location.replace(port_at, 4, std::to_string(server.port()));
		}
		recorder.completions.clear();
		HTTPRequest *r = add_request(false);
		ASSERT_EQ(r->request("http://127.0.0.1:" + itos(server.port()) + "/dir/sub/page?q=1"), OK);
		ReportCapture quiet; // a location that does not parse reports why
		ASSERT_TRUE(run_until_done());
		const CompletionRecorder::Completion &done = recorder.completions[0];
		std::vector<std::string> want = { "/dir/sub/page?q=1" };
		// A location that is not followed is no failure: the 302 itself is delivered as a success
		// with its own body, and the server sees a single request.
		if (c.next.empty()) {
			EXPECT_EQ(done.code, 302);
			EXPECT_EQ(done.body, "moved");
		} else {
			EXPECT_EQ(done.code, 200);
			EXPECT_EQ(done.body, "landed");
			want.push_back(c.next);
		}
		EXPECT_EQ(done.result, HTTPRequest::RESULT_SUCCESS);
		std::lock_guard<std::mutex> l(lock);
		EXPECT_EQ(paths, want);
		memdelete(r);
	}
}

TEST_F(HTTPRequestTest, RedirectsToAnotherHostDropCredentialsAndNeverLeaveTLS) {
	std::mutex lock;
	std::vector<std::string> seen;
	ScriptedServer target(
			[&](ServerConnection &p_conn, int) {
				std::string req = p_conn.read_request();
				{
					std::lock_guard<std::mutex> l(lock);
					seen.push_back(req);
				}
				p_conn.send_bytes(response(200, "", "landed"));
				p_conn.wait_client_close(2000);
			});
	target.start();
	const std::string elsewhere = "http://localhost:" + std::to_string(target.port()) + "/there";

	HTTPRequest *r = add_request(false);
	Vector<String> headers;
	headers.push_back("Authorization: Bearer secret");
	// Written in lower case, so dropping it depends on header names being matched without regard
	// to case.
	headers.push_back("cookie: session=1");
	headers.push_back("X-Keep: yes");
	// A location without its scheme keeps the request's scheme; it names a
	// host all the same, not a path on this one.
	for (const std::string &location : { elsewhere, elsewhere.substr(5) }) {
		SCOPED_TRACE(location);
		ScriptedServer first(answer_each(response(302, "Location: " + location + "\r\n", "")));
		first.start();
		recorder.completions.clear();
		ASSERT_EQ(r->request("http://127.0.0.1:" + itos(first.port()) + "/here", headers), OK);
		ASSERT_TRUE(run_until_done());
		EXPECT_EQ(recorder.completions[0].result, HTTPRequest::RESULT_SUCCESS);
		EXPECT_EQ(recorder.completions[0].body, "landed");
		std::lock_guard<std::mutex> l(lock);
		ASSERT_EQ(seen.size(), 1u);
		// Eleven characters include the space after the path, so "/there" must be the whole path
		// and not just its beginning.
		EXPECT_EQ(seen[0].compare(0, 11, "GET /there "), 0);
		EXPECT_EQ(seen[0].find("Authorization"), std::string::npos);
		EXPECT_EQ(seen[0].find("cookie"), std::string::npos);
		EXPECT_NE(seen[0].find("X-Keep: yes\r\n"), std::string::npos);
		EXPECT_NE(seen[0].find("Host: localhost:"), std::string::npos);
		// The next pass expects one entry again, and the HTTPS part at the end expects none.
		seen.clear();
	}

	// From HTTPS, a redirect to plain HTTP is answered as it is.
	if (!StreamPeerSSL::is_available()) {
		register_mbedtls_types();
	}
	// Without the test authority the client could not verify the server's certificate, and the
	// request would end in the handshake instead of at the redirect.
	StreamPeerSSL::load_certs_from_memory(pem_bytes(TestCertificates::get().ca.cert_pem));
	TLSScriptedServer secure(TestCertificates::get().localhost, answer_each(response(302, "Location: " + elsewhere + "\r\n", "stay safe")));
	secure.start();
	recorder.completions.clear();
	// The URL uses the name localhost because that is the certificate the server presents.
	ASSERT_EQ(r->request("https://localhost:" + itos(secure.port()) + "/"), OK);
	ASSERT_TRUE(run_until_done());
	EXPECT_EQ(recorder.completions[0].result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(recorder.completions[0].code, 302);
	EXPECT_EQ(recorder.completions[0].body, "stay safe");
	std::lock_guard<std::mutex> l(lock);
	// The target server is still listening here, so an empty list shows that the plain HTTP
	// address was not asked at all.
	EXPECT_TRUE(seen.empty());
}

TEST_F(HTTPRequestTest, FetchesOverHTTPSThroughARedirectIntoMemoryAndUserFiles) {
	// The test CA as the project's certificate file, loaded as start-up does.
	const std::string ca_path = dir.write("test-ca.crt", TestCertificates::get().ca.cert_pem);
	ProjectSettings::get_singleton()->set("network/ssl/certificates", String(ca_path.c_str()));
	if (!StreamPeerSSL::is_available()) {
		register_mbedtls_types();
	}
	StreamPeerSSL::load_certs_from_memory(StreamPeerSSL::get_project_cert_array());
	// The setting is needed only for the load above. It is emptied again so that later tests do
	// not find a path into this test's temporary directory.
	ProjectSettings::get_singleton()->set("network/ssl/certificates", "");

	// A TLS record carries at most 16384 bytes of data, so this body spans at least 19 records and
	// cannot arrive in one read.
	const std::string big(300000, 'z');
	TLSScriptedServer server(TestCertificates::get().localhost, [&](ServerConnection &p_conn, int) {
		std::string req;
		// Handles any number of requests on one connection, so the redirect to the same host works
		// whether the client keeps the connection or opens another.
		while (!(req = p_conn.read_request()).empty()) {
			if (req.compare(0, 10, "GET /first") == 0) {
				p_conn.send_bytes(response(302, "Location: /second\r\n", ""));
			} else {
				p_conn.send_bytes(response(200, "", big));
			}
		}
	});
	server.start();
	UserDataDirScope user(dir.path());
	const String url = "https://localhost:" + itos(server.port()) + "/first";

	for (bool threads : { false, true }) {
		for (bool to_file : { false, true }) {
			SCOPED_TRACE(std::string(threads ? "threads" : "frames") + (to_file ? ", to user://" : ", to memory"));
			recorder.completions.clear();
			HTTPRequest *r = add_request(threads);
			if (to_file) {
				r->set_download_file("user://fetched.bin");
			}
			ASSERT_EQ(r->request(url), OK);
			ASSERT_TRUE(run_until_done());
			const CompletionRecorder::Completion &done = recorder.completions[0];
			EXPECT_EQ(done.result, HTTPRequest::RESULT_SUCCESS);
			EXPECT_EQ(done.code, 200);
			EXPECT_EQ(r->get_downloaded_bytes(), (int64_t)big.size());
			if (to_file) {
				// A body that went to a file is not handed over a second time in the signal.
				EXPECT_TRUE(done.body.empty());
				EXPECT_TRUE(read_file(dir.file("fetched.bin")) == big);
				EXPECT_FALSE(FileAccess::exists("user://fetched.bin.part"));
				DirAccess *da = DirAccess::create(DirAccess::ACCESS_USERDATA);
				// Removed so that the pass with threads cannot succeed on the file left by the
				// pass without them.
				da->remove("user://fetched.bin");
				memdelete(da);
			} else {
				EXPECT_TRUE(done.body == big);
			}
			memdelete(r);
		}
	}
}

TEST_F(HTTPRequestTest, DownloadsThatFailLeaveNoFile) {
	UserDataDirScope user(dir.path());
	// Promises 10 bytes, sends 3 and returns without waiting for the client, which ends the
	// connection in the middle of the body.
	ScriptedServer cut_close([](ServerConnection &p_conn, int) {
		p_conn.read_request();
		p_conn.send_bytes("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
	});
	cut_close.start();
	HTTPRequest *r = add_request(false);
	r->set_download_file("user://partial.bin");
	ASSERT_EQ(r->request("http://127.0.0.1:" + itos(cut_close.port()) + "/"), OK);
	{
		ReportCapture cut_short;
		ASSERT_TRUE(run_until_done());
	}
	EXPECT_EQ(recorder.completions[0].result, HTTPRequest::RESULT_CHUNKED_BODY_SIZE_MISMATCH);
	// Neither the final name nor the ".part" name used during the download may remain.
	EXPECT_FALSE(FileAccess::exists("user://partial.bin"));
	EXPECT_FALSE(FileAccess::exists("user://partial.bin.part"));

	// The same node is used again. Without the clear, run_until_done would stop at the old
	// completion and the check below would read the first result.
	recorder.completions.clear();
	ScriptedServer fine(answer_each(response(200, "", "data")));
	fine.start();
	// The server would answer properly, so the result can come only from the missing directory.
	r->set_download_file(String((dir.path() + "/no/such/dir/x.bin").c_str()));
	ASSERT_EQ(r->request("http://127.0.0.1:" + itos(fine.port()) + "/"), OK);
	ASSERT_TRUE(run_until_done());
	EXPECT_EQ(recorder.completions[0].result, HTTPRequest::RESULT_DOWNLOAD_FILE_CANT_OPEN);
}

struct DownloadCase {
	const char *name;
	std::string answer;
	bool onto_directory; // The download path is a directory.
	rlim_t file_limit; // Bytes a file may hold; 0 for no limit.
	int result;
	const char *content; // Of the download path afterwards; null: still the directory.
};

TEST_F(HTTPRequestTest, DownloadsLeaveTheWholeBodyOrWhatWasThere) {
	// Except in the directory row, the target holds "old" beforehand. A success must replace it,
	// even with an empty body, and a failure must leave it as it was. The full disk is played by a
	// limit of 16 bytes against a body of 100.
	const DownloadCase cases[] = {
		{ "whole", response(200, "", "data"), false, 0, HTTPRequest::RESULT_SUCCESS, "data" },
		// An empty body is a body: the older file must not pass for it.
		{ "empty", response(200, "", ""), false, 0, HTTPRequest::RESULT_SUCCESS, "" },
		{ "cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabc", false, 0, HTTPRequest::RESULT_CHUNKED_BODY_SIZE_MISMATCH, "old" },
		// The bytes are buffered: the full disk shows only when they are flushed.
		{ "disk full", response(200, "", std::string(100, 'd')), false, 16, HTTPRequest::RESULT_DOWNLOAD_FILE_WRITE_ERROR, "old" },
		{ "onto a directory", response(200, "", "data"), true, 0, HTTPRequest::RESULT_DOWNLOAD_FILE_WRITE_ERROR, nullptr },
	};
	int index = 0;
	for (bool threads : { false, true }) {
		for (const DownloadCase &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (threads ? " (threads)" : ""));
			// The counter runs on across both modes, so each row gets a fresh path. It is already
			// raised when the older file is written, hence the index - 1 there: the first row uses
			// download-0 in both places.
			const std::string path = dir.file("download-" + std::to_string(index++));
			if (c.onto_directory) {
				ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
			} else {
				dir.write("download-" + std::to_string(index - 1), "old");
			}
			ScriptedServer server([&c](ServerConnection &p_conn, int) {
				if (!p_conn.read_request().empty()) {
					p_conn.send_bytes(c.answer);
				}
				if (c.answer.find("Connection: close") == std::string::npos) {
					p_conn.wait_client_close(2000);
				}
			});
			server.start();
			recorder.completions.clear();
			HTTPRequest *r = add_request(threads);
			r->set_download_file(String(path.c_str()));
			{
				// Limited before the request: with threads, the download may
				// be written whole before the request call returns.
				ReportCapture quiet;
				std::unique_ptr<FileSizeLimitScope> limit;
				// Only rows with a limit create the scope. It ends with this block, before the
				// results are read back.
				if (c.file_limit) {
					limit.reset(new FileSizeLimitScope(c.file_limit));
				}
				ASSERT_EQ(r->request("http://127.0.0.1:" + itos(server.port()) + "/"), OK);
				ASSERT_TRUE(run_until_done());
			}
			EXPECT_EQ(recorder.completions[0].result, c.result);
			EXPECT_TRUE(recorder.completions[0].body.empty());
			if (c.content) {
				EXPECT_EQ(read_file(path), c.content);
			} else {
				struct stat st;
				// The failed download must not have replaced the directory with a file.
				EXPECT_TRUE(stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
			}
			EXPECT_FALSE(FileAccess::exists(String((path + ".part").c_str())));
			memdelete(r);
		}
	}
}

TEST_F(HTTPRequestTest, RequestsAreRefusedOutsideTheTreeWhileBusyAndForBadURLs) {
	HTTPRequest *outside = memnew(HTTPRequest);
	EXPECT_REPORT(EXPECT_EQ(outside->request("http://127.0.0.1/"), ERR_UNCONFIGURED), "Condition ' !is_inside_tree() ' is true. returned: ERR_UNCONFIGURED");
	memdelete(outside);

	struct URLCase {
		const char *url;
		Error err;
		const char *host;
		int port;
		bool ssl;
		const char *path;
	};
	// Ports run from 1 to 65535 and leading zeros are accepted, so 0080 is 80. A missing port
	// takes the scheme's default, a missing path becomes "/", and the host keeps its spelling. The
	// large number is 2^32 + 80, which 32 bits would cut down to 80.
	const URLCase urls[] = {
		{ "http://server", OK, "server", 80, false, "/" },
		{ "HTTPS://Server:8443/a/b?c=d", OK, "Server", 8443, true, "/a/b?c=d" },
		{ "ftp://server/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "server/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://server:0/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://server:70000/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://server:65535/x", OK, "server", 65535, false, "/x" },
		{ "http://server:0080", OK, "server", 80, false, "/" },
		// Read as a number that wraps, these named port 80 and 180.
		{ "http://server:4294967376/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://[::1]:80/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://server:80abc/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://server:/", ERR_INVALID_PARAMETER, "", 0, false, "" },
		{ "http://server/a\r\nX: y", ERR_INVALID_PARAMETER, "", 0, false, "" },
	};
	for (const URLCase &c : urls) {
		SCOPED_TRACE(c.url);
		HTTPRequest::Target t;
		ReportCapture quiet;
		ASSERT_EQ(HTTPRequest::parse_url(c.url, t), c.err);
		// For refused URLs the other columns are only fillers, and the target is not looked at.
		if (c.err == OK) {
			EXPECT_EQ(t.host, c.host);
			EXPECT_EQ(t.port, c.port);
			EXPECT_EQ(t.use_ssl, c.ssl);
			EXPECT_EQ(t.request_path, c.path);
		}
	}

	// Reads the request and answers nothing, which keeps the node busy for the checks further
	// down.
	ScriptedServer slow([](ServerConnection &p_conn, int) {
		p_conn.read_request();
		p_conn.wait_client_close(3000);
	});
	slow.start();
	HTTPRequest *r = add_request(false);
	// Refused before any connection, as a bad URL is: the client would refuse
	// them only once connected, which read as a connection error.
	Vector<String> split;
	// One array entry that would go out as two header lines.
	split.push_back("X-A: 1\r\nX-B: 2");
	struct RequestCase {
		Vector<String> headers;
		int method;
		const char *report;
	};
	const RequestCase requests[] = {
		{ split, HTTPClient::METHOD_GET, "Condition ' HTTPClient::has_line_break(p_custom_headers[i]) ' is true. returned: ERR_INVALID_PARAMETER" },
		{ Vector<String>(), HTTPClient::METHOD_MAX, "Index p_method=9 out of size (HTTPClient::METHOD_MAX=9)" },
		{ Vector<String>(), -1, "Index p_method=-1 out of size (HTTPClient::METHOD_MAX=9)" },
	};
	for (const RequestCase &c : requests) {
		// The method is kept as an int and cast here, so that the values just outside the enum, -1
		// and METHOD_MAX, reach the range check.
		EXPECT_REPORT(EXPECT_EQ(r->request("http://127.0.0.1:" + itos(slow.port()) + "/", c.headers, true, (HTTPClient::Method)c.method), ERR_INVALID_PARAMETER), c.report);
		tree->idle(0.001);
		// Checked after a frame, so that a connection put off until the next step would show as
		// well. Together with the count of 0 below it shows that a refusal starts nothing.
		EXPECT_EQ(r->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
	}
	EXPECT_TRUE(recorder.completions.empty());
	EXPECT_EQ(slow.connections(), 0);
	ASSERT_EQ(r->request("http://127.0.0.1:" + itos(slow.port()) + "/"), OK);
	// The URL is valid, so only the request still running can be the reason for the refusal.
	EXPECT_REPORT(EXPECT_EQ(r->request("http://127.0.0.1/"), ERR_BUSY), "Method/Function Failed, returning: ERR_BUSY");
	EXPECT_REPORT(r->set_use_threads(true), "Condition ' status != HTTPClient::STATUS_DISCONNECTED ' is true.");

	// Leaving the tree cancels without a completion.
	tree->idle(0.001);
	root()->remove_child(r);
	// A few frames more, in case a completion had been queued before the node left.
	for (int i = 0; i < 5; i++) {
		tree->idle(0.001);
	}
	EXPECT_TRUE(recorder.completions.empty());
	EXPECT_EQ(r->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
	memdelete(r);
}

TEST_F(HTTPRequestTest, CancellingAThreadedRequestEndsAStalledWorker) {
	// Set once the server stops waiting for the client to close: a cancel
	// that ended the worker returns while it still waits, however slow the
	// run.
	std::atomic<bool> server_gave_up{ false };
	ScriptedServer stalled([&](ServerConnection &p_conn, int) {
		p_conn.read_request();
		// A status line with no end to the head: the client has to go on reading, and the worker
		// stalls there.
		p_conn.send_bytes("HTTP/1.1 200 OK\r\n");
		if (!p_conn.wait_client_close(10000)) {
			server_gave_up = true;
		}
	});
	stalled.start();
	HTTPRequest *r = add_request(true);
	ASSERT_EQ(r->request("http://127.0.0.1:" + itos(stalled.port()) + "/"), OK);
	// Gives the worker time to get past connecting and into the stalled read before the cancel.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	r->cancel_request();
	EXPECT_FALSE(server_gave_up) << "the cancel waited for the server to give up";
	// A completion deferred to the main thread would be delivered in this frame.
	tree->idle(0.001);
	EXPECT_TRUE(recorder.completions.empty());
	memdelete(r);
}

TEST_F(HTTPRequestTest, ASlowLookUpStallsNoFrame) {
	// A look-up that answers only when the test lets it.
	SlowIP ip(SlowIP::held());
	ScriptedServer server(answer_each(response(200, "", "resolved")));
	server.start();
	HTTPRequest *r = add_request(false);
	// The host has to be a name, since a numeric address needs no look-up.
	ASSERT_EQ(r->request("http://slow.test:" + itos(server.port()) + "/"), OK);
	// Frames go on while the name is still being looked up: a frame that
	// waited for it would end only with the answer, and complete the request.
	for (int i = 0; i < 20; i++) {
		tree->idle(0.001);
	}
	EXPECT_TRUE(recorder.completions.empty());
	// Twenty frames have returned and the request is still at its first stage, so none of them
	// waited for the answer.
	EXPECT_EQ(r->get_http_client_status(), HTTPClient::STATUS_RESOLVING);
	ip.release();
	for (tandu_test::PollDeadline deadline(10000); deadline.running() && recorder.completions.empty();) {
		tree->idle(0.001);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_EQ(recorder.completions.size(), 1u);
	EXPECT_EQ(recorder.completions[0].body, "resolved");
	memdelete(r);
}

struct TimeoutCase {
	const char *name;
	int connect_msec;
	int idle_msec;
	double timeout; // The node's, in seconds.
	bool unanswered; // Connect to a port that never answers instead.
	std::vector<std::pair<int, std::string>> pieces; // Pause in ms, bytes.
	int result;
	const char *report; // The start of the last report; null: the request's time limit.
};

TEST_F(HTTPRequestTest, WaitsOnAStalledServerEndInTheirStagesResult) {
	// At one byte every 20 ms the 150 pieces take about 3 seconds and still fall short of the
	// announced 1000. A limit of 0.3 seconds strikes after roughly 15 bytes, long before the
	// server stops.
	std::vector<std::pair<int, std::string>> trickle = { { 0, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" } };
	for (int i = 0; i < 150; i++) {
		trickle.push_back({ 20, "x" });
	}
	// The result tells the stage: a wait that ends while connecting gives RESULT_CANT_CONNECT, a
	// later one RESULT_CONNECTION_ERROR. Rows with a timeout of 0 have no limit on the node and
	// rely on the 200 ms connect or idle limit.
	const TimeoutCase cases[] = {
		{ "silent server", 1000, 200, 0.0, false, {}, HTTPRequest::RESULT_CONNECTION_ERROR, "HTTP timeout with 127.0.0.1:" },
		{ "body stops", 1000, 200, 0.0, false, { { 0, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc" } }, HTTPRequest::RESULT_CONNECTION_ERROR, "HTTP timeout with 127.0.0.1:" },
		{ "connect never answered", 200, 1000, 0.0, true, {}, HTTPRequest::RESULT_CANT_CONNECT, "HTTP timeout with 127.0.0.1:" },
		// A byte every 20 ms never trips the idle limit; the node's does.
		{ "body trickles past the request's timeout", 1000, 1000, 0.3, false, trickle, HTTPRequest::RESULT_CONNECTION_ERROR, nullptr },
		{ "connect past the request's timeout", 5000, 1000, 0.3, true, {}, HTTPRequest::RESULT_CANT_CONNECT, nullptr },
	};
	UserDataDirScope user(dir.path());
	for (bool threads : { false, true }) {
		for (const TimeoutCase &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (threads ? " (threads)" : ""));
			NetworkTimeoutsScope timeouts(c.connect_msec, 1000, c.idle_msec);
			ScriptedServer server([&c](ServerConnection &p_conn, int) {
				p_conn.read_request();
				for (const auto &piece : c.pieces) {
					ServerConnection::pause(piece.first);
					// A failed send means the client is gone, so the handler stops instead of
					// pausing through the remaining pieces.
					if (!p_conn.send_bytes(piece.second)) {
						return;
					}
				}
				p_conn.wait_client_close(3000);
			});
			server.start();
			UnansweredPort unanswered;
			recorder.completions.clear();
			HTTPRequest *r = add_request(threads);
			r->set_timeout(c.timeout);
			r->set_download_file("user://stalled.bin");
			const int port = c.unanswered ? unanswered.port() : server.port();
			ReportCapture reports;
			ASSERT_EQ(r->request("http://127.0.0.1:" + itos(port) + "/"), OK);
			ASSERT_TRUE(run_until_done());
			EXPECT_EQ(recorder.completions[0].result, c.result);
			// The download had a target file, so giving up has to clear away the partial one too.
			EXPECT_FALSE(FileAccess::exists("user://stalled.bin.part"));
			// Fatal, because back() on an empty list is undefined.
			ASSERT_FALSE(reports.messages().empty());
			// The request's own time limit is noticed by the node between
			// steps or by the client inside one (a threaded worker's blocking
			// read, a poll that comes just after); either says so.
			const std::string last = reports.messages().back();
			if (c.report) {
				// Searching backwards from position 0 can match only at the very start, so this is
				// a prefix test. The port and the text after it are left open.
				EXPECT_EQ(last.rfind(c.report, 0), 0u) << last;
			} else {
				// The text has 0.3 written out, so a row without a report of its own must use that
				// timeout.
				const std::string node = "HTTPRequest timeout: the request to 127.0.0.1:" + std::to_string(port) + " did not finish within 0.3 s.";
				const std::string client = "HTTP timeout with 127.0.0.1:" + std::to_string(port) + ": the time allowed for the request ran out";
				EXPECT_TRUE(last == node || last.rfind(client, 0) == 0) << last;
			}
			memdelete(r);
		}
	}
}

TEST_F(HTTPRequestTest, TimeoutIsAPropertyThatRefusesNegativeValues) {
	HTTPRequest *r = add_request(false);
	EXPECT_EQ(r->get_timeout(), 0.0);
	// Goes through the property name, as a scene or script would, and get_timeout must then agree.
	// 2.5 has an exact binary form, so the comparisons need no tolerance.
	r->set("timeout", 2.5);
	EXPECT_EQ((double)r->get("timeout"), 2.5);
	// The condition is the negation of "at least zero", which refuses NaN as well, since comparing
	// with NaN is false. A refused value leaves the earlier 2.5 in place.
	EXPECT_REPORT(r->set_timeout(-1.0), "Condition ' !(p_seconds >= 0.0) ' is true.");
	EXPECT_EQ(r->get_timeout(), 2.5);
	memdelete(r);
}

} // namespace
