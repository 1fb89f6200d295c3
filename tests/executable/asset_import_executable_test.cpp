// tools/import-assets as a user runs it on a game directory, then the engine
// on the same directory: the scene names the picture and the sounds by their
// own paths, draws the one and plays the others. Fixtures are made with the
// system's picture and sound tools.

#include "support/child_process.h"
#include "support/gl_test_context.h"
#include "support/pulse_server.h"
#include "support/shell_command.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every run gets at most this long; a hung program fails its test.
const int IMPORT_RUN_TIMEOUT_SEC = 60;

std::string import_parent_dir(const std::string &p_path) {
	return p_path.substr(0, p_path.find_last_of('/'));
}

// The command in the source tree and the build it runs, found from the
// executable and the demo the executable tests already know.
const std::string IMPORT_COMMAND = import_parent_dir(TANDU_DEMO_DIR) + "/tools/import-assets";
const std::string IMPORT_BUILD_DIR = import_parent_dir(import_parent_dir(TANDU_EXECUTABLE));

// The power of p_hz in the left channel of interleaved stereo at 44.1 kHz
// (Goertzel), per frame.
double import_tone_power(const std::vector<int16_t> &p_samples, double p_hz) {
	const size_t frames = p_samples.size() / 2;
	const double w = 2 * M_PI * p_hz / 44100.0;
	const double c = 2 * std::cos(w);
	double s1 = 0, s2 = 0;
	for (size_t i = 0; i < frames; i++) {
		const double s = p_samples[i * 2] / 32768.0 + c * s1 - s2;
		s2 = s1;
		s1 = s;
	}
	return frames ? (s1 * s1 + s2 * s2 - c * s1 * s2) / double(frames) : 0;
}

class AssetImportExecutableTest : public ::testing::Test {
public:
	tandu_test::TempDir dir;
	std::string data_home = dir.file("data");
	std::string game = dir.file("game");

	void SetUp() override {
		mkdir(data_home.c_str(), 0700);
		for (const std::string &folder : { game, game + "/art", game + "/sfx" }) {
			mkdir(folder.c_str(), 0700);
		}
	}

	tandu_test::ChildRun import() {
		return tandu_test::run_child_process(IMPORT_COMMAND, { game }, dir.path(), { "TANDU_BUILD_DIR=" + IMPORT_BUILD_DIR }, IMPORT_RUN_TIMEOUT_SEC);
	}

