// The script language's behaviour as a user's game sees it: every script in
// tests/data/scripts/vm runs as the main loop of the real executable, and what
// it prints must be exactly its `.out` file, and the script errors it reports
// (line, function and text) exactly its `.err` file (no `.err`: no errors).
// The corpus is the contract for any change to the compiler or the machine.

#include "support/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace vm_corpus {

// A script that loops forever fails its case instead of hanging the area.
const int SCRIPT_TIMEOUT_SEC = 60;

// The recursion case reaches this call depth; it is small enough that the
// sanitizer builds, whose frames are many times larger, reach it before
// their stack budget does.
const int CORPUS_MAX_CALL_STACK = 100;

std::vector<std::string> lines_of(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

std::string without_escapes(const std::string &p_line) {
	std::string plain;
	for (size_t i = 0; i < p_line.size(); i++) {
		if (p_line[i] == '\033') {
			while (i < p_line.size() && p_line[i] != 'm') {
				i++;
			}
			continue;
		}
		plain += p_line[i];
	}
	return plain;
}

// What the script printed: start-up prints a few lines of its own before
// the main loop starts, the last of them naming the renderer.
std::string script_output(const std::string &p_out) {
	const std::string last_startup_line = "OpenGL ES 2.0 Renderer: ";
	const size_t at = p_out.find(last_startup_line);
	if (at == std::string::npos) {
		return p_out;
	}
	const size_t end = p_out.find('\n', at);
	return end == std::string::npos ? std::string() : p_out.substr(end + 1);
}

// The script errors on standard error, one line each as
// "<line>: <function>: <text>"; other reports (drivers, start-up) are not
// the script's.
std::string script_errors(const std::string &p_err, const std::string &p_file) {
	const std::vector<std::string> lines = lines_of(p_err);
	const std::string head = "SCRIPT ERROR: ";
	const std::string at = "   At: res://" + p_file + ":";
	std::string errors;
	for (size_t i = 0; i + 1 < lines.size(); i++) {
		const std::string line = without_escapes(lines[i]);
		const std::string next = without_escapes(lines[i + 1]);
		if (line.compare(0, head.size(), head) != 0 || next.compare(0, at.size(), at) != 0) {
			continue;
		}
		std::string number = next.substr(at.size());
		if (!number.empty() && number.back() == '.') {
			number.pop_back();
		}
		errors += number + ": " + line.substr(head.size()) + "\n";
		i++;
	}
	return errors;
}

std::vector<std::string> corpus_scripts(const std::string &p_dir) {
	std::vector<std::string> names;
	DIR *dir = opendir(p_dir.c_str());
	if (!dir) {
		return names;
	}
	while (dirent *entry = readdir(dir)) {
		const std::string name = entry->d_name;
		if (name.size() > 3 && name.compare(name.size() - 3, 3, ".tu") == 0) {
			names.push_back(name);
		}
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace vm_corpus
} // namespace

TEST(ROVozazuScriptCorpus, EveryScriptPrintsAndReportsExactlyWhatItsFilesSay) {
	tandu_test::TempDir dir;
	const std::string project = dir.file("project");
	const std::string data_home = dir.file("data");
	mkdir(project.c_str(), 0700);
	mkdir(data_home.c_str(), 0700);
	dir.write("project/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"VM corpus\"\n\n[debug]\n\nsettings/rovozazu/max_call_stack=" + std::to_string(vm_corpus::CORPUS_MAX_CALL_STACK) + "\n");
	const std::string corpus = tandu_test::data_path("scripts/vm");
	const std::vector<std::string> scripts = vm_corpus::corpus_scripts(corpus);
	ASSERT_GE(scripts.size(), 10u) << corpus;
	// Every script is in the project, so one may load another.
	for (const std::string &name : scripts) {
		dir.write("project/" + name, tandu_test::read_file(corpus + "/" + name));
	}
	const std::vector<std::string> env = { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" };
	for (const std::string &name : scripts) {
		SCOPED_TRACE(name);
		const std::string stem = corpus + "/" + name.substr(0, name.size() - 3);
		const std::string expected_out = tandu_test::read_file(stem + ".out");
		const std::string expected_err = tandu_test::read_file(stem + ".err");
		ASSERT_FALSE(expected_out.empty()) << "every script prints something";
		const tandu_test::ChildRun result = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", project, "-s", "res://" + name }, dir.path(), env, vm_corpus::SCRIPT_TIMEOUT_SEC);
		EXPECT_FALSE(result.timed_out);
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_EQ(vm_corpus::script_output(result.out), expected_out);
		EXPECT_EQ(vm_corpus::script_errors(result.err, name), expected_err);
	}
}
