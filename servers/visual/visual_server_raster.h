#pragma once

#include "core/list.h"
#include "servers/server_method_list.h"
#include "servers/visual_server.h"

// The rendering server: the interface's operations forwarded to its parts
// (canvas, viewport and scene servers) and to the back end's storage and
// scene renderer, plus the frame, the change counter, the chained free, the
// frame-drawn callbacks and the window margin bars. Runs on one thread: the
// render thread of the thread wrapper, or the main thread.
class DodazoRuzuduRaster : public DodazoRuzudu {
	TDCLASS(DodazoRuzuduRaster, DodazoRuzudu);

	// Changes that affect drawing since the last frame began.
	static int changes;

	struct FrameDrawnCallbacks {
		ObjectID object_id = 0;
		StringName method;
		Variant user_data;
	};

	RID cached_test_cube;
	int bar_margins[4] = {};
	RID bar_images[4];
	List<FrameDrawnCallbacks> pending_frame_callbacks;

	void _draw_margins();

public:
	// Counts one change that affects drawing (has_changed reads it).
	static void redraw_request() { changes++; }

	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;
	void sync() override;
	void init() override;
	void finish() override;
	void free(RID p_rid) override;

	// Every listed operation: forwarded to the part its route names, or
	// written here where the route is own.
#define SERVER_METHOD_LIST "servers/visual_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// Makes the parts, then the back end from the registered creator.
	DodazoRuzuduRaster();
	~DodazoRuzuduRaster();
};
