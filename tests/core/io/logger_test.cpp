/*
 * Checks the text that loggers produce and the files that a rotating log leaves behind. The first
 * tests swap in loggers that override only `logv`, so the real formatting code runs and its output
 * lands in a vector of text and error-flag pairs. The later ones share a fixture with a temporary
 * user folder and a fixed clock; they simulate program starts one after another, then compare
 * folder listings and file contents. Backup names come from the clock, so the order of starts and
 * the second each one runs in decide every expected name.
 */
#include "core/io/logger.h"

#include "core/os/memory.h"
#include "core/print_string.h"

#include "support/file_test_util.h"
#include "support/small_disk.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tandu_test;

namespace {

// One captured `logv` call: the formatted text and whether it was sent as error output. The
// equality operator lets a whole run of calls be compared as one vector, so order and count are
// checked too.
struct Line {
	std::string text;
	bool err;
	bool operator==(const Line &p_other) const { return text == p_other.text && err == p_other.err; }
};

// Text beyond 4095 characters is cut, as `vsnprintf` keeps the last byte for the NUL. The call
// uses up `p_list`, so a caller must not read the same list again afterwards.
std::string format(const char *p_format, va_list p_list) {
	char buf[4096];
	vsnprintf(buf, sizeof(buf), p_format, p_list);
	return buf;
}

// Records what reaches it instead of writing it anywhere.
class RecordingLogger : public Logger {
public:
	// Borrowed, not owned: the vector has to outlive the logger. This lets a test keep its records
	// outside a logger that something else deletes.
	std::vector<Line> *lines;
	// Set to true by the destructor when a test wants to observe the deletion; null means nobody
	// is watching.
	bool *deleted = nullptr;
	explicit RecordingLogger(std::vector<Line> *p_lines)
	    : lines(p_lines) {}
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		lines->push_back({ format(p_format, p_list), p_err });
	}
	~RecordingLogger() override {
		if (deleted) {
			*deleted = true;
		}
	}
};

// Keeps the terminal logger's own `log_error`, with its colour codes, and replaces just the final
// output step.
class RecordingTerminalLogger : public UnixTerminalLogger {
public:
	std::vector<Line> lines;
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		lines.push_back({ format(p_format, p_list), p_err });
	}
};

// Sets the two output switches for one scope.
struct OutputSwitches {
	// Hold the values found on entry. The initializer list reads the globals before the
	// constructor body overwrites them, so the destructor can put the earlier state back, even
	// when a test leaves the scope early.
	bool line, error;
	OutputSwitches(bool p_line, bool p_error)
	    : line(_print_line_enabled), error(_print_error_enabled) {
		_print_line_enabled = p_line;
		_print_error_enabled = p_error;
	}
	~OutputSwitches() {
		_print_line_enabled = line;
		_print_error_enabled = error;
	}
};

TEST(Logger, PlainErrorForm) {
	std::vector<Line> lines;
	RecordingLogger logger(&lines);
	// With an empty or null reason the code text fills the headline as well as the location line.
	// With a reason, as in the next call, the headline reads "why" and the code appears on the
	// location line alone.
	logger.log_error("load", "core/a.cpp", 12, "Condition ' x ' is true.", "", Logger::ERR_ERROR);
	logger.log_error("load", "core/a.cpp", 13, "code", "why", Logger::ERR_WARNING);
	logger.log_error("f", "s.gd", 1, "c", nullptr, Logger::ERR_SCRIPT);
	logger.log_error("f", "s.shader", 2, "c", nullptr, Logger::ERR_SHADER);
	EXPECT_EQ(lines, (std::vector<Line>{
	                     { "**ERROR**: Condition ' x ' is true.\n", true },
	                     { "   At: core/a.cpp:12:load() - Condition ' x ' is true.\n", true },
	                     { "**WARNING**: why\n", true },
	                     { "   At: core/a.cpp:13:load() - code\n", true },
	                     { "**SCRIPT ERROR**: c\n", true },
	                     { "   At: s.gd:1:f() - c\n", true },
	                     { "**SHADER ERROR**: c\n", true },
	                     { "   At: s.shader:2:f() - c\n", true },
	                 }));

	// The value 7 lies outside the enum. The plain form reports that and still logs the message
	// under the ERROR heading, so it isn't lost.
	lines.clear();
	EXPECT_REPORT(logger.log_error("f", "x.cpp", 3, "c", "", (Logger::ErrorType)7), "Unknown error type");
	EXPECT_EQ(lines, (std::vector<Line>{ { "**ERROR**: c\n", true }, { "   At: x.cpp:3:f() - c\n", true } }));
}

