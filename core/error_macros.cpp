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

// A check written with nullptr would print "nullptr" where one written with
// NULL prints its expansion, "__null": reports give the one spelling. Only the
// check's own text changes (the condition, and the first word of the value
// returned), never a cause written after it.
static bool _err_is_word_char(CharType p_c) {
	return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z') || (p_c >= '0' && p_c <= '9') || p_c == '_';
}

static bool _err_is_null_word(const String &p_text, int p_at) {
	static const int word_length = 7;
	if (p_text.find("nullptr", p_at) != p_at) {
		return false;
	}
	const bool open_before = p_at == 0 || !_err_is_word_char(p_text[p_at - 1]);
	const bool open_after = p_at + word_length >= p_text.length() || !_err_is_word_char(p_text[p_at + word_length]);
	return open_before && open_after;
}

// Respells the null words in [p_from, p_to) and gives the span's new end.
static int _err_respell_span(String &r_text, int p_from, int p_to) {
	for (int at = r_text.find("nullptr", p_from); at >= 0 && at < p_to; at = r_text.find("nullptr", at + 1)) {
		if (_err_is_null_word(r_text, at)) {
			r_text = r_text.substr(0, at) + "__null" + r_text.substr(at + 7, r_text.length() - at - 7);
			p_to -= 1;
		}
	}
	return p_to;
}

static void _err_respell_returned(String &r_text, const char *p_lead, int p_at) {
	const int value = p_at + int(strlen(p_lead));
	if (r_text.find(p_lead, p_at) == p_at && _err_is_null_word(r_text, value)) {
		_err_respell_span(r_text, value, value + 1);
	}
}

static bool _err_respell_null(const char *p_error, CharString &r_respelled) {
	if (!strstr(p_error, "nullptr")) {
		return false;
	}
	String text = String::utf8(p_error);
	const int start = text.begins_with("FATAL: ") ? 7 : 0;
	const String condition_lead = "Condition ' ";
	const String condition_end = " ' is true.";
	if (text.find(condition_lead, start) == start) {
		const int from = start + condition_lead.length();
		const int to = text.find(condition_end, from);
		if (to < 0) {
			return false;
		}
		const int after = _err_respell_span(text, from, to) + condition_end.length();
		_err_respell_returned(text, " returned: ", after);
	} else {
		_err_respell_returned(text, "Method/Function Failed, returning: ", start);
	}
	r_respelled = text.utf8();
	return true;
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	CharString respelled;
	if (p_type != ERR_HANDLER_SCRIPT && _err_respell_null(p_error, respelled)) {
		p_error = respelled.get_data();
	}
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
