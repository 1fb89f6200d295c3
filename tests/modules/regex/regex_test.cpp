#include "modules/regex/regex.h"
#include "modules/regex/regex_match.h"
#include "modules/regex/register_types.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"

#include "support/shell_command.h"
#include "support/string_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using tandu_test::str;
using tandu_test::u8;

namespace {

class RegExTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("RegEx")) {
			register_regex_types();
		}
	}

	static Ref<RegEx> compiled(const std::string &p_pattern) {
		Ref<RegEx> re;
		re.instance();
		EXPECT_EQ(re->compile(str(p_pattern)), OK) << p_pattern;
		return re;
	}
};

// What one search gives, in a form both the engine and the library's own test
// program can be read into: each group's start, end and text, or the error.
struct Outcome {
	bool matched = false;
	std::vector<int> starts;
	std::vector<int> ends;
	std::vector<std::string> texts;
	std::string error; // The library's message of a failed search.

	bool operator==(const Outcome &p_o) const {
		return matched == p_o.matched && starts == p_o.starts && ends == p_o.ends && texts == p_o.texts && error == p_o.error;
	}
};

std::ostream &operator<<(std::ostream &p_out, const Outcome &p_o) {
	if (!p_o.error.empty()) {
		return p_out << "error '" << p_o.error << "'";
	}
	if (!p_o.matched) {
		return p_out << "no match";
	}
	for (size_t i = 0; i < p_o.starts.size(); i++) {
		p_out << "[" << p_o.starts[i] << "," << p_o.ends[i] << " '" << p_o.texts[i] << "'] ";
	}
	return p_out;
}

struct SearchRow {
	std::string pattern;
	std::string subject;
	int offset;
	int end;
};

struct SubRow {
	std::string pattern;
	std::string subject;
	std::string replacement;
	bool all;
	int offset;
	int end;
};

// A delimiter the pattern does not use.
char delimiter_for(const std::string &p_pattern) {
	for (char c : std::string("/!%&'\"")) {
		if (p_pattern.find(c) == std::string::npos) {
			return c;
		}
	}
	ADD_FAILURE() << "no delimiter for " << p_pattern;
	return '/';
}

// A subject line character by character as \x{..}, so blanks at the ends and
// backslashes reach the library as they are.
std::string escaped(const std::string &p_text) {
	std::string out;
	char buffer[16];
	for (unsigned char c : p_text) {
		snprintf(buffer, sizeof(buffer), "\\x{%x}", c);
		out += buffer;
	}
	return out;
}

// The subject as the library sees it for a search with this end.
std::string cut(const std::string &p_subject, int p_end) {
	return (p_end >= 0 && p_end < int(p_subject.size())) ? p_subject.substr(0, p_end) : p_subject;
}

// Runs the library's test program over one input file; its standard output.
std::string run_pcre2test(const std::string &p_input) {
	tandu_test::TempDir dir;
	std::string path = dir.write("input.txt", p_input);
	std::string output;
	EXPECT_TRUE(tandu_test::run_command("pcre2test -32 -q " + path, &output)) << output;
	return output;
}