TEST(Logger, TerminalErrorForm) {
	RecordingTerminalLogger logger;
	logger.log_error("fn", "a.cpp", 5, "code", "", Logger::ERR_ERROR);
	logger.log_error("fn", "a.cpp", 6, "code", "why", Logger::ERR_WARNING);
	logger.log_error("fn", "a.cpp", 7, "code", "", Logger::ERR_SCRIPT);
	logger.log_error("fn", "a.cpp", 8, "code", "", Logger::ERR_SHADER);
	// Unlike the plain form, the terminal form takes an unknown type silently and prints it in the
	// red of an ordinary error.
	EXPECT_NO_REPORT(logger.log_error("fn", "a.cpp", 9, "code", "", (Logger::ErrorType)7));
	// The headline ends with bold still switched on; the leading 0 in the next line's colour code
	// resets it, so the two lines belong together in this order. The location line omits the code
	// text, so for the warning "code" appears nowhere.
	EXPECT_EQ(logger.lines, (std::vector<Line>{
	                            { "\033[1;31mERROR: fn: \033[0m\033[1mcode\n", true },
	                            { "\033[0;31m   At: a.cpp:5.\033[0m\n", true },
	                            { "\033[1;33mWARNING: fn: \033[0m\033[1mwhy\n", true },
	                            { "\033[0;33m   At: a.cpp:6.\033[0m\n", true },
	                            { "\033[1;35mSCRIPT ERROR: fn: \033[0m\033[1mcode\n", true },
	                            { "\033[0;35m   At: a.cpp:7.\033[0m\n", true },
	                            { "\033[1;36mSHADER ERROR: fn: \033[0m\033[1mcode\n", true },
	                            { "\033[0;36m   At: a.cpp:8.\033[0m\n", true },
	                            { "\033[1;31mERROR: fn: \033[0m\033[1mcode\n", true },
	                            { "\033[0;31m   At: a.cpp:9.\033[0m\n", true },
	                        }));
}

TEST(Logger, SwitchesSilenceEachKind) {
	std::vector<Line> lines;
	RecordingLogger logger(&lines);
	{
		// The switches are independent: the first scope loses "text 1" but keeps "err 2", the
		// second keeps "text 3" and drops both kinds of error call.
		OutputSwitches quiet(false, true);
		logger.logf("text %d", 1);
		logger.logf_error("err %d", 2);
	}
	{
		OutputSwitches no_errors(true, false);
		logger.logf("text %d", 3);
		logger.logf_error("err %d", 4);
		logger.log_error("f", "x", 1, "c", "", Logger::ERR_ERROR);
	}
	EXPECT_EQ(lines, (std::vector<Line>{ { "err 2", true }, { "text 3", false } }));
}

