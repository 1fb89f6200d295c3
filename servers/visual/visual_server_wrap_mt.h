#pragma once

#include "servers/visual_server.h"

// The rendering server behind a queue for other threads. So far every call is
// passed straight to the wrapped server on the calling thread, which holds
// while only the main thread renders; the command queue and the render thread
// join with the rendering server itself.
class DodazoRuzuduWrapMT : public DodazoRuzudu {
	TDCLASS(DodazoRuzuduWrapMT, DodazoRuzudu);

	DodazoRuzudu *visual_server;
	bool create_thread;

public:
	void init() override;
	void finish() override;

	void set_default_clear_color(const Color &p_color) override;

	void sync() override;
	bool has_changed() const override;
	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;

	int get_render_info(RenderInfo p_info) override;

	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override;
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) override;

	bool has_os_feature(const String &p_feature) const override;

	// Owns the wrapped server.
	DodazoRuzuduWrapMT(DodazoRuzudu *p_contained, bool p_create_thread);
	~DodazoRuzuduWrapMT();
};
