// Saves written in place (over a file with a second name, which no new file
// can stand in for) that a full copy-on-write disk, a kill or a big save
// meets: the file is the old save or the new one, whole, at every instant,
// and a file that is neither is never read as a good save.
#include "core/io/config_file.h"
#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "drivers/unix/in_place_output.h"

#include "support/loop_disk.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <functional>
#include <new>
#include <poll.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer builds save several times slower: fewer kills keep the run as
// short, and the sanitizers' allocators keep no address space limit.
const int CUT_SAVE_SLOWDOWN = 10;
const bool CUT_SAVE_ADDRESS_LIMIT = false;
#else
const int CUT_SAVE_SLOWDOWN = 1;
const bool CUT_SAVE_ADDRESS_LIMIT = true;
#endif
// How long a child that saves may take before the test fails: a machine busy
// with other work may keep it from running for a long while.
const int CUT_SAVE_CHILD_DEADLINE_MS = 300000;

String cut_save_str(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

// The text of save p_number, about p_bytes long: its number at both ends,
// and letters that differ for every number between, so that a save that is
// part one number and part another is told from both.
std::string cut_save_text(int p_number, size_t p_bytes) {
	const std::string mark = "save " + std::to_string(p_number) + "|";
	std::string text = mark;
	text.resize(p_bytes > 2 * mark.size() ? p_bytes - mark.size() : mark.size());
	uint32_t state = uint32_t(p_number) * 2654435761u + 1;
	for (size_t i = mark.size(); i < text.size(); i++) {
		state = state * 1103515245u + 12345u;
		text[i] = char('a' + (state >> 24) % 26);
	}
	return text + mark;
}

// How a game saves, and how it reads the save back at its next start: the
// text, or empty when the save does not load.
struct CutSaveSaver {
	const char *name;
	// The saved file's name, whose extension picks a resource's format.
	const char *file;
	// What the save returns when it cannot be made.
	Error refused;
	Error (*save)(const std::string &p_path, const std::string &p_text);
	std::string (*load)(const std::string &p_path);
};

Error cut_save_save_config(const std::string &p_path, const std::string &p_text) {
	Ref<ConfigFile> cf;
	cf.instance();
	cf->set_value("save", "v", cut_save_str(p_text));
	return cf->save(cut_save_str(p_path));
}

std::string cut_save_load_config(const std::string &p_path) {
	Ref<ConfigFile> cf;
	cf.instance();
	if (cf->load(cut_save_str(p_path)) != OK) {
		return std::string();
	}
	const CharString text = String(cf->get_value("save", "v", String())).utf8();
	return std::string(text.get_data(), size_t(text.length()));
}

// A game's own save code: the bytes through a file opened for writing, with
// save-and-swap on.
Error cut_save_save_file(const std::string &p_path, const std::string &p_text) {
	FileAccess::set_backup_save(true);
	Error err = OK;
	FileAccess *f = FileAccess::open(cut_save_str(p_path), FileAccess::WRITE, &err);
	if (f) {
		f->store_buffer((const uint8_t *)p_text.data(), int(p_text.size()));
		f->close();
		err = f->get_error();
		memdelete(f);
	}
	FileAccess::set_backup_save(false);
	return err;
}

std::string cut_save_load_file(const std::string &p_path) {
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(cut_save_str(p_path));
	return std::string((const char *)bytes.ptr(), size_t(bytes.size()));
}

// A resource in the binary format, the text as its name.
Error cut_save_save_resource(const std::string &p_path, const std::string &p_text) {
	Ref<Resource> resource;
	resource.instance();
	resource->set_name(cut_save_str(p_text));
	return ResourceSaver::save(cut_save_str(p_path), resource);
}

std::string cut_save_load_resource(const std::string &p_path) {
	Error err = OK;
	Ref<Resource> loaded = ResourceLoader::load(cut_save_str(p_path), "", true, &err);
	if (err != OK || loaded.is_null()) {
		return std::string();
	}
	const CharString text = loaded->get_name().utf8();
	return std::string(text.get_data(), size_t(text.length()));
}

const CutSaveSaver CUT_SAVE_SAVERS[] = {
	{ "ConfigFile", "save.cfg", ERR_FILE_CANT_WRITE, cut_save_save_config, cut_save_load_config },
	{ "PlainWrite", "save.dat", ERR_FILE_CANT_WRITE, cut_save_save_file, cut_save_load_file },
	{ "BinaryResource", "save.res", ERR_CANT_CREATE, cut_save_save_resource, cut_save_load_resource },
};

// Runs p_work in a child and waits for it, at most
// CUT_SAVE_CHILD_DEADLINE_MS; its exit status, or -1 when it was killed or
// ended by a signal (r_signal says which), -2 past the deadline.
int cut_save_run_child(const std::function<int()> &p_work, int *r_signal = nullptr) {
	fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		_exit(p_work());
	}
	if (pid < 0) {
		return -1;
	}
	int status = 0;
	for (int waited = 0;; waited++) {
		const pid_t ended = WITHIN_DEADLINE(waitpid(pid, &status, WNOHANG));
		if (ended == pid) {
			break;
		}
		if (ended < 0 || waited >= CUT_SAVE_CHILD_DEADLINE_MS) {
			kill(pid, SIGKILL);
			WITHIN_DEADLINE(waitpid(pid, &status, 0));
			return -2;
		}
		usleep(1000);
	}
	if (r_signal) {
		*r_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The keep folder of every save of one test: a folder of its own, checked
// empty at the end.
class CutSaveTest : public ::testing::Test {
protected:
	tandu_test::TempDir keep;

	void SetUp() override {
		InPlaceOutput::set_keep_folder(cut_save_str(keep.path()));
	}
	void TearDown() override {
		InPlaceOutput::set_keep_folder(String());
		InPlaceOutput::set_step_observer(nullptr);
		InPlaceOutput::set_features_used(InPlaceOutput::FEATURE_ALL);
		FileAccess::set_backup_save(false);
	}
};

// A full copy-on-write disk: a save's copy over the old bytes needs room for
// new blocks however the room was reserved, so the disk fills part way
// through it. The disk and the sizes the games met: a 12,000,000-character
// save with 4 to 8 MiB free.
const size_t COW_DISK_BYTES = 96 * 1024 * 1024;
const size_t COW_SAVE_BYTES = 12000000;
// Room for the new save and the kept old one: the save goes in.
const size_t COW_ROOM_MIB = 48;
const size_t COW_FREE_MIB[] = { 4, 5, 6, 7, 8, COW_ROOM_MIB };

// Where the kept old bytes go: a folder on another disk (the user folder of
// a game whose saves lie elsewhere), or the full disk itself.
enum CowKeepFolder {
	COW_KEPT_ELSEWHERE,
	COW_KEPT_ON_THE_FULL_DISK,
};

// The last: whether the save knows the disk for a copy-on-write one (and
// refuses a save there is no room for before it starts), or meets it as an
// unknown file system, where the copy fails part way and is undone.
typedef std::tuple<CutSaveSaver, size_t, CowKeepFolder, bool> CowCase;

class FullCopyOnWriteDiskSaveTest : public CutSaveTest, public ::testing::WithParamInterface<CowCase> {};

TEST_P(FullCopyOnWriteDiskSaveTest, TheFileIsTheOldSaveOrTheNewAndReadsAsIt) {
	const CutSaveSaver &saver = std::get<0>(GetParam());
	const size_t free_mib = std::get<1>(GetParam());
	tandu_test::LoopDisk disk(COW_DISK_BYTES, "btrfs");
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	if (!std::get<3>(GetParam())) {
		InPlaceOutput::set_features_used(InPlaceOutput::FEATURE_ALL & ~InPlaceOutput::FEATURE_COPY_ON_WRITE_KNOWN);
	}
	std::string keep_folder = keep.path();
	if (std::get<2>(GetParam()) == COW_KEPT_ON_THE_FULL_DISK) {
		keep_folder = disk.file("user");
		ASSERT_EQ(mkdir(keep_folder.c_str(), 0700), 0);
		InPlaceOutput::set_keep_folder(cut_save_str(keep_folder));
	}
	const std::string target = disk.file(saver.file);
	const std::string old_text = cut_save_text(1, COW_SAVE_BYTES);
	const std::string new_text = cut_save_text(2, COW_SAVE_BYTES);
	ASSERT_EQ(saver.save(target, old_text), OK);
	const std::string old_bytes = tandu_test::read_file(target);
	ASSERT_EQ(link(target.c_str(), disk.file("other name").c_str()), 0);
	ASSERT_TRUE(disk.fill_leaving(free_mib * 1024 * 1024));

	Error err = OK;
	{
		tandu_test::ReportCapture capture;
		err = saver.save(target, new_text);
	}
	const std::string bytes = tandu_test::read_file(target);
	EXPECT_EQ(tandu_test::read_file(disk.file("other name")), bytes);
	std::string loaded;
	std::vector<std::string> reports;
	{
		tandu_test::ReportCapture capture;
		loaded = saver.load(target);
		reports = capture.messages();
	}
	if (free_mib >= COW_ROOM_MIB) {
		EXPECT_EQ(err, OK) << "a save with room for it failed";
	}
	const std::vector<std::string> kept = tandu_test::folder_names(keep_folder);
	if (err == OK) {
		EXPECT_TRUE(loaded == new_text) << "the save returned OK and the file does not read as it";
	} else if (!std::get<3>(GetParam()) && loaded.empty() && kept.size() == 1) {
		// Unknown to the save, the disk filled during the copy, and putting
		// the old bytes back met it full as well: the file is no save and
		// does not load, saying where its old bytes are, until there is
		// room again; then it reads as the old save.
		EXPECT_EQ(err, saver.refused);
		ASSERT_FALSE(reports.empty());
		EXPECT_NE(reports[0].find("holds a save cut short during its copy, whose old bytes are kept in " + keep_folder + "/" + kept[0]), std::string::npos) << reports[0];
		ASSERT_EQ(unlink(disk.file("filler").c_str()), 0);
		sync();
		EXPECT_TRUE(saver.load(target) == old_text) << "with room again, the file does not read as the old save";
		EXPECT_TRUE(tandu_test::read_file(target) == old_bytes) << "with room again, the file is not the old save";
		EXPECT_TRUE(tandu_test::read_file(disk.file("other name")) == old_bytes);
	} else {
		EXPECT_EQ(err, saver.refused);
		EXPECT_TRUE(bytes == old_bytes) << "the failed save left " << bytes.size() << " bytes that are not the old save";
		EXPECT_TRUE(loaded == old_text) << "the file does not read as the old save (" << loaded.size() << " characters read)";
	}
	// Nothing kept once the save has ended, or once the file has read.
	EXPECT_EQ(tandu_test::folder_names(keep_folder), std::vector<std::string>());
}

std::string cow_case_name(const ::testing::TestParamInfo<CowCase> &p_info) {
	return std::string(std::get<0>(p_info.param).name) + std::to_string(std::get<1>(p_info.param)) + "MiBFree" +
			(std::get<2>(p_info.param) == COW_KEPT_ELSEWHERE ? "KeptElsewhere" : "KeptOnTheFullDisk") + (std::get<3>(p_info.param) ? "" : "Unknown");
}

INSTANTIATE_TEST_SUITE_P(Savers, FullCopyOnWriteDiskSaveTest,
		::testing::Combine(::testing::ValuesIn(CUT_SAVE_SAVERS), ::testing::ValuesIn(COW_FREE_MIB),
				::testing::Values(COW_KEPT_ELSEWHERE, COW_KEPT_ON_THE_FULL_DISK), ::testing::Bool()),
		cow_case_name);

// A save killed at each instant of its commit: the next start reads the old
// save whole, from a file whose bytes are the old save's under both names,
// and nothing is left kept after it; the save after that goes in.
const size_t KILLED_OLD_BYTES = 3 * 1024 * 1024;
const size_t KILLED_NEW_BYTES = 5 * 1024 * 1024 + 123;

struct CutSaveKill {
	const char *name;
	InPlaceOutput::Step step;
	// The how-manieth time the save reaches the step.
	int at;
};

std::atomic<int> cut_save_kill_step(-1);
std::atomic<int> cut_save_kill_left(0);

void cut_save_kill_observer(InPlaceOutput::Step p_step) {
	if (int(p_step) == cut_save_kill_step.load() && --cut_save_kill_left == 0) {
		raise(SIGKILL);
	}
}

const CutSaveKill CUT_SAVE_KILLS[] = {
	// The record is not whole: the next open drops it.
	{ "OldBytesPartKept", InPlaceOutput::STEP_KEEPING, 2 },
	{ "OldBytesKept", InPlaceOutput::STEP_KEPT, 1 },
	{ "FileMarked", InPlaceOutput::STEP_MARKED, 1 },
	{ "FirstPieceCopied", InPlaceOutput::STEP_COPYING, 1 },
	{ "ThirdPieceCopied", InPlaceOutput::STEP_COPYING, 3 },
	{ "LastPieceCopied", InPlaceOutput::STEP_COPYING, 6 },
	{ "NewSaveSynced", InPlaceOutput::STEP_COPIED, 1 },
};

class KilledInPlaceSaveTest : public CutSaveTest,
							  public ::testing::WithParamInterface<std::tuple<CutSaveSaver, CutSaveKill, bool>> {};

TEST_P(KilledInPlaceSaveTest, TheNextStartReadsTheOldSaveWhole) {
	const CutSaveSaver &saver = std::get<0>(GetParam());
	const CutSaveKill &kill_at = std::get<1>(GetParam());
	tandu_test::TempDir dir;
	tandu_test::TempDir elsewhere;
	const std::string target = dir.file(saver.file);
	ASSERT_EQ(saver.save(target, cut_save_text(1, KILLED_OLD_BYTES)), OK);
	const std::string old_bytes = tandu_test::read_file(target);
	ASSERT_EQ(link(target.c_str(), dir.file("other name").c_str()), 0);
	if (!std::get<2>(GetParam())) {
		InPlaceOutput::set_features_used(0);
	}

	int signal = 0;
	const int status = cut_save_run_child([&]() {
		cut_save_kill_step = int(kill_at.step);
		cut_save_kill_left = kill_at.at;
		InPlaceOutput::set_step_observer(cut_save_kill_observer);
		saver.save(target, cut_save_text(2, KILLED_NEW_BYTES));
		return 3; // Not killed: the step was never reached.
	}, &signal);
	ASSERT_NE(status, -2) << "the saving child did not end within " << CUT_SAVE_CHILD_DEADLINE_MS << " ms";
	ASSERT_EQ(signal, SIGKILL) << "the save ended with " << status << " before the step";

	EXPECT_TRUE(saver.load(target) == cut_save_text(1, KILLED_OLD_BYTES)) << "the file does not read as the old save";
	EXPECT_TRUE(tandu_test::read_file(target) == old_bytes) << "the file is not the old save once read";
	EXPECT_TRUE(tandu_test::read_file(dir.file("other name")) == old_bytes);
	EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>());
	ASSERT_EQ(saver.save(target, cut_save_text(3, KILLED_NEW_BYTES)), OK);
	EXPECT_TRUE(saver.load(target) == cut_save_text(3, KILLED_NEW_BYTES)) << "the save after does not read back";
	EXPECT_TRUE(tandu_test::read_file(dir.file("other name")) == tandu_test::read_file(target));
	EXPECT_EQ(tandu_test::folder_names(dir.path()), (std::vector<std::string>{ "other name", saver.file }));
}

std::string killed_case_name(const ::testing::TestParamInfo<std::tuple<CutSaveSaver, CutSaveKill, bool>> &p_info) {
	return std::string(std::get<0>(p_info.param).name) + "KilledWhen" + std::get<1>(p_info.param).name + (std::get<2>(p_info.param) ? "" : "Unreserved");
}

INSTANTIATE_TEST_SUITE_P(Savers, KilledInPlaceSaveTest,
		::testing::Combine(::testing::ValuesIn(CUT_SAVE_SAVERS), ::testing::ValuesIn(CUT_SAVE_KILLS), ::testing::Bool()),
		killed_case_name);

// Kills at random instants of saves in a loop, as a game's players meet
// them: after each, the file reads as the last save that returned or the
// one under way, whole, and its bytes are that save's.
struct RandomKillProgress {
	std::atomic<int> begun{ 0 };
	std::atomic<int> done{ 0 };
};

struct RandomKillCase {
	CutSaveSaver saver;
	size_t bytes;
	int kills;
};

class RandomlyKilledInPlaceSaveTest : public CutSaveTest, public ::testing::WithParamInterface<RandomKillCase> {};

TEST_P(RandomlyKilledInPlaceSaveTest, EveryKillLeavesTheOldSaveOrTheNew) {
	const RandomKillCase &c = GetParam();
	tandu_test::TempDir dir;
	tandu_test::TempDir elsewhere;
	const std::string target = dir.file(c.saver.file);
	void *mapping = mmap(nullptr, sizeof(RandomKillProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(mapping, MAP_FAILED);
	RandomKillProgress *progress = new (mapping) RandomKillProgress();
	int number = 1;
	ASSERT_EQ(c.saver.save(target, cut_save_text(number, c.bytes)), OK);
	ASSERT_EQ(link(target.c_str(), dir.file("other name").c_str()), 0);
	// The bytes save p_number leaves, saved where no kill falls.
	const auto bytes_of = [&](int p_number) {
		const std::string path = elsewhere.file(c.saver.file);
		return c.saver.save(path, cut_save_text(p_number, c.bytes)) == OK ? tandu_test::read_file(path) : std::string();
	};
	// Pauses up to two saves long, so that kills fall on every instant of
	// one: a save as the parent times it.
	const auto before = std::chrono::steady_clock::now();
	ASSERT_EQ(c.saver.save(target, cut_save_text(++number, c.bytes)), OK);
	const int save_us = int(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before).count());
	std::mt19937 pauses(182);
	std::uniform_int_distribution<int> pause_us(0, 2 * save_us);
	const int kills = c.kills / CUT_SAVE_SLOWDOWN;
	int wrong = 0;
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
					// Told once the next save has begun, so that the pause
					// never starts with the child between two saves.
					const char said = 'y';
					if (write(first_done[1], &said, 1) != 1) {
						_exit(1);
					}
				}
				if (c.saver.save(target, cut_save_text(n, c.bytes)) == OK) {
					progress->done = n;
				}
			}
		}
		close(first_done[1]);
		pollfd ready = { first_done[0], POLLIN, 0 };
		char said = 0;
		const bool started = poll(&ready, 1, CUT_SAVE_CHILD_DEADLINE_MS) == 1 && read(first_done[0], &said, 1) == 1;
		close(first_done[0]);
		if (started) {
			usleep(useconds_t(pause_us(pauses)));
		}
		kill(pid, SIGKILL);
		WITHIN_DEADLINE(waitpid(pid, nullptr, 0));
		ASSERT_TRUE(started) << "the child's first save did not end within " << CUT_SAVE_CHILD_DEADLINE_MS << " ms";
		const int begun = progress->begun;
		const int done = progress->done;

		const std::string loaded = c.saver.load(target);
		int found = -1;
		for (const int candidate : { done, begun }) {
			found = loaded == cut_save_text(candidate, c.bytes) ? candidate : found;
		}
		if (found < 0 || tandu_test::read_file(target) != bytes_of(found) || tandu_test::read_file(dir.file("other name")) != tandu_test::read_file(target)) {
			wrong++;
			ADD_FAILURE() << "kill " << kill_count << ": the file is neither save " << done << " nor save " << begun << " whole ("
						  << (loaded.empty() ? "it does not load" : "it loads as another") << ")";
			if (wrong > 3) {
				break;
			}
		}
		number = std::max(begun, number) + 1;
		ASSERT_EQ(c.saver.save(target, cut_save_text(number, c.bytes)), OK);
	}
	EXPECT_EQ(wrong, 0);
	EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>());
	EXPECT_EQ(tandu_test::folder_names(dir.path()), (std::vector<std::string>{ "other name", c.saver.file }));
	munmap(mapping, sizeof(RandomKillProgress));
}

