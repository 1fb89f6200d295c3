#include "core/io/file_access_network.h"

#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/property_info.h"

#include <cstring>

FileAccessNetworkClient *FileAccessNetworkClient::singleton = nullptr;
// Long enough for a busy host on a slow link, short enough that a game
// waiting on a lost host stops within seconds.
uint32_t FileAccessNetworkClient::timeout_msec = 10000;

// While data is late, the connection is polled in steps of this length, so
// that the deadline is seen without a busy wait.
static constexpr int POLL_STEP_MSEC = 100;

static uint64_t ticks_msec() {
	return OS::get_singleton()->get_ticks_usec() / 1000;
}

// ---------------------------------------------------------------------------
// Connection I/O. Only called with connection_lock held (or before the
// worker exists).

bool FileAccessNetworkClient::_write(const uint8_t *p_data, int p_bytes) {
	if (io_failed) {
		return false;
	}
	const uint64_t deadline = ticks_msec() + timeout_msec;
	int done = 0;
	while (done < p_bytes) {
		int sent = 0;
		if (connection->put_partial_data(p_data + done, p_bytes - done, sent) != OK) {
			io_failed = true;
			return false;
		}
		done += sent;
		if (done < p_bytes) {
			if (ticks_msec() > deadline) {
				io_failed = true;
				return false;
			}
			OS::get_singleton()->delay_usec(1000);
		}
	}
	return true;
}

bool FileAccessNetworkClient::_read(uint8_t *p_dst, int p_bytes) {
	if (io_failed) {
		return false;
	}
	const uint64_t deadline = ticks_msec() + timeout_msec;
	int done = 0;
	while (done < p_bytes) {
		int got = 0;
		if (connection->get_partial_data(p_dst + done, p_bytes - done, got) != OK) {
			io_failed = true;
			return false;
		}
		done += got;
		if (done < p_bytes) {
			uint64_t now = ticks_msec();
			if (now > deadline) {
				io_failed = true;
				return false;
			}
			uint64_t left = deadline - now;
			connection->wait_readable(int(left < POLL_STEP_MSEC ? left : POLL_STEP_MSEC));
		}
	}
	return true;
}

void FileAccessNetworkClient::put_32(int32_t p_value) {
	uint8_t buf[4];
	encode_uint32(uint32_t(p_value), buf);
	_write(buf, 4);
}

void FileAccessNetworkClient::put_64(int64_t p_value) {
	uint8_t buf[8];
	encode_uint64(uint64_t(p_value), buf);
	_write(buf, 8);
}

int32_t FileAccessNetworkClient::get_32() {
	uint8_t buf[4];
	if (!_read(buf, 4)) {
		return 0;
	}
	return int32_t(decode_uint32(buf));
}

int64_t FileAccessNetworkClient::get_64() {
	uint8_t buf[8];
	if (!_read(buf, 8)) {
		return 0;
	}
	return int64_t(decode_uint64(buf));
}

void FileAccessNetworkClient::lock_mutex() {
	connection_lock->lock();
}

void FileAccessNetworkClient::unlock_mutex() {
	connection_lock->unlock();
}

// The report of a reply for an id without an accessor, as it has always
// named the check.
static const char *const UNKNOWN_ID_TEXT = _ERR_CONDITION_TEXT(!accesses.has(id));

// With connection_lock held.
bool FileAccessNetworkClient::_reply_without_accessor(int32_t p_id) {
	if (!accesses.has(p_id)) {
		REPORT_ERROR(UNKNOWN_ID_TEXT);
		_connection_lost("a reply for a file the client does not have");
		return true;
	}
	return false;
}

// With connection_lock held.
void FileAccessNetworkClient::_await(int32_t p_id, int32_t p_command, uint64_t p_offset) {
	Awaited request;
	request.id = p_id;
	request.command = p_command;
	request.offset = p_offset;
	awaited.push_back(request);
}

