#pragma once

#include "servers/visual_server.h"

class Rasterizer;

// The rendering server over a rasterizer. So far a frame is the clear colour
// over the whole window; viewports, canvases and scenes join with the
// rendering server itself.
class DodazoRuzuduRaster : public DodazoRuzudu {
	TDCLASS(DodazoRuzuduRaster, DodazoRuzudu);

	Rasterizer *rasterizer = nullptr;
	Color clear_color = Color(0.3, 0.3, 0.3);
	bool changed = true;
	bool initialized = false;

public:
	void init() override;
	void finish() override;

	void set_default_clear_color(const Color &p_color) override;

	void sync() override;
	bool has_changed() const override;
	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;

	int get_render_info(RenderInfo p_info) override;

	bool has_os_feature(const String &p_feature) const override;

	// Takes its rasterizer from the installed creator.
	DodazoRuzuduRaster();
	~DodazoRuzuduRaster();
};
