// The built-in materials share their shaders through one cache per class,
// under a lock that the main thread's flush takes. A thread that lets go of
// the last handle on a material, while the server's queue is full, waits in
// the material's destructor for the main thread to make room; the main
// thread's flush must not then wait for that thread. Each class's row holds
// the thread in that wait (the queue filled first by another thread) and
// asks the main thread to flush.

#include "../scene_test_util.h"
#include "core/os/pause_points.h"
#include "core/os/thread.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/spatial_material.h"
#include "servers/visual/visual_server_wrap_mt.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace tandu_test;

namespace {

// The threads that found the server's queue full and wait for room.
struct QueueFullWaits {
	static std::mutex lock;
	static std::condition_variable changed;
	static std::set<Thread::ID> waiting;

	static void hook(PausePoints::Point p_point, const String &) {
		if (p_point != PausePoints::SERVER_QUEUE_FULL) {
			return;
		}
		std::lock_guard<std::mutex> guard(lock);
		waiting.insert(Thread::get_caller_id());
		changed.notify_all();
	}
	static bool has(Thread::ID p_thread) {
		std::lock_guard<std::mutex> guard(lock);
		return waiting.count(p_thread) > 0;
	}
	static bool wait_for(const std::atomic<Thread::ID> &p_thread) {
		std::unique_lock<std::mutex> guard(lock);
		WITHIN_DEADLINE(changed.wait(guard, [&] { return p_thread.load() && waiting.count(p_thread.load()) > 0; }));
		return true;
	}

	QueueFullWaits() {
		std::lock_guard<std::mutex> guard(lock);
		waiting.clear();
		PausePoints::set_hook(hook);
	}
	~QueueFullWaits() { PausePoints::set_hook(nullptr); }
};
std::mutex QueueFullWaits::lock;
std::condition_variable QueueFullWaits::changed;
std::set<Thread::ID> QueueFullWaits::waiting;

// Queues calls until one of them finds the queue full (and, once the main
// thread makes room, has gone in).
struct QueueFiller {
	DodazoRuzudu *server = nullptr;
	std::atomic<Thread::ID> id{ 0 };
	static void run(void *p_self) {
		QueueFiller *self = static_cast<QueueFiller *>(p_self);
		self->id = Thread::get_caller_id();
		while (!QueueFullWaits::has(self->id)) {
			self->server->canvas_item_set_z_index(RID(), 1);
		}
	}
};

// Lets go of the last handle on a material.
struct LastHolder {
	Ref<Material> material;
	std::atomic<Thread::ID> id{ 0 };
	static void run(void *p_self) {
		LastHolder *self = static_cast<LastHolder *>(p_self);
		self->id = Thread::get_caller_id();
		self->material.unref();
	}
};

struct MaterialClass {
	const char *name;
	Ref<Material> (*make)();
	void (*flush)();
	RID (*shader_of)(const Ref<Material> &);
};

template <class T>
Ref<Material> make_material() {
	Ref<T> made;
	made.instance();
	return made;
}

template <class T>
RID shader_of(const Ref<Material> &p_material) {
	return Object::cast_to<T>(p_material.ptr())->get_shader_rid();
}

// Every class that keeps its shaders in the shared cache.
const MaterialClass material_classes[] = {
	{ "CanvasItemMaterial", make_material<CanvasItemMaterial>, CanvasItemMaterial::flush_changes, shader_of<CanvasItemMaterial> },
	{ "ParticlesMaterial", make_material<ParticlesMaterial>, ParticlesMaterial::flush_changes, shader_of<ParticlesMaterial> },
	{ "SpatialMaterial", make_material<SpatialMaterial>, SpatialMaterial::flush_changes, shader_of<SpatialMaterial> },
};

using MaterialShaderCacheTest = SceneTest;

} // namespace

TEST_F(MaterialShaderCacheTest, TheFlushGoesOnWhileAThreadFreeingAMaterialWaitsForRoom) {
	for (const MaterialClass &row : material_classes) {
		SCOPED_TRACE(row.name);
		ProjectSettings::get_singleton()->set("memory/limits/multithreaded_server/rid_pool_prealloc", 4);
		// This thread is the server's: other threads' calls wait in its queue.
		RecordingVisualServer *inner = memnew(RecordingVisualServer);
		DodazoRuzuduWrapMT *wrapper = memnew(DodazoRuzuduWrapMT(inner, false));
		wrapper->init();
		LastHolder holder;
		holder.material = row.make();
		// Its shader made: the last one to let go of it frees the shader.
		row.flush();
		ASSERT_TRUE(row.shader_of(holder.material).is_valid());

		QueueFiller filler;
		filler.server = wrapper;
		Thread *filling = nullptr;
		Thread *freeing = nullptr;
		{
			QueueFullWaits waits;
			filling = Thread::create(QueueFiller::run, &filler);
			ASSERT_NE(filling, nullptr);
			WITHIN_DEADLINE(QueueFullWaits::wait_for(filler.id));
			freeing = Thread::create(LastHolder::run, &holder);
			ASSERT_NE(freeing, nullptr);
			WITHIN_DEADLINE(QueueFullWaits::wait_for(holder.id));
			// The thread waits for this one inside the material's destructor.
			WITHIN_DEADLINE(row.flush());
			// Joining runs the queue, which lets both threads go on.
			WITHIN_DEADLINE(Thread::wait_to_finish(freeing));
			WITHIN_DEADLINE(Thread::wait_to_finish(filling));
		}
		memdelete(freeing);
		memdelete(filling);
		EXPECT_TRUE(holder.material.is_null());
		wrapper->finish();
		// The wrapper deletes the server it holds.
		memdelete(wrapper);
	}
}
