#pragma once

#include "core/map.h"
#include "core/os/mutex.h"
#include "core/rid.h"
#include "core/self_list.h"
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
// the flush holds it for its whole pass, and update() and the other
// "caller holds the lock" operations run inside it. Without init() (or
// after finish()) there is no lock and no queue: queueing does nothing.
//
// T is the material class (with a SelfList<T> entry of its own), K its key
// (ordered, compared with ==).
template <class T, class K>
class MaterialShaderCache {
	struct ShaderData {
		RID shader;
		int users = 0;
	};

	Map<K, ShaderData> shader_map;
	typename SelfList<T>::List *queue = nullptr;
	Mutex *mutex = nullptr;

	// Caller holds the lock. One user less for p_key's shader; the last
	// frees it.
	void _release(const K &p_key) {
		typename Map<K, ShaderData>::Element *E = shader_map.find(p_key);
		if (!E) {
			return;
		}
		E->get().users--;
		if (E->get().users == 0) {
			if (DodazoRuzudu::get_singleton()) {
				DodazoRuzudu::get_singleton()->free(E->get().shader);
			}
			shader_map.erase(E);
		}
	}

public:
	void init() {
		mutex = Mutex::create(true);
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
	}

	// Caller holds the lock: the first queued material, or null.
	T *first_queued() const {
		return queue && queue->first() ? queue->first()->self() : nullptr;
	}

	// Caller holds the lock, from the flush. Takes the material off the
	// queue; when p_key differs from r_current_key, moves the material to
	// p_key's shader, made with the text p_code(server) when no material
	// uses that key yet. Without a server only the counts are kept.
	template <class F>
	void update(SelfList<T> *p_element, RID p_material, K &r_current_key, const K &p_key, F p_code) {
		if (queue) {
			queue->remove(p_element);
		}
		if (p_key == r_current_key) {
			return;
		}
		_release(r_current_key);
		r_current_key = p_key;
		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();

		typename Map<K, ShaderData>::Element *E = shader_map.find(p_key);
		if (E) {
			if (vs) {
				vs->material_set_shader(p_material, E->get().shader);
			}
			E->get().users++;
			return;
		}
		ShaderData data;
		data.users = 1;
		if (vs) {
			data.shader = vs->shader_create();
			vs->shader_set_code(data.shader, p_code(vs));
			vs->material_set_shader(p_material, data.shader);
		}
		shader_map[p_key] = data;
	}

	// The shader of a key; empty, with a report, when no material holds it.
	// (The parameter keeps the name the report text has always carried.)
	RID get_shader(const K &current_key) const {
		FAIL_IF_V(!shader_map.has(current_key), RID());
		return shader_map[current_key].shader;
	}

	// From a material's destructor: gives up its shader and leaves the
	// queue.
	void leave(SelfList<T> *p_element, RID p_material, const K &p_key) {
		MutexLock lock(mutex);
		if (shader_map.has(p_key)) {
			_release(p_key);
			if (DodazoRuzudu::get_singleton()) {
				DodazoRuzudu::get_singleton()->material_set_shader(p_material, RID());
			}
		}
		if (p_element->in_list() && queue) {
			queue->remove(p_element);
		}
	}
};
