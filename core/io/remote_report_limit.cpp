#include "core/io/remote_report_limit.h"

#include "core/os/os.h"
#include "core/report_hold.h"

static String _quoted(const String &p_text) {
	if (p_text.length() <= RemoteReportLimit::MAX_QUOTED) {
		return p_text;
	}
	return p_text.substr(0, RemoteReportLimit::MAX_QUOTED) + "...";
}

uint64_t RemoteReportLimit::_now() {
	const uint64_t now = OS::get_singleton()->get_ticks_msec();
	if (!started) {
		started = true;
		interval_start_msec = now;
		counts_since_msec = now;
		return now;
	}
	// Unsigned: a clock that went back ends the interval too.
	if (now - interval_start_msec < INTERVAL_MSEC) {
		return now;
	}
	_tell_counts(now);
	// Kinds quiet for the whole interval are forgotten with who was told.
	for (int i = kinds.size() - 1; i >= 0; i--) {
		const Kind &kind = kinds[i];
		if (now - kind.last_msec < INTERVAL_MSEC) {
			continue;
		}
		for (int j = told_senders.size() - 1; j >= 0; j--) {
			if (told_senders[j].file == kind.file && told_senders[j].line == kind.line) {
				told_senders.remove(j);
			}
		}
		kinds.remove(i);
	}
	told_lines = 0;
	new_kind_lines = 0;
	counts_told_early = false;
	interval_start_msec = now;
	return now;
}

int RemoteReportLimit::_kind_at(const char *p_file, int p_line, uint64_t p_now) {
	for (int i = 0; i < kinds.size(); i++) {
		if (kinds[i].file == p_file && kinds[i].line == p_line) {
			return i;
		}
	}
	if (kinds.size() >= MAX_KINDS) {
		return -1;
	}
	Kind kind;
	kind.file = p_file;
	kind.line = p_line;
	kind.last_msec = p_now;
	if (kinds.push_back(kind)) {
		return -1;
	}
	return kinds.size() - 1;
}

bool RemoteReportLimit::_tells(Kind &r_kind, int p_sender, int p_lines) {
	r_kind.last_sender = p_sender;
	bool told_before = false;
	for (int i = 0; i < told_senders.size() && !told_before; i++) {
		const ToldSender &t = told_senders[i];
		told_before = t.sender == p_sender && t.file == r_kind.file && t.line == r_kind.line;
	}
	// The first report of a kind new in the interval may use the room kept
	// for new kinds once the budget is spent: a flood of other kinds from
	// many senders hides no new one.
	const bool fits = told_lines + p_lines <= MAX_TOLD_PER_INTERVAL;
	const bool from_room = !fits && !r_kind.told && new_kind_lines + p_lines <= NEW_KIND_ROOM;
	if (told_before || (!fits && !from_room)) {
		r_kind.counted++;
		return false;
	}
	// The one told longest ago makes room: it may be told again, within
	// the budget like any other.
	if (told_senders.size() >= MAX_TOLD_SENDERS) {
		told_senders.remove(0);
	}
	ToldSender told;
	told.file = r_kind.file;
	told.line = r_kind.line;
	told.sender = p_sender;
	if (told_senders.push_back(told)) {
		r_kind.counted++;
		return false;
	}
	r_kind.told = true;
	if (from_room) {
		new_kind_lines += p_lines;
	} else {
		told_lines += p_lines;
	}
	return true;
}

void RemoteReportLimit::report(const char *p_function, const char *p_file, int p_line, const char *p_text, int p_sender) {
	const uint64_t now = _now();
	const int i = _kind_at(p_file, p_line, now);
	if (i < 0) {
		others_counted++;
		return;
	}
	Kind &kind = kinds.write_proxy[i];
	kind.last_msec = now;
	if (kind.text.empty()) {
		kind.text = _quoted(String::utf8(p_text));
	}
	if (_tells(kind, p_sender, 1)) {
		_err_print_error(p_function, p_file, p_line, p_text);
	}
}

void RemoteReportLimit::report_held(ReportHold &p_reports, int p_sender) {
	if (p_reports.is_empty()) {
		return;
	}
	const uint64_t now = _now();
	const ReportHold::Report &first = p_reports.get_first();
	const int i = _kind_at(first.file, first.line, now);
	if (i < 0) {
		others_counted++;
		p_reports.forget();
		return;
	}
	Kind &kind = kinds.write_proxy[i];
	kind.last_msec = now;
	if (kind.text.empty()) {
		kind.text = _quoted(first.text);
	}
	if (_tells(kind, p_sender, p_reports.get_count())) {
		p_reports.tell();
	} else {
		p_reports.forget();
	}
}

void RemoteReportLimit::forget_sender(int p_sender) {
	for (int i = told_senders.size() - 1; i >= 0; i--) {
		if (told_senders[i].sender == p_sender) {
			told_senders.remove(i);
		}
	}
}

void RemoteReportLimit::tell_due_counts() {
	_now();
}

void RemoteReportLimit::tell_counts() {
	if (get_counted() == 0) {
		return;
	}
	const uint64_t now = _now();
	// Once an interval: an owner closed and opened again and again (a
	// client a hostile server keeps dropping) tells no more than one that
	// stays; the rest wait for the interval's end.
	if (get_counted() > 0 && !counts_told_early) {
		counts_told_early = true;
		_tell_counts(now);
	}
}

RemoteReportLimit::~RemoteReportLimit() {
	// What was counted is not lost with its owner (unless the platform is
	// gone already, at the very end).
	if (get_counted() > 0 && OS::get_singleton()) {
		_tell_counts(OS::get_singleton()->get_ticks_msec());
	}
}

int64_t RemoteReportLimit::get_counted() const {
	int64_t total = others_counted;
	for (int i = 0; i < kinds.size(); i++) {
		total += kinds[i].counted;
	}
	return total;
}

void RemoteReportLimit::_tell_counts(uint64_t p_now) {
	const int64_t total = get_counted();
	if (total > 0) {
		const uint64_t elapsed = p_now >= counts_since_msec ? p_now - counts_since_msec : 0;
		const uint64_t seconds = (elapsed + 999) / 1000;
		String line = "Counted and did not tell " + itos(total) + " reports of remote senders' data in the last " + itos(int64_t(seconds)) + " s: ";
		int64_t named = 0;
		bool listed[MAX_KINDS] = {};
		for (int n = 0; n < MAX_NAMED_KINDS; n++) {
			int most = -1;
			for (int i = 0; i < kinds.size(); i++) {
				if (!listed[i] && kinds[i].counted > 0 && (most < 0 || kinds[i].counted > kinds[most].counted)) {
					most = i;
				}
			}
			if (most < 0) {
				break;
			}
			listed[most] = true;
			const Kind &kind = kinds[most];
			line += String(named > 0 ? "; " : "") + itos(kind.counted) + " like (" + kind.text + ")";
			if (kind.last_sender != 0) {
				line += ", the last from peer " + itos(kind.last_sender);
			}
			named += kind.counted;
		}
		if (total > named) {
			line += String(named > 0 ? "; " : "") + itos(total - named) + " of other kinds";
		}
		REPORT_ERROR(line + ".");
	}
	for (int i = 0; i < kinds.size(); i++) {
		kinds.write_proxy[i].counted = 0;
	}
	others_counted = 0;
	counts_since_msec = p_now;
}