// With connection_lock held.
bool FileAccessNetworkClient::_answers(int32_t p_id, int32_t p_command, uint64_t p_offset, const String &p_what) {
	for (List<Awaited>::Element *E = awaited.front(); E; E = E->next()) {
		const Awaited &request = E->get();
		if (request.id == p_id && request.command == p_command && (p_command != FileAccessNetwork::COMMAND_READ_BLOCK || request.offset == p_offset)) {
			awaited.erase(E);
			return true;
		}
	}
	if (!p_what.empty()) {
		REPORT_ERROR("Remote file system: " + p_what + " answers no request; it is dropped.");
	}
	// The reply took the place of the oldest request's answer.
	if (awaited.empty()) {
		return false;
	}
	const Awaited oldest = awaited.front()->get();
	awaited.pop_front();
	FileAccessNetwork *fa = accesses.has(oldest.id) ? accesses[oldest.id] : nullptr;
	if (!fa) {
		return false; // Its file is gone: no one waits.
	}
	// A caller waiting for that answer fails, and hears why; a page read
	// ahead that no one waits for is only asked for again when needed.
	const String cause = " for file " + itos(oldest.id) + " fails: the host's reply in place of its answer answered no request.";
	if (oldest.command == FileAccessNetwork::COMMAND_READ_BLOCK) {
		fa->_block_failed(oldest.offset, "Remote file system: the read of the page at offset " + itos(int64_t(oldest.offset)) + cause);
	} else if (fa->awaiting_reply) {
		fa->awaiting_reply = false;
		fa->open_status = ERR_FILE_CANT_OPEN;
		fa->query_result = 0;
		const char *what = oldest.command == FileAccessNetwork::COMMAND_OPEN_FILE ? "open" : oldest.command == FileAccessNetwork::COMMAND_FILE_EXISTS ? "exists query" : "modified-time query";
		REPORT_ERROR(String("Remote file system: the ") + what + cause);
		fa->reply_sem->post();
	}
	return false;
}

// The statuses an open reply may carry: the engine's error codes.
static bool _is_error_code(int32_t p_status) {
	for (Error code : { ERR_PARSE_ERROR, ERR_BUSY, ERR_HELP, ERR_BUG }) {
		if (p_status == int32_t(code)) {
			return true;
		}
	}
	return p_status >= 0 && p_status <= int32_t(ERR_CYCLIC_LINK);
}

// With connection_lock held. Every caller that waits for a reply or a page
// is woken with a failure; later requests fail without waiting.
void FileAccessNetworkClient::_connection_lost(const char *p_why) {
	if (lost) {
		return;
	}
	lost = true;
	connection->disconnect_from_host();
	_err_print_error(FUNCTION_STR, __FILE__, __LINE__, String("Remote file system: ") + p_why + "; remote files cannot be read from now on.");

	for (Map<int, FileAccessNetwork *>::Element *E = accesses.front(); E; E = E->next()) {
		FileAccessNetwork *fa = E->get();
		if (fa->awaiting_reply) {
			fa->awaiting_reply = false;
			fa->open_status = ERR_FILE_CANT_OPEN;
			fa->query_result = 0;
			fa->reply_sem->post();
		}
		fa->pages_lock->lock();
		if (fa->waiting_page != -1) {
			fa->waiting_page = -1;
			fa->page_ready_sem->post();
		}
		fa->pages_lock->unlock();
	}

	requests_lock->lock();
	pending_reads.clear();
	requests_lock->unlock();
	awaited.clear();
}