INSTANTIATE_TEST_SUITE_P(Savers, RandomlyKilledInPlaceSaveTest,
		::testing::Values(RandomKillCase{ CUT_SAVE_SAVERS[0], 1024 * 1024, 200 }, RandomKillCase{ CUT_SAVE_SAVERS[1], 4 * 1024 * 1024, 200 },
				RandomKillCase{ CUT_SAVE_SAVERS[2], 1024 * 1024, 100 }),
		[](const ::testing::TestParamInfo<RandomKillCase> &p_info) { return std::string(p_info.param.saver.name); });

// A game saving many files in place, one after another, killed at random:
// after each kill every file reads as the last save of it that returned or
// the one under way, whole, and nothing is kept once each has been read.
const int MANY_FILES = 8;
const size_t MANY_FILES_BYTES = 256 * 1024;
const int MANY_FILES_KILLS = 100;

struct ManyFilesProgress {
	std::atomic<int> begun[MANY_FILES];
	std::atomic<int> done[MANY_FILES];
	std::atomic<int> rounds;
};

TEST_F(CutSaveTest, ManyFilesKilledAtRandomEachReadAsTheOldSaveOrTheNew) {
	const CutSaveSaver &saver = CUT_SAVE_SAVERS[0];
	tandu_test::TempDir dir;
	void *mapping = mmap(nullptr, sizeof(ManyFilesProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(mapping, MAP_FAILED);
	ManyFilesProgress *progress = static_cast<ManyFilesProgress *>(mapping);
	std::vector<std::string> targets;
	for (int i = 0; i < MANY_FILES; i++) {
		targets.push_back(dir.file("slot " + std::to_string(i) + ".cfg"));
		ASSERT_EQ(saver.save(targets[i], cut_save_text(i, MANY_FILES_BYTES)), OK);
		ASSERT_EQ(link(targets[i].c_str(), dir.file("other name " + std::to_string(i)).c_str()), 0);
		progress->begun[i] = 0;
		progress->done[i] = 0;
	}
	std::mt19937 pauses(182);
	std::uniform_int_distribution<int> pause_us(0, 40000);
	int number = 0;
	int wrong = 0;
	const int kills = MANY_FILES_KILLS / CUT_SAVE_SLOWDOWN;
	for (int kill_count = 0; kill_count < kills && wrong <= 3; kill_count++) {
		progress->rounds = 0;
		fflush(nullptr);
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			for (int n = number + 1;; n++) {
				for (int i = 0; i < MANY_FILES; i++) {
					progress->begun[i] = n;
					if (saver.save(targets[i], cut_save_text(n * MANY_FILES + i, MANY_FILES_BYTES)) == OK) {
						progress->done[i] = n;
					}
				}
				progress->rounds++;
			}
		}
		// Killed once it is under way, at a random instant of its saves.
		for (int waited = 0; progress->begun[0] == number && waited < CUT_SAVE_CHILD_DEADLINE_MS; waited++) {
			usleep(1000);
		}
		usleep(useconds_t(pause_us(pauses)));
		kill(pid, SIGKILL);
		WITHIN_DEADLINE(waitpid(pid, nullptr, 0));
		ASSERT_NE(progress->begun[0], number) << "the saving child did not start within " << CUT_SAVE_CHILD_DEADLINE_MS << " ms";
		for (int i = 0; i < MANY_FILES; i++) {
			const int begun = progress->begun[i];
			const int done = progress->done[i];
			const std::string loaded = saver.load(targets[i]);
			const bool old_or_new = loaded == cut_save_text(done * MANY_FILES + i, MANY_FILES_BYTES) || loaded == cut_save_text(begun * MANY_FILES + i, MANY_FILES_BYTES);
			if (!old_or_new || tandu_test::read_file(targets[i]) != tandu_test::read_file(dir.file("other name " + std::to_string(i)))) {
				wrong++;
				ADD_FAILURE() << "kill " << kill_count << ", file " << i << ": neither save " << done << " nor save " << begun << " whole";
			}
			number = std::max(number, begun);
		}
		EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>()) << "kept after every file was read, kill " << kill_count;
		// The next round starts from saves that all returned.
		for (int i = 0; i < MANY_FILES; i++) {
			ASSERT_EQ(saver.save(targets[i], cut_save_text(number * MANY_FILES + i, MANY_FILES_BYTES)), OK);
			progress->begun[i] = number;
			progress->done[i] = number;
		}
	}
	EXPECT_EQ(wrong, 0);
	EXPECT_EQ(tandu_test::folder_names(dir.path()).size(), size_t(2 * MANY_FILES));
	munmap(mapping, sizeof(ManyFilesProgress));
}

