#include "core/error_macros.h"

#include "core/io/logger.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/report_hold.h"
#include "core/script_call_site.h"
#include "core/ustring.h"

#include <cinttypes>
#include <mutex>
#include <cstdio>
#include <cstring>

std::atomic<bool> _err_error_exists(false);

static ErrorHandlerList *error_handler_list = nullptr;
// Guards the handler list, apart from the global lock: reports come from
// under other locks (the class registry's among them) that are themselves
// taken under the global lock, so taking the global lock here could close a
// cycle. Recursive, since a handler may report in turn.
static std::recursive_mutex error_handler_mutex;

// Reports may come before the platform made its OS object or after it went
// (start-up, shut-down, tools and benchmarks without one): they then go to
// standard error through a plain logger, and carry no explanation.
static Logger &_err_fallback_logger() {
	static StdLogger logger;
	return logger;
}

void _err_set_last_error(const char *p_error) {
	if (OS::get_singleton()) {
		OS::get_singleton()->set_last_error(p_error);
	}
}

void _err_clear_last_error() {
	if (OS::get_singleton()) {
		OS::get_singleton()->clear_last_error();
	}
}

void add_error_handler(ErrorHandlerList *p_handler) {
	error_handler_mutex.lock();
	p_handler->next = error_handler_list;
	error_handler_list = p_handler;
	error_handler_mutex.unlock();
}

void remove_error_handler(ErrorHandlerList *p_handler) {
	error_handler_mutex.lock();

	ErrorHandlerList *prev = nullptr;
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				error_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}

	error_handler_mutex.unlock();
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	if (ReportHold::_take(p_function, p_file, p_line, p_error, p_type)) {
		_err_error_exists = false;
		return;
	}
	OS *os = OS::get_singleton();

	// Read once: the checks that pass on the way through the loggers clear
	// the flag.
	const bool explained = _err_error_exists && os;
	const char *rationale = explained ? os->get_last_error() : "";

	// A failed engine call made by a script names the script's line too,
	// after the engine's own text. The site is looked up only here, on the
	// way out, and the lookup's own reports are not sited again.
	static thread_local bool siting = false;
	CharString sited;
	if (p_type != ERR_HANDLER_SCRIPT && !siting) {
		siting = true;
		const String site = script_call_site();
		siting = false;
		const char *shown = (rationale && rationale[0]) ? rationale : p_error;
		if (!site.empty() && String::utf8(shown).find(site) < 0) {
			sited = (String::utf8(shown) + " (called from " + site + ")").utf8();
			if (shown == rationale) {
				rationale = sited.get_data();
			} else {
				p_error = sited.get_data();
			}
		}
	}

	// The printer runs outside the lock so that a logger may itself take it.
	if (os) {
		os->print_error(p_function, p_file, p_line, p_error, rationale, (Logger::ErrorType)p_type);
	} else {
		_err_fallback_logger().log_error(p_function, p_file, p_line, p_error, rationale, (Logger::ErrorType)p_type);
	}

	error_handler_mutex.lock();
	for (ErrorHandlerList *l = error_handler_list; l; l = l->next) {
		l->function(l->user_data, p_function, p_file, p_line, p_error, rationale, p_type);
	}
	error_handler_mutex.unlock();

	if (explained) {
		os->clear_last_error();
	}
	_err_error_exists = false;
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), p_type);
}

void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, bool p_fatal) {
	// The expressions are source text of any length: size the buffer to them.
	const char *format = "%sIndex %s=%" PRId64 " out of size (%s=%" PRId64 ")";
	const char *prefix = p_fatal ? "FATAL: " : "";
	int len = snprintf(nullptr, 0, format, prefix, p_index_str, p_index, p_size_str, p_size);
	if (len < 0) {
		_err_print_error(p_function, p_file, p_line, "Index out of size");
		return;
	}
	char stack_buf[256];
	char *buf = (size_t)len < sizeof(stack_buf) ? stack_buf : (char *)Memory::alloc_static((size_t)len + 1);
	if (!buf) {
		_err_print_error(p_function, p_file, p_line, "Index out of size");
		return;
	}
	snprintf(buf, (size_t)len + 1, format, prefix, p_index_str, p_index, p_size_str, p_size);
	_err_print_error(p_function, p_file, p_line, buf);
	if (buf != stack_buf) {
		Memory::free_static(buf);
	}
}