Error FileAccessNetworkClient::connect(const String &p_host, int p_port, const String &p_password) {
	// Cut to 16 bits, a port out of range would reach another port.
	FAIL_IF_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	IP_Address ip;
	if (p_host.is_valid_ip_address()) {
		ip = IP_Address(p_host);
	} else {
		// No resolver when the platform installed none.
		FAIL_NULL_V(IP::get_singleton(), ERR_CANT_RESOLVE);
		ip = IP::get_singleton()->resolve_hostname(p_host);
	}

	Error err = connection->connect_to_host(ip, uint16_t(p_port));
	FAIL_IF_V(err, err);

	const uint64_t deadline = ticks_msec() + timeout_msec;
	while (connection->get_status() == StreamPeerTCP::STATUS_CONNECTING && ticks_msec() <= deadline) {
		OS::get_singleton()->delay_usec(1000);
	}
	if (connection->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		connection->disconnect_from_host();
		return ERR_CANT_CONNECT;
	}

	io_failed = false;
	CharString cs = p_password.utf8();
	put_32(cs.length());
	_write((const uint8_t *)cs.get_data(), cs.length());
	int32_t answer = get_32();
	if (io_failed) {
		// No answer in time, or the host hung up.
		connection->disconnect_from_host();
		return ERR_CANT_CONNECT;
	}
	if (answer != 0) {
		connection->disconnect_from_host();
		return ERR_INVALID_PARAMETER;
	}

	worker = Thread::create(_thread_func, this);
	return OK;
}

void FileAccessNetworkClient::_thread_func() {
	connection->set_no_delay(true);
	while (!quit) {
		Error err = sem->wait();
		if (err != OK) {
			REPORT_ERROR("sem->wait() failed");
		}
		if (quit) {
			return;
		}

		lock_mutex();
		if (lost) {
			// Everyone waiting was failed when the host went; nothing to read.
			unlock_mutex();
			continue;
		}

		requests_lock->lock();
		while (pending_reads.size()) {
			const BlockRequest &br = pending_reads.front()->get();
			put_32(br.id);
			put_32(FileAccessNetwork::COMMAND_READ_BLOCK);
			put_64(int64_t(br.offset));
			put_32(br.size);
			_await(br.id, FileAccessNetwork::COMMAND_READ_BLOCK, br.offset);
			pending_reads.pop_front();
		}
		requests_lock->unlock();

		int32_t id = get_32();
		int32_t response = get_32();
		if (io_failed) {
			_connection_lost("no reply from the host in time, or the connection closed");
			unlock_mutex();
			continue;
		}

		FileAccessNetwork *fa = accesses.has(id) ? accesses[id] : nullptr;

		// Every reply body has a length known from its code, so a reply for
		// an id without an accessor is read whole. Data for such an id is
		// late data for a file gone since, and is dropped; any other reply
		// answers a request that nobody made, and whoever waits for the real
		// one would wait for ever: the host is given up. A reply for a file
		// that is here but answers none of its requests is dropped (see the
		// header).
		const String file = " for file " + itos(id);
		switch (response) {
			case FileAccessNetwork::RESPONSE_OPEN: {
				int32_t status = get_32();
				uint64_t len = 0;
				if (status == OK) {
					len = uint64_t(get_64());
				}
				if (io_failed) {
					break;
				}
				if (_reply_without_accessor(id) || !_answers(id, FileAccessNetwork::COMMAND_OPEN_FILE, 0, "an open reply" + file)) {
					break;
				}
				if (!_is_error_code(status)) {
					// Handed on, it would reach the game as a code it cannot
					// name (told by _open, which knows the path).
					fa->refused_status = status;
					status = ERR_FILE_CANT_OPEN;
				}
				fa->_respond(len, Error(status));
				fa->awaiting_reply = false;
				fa->reply_sem->post();
			} break;
			case FileAccessNetwork::RESPONSE_DATA: {
				uint64_t offset = uint64_t(get_64());
				uint32_t len = uint32_t(get_32());
				if (io_failed) {
					break;
				}
				// The length sizes the block: never beyond a page.
				if (len > uint32_t(max_page_size)) {
					_connection_lost("a data reply longer than a page");
					break;
				}
				FAIL_IF(block.resize(int(len)) != OK);
				if (!_read(block.ptrw(), int(len))) {
					break;
				}
				if (!_answers(id, FileAccessNetwork::COMMAND_READ_BLOCK, offset, fa ? "a page at offset " + itos(int64_t(offset)) + file : String())) {
					break;
				}
				if (fa) {
					fa->_set_block(offset, block);
				}
			} break;
			case FileAccessNetwork::RESPONSE_FILE_EXISTS: {
				int32_t status = get_32();
				if (io_failed) {
					break;
				}
				if (_reply_without_accessor(id) || !_answers(id, FileAccessNetwork::COMMAND_FILE_EXISTS, 0, "an exists reply" + file)) {
					break;
				}
				fa->query_result = status != 0 ? 1 : 0;
				fa->awaiting_reply = false;
				fa->reply_sem->post();
			} break;
			case FileAccessNetwork::RESPONSE_GET_MODTIME: {
				uint64_t time = uint64_t(get_64());
				if (io_failed) {
					break;
				}
				if (_reply_without_accessor(id) || !_answers(id, FileAccessNetwork::COMMAND_GET_MODTIME, 0, "a modified-time reply" + file)) {
					break;
				}
				fa->query_result = time;
				fa->awaiting_reply = false;
				fa->reply_sem->post();
			} break;
			default: {
				// Its body has no known length: every later reply would be
				// read out of step.
				_connection_lost("a reply code the protocol does not have");
			} break;
		}
		if (io_failed) {
			_connection_lost("no reply from the host in time, or the connection closed");
		}

		unlock_mutex();
	}
}

