#include "core/core_string_names.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "core/vector.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

using tandu_test::ReportCapture;

// Each test interns its own texts, so that names made elsewhere in the
// process never share their entries.

TEST(StringName, EmptyFormsAreTheSameEmptyName) {
	StringName forms[] = { StringName(), StringName(""), StringName(String()), StringName((const char *)nullptr) };
	for (const StringName &name : forms) {
		EXPECT_TRUE(name == StringName());
		EXPECT_EQ(name.hash(), 0u);
		EXPECT_EQ(name.data_unique_pointer(), nullptr);
		EXPECT_TRUE(String(name).empty());
		EXPECT_FALSE(name);
		EXPECT_TRUE(name == "");
		EXPECT_TRUE(name == String());
		EXPECT_FALSE(name == "x");
		EXPECT_FALSE(StringName("sn-any") == (const char *)nullptr);
		EXPECT_TRUE(name != String("x"));
	}
}

TEST(StringName, EveryFormOfATextSharesOneEntry) {
	StringName from_static(StaticCString::create("sn-share"));
	StringName from_c("sn-share");
	StringName from_string(String("sn-share"));
	StringName from_scs = _scs_create("sn-share");

	ASSERT_NE(from_static.data_unique_pointer(), nullptr);
	EXPECT_EQ(from_c.data_unique_pointer(), from_static.data_unique_pointer());
	EXPECT_EQ(from_string.data_unique_pointer(), from_static.data_unique_pointer());
	EXPECT_EQ(from_scs, from_static);
	// The same text at another address finds the entry by its text.
	static char elsewhere[] = "sn-share";
	EXPECT_EQ(StringName(StaticCString::create(elsewhere)).data_unique_pointer(), from_static.data_unique_pointer());
	EXPECT_EQ(StringName((const char *)elsewhere).data_unique_pointer(), from_static.data_unique_pointer());
	EXPECT_EQ(from_c.hash(), String("sn-share").hash());
	EXPECT_TRUE(from_c);
	EXPECT_TRUE(from_c == "sn-share");
	EXPECT_TRUE(from_c == String("sn-share"));
	EXPECT_FALSE(from_c != String("sn-share"));
	EXPECT_TRUE(String(from_string) == "sn-share");

	StringName copy(from_c);
	StringName assigned;
	assigned = from_string;
	assigned = assigned;
	EXPECT_EQ(copy, from_static);
	EXPECT_EQ(assigned, from_static);
	EXPECT_NE(StringName("sn-other"), from_static);
	EXPECT_TRUE(_scs_create("") == StringName());
}

TEST(StringName, LastReleaseRemovesTheEntry) {
	EXPECT_EQ(StringName::search("sn-transient"), StringName());
	{
		StringName a("sn-transient");
		StringName b = a;
		EXPECT_EQ(StringName::search("sn-transient"), a);
		EXPECT_EQ(StringName::search(String("sn-transient")), a);
		EXPECT_EQ(StringName::search(L"sn-transient"), a);
	}
	EXPECT_EQ(StringName::search("sn-transient"), StringName());
	// Searching never creates.
	EXPECT_EQ(StringName::search("sn-transient"), StringName());

	StringName again("sn-transient");
	EXPECT_EQ(StringName::search("sn-transient"), again);
}

// A released entry's memory goes to the next name made: each form of text
// made after another form's release keeps its own text, hash and order.
TEST(StringName, AnEntryMadeAfterAReleaseIsWhole) {
	struct Case {
		const char *released;
		bool released_static;
		String made;
		bool made_static;
	};
	static const char released_static_text[] = "sn-slot-static";
	static const char made_static_text[] = "sn-slot-static-next";
	const Case cases[] = {
		{ released_static_text, true, String(L"sn-slot-wide-\u00fc\u4e2d"), false },
		{ "sn-slot-wide", false, String(made_static_text), true },
		{ "sn-slot-wide-a", false, String("sn-slot-wide-b"), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.released);
		{
			StringName released = c.released_static ? StringName(StaticCString::create(c.released)) : StringName(String(c.released));
			EXPECT_TRUE(released == c.released);
		}
		EXPECT_EQ(StringName::search(c.released), StringName());
		StringName made = c.made_static ? StringName(StaticCString::create(made_static_text)) : StringName(c.made);
		EXPECT_TRUE(made == c.made);
		EXPECT_EQ(String(made), c.made);
		EXPECT_EQ(made.hash(), c.made.hash());
		EXPECT_EQ(StringName::search(c.made), made);
		EXPECT_EQ(StringName::search(c.released), StringName());
		// The released text made again is a name of its own.
		StringName again(c.released);
		EXPECT_NE(again, made);
		EXPECT_TRUE(again == c.released);
	}
}

