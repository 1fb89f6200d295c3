// Saves that meet a full disk: each whole-file saver writes a new file
// beside the old one and moves it into place only once it is whole, so the
// old save stays readable and the disk keeps nothing of the failed one.
#include "core/image.h"
#include "core/io/config_file.h"
#include "core/io/pck_packer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "drivers/unix/in_place_output.h"

#include "binary_resource_test_util.h"
#include "support/file_size_limit_scope.h"
#include "support/project_dir_scope.h"
#include "support/small_disk.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <grp.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// The disk: a few pages, so that a save of a few pages cannot fit.
const size_t FULL_DISK_BYTES = 64 * 1024;
// Left free when the disk is filled: the new save starts, then fails.
const size_t FULL_DISK_LEFT = 8 * 1024;

String full_disk_str(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

// What each save holds: a few bytes first, then more than the disk has left.
String full_disk_text(bool p_big) {
	return p_big ? full_disk_str(std::string(40000, 'x')) : String("old");
}

Ref<Image> full_disk_image(int p_side) {
	// Bytes that do not compress, so the compressed save is as big.
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(p_side * p_side * 4) != OK, Ref<Image>());
	uint32_t state = 12345;
	for (int i = 0; i < data.size(); i++) {
		state = state * 1103515245u + 12345u;
		data.set(i, uint8_t(state >> 24));
	}
	Ref<Image> image;
	image.instance();
	image->create(p_side, p_side, false, Image::FORMAT_RGBA8, data);
	return image;
}

Error full_disk_save_config(const String &p_path, bool p_big) {
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("save", "v", full_disk_text(p_big));
	return cf->save(p_path);
}

bool full_disk_config_is_old(const String &p_path) {
	Ref<ConfigFile> cf;
	cf.instance();
	return cf->load(p_path) == OK && String(cf->get_value("save", "v")) == "old";
}

Error full_disk_save_image(const String &p_path, bool p_big, uint32_t p_flags) {
	return ResourceSaver::save(p_path, full_disk_image(p_big ? 128 : 4), p_flags);
}

bool full_disk_image_is_old(const String &p_path) {
	Error err = OK;
	Ref<Image> image = ResourceLoader::load(p_path, "", true, &err);
	return err == OK && image.is_valid() && image->get_width() == 4;
}

// A plain write of the whole file, as a game's own save code does it.
Error full_disk_write_file(const String &p_path, bool p_big) {
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (!f) {
		return err;
	}
	const CharString bytes = (full_disk_text(p_big)).utf8();
	f->store_buffer((const uint8_t *)bytes.get_data(), bytes.length());
	f->close();
	err = f->get_error();
	memdelete(f);
	return err;
}

bool full_disk_file_is_old(const String &p_path) {
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(p_path);
	return bytes.size() == 3 && memcmp(bytes.ptr(), "old", 3) == 0;
}

// A pack of one file holding the save's text, packed from a folder off the
// small disk.
Error full_disk_save_pack(const String &p_path, bool p_big) {
	tandu_test::TempDir sources;
	const CharString bytes = full_disk_text(p_big).utf8();
	const std::string source = sources.write("save.dat", std::string(bytes.get_data(), bytes.length()));
	Ref<PCKPacker> packer;
	packer.instance();
	Error err = packer->pck_start(p_path, 0);
	if (err == OK) {
		err = packer->add_file("res://save.dat", full_disk_str(source));
	}
	return err == OK ? packer->flush(false) : err;
}

bool full_disk_pack_is_old(const String &p_path) {
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(p_path);
	return bytes.size() > 4 && memcmp(bytes.ptr(), "TUPC", 4) == 0 && memcmp(bytes.ptr() + bytes.size() - 3, "old", 3) == 0;
}

struct FullDiskCase {
	const char *name;
	const char *file;
	bool save_and_swap;
	std::function<Error(const String &, bool)> save;
	std::function<bool(const String &)> is_old;
	Error expected;
};

