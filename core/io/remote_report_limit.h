#pragma once

#include "core/ustring.h"
#include "core/vector.h"

#include <cstdint>

class ReportHold;

// Bounds how fast remote senders can grow this side's log, however many of
// them there are and however fast they send. What a sender's data makes the
// engine report is sorted into kinds by the place of its (first) report. A
// sender's first report of a kind is told in full, with its own texts; later
// ones are only counted, and one line an interval tells the counts of every
// kind. The first report of a kind new in the interval is told even once
// the budget below is spent, from room kept for new kinds, so a kind no
// flood sent is seen during one. A sender the owner forgets (one that left) is told in full again,
// and so is a kind quiet for a whole interval.
//
// What is told in full is budgeted per interval: past MAX_TOLD_PER_INTERVAL
// lines every report is counted, whoever sends it, so new senders or new
// addresses buy nothing more, and new kinds only NEW_KIND_ROOM lines. One
// owner's log grows by at most MAX_TOLD_PER_INTERVAL + NEW_KIND_ROOM + 2
// lines per INTERVAL_MSEC from what remote senders send, whatever they
// send: those told in full, the counts at the interval's end, and the
// counts its owner asked for on closing.
//
// Each receiver of network data (the multiplayer API, a network peer) owns
// one and uses it on the thread that polls it: no locks. The owner's poll
// calls tell_due_counts, so the counts of a flood that stopped are told
// within an interval; closing calls tell_counts, and what is still counted
// when the owner goes is told then.
class RemoteReportLimit {
public:
	// A flood shows as one line of counts this often.
	static const uint64_t INTERVAL_MSEC = 10000;
	// Lines told in full per interval: room for what a game meets at once
	// while its code is wrong (a packet holds up to 32), few enough that a
	// flood adds at most 6 * (64 + 16 + 2) = 492 lines a minute.
	static const int MAX_TOLD_PER_INTERVAL = 64;
	// Lines past those that only the first report of a kind new in the
	// interval may take: the places that report remote data are a few
	// dozen, and a flood sends a few of them.
	static const int NEW_KIND_ROOM = 16;
	// Kinds followed at once; far more than the places that report a
	// sender's data. Reports of kinds past it are counted together.
	static const int MAX_KINDS = 64;
	// Senders whose first report of a kind was told, remembered at once;
	// past it the one told longest ago is forgotten.
	static const int MAX_TOLD_SENDERS = 256;
	// Kinds a line of counts names (most counted first); the rest are summed,
	// so that the line stays a few hundred characters.
	static const int MAX_NAMED_KINDS = 4;
	// Characters of a kind's first text that a line of counts quotes.
	static const int MAX_QUOTED = 160;

	// One report that data from p_sender (a peer id; 0 when none is known)
	// made at the place given: told, or counted.
	void report(const char *p_function, const char *p_file, int p_line, const char *p_text, int p_sender);
	// What one packet made this side report, held (and no longer holding):
	// told as made, or counted as one, by the place of its first report.
	void report_held(ReportHold &p_reports, int p_sender);
	// The sender left: its next reports are those of a new one.
	void forget_sender(int p_sender);
	// Tells the counts of an interval that is over. One clock read when
	// none is: for every poll.
	void tell_due_counts();
	// Tells the counts so far, if any, once an interval; later ones are
	// told at the interval's end.
	void tell_counts();

	// Reports counted and not yet told.
	int64_t get_counted() const;

	RemoteReportLimit() = default;
	// Tells what is still counted.
	~RemoteReportLimit();
	RemoteReportLimit(const RemoteReportLimit &) = delete;
	RemoteReportLimit &operator=(const RemoteReportLimit &) = delete;

private:
	struct Kind {
		const char *file = nullptr;
		int line = 0;
		// The first report's text, cut to MAX_QUOTED.
		String text;
		// Since the counts were last told.
		int64_t counted = 0;
		int last_sender = 0;
		uint64_t last_msec = 0;
		// Whether a report of it was told since it came (a kind quiet for an
		// interval is forgotten, and comes anew).
		bool told = false;
	};
	// A sender whose first report of the kind at file:line was told.
	struct ToldSender {
		const char *file = nullptr;
		int line = 0;
		int sender = 0;
	};

	Vector<Kind> kinds;
	Vector<ToldSender> told_senders;
	// Reports of kinds past MAX_KINDS, since the counts were last told.
	int64_t others_counted = 0;
	uint64_t interval_start_msec = 0;
	// When the counts were last told.
	uint64_t counts_since_msec = 0;
	bool started = false;
	int told_lines = 0;
	// Of the interval's lines, those told from the room for new kinds.
	int new_kind_lines = 0;
	// Whether tell_counts told the counts before this interval's end.
	bool counts_told_early = false;

	// The clock, ending the interval when it is over.
	uint64_t _now();
	// The kind at the place, added when new (its text still empty); -1 when
	// MAX_KINDS are followed already.
	int _kind_at(const char *p_file, int p_line, uint64_t p_now);
	// Whether p_lines of the sender's report of the kind are told, taking
	// them from the interval's budget; counts the report otherwise.
	bool _tells(Kind &r_kind, int p_sender, int p_lines);
	void _tell_counts(uint64_t p_now);
};
