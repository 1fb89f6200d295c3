/*
 * Builds the shared engine state in layers: the GUI call makes a rendering server if none is
 * current, and both it and the scene-type call go through the core first. Static flags and
 * singleton checks let a repeated call keep what exists. The tear-down functions run the other way
 * and need a current message queue or rendering server while objects are released.
 */
#include "bench_engine.h"

#include "bench_resources.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "scene/main/scene_tree.h"
#include "scene/register_scene_types.h"
#include "scene/resources/default_theme/default_theme.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"
#include "support/scene_types_server.h"
#include "tests/support/headless_os.h"

void bench_ensure_core() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	if (!CoreStringNames::get_singleton()) {
		CoreStringNames::create();
	}
	ObjectDB::setup();
	ClassDB::init();
	if (!MessageQueue::get_singleton()) {
		memnew(MessageQueue);
	}
	// A pool that is already set up is kept at its own size; 65536 applies only when there is
	// none.
	if (!MemoryPool::allocs) {
		MemoryPool::setup(65536);
	}
	bench_ensure_resource_system();
	if (!ProjectSettings::get_singleton()) {
		memnew(ProjectSettings);
	}
}

namespace {
// The default theme and its textures exist only once the scene classes do.
bool scene_types_ready = false;
} // namespace

void bench_ensure_scene_types() {
	if (scene_types_ready) {
		return;
	}
	scene_types_ready = true;
	bench_ensure_core();
	tandu_test::register_scene_types_with_server();
}

void bench_ensure_gui() {
	bench_ensure_core();
	if (!DodazoRuzudu::get_singleton()) {
		new tandu_test::RecordingVisualServer;
	}
	bench_ensure_scene_types();
}

void bench_finish() {
	if (!scene_types_ready) {
		return;
	}
	if (!DodazoRuzudu::get_singleton()) {
		// The recording server takes frees of textures it never made.
		new tandu_test::RecordingVisualServer;
	}
	clear_default_theme();
}

template <class P>
static void _bench_finish_physics_tree(SceneTree *p_tree, P *p_physics, DodazoRuzudu *p_canvas) {
	// Calls still queued may target nodes of the tree, so they run while it is alive. The second
	// flush runs what finishing the tree queued, before the physics server goes.
	MessageQueue::get_singleton()->flush();
	if (p_tree) {
		p_tree->finish();
		memdelete(p_tree);
	}
	MessageQueue::get_singleton()->flush();
	p_physics->finish();
	memdelete(p_physics);
	memdelete(p_canvas);
}

void bench_finish_physics_tree(SceneTree *p_tree, PhysicsServer *p_physics, DodazoRuzudu *p_canvas) {
	_bench_finish_physics_tree(p_tree, p_physics, p_canvas);
}

void bench_finish_physics_tree(SceneTree *p_tree, Physics2DServer *p_physics, DodazoRuzudu *p_canvas) {
	_bench_finish_physics_tree(p_tree, p_physics, p_canvas);
}

OS *bench_ensure_os(const Size2 &p_window_size, bool p_can_draw, bool p_delays_wait) {
	// Quiet: a report printed inside a timed loop would be timed with it.
	static tandu_test::HeadlessOS *os = new tandu_test::HeadlessOS("Bench");
	os->set_window_size(p_window_size);
	os->set_can_draw(p_can_draw);
	// Drawing implies waiting: p_can_draw true with p_delays_wait false still gives delays that
	// wait.
	os->set_delays_wait(p_can_draw || p_delays_wait);
	return os;
}
