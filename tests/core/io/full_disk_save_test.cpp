// Saves that meet a full disk: each whole-file saver writes a new file
// beside the old one and moves it into place only once it is whole, so the
// old save stays readable and the disk keeps nothing of the failed one.
#include "core/image.h"
#include "core/io/config_file.h"
#include "core/io/pck_packer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"

#include "binary_resource_test_util.h"
#include "support/project_dir_scope.h"
#include "support/small_disk.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

} // namespace