void FileAccessNetworkClient::_thread_func(void *p_user) {
	static_cast<FileAccessNetworkClient *>(p_user)->_thread_func();
}

FileAccessNetworkClient::FileAccessNetworkClient() :
		quit(false), lost(false) {
	singleton = this;
	connection.instance();
	connection_lock = Mutex::create(true);
	requests_lock = Mutex::create(true);
	sem = Semaphore::create();
}

FileAccessNetworkClient::~FileAccessNetworkClient() {
	if (worker) {
		quit = true;
		sem->post();
		Thread::wait_to_finish(worker);
		memdelete(worker);
	}
	memdelete(requests_lock);
	memdelete(connection_lock);
	memdelete(sem);
	connection->disconnect_from_host();
	if (singleton == this) {
		singleton = nullptr;
	}
}

// ---------------------------------------------------------------------------

void FileAccessNetwork::configure() {
	GLOBAL_DEF("network/remote_fs/page_size", DEFAULT_PAGE_SIZE);
	GLOBAL_DEF("network/remote_fs/page_read_ahead", 4);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (ps) {
		ps->set_custom_property_info("network/remote_fs/page_size", PropertyInfo(Variant::INT, "network/remote_fs/page_size", PROPERTY_HINT_RANGE, "1,65536,1,or_greater"));
		ps->set_custom_property_info("network/remote_fs/page_read_ahead", PropertyInfo(Variant::INT, "network/remote_fs/page_read_ahead", PROPERTY_HINT_RANGE, "0,8,1,or_greater"));
	}
}

// With pages_lock held.
void FileAccessNetwork::_queue_page(int p_page) const {
	if (p_page >= pages.size()) {
		return;
	}
	const Page &page = pages[p_page];
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (!page.buffer.empty() || page.queued || !nc) {
		return;
	}

	FileAccessNetworkClient::BlockRequest br;
	br.id = id;
	br.offset = uint64_t(p_page) * uint64_t(page_size);
	br.size = page_size;
	nc->requests_lock->lock();
	nc->pending_reads.push_back(br);
	nc->requests_lock->unlock();

	const_cast<FileAccessNetwork *>(this)->pages.write_proxy[p_page].queued = true;
	nc->sem->post();
}