void PrintTo(const FullDiskCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

class FullDiskSaveTest : public ::testing::TestWithParam<FullDiskCase> {
protected:
	void TearDown() override {
		FileAccess::set_backup_save(false);
	}
};

TEST_P(FullDiskSaveTest, TheOldSaveStaysAndNothingIsLeftOnTheDisk) {
	const FullDiskCase &c = GetParam();
	tandu_test::SmallDisk disk(FULL_DISK_BYTES);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	FileAccess::set_backup_save(c.save_and_swap);
	const String path = full_disk_str(disk.file(c.file));
	ASSERT_EQ(c.save(path, false), OK);
	const std::string old_bytes = tandu_test::read_file(disk.file(c.file));
	ASSERT_TRUE(disk.fill_leaving(FULL_DISK_LEFT));

	Error err = OK;
	tandu_test::ReportCapture capture;
	err = c.save(path, true);

	EXPECT_EQ(err, c.expected);
	EXPECT_EQ(tandu_test::read_file(disk.file(c.file)), old_bytes);
	EXPECT_TRUE(c.is_old(path));
	EXPECT_EQ(disk.names(), (std::vector<std::string>{ "filler", c.file }));
	ASSERT_FALSE(capture.messages().empty());
	EXPECT_EQ(capture.messages().back(), "Writing failed; not replacing '" + disk.file(c.file) + "'.");
}

// A rewrite of a binary resource's dependency paths on a full disk fails
// and leaves the file as it was, with nothing of the rewrite beside it;
// plain and compressed files alike.
TEST(FullDiskRewriteTest, ARewriteOfBinaryDependenciesLeavesTheFileAlone) {
	binres_test::register_test_classes();
	for (const uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags ? "compressed" : "plain");
		tandu_test::SmallDisk disk(FULL_DISK_BYTES);
		if (!disk.is_mounted()) {
			GTEST_SKIP() << disk.why_not();
		}
		std::string folder = disk.file("");
		folder.pop_back();
		tandu_test::ProjectDirScope project(folder);
		Ref<BinResTestRes> dependency;
		dependency.instance();
		dependency->set("n", 1);
		ASSERT_EQ(ResourceSaver::save("res://dep.res", dependency), OK);
		dependency->set_path("res://dep.res");
		Ref<BinResTestRes> holder;
		holder.instance();
		holder->set("dep", dependency);
		ASSERT_EQ(ResourceSaver::save("res://holder.res", holder, flags), OK);
		const std::string old_bytes = tandu_test::read_file(disk.file("holder.res"));
		ASSERT_TRUE(disk.fill_leaving(0));

		Map<String, String> moved;
		moved["res://dep.res"] = "res://elsewhere/dep.res";
		tandu_test::ReportCapture capture;
		EXPECT_EQ(ResourceLoader::rename_dependencies("res://holder.res", moved), ERR_CANT_CREATE);
		EXPECT_EQ(tandu_test::read_file(disk.file("holder.res")), old_bytes);
		EXPECT_EQ(disk.names(), (std::vector<std::string>{ "dep.res", "filler", "holder.res" }));
		List<String> dependencies;
		ResourceLoader::get_dependencies("res://holder.res", &dependencies);
		ASSERT_EQ(dependencies.size(), 1);
		EXPECT_EQ(dependencies.front()->get(), "res://dep.res");
	}
}

INSTANTIATE_TEST_SUITE_P(Savers, FullDiskSaveTest,
		::testing::Values(
				FullDiskCase{ "ConfigFile", "game.cfg", false, full_disk_save_config, full_disk_config_is_old, ERR_FILE_CANT_WRITE },
				FullDiskCase{ "ConfigFileUnderSaveAndSwap", "game.cfg", true, full_disk_save_config, full_disk_config_is_old, ERR_FILE_CANT_WRITE },
				FullDiskCase{ "BinaryResource", "image.res", false, [](const String &p, bool b) { return full_disk_save_image(p, b, 0); }, full_disk_image_is_old, ERR_CANT_CREATE },
				FullDiskCase{ "CompressedBinaryResource", "image.res", false, [](const String &p, bool b) { return full_disk_save_image(p, b, ResourceSaver::FLAG_COMPRESS); }, full_disk_image_is_old, ERR_CANT_CREATE },
				FullDiskCase{ "Pack", "game.pck", false, full_disk_save_pack, full_disk_pack_is_old, ERR_FILE_CANT_WRITE },
				FullDiskCase{ "PlainWriteUnderSaveAndSwap", "save.dat", true, full_disk_write_file, full_disk_file_is_old, ERR_FILE_CANT_WRITE }),
		[](const ::testing::TestParamInfo<FullDiskCase> &p_info) { return std::string(p_info.param.name); });

// Saves written in place (a target no new file can stand in for) that meet
// a full disk or a refused write: the new bytes are whole elsewhere before
// the first old byte is written over, so the old save stays, under every
// name it has, and nothing else is left on the disk.

// The disk and what it holds when the new save comes: room for the growth a
// save that fits needs, not for the one that does not.
const size_t IN_PLACE_DISK_BYTES = 1024 * 1024;
const size_t IN_PLACE_DISK_LEFT = 300 * 1024;
const int IN_PLACE_OLD_BYTES = 200 * 1024;
const int IN_PLACE_BIG_BYTES = 600 * 1024;
// Writes past this stop as a refused write (the size limit a process may be
// given): above the old save, below the new.
const rlim_t IN_PLACE_FILE_SIZE_LIMIT = 400 * 1024;

