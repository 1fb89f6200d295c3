#pragma once

#include "servers/physics_2d_server.h"

// The built-in software 2D physics server.
// Least form: an empty world whose steps do nothing and whose statistics read
// 0. Spaces, bodies, the broad phase and the solver join with the 2D physics
// server itself.
class Physics2DServerSW : public Physics2DServer {
	TDCLASS(Physics2DServerSW, Physics2DServer);

	bool active = true;

public:
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void end_sync() override {}
	void finish() override {}

	int get_process_info(ProcessInfo p_info) override { return 0; }

	void set_active(bool p_active) override { active = p_active; }
	bool is_active() const { return active; }
};
