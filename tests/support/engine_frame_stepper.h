#pragma once

#include "core/engine.h"

#include <cstdint>

// Steps the engine's frame counters as the frame loop does, for tests of
// what reads them (input, GUI, velocity tracking). The engine lets this one
// struct write them; every test binary shares this definition.
struct EngineFrameStepper {
	static void draw_frame(Engine &p_engine) { p_engine.frames_drawn++; }
	static void set(Engine &p_engine, uint64_t p_physics, uint64_t p_idle, bool p_in_physics) {
		p_engine.physics_frames = p_physics;
		p_engine.idle_frames = p_idle;
		p_engine.in_physics_frame = p_in_physics;
	}
	// The frame start time in microseconds.
	static void set_frame_ticks(Engine &p_engine, uint64_t p_usec) { p_engine.frame_ticks = p_usec; }
	static void set_physics_frames(Engine &p_engine, uint64_t p_frames) { p_engine.physics_frames = p_frames; }
};