TEST(StringName, SearchForEmptyText) {
	EXPECT_NO_REPORT({
		EXPECT_EQ(StringName::search(""), StringName());
		EXPECT_EQ(StringName::search(L""), StringName());
	});
	ReportCapture capture;
	EXPECT_EQ(StringName::search(String()), StringName());
	EXPECT_EQ(StringName::search((const char *)nullptr), StringName());
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].message, "Condition ' p_name == \"\" ' is true. returned: StringName()");
	EXPECT_EQ(capture.reports[0].function, "search");
	EXPECT_EQ(capture.reports[1].message, "Condition ' !p_name ' is true. returned: StringName()");
}

TEST(StringName, EmptyStaticTextIsRefused) {
	ReportCapture capture;
	EXPECT_EQ(StringName(StaticCString::create("")), StringName());
	EXPECT_EQ(StringName(StaticCString::create(nullptr)), StringName());
	ASSERT_EQ(capture.reports.size(), 2u);
	for (const auto &report : capture.reports) {
		EXPECT_EQ(report.message, "Condition ' !p_static_string.ptr || !p_static_string.ptr[0] ' is true.");
		EXPECT_EQ(report.function, "StringName");
	}
}

TEST(StringName, EightBitTextIsWidenedNotDecoded) {
	// The bytes of "sné" in UTF-8, taken one by one with their sign.
	StringName raw("sn\xc3\xa9");
	StringName decoded(String::utf8("sn\xc3\xa9"));
	EXPECT_NE(raw, decoded);
	EXPECT_EQ(raw, StringName(String("sn\xc3\xa9")));
	EXPECT_TRUE(decoded == String(L"sn\u00e9"));
	EXPECT_EQ(StringName::search(L"sn\u00e9"), decoded);
}

TEST(StringName, SetupTwiceKeepsTheTable) {
	StringName kept("sn-kept");
	EXPECT_REPORT(StringName::setup(), "Condition ' configured ' is true.");
	EXPECT_EQ(StringName::search("sn-kept"), kept);
}

TEST(StringName, AlphCompareOrdersByCharacterCodes) {
	StringName::AlphCompare less;
	StringName a("a"), ab(String("ab")), b(StaticCString::create("b")), empty;
	StringName high("a\xff"); // Widened to -1: still after "a", which ends first.

	EXPECT_TRUE(less(a, ab));
	EXPECT_TRUE(less(ab, b));
	EXPECT_TRUE(less(a, b));
	EXPECT_FALSE(less(b, a));
	EXPECT_FALSE(less(a, a));
	EXPECT_TRUE(less(empty, a));
	EXPECT_FALSE(less(a, empty));
	EXPECT_FALSE(less(empty, empty));
	EXPECT_TRUE(less(a, high));
	EXPECT_FALSE(less(high, a));
	// -1 sorts before 'b' (98).
	EXPECT_TRUE(less(StringName("a\xff"), StringName("ab")));
}

TEST(StringName, OrderIsByEntryAddress) {
	StringName x("sn-order-x"), y("sn-order-y");
	bool x_first = (uintptr_t)x.data_unique_pointer() < (uintptr_t)y.data_unique_pointer();
	EXPECT_EQ(x < y, x_first);
	EXPECT_EQ(y < x, !x_first);
	EXPECT_TRUE(StringName() < x);
}

