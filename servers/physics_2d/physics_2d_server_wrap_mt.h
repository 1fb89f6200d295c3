#pragma once

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d_server.h"
#include "servers/server_method_list.h"

// The 2D physics server behind a queue for other threads.
// Least form: every call goes straight to the wrapped server on the calling
// thread, which holds while only the main thread steps physics. The command
// queue and the server's own thread (asked for by thread model 2) join with
// the 2D physics server itself.
class Physics2DServerWrapMT : public Physics2DServer {
	TDCLASS(Physics2DServerWrapMT, Physics2DServer);

	Physics2DServer *physics_2d_server;
	bool create_thread;

public:
	void init() override;
	void step(float p_step) override;
	void sync() override;
	void flush_queries() override;
	void end_sync() override;
	void finish() override;
	void free(RID p_rid) override;

	// The rest as the method list says.
#define SERVER_METHOD_LIST "servers/physics_2d_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// A new server of class T as "physics/2d/thread_model" asks (default 1):
	// 0 the server alone, 1 wrapped, 2 wrapped and on a thread of its own.
	template <class T>
	static Physics2DServer *init_server() {
		const int thread_model = GLOBAL_DEF("physics/2d/thread_model", 1);
		if (thread_model == 0) {
			return memnew(T);
		}
		return memnew(Physics2DServerWrapMT(memnew(T), thread_model == 2));
	}

	// Owns the wrapped server.
	Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread);
	~Physics2DServerWrapMT();
};