// A keep folder the save cannot use as its own: the in-place save is
// refused before the target is touched, with the target as it was. One that
// others could write in (or plant a record in) is not used.
TEST_F(CutSaveTest, AKeepFolderThatCannotBeTheGamesOwnRefusesTheSave) {
	struct Case {
		const char *name;
		// Makes the keep folder's place in p_dir; its path.
		std::string (*make)(const tandu_test::TempDir &p_dir);
	};
	const Case cases[] = {
		{ "InAMissingFolder", [](const tandu_test::TempDir &p_dir) { return p_dir.file("missing/kept"); } },
		{ "AFileInItsPlace", [](const tandu_test::TempDir &p_dir) { return p_dir.write("kept", "a file"); } },
		{ "OpenToEveryone", [](const tandu_test::TempDir &p_dir) {
			 const std::string folder = p_dir.file("kept");
			 mkdir(folder.c_str(), 0700);
			 chmod(folder.c_str(), 0777);
			 return folder;
		 } },
		{ "ALinkToAFolder", [](const tandu_test::TempDir &p_dir) {
			 const std::string folder = p_dir.file("real");
			 mkdir(folder.c_str(), 0700);
			 symlink(folder.c_str(), p_dir.file("kept").c_str());
			 return p_dir.file("kept");
		 } },
	};
	for (const CutSaveSaver &saver : CUT_SAVE_SAVERS) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(saver.name) + " " + c.name);
			tandu_test::TempDir dir;
			tandu_test::TempDir place;
			const std::string target = dir.file(saver.file);
			ASSERT_EQ(saver.save(target, cut_save_text(1, 4096)), OK);
			const std::string old_bytes = tandu_test::read_file(target);
			ASSERT_EQ(link(target.c_str(), dir.file("other name").c_str()), 0);
			const std::vector<std::string> place_before = tandu_test::folder_names(place.path());
			const std::string folder = c.make(place);
			InPlaceOutput::set_keep_folder(cut_save_str(folder));
			Error err = OK;
			{
				tandu_test::ReportCapture capture;
				err = saver.save(target, cut_save_text(2, 4096));
			}
			EXPECT_NE(err, OK);
			EXPECT_TRUE(tandu_test::read_file(target) == old_bytes) << "the refused save changed the file";
			EXPECT_TRUE(saver.load(target) == cut_save_text(1, 4096));
			EXPECT_EQ(tandu_test::folder_names(dir.path()), (std::vector<std::string>{ "other name", saver.file }));
			struct stat st;
			if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
				EXPECT_EQ(tandu_test::folder_names(folder), std::vector<std::string>()) << "something was kept where others may write";
			}
			InPlaceOutput::set_keep_folder(cut_save_str(keep.path()));
		}
	}
}