	tandu_test::ChildRun tandu(const std::vector<std::string> &p_args) {
		return tandu_test::run_child_process(TANDU_EXECUTABLE, p_args, dir.path(), { "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, IMPORT_RUN_TIMEOUT_SEC);
	}

	// A 2 × 1 picture, red then blue; a second of a 440 Hz tone as 16-bit
	// mono WAV and one of 1 kHz as stereo Ogg Vorbis, each at a quarter of
	// full scale so the two together never clip.
	void make_assets(const char *p_wav_tone = "440") {
		ASSERT_TRUE(tandu_test::run_command("convert -size 2x1 xc:red -fill blue -draw 'point 1,0' '" + game + "/art/tiles.png'"));
		make_wav(p_wav_tone);
		const std::string wav = dir.file("music.wav");
		ASSERT_TRUE(tandu_test::run_command("sox -n -r 44100 -b 16 -c 2 '" + wav + "' synth 1 sine 1000 vol 0.25"));
		ASSERT_TRUE(tandu_test::run_command("oggenc -Q -o '" + game + "/sfx/music.ogg' '" + wav + "'"));
	}

	void make_wav(const char *p_tone) {
		ASSERT_TRUE(tandu_test::run_command(std::string("sox -n -r 44100 -b 16 -c 1 '") + game + "/sfx/jump.wav' synth 1 sine " + p_tone + " vol 0.25"));
	}

	// Every file the importer wrote (side files and imports), by path from
	// the game directory, with its bytes.
	std::map<std::string, std::string> written() {
		std::map<std::string, std::string> files;
		for (const std::string &folder : { std::string("art"), std::string("sfx"), std::string(".import") }) {
			DIR *d = opendir((game + "/" + folder).c_str());
			if (!d) {
				continue;
			}
			for (struct dirent *e = readdir(d); e; e = readdir(d)) {
				const std::string name = e->d_name;
				if (folder == ".import" ? name[0] != '.' : name.size() > 7 && name.compare(name.size() - 7, 7, ".import") == 0) {
					files[folder + "/" + name] = tandu_test::read_file(game + "/" + folder + "/" + name);
				}
			}
			closedir(d);
		}
		return files;
	}
};

TEST_F(AssetImportExecutableTest, AfterTheOneCommandTheSceneDrawsThePictureAndPlaysBothSounds) {
	make_assets();
	dir.write("game/import.cfg", "[defaults]\nloop=true\n\n[art/tiles.png]\nfilter=false\n");
	dir.write("game/project.tandu",
			"config_version=4\n\n[application]\n\nconfig/name=\"Imported\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[display]\n\nwindow/size/width=240\nwindow/size/height=160\nwindow/stretch/mode=\"2d\"\nwindow/stretch/aspect=\"keep\"\n");
	dir.write("game/main.tu",
			"extends Node2D\n\n"
			"var frames = 0\n\n"
			"func _process(_delta):\n"
			"\tframes += 1\n"
			"\tif frames == 3:\n"
			"\t\tvar image = get_viewport().get_texture().get_data()\n"
			"\t\timage.flip_y()\n"
			"\t\tprint(\"frame saved: \", image.save_png(\"user://frame.png\"))\n\n"
			"func _on_timeout():\n"
			"\tget_tree().quit()\n");
	dir.write("game/main.tscn",
			"[tu_scene load_steps=5 format=2]\n\n"
			"[ext_resource path=\"res://art/tiles.png\" type=\"Texture\" id=1]\n"
			"[ext_resource path=\"res://sfx/jump.wav\" type=\"AudioStream\" id=2]\n"
			"[ext_resource path=\"res://sfx/music.ogg\" type=\"AudioStream\" id=3]\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=4]\n\n"
			"[node name=\"Main\" type=\"Node2D\"]\nscript = ExtResource( 4 )\n\n"
			"[node name=\"Tiles\" type=\"Sprite\" parent=\".\"]\ntexture = ExtResource( 1 )\ncentered = false\nscale = Vector2( 60, 60 )\n\n"
			"[node name=\"Jump\" type=\"AudioStreamPlayer\" parent=\".\"]\nstream = ExtResource( 2 )\nautoplay = true\n\n"
			"[node name=\"Music\" type=\"AudioStreamPlayer\" parent=\".\"]\nstream = ExtResource( 3 )\nautoplay = true\n\n"
			"[node name=\"Timer\" type=\"Timer\" parent=\".\"]\nwait_time = 6.0\nautostart = true\n\n"
			"[connection signal=\"timeout\" from=\"Timer\" to=\".\" method=\"_on_timeout\"]\n");

	const tandu_test::ChildRun imported = import();
	ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
	EXPECT_EQ(imported.out, "imported res://art/tiles.png\nimported res://sfx/jump.wav\nimported res://sfx/music.ogg\nimport-assets: 3 imported, 0 up to date, 0 failed\n");
	EXPECT_EQ(imported.err, "");

	tandu_test::PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	tandu_test::ChildRun result;
	std::atomic<bool> game_ended{ false };
	std::thread running([&] {
		result = tandu({ "--path", game });
		game_ended = true;
	});
	// Recorded once the game's streams play on the sink (a recording begun
	// on an idle sink can miss what a new stream plays).
	EXPECT_TRUE(pulse.wait_for_stream(30000)) << "the game played nothing";
	// The stream opens before the main scene loads, which may take a second
	// or more on a busy machine: three seconds hold both looping tones long
	// enough whatever part of them the loading takes.
	const std::vector<int16_t> samples = pulse.record_until("stereo_sink.monitor", 2, [&] { return game_ended.load(); }, 60 * 44100);
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, running.join());
	ASSERT_FALSE(result.timed_out);
	EXPECT_EQ(result.status, 0) << result.out << result.err;
	EXPECT_NE(result.out.find("frame saved: 0"), std::string::npos) << result.out << result.err;
	EXPECT_EQ(result.err.find("ERROR"), std::string::npos) << result.err;

	// The picture's two texels, 60 times larger, shown 3.2 times larger;
	// unfiltered, as its setting asks, so they meet without a blend.
	tandu_test::Pixels frame;
	ASSERT_TRUE(tandu_test::read_png_file(data_home + "/tandu/app_userdata/Imported/frame.png", frame));
	ASSERT_EQ(frame.width, 768);
	const struct {
		int x, y;
		uint8_t r, g, b;
	} texels[] = { { 96, 96, 255, 0, 0 }, { 188, 96, 255, 0, 0 }, { 196, 96, 0, 0, 255 }, { 288, 96, 0, 0, 255 } };
	for (const auto &t : texels) {
		const uint8_t *p = frame.at(t.x, t.y);
		EXPECT_NEAR(p[0], t.r, 2) << t.x;
		EXPECT_NEAR(p[1], t.g, 2) << t.x;
		EXPECT_NEAR(p[2], t.b, 2) << t.x;
	}

	// Both tones are heard, each far above a tone that neither has.
	ASSERT_FALSE(samples.empty());
	const double absent = import_tone_power(samples, 2500);
	EXPECT_GT(import_tone_power(samples, 440), 100 * absent + 1e-6);
	EXPECT_GT(import_tone_power(samples, 1000), 100 * absent + 1e-6);
}

struct ImportStep {
	const char *name;
	// Changes the game directory before the run.
	void (*change)(AssetImportExecutableTest *p_test, const std::string &p_game);
	int status;
	const char *out;
	const char *err;
	// The written files whose bytes change in the run, by path prefix.
	std::vector<std::string> changed;
};

TEST_F(AssetImportExecutableTest, ARunBringsInOnlyWhatChangedAndACorruptFileIsNamedAndTouchesNothing) {
	make_assets();
	const ImportStep steps[] = {
		{ "the first run", nullptr, 0, "imported res://art/tiles.png\nimported res://sfx/jump.wav\nimported res://sfx/music.ogg\nimport-assets: 3 imported, 0 up to date, 0 failed\n", "", { "art/", "sfx/", ".import/" } },
		{ "nothing changed", nullptr, 0, "import-assets: 0 imported, 3 up to date, 0 failed\n", "", {} },
		{ "one sound changed", [](AssetImportExecutableTest *t, const std::string &) { t->make_wav("660"); }, 0, "imported res://sfx/jump.wav\nimport-assets: 1 imported, 2 up to date, 0 failed\n", "", { "sfx/jump.wav.import", ".import/jump.wav-" } },
		{ "a folder's settings changed", [](AssetImportExecutableTest *t, const std::string &p_game) { t->dir.write("game/sfx/import.cfg", "[music.ogg]\nloop=true\n"); }, 0, "imported res://sfx/music.ogg\nimport-assets: 1 imported, 2 up to date, 0 failed\n", "", { "sfx/music.ogg.import", ".import/music.ogg-" } },
		{ "a picture became corrupt", [](AssetImportExecutableTest *t, const std::string &) { t->dir.write("game/art/tiles.png", "not a picture"); }, 1, "import-assets: 0 imported, 2 up to date, 1 failed\n", "import-assets: res://art/tiles.png: the picture cannot be read (corrupt, or not what its extension says)\n", {} },
		{ "a misspelt setting", [](AssetImportExecutableTest *t, const std::string &) { t->dir.write("game/sfx/import.cfg", "[defaults]\nlop=true\n"); }, 1, "import-assets: 0 imported, 0 up to date, 3 failed\n", "import-assets: res://art/tiles.png: the picture cannot be read (corrupt, or not what its extension says)\nimport-assets: res://sfx/jump.wav: res://sfx/import.cfg [defaults] lop: unknown setting (known: filter, mipmaps, repeat, loop)\nimport-assets: res://sfx/music.ogg: res://sfx/import.cfg [defaults] lop: unknown setting (known: filter, mipmaps, repeat, loop)\n", {} },
	};
	std::map<std::string, std::string> before = written();
	for (const ImportStep &step : steps) {
		SCOPED_TRACE(step.name);
		if (step.change) {
			step.change(this, game);
		}
		const tandu_test::ChildRun run = import();
		EXPECT_EQ(run.status, step.status);
		EXPECT_EQ(run.out, step.out);
		// The engine's own reports of the failure come first.
		const std::string err_tail = run.err.size() >= strlen(step.err) ? run.err.substr(run.err.size() - strlen(step.err)) : run.err;
		EXPECT_EQ(err_tail, step.err) << run.err;
		const std::map<std::string, std::string> after = written();
		for (const auto &file : after) {
			bool expected = false;
			for (const std::string &prefix : step.changed) {
				expected = expected || file.first.compare(0, prefix.size(), prefix) == 0;
			}
			const auto old = before.find(file.first);
			const bool changed = old == before.end() || old->second != file.second;
			EXPECT_EQ(changed, expected) << file.first;
			EXPECT_EQ(file.first.find(".part"), std::string::npos) << file.first;
		}
		EXPECT_EQ(after.size(), step.changed.empty() ? before.size() : after.size());
		before = after;
	}
	EXPECT_EQ(before.size(), 6u);
}

// A folder of the game, set up in one of the ways a downloaded game may hold
// (links leading out of it, odd names, misnamed files), then imported.
struct ImportCase {
	const char *name;
	// Sets up p_game (which holds art/tiles.png) and p_outside, a folder
	// beside it that must stay as it was.
	void (*setup)(const std::string &p_game, const std::string &p_outside);
	int status;
	std::string out;
	std::string err;
	// Checks what the run left, when there is more to check.
	void (*check)(const std::string &p_game, const std::string &p_outside);
};

// What a folder holds, each file's name with its bytes.
std::map<std::string, std::string> import_folder_files(const std::string &p_folder) {
	std::map<std::string, std::string> files;
	DIR *d = opendir(p_folder.c_str());
	for (struct dirent *e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
		if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
			files[e->d_name] = tandu_test::read_file(p_folder + "/" + e->d_name);
		}
	}
	if (d) {
		closedir(d);
	}
	return files;
}

