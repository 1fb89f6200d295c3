#pragma once

// Ordinary output: every printed line goes to the platform's print function
// and then, under the global lock, to every registered print handler.

class String;

typedef void (*PrintHandlerFunc)(void *p_user_data, const String &p_text, bool p_error);

// A node of the print handler list. The caller owns it and keeps it alive
// until it is removed again.
struct PrintHandlerList {
	PrintHandlerFunc function = nullptr;
	void *user_data = nullptr;
	PrintHandlerList *next = nullptr;
};

void add_print_handler(PrintHandlerList *p_handler);
void remove_print_handler(PrintHandlerList *p_handler);

// Cleared at start-up when standard output or error output is silenced; the
// loggers consult them too.
extern bool _print_line_enabled;
extern bool _print_error_enabled;

void print_line(String p_text);
void print_error(String p_text);
// Prints only when verbose output was asked for.
void print_verbose(String p_text);