// A process that changes its user (a launcher dropping root, a test's
// child) keeps its bytes in the keep folder of the user it is now, never in
// one named for the user it was, which would then belong to another.
TEST(KeepFolderUserTest, AProcessThatChangesItsUserKeepsInAFolderOfItsOwn) {
	if (geteuid() != 0) {
		GTEST_SKIP() << "changing a process's user takes root";
	}
	const uid_t other = 65534;
	// A temporary folder of the test's own, whatever other runs left in the
	// system's; open to every user, as the system's is.
	tandu_test::TempDir system;
	ASSERT_EQ(chmod(system.path().c_str(), 01777), 0);
	const char *was = getenv("TMPDIR");
	const std::string temporary_before = was ? was : "";
	setenv("TMPDIR", system.path().c_str(), 1);
	InPlaceOutput::set_keep_folder(String());
	const std::string roots = system.file("tandu-unfinished-saves-0");
	tandu_test::TempDir dir;
	ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
	const std::string folder = dir.file("shared");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	const std::string target = folder + "/save.dat";
	ASSERT_EQ(cut_save_save_file(target, "old"), OK);
	ASSERT_EQ(chown(target.c_str(), other, other), 0);
	// Taking no new file from the other user, the folder has the save
	// written in place; root works the keep folders out first.
	ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
	ASSERT_EQ(cut_save_load_file(target), "old");
	const int status = cut_save_run_child([&]() {
		if (setresgid(other, other, other) != 0 || setgroups(0, nullptr) != 0 || setresuid(other, other, other) != 0) {
			return 100;
		}
		return int(cut_save_save_file(target, "new"));
	});
	chmod(folder.c_str(), 0755);
	if (was) {
		setenv("TMPDIR", temporary_before.c_str(), 1);
	} else {
		unsetenv("TMPDIR");
	}
	InPlaceOutput::set_keep_folder(String());
	ASSERT_NE(status, -2) << "the saving child did not end within " << CUT_SAVE_CHILD_DEADLINE_MS << " ms";
	ASSERT_NE(status, 100) << "the child could not become user " << other;
	EXPECT_EQ(status, int(OK));
	EXPECT_EQ(tandu_test::read_file(target), "new");
	struct stat st;
	if (lstat(roots.c_str(), &st) == 0) {
		EXPECT_EQ(st.st_uid, uid_t(0)) << roots << " was made by user " << other;
	}
	EXPECT_EQ(lstat(system.file("tandu-unfinished-saves-" + std::to_string(other)).c_str(), &st), 0) << "the other user's keep folder was not used";
}

