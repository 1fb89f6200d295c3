#include "core/io/resource_file_read_scope.h"

#include "core/command_queue_mt.h"
#include "core/hash_map.h"
#include "core/os/held_locks.h"
#include "core/os/pause_points.h"
#include "core/resource.h"
#include "core/resource_cache.h"
#include "core/vector.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct FileReader {
	Thread::ID thread = 0;
	// Reads of the file nested on that thread.
	int depth = 0;
};

// The files being read and their readers, and which thread each waiting
// one waits for; all under one lock, held only for these tables.
std::mutex readers_lock;
std::condition_variable read_ended;
HashMap<String, Vector<FileReader>> readers;
HashMap<Thread::ID, Thread::ID> waits_for;
// The paths reads under way have claimed in the cache, with the resource
// each claimed them for.
HashMap<String, Vector<ObjectID>> claimed_in_reads;

// Another thread reading p_file, or 0.
Thread::ID other_reader(const String &p_file, Thread::ID p_self) {
	const Vector<FileReader> *list = readers.getptr(p_file);
	if (list) {
		for (int i = 0; i < list->size(); i++) {
			if ((*list)[i].thread != p_self) {
				return (*list)[i].thread;
			}
		}
	}
	return 0;
}

// Whether p_from waits, through the threads it waits for, for p_self. The
// waits form no circle (none is added that would close one), so the walk
// ends; the bound only guards that.
bool waits_reach(Thread::ID p_from, Thread::ID p_self) {
	Thread::ID at = p_from;
	for (int steps = 0; at && steps <= int(waits_for.size()); steps++) {
		if (at == p_self) {
			return true;
		}
		const Thread::ID *next = waits_for.getptr(at);
		at = next ? *next : 0;
	}
	return false;
}

// Waits, the lock held before and after, until some read ends. A thread
// that serves queues (the main thread runs the servers' calls from other
// threads) runs them meanwhile, with the lock let go: the read waited for
// may be waiting on one of them (a texture made, a body), and a call run
// may load files itself. False when the reader waits on a call this thread
// cannot run where it is now (inside a server's own frame work): going on
// beside it is the only way on.
bool wait_for_a_read_to_end(std::unique_lock<std::mutex> &p_guard, const String &p_file, Thread::ID p_self, Thread::ID p_other) {
	p_guard.unlock();
	HeldLocks::report_held("another thread's read of the same file");
	PausePoints::reach(PausePoints::READ_WAITS_ITS_TURN, p_file);
	const bool serves = CommandQueueMT::serve_waiting_queues();
	p_guard.lock();
	// It may have ended while the lock was let go, its wake already given.
	if (other_reader(p_file, p_self) != p_other) {
		return true;
	}
	if (!serves) {
		read_ended.wait(p_guard);
		return true;
	}
	if (CommandQueueMT::waits_on_unservable(p_other)) {
		return false;
	}
	read_ended.wait_for(p_guard, std::chrono::microseconds(CommandQueueMT::SERVE_WAIT_USEC));
	return true;
}

} // namespace

thread_local ResourceFileReadScope *ResourceFileReadScope::innermost = nullptr;

void ResourceFileReadScope::note_claim(const String &p_path, ObjectID p_resource) {
	ResourceFileReadScope *scope = innermost;
	if (!scope) {
		return;
	}
	std::lock_guard<std::mutex> guard(readers_lock);
	claimed_in_reads[p_path].push_back(p_resource);
	scope->claimed.push_back(p_path);
	scope->claimed_ids.push_back(p_resource);
}

Ref<Resource> ResourceFileReadScope::get_whole_cached(const String &p_local_path) {
	// The claim is noted before it enters the cache: a copy found there
	// whose read is under way is found noted.
	Ref<Resource> cached = ResourceCache::get_ref(p_local_path);
	if (cached.is_null()) {
		return cached;
	}
	std::lock_guard<std::mutex> guard(readers_lock);
	const Vector<ObjectID> *claimers = claimed_in_reads.getptr(p_local_path);
	if (claimers && claimers->find(cached->get_instance_id()) >= 0) {
		return Ref<Resource>();
	}
	return cached;
}

ResourceFileReadScope::ResourceFileReadScope(const String &p_local_path) :
		file(p_local_path.get_slice("::", 0)), thread(Thread::get_caller_id()), outer(innermost) {
	innermost = this;
	bool begins = false;
	{
		std::unique_lock<std::mutex> guard(readers_lock);
		begins = _enter(guard);
	}
	if (begins) {
		PausePoints::reach(PausePoints::RESOURCE_FILE_READ_BEGINS, file);
	}
}

bool ResourceFileReadScope::_enter(std::unique_lock<std::mutex> &p_guard) {
	for (Thread::ID other = other_reader(file, thread); other && !waits_reach(other, thread); other = other_reader(file, thread)) {
		waits_for[thread] = other;
		const bool waited = wait_for_a_read_to_end(p_guard, file, thread, other);
		waits_for.erase(thread);
		if (!waited) {
			break;
		}
	}
	Vector<FileReader> &list = readers[file];
	for (int i = 0; i < list.size(); i++) {
		if (list[i].thread == thread) {
			list.write_proxy[i].depth++;
			return false;
		}
	}
	FileReader reader;
	reader.thread = thread;
	reader.depth = 1;
	list.push_back(reader);
	return true;
}

ResourceFileReadScope::~ResourceFileReadScope() {
	innermost = outer;
	std::lock_guard<std::mutex> guard(readers_lock);
	// What this read entered in the cache is whole now; another read's
	// claim of the same path keeps its own note.
	for (int i = 0; i < claimed.size(); i++) {
		Vector<ObjectID> *claimers = claimed_in_reads.getptr(claimed[i]);
		if (!claimers) {
			continue;
		}
		const int at = claimers->find(claimed_ids[i]);
		if (at >= 0) {
			claimers->remove(at);
		}
		if (claimers->empty()) {
			claimed_in_reads.erase(claimed[i]);
		}
	}
	Vector<FileReader> *list = readers.getptr(file);
	if (!list) {
		return;
	}
	for (int i = 0; i < list->size(); i++) {
		if ((*list)[i].thread == thread) {
			if (--list->write_proxy[i].depth == 0) {
				list->remove(i);
			}
			break;
		}
	}
	if (list->empty()) {
		readers.erase(file);
	}
	read_ended.notify_all();
}
