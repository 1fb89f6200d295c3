#include "core/io/file_access_network.h"

#include "core/project_settings.h"
#include "drivers/unix/file_access_unix.h"

#include "io_object_env.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A development host on the loopback interface, written from the protocol:
// it serves files from a map, logs the requests it sees and can be told to
// misbehave. Every socket wait in it is bounded, so a test always ends.
class FakeHost {
public:
	std::map<std::string, std::string> files;
	// Files whose open reply claims this length; their pages never come.
	std::map<std::string, uint64_t> lengths;
	std::string password;
	// Misbehaviours.
	bool refuse = false;
	bool silent = false; // Never answers a request.
	int short_page_offset = -1; // The data reply at this offset lacks a byte.
	bool oversize = false; // Data replies claim more than a page.
	bool close_mid_reply = false; // Hangs up halfway through a data reply.
	bool bad_code = false; // Answers an open with a reply code that does not exist.
	bool stray_data = false; // Answers the second read with data for an unknown id.
	bool stray_exists = false; // Answers exists queries for an unknown id.
	// Answers the first read with an open reply of this length, then hangs up.
	int open_reply_to_read = -1;
	bool double_open_reply = false; // Answers every open twice.
	// Answers opens with this status (and no length) when not 0.
	std::atomic<int32_t> open_status{ 0 };
	bool data_for_open = false; // Answers an open with an empty page at offset 0.
	// Data replies carry the bytes asked for under the offset of the next page.
	bool misplaced_pages = false;
	// The byte at this place of all the host sends (the password's answer
	// first) is changed by corrupt_xor.
	int64_t corrupt_at = -1;
	uint8_t corrupt_xor = 0;

	std::string received_password;
	int port = 0;

	std::vector<std::string> log() {
		std::lock_guard<std::mutex> lock(log_mutex);
		return requests;
	}

	// The log once it holds at least that many requests: the host notes a
	// request on its own thread, maybe after the client has its reply.
	std::vector<std::string> log_of(size_t p_count) {
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && log().size() < p_count;) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return log();
	}

	void start() {
		listen_fd = socket(AF_INET, SOCK_STREAM, 0);
		int yes = 1;
		setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		addr.sin_port = 0;
		ASSERT_EQ(bind(listen_fd, (sockaddr *)&addr, sizeof(addr)), 0);
		ASSERT_EQ(listen(listen_fd, 1), 0);
		socklen_t len = sizeof(addr);
		getsockname(listen_fd, (sockaddr *)&addr, &len);
		port = ntohs(addr.sin_port);
		server = std::thread([this] { serve(); });
	}

	~FakeHost() {
		stopping = true;
		if (listen_fd >= 0) {
			shutdown(listen_fd, SHUT_RDWR);
		}
		if (conn_fd >= 0) {
			shutdown(conn_fd, SHUT_RDWR);
		}
		if (server.joinable()) {
			WITHIN_DEADLINE(server.join());
		}
		if (conn_fd >= 0) {
			close(conn_fd);
		}
		if (listen_fd >= 0) {
			close(listen_fd);
		}
	}

