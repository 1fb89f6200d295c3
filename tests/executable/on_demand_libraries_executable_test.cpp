// Libraries that only some features use are opened by the first use, not at
// start-up: the dynamic loader's own account of the files it maps
// (LD_DEBUG=files) shows them absent from a project that never uses them
// and present, doing their work, in one that does (the video game of
// video_executable_test plays a Theora video through its library; the TLS
// fixture writes a client's greeting through mbed TLS).

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace on_demand_libraries_executable_test {

// Runs the engine on the project once, with the loader's file reports mixed
// into the output.
bool run_reporting_libraries(const tandu_test::TempDir &p_dir, const std::string &p_project, std::string *r_output) {
	const std::string data_home = p_dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + p_dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_DEBUG=files timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + p_project + "' -q 2>&1";
	return tandu_test::run_command(command, r_output);
}

bool maps_library(const std::string &p_output, const std::string &p_soname) {
	return p_output.find("file=" + p_soname + " [0];") != std::string::npos;
}

TEST(OnDemandLibrariesExecutableTest, AFeatureLibraryIsMappedOnlyByAProjectThatUsesIt) {
	tandu_test::TempDir dir;
	mkdir(dir.file("plain").c_str(), 0700);
	dir.write("plain/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Plain\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("plain/main.tscn", "[tu_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n");

	struct Case {
		const char *project; // under the temporary directory, or a fixture
		bool fixture;
		const char *soname;
		bool mapped;
		const char *printed; // what the project's own check prints
	};
	const Case cases[] = {
		{ "plain", false, "librsvg-2.so.2", false, "" },
		{ "plain", false, "libtheoradec.so.1", false, "" },
		{ "plain", false, "libsquish.so.0", false, "" },
		{ "plain", false, "libjpeg.so.62", false, "" },
		{ "plain", false, "libwebp.so.7", false, "" },
		{ "plain", false, "libfreetype.so.6", false, "" },
		{ "plain", false, "libvpx.so.7", false, "" },
		{ "plain", false, "libvorbisfile.so.3", false, "" },
		{ "plain", false, "libpcre2-32.so.0", false, "" },
		{ "plain", false, "libwebsockets.so.17", false, "" },
		{ "plain", false, "libssl.so.3", false, "" },
		{ "plain", false, "libcrypto.so.3", false, "" },
		{ "plain", false, "libminiupnpc.so.17", false, "" },
		{ "plain", false, "libmbedtls.so.14", false, "" },
		{ "plain", false, "libmbedx509.so.1", false, "" },
		{ "projects/svg_on_demand", true, "librsvg-2.so.2", true, "svg 0 16x12\ninside ffff0000 corner 00000000\n" },
		{ "projects/svg_on_demand", true, "libtheoradec.so.1", false, "" },
		{ "projects/tls_on_demand", true, "libmbedtls.so.14", true, "tls 0 status 1 greeting True\n" },
		{ "projects/tls_on_demand", true, "libmbedx509.so.1", true, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.project);
		const std::string project = c.fixture ? tandu_test::data_path(c.project) : dir.file(c.project);
		std::string output;
		ASSERT_TRUE(run_reporting_libraries(dir, project, &output)) << output;
		EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
		EXPECT_EQ(maps_library(output, c.soname), c.mapped) << c.soname;
		EXPECT_NE(output.find(c.printed), std::string::npos) << output;
	}
}

} // namespace on_demand_libraries_executable_test
