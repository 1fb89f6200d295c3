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

void Physics2DServerWrapMT::free(RID p_rid) {
	physics_2d_server->free(p_rid);
}

// Least form: every kind runs on the calling thread, queries included (the
// space state is the wrapped one's).
#define SERVER_CREATE(m_name, m_route, m_pool, m_script) \
	RID Physics2DServerWrapMT::m_name() {                \
		return physics_2d_server->m_name();              \
	}
#define SERVER_COMMAND(m_name, m_params, m_route, m_script)          \
	LISTED_DEFINE(Physics2DServerWrapMT, void, m_name, m_params, ) { \
		physics_2d_server->m_name(LISTED_ARGS(m_params));            \
	}
#define SERVER_QUERY(m_ret, m_name, m_params, m_cv, m_route, m_script)    \
	LISTED_DEFINE(Physics2DServerWrapMT, m_ret, m_name, m_params, m_cv) { \
		return physics_2d_server->m_name(LISTED_ARGS(m_params));          \
	}
#define SERVER_FILL(m_name, m_params, m_cv, m_route, m_script)           \
	LISTED_DEFINE(Physics2DServerWrapMT, void, m_name, m_params, m_cv) { \
		physics_2d_server->m_name(LISTED_ARGS(m_params));                \
	}
#define SERVER_LOCAL SERVER_QUERY
#include "servers/physics_2d_server_methods.inc"

Physics2DServerWrapMT::Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread)
    : physics_2d_server(p_contained),
      create_thread(p_create_thread) {
}

Physics2DServerWrapMT::~Physics2DServerWrapMT() {
	memdelete(physics_2d_server);
}