private:
	int listen_fd = -1;
	// Set by the host thread, read by the test thread when it stops it.
	std::atomic<int> conn_fd{ -1 };
	std::thread server;
	std::atomic<bool> stopping{ false };
	std::mutex log_mutex;
	std::vector<std::string> requests;
	int reads_answered = 0;
	int64_t bytes_sent = 0;

	void note(const std::string &p_line) {
		std::lock_guard<std::mutex> lock(log_mutex);
		requests.push_back(p_line);
	}

	bool read_exact(void *p_dst, size_t p_len) {
		size_t done = 0;
		while (done < p_len && !stopping) {
			ssize_t r = recv(conn_fd, (char *)p_dst + done, p_len - done, 0);
			if (r <= 0) {
				return false;
			}
			done += size_t(r);
		}
		return done == p_len;
	}
	bool u32(uint32_t &r) {
		uint8_t b[4];
		if (!read_exact(b, 4)) {
			return false;
		}
		r = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
		return true;
	}
	bool u64(uint64_t &r) {
		uint32_t lo, hi;
		if (!u32(lo) || !u32(hi)) {
			return false;
		}
		r = lo | (uint64_t(hi) << 32);
		return true;
	}
	static void put32(std::string &r, uint32_t v) {
		for (int i = 0; i < 4; i++) {
			r += char(v >> (8 * i));
		}
	}
	static void put64(std::string &r, uint64_t v) {
		put32(r, uint32_t(v));
		put32(r, uint32_t(v >> 32));
	}
	void send_all(std::string p_bytes) {
		if (corrupt_at >= bytes_sent && corrupt_at < bytes_sent + int64_t(p_bytes.size())) {
			p_bytes[size_t(corrupt_at - bytes_sent)] ^= char(corrupt_xor);
		}
		bytes_sent += int64_t(p_bytes.size());
		size_t done = 0;
		while (done < p_bytes.size()) {
			ssize_t r = send(conn_fd, p_bytes.data() + done, p_bytes.size() - done, MSG_NOSIGNAL);
			if (r <= 0) {
				return;
			}
			done += size_t(r);
		}
	}
	void serve() {
		conn_fd = accept(listen_fd, nullptr, nullptr);
		if (conn_fd < 0) {
			return;
		}
		timeval tv = { 5, 0 }; // Nothing here waits longer.
		setsockopt(conn_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));

		uint32_t plen;
		if (!u32(plen) || plen > 1024) {
			return;
		}
		received_password.assign(plen, '\0');
		if (plen && !read_exact(&received_password[0], plen)) {
			return;
		}
		std::string answer;
		put32(answer, refuse || received_password != password ? 1 : 0);
		send_all(answer);

		uint32_t id, code;
		while (!stopping && u32(id) && u32(code)) {
			std::string reply;
			if (code == 0 || code == 3 || code == 4) {
				uint32_t len;
				if (!u32(len) || len > 4096) {
					return;
				}
				std::string path(len, '\0');
				if (len && !read_exact(&path[0], len)) {
					return;
				}
				note((code == 0 ? "open " : code == 3 ? "exists " : "time ") + path);
				if (silent) {
					continue;
				}
				auto it = files.find(path);
				if (code == 0 && data_for_open) {
					put32(reply, id);
					put32(reply, 1);
					put64(reply, 0);
					put32(reply, 0);
				} else if (code == 0) {
					put32(reply, id);
					put32(reply, bad_code ? 77 : 0);
					if (open_status != 0) {
						put32(reply, uint32_t(open_status));
					} else if (lengths.count(path)) {
						put32(reply, 0);
						put64(reply, lengths[path]);
					} else if (it == files.end()) {
						put32(reply, 7); // ERR_FILE_NOT_FOUND
					} else {
						put32(reply, 0);
						put64(reply, it->second.size());
					}
					if (double_open_reply) {
						reply += reply;
					}
				} else if (code == 3) {
					put32(reply, stray_exists ? 999 : id);
					put32(reply, 2);
					put32(reply, it != files.end() ? 1 : 0);
				} else {
					put32(reply, id);
					put32(reply, 3);
					put64(reply, it != files.end() ? 1234567 : 0);
				}
				send_all(reply);
			} else if (code == 1) {
				uint64_t offset;
				uint32_t size;
				if (!u64(offset) || !u32(size)) {
					return;
				}
				note("read " + std::to_string(offset) + " " + std::to_string(size));
				if (silent) {
					continue;
				}
				if (open_reply_to_read >= 0) {
					put32(reply, id);
					put32(reply, 0);
					put32(reply, 0);
					put64(reply, uint64_t(open_reply_to_read));
					send_all(reply);
					shutdown(conn_fd, SHUT_RDWR);
					return;
				}
				// The file of the last open, which is all this host needs.
				std::string content;
				for (const std::string &l : log()) {
					if (l.compare(0, 5, "open ") == 0 && files.count(l.substr(5))) {
						content = files[l.substr(5)];
					}
				}
				std::string data = offset < content.size() ? content.substr(offset, size) : std::string();
				if (int(offset) == short_page_offset) {
					data.pop_back();
				}
				put32(reply, stray_data && reads_answered++ == 1 ? 999 : id);
				put32(reply, 1);
				put64(reply, misplaced_pages ? offset + size : offset);
				put32(reply, oversize ? 0x7FFFFFFF : uint32_t(data.size()));
				if (close_mid_reply) {
					send_all(reply + data.substr(0, data.size() / 2));
					shutdown(conn_fd, SHUT_RDWR);
					return;
				}
				reply += data;
				send_all(reply);
			} else if (code == 2) {
				note("close");
			} else {
				return;
			}
		}
	}
};

