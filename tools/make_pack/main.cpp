// tandu-make-pack [--executable TANDU] GAME_DIR OUT: packs a game for
// shipping (see game_packer.h), run by tools/make-pack. Exit status 0 when
// the pack is written, 1 when it could not be, 2 for a wrong command line.

#include "game_packer.h"
#include "tools/import_assets/import_os.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "drivers/register_driver_types.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const char *USAGE = "Usage: tools/make-pack [--executable] GAME_DIR OUT\n"
					"Packs the game in GAME_DIR (run tools/import-assets on it first) into OUT:\n"
					"  tools/make-pack my-game my-game.pck\n"
					"      a pack: tandu --main-pack my-game.pck\n"
					"  tools/make-pack --executable my-game my-game-linux\n"
					"      the engine with the pack inside, one file: ./my-game-linux --main-pack my-game-linux\n"
					"Hidden files (other than .import/), *.pck files and links that lead out of\n"
					"GAME_DIR or to a folder are left out.\n";

// The core the packer needs: files, folders and the pack writer.
struct PackEngine {
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;

	PackEngine() {
		engine = memnew(Engine);
		ClassDB::init();
		register_core_types();
		register_core_driver_types();
		settings = memnew(ProjectSettings);
	}

	~PackEngine() {
		memdelete(settings);
		unregister_core_driver_types();
		unregister_core_types();
		memdelete(engine);
	}
};

} // namespace

int main(int argc, char *argv[]) {
	String executable;
	int first = 1;
	if (argc == 5 && String(argv[1]) == "--executable") {
		executable = String::utf8(argv[2]);
		first = 3;
	}
	if (argc - first != 2) {
		const bool asked = argc == 2 && (String(argv[1]) == "-h" || String(argv[1]) == "--help");
		fputs(USAGE, asked ? stdout : stderr);
		return asked ? 0 : 2;
	}
	char resolved[PATH_MAX];
	if (!realpath(argv[first], resolved)) {
		fprintf(stderr, "make-pack: %s: no such folder\n", argv[first]);
		return 2;
	}
	const String out = String::utf8(argv[first + 1]);

	ImportOS os;
	os.start_core();
	int status = 1;
	{
		PackEngine parts;
		GamePacker packer(String::utf8(resolved));
		if (packer.collect() == OK) {
			for (int i = 0; i < packer.get_left_out().size(); i++) {
				print_line("make-pack: left out " + packer.get_left_out()[i]);
			}
			const Error err = executable.empty() ? packer.write_pack(out) : packer.write_executable(executable, out);
			if (err == OK) {
				print_line("make-pack: " + itos(packer.get_files().size()) + " files into " + out);
				status = 0;
			}
		}
	}
	return status;
}