// A big save in a process with little memory to spare: written in place it
// holds no more memory than written plainly (a new file beside the old),
// whatever its size. Memory here is the address space the process maps and
// the files it holds in memory (a memory file, a tmpfs), which a memory
// limit counts alike.
const int BIG_SAVE_MIB = 200;
// The memory the save may take beyond what the process held before it:
// well short of the save, enough for the stream's and the copy's buffers.
const int BIG_SAVE_SPARE_MIB = 180;
const int64_t BIG_SAVE_HELD_LIMIT = 32 * 1024 * 1024;

// The bytes of the files open in this process that live in memory.
int64_t big_save_bytes_in_memory_files() {
	int64_t held = 0;
	for (int fd = 0; fd < 4096; fd++) {
		struct stat st;
		struct statfs fs;
		if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fstatfs(fd, &fs) != 0) {
			continue;
		}
		const bool in_memory = fs.f_type == 0x01021994 /* tmpfs and memory files */ || fs.f_type == 0x858458f6 /* ramfs */;
		held += in_memory ? int64_t(st.st_blocks) * 512 : 0;
	}
	return held;
}

// Child exit statuses of a big save.
enum BigSaveEnd {
	BIG_SAVE_WENT_IN = 0,
	BIG_SAVE_FAILED = 1,
	BIG_SAVE_HELD_TOO_MUCH = 2,
	BIG_SAVE_NO_LIMIT = 3,
};

