#pragma once

// Start-up, the frame and the shutdown. So far only the frame that the
// platform's loop runs, in its least form (one physics step and one idle step
// of the main loop, then drawing); start-up and shutdown, the fixed-step
// timing and the frame statistics join with the start-up code, which owns
// this file.
class Main {
	static int iterating;
	static bool force_redraw_requested;

public:
	// Runs one frame; true when the frame loop should end.
	static bool iteration();
	// Makes the next frame draw even when nothing changed.
	static void force_redraw();
	static bool is_iterating();
};
