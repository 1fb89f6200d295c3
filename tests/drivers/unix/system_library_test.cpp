#include "drivers/unix/system_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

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
	std::vector<Error> results(count, FAILED);
	std::vector<void *> found(count, nullptr);
	std::vector<std::thread> threads;
	for (int i = 0; i < count; i++) {
		threads.emplace_back([&library, &results, &found, i] {
			results[i] = library.open();
			found[i] = library.get_symbol("sqrt");
		});
	}
	for (std::thread &t : threads) {
		t.join();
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
	ASSERT_EQ(dlsym(RTLD_DEFAULT, "rsvg_handle_new_from_data"), nullptr) << "the test binary already has librsvg";
	SystemLibrary library("librsvg-2.so.2");
	ASSERT_EQ(library.open(), OK) << library.get_failure();
	EXPECT_NE(library.get_symbol("rsvg_handle_new_from_data"), nullptr);
	EXPECT_NE(library.get_symbol("cairo_create"), nullptr) << "a dependency's functions are found through the library";
	EXPECT_EQ(dlsym(RTLD_DEFAULT, "rsvg_handle_new_from_data"), nullptr);
}
