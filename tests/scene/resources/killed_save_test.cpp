// Saves killed at random instants, as a game that saves in a loop is when
// its player closes it or the system ends it: the target always loads as one
// whole save, and what a killed save leaves is gone after the next one.
#include "core/io/config_file.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "drivers/unix/temporary_output.h"
#include "scene/resources/animation.h"

#include "../scene_test_util.h"
#include "support/test_support.h"

#include <csignal>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tandu_test;

namespace {

// Bytes in each save: a save takes long enough to be killed while it writes.
const int KILLED_SAVE_BYTES = 64 * 1024;
// Sanitizer builds save several times slower: the pauses stretch to match,
// and fewer kills keep the run as short (what those builds look for, each
// kill meets alike).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int KILLED_SAVE_SLOWDOWN = 10;
#else
const int KILLED_SAVE_SLOWDOWN = 1;
#endif
// The longest pause before a kill: a few saves, so that kills fall on every
// instant of one.
const int KILLED_SAVE_LONGEST_PAUSE_US = 12000 * KILLED_SAVE_SLOWDOWN;

// The text of save number p_number: its number, then bytes that tell it
// from every other save's.
std::string killed_save_text(int p_number) {
	return std::to_string(p_number) + ":" + std::string(KILLED_SAVE_BYTES, char('a' + p_number % 26));
}

// The number of the save p_text is whole, or -1 when it is no save's whole.
int killed_save_number(const std::string &p_text) {
	const size_t colon = p_text.find(':');
	if (colon == std::string::npos || colon == 0 || colon > 9) {
		return -1;
	}
	const int number = atoi(p_text.substr(0, colon).c_str());
	return p_text == killed_save_text(number) ? number : -1;
}

String killed_save_str(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

std::string killed_save_std(const String &p_text) {
	const CharString bytes = p_text.utf8();
	return std::string(bytes.get_data(), bytes.length());
}

Error killed_save_config(const std::string &p_path, const std::string &p_text) {
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("save", "text", killed_save_str(p_text));
	return cf->save(killed_save_str(p_path));
}

std::string killed_save_load_config(const std::string &p_path) {
	Ref<ConfigFile> cf;
	cf.instance();
	return cf->load(killed_save_str(p_path)) == OK ? killed_save_std(cf->get_value("save", "text", String())) : std::string();
}

// A game's own save code on save-and-swap: a plain write of the whole file.
Error killed_save_swapped(const std::string &p_path, const std::string &p_text) {
	FileAccess::set_backup_save(true);
	Error err = OK;
	FileAccess *f = FileAccess::open(killed_save_str(p_path), FileAccess::WRITE, &err);
	if (f) {
		f->store_buffer((const uint8_t *)p_text.data(), int(p_text.size()));
		f->close();
		err = f->get_error();
		memdelete(f);
	}
	FileAccess::set_backup_save(false);
	return err;
}

std::string killed_save_load_file(const std::string &p_path) {
	return read_file(p_path);
}

Error killed_save_resource(const std::string &p_path, const std::string &p_text) {
	Ref<Animation> animation;
	animation.instance();
	animation->set_name(killed_save_str(p_text));
	return ResourceSaver::save(killed_save_str(p_path), animation);
}

std::string killed_save_load_resource(const std::string &p_path) {
	Error err = OK;
	Ref<Resource> loaded = ResourceLoader::load(killed_save_str(p_path), "", true, &err);
	return err == OK && loaded.is_valid() ? killed_save_std(loaded->get_name()) : std::string();
}

struct KilledSaverCase {
	const char *name;
	const char *file;
	Error (*save)(const std::string &, const std::string &);
	std::string (*load)(const std::string &);
	// What the saves may use of the file system (tests take features away).
	int features;
	int kills;
};

class KilledSaverTest : public SceneTest, public ::testing::WithParamInterface<KilledSaverCase> {
protected:
	void TearDown() override {
		TemporaryOutput::set_features_used(TemporaryOutput::FEATURE_ALL);
		SceneTest::TearDown();
	}
};

// A child saves one target in a loop and is killed after a random pause,
// hundreds of times. After each kill the target loads as one save whole;
// then the parent saves, and nothing but the target is left in the folder.
TEST_P(KilledSaverTest, TheTargetLoadsWholeAndTheNextSaveLeavesNothingElse) {
	const KilledSaverCase &c = GetParam();
	TemporaryOutput::set_features_used(c.features);
	TempDir dir;
	const std::string target = dir.file(c.file);
	int number = 0;
	ASSERT_EQ(c.save(target, killed_save_text(number)), OK);
	std::mt19937 pauses(153);
	std::uniform_int_distribution<int> pause_us(0, KILLED_SAVE_LONGEST_PAUSE_US);
	const int kills = c.kills * 2 / (1 + KILLED_SAVE_SLOWDOWN);
	int left = 0;
	int broken = 0;
	int child_saves = 0;
	for (int kill_count = 0; kill_count < kills; kill_count++) {
		const int first = number + 1;
		fflush(nullptr);
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			for (int n = first;; n++) {
				c.save(target, killed_save_text(n));
			}
		}
		usleep(useconds_t(pause_us(pauses)));
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);

		const int loaded = killed_save_number(c.load(target));
		if (loaded < 0) {
			broken++;
		} else if (loaded >= first) {
			child_saves++;
			number = loaded;
		}
		number++;
		ASSERT_EQ(c.save(target, killed_save_text(number)), OK);
		left += int(folder_names(dir.path()).size()) - 1;
	}
	EXPECT_EQ(broken, 0) << "kills after which the target was no save whole";
	EXPECT_EQ(left, 0) << "files left beside the target after the save that followed a kill, in " << kills << " kills";
	EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{ c.file });
	EXPECT_EQ(killed_save_number(c.load(target)), number);
	// The children saved between kills, so kills fell on saves under way.
	EXPECT_GT(child_saves, kills / 4);
}

const int KILLED_SAVE_ALL = TemporaryOutput::FEATURE_ALL;

INSTANTIATE_TEST_SUITE_P(Savers, KilledSaverTest,
                         ::testing::Values(
                             KilledSaverCase{ "ConfigFile", "game.cfg", killed_save_config, killed_save_load_config, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "SaveAndSwap", "save.dat", killed_save_swapped, killed_save_load_file, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "TextResource", "save.tres", killed_save_resource, killed_save_load_resource, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "BinaryResource", "save.res", killed_save_resource, killed_save_load_resource, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "ConfigFileWithoutMarks", "game.cfg", killed_save_config, killed_save_load_config, TemporaryOutput::FEATURE_UNNAMED_FILES, 100 },
                             KilledSaverCase{ "ConfigFileWithoutUnnamedFiles", "game.cfg", killed_save_config, killed_save_load_config, TemporaryOutput::FEATURE_MARKS, 100 },
                             KilledSaverCase{ "ConfigFileWithNeither", "game.cfg", killed_save_config, killed_save_load_config, 0, 100 }),
                         [](const ::testing::TestParamInfo<KilledSaverCase> &p_info) { return std::string(p_info.param.name); });

} // namespace
