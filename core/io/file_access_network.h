#pragma once

// Files read from a development host instead of the local disk: the remote
// file system. One client connects at start-up (--remote-fs) and runs a
// worker thread that talks to the host over one TCP connection; every
// res:// file access then is a FileAccessNetwork, read-only, read in pages
// with read-ahead. Callers block on their own file's semaphores until the
// worker has their reply.
//
// Protocol, all little-endian: the client sends the password (u32 length,
// UTF-8 bytes) and the host answers one u32, 0 to accept. Requests are
// (file id, code, body); replies (file id, code, body):
//   open (0): path         -> REPLY_OPEN: status; when 0, u64 length
//   read block (1): u64 offset, u32 size -> REPLY_DATA: u64 offset, u32 length, bytes
//   close (2)              -> no reply
//   exists (3): path       -> REPLY_EXISTS: u32, not 0 when it exists
//   modified time (4): path -> REPLY_MODIFIED_TIME: u64
//
// An open reply's status that is none of the engine's error codes is told
// and taken as ERR_FILE_CANT_OPEN.
//
// The host is outside data: a data reply longer than a page, a reply code
// the protocol does not have, or no reply within `timeout_msec` ends the
// connection; every caller waiting then fails, and later opens fail at
// once, instead of waiting for ever. The password is sent once and never
// printed.
//
// The host answers requests in the order they were sent, one reply each.
// The client keeps the requests still unanswered, and a reply is taken as
// the answer to one of them only when it is of that kind, for that file and
// (data) at that offset. Any other reply (a second open reply, an open reply
// to a read, a page no one asked for) is reported and dropped, and stands for
// the oldest request's answer: that request fails, and whoever waits for it
// gets an error at once, as for a page of the wrong size, instead of waiting
// for a reply the host will never send; the failure is told.

#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"

#include <atomic>

class FileAccessNetwork;
class Mutex;
class Semaphore;
class Thread;

class FileAccessNetworkClient {
	friend class FileAccessNetwork;

	struct BlockRequest {
		int32_t id;
		uint64_t offset;
		int32_t size;
	};

	// A request sent that the host is still to answer.
	struct Awaited {
		int32_t id;
		int32_t command;
		uint64_t offset; // Of a block read.
	};

	List<BlockRequest> pending_reads; // Guarded by requests_lock.
	// Oldest first; guarded by connection_lock. One sem post for each.
	List<Awaited> awaited;
	Semaphore *sem = nullptr; // One post for every reply the worker is to read.
	Thread *worker = nullptr;
	std::atomic<bool> quit;
	// Held while a request is written and while the worker sends queued
	// reads and reads and dispatches one reply.
	Mutex *connection_lock = nullptr;
	Mutex *requests_lock = nullptr;
	Map<int, FileAccessNetwork *> accesses; // Guarded by connection_lock.
	Ref<StreamPeerTCP> connection;
	int next_id = 0;
	// Set once, under connection_lock, when the host is lost.
	std::atomic<bool> lost;
	// A read or write on the connection failed; guarded by connection_lock.
	bool io_failed = false;
	// The largest page of any accessor: no data reply may be longer.
	int max_page_size = 0;
	// Entries of the page tables of every file open (see MAX_OPEN_PAGES);
	// guarded by connection_lock.
	uint64_t pages_open = 0;
	Vector<uint8_t> block;

	bool _write(const uint8_t *p_data, int p_bytes);
	bool _read(uint8_t *p_dst, int p_bytes);
	void _connection_lost(const char *p_why);
	// True, after reporting it and giving up the host, when a reply that
	// needs an accessor names an id the client does not have.
	bool _reply_without_accessor(int32_t p_id);
	// With connection_lock held: notes a request sent that expects a reply.
	void _await(int32_t p_id, int32_t p_command, uint64_t p_offset);
	// True when a reply of p_command's kind for p_id (at p_offset for data)
	// answers a request under way, which is then answered. Otherwise the
	// reply is dropped (told with p_what, unless empty) and the oldest
	// request fails, as its answer never comes.
	bool _answers(int32_t p_id, int32_t p_command, uint64_t p_offset, const String &p_what);

	void _thread_func();
	static void _thread_func(void *p_user);

	static FileAccessNetworkClient *singleton;

public:
	// How long the worker waits for the host before it gives the connection
	// up (a reply, the handshake, a connection that does not complete).
	static uint32_t timeout_msec;

	static FileAccessNetworkClient *get_singleton() { return singleton; }