std::vector<std::string> lines_of(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

// The limits the engine searches under, given to the library's test program too.
std::string limits() {
	return "match_limit=" + std::to_string(RegEx::MATCH_LIMIT) + ",depth_limit=" + std::to_string(RegEx::DEPTH_LIMIT);
}

// The outcomes the library's test program reports for the rows, in order.
// Offsets come from the text after each group ("aftertext"): its end is the
// subject's length less that text's, its start the end less the group's text.
std::vector<Outcome> reference_searches(const std::vector<SearchRow> &p_rows) {
	std::string input;
	for (const SearchRow &row : p_rows) {
		char d = delimiter_for(row.pattern);
		input += d + row.pattern + d + "dupnames\n";
		// The engine hands a negative offset to the library as a huge one. The
		// test program takes no offset past its long's range (2^31 - 1 on
		// 32-bit hosts), and any offset past the subject fails alike.
		const long long offset = row.offset < 0 ? (long long)INT32_MAX : row.offset;
		input += escaped(cut(row.subject, row.end)) + "\\=offset=" + std::to_string(offset) + ",allaftertext,allcaptures," + limits() + "\n\n";
	}
	std::vector<std::string> lines = lines_of(run_pcre2test(input));
	std::vector<Outcome> outcomes;
	size_t l = 0;
	for (const SearchRow &row : p_rows) {
		// The echoed pattern and subject come first.
		while (l < lines.size() && lines[l].rfind(std::string(1, delimiter_for(row.pattern)), 0) != 0) {
			l++;
		}
		l += 2;
		Outcome outcome;
		int length = int(cut(row.subject, row.end).size());
		for (; l < lines.size() && !lines[l].empty(); l++) {
			const std::string &line = lines[l];
			if (line == "No match") {
				continue;
			}
			if (line.rfind("Failed: error ", 0) == 0) {
				outcome.error = line.substr(line.find(": ", 8) + 2);
				continue;
			}
			size_t mark = line.find_first_of(":+");
			if (mark == std::string::npos) {
				ADD_FAILURE() << line;
				continue;
			}
			int group = std::stoi(line.substr(0, mark));
			std::string text = line.size() > mark + 2 ? line.substr(mark + 2) : std::string();
			outcome.matched = true;
			if (int(outcome.starts.size()) <= group) {
				outcome.starts.resize(group + 1, -1);
				outcome.ends.resize(group + 1, -1);
				outcome.texts.resize(group + 1);
			}
			if (line[mark] == ':') {
				outcome.texts[group] = text == "<unset>" ? "" : text;
				outcome.starts[group] = text == "<unset>" ? -1 : 0;
			} else if (outcome.starts[group] != -1) {
				outcome.ends[group] = length - int(text.size());
				outcome.starts[group] = outcome.ends[group] - int(outcome.texts[group].size());
			}
		}
		outcomes.push_back(outcome);
	}
	return outcomes;
}

// The results the library's test program reports for the substitutions.
std::vector<Outcome> reference_subs(const std::vector<SubRow> &p_rows) {
	std::string input;
	for (const SubRow &row : p_rows) {
		char d = delimiter_for(row.pattern);
		input += d + row.pattern + d + "dupnames\n";
		input += escaped(cut(row.subject, row.end)) + "\\=offset=" + std::to_string(row.offset) + "," + limits() + ",substitute_overflow_length" + (row.all ? ",global" : "") + ",replace=" + row.replacement + "\n\n";
	}
	std::vector<std::string> lines = lines_of(run_pcre2test(input));
	std::vector<Outcome> outcomes;
	size_t l = 0;
	for (const SubRow &row : p_rows) {
		while (l < lines.size() && lines[l].rfind(std::string(1, delimiter_for(row.pattern)), 0) != 0) {
			l++;
		}
		l += 2;
		Outcome outcome;
		const std::string &line = l < lines.size() ? lines[l] : std::string();
		if (line.rfind("Failed: error ", 0) == 0) {
			// "Failed: error -49 at offset 2 in replacement: unknown substring"
			outcome.error = line.substr(line.rfind(": ") + 2);
		} else {
			size_t mark = line.find(": ");
			outcome.matched = true;
			outcome.texts.push_back(mark == std::string::npos ? std::string() : line.substr(mark + 2));
		}
		outcomes.push_back(outcome);
	}
	return outcomes;
}

// Runs the statement, keeping the message of the one report it makes.
template <class F>
std::string only_report(F p_call) {
	tandu_test::ReportCapture capture;
	p_call();
	std::vector<std::string> messages = capture.messages();
	EXPECT_LE(messages.size(), 1u);
	return messages.empty() ? std::string() : messages[0];
}

Outcome engine_search(const SearchRow &p_row) {
	Ref<RegEx> re;
	re.instance();
	EXPECT_EQ(re->compile(str(p_row.pattern)), OK) << p_row.pattern;
	Outcome outcome;
	Ref<RegExMatch> match;
	outcome.error = only_report([&] { match = re->search(str(p_row.subject), p_row.offset, p_row.end); });
	if (match.is_valid()) {
		outcome.matched = true;
		for (int g = 0; g <= match->get_group_count(); g++) {
			outcome.starts.push_back(match->get_start(g));
			outcome.ends.push_back(match->get_end(g));
			outcome.texts.push_back(u8(match->get_string(g)));
		}
	}
	return outcome;
}

Outcome engine_sub(const SubRow &p_row) {
	Ref<RegEx> re;
	re.instance();
	EXPECT_EQ(re->compile(str(p_row.pattern)), OK) << p_row.pattern;
	Outcome outcome;
	String result;
	outcome.error = only_report([&] { result = re->sub(str(p_row.subject), str(p_row.replacement), p_row.all, p_row.offset, p_row.end); });
	if (outcome.error.empty()) {
		outcome.matched = true;
		outcome.texts.push_back(u8(result));
	} else {
		EXPECT_EQ(result, String());
	}
	return outcome;
}

// Searches agree with the library's own test program, offsets, ends, unset
// groups, duplicate names and errors included.
TEST_F(RegExTest, SearchesAgreeWithTheLibrarysTestProgram) {
	const std::vector<SearchRow> rows = {
		{ "o", "hello world", 0, -1 },
		{ "o", "hello world", 5, -1 },
		{ "c", "abc", 0, 2 }, // the end hides 'c'
		{ "c", "abc", 0, 10 },
		{ "c", "abc", 0, -7 },
		{ "(a)(b)?(c)", "xacx", 0, -1 }, // a group that did not take part
		{ "(?<n>a)|(?<n>b)", "b", 0, -1 },
		{ "(?<n>a)|(?<n>b)", "a", 0, -1 },
		{ "", "abc", 2, -1 }, // the empty match at the offset
		{ "x*", "axxb", 1, -1 },
		{ "\\d+(?:\\.(\\d+))?", "pi is 3.14159", 0, -1 },
		{ "^\\s*(\\w+)\\s*=\\s*(.*?)\\s*$", "  key = some value  ", 0, -1 },
		{ "(?i)WORLD", "hello world", 0, -1 },
		{ "a", "aaa", 4, -1 }, // an offset past the end
		{ "a", "aaa", -1, -1 }, // a negative offset is a huge one
		{ "", "abcd", 3, 2 }, // an offset past the end the search is given
		{ "", "abc", 3, -1 }, // the empty match at the end
		{ "(a+)+$", "aaaaaaaaaaaaaaaaaaaaaaaaaaab", 0, -1 }, // the match limit
		{ "b", "aaa", 0, -1 },
		// Seven groups and the whole match, then one more, then a group that
		// did not take part past the first eight.
		{ "(a)(b)(c)(d)(e)(f)(g)", "xabcdefgx", 0, -1 },
		{ "(a)(b)(c)(d)(e)(f)(g)(h)", "xabcdefghx", 0, -1 },
		{ "(a)(b)(c)(d)(e)(f)(g)(h)(i)?(j)", "xabcdefghjx", 0, -1 },
	};
	std::vector<Outcome> expected = reference_searches(rows);
	ASSERT_EQ(expected.size(), rows.size());
	for (size_t i = 0; i < rows.size(); i++) {
		// An offset past the end finds nothing, without the library's
		// report of a bad offset.
		if (rows[i].offset < 0 || rows[i].offset > int(cut(rows[i].subject, rows[i].end).size())) {
			EXPECT_EQ(expected[i].error, "bad offset value") << rows[i].pattern << " from " << rows[i].offset;
			expected[i] = Outcome();
		}
		EXPECT_EQ(engine_search(rows[i]), expected[i]) << "/" << rows[i].pattern << "/ over '" << rows[i].subject << "' from " << rows[i].offset << " to " << rows[i].end;
	}
}

TEST_F(RegExTest, SubstitutionsAgreeWithTheLibrarysTestProgram) {
	const std::vector<SubRow> rows = {
		{ "o", "hello world", "X", false, 0, -1 },
		{ "o", "hello world", "X", true, 0, -1 },
		{ "a", "aaaaa", "X", true, 3, -1 },
		{ "a", "aaaaa", "X", true, 3, 4 }, // the cut end is not part of the result
		{ "(a)", "a", "${9}", false, 0, -1 }, // a group that does not exist
		{ "(a)|(b)", "a", "<$2>", false, 0, -1 }, // a group that did not take part
		{ "a", "aaaa", "bbbbbbbbbb", true, 0, -1 }, // longer than the first buffer
		{ "(\\w+)@(\\w+)", "mail me at ann@example now", "$2 at $1", true, 0, -1 },
		{ "z", "no match here", "Q", true, 0, -1 },
		{ "z", "abc", "Q", true, 5, -1 }, // an offset past the end
		{ "a", "aaaa", "Q", true, 3, 2 }, // an offset past the end the substitution is given
	};
	std::vector<Outcome> expected = reference_subs(rows);
	ASSERT_EQ(expected.size(), rows.size());
	for (size_t i = 0; i < rows.size(); i++) {
		// An offset past the end substitutes nothing and gives an empty
		// string, without the library's report of a bad offset.
		if (rows[i].offset > int(cut(rows[i].subject, rows[i].end).size())) {
			EXPECT_EQ(expected[i].error, "bad offset value") << rows[i].pattern << " from " << rows[i].offset;
			expected[i] = Outcome();
			expected[i].matched = true;
			expected[i].texts = { "" };
		}
		EXPECT_EQ(engine_sub(rows[i]), expected[i]) << "/" << rows[i].pattern << "/ over '" << rows[i].subject << "' with '" << rows[i].replacement << "'";
	}
}

TEST_F(RegExTest, CompileErrorsGiveTheLibrarysOffsetAndMessage) {
	const std::vector<std::string> patterns = { "(abc", "a)", "[z-a]", "(?<n>a)(?<n", "*a", "a{2,1}" };
	std::string input;
	for (const std::string &p : patterns) {
		char d = delimiter_for(p);
		input += d + p + d + "dupnames\n\n";
	}
	std::vector<std::string> expected;
	for (const std::string &line : lines_of(run_pcre2test(input))) {
		// "Failed: error 114 at offset 4: missing closing parenthesis"
		size_t at = line.find(" at offset ");
		if (line.rfind("Failed: error ", 0) == 0 && at != std::string::npos) {
			std::string rest = line.substr(at + 11);
			expected.push_back(rest);
		}
	}
	ASSERT_EQ(expected.size(), patterns.size());
	for (size_t i = 0; i < patterns.size(); i++) {
		Ref<RegEx> re;
		re.instance();
		Error err = OK;
		EXPECT_REPORT(err = re->compile(str(patterns[i])), expected[i]);
		EXPECT_EQ(err, FAILED);
		EXPECT_FALSE(re->is_valid());
		EXPECT_EQ(u8(re->get_pattern()), patterns[i]);
	}
	Ref<RegEx> re;
	re.instance();
	EXPECT_REPORT(re->compile("(abc"), "4: missing closing parenthesis");
}

TEST_F(RegExTest, SearchAllWalksMatchesAndStopsAfterAnEmptyOne) {
	struct Row {
		std::string pattern;
		std::string subject;
		int offset;
		std::vector<int> ends;
	};
	const Row rows[] = {
		{ "a", "aaa", 0, { 1, 2, 3 } },
		{ "x*", "axxb", 0, { 0 } }, // the empty match at 0 ends the walk
		{ "x*", "axxb", 1, { 3 } }, // the empty match at 3 sits where the last one ended
		{ "\\d+", "a1b22c333", 0, { 2, 5, 9 } },
		{ "\\d+", "a1b22c333", 3, { 5, 9 } },
		{ "q", "abc", 0, {} },
	};
	for (const Row &row : rows) {
		Array all = compiled(row.pattern)->search_all(str(row.subject), row.offset);
		std::vector<int> ends;
		for (int i = 0; i < all.size(); i++) {
			Ref<RegExMatch> m = all[i];
			ends.push_back(m->get_end());
		}
		EXPECT_EQ(ends, row.ends) << row.pattern << " over " << row.subject;
	}
}

TEST_F(RegExTest, NamedGroupsPickTheFirstThatTookPart) {
	Ref<RegEx> re = compiled("(?<n>a)|(?<n>b)|(?<other>c)");
	Array names = re->get_names();
	ASSERT_EQ(names.size(), 2);
	EXPECT_EQ(String(names[0]), "n");
	EXPECT_EQ(String(names[1]), "other");
	EXPECT_EQ(re->get_group_count(), 3);

	Ref<RegExMatch> b = re->search("b");
	ASSERT_TRUE(b.is_valid());
	Dictionary by_name = b->get_names();
	EXPECT_EQ(by_name.size(), 1);
	EXPECT_EQ(int(by_name["n"]), 2);
	EXPECT_EQ(b->get_string("n"), "b");
	// A name of the pattern whose group did not take part reads empty, quietly.
	EXPECT_NO_REPORT(EXPECT_EQ(b->get_string("other"), ""));
	EXPECT_NO_REPORT(EXPECT_EQ(b->get_start("other"), -1));

	Ref<RegExMatch> a = re->search("a");
	ASSERT_TRUE(a.is_valid());
	EXPECT_EQ(int(a->get_names()["n"]), 1);
	EXPECT_EQ(a->get_string("n"), "a");
	Array strings = a->get_strings();
	ASSERT_EQ(strings.size(), 4);
	EXPECT_EQ(String(strings[0]), "a");
	EXPECT_EQ(String(strings[2]), "");

	// A name past the eighth group reads its own range.
	Ref<RegExMatch> late = compiled("(a)(b)(c)(d)(e)(f)(g)(h)(?<late>i)")->search("abcdefghi");
	ASSERT_TRUE(late.is_valid());
	EXPECT_EQ(late->get_string("late"), "i");
	EXPECT_EQ(late->get_start("late"), 8);
	EXPECT_EQ(int(late->get_names()["late"]), 9);
}

// What one search needs is kept for the next: a pattern with more groups
// must not search with what was kept for one with fewer, a match of a
// pattern with fewer groups has only its own (however many the kept data
// holds), what was kept outlives the expression that made it, and searches
// from several threads at once each get their own.
TEST_F(RegExTest, RecompiledAndSharedExpressionsSearchWithTheirOwnMatchData) {
	Ref<RegEx> re = compiled("(a)");
	ASSERT_TRUE(re->search("a").is_valid());
	ASSERT_EQ(re->compile("(a)(b)(c)(d)(e)"), OK);
	Ref<RegExMatch> m = re->search("abcde");
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_group_count(), 5);
	EXPECT_EQ(m->get_string(5), "e");
	EXPECT_EQ(re->sub("xabcdex", "[$5$1]"), "x[ea]x");

	re.unref();
	Ref<RegExMatch> fewer = compiled("(b)")->search("abc");
	ASSERT_TRUE(fewer.is_valid());
	EXPECT_EQ(fewer->get_group_count(), 1);
	EXPECT_EQ(fewer->get_strings().size(), 2);
	EXPECT_EQ(fewer->get_string(1), "b");
	re = compiled("(a)(b)(c)(d)(e)");

	const int THREADS = 4;
	const int SEARCHES = 500;
	std::vector<int> right(THREADS, 0);
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			const String subject = "  abcde" + itos(t);
			for (int i = 0; i < SEARCHES; i++) {
				Ref<RegExMatch> found = re->search(subject);
				right[t] += found.is_valid() && found->get_start(1) == 2 && found->get_end(5) == 7;
			}
		});
	}
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}
	EXPECT_EQ(right, std::vector<int>(THREADS, SEARCHES));
}

