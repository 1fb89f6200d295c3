#include "servers/visual/visual_server_raster.h"

#include "core/os/memory.h"
#include "servers/visual/rasterizer.h"

void DodazoRuzuduRaster::init() {
	if (rasterizer && !initialized) {
		rasterizer->initialize();
		initialized = true;
	}
}

void DodazoRuzuduRaster::finish() {
	if (rasterizer && initialized) {
		rasterizer->finalize();
		initialized = false;
	}
}

void DodazoRuzuduRaster::set_default_clear_color(const Color &p_color) {
	clear_color = p_color;
	changed = true;
}

void DodazoRuzuduRaster::sync() {
}

bool DodazoRuzuduRaster::has_changed() const {
	return changed;
}

void DodazoRuzuduRaster::draw(bool p_swap_buffers, double p_frame_step) {
	changed = false;
	if (!rasterizer || !initialized) {
		return;
	}
	rasterizer->begin_frame(p_frame_step);
	rasterizer->clear(clear_color);
	rasterizer->end_frame(p_swap_buffers);
}

// Every statistic reads 0 until the rasterizer counts its frames and memory.
int DodazoRuzuduRaster::get_render_info(RenderInfo p_info) {
	return 0;
}

bool DodazoRuzuduRaster::has_os_feature(const String &p_feature) const {
	return false;
}

DodazoRuzuduRaster::DodazoRuzuduRaster() {
	rasterizer = Rasterizer::create();
}

DodazoRuzuduRaster::~DodazoRuzuduRaster() {
	if (rasterizer) {
		memdelete(rasterizer);
	}
}