// A save of about p_bytes bytes: bytes that do not compress, different for
// every size.
std::string in_place_bytes(int p_bytes) {
	std::string bytes(size_t(p_bytes), '\0');
	uint32_t state = uint32_t(p_bytes);
	for (char &c : bytes) {
		state = state * 1103515245u + 12345u;
		c = char('a' + (state >> 24) % 26);
	}
	return bytes;
}

Error in_place_save_config(const String &p_path, int p_bytes) {
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("save", "v", full_disk_str(in_place_bytes(p_bytes)));
	return cf->save(p_path);
}

Error in_place_save_image(const String &p_path, int p_bytes) {
	int side = 1;
	while (side * side * 4 < p_bytes) {
		side++;
	}
	return ResourceSaver::save(p_path, full_disk_image(side));
}

Error in_place_write_file(const String &p_path, int p_bytes) {
	FileAccess::set_backup_save(true);
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (f) {
		const std::string bytes = in_place_bytes(p_bytes);
		f->store_buffer((const uint8_t *)bytes.data(), int(bytes.size()));
		f->close();
		err = f->get_error();
		memdelete(f);
	}
	FileAccess::set_backup_save(false);
	return err;
}

struct InPlaceSaver {
	const char *name;
	const char *file;
	Error (*save)(const String &, int);
	Error refused;
};

void PrintTo(const InPlaceSaver &p_saver, std::ostream *r_out) {
	*r_out << p_saver.name;
}

// Why the save is written in place.
enum InPlaceReason {
	IN_PLACE_HARD_LINK,
	// The same where the file system reserves no room.
	IN_PLACE_HARD_LINK_UNRESERVED,
	IN_PLACE_FOLDER_TAKING_NO_NEW_FILE,
};

enum InPlaceRefusal {
	IN_PLACE_FULL_DISK,
	IN_PLACE_SIZE_LIMIT,
};

// The user nobody, as whom a test run as root saves where root could add
// a file.
const uid_t IN_PLACE_OTHER_USER = 65534;

// Runs p_save as IN_PLACE_OTHER_USER in a child when p_as_other and this is
// root, else here; what it returned.
Error in_place_run(bool p_as_other, const std::function<Error()> &p_save) {
	if (!p_as_other || geteuid() != 0) {
		return p_save();
	}
	fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (setresgid(IN_PLACE_OTHER_USER, IN_PLACE_OTHER_USER, IN_PLACE_OTHER_USER) != 0 || setgroups(0, nullptr) != 0 ||
				setresuid(IN_PLACE_OTHER_USER, IN_PLACE_OTHER_USER, IN_PLACE_OTHER_USER) != 0) {
			_exit(100);
		}
		_exit(int(p_save()));
	}
	int status = 0;
	if (pid < 0 || WITHIN_DEADLINE(waitpid(pid, &status, 0)) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 100) {
		return ERR_BUG;
	}
	return Error(WEXITSTATUS(status));
}

typedef std::tuple<InPlaceSaver, InPlaceReason, InPlaceRefusal> InPlaceCase;

class FullDiskInPlaceSaveTest : public ::testing::TestWithParam<InPlaceCase> {
protected:
	void TearDown() override {
		InPlaceOutput::set_features_used(InPlaceOutput::FEATURE_ALL);
	}
};

