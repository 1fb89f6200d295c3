#pragma once

#include "core/error_list.h"
#include "core/typedefs.h"

class String;
struct MainOptions;

// Start-up, the frame and the shutdown of the engine.
//
// main (the platform's process entry) calls setup, which parses the command
// line, brings up the core, opens the project and, through setup2, the
// window and the servers; then start, which makes the main loop; then the
// platform's frame loop, which calls iteration once a frame; and last
// cleanup. All of it runs on the main thread, each phase once per process.
class Main {
	static int iterating;
	static bool force_redraw_requested;
	static uint32_t frame;
	static uint32_t frames;
	static uint64_t last_ticks;
	static uint64_t target_ticks;

public:
	// What a platform adds to start-up, handed over by its process entry
	// before setup, so that start-up needs no platform header. Each hook may
	// be null.
	struct PlatformHooks {
		// Registers the platform's script-facing classes, after the scene
		// classes; unregister_apis undoes it at cleanup.
		void (*register_apis)() = nullptr;
		void (*unregister_apis)() = nullptr;
		// Called by setup once start-up is known to go on to phase two (the
		// project loaded, its main scene named): the platform may begin what
		// needs no engine object, its driver's start-up, beside the steps left.
		void (*start_up_goes_on)() = nullptr;
		// True while the driver's start-up runs on a thread of its own, not
		// yet joined: phase two sets the classes up meanwhile.
		bool (*driver_starts_beside)() = nullptr;
	};
	static void set_platform_hooks(const PlatformHooks &p_hooks);

	// Phase one: the core, the command line, the project and its start-up
	// settings. p_argc and p_argv are the arguments after the executable
	// path; with p_second_phase it ends by running setup2. Every failure
	// (and the help and version requests) tears down what it made and
	// returns ERR_INVALID_PARAMETER.
	static Error setup(const char *p_execpath, int p_argc, char *p_argv[], bool p_second_phase = true);
	// Phase two: the window, the servers and the registration of every class.
	static Error setup2(uint64_t p_main_thread_id_override = 0);
	// Phase three: the main loop, handed to the OS. False when the game
	// cannot start (the frame loop is then skipped).
	static bool start();

	// Runs one frame; true when the frame loop should end.
	static bool iteration();
	// Makes the next frame draw even in low-processor mode.
	static void force_redraw();
	static bool is_iterating();

	// Tears down what the three phases made, after the frame loop.
	// p_process_ends: the caller returns from main right after, so memory
	// that holds only records (classes, method bindings, names) is left to
	// the system; every destructor with an effect still runs. Verbose runs
	// free everything, so that their reports of what was left are whole.
	static void cleanup(bool p_process_ends = false);
	// For a process that ends after this shutdown (cleanup(true) calls it):
	// every block freed from here on is merged with its free neighbours as
	// it goes back, while it is still in the cache, instead of waiting in
	// the allocator's lists of small blocks for one walk over all of them at
	// exit, which the GL driver's exit handler starts by freeing a large
	// block. Allocations keep working, only more slowly for small blocks.
	static void merge_freed_blocks_at_once();
	// Ends the process after a process-ending cleanup (cleanup(true)) once
	// the platform's OS object is gone (its log file closed under its own
	// name): the C streams are flushed and the process exits at once, without
	// the exit handlers and static destructors, which by then only free the
	// libraries' memory (the GL driver's exit handler tears its context down
	// here). Returns, for a normal exit, where those must run: after any other
	// cleanup, in verbose runs (their reports of what was left are whole) and
	// under the sanitizers (whose checks run at exit).
	static void end_process(int p_exit_code);

	static void print_help(const char *p_binary);
	static bool is_project_manager() { return false; }

	// The start-up state the command line and the settings decided.
	static MainOptions &get_options();
	// Puts the frame statistics and the target-rate clock back to their
	// initial values.
	static void reset_frame_state();
};

// The version as printed by --version and the help: the build's version
// string, then the source revision's first seven digits when one is known.
String get_full_version_string();
