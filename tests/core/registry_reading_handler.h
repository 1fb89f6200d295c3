#pragma once

// A report handler that reads the class registry while it is installed,
// counting the reports made while a given class can be found there: a report
// made with the registry locked fails that read (and, under the thread
// checker, closes a lock-order cycle with the report's own lock).

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/string_name.h"

class RegistryReadingHandler {
	ErrorHandlerList handler;
	StringName probe;

	static void on_report(void *p_self, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		RegistryReadingHandler *self = static_cast<RegistryReadingHandler *>(p_self);
		if (ClassDB::class_exists(self->probe)) {
			self->seen++;
		}
	}

public:
	int seen = 0;

	explicit RegistryReadingHandler(const char *p_probe) :
			probe(p_probe) {
		handler.function = &RegistryReadingHandler::on_report;
		handler.user_data = this;
		add_error_handler(&handler);
	}
	~RegistryReadingHandler() {
		remove_error_handler(&handler);
	}
};