class FileAccessNetworkTest : public ::testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	FileAccessNetworkClient *client = nullptr;
	FakeHost host;
	uint32_t saved_timeout = 0;

	void SetUp() override {
		tandu_test::setup_io_object_model();
		settings = memnew(ProjectSettings);
		FileAccessNetwork::configure();
		settings->set_setting("network/remote_fs/page_size", 4);
		settings->set_setting("network/remote_fs/page_read_ahead", 2);
		saved_timeout = FileAccessNetworkClient::timeout_msec;
		// Generous for a loaded machine; the test of a silent host shortens it.
		FileAccessNetworkClient::timeout_msec = 5000;
		host.files["res://ten.txt"] = "0123456789";
		host.files["res://four.txt"] = "abcd";
		host.files["res://empty.txt"] = "";
		host.files["res://twelve.txt"] = "ABCDEFGHIJKL";
	}

	void TearDown() override {
		if (client) {
			memdelete(client);
		}
		FileAccessNetworkClient::timeout_msec = saved_timeout;
		memdelete(settings);
	}

	void connect(const char *p_password = "") {
		host.password = p_password;
		host.start();
		client = memnew(FileAccessNetworkClient);
		ASSERT_EQ(client->connect("127.0.0.1", host.port, p_password), OK);
	}

	std::string read(FileAccess *p_fa, int p_count) {
		std::string out(p_count, '\0');
		int got = p_fa->get_buffer((uint8_t *)&out[0], p_count);
		out.resize(got > 0 ? got : 0);
		return out;
	}
};

TEST_F(FileAccessNetworkTest, DefinesItsSettings) {
	ProjectSettings *fresh = memnew(ProjectSettings);
	FileAccessNetwork::configure();
	EXPECT_EQ(int(fresh->get_setting("network/remote_fs/page_size")), FileAccessNetwork::DEFAULT_PAGE_SIZE);
	EXPECT_EQ(int(fresh->get_setting("network/remote_fs/page_read_ahead")), 4);
	memdelete(fresh);
}

TEST_F(FileAccessNetworkTest, HandshakeSendsThePasswordOnce) {
	tandu_test::ReportCapture capture;
	connect("s3cret");
	EXPECT_EQ(host.received_password, "s3cret");
	// Nothing the client says shows the password.
	EXPECT_EQ(capture.printed.find("s3cret"), std::string::npos);
	for (const std::string &m : capture.messages()) {
		EXPECT_EQ(m.find("s3cret"), std::string::npos);
	}
}

TEST_F(FileAccessNetworkTest, RefusedHandshake) {
	host.refuse = true;
	host.start();
	client = memnew(FileAccessNetworkClient);
	EXPECT_EQ(client->connect("127.0.0.1", host.port, "x"), ERR_INVALID_PARAMETER);
}

TEST_F(FileAccessNetworkTest, NoHostListening) {
	int port;
	{
		FakeHost probe;
		probe.start();
		port = probe.port;
	} // Closed again: nothing listens there now.
	client = memnew(FileAccessNetworkClient);
	tandu_test::ReportCapture quiet;
	EXPECT_NE(client->connect("127.0.0.1", port), OK);
}

TEST_F(FileAccessNetworkTest, PortsOutsideTheirRangeAreRefusedNotCut) {
	host.start();
	// Cut to 16 bits, the last would reach the host.
	for (int port : { 0, -1, 65536, 65536 + host.port }) {
		SCOPED_TRACE(port);
		FileAccessNetworkClient refused;
		EXPECT_REPORT(EXPECT_EQ(refused.connect("127.0.0.1", port, "x"), ERR_INVALID_PARAMETER), "Condition ' p_port < 1 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER");
	}
	EXPECT_EQ(host.received_password, "");
}

TEST_F(FileAccessNetworkTest, HostNamesAreResolved) {
	host.start();
	client = memnew(FileAccessNetworkClient);
	ASSERT_EQ(client->connect("localhost", host.port), OK);
}

TEST_F(FileAccessNetworkTest, ReadsInPagesWithReadAhead) {
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	ASSERT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), OK);
	EXPECT_EQ(fa->get_len(), 10u);

	EXPECT_EQ(fa->get_8(), '0');
	// The first read asked for its page and the next one, four bytes each.
	std::vector<std::string> log = host.log_of(3);
	ASSERT_GE(log.size(), 3u);
	EXPECT_EQ(log[0], "open res://ten.txt");
	EXPECT_EQ(log[1], "read 0 4");
	EXPECT_EQ(log[2], "read 4 4");

	EXPECT_EQ(read(fa, 5), "12345");
	// Ten bytes from six: four come back, and the end is reached.
	EXPECT_EQ(read(fa, 10), "6789");
	EXPECT_TRUE(fa->eof_reached());
	EXPECT_EQ(fa->get_error(), ERR_FILE_EOF);
	// The last page held two bytes.
	EXPECT_EQ(host.log_of(4)[3], "read 8 4");

	fa->seek(100);
	EXPECT_EQ(fa->get_position(), 10u);
	EXPECT_TRUE(fa->eof_reached());
	fa->seek_end(-4);
	EXPECT_EQ(fa->get_position(), 6u);
	EXPECT_FALSE(fa->eof_reached());
	EXPECT_EQ(fa->get_8(), '6');
	fa->seek(0);
	EXPECT_EQ(read(fa, 10), "0123456789");

	EXPECT_REPORT(fa->store_8(1), "Method/Function Failed.");
	EXPECT_REPORT(fa->flush(), "Method/Function Failed.");
	memdelete(fa);
}

