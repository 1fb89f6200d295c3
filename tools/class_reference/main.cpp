// The class registry's dump for tools/class-reference: starts the engine as
// the `tandu` executable does (every class, singleton and setting registered,
// the main loop made), writes what the registries hold as JSON, and shuts
// down without running a frame.
//
//     tandu-class-dump OUT.json --path EMPTY_PROJECT_DIR [engine options...]

#include "core/io/json.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "main/main.h"
#include "platform/sailfish/api/api.h"
#include "platform/sailfish/os_sdl.h"
#include "tools/class_reference/class_dump.h"

#include <cstdio>

static void begin_driver_start() {
	((OS_SDL *)OS::get_singleton())->begin_driver_start();
}

static bool driver_starts_beside() {
	return ((OS_SDL *)OS::get_singleton())->is_driver_start_pending();
}

static bool write_file(const char *p_path, const String &p_text) {
	FILE *f = fopen(p_path, "wb");
	if (!f) {
		fprintf(stderr, "tandu-class-dump: cannot write %s\n", p_path);
		return false;
	}
	const CharString utf8 = p_text.utf8();
	const bool written = fwrite(utf8.get_data(), 1, utf8.length(), f) == size_t(utf8.length());
	return fclose(f) == 0 && written;
}

int main(int argc, char *argv[]) {
	if (argc < 2) {
		fprintf(stderr, "usage: tandu-class-dump OUT.json --path EMPTY_PROJECT_DIR [engine options...]\n");
		return 2;
	}
	OS_SDL os;
	os.prepare_driver_start();
	Main::PlatformHooks hooks = platform_main_hooks();
	hooks.start_up_goes_on = begin_driver_start;
	hooks.driver_starts_beside = driver_starts_beside;
	Main::set_platform_hooks(hooks);

	if (Main::setup(argv[0], argc - 2, &argv[2]) != OK) {
		fprintf(stderr, "tandu-class-dump: start-up failed\n");
		return 1;
	}
	// Start-up's second half defines the settings the main loop reads (the
	// stretch mode, quitting): run it, with the project's one-node main
	// scene, but no frame.
	if (!Main::start()) {
		fprintf(stderr, "tandu-class-dump: the main loop did not start\n");
		Main::cleanup(true);
		return 1;
	}
	const bool written = write_file(argv[1], JSON::print(ClassDump::make(), "\t") + "\n");
	Main::cleanup(true);
	return written ? 0 : 1;
}