TEST(StringName, ThreadsInterningAndDroppingAgree) {
	struct Shared {
		std::atomic<int> mismatches{ 0 };
	} shared;
	auto work = [](void *p_user) {
		Shared *s = static_cast<Shared *>(p_user);
		const char *texts[] = { "sn-t0", "sn-t1", "sn-t2", "sn-t3" };
		for (int i = 0; i < 5000; i++) {
			const char *text = texts[i % 4];
			StringName a(text);
			StringName b = StringName(String(text));
			StringName c = a;
			StringName d = StringName::search(text);
			if (a != b || c != a || d != a || !(a == text)) {
				s->mismatches++;
			}
		}
	};
	Thread *threads[4];
	for (Thread *&t : threads) {
		t = Thread::create(work, &shared);
		ASSERT_NE(t, nullptr);
	}
	for (Thread *t : threads) {
		WITHIN_DEADLINE(Thread::wait_to_finish(t));
		memdelete(t);
	}
	EXPECT_EQ(shared.mismatches, 0);
	EXPECT_EQ(StringName::search("sn-t0"), StringName());
}

// The table grows as names arrive, many times over its first 16,384 buckets:
// every name stays the one entry of its text, with the same hash, and names
// dropped while it grew leave cleanly. Threads intern names of their own
// meanwhile, so that some growth happens under another thread's feet.
TEST(StringName, TheTableGrowsAndKeepsEveryName) {
	const int count = 100000;
	struct Shared {
		std::atomic<int> mismatches{ 0 };
		int thread = 0;
	};
	auto work = [](void *p_user) {
		Shared *s = static_cast<Shared *>(p_user);
		Vector<StringName> held;
		for (int i = 0; i < count; i++) {
			String text = "sn-grow-" + itos(s->thread) + "-" + itos(i);
			StringName name(text);
			if (name.hash() != text.hash() || !(name == text)) {
				s->mismatches++;
			}
			// Every other name is dropped at once; the rest are held.
			if (i % 2 == 0) {
				held.push_back(name);
			}
		}
		for (int i = 0; i < count; i += 2) {
			String text = "sn-grow-" + itos(s->thread) + "-" + itos(i);
			if (StringName::search(text) != held[i / 2] || StringName(text) != held[i / 2]) {
				s->mismatches++;
			}
			if (StringName::search("sn-grow-" + itos(s->thread) + "-" + itos(i + 1)) != StringName()) {
				s->mismatches++;
			}
		}
	};
	Shared shared[3];
	Thread *threads[3];
	for (int t = 0; t < 3; t++) {
		shared[t].thread = t;
		threads[t] = Thread::create(work, &shared[t]);
		ASSERT_NE(threads[t], nullptr);
	}
	for (int t = 0; t < 3; t++) {
		WITHIN_DEADLINE(Thread::wait_to_finish(threads[t]));
		memdelete(threads[t]);
		EXPECT_EQ(shared[t].mismatches, 0);
	}
	EXPECT_EQ(StringName::search("sn-grow-0-0"), StringName());
}