TEST_F(FileAccessNetworkTest, PageSizedAndEmptyFiles) {
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	ASSERT_EQ(fa->reopen("res://four.txt", FileAccess::READ), OK);
	EXPECT_EQ(read(fa, 4), "abcd");
	EXPECT_FALSE(fa->eof_reached());

	ASSERT_EQ(fa->reopen("res://empty.txt", FileAccess::READ), OK);
	EXPECT_EQ(fa->get_len(), 0u);
	EXPECT_EQ(read(fa, 3), "");
	EXPECT_TRUE(fa->eof_reached());
	memdelete(fa);

	// No read was ever asked for the empty file.
	std::vector<std::string> log = host.log_of(5);
	ASSERT_GE(log.size(), 2u);
	EXPECT_EQ(log[log.size() - 2], "open res://empty.txt");
	EXPECT_EQ(log.back(), "close");
}

TEST_F(FileAccessNetworkTest, OpenErrorsAndQueries) {
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	EXPECT_REPORT(EXPECT_EQ(fa->reopen("res://ten.txt", FileAccess::WRITE), ERR_UNAVAILABLE), "Condition ' p_mode_flags != READ ' is true. returned: ERR_UNAVAILABLE");
	EXPECT_TRUE(host.log().empty());

	EXPECT_EQ(fa->reopen("res://missing.txt", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(fa->is_open());
	EXPECT_REPORT(EXPECT_EQ(fa->get_len(), 0u), "Condition ' !opened ' is true. returned: 0");
	EXPECT_REPORT(fa->seek(1), "Condition ' !opened ' is true.");

	EXPECT_TRUE(fa->file_exists("res://ten.txt"));
	EXPECT_FALSE(fa->file_exists("res://nope.txt"));
	memdelete(fa);

	// Through the static services, as start-up installs the remote factory.
	FileAccess::make_default<FileAccessNetwork>(FileAccess::ACCESS_RESOURCES);
	EXPECT_EQ(FileAccess::get_modified_time("res://ten.txt"), 1234567u);
	FileAccess *opened = FileAccess::open("res://four.txt", FileAccess::READ);
	ASSERT_NE(opened, nullptr);
	EXPECT_EQ(read(opened, 4), "abcd");
	memdelete(opened);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
}

TEST_F(FileAccessNetworkTest, DataForAnUnknownIdIsDropped) {
	host.stray_data = true; // The reply for page 1 names id 999.
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	ASSERT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), OK);
	EXPECT_EQ(fa->get_8(), '0');

	// The stray reply is read whole and dropped without a word; the next
	// reply is read correctly.
	EXPECT_NO_REPORT({
		FileAccessNetwork *other = memnew(FileAccessNetwork);
		ASSERT_EQ(other->reopen("res://four.txt", FileAccess::READ), OK);
		EXPECT_EQ(read(other, 4), "abcd");
		memdelete(other);
	});
	memdelete(fa);
}

TEST_F(FileAccessNetworkTest, ReplyForAnUnknownIdGivesTheHostUp) {
	host.stray_exists = true;
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	tandu_test::ReportCapture capture;
	EXPECT_FALSE(fa->file_exists("res://ten.txt"));
	std::vector<std::string> m = capture.messages();
	ASSERT_EQ(m.size(), 2u);
	EXPECT_EQ(m[0], "Condition ' !accesses.has(id) ' is true.");
	EXPECT_EQ(m[1], "Remote file system: a reply for a file the client does not have; remote files cannot be read from now on.");
	EXPECT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), ERR_FILE_CANT_OPEN);
	memdelete(fa);
}

TEST_F(FileAccessNetworkTest, ShortPageFailsTheReadInsteadOfWaiting) {
	host.short_page_offset = 4;
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	ASSERT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), OK);
	std::string got;
	{
		// Once or twice: the page may come short as read-ahead and again
		// when the reader asks for it itself.
		tandu_test::ReportCapture capture;
		got = read(fa, 10);
		ASSERT_FALSE(capture.messages().empty());
		for (const std::string &m : capture.messages()) {
			EXPECT_EQ(m, "Condition ' p_block.size() != page_size ' is true.");
		}
	}
	EXPECT_EQ(got, "0123");
	EXPECT_EQ(fa->get_error(), ERR_FILE_CANT_READ);
	EXPECT_TRUE(fa->eof_reached());
	{
		// The read-ahead page may come back after the close: reported, dropped.
		tandu_test::ReportCapture quiet;
		memdelete(fa);
	}
}

