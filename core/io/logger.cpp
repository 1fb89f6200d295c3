#include "core/io/logger.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/map.h"

#include <cstdio>

// Messages up to this length are formatted on the stack; longer ones get a
// heap buffer of their own size.
static const int LOG_STACK_BUFFER = 512;

bool Logger::should_log(bool p_err) {
	return (!p_err || _print_error_enabled) && (p_err || _print_line_enabled);
}

void Logger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	const char *err_type = "**ERROR**";
	switch (p_type) {
		case ERR_ERROR:
			err_type = "**ERROR**";
			break;
		case ERR_WARNING:
			err_type = "**WARNING**";
			break;
		case ERR_SCRIPT:
			err_type = "**SCRIPT ERROR**";
			break;
		case ERR_SHADER:
			err_type = "**SHADER ERROR**";
			break;
		default:
			REPORT_ERROR("Unknown error type");
			break;
	}

	const char *err_details = (p_rationale && *p_rationale) ? p_rationale : p_code;

	logf_error("%s: %s\n", err_type, err_details);
	logf_error("   At: %s:%i:%s() - %s\n", p_file, p_line, p_function, p_code);
}

void Logger::logf(const char *p_format, ...) {
	if (!should_log(false)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, false);
	va_end(argp);
}

void Logger::logf_error(const char *p_format, ...) {
	if (!should_log(true)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, true);
	va_end(argp);
}

void StdLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	vfprintf(p_err ? stderr : stdout, p_format, p_list);
}

void UnixTerminalLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	const char *err_details = (p_rationale && p_rationale[0]) ? p_rationale : p_code;

	// The bold attribute stays on up to the line feed; the second line's
	// first code resets it.
	switch (p_type) {
		case ERR_WARNING:
			logf_error("\E[1;33mWARNING: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;33m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case ERR_SCRIPT:
			logf_error("\E[1;35mSCRIPT ERROR: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;35m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case ERR_SHADER:
			logf_error("\E[1;36mSHADER ERROR: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;36m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case ERR_ERROR:
		default:
			logf_error("\E[1;31mERROR: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;31m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
	}
}

void RotatedFileLogger::close_file() {
	if (file) {
		memdelete(file);
		file = nullptr;
	}
}

// The order key of p_name when it is one of this log's own backups, else
// the empty string. A backup is the base name, "-", the zero-padded date and
// time (year-month-day-hour-minute-second) and the log's extension; a later
// start within the same second adds "-" and a count before the extension.
// Anything else that merely shares the base name is not ours. The key sorts
// by the moment, then by the count (none first).
static String _backup_order_key(const String &p_name, const String &p_basename, const String &p_ext) {
	String suffix_ext = p_ext == "" ? String() : "." + p_ext;
	if (!p_name.begins_with(p_basename + "-") || (suffix_ext != "" && !p_name.ends_with(suffix_ext))) {
		return String();
	}
	String stamp = p_name.substr(p_basename.length() + 1, p_name.length() - p_basename.length() - 1 - suffix_ext.length());
	// At least four digits of year, then five two-digit fields, then maybe
	// the count.
	Vector<String> fields = stamp.split("-");
	if (fields.size() < 6 || fields.size() > 7 || fields[0].length() < 4) {
		return String();
	}
	for (int i = 0; i < fields.size(); i++) {
		if ((i > 0 && i < 6 && fields[i].length() != 2) || fields[i].length() == 0 || fields[i].length() > 9) {
			return String();
		}
		for (int j = 0; j < fields[i].length(); j++) {
			if (fields[i][j] < '0' || fields[i][j] > '9') {
				return String();
			}
		}
	}
	String key;
	for (int i = 0; i < 6; i++) {
		key += fields[i].lpad(9, "0");
	}
	return key + (fields.size() == 7 ? fields[6] : String("0")).lpad(9, "0");
}

void RotatedFileLogger::clear_old_backups() {
	int max_backups = max_files - 1; // The current log is one of the files.

	String basename = base_path.get_file().get_basename();
	String extension = base_path.get_extension();

	DirAccess *da = DirAccess::open(base_path.get_base_dir());
	if (!da) {
		return;
	}

	da->list_dir_begin();
	String f = da->get_next();
	Map<String, String> backups; // By order key, oldest first.
	while (f != String()) {
		if (!da->current_is_dir() && f != base_path.get_file() && f.get_extension() == extension) {
			const String key = _backup_order_key(f, basename, extension);
			if (key != String()) {
				backups.insert(key, f);
			}
		}
		f = da->get_next();
	}
	da->list_dir_end();

	if (backups.size() > max_backups) {
		int to_delete = backups.size() - max_backups;
		for (Map<String, String>::Element *E = backups.front(); E && to_delete > 0; E = E->next(), --to_delete) {
			da->remove(E->get());
		}
	}

	memdelete(da);
}

void RotatedFileLogger::rotate_file() {
	close_file();

	if (FileAccess::exists(base_path)) {
		if (max_files > 1) {
			char timestamp[100];
			OS::Date date = OS::get_singleton()->get_date();
			OS::Time time = OS::get_singleton()->get_time();
			snprintf(timestamp, sizeof(timestamp), "-%04d-%02d-%02d-%02d-%02d-%02d", date.year, date.month, date.day, time.hour, time.min, time.sec);

			// A start within the same second as the last one must not copy
			// over that one's backup: it takes the next free count.
			const String ext = base_path.get_extension() != String() ? "." + base_path.get_extension() : String();
			String backup_name = base_path.get_basename() + timestamp + ext;
			for (int count = 1; FileAccess::exists(backup_name) && count <= MAX_BACKUPS_IN_A_SECOND; count++) {
				backup_name = base_path.get_basename() + timestamp + "-" + itos(count) + ext;
			}

			// Moved, not copied: a move needs no room on the disk, so a full
			// disk cannot leave the log started afresh over the last run's
			// with its backup cut short or missing. A log that cannot be
			// moved is copied, as before.
			DirAccess *da = DirAccess::open(base_path.get_base_dir());
			if (da) {
				if (da->rename(base_path, backup_name) != OK) {
					da->copy(base_path, backup_name);
				}
				memdelete(da);
			}
			clear_old_backups();
		}
	} else {
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_USERDATA);
		if (da) {
			da->make_dir_recursive(base_path.get_base_dir());
			memdelete(da);
		}
	}

	file = FileAccess::open(base_path, FileAccess::WRITE);
}

RotatedFileLogger::RotatedFileLogger(const String &p_base_path, int p_max_files)
    : base_path(p_base_path.simplify_path()),
      max_files(p_max_files > 0 ? p_max_files : 1) {
	rotate_file();
}

void RotatedFileLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err) || !file) {
		return;
	}

	char buf[LOG_STACK_BUFFER];
	va_list list_copy;
	va_copy(list_copy, p_list);
	int len = vsnprintf(buf, LOG_STACK_BUFFER, p_format, p_list);
	if (len < 0) {
		va_end(list_copy);
		return; // A broken format writes nothing.
	}
	if (len >= LOG_STACK_BUFFER) {
		char *buf_alloc = (char *)Memory::alloc_static(len + 1);
		if (buf_alloc) {
			vsnprintf(buf_alloc, len + 1, p_format, list_copy);
			file->store_buffer((const uint8_t *)buf_alloc, len);
			Memory::free_static(buf_alloc);
		}
	} else {
		file->store_buffer((const uint8_t *)buf, len);
	}
	va_end(list_copy);

	if (p_err) {
		file->flush();
	}
}

RotatedFileLogger::~RotatedFileLogger() {
	close_file();
}

CompositeLogger::CompositeLogger(Vector<Logger *> p_loggers)
    : loggers(p_loggers) {
}

void CompositeLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	for (int i = 0; i < loggers.size(); ++i) {
		va_list list_copy;
		va_copy(list_copy, p_list);
		loggers[i]->logv(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

void CompositeLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}
	for (int i = 0; i < loggers.size(); ++i) {
		loggers[i]->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}
}

void CompositeLogger::add_logger(Logger *p_logger) {
	loggers.push_back(p_logger);
}

CompositeLogger::~CompositeLogger() {
	for (int i = 0; i < loggers.size(); ++i) {
		memdelete(loggers[i]);
	}
}
