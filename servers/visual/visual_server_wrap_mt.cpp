#include "servers/visual/visual_server_wrap_mt.h"

#include "core/os/memory.h"

void DodazoRuzuduWrapMT::init() {
	visual_server->init();
}

void DodazoRuzuduWrapMT::finish() {
	visual_server->finish();
}

void DodazoRuzuduWrapMT::set_default_clear_color(const Color &p_color) {
	visual_server->set_default_clear_color(p_color);
}

void DodazoRuzuduWrapMT::sync() {
	visual_server->sync();
}

bool DodazoRuzuduWrapMT::has_changed() const {
	return visual_server->has_changed();
}

void DodazoRuzuduWrapMT::draw(bool p_swap_buffers, double p_frame_step) {
	visual_server->draw(p_swap_buffers, p_frame_step);
}

int DodazoRuzuduWrapMT::get_render_info(RenderInfo p_info) {
	return visual_server->get_render_info(p_info);
}

void DodazoRuzuduWrapMT::black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {
	visual_server->black_bars_set_margins(p_left, p_top, p_right, p_bottom);
}

void DodazoRuzuduWrapMT::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) {
	visual_server->scenario_set_reflection_atlas_size(p_scenario, p_size, p_subdiv);
}

bool DodazoRuzuduWrapMT::has_os_feature(const String &p_feature) const {
	return visual_server->has_os_feature(p_feature);
}

DodazoRuzuduWrapMT::DodazoRuzuduWrapMT(DodazoRuzudu *p_contained, bool p_create_thread) :
		visual_server(p_contained),
		create_thread(p_create_thread) {
}

DodazoRuzuduWrapMT::~DodazoRuzuduWrapMT() {
	memdelete(visual_server);
}
