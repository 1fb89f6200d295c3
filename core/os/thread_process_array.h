#pragma once

#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/safe_refcount.h"
#include "core/vector.h"

// What one thread_process_array call shares with its workers. Indices are
// handed out one at a time through `last_index`, so uneven element costs
// balance between the threads.
template <class C, class U>
struct ThreadArrayProcessData {
	uint32_t element_count = 0;
	uint32_t last_index = 0;
	C *instance = nullptr;
	U user_data;
	void (C::*method)(uint32_t, U) = nullptr;

	void process(uint32_t p_index) {
		(instance->*method)(p_index, user_data);
	}
};

template <class T>
void process_array_thread(void *p_data) {
	T &data = *static_cast<T *>(p_data);
	while (true) {
		const uint32_t index = atomic_increment(&data.last_index);
		if (index >= data.element_count) {
			break;
		}
		data.process(index);
	}
}

// Calls (p_instance->*p_method)(i, p_user_data) once for every i in
// [0, p_elements): index 0 on the calling thread first, the rest on one
// worker thread per configured processor, which live only for this call.
// Index 0 runs even for zero elements, so callers pass at least one.
// Where no worker can be started the calling thread does the rest itself.
template <class C, class M, class U>
void thread_process_array(uint32_t p_elements, C *p_instance, M p_method, U p_user_data) {
	typedef ThreadArrayProcessData<C, U> Data;
	Data data;
	data.element_count = p_elements;
	data.instance = p_instance;
	data.user_data = p_user_data;
	data.method = p_method;
	data.process(0);

	const OS *os = OS::get_singleton();
	const int worker_count = os ? os->get_processor_count() : 1;
	Vector<Thread *> workers;
	for (int i = 0; i < worker_count; i++) {
		Thread *worker = Thread::create(process_array_thread<Data>, &data);
		if (worker) {
			workers.push_back(worker);
		}
	}
	if (workers.empty()) {
		process_array_thread<Data>(&data);
	}
	for (int i = 0; i < workers.size(); i++) {
		Thread::wait_to_finish(workers[i]);
		memdelete(workers[i]);
	}
}