// What a match answers, read back whole: the subject, each group's range and
// text by number, and each name's text, start and end.
struct MatchReading {
	std::string subject;
	std::vector<int> starts;
	std::vector<int> ends;
	std::vector<std::string> texts;
	std::vector<std::string> by_name;

	bool operator==(const MatchReading &p_o) const {
		return subject == p_o.subject && starts == p_o.starts && ends == p_o.ends && texts == p_o.texts && by_name == p_o.by_name;
	}
};

std::ostream &operator<<(std::ostream &p_out, const MatchReading &p_r) {
	p_out << "'" << p_r.subject << "'";
	for (size_t i = 0; i < p_r.starts.size(); i++) {
		p_out << " [" << p_r.starts[i] << "," << p_r.ends[i] << " '" << p_r.texts[i] << "']";
	}
	for (const std::string &n : p_r.by_name) {
		p_out << " " << n;
	}
	return p_out;
}

MatchReading read_match(const Ref<RegExMatch> &p_match, const std::vector<std::string> &p_names) {
	MatchReading reading;
	if (p_match.is_null()) {
		return reading;
	}
	reading.subject = u8(p_match->get_subject());
	Array strings = p_match->get_strings();
	for (int g = 0; g <= p_match->get_group_count(); g++) {
		reading.starts.push_back(p_match->get_start(g));
		reading.ends.push_back(p_match->get_end(g));
		reading.texts.push_back(u8(p_match->get_string(g)));
		EXPECT_EQ(u8(String(strings[g])), reading.texts.back()) << g;
	}
	Dictionary names = p_match->get_names();
	for (const std::string &name : p_names) {
		const String n = str(name);
		reading.by_name.push_back(name + "=" + (names.has(n) ? std::to_string(int(names[n])) : "-") + ":" + u8(p_match->get_string(n)) + "@" + std::to_string(p_match->get_start(n)) + "-" + std::to_string(p_match->get_end(n)));
	}
	return reading;
}

