#include "core/print_string.h"

#include "core/error_macros.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/ustring.h"

#include <cstdio>

bool _print_line_enabled = true;
bool _print_error_enabled = true;

static PrintHandlerList *print_handler_list = nullptr;

void add_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
	_global_unlock();
}

void remove_print_handler(PrintHandlerList *p_handler) {
	_global_lock();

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

	_global_unlock();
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

	_global_lock();
	for (PrintHandlerList *l = print_handler_list; l; l = l->next) {
		l->function(l->user_data, p_text, false);
	}
	_global_unlock();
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

	_global_lock();
	for (PrintHandlerList *l = print_handler_list; l; l = l->next) {
		l->function(l->user_data, p_text, true);
	}
	_global_unlock();
}

void print_verbose(String p_text) {
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		print_line(p_text);
	}
}
