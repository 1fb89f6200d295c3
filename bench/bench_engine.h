#pragma once

// The engine state benchmarks build on, made once for the whole run as
// start-up makes it. Each call is safe to repeat: a benchmark asks for what it
// needs and finds what an earlier one made.

#include "core/math/vector2.h"

class DodazoRuzudu;
class OS;
class Physics2DServer;
class PhysicsServer;
class SceneTree;

// The interned core names, the object and class registries, the deferred-call
// queue, the memory pool, the resource cache and loaders, project settings.
void bench_ensure_core();

// The core, then the scene classes and the text resource format.
void bench_ensure_scene_types();

// The scene classes over a recording rendering server that outlives the run
// (unless a server is already current): for controls laid out and drawn
// without a window.
void bench_ensure_gui();

// Before the run's exit: the default theme (its textures) is released while a
// server is current. A case that made its own server and deleted it leaves
// none, and the static teardown would free the textures on nothing.
void bench_finish();

// The tear-down of a benchmark's own scene tree (p_tree may be null) over
// its own physics server and recording drawing server: the tree, with the
// deferred calls flushed before and after it, then the physics server, then
// the drawing one, each finished before it is freed.
void bench_finish_physics_tree(SceneTree *p_tree, PhysicsServer *p_physics, DodazoRuzudu *p_canvas);
void bench_finish_physics_tree(SceneTree *p_tree, Physics2DServer *p_physics, DodazoRuzudu *p_canvas);

// The platform for benchmarks that need one: a window of the given size and a
// steady clock; with p_can_draw, frames may be drawn and delays really wait;
// with p_delays_wait, delays wait without drawing (for threads that poll
// through them). The one platform of the run is set as asked last.
OS *bench_ensure_os(const Size2 &p_window_size, bool p_can_draw, bool p_delays_wait = false);