// A match answers as it did when it was made, whatever happens afterwards to
// the expression that made it (recompiled with other groups and names,
// cleared, freed), to the thread that made it (ended) and to later searches
// on the same or another expression.
TEST_F(RegExTest, AMatchOutlivesItsExpressionItsThreadAndLaterSearches) {
	const std::string pattern = "(?<key>\\w+)\\s*=\\s*(?<value>\\d+)(?<unit>px)?|(?<key>#)";
	const std::vector<std::string> names = { "key", "value", "unit" };
	const std::string subject = "  width = 1280;";
	const MatchReading expected = {
		subject, { 2, 2, 10, -1, -1 }, { 14, 7, 14, -1, -1 }, { "width = 1280", "width", "1280", "", "" },
		{ "key=1:width@2-7", "value=2:1280@10-14", "unit=-:@-1--1" }
	};

	struct Step {
		const char *what;
		std::function<void(Ref<RegEx> &)> run;
	};
	const Step steps[] = {
		{ "recompiled with fewer groups", [](Ref<RegEx> &re) { EXPECT_EQ(re->compile("(?<key>z)"), OK); } },
		{ "recompiled with more groups and other names", [](Ref<RegEx> &re) {
			 EXPECT_EQ(re->compile("(?<a>.)(?<b>.)(?<c>.)(?<d>.)(?<e>.)(?<f>.)(?<g>.)(?<h>.)(?<i>.)(?<j>.)"), OK);
			 EXPECT_TRUE(re->search("0123456789").is_valid());
		 } },
		{ "searched again", [](Ref<RegEx> &re) { EXPECT_EQ(u8(re->search("#")->get_string("key")), "#"); } },
		{ "cleared", [](Ref<RegEx> &re) { re->clear(); } },
		{ "freed", [](Ref<RegEx> &re) { re.unref(); } },
		{ "freed after another expression searched", [](Ref<RegEx> &re) {
			 re.unref();
			 EXPECT_TRUE(compiled("(?<key>a)(b)(c)")->search("abc").is_valid());
		 } },
	};
	for (const Step &step : steps) {
		Ref<RegEx> re = compiled(pattern);
		Ref<RegExMatch> m = re->search(str(subject));
		ASSERT_EQ(read_match(m, names), expected) << step.what;
		step.run(re);
		EXPECT_EQ(read_match(m, names), expected) << step.what;
	}

	// Made on a thread that has ended, read on this one; the thread's own
	// expression was freed with it.
	Ref<RegExMatch> from_thread;
	std::thread maker([&]() {
		Ref<RegEx> re = compiled(pattern);
		from_thread = re->search(str(subject));
	});
	WITHIN_DEADLINE(maker.join());
	EXPECT_EQ(read_match(from_thread, names), expected);
	EXPECT_EQ(read_match(compiled(pattern)->search(str(subject)), names), expected);
}