// A host that breaks the protocol or goes away: every wait ends, the
// connection is given up, and later opens fail at once.
TEST_F(FileAccessNetworkTest, LostHostFailsEveryoneWithoutHanging) {
	struct Case {
		const char *name;
		void (*setup)(FakeHost &);
		bool fails_at_open;
	};
	const Case cases[] = {
		{ "oversize data reply", [](FakeHost &h) { h.oversize = true; }, false },
		{ "hang-up in a data reply", [](FakeHost &h) { h.close_mid_reply = true; }, false },
		{ "unknown reply code", [](FakeHost &h) { h.bad_code = true; }, true },
		{ "silent host", [](FakeHost &h) { h.silent = true; }, true },
	};
	// The silent host is given up after this long.
	FileAccessNetworkClient::timeout_msec = 300;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FakeHost bad;
		c.setup(bad);
		bad.files["res://ten.txt"] = "0123456789";
		bad.start();
		FileAccessNetworkClient *nc = memnew(FileAccessNetworkClient);
		ASSERT_EQ(nc->connect("127.0.0.1", bad.port), OK);

		tandu_test::ReportCapture capture;
		FileAccessNetwork *fa = memnew(FileAccessNetwork);
		Error err = fa->reopen("res://ten.txt", FileAccess::READ);
		if (c.fails_at_open) {
			EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
		} else {
			ASSERT_EQ(err, OK);
			EXPECT_EQ(read(fa, 10), "");
			EXPECT_EQ(fa->get_error(), ERR_FILE_CANT_READ);
		}
		// From now on nothing waits.
		EXPECT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), ERR_FILE_CANT_OPEN);
		EXPECT_FALSE(fa->file_exists("res://ten.txt"));
		// The socket may report a reset connection first.
		bool told = false;
		for (const std::string &m : capture.messages()) {
			told = told || m.compare(0, 20, "Remote file system: ") == 0;
		}
		EXPECT_TRUE(told);
		memdelete(fa);
		memdelete(nc);
	}
}

// Bytes of the process in memory now.
uint64_t resident_bytes() {
	long pages = 0;
	long resident = 0;
	FILE *statm = fopen("/proc/self/statm", "r");
	const bool read = statm && fscanf(statm, "%ld %ld", &pages, &resident) == 2;
	if (statm) {
		fclose(statm);
	}
	return read ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

// The open reply's length sizes the page table before any byte comes: at
// the smallest page the setting allows, a length a host makes up would have
// the game fill gigabytes with empty pages. Such a file is refused with a
// report, and the host is kept; a file of as many pages as allowed opens.
TEST_F(FileAccessNetworkTest, ALengthOfTooManyPagesIsRefusedNotAllocated) {
	struct Case {
		int page_size;
		uint64_t length;
		bool opens;
	};
	const uint64_t most = FileAccessNetwork::MAX_PAGES;
	const Case cases[] = {
		{ 1, most, true },
		{ 1, most + 1, false },
		{ 1, uint64_t(1) << 26, false }, // A gigabyte of empty pages.
		{ 1, UINT32_MAX, false },
		{ 2, UINT32_MAX, false },
		{ 4095, UINT32_MAX, false },
		{ 4096, UINT32_MAX, true }, // Just the most pages.
		{ 65536, UINT32_MAX, true },
		{ 65536, uint64_t(UINT32_MAX) + 1, false }, // Past 32-bit positions.
		{ 65536, UINT64_MAX, false },
	};
	// More than the largest table allowed (16 MiB) and its rounding, far
	// less than any refused one would take. The thread checker adds shadow
	// memory for each byte written (about 7 bytes a byte here, measured),
	// to an opened table and to what a refused length would make alike.
#if defined(__SANITIZE_THREAD__)
	const uint64_t shadow_factor = 8;
#else
	const uint64_t shadow_factor = 1;
#endif
	const uint64_t room = (uint64_t(64) << 20) * shadow_factor;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		host.lengths["res://claimed" + std::to_string(i) + ".bin"] = cases[i].length;
	}
	connect();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		const std::string path = "res://claimed" + std::to_string(i) + ".bin";
		SCOPED_TRACE(std::to_string(c.length) + " bytes in pages of " + std::to_string(c.page_size));
		settings->set_setting("network/remote_fs/page_size", c.page_size);
		FileAccessNetwork *fa = memnew(FileAccessNetwork);
		const uint64_t before = resident_bytes();
		if (c.opens) {
			EXPECT_NO_REPORT(EXPECT_EQ(fa->reopen(path.c_str(), FileAccess::READ), OK));
			EXPECT_EQ(fa->get_len(), c.length);
		} else {
			const std::string told = c.length > UINT32_MAX
					? "Remote file system: the host says '" + path + "' is " + std::to_string(c.length) + " bytes long, more than the 4294967295 a remote file may have; it is not opened."
					: "Remote file system: the host says '" + path + "' is " + std::to_string(c.length) + " bytes long, which at " + std::to_string(c.page_size) + " bytes a page (\"network/remote_fs/page_size\") is more than the 1048576 pages a remote file may have; it is not opened.";
			EXPECT_REPORT(EXPECT_EQ(fa->reopen(path.c_str(), FileAccess::READ), ERR_FILE_CANT_OPEN), told);
			EXPECT_FALSE(fa->is_open());
		}
		EXPECT_LT(resident_bytes(), before + room);
		memdelete(fa);
	}
	// The replies were whole and in step: the host still serves.
	settings->set_setting("network/remote_fs/page_size", 4);
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	ASSERT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), OK);
	EXPECT_EQ(read(fa, 10), "0123456789");
	memdelete(fa);
}