class BigInPlaceSaveTest : public CutSaveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BigInPlaceSaveTest, HoldsNoMoreMemoryThanAPlainSave) {
	const bool linked = GetParam();
	tandu_test::TempDir dir;
	struct statfs fs;
	ASSERT_EQ(statfs(dir.path().c_str(), &fs), 0);
	if (fs.f_type == 0x01021994) {
		GTEST_SKIP() << "the test's folders are in memory (a tmpfs) here: every file the save writes is memory";
	}
	const std::string target = dir.file("save");
	ASSERT_EQ(cut_save_save_file(target, "old"), OK);
	if (linked) {
		ASSERT_EQ(link(target.c_str(), dir.file("other name").c_str()), 0);
	}
	const std::string piece = cut_save_text(7, 1024 * 1024);
	const int status = cut_save_run_child([&]() {
		if (CUT_SAVE_ADDRESS_LIMIT) {
			FILE *statm = fopen("/proc/self/statm", "r");
			unsigned long pages = 0;
			if (!statm || fscanf(statm, "%lu", &pages) != 1) {
				return int(BIG_SAVE_NO_LIMIT);
			}
			fclose(statm);
			const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(BIG_SAVE_SPARE_MIB) * 1024 * 1024;
			const struct rlimit capped = { limit, limit };
			if (setrlimit(RLIMIT_AS, &capped) != 0) {
				return int(BIG_SAVE_NO_LIMIT);
			}
		}
		FileAccess::set_backup_save(true);
		FileAccess *f = FileAccess::open(cut_save_str(target), FileAccess::WRITE);
		if (!f) {
			return int(BIG_SAVE_FAILED);
		}
		int64_t held = 0;
		for (int i = 0; i < BIG_SAVE_MIB; i++) {
			f->store_buffer((const uint8_t *)piece.data(), int(piece.size()));
			held = std::max(held, big_save_bytes_in_memory_files());
		}
		f->close();
		const Error err = f->get_error();
		memdelete(f);
		if (err != OK) {
			return int(BIG_SAVE_FAILED);
		}
		return held > BIG_SAVE_HELD_LIMIT ? int(BIG_SAVE_HELD_TOO_MUCH) : int(BIG_SAVE_WENT_IN);
	});
	ASSERT_NE(status, -2) << "the saving child did not end within " << CUT_SAVE_CHILD_DEADLINE_MS << " ms";
	ASSERT_NE(status, int(BIG_SAVE_NO_LIMIT)) << "the child's memory could not be limited";
	EXPECT_EQ(status, int(BIG_SAVE_WENT_IN)) << "1: the save failed; 2: it held more than " << BIG_SAVE_HELD_LIMIT << " bytes in memory files; -1: it was killed";
	struct stat st;
	ASSERT_EQ(stat(target.c_str(), &st), 0);
	EXPECT_EQ(int64_t(st.st_size), int64_t(piece.size()) * BIG_SAVE_MIB);
	EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Targets, BigInPlaceSaveTest, ::testing::Bool(),
		[](const ::testing::TestParamInfo<bool> &p_info) { return std::string(p_info.param ? "WrittenInPlace" : "Plain"); });

// Saves on disks of their own that a test can unplug, move and cut the
// power of: ext4 whose inodes keep no birth time (a freed inode is taken
// again at once, by a file nothing tells from the one removed), and btrfs.
// They take root and loop devices, and skip saying why without them.
struct SaveDisk {
	const char *name;
	const char *file_system;
	const char *mkfs_options;
};

const SaveDisk SAVE_DISKS[] = {
	{ "Ext4WithoutBirthTimes", "ext4", "-I 128" },
	{ "Btrfs", "btrfs", "" },
};
const size_t SAVE_DISK_BYTES = 128 * 1024 * 1024;

// The instants of a commit, from the save's own list.
std::vector<int> every_save_step() {
	std::vector<int> steps;
	for (int step = InPlaceOutput::STEP_KEEPING; step <= InPlaceOutput::STEP_COPIED; step++) {
		steps.push_back(step);
	}
	return steps;
}

// Kills an in-place save of p_text over p_target when it reaches p_step
// for the p_at-th time; false when it ended otherwise.
bool kill_save_at(const CutSaveSaver &p_saver, const std::string &p_target, const std::string &p_text, int p_step, int p_at) {
	int signal = 0;
	const int status = cut_save_run_child([&]() {
		cut_save_kill_step = p_step;
		cut_save_kill_left = p_at;
		InPlaceOutput::set_step_observer(cut_save_kill_observer);
		p_saver.save(p_target, p_text);
		return 3;
	}, &signal);
	return status != -2 && signal == SIGKILL;
}

std::string save_step_name(int p_step) {
	static const char *const names[] = { "Keeping", "Kept", "Marked", "Copying", "Copied" };
	return p_step >= 0 && p_step < int(sizeof(names) / sizeof(names[0])) ? names[p_step] : "Step" + std::to_string(p_step);
}

typedef std::tuple<SaveDisk, int> DiskStepCase;

std::string disk_step_case_name(const ::testing::TestParamInfo<DiskStepCase> &p_info) {
	return std::string(std::get<0>(p_info.param).name) + "KilledWhen" + save_step_name(std::get<1>(p_info.param));
}

// Where a record keeps the inode of the file it was made for: after its
// magic, its version, a reserved word and the file system's id.
const off_t RECORD_INODE_AT = 24;

// Makes the record named p_old_name in the keep folder p_keep, left by a
// save of the file that was on inode p_freed, the one a save of the file
// now at p_path would have left: named for it and holding its inode. That
// is the record a new file meets when the file system gives it the freed
// inode, which it does at a time of its own choosing (ext4 at once, btrfs
// only after a remount and some files): made here, the case is met in every
// run. False with r_why when the record is not as the save left it.
bool record_as_if_inode_taken(const std::string &p_keep, const std::string &p_old_name, ino_t p_freed, const std::string &p_path, std::string &r_why) {
	struct stat st;
	if (stat(p_path.c_str(), &st) != 0) {
		r_why = p_path + " is not there";
		return false;
	}
	const std::string new_name = std::string(InPlaceOutput::record_name(cut_save_str(p_path)).utf8().get_data());
	const std::string old_path = p_keep + "/" + p_old_name;
	const int fd = open(old_path.c_str(), O_RDWR | O_CLOEXEC);
	uint8_t inode[8];
	const bool read = fd >= 0 && pread(fd, inode, sizeof(inode), RECORD_INODE_AT) == ssize_t(sizeof(inode));
	if (!read || decode_uint64(inode) != uint64_t(p_freed)) {
		r_why = fd < 0 ? "the killed save left no record " + old_path : "the record does not hold the freed inode where a record keeps it";
		if (fd >= 0) {
			close(fd);
		}
		return false;
	}
	encode_uint64(uint64_t(st.st_ino), inode);
	const bool written = pwrite(fd, inode, sizeof(inode), RECORD_INODE_AT) == ssize_t(sizeof(inode)) && fsync(fd) == 0;
	close(fd);
	if (!written || new_name.empty() || (new_name != p_old_name && rename(old_path.c_str(), (p_keep + "/" + new_name).c_str()) != 0)) {
		r_why = "the record cannot be given the new file's identity (" + std::string(strerror(errno)) + ")";
		return false;
	}
	return true;
}