// Characters outside the basic plane are one character each: offsets, group
// texts, names, ends and substitutions count them so.
TEST_F(RegExTest, CharactersOutsideTheBasicPlaneAreOneCharacterEach) {
	struct Row {
		std::string pattern;
		std::string subject;
		int offset;
		int end;
		std::vector<int> starts;
		std::vector<int> ends;
		std::vector<std::string> texts;
	};
	const Row rows[] = {
		{ "\U0001F600+", "a\U0001F600\U0001F600b", 0, -1, { 1 }, { 3 }, { "\U0001F600\U0001F600" } },
		{ "(?<face>\\x{1F600})(b)", "\U0001F600\U0001F600b", 0, -1, { 1, 1, 2 }, { 3, 2, 3 }, { "\U0001F600b", "\U0001F600", "b" } },
		{ ".", "\U00010348x", 1, -1, { 1 }, { 2 }, { "x" } }, // the offset counts the wide character as one
		{ "x|\U00010348$", "\U00010348x", 0, 1, { 0 }, { 1 }, { "\U00010348" } }, // and so does the end
		{ "(\U0001D11E)|(q)", "\u00e9\U0001D11E", 0, -1, { 1, 1, -1 }, { 2, 2, -1 }, { "\U0001D11E", "\U0001D11E", "" } },
	};
	for (const Row &row : rows) {
		Ref<RegExMatch> m = compiled(row.pattern)->search(str(row.subject), row.offset, row.end);
		ASSERT_TRUE(m.is_valid()) << row.pattern;
		MatchReading reading = read_match(m, {});
		MatchReading expected = { row.subject, row.starts, row.ends, row.texts, {} };
		EXPECT_EQ(reading, expected) << row.pattern;
	}
	Ref<RegEx> re = compiled("(?<face>\\x{1F600})");
	Ref<RegExMatch> face = re->search(str("a\U0001F600"));
	ASSERT_TRUE(face.is_valid());
	EXPECT_EQ(u8(face->get_string("face")), "\U0001F600");
	EXPECT_EQ(face->get_end("face"), 2);
	EXPECT_EQ(u8(re->sub(str("\U0001F600a\U0001F600"), str("[${face}\U0001F642]"), true, 1)), "\U0001F600a[\U0001F600\U0001F642]");
	Array all = re->search_all(str("\U0001F600a\U0001F600"));
	ASSERT_EQ(all.size(), 2);
	EXPECT_EQ(Ref<RegExMatch>(all[1])->get_start(), 2);
}

