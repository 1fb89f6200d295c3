#pragma once

#include "core/engine.h"

#include <cstdint>

// Steps the engine's frame counters as the frame loop does, for tests of
// what reads them (input, GUI, velocity tracking). The engine lets this one
// struct write them; every test binary shares this definition.
struct EngineFrameStepper {
	static void draw_frame(Engine &p_engine) { p_engine.frames_drawn.fetch_add(1, std::memory_order_relaxed); }
	static void set(Engine &p_engine, uint64_t p_physics, uint64_t p_idle, bool p_in_physics) {
		p_engine.physics_frames.store(p_physics, std::memory_order_relaxed);
		p_engine.idle_frames.store(p_idle, std::memory_order_relaxed);
		p_engine.in_physics_frame.store(p_in_physics, std::memory_order_relaxed);
	}
	// The frame start time in microseconds.
	static void set_frame_ticks(Engine &p_engine, uint64_t p_usec) { p_engine.frame_ticks.store(p_usec, std::memory_order_relaxed); }
	static void set_physics_frames(Engine &p_engine, uint64_t p_frames) { p_engine.physics_frames.store(p_frames, std::memory_order_relaxed); }
};
