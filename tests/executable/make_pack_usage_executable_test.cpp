// The packer's usage text shows how to run it: each example command line
// it prints, run as printed with the packer built here, packs a game.

#include "support/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace make_pack_usage_executable_test {

const int PACK_RUN_TIMEOUT_SEC = 120;

std::string packer_path() {
	const std::string engine = TANDU_EXECUTABLE;
	return engine.substr(0, engine.find_last_of('/')) + "/tandu-make-pack";
}

// The example lines of the usage text ("  tools/make-pack ..."), split into
// their words after the program's name.
std::vector<std::vector<std::string>> usage_examples(const std::string &p_usage) {
	const std::string program = "  tools/make-pack ";
	std::vector<std::vector<std::string>> examples;
	std::istringstream lines(p_usage);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind(program, 0) != 0) {
			continue;
		}
		std::istringstream words(line.substr(program.size()));
		std::vector<std::string> args;
		std::string word;
		while (words >> word) {
			args.push_back(word);
		}
		examples.push_back(args);
	}
	return examples;
}

TEST(MakePackUsageExecutableTest, EachCommandLineTheUsagePrintsPacksAGame) {
	const tandu_test::ChildRun help = tandu_test::run_child_process(packer_path(), { "--help" }, ".", {}, PACK_RUN_TIMEOUT_SEC);
	ASSERT_EQ(help.status, 0) << help.out << help.err;
	const std::vector<std::vector<std::string>> examples = usage_examples(help.out);
	// A pack and the engine with its pack: both forms are shown.
	ASSERT_EQ(examples.size(), 2u) << help.out;

	for (const std::vector<std::string> &args : examples) {
		tandu_test::TempDir dir;
		mkdir(dir.file("my-game").c_str(), 0700);
		dir.write("my-game/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Packed\"\n");
		const tandu_test::ChildRun run = tandu_test::run_child_process(packer_path(), args, dir.path(), {}, PACK_RUN_TIMEOUT_SEC);
		const std::string out = args.back();
		EXPECT_EQ(run.status, 0) << out << "\n"
								 << run.out << run.err;
		struct stat st;
		EXPECT_EQ(stat(dir.file(out).c_str(), &st), 0) << out;
		EXPECT_NE(run.out.find("files into " + out), std::string::npos) << run.out;
	}
}

TEST(MakePackUsageExecutableTest, AWrongCommandLineGetsTheUsage) {
	const std::vector<std::vector<std::string>> wrong = { {}, { "only-one" }, { "--executable" }, { "a", "b", "c" } };
	for (const std::vector<std::string> &args : wrong) {
		const tandu_test::ChildRun run = tandu_test::run_child_process(packer_path(), args, ".", {}, PACK_RUN_TIMEOUT_SEC);
		EXPECT_EQ(run.status, 2) << args.size();
		EXPECT_EQ(run.err.rfind("Usage: tools/make-pack", 0), 0u) << run.err;
	}
}

} // namespace make_pack_usage_executable_test