	// Little-endian integers on the connection. A failure is recorded and
	// the value read is 0.
	void put_32(int32_t p_value);
	void put_64(int64_t p_value);
	int32_t get_32();
	int64_t get_64();
	void lock_mutex();
	void unlock_mutex();

	// Connects, sends the password and starts the worker: ERR_CANT_CONNECT
	// when the connection does not come up, ERR_INVALID_PARAMETER when the
	// host refuses the password.
	Error connect(const String &p_host, int p_port, const String &p_password = "");

	FileAccessNetworkClient();
	~FileAccessNetworkClient();
};

class FileAccessNetwork : public FileAccess {
	friend class FileAccessNetworkClient;

	struct Page {
		bool queued = false;
		Vector<uint8_t> buffer;
	};

	Semaphore *reply_sem = nullptr; // Posted when an open, exists or time reply is stored.
	Semaphore *page_ready_sem = nullptr; // Posted when the awaited page arrived (or never will).
	Mutex *pages_lock = nullptr;
	bool opened = false;
	uint32_t total_size = 0;
	mutable uint32_t position = 0;
	int id = 0;
	mutable bool eof_seen = false;
	// A page could not be had (the host was lost or sent a wrong block).
	Error read_error = OK;
	mutable int last_page = -1;
	mutable const uint8_t *last_page_data = nullptr;
	int page_size = 0;
	int read_ahead = 0;
	mutable int waiting_page = -1;
	Vector<Page> pages;
	Error open_status = OK;
	// The length of the last open reply when this access cannot hold it
	// (see MAX_PAGES), and the pages the open files held then when they are
	// why (see MAX_OPEN_PAGES); told by _open, which knows the path.
	uint64_t refused_length = 0;
	uint64_t refused_pages_open = 0;
	// The status of the last open reply when it is no error code; told and
	// taken as ERR_FILE_CANT_OPEN.
	int32_t refused_status = 0;
	uint64_t query_result = 0;
	// A request that expects a reply was sent; guarded by connection_lock.
	bool awaiting_reply = false;

	void _queue_page(int p_page) const;
	void _respond(uint64_t p_len, Error p_status);
	void _set_block(uint64_t p_offset, const Vector<uint8_t> &p_block);
	// By the worker: the read of the page at p_offset gets no answer; a
	// reader waiting for it fails, told p_report first (unless empty), and a
	// later read asks again.
	void _block_failed(uint64_t p_offset, const String &p_report);
	// Sends a request that expects a reply and waits for it; false when the
	// host is lost.
	bool _request_and_wait(int p_code, const String &p_path);

protected:
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;

public:
	enum Command {
		COMMAND_OPEN_FILE,
		COMMAND_READ_BLOCK,
		COMMAND_CLOSE,
		COMMAND_FILE_EXISTS,
		COMMAND_GET_MODTIME,
	};

	enum Response {
		RESPONSE_OPEN,
		RESPONSE_DATA,
		RESPONSE_FILE_EXISTS,
		RESPONSE_GET_MODTIME,
	};

	// The page size setting's default: bytes asked of the host at a time.
	// The small-limits build spreads ordinary files over many pages.
#ifndef TANDU_SMALL_LIMITS
	static constexpr int DEFAULT_PAGE_SIZE = 65536;
#else
	static constexpr int DEFAULT_PAGE_SIZE = 64;
#endif

	// The most pages a file may have. The host's open reply sizes the page
	// table (16 bytes an entry) before any byte arrives: at any page size
	// the table then stays within 16 MiB, whatever length a host claims.
	// A file this access can read (32-bit length) always fits at pages
	// of 4 KiB or more; at 64 KiB, the default, it needs 65,536 entries.
	static constexpr uint64_t MAX_PAGES = 1 << 20;
	// The most pages the files open at once may have together. Each open
	// sizes its table from the length the host claims, so files that each
	// fit would add up past any memory (500 files claimed at 4 GiB, 752 MB):
	// the tables stay within 32 MiB for the game, and an open past that is
	// refused until others close. Twice the largest file, so that one opens
	// beside another.
	static constexpr uint64_t MAX_OPEN_PAGES = 2 * MAX_PAGES;

	// Defines the page settings; start-up calls it in every run.
	static void configure();

	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;

	bool eof_reached() const override;

	uint8_t get_8() override;
	int get_buffer(uint8_t *p_dst, int p_length) override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_path) override;

	FileAccessNetwork();
	~FileAccessNetwork() override;
};
