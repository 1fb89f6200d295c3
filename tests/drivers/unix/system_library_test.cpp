/*
 * Opens shared libraries at run time and looks functions up in them, using real system libraries
 * and a name that does not exist. The first tests drive SystemLibrary directly: a look-up finds
 * nothing until open succeeds, and a failed open leaves its reason on the object. The later ones
 * go through SystemLibraryFunctions, whose get opens the library, fills a table of function
 * pointers and returns it, or reports and returns null if the library or a function is missing.
 */
#include "drivers/unix/system_library.h"

#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(SystemLibrary, OpensBySonameOnFirstUseAndFindsItsFunctions) {
	SystemLibrary library("libm.so.6");
	EXPECT_FALSE(library.is_open());
	double (*cosine)(double) = nullptr;
	EXPECT_FALSE(library.resolve("cos", cosine)) << "nothing is found before the library is opened";
	EXPECT_EQ(cosine, nullptr);

	ASSERT_EQ(library.open(), OK) << library.get_failure();
	EXPECT_TRUE(library.is_open());
	EXPECT_STREQ(library.get_failure(), "");
	ASSERT_TRUE(library.resolve("cos", cosine));
	EXPECT_EQ(cosine(0.0), 1.0);

	void (*missing)() = nullptr;
	EXPECT_FALSE(library.resolve("no_such_function_in_the_math_library", missing));
	EXPECT_EQ(missing, nullptr);
	EXPECT_EQ(library.get_symbol(nullptr), nullptr);
}

TEST(SystemLibrary, AMissingLibraryFailsTheSameWayEveryTimeAndSaysWhy) {
	SystemLibrary library("libtandu-no-such-library.so.0");
	for (int attempt = 0; attempt < 2; attempt++) {
		SCOPED_TRACE(attempt);
		EXPECT_EQ(library.open(), ERR_CANT_OPEN);
		EXPECT_FALSE(library.is_open());
		EXPECT_NE(std::strstr(library.get_failure(), "libtandu-no-such-library.so.0"), nullptr) << library.get_failure();
		EXPECT_EQ(library.get_symbol("cos"), nullptr);
	}
}

TEST(SystemLibrary, ThreadsOpeningAtOnceAllGetTheOneLibrary) {
	SystemLibrary library("libm.so.6");
	const int count = 8;
	// Sized before the threads start, so each thread writes its own element without a lock and
	// nothing is reallocated under it. FAILED and null remain if a thread never gets that far.
	std::vector<Error> results(count, FAILED);
	std::vector<void *> found(count, nullptr);
	std::vector<std::thread> threads;
	for (int i = 0; i < count; i++) {
		// The index is captured by value because the loop goes on changing it while the threads
		// run.
		threads.emplace_back([&library, &results, &found, i] {
			results[i] = library.open();
			found[i] = library.get_symbol("sqrt");
		});
	}
	for (std::thread &t : threads) {
		WITHIN_DEADLINE(t.join());
	}
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(results[i], OK) << i;
		EXPECT_NE(found[i], nullptr) << i;
		EXPECT_EQ(found[i], found[0]) << i;
	}
}

// The drivers' tests link no SVG code, so librsvg is in this process only
// through the library below; its functions must stay out of the look-ups
// of everything else.
TEST(SystemLibrary, AnOpenedLibraryStaysOutOfTheGlobalSymbolScope) {
	// The null at the end of the test means something only if the look-up also gave null before
	// the library was opened.
	ASSERT_EQ(dlsym(RTLD_DEFAULT, "rsvg_handle_new_from_data"), nullptr) << "the test binary already has librsvg";
	SystemLibrary library("librsvg-2.so.2");
	ASSERT_EQ(library.open(), OK) << library.get_failure();
	EXPECT_NE(library.get_symbol("rsvg_handle_new_from_data"), nullptr);
	// Cairo is a library that librsvg depends on; a look-up through a library's handle searches
	// its dependencies too.
	EXPECT_NE(library.get_symbol("cairo_create"), nullptr) << "a dependency's functions are found through the library";
	EXPECT_EQ(dlsym(RTLD_DEFAULT, "rsvg_handle_new_from_data"), nullptr);
}

// Declared only: no library defines it.
extern "C" int tandu_no_such_zlib_function(int);

namespace {

// One list feeds both the pointer members and their look-ups, so a function added here gets both
// and neither can be forgotten.
#define SYSTEM_LIBRARY_TEST_ZLIB(F) F(zlibVersion) F(crc32)
struct SystemLibraryTestZlib {
	SYSTEM_LIBRARY_TEST_ZLIB(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { SYSTEM_LIBRARY_TEST_ZLIB(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

// The first function exists in zlib and the second does not, so a single missing entry must be
// enough to refuse the whole table.
#define SYSTEM_LIBRARY_TEST_INCOMPLETE(F) F(crc32) F(tandu_no_such_zlib_function)
struct SystemLibraryTestIncomplete {
	SYSTEM_LIBRARY_TEST_INCOMPLETE(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { SYSTEM_LIBRARY_TEST_INCOMPLETE(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

} // namespace

TEST(SystemLibraryFunctions, GivesTheTableOnceEveryFunctionIsFound) {
	static SystemLibraryFunctions<SystemLibraryTestZlib> zlib("libz.so.1");
	const SystemLibraryTestZlib *functions = nullptr;
	EXPECT_NO_REPORT(functions = zlib.get("Checksums"));
	ASSERT_NE(functions, nullptr);
	// The CRC-32 of the three bytes "abc", started from 0, shows that the pointer leads to the
	// real function and has the right signature.
	EXPECT_EQ(functions->crc32(0, reinterpret_cast<const Bytef *>("abc"), 3), 0x352441c2u);
	EXPECT_STREQ(functions->zlibVersion(), zlibVersion());
	EXPECT_EQ(zlib.get("Checksums"), functions) << "the same table every time";
}

TEST(SystemLibraryFunctions, RefusesAMissingLibraryOrFunctionWithAReportEachTime) {
	SystemLibraryFunctions<SystemLibraryTestZlib> missing("libtandu-no-such-library.so.0");
	SystemLibraryFunctions<SystemLibraryTestIncomplete> incomplete("libz.so.1");
	for (int attempt = 0; attempt < 2; attempt++) {
		SCOPED_TRACE(attempt);
		EXPECT_REPORT(EXPECT_EQ(incomplete.get("Checksums"), nullptr), "Checksums need a newer libz.so.1: a function they call is missing.");
		::tandu_test::ReportCapture capture;
		EXPECT_EQ(missing.get("Checksums"), nullptr);
		ASSERT_EQ(capture.messages().size(), 1u);
		// Only this beginning is compared, because the text after it comes from the system's
		// loader and may differ between machines.
		const std::string expected = "Checksums need libtandu-no-such-library.so.0, which cannot be opened: ";
		EXPECT_EQ(capture.messages()[0].compare(0, expected.size(), expected), 0) << capture.messages()[0];
		EXPECT_GT(capture.messages()[0].size(), expected.size()) << "the loader's reason follows";
	}
}
