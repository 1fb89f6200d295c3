// Process entry of the Sailfish OS platform: the platform object, the three
// start-up phases, the frame loop and the shutdown.

#include "core/os/os.h"
#include "core/print_string.h"
#include "main/main.h"
#include "platform/sailfish/api/api.h"
#include "platform/sailfish/executable_pages.h"
#include "platform/sailfish/os_sdl.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The driver's start-up runs beside the rest of the engine's.
static void begin_driver_start() {
	((OS_SDL *)OS::get_singleton())->begin_driver_start();
}

static bool driver_starts_beside() {
	return ((OS_SDL *)OS::get_singleton())->is_driver_start_pending();
}

// The platform object's whole life: start-up, the frame loop and the
// shutdown. Returns the exit status.
static int run(int argc, char *argv[]) {
	OS_SDL os;

	setlocale(LC_CTYPE, "");

	const size_t cwd_size = 4096;
	char *cwd = (char *)malloc(cwd_size);
	const bool cwd_saved = cwd && getcwd(cwd, cwd_size) != nullptr;

	os.prepare_driver_start();
	Main::PlatformHooks hooks = platform_main_hooks();
	hooks.start_up_goes_on = begin_driver_start;
	hooks.driver_starts_beside = driver_starts_beside;
	Main::set_platform_hooks(hooks);

	// Start-up failures, the help and the version all end here, with 255.
	Error err = Main::setup(argv[0], argc - 1, &argv[1]);
	if (err != OK) {
		free(cwd);
		return 255;
	}

	// Class registration and the boot image are done: their code goes back
	// to the system before the main scene's start-up peaks.
	ExecutablePages::release_setup_code();

	if (OS::get_singleton()->is_stdout_verbose()) {
		print_line("Begin MainLoop.");
	}
	if (Main::start()) {
		os.run();
	}
	// The process ends below: what holds only memory is left to the system.
	Main::cleanup(true);

	if (cwd_saved && chdir(cwd) != 0) {
		// The process ends right after; nothing depends on the directory.
	}
	free(cwd);

	return os.get_exit_code();
}

int main(int argc, char *argv[]) {
	// Standard output to a pipe or a file would otherwise be fully buffered:
	// a game run with its output sent to a log shows nothing until it exits,
	// and a crash loses every line. Line buffering costs one write per line
	// (bench/stdout_bench.cpp measures it); before any output, as it must be.
	setvbuf(stdout, nullptr, _IOLBF, 0);

	// Applied by the loader before main(); their pages would stay resident.
	ExecutablePages::release_relocations();

	const int exit_code = run(argc, argv);
	// The OS object is gone, its log file closed under its own name.
	Main::end_process(exit_code);
	return exit_code;
}
