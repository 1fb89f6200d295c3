#include "main/main.h"

#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "servers/visual_server.h"

int Main::iterating = 0;
bool Main::force_redraw_requested = false;

bool Main::iteration() {
	// A fixed step of 1/60 s until the fixed-step timing takes over.
	const float frame_slice = 1.0f / 60.0f;
	iterating++;
	OS *os = OS::get_singleton();
	MainLoop *main_loop = os->get_main_loop();
	bool quit = false;
	if (main_loop) {
		quit = main_loop->iteration(frame_slice);
		main_loop->idle(frame_slice);
	}
	DodazoRuzudu *server = DodazoRuzudu::get_singleton();
	if (server) {
		server->sync();
		if (os->can_draw() && (force_redraw_requested || !os->is_in_low_processor_usage_mode() || server->has_changed())) {
			server->draw(true, frame_slice);
			force_redraw_requested = false;
		}
	}
	iterating--;
	return quit;
}

void Main::force_redraw() {
	force_redraw_requested = true;
}

bool Main::is_iterating() {
	return iterating > 0;
}
