// The remote file system client over a development host that says whatever
// the input holds: the first byte picks the page size, and a host on the
// loopback interface reads the client's password, sends the rest of the
// input as everything it has to say (the password's answer first, then
// replies) and hangs up. The client opens files, reads
// them in pages with read-ahead, asks whether files exist and when they
// changed. Nothing may stall or abort: every read gives the bytes asked for,
// or fewer with a read error.
#include "fuzz_target.h"

#include "core/io/file_access_network.h"
#include "core/project_settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

// How long the client waits for the host: the host hangs up as soon as it
// has sent the input, so this is only met by a host that is not there.
const uint32_t REMOTE_FS_FUZZ_TIMEOUT_MSEC = 2000;
// Bytes read at each place, past the end of the short files.
const int REMOTE_FS_FUZZ_READ = 16;
// The page sizes the first byte picks from, by its value modulo their
// count: every power of two the setting's range holds, 1 to 65,536 (the
// default), so that a length the host gives can ask for more pages than a
// file may have. A file's second page starts at the page size, so a read
// there asks for the last page of a file a little longer.
const int REMOTE_FS_FUZZ_PAGE_SIZES = 17;

// Reaches the modified-time query, which FileAccess keeps to itself.
class FuzzRemoteFile : public FileAccessNetwork {
public:
	using FileAccessNetwork::_get_modified_time;
};

// A listening socket on the loopback interface, for the life of the process.
class LoopbackListener {
public:
	int fd = -1;
	int port = 0;

	LoopbackListener() {
		fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(addr);
		if (fd < 0 || bind(fd, (sockaddr *)&addr, sizeof(addr)) != 0 || listen(fd, 4) != 0 || getsockname(fd, (sockaddr *)&addr, &len) != 0) {
			abort();
		}
		port = ntohs(addr.sin_port);
	}
};

// Reads what the client sends until it hangs up, for at most p_msec.
void drain(int p_fd, int p_msec) {
	char buffer[4096];
	pollfd ready = { p_fd, POLLIN, 0 };
	while (poll(&ready, 1, p_msec) == 1 && recv(p_fd, buffer, sizeof(buffer), 0) > 0) {
	}
}

// The host of one input: the password, then all of the input, then the end.
void serve(int p_listen_fd, const uint8_t *p_data, size_t p_size) {
	pollfd ready = { p_listen_fd, POLLIN, 0 };
	if (poll(&ready, 1, int(REMOTE_FS_FUZZ_TIMEOUT_MSEC)) != 1) {
		return;
	}
	const int fd = accept4(p_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
	if (fd < 0) {
		return;
	}
	// The empty password's length.
	uint8_t length[4];
	size_t got = 0;
	pollfd readable = { fd, POLLIN, 0 };
	while (got < sizeof(length) && poll(&readable, 1, int(REMOTE_FS_FUZZ_TIMEOUT_MSEC)) == 1) {
		const ssize_t r = recv(fd, length + got, sizeof(length) - got, 0);
		if (r <= 0) {
			break;
		}
		got += size_t(r);
	}
	for (size_t sent = 0; got == sizeof(length) && sent < p_size;) {
		const ssize_t r = send(fd, p_data + sent, p_size - sent, MSG_NOSIGNAL);
		if (r <= 0) {
			break;
		}
		sent += size_t(r);
	}
	// The client reads what is sent before it sees the end: no reset.
	shutdown(fd, SHUT_WR);
	drain(fd, int(REMOTE_FS_FUZZ_TIMEOUT_MSEC));
	close(fd);
}

// Reads a few bytes; a short read must come with a read error.
void read_some(FileAccessNetwork *p_file) {
	const uint64_t left = p_file->get_len() - p_file->get_position();
	uint8_t bytes[REMOTE_FS_FUZZ_READ];
	const int got = p_file->get_buffer(bytes, REMOTE_FS_FUZZ_READ);
	const uint64_t wanted = left < uint64_t(REMOTE_FS_FUZZ_READ) ? left : uint64_t(REMOTE_FS_FUZZ_READ);
	if (got < 0 || uint64_t(got) > wanted || (uint64_t(got) < wanted && p_file->get_error() != ERR_FILE_CANT_READ)) {
		abort();
	}
}

} // namespace

TANDU_FUZZ_TARGET(remote_fs) {
	static LoopbackListener listener;
	if (size == 0) {
		return 0;
	}
	const int page = 1 << (data[0] % REMOTE_FS_FUZZ_PAGE_SIZES);
	data++;
	size--;
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	FileAccessNetwork::configure();
	const Variant page_size = settings->get_setting("network/remote_fs/page_size");
	const Variant read_ahead = settings->get_setting("network/remote_fs/page_read_ahead");
	settings->set_setting("network/remote_fs/page_size", page);
	settings->set_setting("network/remote_fs/page_read_ahead", 2);
	const uint32_t timeout = FileAccessNetworkClient::timeout_msec;
	FileAccessNetworkClient::timeout_msec = REMOTE_FS_FUZZ_TIMEOUT_MSEC;

	std::thread host(serve, listener.fd, data, size);
	FileAccessNetworkClient *client = memnew(FileAccessNetworkClient);
	if (client->connect("127.0.0.1", listener.port) == OK) {
		FuzzRemoteFile *first = memnew(FuzzRemoteFile);
		FuzzRemoteFile *second = memnew(FuzzRemoteFile);
		if (first->reopen("res://a", FileAccess::READ) == OK) {
			read_some(first);
			first->seek(page);
			read_some(first);
		}
		second->file_exists("res://b");
		if (second->reopen("res://b", FileAccess::READ) == OK) {
			read_some(second);
		}
		first->_get_modified_time("res://a");
		if (first->reopen("res://a", FileAccess::READ) == OK) {
			read_some(first);
		}
		memdelete(second);
		memdelete(first);
	}
	memdelete(client);
	host.join();

	FileAccessNetworkClient::timeout_msec = timeout;
	settings->set_setting("network/remote_fs/page_size", page_size);
	settings->set_setting("network/remote_fs/page_read_ahead", read_ahead);
	if (own) {
		memdelete(own);
	}
	return 0;
}