TEST(CoreStringNames, HoldTheirTexts) {
	CoreStringNames *names = CoreStringNames::get_singleton();
	ASSERT_NE(names, nullptr);
	struct Case {
		StringName CoreStringNames::*member;
		const char *text;
	};
	const Case cases[] = {
		{ &CoreStringNames::free, "free" },
		{ &CoreStringNames::changed, "changed" },
		{ &CoreStringNames::__meta__, "__meta__" },
		{ &CoreStringNames::script, "script" },
		{ &CoreStringNames::script_changed, "script_changed" },
		{ &CoreStringNames::___pdcdata, "___pdcdata" },
		{ &CoreStringNames::__getvar, "__getvar" },
		{ &CoreStringNames::_iter_init, "_iter_init" },
		{ &CoreStringNames::_iter_next, "_iter_next" },
		{ &CoreStringNames::_iter_get, "_iter_get" },
		{ &CoreStringNames::get_rid, "get_rid" },
		{ &CoreStringNames::_custom_features, "_custom_features" },
		{ &CoreStringNames::x, "x" },
		{ &CoreStringNames::y, "y" },
		{ &CoreStringNames::z, "z" },
		{ &CoreStringNames::w, "w" },
		{ &CoreStringNames::r, "r" },
		{ &CoreStringNames::g, "g" },
		{ &CoreStringNames::b, "b" },
		{ &CoreStringNames::a, "a" },
		{ &CoreStringNames::position, "position" },
		{ &CoreStringNames::size, "size" },
		{ &CoreStringNames::end, "end" },
		{ &CoreStringNames::basis, "basis" },
		{ &CoreStringNames::origin, "origin" },
		{ &CoreStringNames::normal, "normal" },
		{ &CoreStringNames::d, "d" },
		{ &CoreStringNames::h, "h" },
		{ &CoreStringNames::s, "s" },
		{ &CoreStringNames::v, "v" },
		{ &CoreStringNames::r8, "r8" },
		{ &CoreStringNames::g8, "g8" },
		{ &CoreStringNames::b8, "b8" },
		{ &CoreStringNames::a8, "a8" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(names->*c.member, StringName(c.text));
		EXPECT_TRUE(names->*c.member == c.text);
	}
}

namespace {

// Lives past the table's clean-up, as a static name does at exit.
StringName *string_name_survivor = nullptr;

bool orphans_reported_and_survivors_safe() {
	OS::get_singleton()->set_stdout_verbose(true);
	string_name_survivor = new StringName("sn-survivor");
	StringName kept_copy = *string_name_survivor;

	ReportCapture capture;
	StringName::cleanup();
	std::string printed = capture.printed;

	int orphan_lines = 0;
	for (size_t at = printed.find("Orphan StringName: "); at != std::string::npos; at = printed.find("Orphan StringName: ", at + 1)) {
		orphan_lines++;
	}
	bool ok = printed.find("Orphan StringName: sn-survivor\n") != std::string::npos;
	ok = ok && printed.find("Orphan StringName: _iter_init\n") != std::string::npos;
	ok = ok && printed.find("StringName: " + std::to_string(orphan_lines) + " unclaimed string names at exit.\n") != std::string::npos;

	// After the clean-up: new names are refused, old ones let go quietly.
	StringName late("sn-late");
	StringName late_copy(kept_copy);
	ok = ok && late == StringName() && late_copy == StringName();
	ok = ok && capture.messages() == std::vector<std::string>({ "Condition ' !configured ' is true.", "Condition ' !configured ' is true." });
	kept_copy = StringName();
	delete string_name_survivor;
	ok = ok && capture.reports.size() == 2;

	// The table can be made again.
	StringName::setup();
	ok = ok && StringName("sn-survivor") == StringName(String("sn-survivor"));
	return ok;
}

} // namespace

TEST(StringName, CleanupReportsOrphansAndSurvivorsStaySafe) {
	// The clean-up ends the table for the whole process: run it in a fresh one.
	// That process leaves by _exit: the names that core start-up made died
	// with the old table, and nothing may destroy them once it is made again.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(_exit(orphans_reported_and_survivors_safe() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

namespace {

// A print handler that interns a name for every line it is given, as a
// handler emitting a signal by name does.
struct StringNameInterningPrinter {
	int lines = 0;
	bool names_kept = true;

	static void print(void *p_self, const String &p_text, bool) {
		StringNameInterningPrinter *self = (StringNameInterningPrinter *)p_self;
		self->lines++;
		StringName named(p_text);
		self->names_kept = self->names_kept && named == p_text;
	}
};

bool orphans_printed_to_a_handler_that_interns() {
	// A handler stuck on the table's lock ends the process instead of hanging it.
	alarm(20);
	OS::get_singleton()->set_stdout_verbose(true);
	StringName alive("sn-handler-orphan");
	StringNameInterningPrinter printer;
	PrintHandlerList handler;
	handler.function = StringNameInterningPrinter::print;
	handler.user_data = &printer;
	add_print_handler(&handler);
	StringName::cleanup();
	remove_print_handler(&handler);
	// One line per orphan and the count: at least the living name and its sum.
	return printer.lines >= 2 && printer.names_kept;
}

} // namespace

TEST(StringName, CleanupPrintsOrphansToHandlersThatInternNames) {
	// Leaves by _exit, as the clean-up tests above do.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(_exit(orphans_printed_to_a_handler_that_interns() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(StringName, CleanupIsQuietWithoutVerboseOutput) {
	// Leaves by _exit: nothing that holds names may be torn down after the
	// table is gone.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
			{
				OS::get_singleton()->set_stdout_verbose(false);
				StringName alive("sn-quiet");
				ReportCapture capture;
				StringName::cleanup();
				_exit(capture.printed.empty() && capture.reports.empty() ? 0 : 1);
			},
			::testing::ExitedWithCode(0), "");
}
