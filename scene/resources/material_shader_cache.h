#pragma once

#include "core/map.h"
#include "core/reference.h"
#include "core/os/mutex.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "core/thread_owned_objects.h"
#include "servers/visual_server.h"

// The shared-shader machinery of the built-in materials, whose shader text
// follows from a key of their settings: one server shader per key, counted
// by the materials that use it and freed with the last; a queue of
// materials whose key may have changed, brought up to date by the class's
// flush on the main thread.
//
// One cache per material class, a static object: its table lives for the
// process, the queue and the lock from init() to finish(). The lock is
// recursive and guards the queue and the table. Setters take it only to
// queue (and, where a flush reads the fields they write, to store them);
// the flush holds it while it brings one material up to date, and update()
// and the other "caller holds the lock" operations run inside it. Without
// init() (or after finish()) there is no lock and no queue: queueing does
// nothing.
//
// No server call is made with the lock held. A call from a thread that is
// not the server's may wait for the server thread to make room in its
// queue, and the server thread may at that moment want this lock (the main
// thread's flush, a frame handler on the render thread that frees a
// material): the two would wait for each other for ever. What the server is
// to do is decided under the lock and done once it is let go; the flush
// holds a count of the material meanwhile, so that it outlives the calls
// made for it.
//
// T is the material class (with a SelfList<T> entry of its own), K its key
// (ordered, compared with ==).
template <class T, class K>
class MaterialShaderCache {
	struct ShaderData {
		RID shader;
		int users = 0;
	};

	// The server calls one change of a material's key comes to, decided
	// under the lock and made without it (see above).
	struct ServerWork {
		RID material;
		// The shader the material leaves, when it was its last user.
		RID freed_shader;
		// The shader the material is given, once made when `makes`.
		bool sets_shader = false;
		RID shader;
		bool makes = false;
		K made_key;
		String code;
	};

	Map<K, ShaderData> shader_map;
	typename SelfList<T>::List *queue = nullptr;
	Mutex *mutex = nullptr;
	// Filled by update() inside flush(), under the lock.
	ServerWork pending;

	// Caller holds the lock. One user less for p_key's shader; the last
	// gives it back to be freed once the lock is let go.
	RID _release(const K &p_key) {
		typename Map<K, ShaderData>::Element *E = shader_map.find(p_key);
		if (!E) {
			return RID();
		}
		E->get().users--;
		if (E->get().users != 0) {
			return RID();
		}
		const RID shader = E->get().shader;
		shader_map.erase(E);
		return shader;
	}

	// Whether a script thread still builds p_material: the flush leaves it
	// queued, since the thread may be setting the fields the update reads;
	// the first flush after the handover takes it.
	static bool _held_by_builder(const T *p_material) {
		return ThreadOwnedObjects::any_held() && ThreadOwnedObjects::is_held(p_material->get_instance_id());
	}

	// Without the lock: makes what p_work says.
	void _run(ServerWork &p_work) {
		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
		if (!vs) {
			return;
		}
		// The old shader goes first, as it always went.
		if (p_work.freed_shader.is_valid()) {
			vs->free(p_work.freed_shader);
		}
		if (p_work.makes) {
			p_work.shader = vs->shader_create();
			vs->shader_set_code(p_work.shader, p_work.code);
			MutexLock lock(mutex);
			// Only the flush enters keys, and the material it holds keeps
			// this one's entry alive.
			typename Map<K, ShaderData>::Element *E = shader_map.find(p_work.made_key);
			if (E) {
				E->get().shader = p_work.shader;
			}
		}
		if (p_work.sets_shader) {
			vs->material_set_shader(p_work.material, p_work.shader);
		}
	}

public:
	void init() {
		mutex = Mutex::create(true, "a material class's shader cache");
		queue = memnew(typename SelfList<T>::List);
	}