// By the worker, with connection_lock held.
void FileAccessNetwork::_respond(uint64_t p_len, Error p_status) {
	open_status = p_status;
	if (p_status != OK) {
		return;
	}
	// Positions are 32-bit, and the length alone must not size a page table
	// that could starve the game: a file longer, or of more pages, is not
	// opened.
	const uint64_t count = p_len / uint64_t(page_size) + (p_len % uint64_t(page_size) != 0 ? 1 : 0);
	if (p_len > UINT32_MAX || count > MAX_PAGES) {
		open_status = ERR_FILE_CANT_OPEN;
		refused_length = p_len;
		return;
	}
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (nc->pages_open + count > MAX_OPEN_PAGES) {
		open_status = ERR_FILE_CANT_OPEN;
		refused_length = p_len;
		refused_pages_open = nc->pages_open;
		return;
	}
	pages_lock->lock();
	Error err = pages.resize(int(count));
	pages_lock->unlock();
	if (err != OK) {
		open_status = ERR_OUT_OF_MEMORY;
		return;
	}
	nc->pages_open += count;
	total_size = uint32_t(p_len);
	opened = true;
}

// The two block checks as their reports name them.
static const char *const BLOCK_NOT_A_PAGE_TEXT = _ERR_CONDITION_TEXT(p_block.size() != page_size);
static const char *const BLOCK_NOT_THE_LAST_PAGE_TEXT = _ERR_CONDITION_TEXT(p_block.size() != total_size - page * page_size);

// By the worker, with connection_lock held.
void FileAccessNetwork::_set_block(uint64_t p_offset, const Vector<uint8_t> &p_block) {
	int page = int(p_offset / uint64_t(page_size));
	if (page < 0 || page >= pages.size() || p_offset % uint64_t(page_size) != 0) {
		// Late data for a file closed since, or nothing this file asked for.
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, page, pages.size(), "page", "pages.size()");
		return;
	}

	uint32_t expected = page < pages.size() - 1 ? uint32_t(page_size) : total_size - uint32_t(page) * uint32_t(page_size);
	pages_lock->lock();
	if (uint32_t(p_block.size()) != expected) {
		REPORT_ERROR(page < pages.size() - 1 ? BLOCK_NOT_A_PAGE_TEXT : BLOCK_NOT_THE_LAST_PAGE_TEXT);
		// Whoever waits for this page would wait for ever: let it fail, and
		// a later read ask again.
		pages.write_proxy[page].queued = false;
		if (waiting_page == page) {
			waiting_page = -1;
			page_ready_sem->post();
		}
		pages_lock->unlock();
		return;
	}
	Page &p = pages.write_proxy[page];
	p.buffer = p_block;
	p.queued = false;
	bool wake = waiting_page == page;
	if (wake) {
		waiting_page = -1;
	}
	pages_lock->unlock();

	if (wake) {
		page_ready_sem->post();
	}
}

// By the worker, with connection_lock held.
void FileAccessNetwork::_block_failed(uint64_t p_offset, const String &p_report) {
	const uint64_t page = p_offset / uint64_t(page_size);
	bool waited = false;
	pages_lock->lock();
	if (page < uint64_t(pages.size())) {
		pages.write_proxy[int(page)].queued = false;
		if (waiting_page == int(page)) {
			waiting_page = -1;
			waited = true;
		}
	}
	pages_lock->unlock();
	if (waited) {
		// Told before the reader wakes to its failure.
		if (!p_report.empty()) {
			REPORT_ERROR(p_report);
		}
		page_ready_sem->post();
	}
}

bool FileAccessNetwork::_request_and_wait(int p_code, const String &p_path) {
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->lock_mutex();
	if (nc->lost) {
		nc->unlock_mutex();
		return false;
	}
	nc->put_32(id);
	nc->accesses[id] = this;
	nc->put_32(p_code);
	CharString cs = p_path.utf8();
	nc->put_32(cs.length());
	nc->_write((const uint8_t *)cs.get_data(), cs.length());
	nc->_await(id, p_code, 0);
	awaiting_reply = true;
	bool failed = nc->io_failed;
	if (failed) {
		// Wakes this caller too: it waits for a reply.
		nc->_connection_lost("the request could not be sent");
	}
	nc->unlock_mutex();
	if (!failed) {
		nc->sem->post();
	}
	reply_sem->wait();
	return !nc->lost;
}