TEST_P(FullDiskInPlaceSaveTest, TheOldSaveStaysUnderEveryNameAndASaveThatFitsGoesIn) {
	const InPlaceSaver &saver = std::get<0>(GetParam());
	const InPlaceReason reason = std::get<1>(GetParam());
	const InPlaceRefusal refusal = std::get<2>(GetParam());
	tandu_test::SmallDisk disk(IN_PLACE_DISK_BYTES);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const bool as_other = reason == IN_PLACE_FOLDER_TAKING_NO_NEW_FILE;
	std::string folder = disk.file("");
	folder.pop_back();
	if (as_other) {
		ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
		folder += "/shared";
		ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	}
	const std::string target = folder + "/" + saver.file;
	const String path = full_disk_str(target);
	ASSERT_EQ(saver.save(path, IN_PLACE_OLD_BYTES), OK);
	const std::string old_bytes = tandu_test::read_file(target);
	ASSERT_GE(old_bytes.size(), size_t(IN_PLACE_OLD_BYTES));
	std::vector<std::string> names = { saver.file };
	if (as_other) {
		if (geteuid() == 0) {
			ASSERT_EQ(chown(target.c_str(), IN_PLACE_OTHER_USER, IN_PLACE_OTHER_USER), 0);
		}
		ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
	} else {
		ASSERT_EQ(link(target.c_str(), (folder + "/other name").c_str()), 0);
		names.push_back("other name");
		std::sort(names.begin(), names.end());
	}
	if (reason == IN_PLACE_HARD_LINK_UNRESERVED) {
		InPlaceOutput::set_features_used(0);
	}
	const auto shown = [&]() {
		std::vector<std::string> texts = { tandu_test::read_file(target) };
		if (!as_other) {
			texts.push_back(tandu_test::read_file(folder + "/other name"));
		}
		return texts;
	};
	const std::vector<std::string> old_shown(shown().size(), old_bytes);

	{
		std::unique_ptr<tandu_test::FileSizeLimitScope> limit;
		if (refusal == IN_PLACE_FULL_DISK) {
			ASSERT_TRUE(disk.fill_leaving(IN_PLACE_DISK_LEFT));
		} else {
			limit.reset(new tandu_test::FileSizeLimitScope(IN_PLACE_FILE_SIZE_LIMIT));
		}
		tandu_test::ReportCapture capture;
		EXPECT_EQ(in_place_run(as_other, [&]() { return saver.save(path, IN_PLACE_BIG_BYTES); }), saver.refused);
		EXPECT_TRUE(shown() == old_shown) << "the old save was cut";
		if (!as_other || geteuid() != 0) {
			ASSERT_FALSE(capture.messages().empty());
			EXPECT_EQ(capture.messages().back().rfind("Writing failed; not replacing '" + target + "'.", 0), 0u) << capture.messages().back();
		}
	}
	const auto on_disk = [&]() {
		std::vector<std::string> expected = names;
		if (refusal == IN_PLACE_FULL_DISK && !as_other) {
			expected.push_back("filler");
			std::sort(expected.begin(), expected.end());
		}
		return expected;
	};
	EXPECT_EQ(tandu_test::folder_names(folder), on_disk());

	// With room for the growth alone (not for the whole new save beside the
	// old one), the big save goes in, and a small one after it leaves none
	// of the big one's bytes.
	if (refusal == IN_PLACE_FULL_DISK) {
		ASSERT_TRUE(disk.fill_leaving(size_t(IN_PLACE_BIG_BYTES - IN_PLACE_OLD_BYTES) + 64 * 1024));
	}
	tandu_test::TempDir elsewhere;
	for (const int bytes : { IN_PLACE_BIG_BYTES, IN_PLACE_OLD_BYTES + 1 }) {
		SCOPED_TRACE(bytes);
		ASSERT_EQ(in_place_run(as_other, [&]() { return saver.save(path, bytes); }), OK);
		ASSERT_EQ(saver.save(full_disk_str(elsewhere.file(saver.file)), bytes), OK);
		EXPECT_TRUE(shown() == std::vector<std::string>(old_shown.size(), tandu_test::read_file(elsewhere.file(saver.file)))) << "not every name shows the new save";
	}
	EXPECT_EQ(tandu_test::folder_names(folder), on_disk());
	chmod(folder.c_str(), 0755);
}

const InPlaceSaver IN_PLACE_SAVERS[] = {
	{ "ConfigFile", "game.cfg", in_place_save_config, ERR_FILE_CANT_WRITE },
	{ "BinaryResource", "image.res", in_place_save_image, ERR_CANT_CREATE },
	{ "PlainWriteUnderSaveAndSwap", "save.dat", in_place_write_file, ERR_FILE_CANT_WRITE },
};

std::string in_place_case_name(const ::testing::TestParamInfo<InPlaceCase> &p_info) {
	static const char *const reasons[] = { "HardLinked", "HardLinkedUnreserved", "InAFolderTakingNoNewFile" };
	static const char *const refusals[] = { "FullDisk", "SizeLimit" };
	return std::string(std::get<0>(p_info.param).name) + reasons[std::get<1>(p_info.param)] + refusals[std::get<2>(p_info.param)];
}

INSTANTIATE_TEST_SUITE_P(Savers, FullDiskInPlaceSaveTest,
		::testing::Combine(::testing::ValuesIn(IN_PLACE_SAVERS),
				::testing::Values(IN_PLACE_HARD_LINK, IN_PLACE_HARD_LINK_UNRESERVED, IN_PLACE_FOLDER_TAKING_NO_NEW_FILE),
				::testing::Values(IN_PLACE_FULL_DISK, IN_PLACE_SIZE_LIMIT)),
		in_place_case_name);

} // namespace