// Each open sizes its page table from the length its host claims, so files
// that each fit add up: 500 files claimed at 4 GiB took 752 MB. The files
// open at once hold at most MAX_OPEN_PAGES entries together; an open past
// that is refused with a report, the host is kept, and once a file closes
// the next opens.
TEST_F(FileAccessNetworkTest, ClaimedLengthsOfManyFilesAreBoundedTogether) {
	struct Case {
		int page_size;
		uint64_t length;
	};
	const Case cases[] = {
		{ 65536, UINT32_MAX }, // 65,536 pages a file.
		{ 4096, UINT32_MAX }, // The most pages one file may have.
		{ 1, uint64_t(1) << 18 },
		{ 16, (uint64_t(1) << 23) + 1 }, // A last page of one byte.
	};
#if defined(__SANITIZE_THREAD__)
	const uint64_t shadow_factor = 8;
#else
	const uint64_t shadow_factor = 1;
#endif
	// The tables of every file allowed open (32 MiB) and their rounding,
	// far less than the files tried would take unbounded.
	const uint64_t room = (uint64_t(96) << 20) * shadow_factor;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		host.lengths["res://many" + std::to_string(i) + ".bin"] = cases[i].length;
	}
	connect();
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		const std::string path = "res://many" + std::to_string(i) + ".bin";
		SCOPED_TRACE(std::to_string(c.length) + " bytes in pages of " + std::to_string(c.page_size));
		settings->set_setting("network/remote_fs/page_size", c.page_size);
		const uint64_t pages = (c.length + uint64_t(c.page_size) - 1) / uint64_t(c.page_size);
		const uint64_t fit = FileAccessNetwork::MAX_OPEN_PAGES / pages;
		const uint64_t before = resident_bytes();
		std::vector<FileAccessNetwork *> open;
		for (uint64_t n = 0; n < fit; n++) {
			open.push_back(memnew(FileAccessNetwork));
			ASSERT_EQ(open.back()->reopen(path.c_str(), FileAccess::READ), OK) << "file " << n;
		}
		FileAccessNetwork *more = memnew(FileAccessNetwork);
		const std::string told = "Remote file system: the host says '" + path + "' is " + std::to_string(c.length) + " bytes long, which at " + std::to_string(c.page_size) +
				" bytes a page (\"network/remote_fs/page_size\") would take the files open past the " + std::to_string(FileAccessNetwork::MAX_OPEN_PAGES) +
				" pages they may have together (they hold " + std::to_string(fit * pages) + "); it is not opened.";
		for (int tries = 0; tries < 3; tries++) {
			EXPECT_REPORT(EXPECT_EQ(more->reopen(path.c_str(), FileAccess::READ), ERR_FILE_CANT_OPEN), told);
		}
		EXPECT_LT(resident_bytes(), before + room);
		memdelete(open.back());
		open.pop_back();
		EXPECT_NO_REPORT(EXPECT_EQ(more->reopen(path.c_str(), FileAccess::READ), OK));
		EXPECT_EQ(more->get_len(), c.length);
		memdelete(more);
		for (FileAccessNetwork *fa : open) {
			memdelete(fa);
		}
	}
	// The replies were whole and in step: the host still serves.
	settings->set_setting("network/remote_fs/page_size", 4);
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	ASSERT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), OK);
	EXPECT_EQ(read(fa, 10), "0123456789");
	memdelete(fa);
}

