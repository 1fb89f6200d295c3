#include "servers/physics_2d/physics_2d_server_wrap_mt.h"

void Physics2DServerWrapMT::init() {
	physics_2d_server->init();
}

void Physics2DServerWrapMT::step(float p_step) {
	physics_2d_server->step(p_step);
}

void Physics2DServerWrapMT::sync() {
	physics_2d_server->sync();
}

void Physics2DServerWrapMT::flush_queries() {
	physics_2d_server->flush_queries();
}

void Physics2DServerWrapMT::end_sync() {
	physics_2d_server->end_sync();
}

void Physics2DServerWrapMT::finish() {
	physics_2d_server->finish();
}

int Physics2DServerWrapMT::get_process_info(ProcessInfo p_info) {
	return physics_2d_server->get_process_info(p_info);
}

void Physics2DServerWrapMT::set_active(bool p_active) {
	physics_2d_server->set_active(p_active);
}

Physics2DServerWrapMT::Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread) :
		physics_2d_server(p_contained),
		create_thread(p_create_thread) {
}

Physics2DServerWrapMT::~Physics2DServerWrapMT() {
	memdelete(physics_2d_server);
}
