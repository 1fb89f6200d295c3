// A whole-file save over a file that cannot be opened for writing fails as a
// write in place would, and leaves that file as it was.
#include "core/io/config_file.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/dir_access.h"
#include "scene/resources/animation.h"

#include "../scene_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandu_test;

namespace {

// Permissions bind everyone but the superuser: a test run by it saves as
// "nobody" for one scope.
class UnprivilegedScope {
	bool dropped = false;

public:
	UnprivilegedScope() {
		if (geteuid() == 0) {
			dropped = setegid(65534) == 0 && seteuid(65534) == 0;
		}
	}
	~UnprivilegedScope() {
		if (dropped) {
			seteuid(0);
			setegid(0);
		}
	}
	bool bound() const { return geteuid() != 0; }
};

Error read_only_save_config(const String &p_path) {
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("save", "v", "new");
	return cf->save(p_path);
}

Error read_only_save_resource(const String &p_path) {
	Ref<Animation> animation;
	animation.instance();
	animation->set_name("new");
	return ResourceSaver::save(p_path, animation);
}

Error read_only_copy(const String &p_path) {
	DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	const Error err = da->copy(p_path.get_base_dir().plus_file("source"), p_path);
	memdelete(da);
	return err;
}

struct ReadOnlySaveCase {
	const char *name;
	const char *file;
	Error (*save)(const String &);
	// What the save returns: what it returns when its open fails.
	Error error;
};

class ReadOnlySaveTest : public SceneTest, public ::testing::WithParamInterface<ReadOnlySaveCase> {
};

TEST_P(ReadOnlySaveTest, AReadOnlyTargetIsRefusedAndKept) {
	const ReadOnlySaveCase &c = GetParam();
	TempDir dir;
	// The folder is anyone's to write in: only the target is read-only.
	ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
	dir.write("source", "new");
	ASSERT_EQ(chmod(dir.file("source").c_str(), 0644), 0);
	const std::string target = dir.write(c.file, "old");
	ASSERT_EQ(chmod(target.c_str(), 0444), 0);

	Error err = OK;
	{
		UnprivilegedScope unprivileged;
		ASSERT_TRUE(unprivileged.bound()) << "cannot leave the superuser's rights";
		ReportCapture capture;
		err = c.save(String::utf8(target.c_str()));
	}
	EXPECT_EQ(err, c.error);
	EXPECT_EQ(read_file(target), "old");
	struct stat st;
	ASSERT_EQ(stat(target.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0444u);
	EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{ "source", c.file }));
}

INSTANTIATE_TEST_SUITE_P(Saves, ReadOnlySaveTest,
		::testing::Values(
				ReadOnlySaveCase{ "ConfigFile", "target.cfg", read_only_save_config, ERR_FILE_CANT_OPEN },
				ReadOnlySaveCase{ "TextResource", "target.tres", read_only_save_resource, ERR_CANT_OPEN },
				ReadOnlySaveCase{ "BinaryResource", "target.res", read_only_save_resource, ERR_FILE_CANT_OPEN },
				ReadOnlySaveCase{ "DirectoryCopy", "target.dat", read_only_copy, ERR_FILE_CANT_OPEN }),
		[](const ::testing::TestParamInfo<ReadOnlySaveCase> &p_info) { return std::string(p_info.param.name); });

} // namespace