TEST_F(FileAccessNetworkTest, FilesOutlivingTheClientFailQuietly) {
	settings->set_setting("network/remote_fs/page_read_ahead", 1);
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	ASSERT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), OK);
	EXPECT_EQ(fa->get_8(), '0');
	memdelete(client); // As the shutdown does, before every file is gone.
	client = nullptr;
	EXPECT_EQ(read(fa, 3), "123"); // The page it has.
	fa->seek(8);
	EXPECT_EQ(read(fa, 2), ""); // A page it never got.
	EXPECT_EQ(fa->get_error(), ERR_FILE_CANT_READ);
	memdelete(fa);
}

// Runs p_read on a thread of its own and waits p_msec for it. A read still
// under way by then is a frozen game: nothing could end its wait, so the
// binary is ended with the frozen step named.
void ends_within(int p_msec, const char *p_what, const std::function<void()> &p_read) {
	std::mutex mutex;
	std::condition_variable ended;
	bool done = false;
	std::thread reader([&]() {
		p_read();
		std::lock_guard<std::mutex> lock(mutex);
		done = true;
		ended.notify_all();
	});
	std::unique_lock<std::mutex> lock(mutex);
	if (!ended.wait_for(lock, std::chrono::milliseconds(p_msec), [&]() { return done; })) {
		fprintf(stderr, "FROZEN: %s did not end within %d ms\n", p_what, p_msec);
		fflush(stderr);
		abort();
	}
	lock.unlock();
	WITHIN_DEADLINE(reader.join());
}

// Hosts whose replies answer no request the client made: each is reported
// and dropped, and the read it leaves waiting fails at once, never waiting
// for the client's timeout (far longer here), let alone for ever.
TEST_F(FileAccessNetworkTest, RepliesThatAnswerNoRequestAreDroppedAndTheReaderFails) {
	struct Case {
		const char *name;
		void (*setup)(FakeHost &);
		// The report of the reply dropped, before the file's id.
		const char *told;
	};
	const Case cases[] = {
		{ "an open reply of one page's length to a read of the third page, then a hang-up", [](FakeHost &h) { h.open_reply_to_read = 4; }, "Remote file system: an open reply for file " },
		{ "two open replies to one open", [](FakeHost &h) { h.double_open_reply = true; }, "Remote file system: an open reply for file " },
		{ "a page's bytes under another page's offset", [](FakeHost &h) { h.misplaced_pages = true; }, "Remote file system: a page at offset 12 for file " },
	};
	// The read left waiting is told of too, by its page.
	const std::string failed = "Remote file system: the read of the page at offset 8 for file ";
	FileAccessNetworkClient::timeout_msec = 60000;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FakeHost bad;
		c.setup(bad);
		bad.files["res://twelve.txt"] = "ABCDEFGHIJKL";
		bad.start();
		FileAccessNetworkClient *nc = memnew(FileAccessNetworkClient);
		ASSERT_EQ(nc->connect("127.0.0.1", bad.port), OK);
		FileAccessNetwork *fa = memnew(FileAccessNetwork);
		tandu_test::ReportCapture capture;
		std::string got = "unread";
		ends_within(10000, c.name, [&]() {
			ASSERT_EQ(fa->reopen("res://twelve.txt", FileAccess::READ), OK);
			// The last page: its reply must not resize the file under the read.
			fa->seek(8);
			got = read(fa, 4);
		});
		EXPECT_EQ(got, "");
		EXPECT_EQ(fa->get_error(), ERR_FILE_CANT_READ);
		EXPECT_EQ(fa->get_len(), 12u);
		bool told = false;
		int failures_told = 0;
		for (const std::string &m : capture.messages()) {
			told = told || (m.rfind(c.told, 0) == 0 && m.find(" answers no request; it is dropped.") != std::string::npos);
			failures_told += m.rfind(failed, 0) == 0 && m.find(" fails: the host's reply in place of its answer answered no request.") != std::string::npos;
		}
		EXPECT_TRUE(told) << "no report of the reply dropped";
		EXPECT_EQ(failures_told, 1) << "the failed read told " << failures_told << " times";
		// Nothing later waits either.
		ends_within(10000, "the next open and read", [&]() {
			if (fa->reopen("res://twelve.txt", FileAccess::READ) == OK) {
				read(fa, 12);
			}
			fa->file_exists("res://twelve.txt");
		});
		memdelete(fa);
		memdelete(nc);
	}
}