TEST(Logger, CompositeForwardsInOrderAndOwnsItsLoggers) {
	std::vector<Line> first_lines, second_lines;
	bool first_deleted = false, second_deleted = false;
	// Allocated with `memnew` because the composite deletes the loggers it holds; stack objects
	// would be destroyed twice.
	RecordingLogger *first = memnew(RecordingLogger(&first_lines));
	RecordingLogger *second = memnew(RecordingLogger(&second_lines));
	first->deleted = &first_deleted;
	second->deleted = &second_deleted;

	// One logger enters through the constructor and the other through `add_logger`, so both routes
	// are checked for forwarding and for ownership.
	Vector<Logger *> loggers;
	loggers.push_back(first);
	CompositeLogger *composite = memnew(CompositeLogger(loggers));
	composite->add_logger(second);
	// Formatting uses up an argument list, so the second logger gets "a b 7" right only if it
	// receives a list of its own rather than the one the first has read.
	composite->logf("a %s %d", "b", 7);
	composite->log_error("f", "x.cpp", 2, "c", "r", Logger::ERR_WARNING);
	{
		OutputSwitches no_errors(true, false);
		composite->logf_error("hidden");
	}
	std::vector<Line> expected = { { "a b 7", false }, { "**WARNING**: r\n", true }, { "   At: x.cpp:2:f() - c\n", true } };
	EXPECT_EQ(first_lines, expected);
	EXPECT_EQ(second_lines, expected);

	memdelete(composite);
	EXPECT_TRUE(first_deleted);
	EXPECT_TRUE(second_deleted);
}

// Log files under a temporary user://, with the clock standing still.
class RotatedFileLoggerTest : public ::testing::Test {
protected:
	// Must stay declared before `user`: members are built in declaration order and `user` needs
	// this path. Destruction runs the other way, so the user folder is switched back before the
	// directory object goes.
	TempDir dir;
	UserDataDirScope user{ dir.path() };
	// 2024-05-01 13:05:09 UTC; the names below use local time, so the test
	// runs in UTC.
	int64_t now = 1714568709;

	// `tzset` has to follow the change of `TZ` for the C library's local time to take it up.
	void SetUp() override {
		setenv("TZ", "UTC", 1);
		tzset();
		TestOS::get_test_singleton()->set_fixed_now(now);
	}
	// The clock and the time zone belong to the whole process, so they are undone here for the
	// tests that run afterwards.
	void TearDown() override {
		TestOS::get_test_singleton()->set_fixed_now(0);
		unsetenv("TZ");
		tzset();
	}

	// One program start with file logging on: writes one line and ends.
	void start(const String &p_path, int p_max_files, const char *p_line = "run") {
		// The logger lives until the end of this function, so its file is closed before the next
		// start or any check by the caller. The clock moves on by one second each time: without
		// other changes, start number i, counted from 0, runs at 13:05:09 plus i seconds.
		RotatedFileLogger logger(p_path, p_max_files);
		logger.logf("%s\n", p_line);
		now += 1;
		TestOS::get_test_singleton()->set_fixed_now(now);
	}
};

TEST_F(RotatedFileLoggerTest, FirstStartMakesTheDirectoryAndNoBackup) {
	start("user://logs/log.txt", 10, "first");
	EXPECT_EQ(folder_names(dir.file("logs")), std::vector<std::string>{ "log.txt" });
	EXPECT_EQ(read_file(dir.file("logs/log.txt")), "first\n");
}

TEST_F(RotatedFileLoggerTest, KeepsTheNewestBackups) {
	// Twelve starts make eleven backups, stamped 10 to 20. The limit of 10 includes the live log,
	// which leaves room for nine, so stamps 10 and 11 are pruned.
	for (int i = 0; i < 12; i++) {
		start("user://logs/log.txt", 10, std::to_string(i).c_str());
	}
	std::vector<std::string> names = folder_names(dir.file("logs"));
	std::vector<std::string> expected;
	// The backups of runs 2 to 10 remain, each named by the moment the
	// next run started.
	for (int second = 12; second <= 20; second++) {
		expected.push_back("log-2024-05-01-13-05-" + std::to_string(second) + ".txt");
	}
	// Comes last because '-' sorts before '.', which puts every "log-..." name ahead of "log.txt".
	expected.push_back("log.txt");
	EXPECT_EQ(names, expected);
	EXPECT_EQ(read_file(dir.file("logs/log.txt")), "11\n");
	EXPECT_EQ(read_file(dir.file("logs/log-2024-05-01-13-05-20.txt")), "10\n");
}

