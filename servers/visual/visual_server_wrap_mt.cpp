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