// A save of slot 1 killed in place (slot1.cfg had a second name), then
// both names removed (the player deletes slot 1): slot 2, saved next, is on
// slot 1's freed inode, so its record is under slot 2's name. Slot 2 loads
// as itself, never as slot 1's old save.
class ReusedInodeSaveTest : public CutSaveTest, public ::testing::WithParamInterface<DiskStepCase> {};

TEST_P(ReusedInodeSaveTest, ANewFileOnTheInodeNeverTakesTheOldRecord) {
	const SaveDisk &kind = std::get<0>(GetParam());
	const int step = std::get<1>(GetParam());
	tandu_test::LoopDisk disk(SAVE_DISK_BYTES, kind.file_system, kind.mkfs_options);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const CutSaveSaver &saver = CUT_SAVE_SAVERS[0];
	const std::string slot1 = disk.file("slot1.cfg");
	const std::string slot2 = disk.file("slot2.cfg");
	ASSERT_EQ(saver.save(slot1, cut_save_text(1, 2000000)), OK);
	ASSERT_EQ(link(slot1.c_str(), disk.file("slot1 copy.cfg").c_str()), 0);
	struct stat st;
	ASSERT_EQ(stat(slot1.c_str(), &st), 0);
	const ino_t freed = st.st_ino;
	const std::string record = std::string(InPlaceOutput::record_name(cut_save_str(slot1)).utf8().get_data());
	ASSERT_TRUE(kill_save_at(saver, slot1, cut_save_text(2, 3 * 1024 * 1024), step, 1)) << "the save was not killed at the step";
	ASSERT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>{ record }) << "the killed save left no record of slot 1";
	ASSERT_EQ(unlink(slot1.c_str()), 0);
	ASSERT_EQ(unlink(disk.file("slot1 copy.cfg").c_str()), 0);
	std::string why;
	// The game's next start, the disk mounted anew.
	ASSERT_TRUE(disk.remount(why)) << why;
	ASSERT_EQ(saver.save(slot2, cut_save_text(3, 1026)), OK);
	ASSERT_TRUE(record_as_if_inode_taken(keep.path(), record, freed, slot2, why)) << why;
	const std::string taken = std::string(InPlaceOutput::record_name(cut_save_str(slot2)).utf8().get_data());
	ASSERT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>{ taken }) << "slot 2 has no record under its name";
	const std::string bytes = tandu_test::read_file(slot2);
	EXPECT_TRUE(saver.load(slot2) == cut_save_text(3, 1026)) << "slot 2 does not load as itself (" << tandu_test::read_file(slot2).size() << " bytes)";
	EXPECT_TRUE(tandu_test::read_file(slot2) == bytes) << "opening slot 2 wrote over it";
	EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>()) << "the record of slot 1's save outlived slot 2's open";
}

INSTANTIATE_TEST_SUITE_P(Disks, ReusedInodeSaveTest, ::testing::Combine(::testing::ValuesIn(SAVE_DISKS), ::testing::ValuesIn(every_save_step())),
		disk_step_case_name);

// A save cut in place on a drive that then comes back on another device
// number (a loop image attached anew): the next open still finds the
// record, and the file reads as the old save whole, never as the mix.
class MovedDriveSaveTest : public CutSaveTest, public ::testing::WithParamInterface<DiskStepCase> {};

TEST_P(MovedDriveSaveTest, TheCutSaveIsPutBackOnTheNewDevice) {
	const SaveDisk &kind = std::get<0>(GetParam());
	const int step = std::get<1>(GetParam());
	tandu_test::LoopDisk disk(SAVE_DISK_BYTES, kind.file_system, kind.mkfs_options);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const CutSaveSaver &saver = CUT_SAVE_SAVERS[0];
	const std::string target = disk.file(saver.file);
	ASSERT_EQ(saver.save(target, cut_save_text(1, KILLED_OLD_BYTES)), OK);
	const std::string old_bytes = tandu_test::read_file(target);
	ASSERT_EQ(link(target.c_str(), disk.file("other name").c_str()), 0);
	// Two pieces into the copy: the file is part new, part old.
	const int at = step == InPlaceOutput::STEP_COPYING ? 2 : 1;
	ASSERT_TRUE(kill_save_at(saver, target, cut_save_text(2, KILLED_NEW_BYTES), step, at)) << "the save was not killed at the step";
	struct stat before;
	ASSERT_EQ(stat(target.c_str(), &before), 0);
	std::string why;
	ASSERT_TRUE(disk.move_to_another_device(why)) << why;
	struct stat after;
	ASSERT_EQ(stat(target.c_str(), &after), 0);
	ASSERT_NE(after.st_dev, before.st_dev) << "the drive came back on the same device number";

	EXPECT_TRUE(saver.load(target) == cut_save_text(1, KILLED_OLD_BYTES)) << "the file does not read as the old save";
	EXPECT_TRUE(tandu_test::read_file(target) == old_bytes) << "the file is not the old save once read";
	EXPECT_TRUE(tandu_test::read_file(disk.file("other name")) == old_bytes);
	EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>());
	ASSERT_EQ(saver.save(target, cut_save_text(3, KILLED_NEW_BYTES)), OK);
	EXPECT_TRUE(saver.load(target) == cut_save_text(3, KILLED_NEW_BYTES)) << "the save after does not read back";
}

INSTANTIATE_TEST_SUITE_P(Disks, MovedDriveSaveTest, ::testing::Combine(::testing::ValuesIn(SAVE_DISKS), ::testing::ValuesIn(every_save_step())),
		disk_step_case_name);

// A save that returned OK, then the power cut at once (the disk as the
// file system had written it, without the page cache): the next start
// reads that save, whether it replaced the file or went in place (the
// record kept on the same disk).
typedef std::tuple<SaveDisk, CutSaveSaver, bool> CutPowerCase;

class CutPowerSaveTest : public CutSaveTest, public ::testing::WithParamInterface<CutPowerCase> {};

