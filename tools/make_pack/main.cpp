// tandu-make-pack [--executable [TANDU]] GAME_DIR OUT: packs a game for
// shipping (see game_packer.h), run by tools/make-pack. Without TANDU the
// engine is the one built beside this program, so the forms the usage text
// prints work here as they do through the script. Exit status as
// MakePackCommand gives it, 2 also for a wrong command line.

#include "make_pack_command.h"
#include "tools/import_assets/import_os.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {

const char *USAGE = "Usage: tools/make-pack [--executable] GAME_DIR OUT\n"
					"Packs the game in GAME_DIR (run tools/import-assets on it first) into OUT:\n"
					"  tools/make-pack my-game my-game.pck\n"
					"      a pack: tandu --main-pack my-game.pck\n"
					"  tools/make-pack --executable my-game my-game-linux\n"
					"      the engine with the pack inside, one file: ./my-game-linux --main-pack my-game-linux\n"
					"Hidden files (other than .import/), *.pck files and links that lead out of\n"
					"GAME_DIR or to a folder are left out.\n";

void print_lines(const Vector<String> &p_lines, FILE *p_to) {
	for (int i = 0; i < p_lines.size(); i++) {
		fputs(p_lines[i].utf8().get_data(), p_to);
		fputc('\n', p_to);
	}
}

// The engine built beside this program (build/bin/tandu), or empty when
// the program's own path cannot be read.
String engine_beside() {
	char self[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0) {
		return String();
	}
	const String path = String::utf8(self, int(length));
	return path.get_base_dir().plus_file("tandu");
}

} // namespace

int main(int argc, char *argv[]) {
	String executable;
	int first = 1;
	if (argc == 5 && String(argv[1]) == "--executable") {
		executable = String::utf8(argv[2]);
		first = 3;
	} else if (argc == 4 && String(argv[1]) == "--executable") {
		executable = engine_beside();
		first = 2;
		if (executable.empty()) {
			fputs("make-pack: cannot find the engine beside this program: name it, --executable TANDU GAME_DIR OUT\n", stderr);
			return 2;
		}
	}
	if (argc - first != 2) {
		const bool asked = argc == 2 && (String(argv[1]) == "-h" || String(argv[1]) == "--help");
		fputs(USAGE, asked ? stdout : stderr);
		return asked ? 0 : 2;
	}
	ImportOS os;
	os.start_core();
	MakePackCommand command;
	const int status = command.run(String::utf8(argv[first]), String::utf8(argv[first + 1]), executable);
	print_lines(command.get_out_lines(), stdout);
	print_lines(command.get_err_lines(), stderr);
	return status;
}