// Asking for a group the match cannot have is a mistake the caller hears of;
// the answer stays the empty one.
TEST_F(RegExTest, GroupLookupsOutsideTheMatchReport) {
	Ref<RegExMatch> m = compiled("(a)(b)")->search("ab");
	ASSERT_TRUE(m.is_valid());
	EXPECT_REPORT(EXPECT_EQ(m->get_string(5), ""), "Index id=5 out of size (data.size()=3)");
	EXPECT_REPORT(EXPECT_EQ(m->get_start(5), -1), "Index id=5 out of size (data.size()=3)");
	EXPECT_REPORT(EXPECT_EQ(m->get_end(-1), -1), "Index id=-1 out of size (data.size()=3)");
	EXPECT_REPORT(EXPECT_EQ(m->get_string("nosuch"), ""), "The pattern has no group named 'nosuch'.");
	EXPECT_REPORT(EXPECT_EQ(m->get_start(Vector2()), -1), "A group is selected by its number or its name, not by a Vector2.");
	EXPECT_NO_REPORT(EXPECT_EQ(m->get_string(2.7), "b"));

	Ref<RegExMatch> fresh;
	fresh.instance();
	EXPECT_EQ(fresh->get_group_count(), 0);
	EXPECT_EQ(fresh->get_names().size(), 0);
	EXPECT_EQ(fresh->get_strings().size(), 0);
	EXPECT_REPORT(EXPECT_EQ(fresh->get_start(), -1), "Index id=0 out of size (data.size()=0)");
}

