// Saves killed at random instants, as a game that saves in a loop is when
// its player closes it or the system ends it: the target always loads as one
// whole save, and what a killed save leaves is gone after the next one.
#include "core/io/config_file.h"
#include "core/io/file_access_encrypted.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "drivers/unix/temporary_output.h"
#include "scene/resources/animation.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <new>
#include <poll.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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
// How long a child may take over its first save before the test fails: a
// machine busy with other work may keep it from running for a long while.
const int KILLED_SAVE_FIRST_SAVE_DEADLINE_MS = 120000;

// What a saving child tells its parent, in memory both share: the number of
// the save it began last and of the last one that returned OK.
struct KilledSaveProgress {
	std::atomic<int> begun{ 0 };
	std::atomic<int> done{ 0 };
};

// Holds a KilledSaveProgress in a shared mapping, which children forked
// while it lives write to and the parent reads.
class SharedKilledSaveProgress {
	void *mapping = MAP_FAILED;

public:
	SharedKilledSaveProgress() {
		mapping = mmap(nullptr, sizeof(KilledSaveProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		if (mapping != MAP_FAILED) {
			new (mapping) KilledSaveProgress();
		}
	}
	~SharedKilledSaveProgress() {
		if (mapping != MAP_FAILED) {
			munmap(mapping, sizeof(KilledSaveProgress));
		}
	}
	SharedKilledSaveProgress(const SharedKilledSaveProgress &) = delete;
	SharedKilledSaveProgress &operator=(const SharedKilledSaveProgress &) = delete;
	// Null when no shared mapping could be had.
	KilledSaveProgress *get() const { return mapping == MAP_FAILED ? nullptr : static_cast<KilledSaveProgress *>(mapping); }
};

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

// Stores p_text in p_file, closes it (a swapped file moves into place) and
// frees it; the file's error.
Error killed_save_store(FileAccess *p_file, const std::string &p_text) {
	p_file->store_buffer((const uint8_t *)p_text.data(), int(p_text.size()));
	p_file->close();
	const Error err = p_file->get_error();
	memdelete(p_file);
	return err;
}

// A game's own save code on save-and-swap: p_write is given the file opened
// for writing with backups on, and owns it.
Error killed_save_on_swap(const std::string &p_path, const std::function<Error(FileAccess *)> &p_write) {
	FileAccess::set_backup_save(true);
	Error err = OK;
	FileAccess *f = FileAccess::open(killed_save_str(p_path), FileAccess::WRITE, &err);
	if (f) {
		err = p_write(f);
	}
	FileAccess::set_backup_save(false);
	return err;
}

// A plain write of the whole file.
Error killed_save_swapped(const std::string &p_path, const std::string &p_text) {
	return killed_save_on_swap(p_path, [&](FileAccess *p_file) { return killed_save_store(p_file, p_text); });
}

// The same through an encrypted file, which owns the base file once open.
Error killed_save_encrypted(const std::string &p_path, const std::string &p_text) {
	return killed_save_on_swap(p_path, [&](FileAccess *p_base) {
		FileAccessEncrypted *f = memnew(FileAccessEncrypted);
		const Error err = f->open_and_parse_password(p_base, "a game's key", FileAccessEncrypted::MODE_WRITE_AES256);
		if (err != OK) {
			memdelete(p_base);
			memdelete(f);
			return err;
		}
		return killed_save_store(f, p_text);
	});
}

std::string killed_save_load_encrypted(const std::string &p_path) {
	FileAccess *base = FileAccess::open(killed_save_str(p_path), FileAccess::READ);
	if (!base) {
		return std::string();
	}
	FileAccessEncrypted *f = memnew(FileAccessEncrypted);
	std::string text;
	if (f->open_and_parse_password(base, "a game's key", FileAccessEncrypted::MODE_READ) == OK) {
		text.assign(size_t(f->get_len()), '\0');
		f->get_buffer((uint8_t *)&text[0], int(text.size()));
	} else {
		memdelete(base);
	}
	memdelete(f);
	return text;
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

// The game's project settings, as ProjectSettings.save writes them to the
// project's folder, with the text as the game's name.
Error killed_save_project(const std::string &p_path, const std::string &p_text) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	const size_t slash = p_path.rfind('/');
	ProjectDirScope project(p_path.substr(0, slash));
	const String name = "application/config/name";
	const Variant before = settings->has_setting(name) ? settings->get(name) : Variant();
	settings->set(name, killed_save_str(p_text));
	const Error err = p_path.substr(slash + 1) == "project.tandu" ? settings->save() : ERR_BUG;
	settings->set(name, before);
	return err;
}

std::string killed_save_load_project(const std::string &p_path) {
	Ref<ConfigFile> cf;
	cf.instance();
	return cf->load(killed_save_str(p_path)) == OK ? killed_save_std(cf->get_value("application", "config/name", String())) : std::string();
}

// True when p_bytes is what a save left that a kill stopped while it copied
// p_new over p_old in place: p_new as far as the copy got, then p_old.
bool killed_save_is_mixed(const std::string &p_bytes, const std::string &p_new, const std::string &p_old) {
	size_t common = 0;
	while (common < p_bytes.size() && common < p_new.size() && p_bytes[common] == p_new[common]) {
		common++;
	}
	return p_bytes.substr(common) == (common < p_old.size() ? p_old.substr(common) : std::string());
}

// The pages of the file at p_path that the system holds in memory and has
// not yet written to the disk, or -1 when this process cannot tell (the
// frames behind a mapping and their flags are shown to root alone).
int killed_save_unwritten_pages(const std::string &p_path) {
	const int fd = open(p_path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return -1;
	}
	struct stat st;
	const bool sized = fstat(fd, &st) == 0 && st.st_size > 0;
	void *map = sized ? mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
	close(fd);
	if (map == MAP_FAILED) {
		return -1;
	}
	const long page = sysconf(_SC_PAGESIZE);
	const int frames = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
	const int flags = open("/proc/kpageflags", O_RDONLY | O_CLOEXEC);
	int unwritten = frames >= 0 && flags >= 0 ? 0 : -1;
	// A page's entry: bit 63 says it is in memory, bits 0-54 name its frame;
	// a frame's flags: bit 4 says it is dirty.
	const uint64_t FRAME_MASK = (uint64_t(1) << 55) - 1;
	for (off_t at = 0; unwritten >= 0 && at < st.st_size; at += page) {
		const volatile char *byte = static_cast<const volatile char *>(map) + at;
		(void)*byte;
		uint64_t entry = 0;
		uint64_t frame_flags = 0;
		const bool seen = pread(frames, &entry, sizeof(entry), off_t(uintptr_t(byte) / uintptr_t(page) * sizeof(entry))) == ssize_t(sizeof(entry)) &&
				(entry >> 63) != 0 && (entry & FRAME_MASK) != 0 &&
				pread(flags, &frame_flags, sizeof(frame_flags), off_t((entry & FRAME_MASK) * sizeof(frame_flags))) == ssize_t(sizeof(frame_flags));
		unwritten = seen ? unwritten + int((frame_flags >> 4) & 1) : -1;
	}
	if (frames >= 0) {
		close(frames);
	}
	if (flags >= 0) {
		close(flags);
	}
	munmap(map, size_t(st.st_size));
	return unwritten;
}

struct KilledSaverCase {
	const char *name;
	const char *file;
	Error (*save)(const std::string &, const std::string &);
	std::string (*load)(const std::string &);
	// What the saves may use of the file system (tests take features away).
	int features;
	int kills;
	// The target has a second name, so that its saves are written in place.
	bool linked = false;
};

// The second name a linked row's target is given.
const char *const KILLED_SAVE_OTHER_NAME = "other name";
// At most one kill in this many may fall on an in-place save's copy over
// the target: the copy is one write among a save's many steps.
const int KILLED_SAVE_IN_COPY_SHARE = 10;

// Saver tests take file system features away; each gives them back.
class SaveFeaturesTest : public SceneTest {
protected:
	void TearDown() override {
		TemporaryOutput::set_features_used(TemporaryOutput::FEATURE_ALL);
		SceneTest::TearDown();
	}
};

class KilledSaverTest : public SaveFeaturesTest, public ::testing::WithParamInterface<KilledSaverCase> {};

// A child saves one target in a loop and is killed after a random pause,
// hundreds of times. The pause starts once the child's first save is done,
// so that however long a busy machine keeps the child waiting, each kill
// falls on its saves and not before them. After each kill the target loads
// as one save whole, never older than the last one that returned; then the
// parent saves, and nothing but the target is left in the folder.
TEST_P(KilledSaverTest, TheTargetLoadsWholeAndTheNextSaveLeavesNothingElse) {
	const KilledSaverCase &c = GetParam();
	TemporaryOutput::set_features_used(c.features);
	TempDir dir;
	TempDir elsewhere;
	const std::string target = dir.file(c.file);
	SharedKilledSaveProgress shared;
	KilledSaveProgress *progress = shared.get();
	ASSERT_NE(progress, nullptr);
	int number = 0;
	ASSERT_EQ(c.save(target, killed_save_text(number)), OK);
	std::vector<std::string> names = { c.file };
	if (c.linked) {
		ASSERT_EQ(link(target.c_str(), dir.file(KILLED_SAVE_OTHER_NAME).c_str()), 0);
		names.push_back(KILLED_SAVE_OTHER_NAME);
		std::sort(names.begin(), names.end());
	}
	// The bytes save p_number leaves, saved where no kill falls.
	const auto bytes_of = [&](int p_number) {
		const std::string path = elsewhere.file(c.file);
		return c.save(path, killed_save_text(p_number)) == OK ? read_file(path) : std::string();
	};
	std::mt19937 pauses(153);
	std::uniform_int_distribution<int> pause_us(0, KILLED_SAVE_LONGEST_PAUSE_US);
	const int kills = c.kills * 2 / (1 + KILLED_SAVE_SLOWDOWN);
	int left = 0;
	int broken = 0;
	int mixed = 0;
	int lost = 0;
	int child_saves = 0;
	int under_way = 0;
	for (int kill_count = 0; kill_count < kills; kill_count++) {
		const int first = number + 1;
		progress->begun = number;
		progress->done = number;
		int first_done[2];
		ASSERT_EQ(pipe(first_done), 0);
		fflush(nullptr);
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			close(first_done[0]);
			for (int n = first;; n++) {
				progress->begun = n;
				if (n == first + 1) {
					// Told once the next save has begun, so that the parent's
					// pause never starts with the child between two saves.
					const char said = 'y';
					if (write(first_done[1], &said, 1) != 1) {
						_exit(1);
					}
				}
				if (c.save(target, killed_save_text(n)) == OK) {
					progress->done = n;
				}
			}
		}
		close(first_done[1]);
		pollfd ready = { first_done[0], POLLIN, 0 };
		char said = 0;
		const bool started = poll(&ready, 1, KILLED_SAVE_FIRST_SAVE_DEADLINE_MS) == 1 && read(first_done[0], &said, 1) == 1;
		close(first_done[0]);
		if (started) {
			usleep(useconds_t(pause_us(pauses)));
		}
		kill(pid, SIGKILL);
		WITHIN_DEADLINE(waitpid(pid, nullptr, 0));
		ASSERT_TRUE(started) << "the child's first save did not end within " << KILLED_SAVE_FIRST_SAVE_DEADLINE_MS << " ms";
		const int begun = progress->begun;
		const int done = progress->done;
		under_way += begun > done ? 1 : 0;

		const int loaded = killed_save_number(c.load(target));
		if (loaded < 0) {
			// Written in place, a kill during the copy leaves the new save
			// as far as it got, the old after it: anything else is a cut.
			const bool in_copy = c.linked && begun > done && killed_save_is_mixed(read_file(target), bytes_of(begun), bytes_of(begun - 1));
			mixed += in_copy ? 1 : 0;
			broken += in_copy ? 0 : 1;
		} else {
			lost += loaded < done ? 1 : 0;
			if (loaded >= first) {
				child_saves++;
				number = loaded;
			}
		}
		if (c.linked) {
			EXPECT_EQ(read_file(dir.file(KILLED_SAVE_OTHER_NAME)), read_file(target)) << "kill " << kill_count;
		}
		if (loaded < 0 && begun >= first) {
			number = begun;
		}
		number++;
		ASSERT_EQ(c.save(target, killed_save_text(number)), OK);
		left += int(folder_names(dir.path()).size() - names.size());
	}
	EXPECT_EQ(broken, 0) << "kills after which the target was no save whole";
	EXPECT_LE(mixed, kills / KILLED_SAVE_IN_COPY_SHARE) << "kills that fell on the copy over the target";
	EXPECT_EQ(lost, 0) << "kills after which the target was older than the last save that returned";
	EXPECT_EQ(left, 0) << "files left beside the target after the save that followed a kill, in " << kills << " kills";
	EXPECT_EQ(folder_names(dir.path()), names);
	EXPECT_EQ(killed_save_number(c.load(target)), number);
	// Every child saved before its kill, and the kills fell on saves under way.
	EXPECT_EQ(child_saves + mixed, kills);
	EXPECT_GT(under_way, kills / 2);
}

// What a save wrote is on the disk when it returns, before its name took the
// old file's place: a kill leaves the system's memory as it was, a power cut
// does not, and a name moved over the old file ahead of the data it names
// would leave the target empty or short. A file written plainly in the same
// folder shows that the system still held its pages unwritten.
TEST_P(KilledSaverTest, ASaveIsOnTheDiskWhenItReturns) {
	const KilledSaverCase &c = GetParam();
	TemporaryOutput::set_features_used(c.features);
	TempDir dir;
	const int plain = killed_save_unwritten_pages(dir.write("plain.txt", killed_save_text(0)));
	if (plain < 0) {
		GTEST_SKIP() << "this process cannot see which pages are written (it takes root)";
	}
	if (plain == 0) {
		GTEST_SKIP() << "the system wrote a plain file back at once: nothing shows here";
	}
	const std::string target = dir.file(c.file);
	// The first save makes the target, the next ones replace it (or write it
	// in place once it has a second name).
	for (int number = 1; number <= 3; number++) {
		ASSERT_EQ(c.save(target, killed_save_text(number)), OK);
		EXPECT_EQ(killed_save_unwritten_pages(target), 0) << "save " << number;
		if (number == 1 && c.linked) {
			ASSERT_EQ(link(target.c_str(), dir.file(KILLED_SAVE_OTHER_NAME).c_str()), 0);
		}
	}
	EXPECT_EQ(killed_save_number(c.load(target)), 3);
}

const int KILLED_SAVE_ALL = TemporaryOutput::FEATURE_ALL;

INSTANTIATE_TEST_SUITE_P(Savers, KilledSaverTest,
                         ::testing::Values(
                             KilledSaverCase{ "ConfigFile", "game.cfg", killed_save_config, killed_save_load_config, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "SaveAndSwap", "save.dat", killed_save_swapped, killed_save_load_file, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "TextResource", "save.tres", killed_save_resource, killed_save_load_resource, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "BinaryResource", "save.res", killed_save_resource, killed_save_load_resource, KILLED_SAVE_ALL, 200 },
                             KilledSaverCase{ "ConfigFileWithoutUnnamedFiles", "game.cfg", killed_save_config, killed_save_load_config, 0, 100 },
                             KilledSaverCase{ "ProjectSettings", "project.tandu", killed_save_project, killed_save_load_project, KILLED_SAVE_ALL, 100 },
                             KilledSaverCase{ "ConfigFileWithTwoNames", "game.cfg", killed_save_config, killed_save_load_config, KILLED_SAVE_ALL, 200, true },
                             KilledSaverCase{ "SaveAndSwapWithTwoNames", "save.dat", killed_save_swapped, killed_save_load_file, KILLED_SAVE_ALL, 200, true },
                             KilledSaverCase{ "BinaryResourceWithTwoNames", "save.res", killed_save_resource, killed_save_load_resource, KILLED_SAVE_ALL, 100, true },
                             KilledSaverCase{ "ProjectSettingsWithTwoNames", "project.tandu", killed_save_project, killed_save_load_project, KILLED_SAVE_ALL, 100, true }),
                         [](const ::testing::TestParamInfo<KilledSaverCase> &p_info) { return std::string(p_info.param.name); });

// Files of a game's own beside its save, at the names a save's new file has
// had or might be taken for (hidden, ending in .tmp, empty or not), are the
// game's: saving the target, on a file system with unnamed files or
// without, never removes or changes one.
struct GameFileSaverCase {
	const char *name;
	const char *file;
	Error (*save)(const std::string &, const std::string &);
	std::string (*load)(const std::string &);
};

class GameFileBesideASaveTest : public SaveFeaturesTest, public ::testing::WithParamInterface<GameFileSaverCase> {};

TEST_P(GameFileBesideASaveTest, IsNeverRemovedOrChanged) {
	const GameFileSaverCase &c = GetParam();
	for (const int features : { int(TemporaryOutput::FEATURE_ALL), 0 }) {
		SCOPED_TRACE(features == 0 ? "named from the start" : "unnamed until whole");
		TemporaryOutput::set_features_used(features);
		TempDir dir;
		const std::string target = dir.file(c.file);
		const std::string hidden = std::string(".") + c.file;
		const std::vector<std::pair<std::string, std::string>> owns = {
			{ hidden + ".tmp", "the game's" },
			{ std::string(c.file) + ".tmp", "" },
			{ hidden + ".tmp.tmp", "" },
			{ hidden + ".0000000000000000", "" },
		};
		for (const auto &own : owns) {
			dir.write(own.first, own.second);
		}
		for (int number = 0; number < 3; number++) {
			ASSERT_EQ(c.save(target, killed_save_text(number)), OK);
			EXPECT_EQ(killed_save_number(c.load(target)), number);
		}
		// Empty, the game's first file too.
		dir.write(owns[0].first, "");
		ASSERT_EQ(c.save(target, killed_save_text(3)), OK);
		EXPECT_EQ(killed_save_number(c.load(target)), 3);
		EXPECT_EQ(folder_names(dir.path()).size(), owns.size() + 1);
		EXPECT_EQ(read_file(dir.file(owns[0].first)), "");
		for (size_t i = 1; i < owns.size(); i++) {
			EXPECT_EQ(read_file(dir.file(owns[i].first)), owns[i].second) << owns[i].first;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Savers, GameFileBesideASaveTest,
                         ::testing::Values(
                             GameFileSaverCase{ "ConfigFile", "save.cfg", killed_save_config, killed_save_load_config },
                             GameFileSaverCase{ "SaveAndSwap", "save.dat", killed_save_swapped, killed_save_load_file },
                             GameFileSaverCase{ "EncryptedSaveAndSwap", "save.enc", killed_save_encrypted, killed_save_load_encrypted },
                             GameFileSaverCase{ "TextResource", "save.tres", killed_save_resource, killed_save_load_resource },
                             GameFileSaverCase{ "BinaryResource", "save.res", killed_save_resource, killed_save_load_resource }),
                         [](const ::testing::TestParamInfo<GameFileSaverCase> &p_info) { return std::string(p_info.param.name); });

// A whole-file save writes what a write of the file would, wherever that
// write works: a new file stands in for the old one only where it keeps all
// the old one had that a write keeps (its other names, owner and group),
// and the file is written in place where it cannot, synced as well.
class WholeFileSaveTest : public GameFileBesideASaveTest {};

// Every name of a file with several (hard links) shows the new save.
TEST_P(WholeFileSaveTest, KeepsEveryNameOfAFileWithSeveral) {
	const GameFileSaverCase &c = GetParam();
	TempDir dir;
	const std::string target = dir.file(c.file);
	ASSERT_EQ(c.save(target, killed_save_text(1)), OK);
	const std::string other = dir.file("other name");
	ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
	for (int number = 2; number <= 3; number++) {
		ASSERT_EQ(c.save(target, killed_save_text(number)), OK);
		EXPECT_EQ(killed_save_number(c.load(target)), number);
		EXPECT_EQ(read_file(other), read_file(target));
	}
	struct stat a;
	struct stat b;
	ASSERT_EQ(stat(target.c_str(), &a), 0);
	ASSERT_EQ(stat(other.c_str(), &b), 0);
	EXPECT_EQ(a.st_ino, b.st_ino);
	EXPECT_EQ(a.st_nlink, 2u);
	EXPECT_EQ(folder_names(dir.path()).size(), 2u);
}

// The user nobody, for a test run as root to act as a user without root's
// rights.
const uid_t WHOLE_FILE_SAVE_OTHER_USER = 65534;

// Runs p_act in a child as WHOLE_FILE_SAVE_OTHER_USER when this process is
// root, else in this process as this user; the error p_act gave.
Error whole_file_save_as_other_user(const std::function<Error()> &p_act) {
	if (geteuid() != 0) {
		return p_act();
	}
	fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (setresgid(WHOLE_FILE_SAVE_OTHER_USER, WHOLE_FILE_SAVE_OTHER_USER, WHOLE_FILE_SAVE_OTHER_USER) != 0 ||
				setgroups(0, nullptr) != 0 ||
				setresuid(WHOLE_FILE_SAVE_OTHER_USER, WHOLE_FILE_SAVE_OTHER_USER, WHOLE_FILE_SAVE_OTHER_USER) != 0) {
			_exit(100);
		}
		_exit(int(p_act()));
	}
	int status = 0;
	if (pid < 0 || WITHIN_DEADLINE(waitpid(pid, &status, 0)) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 100) {
		return ERR_BUG;
	}
	return Error(WEXITSTATUS(status));
}

// A file the game may write in a folder it may not add to (a folder of
// another user's, given to the game's file alone) is saved in place.
TEST_P(WholeFileSaveTest, WritesAFileInAFolderThatTakesNoNewFile) {
	const GameFileSaverCase &c = GetParam();
	TempDir dir;
	const std::string folder = dir.file("shared");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	const std::string target = folder + "/" + c.file;
	ASSERT_EQ(c.save(target, killed_save_text(1)), OK);
	if (geteuid() == 0) {
		ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
		ASSERT_EQ(chown(target.c_str(), WHOLE_FILE_SAVE_OTHER_USER, WHOLE_FILE_SAVE_OTHER_USER), 0);
	}
	ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
	for (int number = 2; number <= 3; number++) {
		EXPECT_EQ(whole_file_save_as_other_user([&]() { return c.save(target, killed_save_text(number)); }), OK);
		EXPECT_EQ(killed_save_number(c.load(target)), number);
	}
	EXPECT_EQ(folder_names(folder), std::vector<std::string>{ c.file });
	chmod(folder.c_str(), 0755);
}

// Saved by a game run as root, a file of another user's stays theirs, with
// its group, so that user's next save works as before.
TEST_P(WholeFileSaveTest, KeepsTheOwnerAndGroupOfAFileOfAnotherUsers) {
	const GameFileSaverCase &c = GetParam();
	if (geteuid() != 0) {
		GTEST_SKIP() << "only root makes files of another user's";
	}
	TempDir dir;
	ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
	const std::string target = dir.file(c.file);
	ASSERT_EQ(c.save(target, killed_save_text(1)), OK);
	ASSERT_EQ(chown(target.c_str(), WHOLE_FILE_SAVE_OTHER_USER, WHOLE_FILE_SAVE_OTHER_USER), 0);
	ASSERT_EQ(c.save(target, killed_save_text(2)), OK);
	struct stat st;
	ASSERT_EQ(stat(target.c_str(), &st), 0);
	EXPECT_EQ(st.st_uid, WHOLE_FILE_SAVE_OTHER_USER);
	EXPECT_EQ(st.st_gid, gid_t(WHOLE_FILE_SAVE_OTHER_USER));
	EXPECT_EQ(whole_file_save_as_other_user([&]() { return c.save(target, killed_save_text(3)); }), OK);
	EXPECT_EQ(killed_save_number(c.load(target)), 3);
	EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{ c.file });
}

INSTANTIATE_TEST_SUITE_P(Savers, WholeFileSaveTest,
                         ::testing::Values(
                             GameFileSaverCase{ "ConfigFile", "save.cfg", killed_save_config, killed_save_load_config },
                             GameFileSaverCase{ "SaveAndSwap", "save.dat", killed_save_swapped, killed_save_load_file },
                             GameFileSaverCase{ "EncryptedSaveAndSwap", "save.enc", killed_save_encrypted, killed_save_load_encrypted },
                             GameFileSaverCase{ "TextResource", "save.tres", killed_save_resource, killed_save_load_resource },
                             GameFileSaverCase{ "BinaryResource", "save.res", killed_save_resource, killed_save_load_resource }),
                         [](const ::testing::TestParamInfo<GameFileSaverCase> &p_info) { return std::string(p_info.param.name); });

} // namespace