// Starts within one second each keep their backup under a count after the
// stamp (the second start copied over the first one's backup), and pruning
// takes them oldest first: by the moment, then by the count.
TEST_F(RotatedFileLoggerTest, StartsWithinOneSecondKeepEachBackup) {
	// The limit of 3 shows that pruning does not go by plain name order. By name, "10-1.txt" and
	// "10-2.txt" sort before "10.txt", so the unnumbered backup would outlive them although it is
	// the oldest. By stamp and count, the two left are "10-2" and "11".
	struct Case {
		int max_files;
		std::vector<std::string> names;
		const char *newest_backup;
	} cases[] = {
		{ 10, { "log-2024-05-01-13-05-10-1.txt", "log-2024-05-01-13-05-10-2.txt", "log-2024-05-01-13-05-10.txt", "log-2024-05-01-13-05-11.txt", "log.txt" }, "3\n" },
		{ 3, { "log-2024-05-01-13-05-10-2.txt", "log-2024-05-01-13-05-11.txt", "log.txt" }, "3\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.max_files);
		// Gives each limit an empty user folder in place of the fixture's, so backups from one
		// case can't count towards the next.
		TempDir fresh;
		UserDataDirScope scope(fresh.path());
		// Starts at 13:05:09, three at 13:05:10 and one at 13:05:11: each
		// backup is named by the start that makes it.
		const int seconds[] = { 9, 10, 10, 10, 11 };
		for (int i = 0; i < 5; i++) {
			// Overrides the second that `start` added after the previous run, which is what lets
			// three starts share one moment.
			now = 1714568700 + seconds[i];
			TestOS::get_test_singleton()->set_fixed_now(now);
			start("user://log.txt", c.max_files, std::to_string(i).c_str());
		}
		EXPECT_EQ(folder_names(fresh.path()), c.names);
		// Under the limit of 3 the first two of these files have been pruned, so their contents
		// can be read only in the larger case.
		if (c.max_files == 10) {
			EXPECT_EQ(read_file(fresh.file("log-2024-05-01-13-05-10.txt")), "0\n");
			EXPECT_EQ(read_file(fresh.file("log-2024-05-01-13-05-10-1.txt")), "1\n");
			EXPECT_EQ(read_file(fresh.file("log-2024-05-01-13-05-10-2.txt")), "2\n");
		}
		EXPECT_EQ(read_file(fresh.file("log-2024-05-01-13-05-11.txt")), c.newest_backup);
		EXPECT_EQ(read_file(fresh.file("log.txt")), "4\n");
	}
}

// The last run's log becomes its backup on a disk too full to hold a copy
// of it; the new run's log starts afresh.
TEST_F(RotatedFileLoggerTest, AFullDiskKeepsTheLastRunsLogAsItsBackup) {
	tandu_test::SmallDisk disk(64 * 1024);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	std::string folder = disk.file("");
	folder.pop_back();
	UserDataDirScope scope(folder);
	const std::string last_run(40000, 'l');
	start("user://log.txt", 10, last_run.c_str());
	// The old log takes 40001 bytes and at most 8192 stay free, so a second copy can't fit. The
	// backup can hold the full text only if the existing file itself is moved to the new name.
	ASSERT_TRUE(disk.fill_leaving(8 * 1024));
	start("user://log.txt", 10, "new");
	EXPECT_EQ(disk.names(), (std::vector<std::string>{ "filler", "log-2024-05-01-13-05-10.txt", "log.txt" }));
	EXPECT_EQ(read_file(disk.file("log-2024-05-01-13-05-10.txt")), last_run + "\n");
	EXPECT_EQ(read_file(disk.file("log.txt")), "new\n");
}

// The limit counts the live log, so 1 leaves no room for a backup, and zero and negative limits
// act the same. The second start replaces the earlier text: the file holds "b" alone.
TEST_F(RotatedFileLoggerTest, OneFileMeansNoBackups) {
	const int counts[] = { 1, 0, -3 };
	for (int count : counts) {
		TempDir fresh;
		UserDataDirScope scope(fresh.path());
		start("user://log.txt", count, "a");
		start("user://log.txt", count, "b");
		EXPECT_EQ(folder_names(fresh.path()), std::vector<std::string>{ "log.txt" }) << count;
		EXPECT_EQ(read_file(fresh.file("log.txt")), "b\n");
	}
}

TEST_F(RotatedFileLoggerTest, OnlyOwnBackupsArePruned) {
	// Files that merely share the base name are not backups of this log.
	dir.write("logbook.txt", "mine");
	dir.write("log-notes.txt", "mine too");
	dir.write("log-2024-05-01-13-05.txt", "short stamp");
	dir.write("log-2020-01-01-00-00-00.md", "other extension");
	// This one carries a full stamp and the right extension, so it counts as a backup even though
	// no start here made it, and it is pruned as the oldest.
	dir.write("log-2020-01-01-00-00-00.txt", "an old backup");
	// Four starts make backups stamped 10, 11 and 12; a limit of 2 leaves the live log and the
	// last of them.
	for (int i = 0; i < 4; i++) {
		start("user://log.txt", 2);
	}
	EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{
	                                    "log-2020-01-01-00-00-00.md",
	                                    "log-2024-05-01-13-05-12.txt",
	                                    "log-2024-05-01-13-05.txt",
	                                    "log-notes.txt",
	                                    "log.txt",
	                                    "logbook.txt",
	                                }));
}

