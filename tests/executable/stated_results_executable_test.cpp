// What the engine answers a game's script, checked as a game sees it: each
// script under tests/data/stated_results/ runs as the `_ready` of a one-node
// main scene in the real executable, and what it prints, and the reports it
// causes, must be exactly what its .out file (and its .reports file) holds.
//
// A script runs one frame (-q), unless it holds the line
// STATED_RESULTS_OWN_END: then it runs at a fixed 60 frames a second until
// it quits the tree itself, for results that need frames to pass.
//
// A script there is a table of small cases: each prints one line naming the
// case and the value, so a difference points at its case. Reports are the
// "ERROR: " lines of the run's error output, in order, without colour codes,
// with the "SCRIPT ERROR: " and "SHADER ERROR: " lines (a shader error with
// the line after it, which names where it is); a script without a .reports
// file must cause none.

#include "support/child_process.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <string>
#include <vector>

namespace {

// A script's run starts the engine once and draws one frame in software.
const int STATED_RESULTS_RUN_TIMEOUT_SEC = 60 * TANDU_SANITIZER_SLOWDOWN;

const char *STATED_RESULTS_PROJECT = "config_version=4\n\n[application]\n\nconfig/name=\"Stated results\"\nrun/main_scene=\"res://main.tscn\"\n";

const char *STATED_RESULTS_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
								   "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
								   "[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n";

// The line a script holds when it ends the run itself.
const char *STATED_RESULTS_OWN_END = "# The script quits the tree itself.\n";

// What follows "ERROR: " on each line of p_err that begins with it, each
// line that begins with "SCRIPT ERROR: ", and each line that begins with
// "SHADER ERROR: " together with the "   At: " line after it (the shader's
// path and the line of its code the error names), one a line, in order.
std::string report_lines(const std::string &p_err) {
	const std::string plain = tandu_test::without_colour_codes(p_err);
	std::string reports;
	bool after_shader_error = false;
	size_t start = 0;
	while (start < plain.size()) {
		size_t end = plain.find('\n', start);
		if (end == std::string::npos) {
			end = plain.size();
		}
		const std::string line = plain.substr(start, end - start);
		if (line.compare(0, 7, "ERROR: ") == 0) {
			reports += line.substr(7) + "\n";
		} else if (line.compare(0, 14, "SCRIPT ERROR: ") == 0 || line.compare(0, 14, "SHADER ERROR: ") == 0) {
			reports += line + "\n";
		} else if (after_shader_error && line.compare(0, 7, "   At: ") == 0) {
			reports += line + "\n";
		}
		after_shader_error = line.compare(0, 14, "SHADER ERROR: ") == 0;
		start = end + 1;
	}
	return reports;
}

// What the game printed: the standard output after the line where the
// renderer names itself, the last thing start-up prints before the scene runs.
std::string game_output(const std::string &p_out) {
	const size_t renderer = p_out.find("OpenGL ES 2.0 Renderer: ");
	if (renderer == std::string::npos) {
		return p_out;
	}
	const size_t end = p_out.find('\n', renderer);
	return end == std::string::npos ? std::string() : p_out.substr(end + 1);
}

bool ends_with(const std::string &p_text, const std::string &p_end) {
	return p_text.size() >= p_end.size() && p_text.compare(p_text.size() - p_end.size(), p_end.size(), p_end) == 0;
}

std::vector<std::string> stated_result_scripts() {
	std::vector<std::string> scripts;
	for (const std::string &name : tandu_test::folder_names(tandu_test::data_path("stated_results"))) {
		if (ends_with(name, ".tu")) {
			scripts.push_back(name.substr(0, name.size() - 3));
		}
	}
	return scripts;
}

// What a script's run gave, beside what its files state.
struct ScriptRun {
	std::string name;
	std::string printed;
	std::string reports;
	tandu_test::ChildRun run;
};

// Runs the script p_name as a game's main scene. The run has a network of
// its own where the system allows one, so that a script's fixed port is
// free even while another run of these scripts (another clone's suite, a
// developer's) listens on it; elsewhere it shares the machine's, and a
// note says that two runs at once may meet on a port.
ScriptRun run_stated_script(const std::string &p_name) {
	ScriptRun result;
	result.name = p_name;
	const std::string base = tandu_test::data_path("stated_results/" + p_name);
	const std::string script = tandu_test::read_file(base + ".tu");
	result.printed = tandu_test::read_file(base + ".out");
	result.reports = tandu_test::read_file(base + ".reports");
	// Settings a script needs that no script can change once the engine runs
	// (the physics server it gets, for one) come from its .project file.
	const std::string settings = tandu_test::read_file(base + ".project");
	if (script.empty() || result.printed.empty()) {
		return result;
	}

	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	mkdir(dir.file("game").c_str(), 0700);
	dir.write("game/project.tandu", std::string(STATED_RESULTS_PROJECT) + (settings.empty() ? "" : "\n" + settings));
	dir.write("game/main.tscn", STATED_RESULTS_SCENE);
	dir.write("game/main.tu", script);
	std::vector<std::string> args = { "--path", dir.file("game"), "-q" };
	if (script.find(STATED_RESULTS_OWN_END) != std::string::npos) {
		args = { "--path", dir.file("game"), "--fixed-fps", "60" };
	}
	std::string program = TANDU_EXECUTABLE;
	std::string why;
	if (tandu_test::can_run_in_network_of_its_own(&why)) {
		args = tandu_test::args_in_network_of_its_own(program, args);
		program = "/usr/bin/unshare";
	} else {
		static bool noted = false;
		if (!noted) {
			noted = true;
			fprintf(stderr, "Stated results: no network of their own here, the scripts share the machine's ports (%s)\n", why.c_str());
		}
	}
	result.run = tandu_test::run_child_process(program, args, dir.path(),
			{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, STATED_RESULTS_RUN_TIMEOUT_SEC);
	return result;
}

// That the run printed and reported what the script's files state.
void expect_as_stated(const ScriptRun &p_run) {
	const std::string base = "stated_results/" + p_run.name;
	ASSERT_FALSE(tandu_test::read_file(tandu_test::data_path(base + ".tu")).empty()) << base << ".tu";
	ASSERT_FALSE(p_run.printed.empty()) << base << ".out: every script states what it prints";
	ASSERT_FALSE(p_run.run.timed_out) << base;
	EXPECT_EQ(p_run.run.status, 0) << base << "\n" << p_run.run.err;
	EXPECT_EQ(game_output(p_run.run.out), p_run.printed) << base << "\n" << p_run.run.err;
	EXPECT_EQ(report_lines(p_run.run.err), p_run.reports) << base << "\n" << p_run.run.err;
}

class StatedResults : public ::testing::TestWithParam<std::string> {};

TEST_P(StatedResults, AScriptSeesWhatTheEngineIsMadeToAnswer) {
	expect_as_stated(run_stated_script(GetParam()));
}

// A script that listens, and the port its server takes (UDP, every address).
const char *LISTENING_SCRIPT = "net_rpc_receiving";
const int LISTENING_SCRIPT_PORT = 29551;

// A UDP socket bound to a port on every address of the machine's network,
// closed when it goes; held() also when another socket had the port first.
struct HeldUdpPort {
	int fd = -1;
	int error = 0;

	explicit HeldUdpPort(int p_port) {
		fd = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_ANY);
		address.sin_port = htons(p_port);
		if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
			error = errno;
		}
	}
	~HeldUdpPort() {
		if (fd >= 0) {
			close(fd);
		}
	}
	bool held() const { return fd >= 0 && (error == 0 || error == EADDRINUSE); }
};

