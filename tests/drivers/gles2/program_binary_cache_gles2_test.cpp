#include "drivers/gles2/program_binary_cache_gles2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace program_binary_cache_gles2_test {

using Cache = ProgramBinaryCacheGLES2;

// A cache file is taken only whole and for its own key: every damage a
// file can have on disk is refused with its reason, before the driver
// sees a byte.
TEST(ProgramBinaryCacheFile, OnlyAWholeFileOfItsKeyIsRead) {
	Cache::Key key;
	key.hash = 0x0123456789abcdefull;
	key.length = 31337;
	const uint8_t binary[6] = { 1, 2, 3, 4, 5, 6 };
	const Vector<uint8_t> made = Cache::make_file(key, 0x8741, binary, sizeof(binary));
	const std::string good((const char *)made.ptr(), made.size());
	ASSERT_EQ(good.size(), size_t(Cache::HEADER_BYTES) + sizeof(binary));

	struct Case {
		const char *name;
		std::string file;
		Error error;
		const char *reason;
	};
	std::string other_key = good;
	other_key[4] ^= 1;
	std::string other_length = good;
	other_length[12] ^= 1;
	std::string wrong_magic = good;
	wrong_magic[0] = 'X';
	std::string long_length = good;
	long_length[24] = 7;
	std::string huge_length = good;
	huge_length[27] = char(0x80);
	std::string zero_length = good.substr(0, Cache::HEADER_BYTES);
	zero_length[24] = 0;
	std::string damaged = good;
	damaged[Cache::HEADER_BYTES + 2] ^= 0x10;
	std::string damaged_hash = good;
	damaged_hash[30] ^= 0x40;
	const Case cases[] = {
		{ "whole", good, OK, nullptr },
		{ "empty", std::string(), ERR_FILE_CORRUPT, "shorter than its header" },
		{ "header cut", good.substr(0, Cache::HEADER_BYTES - 1), ERR_FILE_CORRUPT, "shorter than its header" },
		{ "another magic", wrong_magic, ERR_FILE_UNRECOGNIZED, "not a program binary file of this engine" },
		{ "another key", other_key, ERR_FILE_MISSING_DEPENDENCIES, "made for other sources or another driver" },
		{ "another text length", other_length, ERR_FILE_MISSING_DEPENDENCIES, "made for other sources or another driver" },
		{ "binary cut", good.substr(0, good.size() - 1), ERR_FILE_CORRUPT, "a binary length that disagrees with the file" },
		{ "bytes after the binary", good + "x", ERR_FILE_CORRUPT, "a binary length that disagrees with the file" },
		{ "length past the file", long_length, ERR_FILE_CORRUPT, "a binary length that disagrees with the file" },
		{ "length past the bound", huge_length, ERR_FILE_CORRUPT, "a binary length that disagrees with the file" },
		{ "no binary", zero_length, ERR_FILE_CORRUPT, "a binary length that disagrees with the file" },
		{ "a damaged binary", damaged, ERR_FILE_CORRUPT, "a damaged binary" },
		{ "a damaged binary hash", damaged_hash, ERR_FILE_CORRUPT, "a damaged binary" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		uint32_t format = 1;
		const uint8_t *found = (const uint8_t *)&format;
		uint32_t length = 1;
		const char *reason = nullptr;
		const Error err = Cache::parse_file((const uint8_t *)c.file.data(), c.file.size(), key, format, found, length, reason);
		EXPECT_EQ(err, c.error);
		if (c.error == OK) {
			EXPECT_EQ(format, 0x8741u);
			ASSERT_EQ(length, sizeof(binary));
			EXPECT_EQ(memcmp(found, binary, sizeof(binary)), 0);
			EXPECT_EQ(found, (const uint8_t *)c.file.data() + Cache::HEADER_BYTES);
		} else {
			EXPECT_EQ(found, nullptr);
			EXPECT_EQ(length, 0u);
			ASSERT_NE(reason, nullptr);
			EXPECT_STREQ(reason, c.reason);
		}
	}
}

// Every part of what makes a program is in its key: a define, a text moved
// from one piece to the next or across the stages, an attribute location,
// the family. Two programs that differ never share a file.
TEST(ProgramBinaryCacheFile, KeysTellProgramsApart) {
	struct Program {
		const char *name;
		const char *family;
		std::vector<const char *> vertex;
		std::vector<const char *> fragment;
		const char *attributes;
	};
	const Program programs[] = {
		{ "base", "Canvas", { "#version 100\n", "void main() {", "}" }, { "#version 100\n", "void main() {}" }, "vertex=0;" },
		{ "a define", "Canvas", { "#version 100\n#define USE_RED\n", "void main() {", "}" }, { "#version 100\n", "void main() {}" }, "vertex=0;" },
		{ "text moved to the next piece", "Canvas", { "#version 100\n", "void main() ", "{}" }, { "#version 100\n", "void main() {}" }, "vertex=0;" },
		{ "text moved across the stages", "Canvas", { "#version 100\n", "void main() {" }, { "}", "#version 100\n", "void main() {}" }, "vertex=0;" },
		{ "another attribute location", "Canvas", { "#version 100\n", "void main() {", "}" }, { "#version 100\n", "void main() {}" }, "vertex=1;" },
		{ "another family", "Scene", { "#version 100\n", "void main() {", "}" }, { "#version 100\n", "void main() {}" }, "vertex=0;" },
	};
	Cache cache;
	std::vector<Cache::Key> keys;
	for (const Program &p : programs) {
		Vector<const char *> vertex;
		Vector<const char *> fragment;
		for (const char *text : p.vertex) {
			vertex.push_back(text);
		}
		for (const char *text : p.fragment) {
			fragment.push_back(text);
		}
		keys.push_back(cache.make_key(p.family, vertex, fragment, p.attributes));
		EXPECT_EQ(keys.back().hash, cache.make_key(p.family, vertex, fragment, p.attributes).hash) << p.name;
	}
	for (size_t i = 0; i < keys.size(); i++) {
		for (size_t j = i + 1; j < keys.size(); j++) {
			EXPECT_NE(keys[i].hash, keys[j].hash) << programs[i].name << " and " << programs[j].name;
		}
	}
}

// The driver part of a key names the processor features as well as the
// driver strings: a software driver turns down the binaries made where the
// processor offered other features (the same machine under valgrind, another
// machine sharing the home folder) while its strings stay the same, so such
// runs keep files of their own instead of replacing each other's and
// compiling every time. A file of the one is refused for the other before
// the driver sees it.
TEST(ProgramBinaryCacheFile, ProcessorFeaturesAreInTheDriverKey) {
	const char *const strings[Cache::DRIVER_STRING_COUNT] = { "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "OpenGL ES 2.0 Mesa 22.3.6", "OpenGL ES GLSL ES 1.0.16" };
	const char *const other_renderer[Cache::DRIVER_STRING_COUNT] = { "Mesa", "llvmpipe (LLVM 15.0.6, 128 bits)", "OpenGL ES 2.0 Mesa 22.3.6", "OpenGL ES GLSL ES 1.0.16" };
	struct Case {
		const char *name;
		const char *const *strings;
		const char *host;
	};
	const Case cases[] = {
		{ "native", strings, "x86 fefa3203 178bfbff 009c6fbb 00400684 00000000" },
		{ "the same driver on a processor of fewer features", strings, "x86 fef83203 178bfbff 000c27ab 00000000 00000000" },
		{ "the same driver where no feature words are read", strings, "" },
		{ "another renderer on the native processor", other_renderer, "x86 fefa3203 178bfbff 009c6fbb 00400684 00000000" },
	};
	std::vector<Cache::Key> keys;
	for (const Case &c : cases) {
		keys.push_back(Cache::driver_key(c.strings, c.host));
		EXPECT_TRUE(keys.back() == Cache::driver_key(c.strings, c.host)) << c.name;
	}
	for (size_t i = 0; i < keys.size(); i++) {
		for (size_t j = i + 1; j < keys.size(); j++) {
			EXPECT_FALSE(keys[i] == keys[j]) << cases[i].name << " and " << cases[j].name;
		}
	}

	const uint8_t binary[4] = { 9, 8, 7, 6 };
	const Vector<uint8_t> file = Cache::make_file(keys[1], 0x8741, binary, sizeof(binary));
	uint32_t format = 0;
	const uint8_t *found = nullptr;
	uint32_t length = 0;
	const char *reason = "";
	EXPECT_EQ(Cache::parse_file(file.ptr(), file.size(), keys[0], format, found, length, reason), ERR_FILE_MISSING_DEPENDENCIES);
	EXPECT_STREQ(reason, "made for other sources or another driver");
	EXPECT_EQ(Cache::parse_file(file.ptr(), file.size(), keys[1], format, found, length, reason), OK);
	EXPECT_EQ(length, sizeof(binary));

	// This process's own text is the same at each ask: its files stay its own.
	char host[Cache::HOST_TEXT_BYTES];
	char again[Cache::HOST_TEXT_BYTES];
	Cache::host_text(host, sizeof(host));
	Cache::host_text(again, sizeof(again));
	EXPECT_STREQ(host, again);
#if defined(__i386__) || defined(__x86_64__)
	EXPECT_EQ(strncmp(host, "x86 ", 4), 0) << host;
#endif
}

} // namespace program_binary_cache_gles2_test
