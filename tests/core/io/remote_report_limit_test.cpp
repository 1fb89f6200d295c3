#include "core/io/remote_report_limit.h"

#include "core/report_hold.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

class LimitClockOS : public TestOS {
public:
	uint64_t now_usec = 5000000;
	uint64_t get_ticks_usec() const override { return now_usec; }
};

const char *const PLACES[] = { "a.cpp", "b.cpp", "c.cpp" };
const std::string COUNTS_HEAD = "Counted and did not tell ";

// What a run told: lines in full, lines of counts, and the reports the
// counts stand for.
struct Told {
	int full = 0;
	int count_lines = 0;
	int64_t counted = 0;
};

Told sort_told(const ReportCapture &p_capture) {
	Told t;
	for (const std::string &m : p_capture.messages()) {
		if (m.compare(0, COUNTS_HEAD.size(), COUNTS_HEAD) == 0) {
			t.count_lines++;
			t.counted += std::stoll(m.substr(COUNTS_HEAD.size()));
		} else {
			t.full++;
		}
	}
	return t;
}

// One step of a flood: reports made at step i of n (each report's place,
// sender and lines), with the owner's poll between steps.
struct Flood {
	const char *name;
	int steps;
	// Reports a step makes, as (place, line, sender, lines held).
	std::function<void(int, RemoteReportLimit &)> step;
	// Reports in all (a held packet counting once).
	int64_t reports;
	// Lines each report tells when told in full.
	int lines_per_report;
};

void report_at(RemoteReportLimit &r_limit, int p_place, int p_line, int p_sender) {
	r_limit.report("flood", PLACES[p_place % 3], p_line, "Condition ' bad ' is true. Continuing..:", p_sender);
}

void report_held_lines(RemoteReportLimit &r_limit, int p_lines, int p_sender) {
	ReportHold hold;
	for (int i = 0; i < p_lines; i++) {
		REPORT_ERROR("held " + itos(i));
	}
	hold.end();
	r_limit.report_held(hold, p_sender);
}

// Floods of every shape spread over a minute grow the log by at most the
// bound (MAX_TOLD_PER_INTERVAL + 2 lines an interval: under 1,000 lines a
// minute), and every report is either told or counted.
TEST(RemoteReportLimit, EveryFloodStaysWithinItsLinesAMinute) {
	const Flood floods[] = {
		{ "one sender, one kind, 300,000 times", 300000, [](int i, RemoteReportLimit &l) { report_at(l, 0, 10, 7); }, 300000, 1 },
		{ "30,000 senders, one kind", 30000, [](int i, RemoteReportLimit &l) { report_at(l, 0, 10, 100 + i); }, 30000, 1 },
		{ "30,000 senders that leave, five kinds", 30000, [](int i, RemoteReportLimit &l) {
			 for (int k = 0; k < 5; k++) {
				 report_at(l, k, 20 + k, 100 + i);
			 }
			 l.forget_sender(100 + i);
		 },
				150000, 1 },
		{ "1,000 places", 100000, [](int i, RemoteReportLimit &l) { report_at(l, i, i % 1000, 3); }, 100000, 1 },
		{ "packets of 32 held lines from new senders", 20000, [](int i, RemoteReportLimit &l) { report_held_lines(l, ReportHold::MAX_HELD, 100 + i); }, 20000, ReportHold::MAX_HELD },
		{ "packets of 3 held lines from new senders", 20000, [](int i, RemoteReportLimit &l) { report_held_lines(l, 3, 100 + i); }, 20000, 3 },
		{ "an owner closed after every report", 20000, [](int i, RemoteReportLimit &l) {
			 report_at(l, 1, 30, 100 + i);
			 l.forget_sender(100 + i);
			 l.tell_counts();
		 },
				20000, 1 },
	};
	for (const Flood &f : floods) {
		SCOPED_TRACE(f.name);
		ScopedOS<LimitClockOS> clock;
		RemoteReportLimit limit;
		ReportCapture capture;
		const uint64_t minute_usec = 60ull * 1000 * 1000;
		for (int i = 0; i < f.steps; i++) {
			f.step(i, limit);
			limit.tell_due_counts();
			clock.os.now_usec += minute_usec / uint64_t(f.steps);
		}
		const int intervals = int(60 * 1000 / RemoteReportLimit::INTERVAL_MSEC) + 1;
		EXPECT_LE(int(capture.reports.size()), intervals * (RemoteReportLimit::MAX_TOLD_PER_INTERVAL + 2));
		EXPECT_LT(capture.reports.size(), 1000u);
		// The last counts come with the next interval.
		clock.os.now_usec += RemoteReportLimit::INTERVAL_MSEC * 1000;
		limit.tell_due_counts();
		EXPECT_EQ(limit.get_counted(), 0);
		const Told t = sort_told(capture);
		EXPECT_GE(t.full, f.lines_per_report);
		EXPECT_EQ(t.full % f.lines_per_report, 0);
		EXPECT_EQ(t.counted + t.full / f.lines_per_report, f.reports);
	}
}