// Two runs of one listening script at once, while this process holds the
// script's port on the machine's network as a third run would: all pass.
TEST(StatedResultsNetwork, TwoRunsOfAListeningScriptAtOnceBothPass) {
	std::string why;
	if (!tandu_test::can_run_in_network_of_its_own(&why)) {
		GTEST_SKIP() << "no network namespaces here, the scripts share the machine's ports: " << why;
	}
	const HeldUdpPort port(LISTENING_SCRIPT_PORT);
	ASSERT_TRUE(port.held()) << strerror(port.error);
	ASSERT_NE(tandu_test::read_file(tandu_test::data_path(std::string("stated_results/") + LISTENING_SCRIPT + ".tu")).find(std::to_string(LISTENING_SCRIPT_PORT)), std::string::npos)
			<< LISTENING_SCRIPT << ".tu no longer listens on " << LISTENING_SCRIPT_PORT;

	ScriptRun runs[2];
	std::thread other([&runs]() { runs[1] = run_stated_script(LISTENING_SCRIPT); });
	runs[0] = run_stated_script(LISTENING_SCRIPT);
	WITHIN_DEADLINE_SEC(tandu_test::GAME_RUN_DEADLINE_SEC, other.join());
	for (const ScriptRun &run : runs) {
		expect_as_stated(run);
	}
}

INSTANTIATE_TEST_SUITE_P(Scripts, StatedResults, ::testing::ValuesIn(stated_result_scripts()),
		[](const ::testing::TestParamInfo<std::string> &p_info) {
			std::string name;
			for (const char c : p_info.param) {
				name += (isalnum(static_cast<unsigned char>(c)) ? c : '_');
			}
			return name;
		});

} // namespace
