#include "core/os/os.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/print_string.h"
#include "core/ustring.h"

#include <cstdio>
#include <cstring>

OS *OS::singleton = nullptr;

OS *OS::get_singleton() {
	return singleton;
}

OS::OS() {
	singleton = this;
}

OS::~OS() {
	clear_last_error();
	if (singleton == this) {
		singleton = nullptr;
	}
}

void OS::vprint(const char *p_format, va_list p_list, bool p_err) {
	if (p_err ? !_print_error_enabled : !_print_line_enabled) {
		return;
	}
	vfprintf(p_err ? stderr : stdout, p_format, p_list);
}

void OS::print(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	vprint(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	vprint(p_format, argp, true);
	va_end(argp);
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type) {
	if (!_print_error_enabled) {
		return;
	}
	const char *details = (p_rationale && p_rationale[0]) ? p_rationale : p_code;
	// Colour codes are always written: red errors, yellow warnings, magenta
	// script errors, cyan shader errors.
	switch (p_type) {
		case Logger::ERR_WARNING:
			printerr("\E[1;33mWARNING: %s: \E[0m\E[1m%s\n", p_function, details);
			printerr("\E[0;33m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case Logger::ERR_SCRIPT:
			printerr("\E[1;35mSCRIPT ERROR: %s: \E[0m\E[1m%s\n", p_function, details);
			printerr("\E[0;35m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case Logger::ERR_SHADER:
			printerr("\E[1;36mSHADER ERROR: %s: \E[0m\E[1m%s\n", p_function, details);
			printerr("\E[0;36m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case Logger::ERR_ERROR:
		default:
			printerr("\E[1;31mERROR: %s: \E[0m\E[1m%s\n", p_function, details);
			printerr("\E[0;31m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
	}
}

bool OS::is_stdout_verbose() const {
	return _verbose_stdout;
}

void OS::set_stdout_verbose(bool p_verbose) {
	_verbose_stdout = p_verbose;
}

void OS::set_last_error(const char *p_error) {
	_global_lock();
	if (!p_error) {
		p_error = "Unknown Error";
	}
	if (last_error) {
		Memory::free_static(last_error);
	}
	size_t len = strlen(p_error);
	last_error = (char *)Memory::alloc_static(len + 1);
	if (last_error) {
		memcpy(last_error, p_error, len + 1);
	}
	_global_unlock();
}

const char *OS::get_last_error() const {
	_global_lock();
	const char *error = last_error ? last_error : "";
	_global_unlock();
	return error;
}

void OS::clear_last_error() {
	_global_lock();
	if (last_error) {
		Memory::free_static(last_error);
		last_error = nullptr;
	}
	_global_unlock();
}

String OS::get_user_data_dir() const {
	return ".";
}
