#pragma once

#include "core/error_macros.h"
#include "core/ustring.h"
#include "core/vector.h"

// Holds the reports made on this thread while it is held, instead of
// printing them, so that its owner can decide after the fact whether they
// are told: a receiver that tells a peer's refusals of one kind once holds
// what a refused packet reports, then tells it or only counts it.
//
// Holds nest: the newest one that holds takes every report. Its owner ends
// it around code whose reports are not its business (a game's handler run
// from inside), and holds again after; a hold made meanwhile ends before.
class ReportHold {
public:
	struct Report {
		const char *function = nullptr;
		const char *file = nullptr;
		int line = 0;
		String text;
		ErrorHandlerType type = ERR_HANDLER_ERROR;
	};

	// Reports one packet or step makes are a handful; past this many the
	// rest are dropped, so what a hold keeps stays small.
	static const int MAX_HELD = 32;

private:
	ReportHold *previous = nullptr;
	bool holding = false;
	Vector<Report> reports;

public:
	// Takes the report when a hold holds on this thread (for the engine's
	// report printer only).
	static bool _take(const char *p_function, const char *p_file, int p_line, const char *p_text, ErrorHandlerType p_type);

	void hold();
	void end();
	bool is_empty() const { return reports.empty(); }
	int get_count() const { return reports.size(); }
	const Report &get_first() const { return reports[0]; }
	// Reports what it holds, as first made, and forgets it; it must not
	// hold then.
	void tell();
	void forget() { reports.clear(); }
	// Shortens each held text past p_max characters to that many, with its
	// whole length: what a report quotes from outside may be huge.
	void cut_texts(int p_max);

	ReportHold() { hold(); }
	~ReportHold() { end(); }
	ReportHold(const ReportHold &) = delete;
	ReportHold &operator=(const ReportHold &) = delete;
};