// The line of counts names the kinds counted most, with their first texts
// cut and the last sender, and sums the rest; a kind quiet for an interval
// is told in full again; a clock that went back ends the interval.
TEST(RemoteReportLimit, CountsNameTheKindsCountedMost) {
	ScopedOS<LimitClockOS> clock;
	RemoteReportLimit limit;
	const std::string long_text(300, 'x');
	{
		ReportCapture capture;
		for (int k = 0; k < 6; k++) {
			for (int i = 0; i <= 10 * k; i++) {
				limit.report("f", "k.cpp", k, (k == 5 ? long_text : "kind " + std::to_string(k)).c_str(), 40 + k);
			}
		}
		EXPECT_EQ(capture.messages(), std::vector<std::string>({ "kind 0", "kind 1", "kind 2", "kind 3", "kind 4", long_text }));
		EXPECT_EQ(limit.get_counted(), 150);
	}
	clock.os.now_usec += RemoteReportLimit::INTERVAL_MSEC * 1000;
	EXPECT_REPORT(limit.tell_due_counts(), "Counted and did not tell 150 reports of remote senders' data in the last 10 s: 50 like (" + long_text.substr(0, RemoteReportLimit::MAX_QUOTED) + "...), the last from peer 45; 40 like (kind 4), the last from peer 44; 30 like (kind 3), the last from peer 43; 20 like (kind 2), the last from peer 42; 10 of other kinds.");
	// Quiet since: told in full again.
	clock.os.now_usec += RemoteReportLimit::INTERVAL_MSEC * 1000;
	EXPECT_NO_REPORT(limit.tell_due_counts());
	EXPECT_REPORT(limit.report("f", "k.cpp", 1, "kind 1", 41), "kind 1");
	EXPECT_NO_REPORT(limit.report("f", "k.cpp", 1, "kind 1", 41));
	// Back in time: the interval ends at once.
	clock.os.now_usec -= 1000 * 1000;
	EXPECT_REPORT(limit.tell_due_counts(), "Counted and did not tell 1 reports of remote senders' data in the last 0 s: 1 like (kind 1), the last from peer 41.");
}

} // namespace

namespace {

// During a flood of one kind from thousands of senders, each new in turn,
// the first report of a kind new in the interval is still told in full,
// up to the room kept for new kinds, in every interval; a kind quiet for
// an interval is new again. The log stays within its bound.
TEST(RemoteReportLimit, AKindNoFloodSentIsToldDuringOne) {
	ScopedOS<LimitClockOS> clock;
	RemoteReportLimit limit;
	ReportCapture capture;
	const int intervals = 6;
	size_t lines = 0;
	for (int interval = 0; interval < intervals; interval++) {
		// The flood spends the interval's budget first.
		for (int i = 0; i < 5000; i++) {
			report_at(limit, 0, 10, 1000 + interval * 5000 + i);
		}
		lines += capture.reports.size();
		// Kinds of their own this interval, and one that came two
		// intervals ago and was quiet since.
		std::vector<int> rare = { 100 + interval * 3, 101 + interval * 3, 102 + interval * 3 };
		if (interval >= 2) {
			rare.push_back(100 + (interval - 2) * 3);
		}
		for (int line : rare) {
			capture.reports.clear();
			limit.report("rare", "rare.cpp", line, ("rare kind " + std::to_string(line)).c_str(), 5);
			EXPECT_EQ(capture.messages(), std::vector<std::string>({ "rare kind " + std::to_string(line) }));
			lines += capture.reports.size();
		}
		// Again from the same sender in the same interval: only counted.
		capture.reports.clear();
		limit.report("rare", "rare.cpp", rare[0], "again", 5);
		EXPECT_TRUE(capture.reports.empty());
		// Past the room for new kinds, a new kind is counted.
		for (int k = 0; k < RemoteReportLimit::NEW_KIND_ROOM; k++) {
			limit.report("rare", "many.cpp", 1000 + interval * 100 + k, "many", 6);
		}
		lines += capture.reports.size();
		capture.reports.clear();
		clock.os.now_usec += RemoteReportLimit::INTERVAL_MSEC * 1000;
		limit.tell_due_counts();
		lines += capture.reports.size();
		capture.reports.clear();
	}
	EXPECT_LE(lines, size_t(intervals * (RemoteReportLimit::MAX_TOLD_PER_INTERVAL + RemoteReportLimit::NEW_KIND_ROOM + 2)));
}

} // namespace
