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

RID Physics2DServerWrapMT::space_create() {
	return physics_2d_server->space_create();
}

void Physics2DServerWrapMT::space_set_active(RID p_space, bool p_active) {
	physics_2d_server->space_set_active(p_space, p_active);
}

void Physics2DServerWrapMT::area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {
	physics_2d_server->area_set_param(p_area, p_param, p_value);
}

void Physics2DServerWrapMT::free(RID p_rid) {
	physics_2d_server->free(p_rid);
}

// Queries run on the calling thread: the space state is the wrapped one's.
Physics2DDirectSpaceState *Physics2DServerWrapMT::space_get_direct_state(RID p_space) {
	return physics_2d_server->space_get_direct_state(p_space);
}

Physics2DServerWrapMT::Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread) :
		physics_2d_server(p_contained),
		create_thread(p_create_thread) {
}

Physics2DServerWrapMT::~Physics2DServerWrapMT() {
	memdelete(physics_2d_server);
}