TEST_F(RegExTest, AnInvalidRegExReportsAndAnswersEmpty) {
	Ref<RegEx> re;
	re.instance();
	EXPECT_FALSE(re->is_valid());
	EXPECT_REPORT(EXPECT_TRUE(re->search("abc").is_null()), "Condition ' !is_valid() ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_EQ(re->sub("abc", "x"), ""), "Condition ' !is_valid() ' is true. returned: String()");
	EXPECT_REPORT(EXPECT_EQ(re->get_group_count(), 0), "Condition ' !is_valid() ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(re->get_names().size(), 0), "Condition ' !is_valid() ' is true. returned: result");
	EXPECT_REPORT(EXPECT_EQ(re->search_all("abc").size(), 0), "Condition ' !is_valid() ' is true. returned: __null");

	EXPECT_EQ(re->compile("b+"), OK);
	EXPECT_TRUE(re->is_valid());
	re->clear();
	EXPECT_FALSE(re->is_valid());
	EXPECT_EQ(re->get_pattern(), "b+");
}

// A catastrophic pattern stops at the match limit with a report instead of
// stalling the frame; the same pattern still matches where it can.
TEST_F(RegExTest, CatastrophicBacktrackingStopsAtTheLimitAndReports) {
	Ref<RegEx> re = compiled("(a+)+$");
	std::string subject(32, 'a');
	EXPECT_TRUE(re->search(str(subject)).is_valid());
	subject += "b";
	EXPECT_REPORT(EXPECT_TRUE(re->search(str(subject)).is_null()), "match limit exceeded");
	EXPECT_REPORT(EXPECT_EQ(re->sub(str(subject), "x"), ""), "match limit exceeded");
}

TEST_F(RegExTest, ScriptsReachBothClassesThroughTheRegistry) {
	Object *made = ClassDB::instance("RegEx");
	ASSERT_NE(made, nullptr);
	Ref<RegEx> re = Object::cast_to<RegEx>(made);
	Variant::CallError ce;
	Variant pattern = "(?<k>\\w+)=(?<v>\\w+)";
	const Variant *args[] = { &pattern };
	EXPECT_EQ(int(re->call("compile", args, 1, ce)), int(OK));
	Variant subject = "size=12";
	const Variant *search_args[] = { &subject };
	Ref<RegExMatch> m = re->call("search", search_args, 1, ce);
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(String(m->get("subject")), "size=12");
	EXPECT_EQ(int(Dictionary(m->get("names"))["v"]), 2);
	EXPECT_EQ(m->get_string("v"), "12");
	EXPECT_TRUE(ClassDB::can_instance("RegExMatch"));
}

} // namespace