// A reply that answers no request in place of an open's: the open fails at
// once and says why.
TEST_F(FileAccessNetworkTest, AnOpenAnsweredByAReplyOfAnotherKindFailsAndSaysSo) {
	host.data_for_open = true;
	connect();
	FileAccessNetwork *fa = memnew(FileAccessNetwork);
	tandu_test::ReportCapture capture;
	EXPECT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), ERR_FILE_CANT_OPEN);
	std::vector<std::string> m = capture.messages();
	ASSERT_EQ(m.size(), 2u);
	EXPECT_EQ(m[0].rfind("Remote file system: a page at offset 0 for file ", 0), 0u) << m[0];
	EXPECT_EQ(m[1].rfind("Remote file system: the open for file ", 0), 0u) << m[1];
	EXPECT_NE(m[1].find(" fails: the host's reply in place of its answer answered no request."), std::string::npos) << m[1];
	memdelete(fa);
}

// An open reply's status reaches the game as the error code it names; one
// that names none is told, and the open fails with ERR_FILE_CANT_OPEN.
TEST_F(FileAccessNetworkTest, OpenStatusesOutsideTheErrorCodesAreTold) {
	struct Case {
		int32_t status;
		Error result;
		bool told;
	};
	const Case cases[] = {
		{ 7, ERR_FILE_NOT_FOUND, false },
		{ 10, ERR_FILE_NO_PERMISSION, false },
		{ 40, ERR_CYCLIC_LINK, false },
		{ 47, ERR_BUG, false },
		{ 41, ERR_FILE_CANT_OPEN, true },
		{ 45, ERR_FILE_CANT_OPEN, true },
		{ 48, ERR_FILE_CANT_OPEN, true },
		{ 99, ERR_FILE_CANT_OPEN, true },
		{ -1, ERR_FILE_CANT_OPEN, true },
		{ INT32_MIN, ERR_FILE_CANT_OPEN, true },
	};
	connect();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.status);
		host.open_status = c.status;
		FileAccessNetwork *fa = memnew(FileAccessNetwork);
		tandu_test::ReportCapture capture;
		EXPECT_EQ(fa->reopen("res://ten.txt", FileAccess::READ), c.result);
		EXPECT_FALSE(fa->is_open());
		const std::vector<std::string> told = c.told ? std::vector<std::string>{ "Remote file system: the host answered the open of 'res://ten.txt' with status " + std::to_string(c.status) + ", which is no error code; it is not opened (ERR_FILE_CANT_OPEN)." } : std::vector<std::string>{};
		EXPECT_EQ(capture.messages(), told);
		memdelete(fa);
	}
}

// A host that changes one byte of what it says, a different one each run,
// as a buggy host or a bad link would: the game gets its files, or a read
// error, and never waits for ever nor aborts.
TEST_F(FileAccessNetworkTest, AHostChangingOneByteAtRandomCostsAReadErrorNeverAFrozenGame) {
	// A reply cut short by the change is given up after this long.
	FileAccessNetworkClient::timeout_msec = 200;
	// The bytes the host sends in a run: the password's answer, and for each
	// file its open reply, its pages of 4 bytes and its exists reply. Each
	// is changed in some run.
	const int STREAM_BYTES = 264;
	const int RUNS = 100;
	std::mt19937 random(169);
	int errors = 0;
	for (int run = 0; run < RUNS; run++) {
		FakeHost bad;
		bad.files["res://ten.txt"] = "0123456789";
		bad.files["res://four.txt"] = "abcd";
		bad.corrupt_at = int64_t(random() % STREAM_BYTES);
		bad.corrupt_xor = uint8_t(1 + random() % 255);
		SCOPED_TRACE("byte " + std::to_string(bad.corrupt_at) + " changed by " + std::to_string(bad.corrupt_xor));
		bad.start();
		FileAccessNetworkClient *nc = memnew(FileAccessNetworkClient);
		tandu_test::ReportCapture quiet;
		if (nc->connect("127.0.0.1", bad.port) == OK) {
			ends_within(10000, "a run of reads", [&]() {
				for (const char *path : { "res://ten.txt", "res://four.txt", "res://ten.txt" }) {
					FileAccessNetwork *fa = memnew(FileAccessNetwork);
					if (fa->reopen(path, FileAccess::READ) == OK) {
						const uint64_t length = fa->get_len();
						const std::string got = read(fa, 16);
						const bool whole = got.size() == (length < 16 ? length : 16);
						EXPECT_TRUE(whole || fa->get_error() == ERR_FILE_CANT_READ) << path << ": " << got.size() << " of " << length << " bytes, no read error";
						errors += whole ? 0 : 1;
					}
					fa->file_exists(path);
					memdelete(fa);
				}
			});
		}
		memdelete(nc);
	}
	// The changes reached the client.
	EXPECT_GT(errors, 0);
}

} // namespace
