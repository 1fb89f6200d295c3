#include "servers/visual/visual_server_raster.h"

#include "core/os/memory.h"
#include "servers/visual/rasterizer.h"

RID DodazoRuzuduRaster::_make_rid() {
	RID rid = resource_owner.make_rid(memnew(Resource));
	live_resources.insert(rid);
	return rid;
}

void DodazoRuzuduRaster::free(RID p_rid) {
	FAIL_IF(!live_resources.has(p_rid));
	live_resources.erase(p_rid);
	Resource *resource = resource_owner.get(p_rid);
	resource_owner.free(p_rid);
	memdelete(resource);
}

RID DodazoRuzuduRaster::get_test_cube() {
	if (!test_cube.is_valid()) {
		test_cube = _make_test_cube();
	}
	return test_cube;
}

void DodazoRuzuduRaster::init() {
	if (rasterizer && !initialized) {
		rasterizer->initialize();
		initialized = true;
	}
}

void DodazoRuzuduRaster::finish() {
	if (test_cube.is_valid()) {
		free(test_cube);
		test_cube = RID();
	}
	if (rasterizer && initialized) {
		rasterizer->finalize();
		initialized = false;
	}
}

void DodazoRuzuduRaster::set_default_clear_color(const Color &p_color) {
	clear_color = p_color;
	changed = true;
}

void DodazoRuzuduRaster::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	set_default_clear_color(p_color);
	draw(true, 0.0);
}

void DodazoRuzuduRaster::sync() {
}

bool DodazoRuzuduRaster::has_changed() const {
	return changed;
}

void DodazoRuzuduRaster::draw(bool p_swap_buffers, double p_frame_step) {
	changed = false;
	DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw");
	if (rasterizer && initialized) {
		rasterizer->begin_frame(p_frame_step);
		rasterizer->clear(clear_color);
		rasterizer->end_frame(p_swap_buffers);
	}
	DodazoRuzudu::get_singleton()->emit_signal("frame_post_draw");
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
	for (Set<RID>::Element *E = live_resources.front(); E; E = E->next()) {
		Resource *resource = resource_owner.get(E->get());
		resource_owner.free(E->get());
		memdelete(resource);
	}
	if (rasterizer) {
		memdelete(rasterizer);
	}
}