Error FileAccessNetwork::_open(const String &p_path, int p_mode_flags) {
	FAIL_IF_V(p_mode_flags != READ, ERR_UNAVAILABLE);
	FAIL_NULL_V(FileAccessNetworkClient::singleton, ERR_UNCONFIGURED);
	if (opened) {
		close();
	}

	position = 0;
	eof_seen = false;
	read_error = OK;
	last_page = -1;
	last_page_data = nullptr;
	open_status = ERR_FILE_CANT_OPEN;
	refused_length = 0;
	refused_pages_open = 0;
	refused_status = 0;

	if (!_request_and_wait(COMMAND_OPEN_FILE, p_path)) {
		return ERR_FILE_CANT_OPEN;
	}
	if (refused_status != 0) {
		REPORT_ERROR("Remote file system: the host answered the open of '" + p_path + "' with status " + itos(refused_status) + ", which is no error code; it is not opened (ERR_FILE_CANT_OPEN).");
	}
	if (refused_length > UINT32_MAX) {
		REPORT_ERROR("Remote file system: the host says '" + p_path + "' is " + String::num_uint64(refused_length) + " bytes long, more than the " + String::num_uint64(UINT32_MAX) + " a remote file may have; it is not opened.");
	} else if (refused_pages_open) {
		REPORT_ERROR("Remote file system: the host says '" + p_path + "' is " + String::num_uint64(refused_length) + " bytes long, which at " + itos(page_size) + " bytes a page (\"network/remote_fs/page_size\") would take the files open past the " + String::num_uint64(MAX_OPEN_PAGES) + " pages they may have together (they hold " + String::num_uint64(refused_pages_open) + "); it is not opened.");
	} else if (refused_length) {
		REPORT_ERROR("Remote file system: the host says '" + p_path + "' is " + String::num_uint64(refused_length) + " bytes long, which at " + itos(page_size) + " bytes a page (\"network/remote_fs/page_size\") is more than the " + String::num_uint64(MAX_PAGES) + " pages a remote file may have; it is not opened.");
	}
	return open_status;
}

void FileAccessNetwork::close() {
	if (!opened) {
		return;
	}
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (!nc) {
		// The client went first (shutdown): there is no host to tell.
		pages.clear();
		opened = false;
		return;
	}
	nc->lock_mutex();
	if (!nc->lost) {
		nc->put_32(id);
		nc->put_32(COMMAND_CLOSE);
		if (nc->io_failed) {
			nc->_connection_lost("the request could not be sent");
		}
	}
	pages_lock->lock();
	nc->pages_open -= uint64_t(pages.size());
	pages.clear();
	pages_lock->unlock();
	opened = false;
	last_page = -1;
	last_page_data = nullptr;
	nc->unlock_mutex();
}

bool FileAccessNetwork::is_open() const {
	return opened;
}

void FileAccessNetwork::seek(uint64_t p_position) {
	FAIL_IF(!opened);
	eof_seen = p_position > total_size;
	position = p_position > total_size ? total_size : p_position;
}

void FileAccessNetwork::seek_end(int64_t p_position) {
	FAIL_IF(!opened);
	seek(uint64_t(total_size + p_position));
}

uint64_t FileAccessNetwork::get_position() const {
	FAIL_IF_V(!opened, 0);
	return position;
}

uint64_t FileAccessNetwork::get_len() const {
	FAIL_IF_V(!opened, 0);
	return total_size;
}

bool FileAccessNetwork::eof_reached() const {
	FAIL_IF_V(!opened, false);
	return eof_seen;
}

uint8_t FileAccessNetwork::get_8() {
	uint8_t v = 0;
	get_buffer(&v, 1);
	return v;
}

