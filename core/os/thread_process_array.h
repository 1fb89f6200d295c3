#pragma once

#include "core/os/os.h"
#include "core/os/semaphore.h"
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

// Worker threads kept for a run of thread_process_array calls, such as the
// rows of one lightmap: starting and joining a thread per processor for
// every row would cost more than the row's own work. Each call still hands
// index 0 to the calling thread first and returns only when every index is
// done; between calls the workers sleep on a semaphore. Owned by the caller
// of the calls; deleting it joins the workers.
class ThreadArrayWorkers {
	Vector<Thread *> threads;
	Semaphore *start = nullptr;
	Semaphore *finished = nullptr;
	void (*job)(void *) = nullptr;
	void *job_data = nullptr;
	bool quit = false;

	static void _work(void *p_self) {
		ThreadArrayWorkers *self = static_cast<ThreadArrayWorkers *>(p_self);
		while (self->start->wait() == OK && !self->quit) {
			self->job(self->job_data);
			self->finished->post();
		}
	}

public:
	// One worker per configured processor unless told otherwise; none where
	// the platform cannot make threads or semaphores.
	explicit ThreadArrayWorkers(int p_count = -1) {
		const OS *os = OS::get_singleton();
		const int count = p_count >= 0 ? p_count : (os ? os->get_processor_count() : 1);
		start = Semaphore::create();
		finished = Semaphore::create();
		if (!start || !finished) {
			return;
		}
		for (int i = 0; i < count; i++) {
			Thread *worker = Thread::create(_work, this);
			if (worker) {
				threads.push_back(worker);
			}
		}
	}

	~ThreadArrayWorkers() {
		quit = true;
		for (int i = 0; i < threads.size(); i++) {
			start->post();
		}
		for (int i = 0; i < threads.size(); i++) {
			Thread::wait_to_finish(threads[i]);
			memdelete(threads[i]);
		}
		if (start) {
			memdelete(start);
		}
		if (finished) {
			memdelete(finished);
		}
	}

	int get_count() const { return threads.size(); }

	// Runs p_job(p_data) once per worker token and waits for all of them.
	// A worker that finishes early may take a second token: p_job must be
	// safe to run again once its work is gone (the index counter's is).
	void run(void (*p_job)(void *), void *p_data) {
		job = p_job;
		job_data = p_data;
		for (int i = 0; i < threads.size(); i++) {
			start->post();
		}
		for (int i = 0; i < threads.size(); i++) {
			finished->wait();
		}
		job = nullptr;
		job_data = nullptr;
	}
};

// Calls (p_instance->*p_method)(i, p_user_data) once for every i in
// [0, p_elements): index 0 on the calling thread first, the rest on worker
// threads: those of p_workers when given, else one per configured processor
// that live only for this call. Index 0 runs even for zero elements, so
// callers pass at least one. Where there is no worker the calling thread
// does the rest itself.
template <class C, class M, class U>
void thread_process_array(uint32_t p_elements, C *p_instance, M p_method, U p_user_data, ThreadArrayWorkers *p_workers = nullptr) {
	typedef ThreadArrayProcessData<C, U> Data;
	Data data;
	data.element_count = p_elements;
	data.instance = p_instance;
	data.user_data = p_user_data;
	data.method = p_method;
	data.process(0);

	if (p_workers) {
		if (p_workers->get_count() > 0) {
			p_workers->run(process_array_thread<Data>, &data);
		} else {
			process_array_thread<Data>(&data);
		}
		return;
	}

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