// Without an extension the stamp simply ends the name, and "journal.txt" counts as a different
// file. Three starts make backups stamped 10 and 11, of which the limit of 2 keeps the later.
TEST_F(RotatedFileLoggerTest, PathWithoutExtension) {
	dir.write("journal.txt", "not a backup of journal");
	for (int i = 0; i < 3; i++) {
		start("user://journal", 2);
	}
	EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{ "journal", "journal-2024-05-01-13-05-11", "journal.txt" }));
}

TEST_F(RotatedFileLoggerTest, MessagesReachTheFileWhole) {
	{
		// The inner scope closes the log before the final read. The read inside it happens while
		// the file is still open, so it sees the long text only because the error call flushes
		// what was written earlier too.
		RotatedFileLogger logger("user://log.txt", 1);
		std::string long_text(600, 'L');
		logger.logf("%s", long_text.c_str());
		logger.logf("%s", "");
		logger.logf_error("E%d\n", 1);
		// Error output is flushed at once.
		EXPECT_EQ(read_file(dir.file("log.txt")), long_text + "E1\n");
		logger.log_error("fn", "f.cpp", 3, "code", "why", Logger::ERR_ERROR);
	}
	EXPECT_EQ(read_file(dir.file("log.txt")), std::string(600, 'L') + "E1\n**ERROR**: why\n   At: f.cpp:3:fn() - code\n");
}

TEST_F(RotatedFileLoggerTest, SwitchesApplyToTheFile) {
	{
		RotatedFileLogger logger("user://log.txt", 1);
		// Declared after the logger, so the switches are off for all three calls and return to
		// their old values before the log closes.
		OutputSwitches off(false, false);
		logger.logf("text\n");
		logger.logf_error("error\n");
		logger.log_error("fn", "f.cpp", 3, "code", "", Logger::ERR_ERROR);
	}
	EXPECT_EQ(read_file(dir.file("log.txt")), "");
}

// A plain file sits where the folder would have to be, so the log can't be opened. Both calls must
// then return without a crash and leave that file's contents as they were.
TEST_F(RotatedFileLoggerTest, UnopenableLogWritesNothing) {
	dir.write("blocker", "a file where the log directory should be");
	RotatedFileLogger logger("user://blocker/log.txt", 3);
	logger.logf("lost\n");
	logger.logf_error("lost\n");
	EXPECT_EQ(read_file(dir.file("blocker")), "a file where the log directory should be");
}

} // namespace
