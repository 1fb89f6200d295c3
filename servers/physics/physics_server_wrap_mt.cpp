#include "servers/physics/physics_server_wrap_mt.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"

void PhysicsServerWrapMT::init() {
	wrapped_server->init();
}

void PhysicsServerWrapMT::step(real_t p_step) {
	command_queue.catch_up();
	CommandQueueMT::RunningScope stepping(command_queue);
	wrapped_server->step(p_step);
}

void PhysicsServerWrapMT::sync() {
	command_queue.catch_up();
	wrapped_server->sync();
}

void PhysicsServerWrapMT::flush_queries() {
	command_queue.catch_up();
	wrapped_server->flush_queries();
}

void PhysicsServerWrapMT::finish() {
	command_queue.catch_up();
	command_queue.serve_while_waiting(0);
	wrapped_server->finish();
}

#define WRAP_MT_CLASS PhysicsServerWrapMT
#define WRAP_MT_SERVER PhysicsServer
#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_wrap_mt_methods.inc"

PhysicsServerWrapMT::PhysicsServerWrapMT(PhysicsServer *p_contained) :
		PhysicsServer(Wrapping()),
		command_queue(false),
		main_thread(Thread::get_caller_id()) {
	wrapped_server = p_contained;
	wrapped_class_name = p_contained->get_class();
	pool_mutex = Mutex::create(true);
	pool_size = 0;
	// A thread the main thread joins may wait for an answer only the main
	// thread gives.
	command_queue.serve_while_waiting(main_thread);
}

PhysicsServerWrapMT::~PhysicsServerWrapMT() {
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