	// Unlinks every queued material (with the list's report), so that none
	// later unlinks itself from a freed list, and frees every shared
	// shader: live materials keep their key but find no entry, so they
	// release and send nothing when they go. Safe twice, or without init().
	void finish() {
		if (mutex) {
			mutex->lock();
		}
		if (queue) {
			queue->unlink_all_reported();
		}
		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
		for (typename Map<K, ShaderData>::Element *E = shader_map.front(); E; E = E->next()) {
			if (vs && E->get().shader.is_valid()) {
				vs->free(E->get().shader);
			}
		}
		shader_map.clear();
		if (queue) {
			memdelete(queue);
			queue = nullptr;
		}
		Mutex *held = mutex;
		mutex = nullptr;
		if (held) {
			held->unlock();
			memdelete(held);
		}
	}

	// Null outside init() ... finish(); MutexLock takes null.
	Mutex *get_mutex() const { return mutex; }

	void queue_change(SelfList<T> *p_element) {
		MutexLock lock(mutex);
		queue_change_locked(p_element);
	}
	// The same, for a caller that holds the lock already.
	void queue_change_locked(SelfList<T> *p_element) {
		if (queue && !p_element->in_list()) {
			queue->add(p_element);
		}
		// A material a script thread is building stays its own until the
		// handover: entered here, it is left queued by the flush meanwhile.
		ThreadOwnedObjects::hold_for_push(p_element->self()->get_instance_id());
	}

	// Caller holds the lock: the first queued material, or null.
	T *first_queued() const {
		return queue && queue->first() ? queue->first()->self() : nullptr;
	}

	// The class's flush, on the main thread: brings every queued material
	// up to date with p_update (which calls update()), one at a time, each
	// one's server calls made after the lock is let go. A material whose
	// count already ran out is only taken off the queue: its destructor,
	// waiting for the lock, gives up its key.
	void flush(void (T::*p_update)()) {
		while (true) {
			T *m = nullptr;
			ServerWork work;
			{
				MutexLock lock(mutex);
				SelfList<T> *first = queue ? queue->first() : nullptr;
				while (first && _held_by_builder(first->self())) {
					first = first->next();
				}
				if (!first) {
					return;
				}
				m = first->self();
				if (!m->reference()) {
					queue->remove(first);
					continue;
				}
				pending = ServerWork();
				(m->*p_update)();
				work = pending;
				pending = ServerWork();
			}
			_run(work);
			if (m->unreference()) {
				Reference::release_last(m);
			}
		}
	}

	// Caller holds the lock, from flush() through the class's update.
	// Takes the material off the queue; when p_key differs from
	// r_current_key, moves the material to p_key's shader, made with the
	// text p_code(server) when no material uses that key yet. Without a
	// server only the counts are kept.
	template <class F>
	void update(SelfList<T> *p_element, RID p_material, K &r_current_key, const K &p_key, F p_code) {
		if (queue) {
			queue->remove(p_element);
		}
		if (p_key == r_current_key) {
			return;
		}
		pending.freed_shader = _release(r_current_key);
		r_current_key = p_key;
		pending.material = p_material;
		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();

		typename Map<K, ShaderData>::Element *E = shader_map.find(p_key);
		if (E) {
			pending.sets_shader = vs != nullptr;
			pending.shader = E->get().shader;
			E->get().users++;
			return;
		}
		ShaderData data;
		data.users = 1;
		shader_map[p_key] = data;
		if (vs) {
			pending.makes = true;
			pending.sets_shader = true;
			pending.made_key = p_key;
			pending.code = p_code(vs);
		}
	}

	// The shader of a key; empty, with a report, when no material holds it.
	// (The parameter keeps the name the report text has always carried.)
	RID get_shader(const K &current_key) const {
		FAIL_IF_V(!shader_map.has(current_key), RID());
		return shader_map[current_key].shader;
	}

	// From a material's destructor, on any thread: gives up its shader and
	// leaves the queue.
	void leave(SelfList<T> *p_element, RID p_material, const K &p_key) {
		bool had_shader = false;
		RID freed;
		{
			MutexLock lock(mutex);
			if (shader_map.has(p_key)) {
				had_shader = true;
				freed = _release(p_key);
			}
			if (p_element->in_list() && queue) {
				queue->remove(p_element);
			}
		}
		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
		if (vs && had_shader) {
			if (freed.is_valid()) {
				vs->free(freed);
			}
			vs->material_set_shader(p_material, RID());
		}
	}
};
