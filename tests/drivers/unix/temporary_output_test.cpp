#include "drivers/unix/temporary_output.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Random bytes that are 0, 1, 2... in turn, so the names the output tries
// are known to a test before it runs.
int temporary_output_draws = 0;

bool temporary_output_counting(uint8_t *r_bytes, int p_count) {
	for (int i = 0; i < p_count; i++) {
		r_bytes[i] = 0;
	}
	r_bytes[p_count - 1] = uint8_t(temporary_output_draws++);
	return true;
}

std::string temporary_output_name(int p_draw) {
	char hex[3];
	snprintf(hex, sizeof(hex), "%02x", p_draw);
	return ".out.pck.00000000000000" + std::string(hex);
}

std::string temporary_output_reserved(int p_slot) {
	return TemporaryOutput::reserved_name(String("out.pck"), p_slot).utf8().get_data();
}

bool temporary_output_is_link(const std::string &p_path) {
	struct stat st;
	return lstat(p_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A name someone else holds, by a link to what they want overwritten or by
// a file of their own that a live run holds, is passed over: neither it nor
// the link's target is touched, and the bytes reach the final name alone.
// So whether the file is named once whole or from the start, and whichever
// names are taken: the reserved ones, then unpredictable ones.
TEST(TemporaryOutputTest, NamesAlreadyTakenAreNeverOpenedAndTheFileLandsInPlace) {
	for (const int features : { int(TemporaryOutput::FEATURE_ALL), 0 }) {
		SCOPED_TRACE(features == TemporaryOutput::FEATURE_ALL ? "unnamed until whole" : "named from the start");
		TemporaryOutput::set_features_used(features);
		tandu_test::TempDir dir;
		const std::string target = dir.write("target.txt", "not to be overwritten");
		std::vector<std::string> links = { ".out.pck.tmp", temporary_output_name(0) };
		for (int slot = 0; slot < TemporaryOutput::RESERVED_NAMES; slot++) {
			links.push_back(temporary_output_reserved(slot));
		}
		for (const std::string &link : links) {
			symlink(target.c_str(), dir.file(link).c_str());
		}
		symlink(dir.file("would-be-made").c_str(), dir.file(temporary_output_name(1)).c_str());
		dir.write(temporary_output_name(2), "someone's file");
		const int held = open(dir.file(temporary_output_name(2)).c_str(), O_RDONLY | O_CLOEXEC);
		ASSERT_GE(held, 0);
		ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
		temporary_output_draws = 0;
		{
			TemporaryOutput output(temporary_output_counting);
			String why;
			ASSERT_EQ(output.create(String::utf8(dir.file("out.pck").c_str()), why), OK) << why.utf8().get_data();
			if (features == 0) {
				EXPECT_EQ(output.get_name(), String::utf8(temporary_output_name(3).c_str()));
			} else {
				EXPECT_EQ(output.get_name(), String::utf8(temporary_output_reserved(0).c_str()));
			}
			struct stat st;
			ASSERT_EQ(fstat(output.get_fd(), &st), 0);
			EXPECT_EQ(st.st_mode & 0777, 0600u);
			ASSERT_EQ(write(output.get_fd(), "pack", 4), 4);
			ASSERT_EQ(output.commit(0640, why), OK) << why.utf8().get_data();
		}
		EXPECT_EQ(tandu_test::read_file(dir.file("out.pck")), "pack");
		struct stat st;
		ASSERT_EQ(stat(dir.file("out.pck").c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 0777, 0640u);
		EXPECT_EQ(tandu_test::read_file(target), "not to be overwritten");
		EXPECT_EQ(access(dir.file("would-be-made").c_str(), F_OK), -1);
		for (const std::string &link : links) {
			EXPECT_TRUE(temporary_output_is_link(dir.file(link))) << link;
		}
		EXPECT_TRUE(temporary_output_is_link(dir.file(temporary_output_name(1))));
		EXPECT_EQ(tandu_test::read_file(dir.file(temporary_output_name(2))), "someone's file");
		EXPECT_EQ(access(dir.file(temporary_output_name(3)).c_str(), F_OK), -1);
		close(held);
	}
	TemporaryOutput::set_features_used(TemporaryOutput::FEATURE_ALL);
}

// The names reserved for a final name are its own: each slot's differs, and
// two final names alike in the part a name keeps still differ in theirs.
TEST(TemporaryOutputTest, ReservedNamesAreEachFinalNamesOwn) {
	const String long_a = String::utf8((std::string(60, 'a') + "1").c_str());
	const String long_b = String::utf8((std::string(60, 'a') + "2").c_str());
	std::set<std::string> names;
	for (const String &final_name : { String("save.dat"), String("save.dat.tmp"), String("Save.dat"), long_a, long_b }) {
		for (int slot = 0; slot < TemporaryOutput::RESERVED_NAMES; slot++) {
			const String name = TemporaryOutput::reserved_name(final_name, slot);
			EXPECT_TRUE(name.begins_with(".")) << name.utf8().get_data();
			EXPECT_TRUE(name.ends_with(".tmp")) << name.utf8().get_data();
			EXPECT_LE(name.utf8().length(), 255);
			names.insert(name.utf8().get_data());
		}
	}
	EXPECT_EQ(names.size(), size_t(5 * TemporaryOutput::RESERVED_NAMES));
	EXPECT_EQ(names.count(".save.dat.tmp"), 0u);
}

// Given up before the commit, the file is removed and the final place keeps
// what it held.
TEST(TemporaryOutputTest, AnOutputNotCommittedIsRemovedAndTheOldFileStays) {
	tandu_test::TempDir dir;
	const std::string final_path = dir.write("out.pck", "the old pack");
	temporary_output_draws = 0;
	{
		TemporaryOutput output(temporary_output_counting);
		String why;
		ASSERT_EQ(output.create(String::utf8(final_path.c_str()), why), OK) << why.utf8().get_data();
		ASSERT_EQ(write(output.get_fd(), "half", 4), 4);
	}
	EXPECT_EQ(tandu_test::folder_names(dir.path()), std::vector<std::string>{ "out.pck" });
	EXPECT_EQ(tandu_test::read_file(final_path), "the old pack");
}

} // namespace