TEST_P(CutPowerSaveTest, ASaveThatReturnedIsTheOneOnTheDisk) {
	const SaveDisk &kind = std::get<0>(GetParam());
	const CutSaveSaver &saver = std::get<1>(GetParam());
	const bool in_place = std::get<2>(GetParam());
	tandu_test::LoopDisk disk(SAVE_DISK_BYTES, kind.file_system, kind.mkfs_options);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const std::string keep_folder = disk.file("user");
	ASSERT_EQ(mkdir(keep_folder.c_str(), 0700), 0);
	InPlaceOutput::set_keep_folder(cut_save_str(keep_folder));
	const std::string target = disk.file(saver.file);
	ASSERT_EQ(saver.save(target, cut_save_text(1, 1024 * 1024)), OK);
	if (in_place) {
		ASSERT_EQ(link(target.c_str(), disk.file("other name").c_str()), 0);
	}
	sync();
	ASSERT_EQ(saver.save(target, cut_save_text(2, 1024 * 1024)), OK);
	std::string why;
	ASSERT_TRUE(disk.cut_power(why)) << why;

	EXPECT_TRUE(saver.load(target) == cut_save_text(2, 1024 * 1024)) << "after the power cut the file does not read as the save that returned ("
																	<< (saver.load(target) == cut_save_text(1, 1024 * 1024) ? "it is the one before" : "it is neither") << ")";
	if (in_place) {
		EXPECT_TRUE(tandu_test::read_file(disk.file("other name")) == tandu_test::read_file(target));
	}
	EXPECT_EQ(tandu_test::folder_names(keep_folder), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Disks, CutPowerSaveTest,
		::testing::Combine(::testing::ValuesIn(SAVE_DISKS), ::testing::ValuesIn(CUT_SAVE_SAVERS), ::testing::Bool()),
		[](const ::testing::TestParamInfo<CutPowerCase> &p_info) {
			return std::string(std::get<0>(p_info.param).name) + std::get<1>(p_info.param).name + (std::get<2>(p_info.param) ? "InPlace" : "Replacing");
		});

// A file system that keeps no extended attributes (ramfs) can bear no mark
// of a save under way: a save there in place is refused before the file is
// touched, since an open could not tell its mix from a save.
class UnmarkableDiskSaveTest : public CutSaveTest, public ::testing::WithParamInterface<CutSaveSaver> {};

TEST_P(UnmarkableDiskSaveTest, ASaveInPlaceIsRefusedAndTheFileKept) {
	const CutSaveSaver &saver = GetParam();
	if (geteuid() != 0) {
		GTEST_SKIP() << "mounting a ramfs takes root";
	}
	tandu_test::TempDir dir;
	const std::string folder = dir.file("ramfs");
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	if (mount("tandu-unmarkable", folder.c_str(), "ramfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
		GTEST_SKIP() << "a ramfs cannot be mounted here (" << strerror(errno) << ")";
	}
	const std::string target = folder + "/" + saver.file;
	ASSERT_EQ(saver.save(target, cut_save_text(1, 100000)), OK);
	const std::string old_bytes = tandu_test::read_file(target);
	ASSERT_EQ(link(target.c_str(), (folder + "/other name").c_str()), 0);
	Error err = OK;
	std::vector<std::string> reports;
	{
		tandu_test::ReportCapture capture;
		err = saver.save(target, cut_save_text(2, 100000));
		reports = capture.messages();
	}
	EXPECT_EQ(err, saver.refused);
	std::string said;
	for (const std::string &report : reports) {
		said += report + "\n";
	}
	EXPECT_NE(said.find("keeps no extended attributes"), std::string::npos) << said;
	EXPECT_TRUE(tandu_test::read_file(target) == old_bytes) << "the refused save changed the file";
	EXPECT_TRUE(saver.load(target) == cut_save_text(1, 100000));
	EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>());
	umount2(folder.c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(Savers, UnmarkableDiskSaveTest, ::testing::ValuesIn(CUT_SAVE_SAVERS),
		[](const ::testing::TestParamInfo<CutSaveSaver> &p_info) { return std::string(p_info.param.name); });

// A save cut during its copy whose record is then lost (its keep folder
// emptied by hand): the file bears the mark still, and never reads as a
// save; a save of the whole file takes it again, and so does an open that
// empties it.
class LostRecordSaveTest : public CutSaveTest, public ::testing::WithParamInterface<CutSaveSaver> {};

TEST_P(LostRecordSaveTest, TheMixNeverReadsAndAWholeSaveTakesTheFile) {
	const CutSaveSaver &saver = GetParam();
	for (const bool emptied : { false, true }) {
		SCOPED_TRACE(emptied ? "then emptied by a plain write" : "then saved whole");
		tandu_test::TempDir dir;
		const std::string target = dir.file(saver.file);
		ASSERT_EQ(saver.save(target, cut_save_text(1, KILLED_OLD_BYTES)), OK);
		ASSERT_EQ(link(target.c_str(), dir.file("other name").c_str()), 0);
		ASSERT_TRUE(kill_save_at(saver, target, cut_save_text(2, KILLED_NEW_BYTES), InPlaceOutput::STEP_COPYING, 2));
		for (const std::string &name : tandu_test::folder_names(keep.path())) {
			ASSERT_EQ(unlink((keep.path() + "/" + name).c_str()), 0);
		}
		std::string loaded = "not read";
		std::vector<std::string> reports;
		{
			tandu_test::ReportCapture capture;
			loaded = saver.load(target);
			reports = capture.messages();
		}
		EXPECT_TRUE(loaded.empty()) << "the mix read as a save of " << loaded.size() << " characters";
		ASSERT_FALSE(reports.empty());
		EXPECT_NE(reports[0].find("holds a save cut short during its copy, whose old bytes are in no keep folder (" + keep.path() + ")"), std::string::npos) << reports[0];
		if (emptied) {
			Error err = OK;
			FileAccess *f = FileAccess::open(cut_save_str(target), FileAccess::WRITE, &err);
			ASSERT_TRUE(f) << "an open that empties the file was refused (" << int(err) << ")";
			f->store_string("plain");
			memdelete(f);
			EXPECT_EQ(tandu_test::read_file(target), "plain");
			EXPECT_EQ(cut_save_load_file(target), "plain") << "the emptied file does not read";
		} else {
			ASSERT_EQ(saver.save(target, cut_save_text(3, KILLED_OLD_BYTES)), OK);
			EXPECT_TRUE(saver.load(target) == cut_save_text(3, KILLED_OLD_BYTES)) << "the save over the mix does not read back";
			EXPECT_TRUE(tandu_test::read_file(dir.file("other name")) == tandu_test::read_file(target));
		}
		EXPECT_EQ(tandu_test::folder_names(keep.path()), std::vector<std::string>());
	}
}

INSTANTIATE_TEST_SUITE_P(Savers, LostRecordSaveTest, ::testing::ValuesIn(CUT_SAVE_SAVERS),
		[](const ::testing::TestParamInfo<CutSaveSaver> &p_info) { return std::string(p_info.param.name); });

} // namespace
