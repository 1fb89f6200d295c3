/*
 * Keeps reports back per thread by a chain of ReportHold objects: current_hold points at the
 * newest and previous leads to the one it displaced. The printer offers each report to _take,
 * which stores it there or declines; after end(), the owner may shorten, print or forget what was
 * kept.
 */
#include "core/report_hold.h"

// The newest hold that holds on this thread.
static thread_local ReportHold *current_hold = nullptr;

bool ReportHold::_take(const char *p_function, const char *p_file, int p_line, const char *p_text, ErrorHandlerType p_type) {
	ReportHold *h = current_hold;
	if (!h) {
		return false;
	}
	if (h->reports.size() < MAX_HELD) {
		Report r;
		r.function = p_function;
		r.file = p_file;
		r.line = p_line;
		r.text = String::utf8(p_text);
		r.type = p_type;
		h->reports.push_back(r);
	}
	// True also for a report dropped past MAX_HELD, so that it isn't printed either.
	return true;
}

void ReportHold::hold() {
	if (holding) {
		return;
	}
	previous = current_hold;
	current_hold = this;
	holding = true;
}

void ReportHold::end() {
	if (!holding) {
		return;
	}
	holding = false;
	// Holds end newest first (see the header), so this is the current one.
	if (current_hold == this) {
		current_hold = previous;
	}
	previous = nullptr;
}

void ReportHold::cut_texts(int p_max) {
	for (int i = 0; i < reports.size(); i++) {
		const String &text = reports[i].text;
		if (text.length() > p_max) {
			// With p_max 5, a text of 12 characters becomes its first 5 and "... (12 characters)".
			reports.write_proxy[i].text = text.substr(0, p_max) + "... (" + itos(text.length()) + " characters)";
		}
	}
}

void ReportHold::tell() {
	FAIL_IF(holding);
	const Vector<Report> told = reports;
	reports.clear();
	for (int i = 0; i < told.size(); i++) {
		const Report &r = told[i];
		_err_print_error(r.function, r.file, r.line, r.text, r.type);
	}
}
