#include "core/print_string.h"

#include "core/error_macros.h"
#include "core/os/os.h"
#include "core/ustring.h"

#include <cstdio>
#include <mutex>

bool _print_line_enabled = true;
bool _print_error_enabled = true;

static PrintHandlerList *print_handler_list = nullptr;
// Guards the handler list, apart from the global lock: text is printed from
// under other locks (the name table's among them) that are themselves taken
// under the global lock, so taking the global lock here could close a
// cycle. Recursive, since a handler may print in turn.
static std::recursive_mutex print_handler_mutex;

void add_print_handler(PrintHandlerList *p_handler) {
	print_handler_mutex.lock();
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
	print_handler_mutex.unlock();
}

void remove_print_handler(PrintHandlerList *p_handler) {
	print_handler_mutex.lock();

	PrintHandlerList *prev = nullptr;
	PrintHandlerList *l = print_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				print_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}

	print_handler_mutex.unlock();
	FAIL_IF(l == NULL);
}

void print_line(String p_text) {
	if (!_print_line_enabled) {
		return;
	}

	// Without an OS object (start-up, shut-down) the text still goes out.
	if (OS::get_singleton()) {
		OS::get_singleton()->print("%s\n", p_text.utf8().get_data());
	} else {
		printf("%s\n", p_text.utf8().get_data());
	}

	print_handler_mutex.lock();
	for (PrintHandlerList *l = print_handler_list; l; l = l->next) {
		l->function(l->user_data, p_text, false);
	}
	print_handler_mutex.unlock();
}

void print_error(String p_text) {
	if (!_print_error_enabled) {
		return;
	}

	if (OS::get_singleton()) {
		OS::get_singleton()->printerr("%s\n", p_text.utf8().get_data());
	} else {
		fprintf(stderr, "%s\n", p_text.utf8().get_data());
	}

	print_handler_mutex.lock();
	for (PrintHandlerList *l = print_handler_list; l; l = l->next) {
		l->function(l->user_data, p_text, true);
	}
	print_handler_mutex.unlock();
}

void print_verbose(String p_text) {
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		print_line(p_text);
	}
}