std::string import_md5_text(const std::string &p_text) {
	std::string out;
	EXPECT_TRUE(tandu_test::run_command("printf '%s' '" + p_text + "' | md5sum | cut -c1-32", &out));
	return out.substr(0, 32);
}

bool import_is_link(const std::string &p_path) {
	struct stat st;
	return lstat(p_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A tree of folders whose path, from the game, passes the system's limit.
std::string import_deep_folder(const std::string &p_game) {
	const std::string part(200, 'd');
	std::string relative = "art";
	int fd = open((p_game + "/art").c_str(), O_RDONLY | O_DIRECTORY);
	while (p_game.size() + relative.size() < PATH_MAX) {
		mkdirat(fd, part.c_str(), 0700);
		const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
		close(fd);
		fd = next;
		relative += "/" + part;
	}
	const std::string picture = tandu_test::read_file(p_game + "/art/tiles.png");
	const int out = openat(fd, "deep.png", O_WRONLY | O_CREAT, 0600);
	EXPECT_EQ(write(out, picture.data(), picture.size()), ssize_t(picture.size()));
	close(out);
	close(fd);
	return relative + "/deep.png";
}

const char *const IMPORT_REFUSED_LINK = ": refused, the importer writes only in the game's own folders";

TEST_F(AssetImportExecutableTest, EachTrapOrOddFileInAGameFolderGetsOneClearLineAndNothingIsWrittenOutsideIt) {
	ASSERT_TRUE(tandu_test::run_command("convert -size 2x1 xc:red -fill blue -draw 'point 1,0' '" + dir.file("tiles.png") + "'"));
	ASSERT_TRUE(tandu_test::run_command("convert -size 2x2 xc:green '" + dir.file("ufo.jpg") + "'"));
	ASSERT_TRUE(tandu_test::run_command("sox -n -r 44100 -b 16 -c 1 '" + dir.file("shot.wav") + "' synth 0.1 sine 440"));
	static std::string fixtures;
	fixtures = dir.path();
	const std::string imported_tiles = "imported res://art/tiles.png\n";
	const ImportCase cases[] = {
		{ "links where the importer's own files go lead out",
				[](const std::string &p_game, const std::string &p_outside) {
					// The names of its writes, and its side file.
					const std::string base = "tiles.png-" + import_md5_text("res://art/tiles.png");
					mkdir((p_game + "/.import").c_str(), 0700);
					symlink((p_outside + "/a").c_str(), (p_game + "/art/tiles.png.import.part").c_str());
					symlink((p_outside + "/b").c_str(), (p_game + "/art/tiles.png.import").c_str());
					symlink((p_outside + "/c").c_str(), (p_game + "/.import/" + base + ".part.stex").c_str());
					symlink((p_outside + "/d").c_str(), (p_game + "/.import/" + base + ".stex").c_str());
				},
				0, imported_tiles + "import-assets: 1 imported, 0 up to date, 0 failed\n", "",
				[](const std::string &p_game, const std::string &) {
					// The links at the import's places are replaced, not written through.
					EXPECT_FALSE(import_is_link(p_game + "/art/tiles.png.import"));
					EXPECT_NE(tandu_test::read_file(p_game + "/art/tiles.png.import").find("[remap]"), std::string::npos);
				} },
		{ ".import leads out",
				[](const std::string &p_game, const std::string &p_outside) {
					symlink(p_outside.c_str(), (p_game + "/.import").c_str());
				},
				1, "import-assets: 0 imported, 0 up to date, 1 failed\n", std::string("import-assets: res://art/tiles.png: res://.import is a symbolic link") + IMPORT_REFUSED_LINK + "\n", nullptr },
		{ "a sub-folder leads out",
				[](const std::string &p_game, const std::string &p_outside) {
					symlink(p_outside.c_str(), (p_game + "/music").c_str());
				},
				1, imported_tiles + "import-assets: 1 imported, 0 up to date, 1 failed\n", std::string("import-assets: res://music is a symbolic link to a folder outside the game") + IMPORT_REFUSED_LINK + "\n", nullptr },
		{ "a link loop",
				[](const std::string &p_game, const std::string &) {
					symlink("..", (p_game + "/art/loop").c_str());
					symlink("../art", (p_game + "/art/again").c_str());
				},
				0, imported_tiles + "import-assets: 1 imported, 0 up to date, 0 failed\n", "", nullptr },
		{ "a name that is not UTF-8",
				[](const std::string &p_game, const std::string &) {
					symlink("tiles.png", (p_game + "/art/caf\xe9.png").c_str());
				},
				1, imported_tiles + "import-assets: 1 imported, 0 up to date, 1 failed\n", "import-assets: res://art/caf\\xe9.png: the name is not UTF-8 text, so no res:// path names it: rename it\n", nullptr },
		{ "a picture past the system's path limit",
				[](const std::string &p_game, const std::string &) {
					import_deep_folder(p_game);
				},
				1, imported_tiles + "import-assets: 1 imported, 0 up to date, 1 failed\n", "", // Checked below: the path is long.
				[](const std::string &p_game, const std::string &) {} },
		{ "a JPEG saved as .png",
				[](const std::string &p_game, const std::string &) {
					ASSERT_TRUE(tandu_test::run_command("cp '" + fixtures + "/ufo.jpg' '" + p_game + "/art/ufo.png'"));
				},
				0, imported_tiles + "imported res://art/ufo.png\nimport-assets: 2 imported, 0 up to date, 0 failed\n", "import-assets: res://art/ufo.png: warning: its content is JPEG, not PNG as its extension says: imported as JPEG\n",
				[](const std::string &p_game, const std::string &) {
					EXPECT_NE(tandu_test::read_file(p_game + "/art/ufo.png.import").find("importer=\"texture\""), std::string::npos);
				} },
		{ "a WAV saved as .ogg",
				[](const std::string &p_game, const std::string &) {
					ASSERT_TRUE(tandu_test::run_command("cp '" + fixtures + "/shot.wav' '" + p_game + "/art/shot.ogg'"));
				},
				0, "imported res://art/shot.ogg\n" + imported_tiles + "import-assets: 2 imported, 0 up to date, 0 failed\n", "import-assets: res://art/shot.ogg: warning: its content is WAV, not Ogg Vorbis as its extension says: imported as WAV\n",
				[](const std::string &p_game, const std::string &) {
					EXPECT_NE(tandu_test::read_file(p_game + "/art/shot.ogg.import").find("importer=\"wav\""), std::string::npos);
				} },
		{ "a translation table in CSV, named as skipped",
				[](const std::string &p_game, const std::string &) {
					mkdir((p_game + "/lang").c_str(), 0700);
					tandu_test::run_command("printf 'keys,en,fr\\nJUMP,Jump,Saute\\n' > '" + p_game + "/lang/texts.csv'");
				},
				0, imported_tiles + "skipped res://lang/texts.csv: translation tables in CSV are not imported; give the texts as a .po file named in the project setting locale/translations\nimport-assets: 1 imported, 0 up to date, 0 failed\n", "",
				[](const std::string &p_game, const std::string &) {
					// Left as it was, with no side file.
					struct stat st;
					EXPECT_NE(stat((p_game + "/lang/texts.csv.import").c_str(), &st), 0);
				} },
		{ "a 3D scene file, named as skipped",
				[](const std::string &p_game, const std::string &) {
					tandu_test::run_command("printf 'v 0 0 0\\n' > '" + p_game + "/art/rock.obj'");
				},
				0, "skipped res://art/rock.obj: 3D scene files are not imported; build the scene from meshes in a .tscn\n" + imported_tiles + "import-assets: 1 imported, 0 up to date, 0 failed\n", "", nullptr },
		{ "a broken PNG, named alone",
				[](const std::string &p_game, const std::string &) {
					tandu_test::run_command("head -c 40 '" + p_game + "/art/tiles.png' > '" + p_game + "/art/cut.png'");
				},
				1, imported_tiles + "import-assets: 1 imported, 0 up to date, 1 failed\n", "import-assets: res://art/cut.png: the picture cannot be read (corrupt, or not what its extension says)\n", nullptr },
	};
	int row = 0;
	for (const ImportCase &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string base = dir.file("case" + std::to_string(row++));
		const std::string case_game = base + "/game";
		const std::string outside = base + "/outside";
		for (const std::string &folder : { base, case_game, case_game + "/art", outside }) {
			mkdir(folder.c_str(), 0700);
		}
		tandu_test::run_command("cp '" + dir.file("tiles.png") + "' '" + case_game + "/art/tiles.png'");
		tandu_test::run_command("cp '" + dir.file("shot.wav") + "' '" + outside + "/jump.wav'");
		c.setup(case_game, outside);
		const std::map<std::string, std::string> outside_before = import_folder_files(outside);

		const tandu_test::ChildRun run = tandu_test::run_child_process(IMPORT_COMMAND, { case_game }, dir.path(), { "TANDU_BUILD_DIR=" + IMPORT_BUILD_DIR }, IMPORT_RUN_TIMEOUT_SEC);
		EXPECT_EQ(run.status, c.status) << run.err;
		EXPECT_EQ(run.out, c.out);
		if (std::string(c.name) == "a picture past the system's path limit") {
			const std::string prefix = "import-assets: res://art/dddd";
			const std::string suffix = "/deep.png: the path is too long: with \".import\" after it, it passes the system's limit of " + std::to_string(PATH_MAX - 1) + " bytes, so the engine cannot load it\n";
			EXPECT_EQ(run.err.compare(0, prefix.size(), prefix), 0) << run.err;
			EXPECT_TRUE(run.err.size() > suffix.size() && run.err.compare(run.err.size() - suffix.size(), suffix.size(), suffix) == 0) << run.err;
			EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
			// The test's own clean-up walks paths no longer than the limit.
			tandu_test::run_command("rm -rf '" + case_game + "/art/" + std::string(200, 'd') + "'");
		} else {
			EXPECT_EQ(run.err, c.err);
		}
		EXPECT_EQ(import_folder_files(outside), outside_before);
		if (c.check) {
			c.check(case_game, outside);
		}
	}
}

// A picture that fails its first import is named as such by the engine,
// with the reason, where a picture never imported is told to be.
TEST_F(AssetImportExecutableTest, TheEngineNamesTheFailureOfAFirstImport) {
	make_assets();
	dir.write("game/art/ufo.png", "not a picture");
	dir.write("game/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"Failed\"\nrun/main_scene=\"res://main.tscn\"\n");
	dir.write("game/main.tu", "extends Node\n\nfunc _ready():\n\tprint(\"loaded: \", load(\"res://art/ufo.png\") != null)\n\tget_tree().quit()\n");
	dir.write("game/main.tscn", "[tu_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	const tandu_test::ChildRun imported = import();
	EXPECT_EQ(imported.status, 1);
	EXPECT_EQ(imported.err, "import-assets: res://art/ufo.png: the picture cannot be read (corrupt, or not what its extension says)\n");

	const tandu_test::ChildRun result = tandu({ "--path", game });
	ASSERT_FALSE(result.timed_out);
	EXPECT_NE(result.out.find("loaded: False"), std::string::npos) << result.out << result.err;
	EXPECT_NE(result.err.find("Cannot load resource \"res://art/ufo.png\": tools/import-assets could not import it: the picture cannot be read (corrupt, or not what its extension says)."), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("run tools/import-assets"), std::string::npos) << result.err;

	// Mended, it imports and loads.
	ASSERT_TRUE(tandu_test::run_command("cp '" + game + "/art/tiles.png' '" + game + "/art/ufo.png'"));
	EXPECT_EQ(import().status, 0);
	const tandu_test::ChildRun mended = tandu({ "--path", game });
	EXPECT_NE(mended.out.find("loaded: True"), std::string::npos) << mended.out << mended.err;
}

} // namespace