int FileAccessNetwork::get_buffer(uint8_t *p_dst, int p_length) {
	FAIL_IF_V(!opened, 0);
	if (p_length <= 0) {
		return 0;
	}
	if (uint64_t(position) + uint64_t(p_length) > total_size) {
		eof_seen = true;
	}
	if (uint64_t(position) + uint64_t(p_length) >= total_size) {
		p_length = int(total_size - position);
	}

	// Null once the client is gone (shutdown): pages already here still read.
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	// Pages asked for at once, the needed one included: at least that one.
	const int ahead = read_ahead > 0 ? read_ahead : 1;
	for (int i = 0; i < p_length; i++) {
		int page = int(position / uint32_t(page_size));
		if (page != last_page) {
			pages_lock->lock();
			if (page >= pages.size()) {
				// Only an open reply sizes the pages, and only to the length
				// read with them: never while a read is under way.
				pages_lock->unlock();
				read_error = ERR_FILE_CANT_READ;
				eof_seen = true;
				FAIL_NOW_V(i);
			}
			if (pages[page].buffer.empty()) {
				if (!nc || nc->lost) {
					pages_lock->unlock();
					read_error = ERR_FILE_CANT_READ;
					eof_seen = true;
					return i;
				}
				waiting_page = page;
				for (int j = 0; j < ahead; j++) {
					_queue_page(page + j);
				}
				pages_lock->unlock();
				page_ready_sem->wait();

				pages_lock->lock();
				bool arrived = page < pages.size() && !pages[page].buffer.empty();
				pages_lock->unlock();
				if (!arrived) {
					// The host was lost or sent a wrong block for it.
					read_error = ERR_FILE_CANT_READ;
					eof_seen = true;
					return i;
				}
			} else {
				for (int j = 0; j < ahead; j++) {
					_queue_page(page + j);
				}
				pages_lock->unlock();
			}
			last_page = page;
			// Page bytes do not change until the file is closed.
			last_page_data = pages[page].buffer.ptr();
		}
		p_dst[i] = last_page_data[position - uint32_t(page) * uint32_t(page_size)];
		position++;
	}
	return p_length;
}

Error FileAccessNetwork::get_error() const {
	if (read_error != OK) {
		return read_error;
	}
	return position == total_size ? ERR_FILE_EOF : OK;
}

void FileAccessNetwork::flush() {
	FAIL_NOW();
}

void FileAccessNetwork::store_8(uint8_t p_dest) {
	FAIL_NOW();
}

bool FileAccessNetwork::file_exists(const String &p_path) {
	FAIL_NULL_V(FileAccessNetworkClient::singleton, false);
	query_result = 0;
	if (!_request_and_wait(COMMAND_FILE_EXISTS, p_path)) {
		return false;
	}
	return query_result != 0;
}

uint64_t FileAccessNetwork::_get_modified_time(const String &p_file) {
	FAIL_NULL_V(FileAccessNetworkClient::singleton, 0);
	query_result = 0;
	if (!_request_and_wait(COMMAND_GET_MODTIME, p_file)) {
		return 0;
	}
	return query_result;
}

FileAccessNetwork::FileAccessNetwork() {
	reply_sem = Semaphore::create();
	page_ready_sem = Semaphore::create();
	pages_lock = Mutex::create(true);

	page_size = GLOBAL_DEF("network/remote_fs/page_size", DEFAULT_PAGE_SIZE);
	read_ahead = GLOBAL_DEF("network/remote_fs/page_read_ahead", 4);
	// Pages divide positions: at least one byte each.
	if (page_size < 1) {
		page_size = 1;
	}

	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (nc) {
		nc->lock_mutex();
		id = nc->next_id++;
		nc->accesses[id] = this;
		if (page_size > nc->max_page_size) {
			nc->max_page_size = page_size;
		}
		nc->unlock_mutex();
	}
}

FileAccessNetwork::~FileAccessNetwork() {
	close();
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (nc) {
		nc->lock_mutex();
		nc->accesses.erase(id);
		nc->unlock_mutex();
	}
	memdelete(reply_sem);
	memdelete(page_ready_sem);
	memdelete(pages_lock);
}
