#include "core/io/resource_file_read_scope.h"

#include "core/hash_map.h"
#include "core/vector.h"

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

} // namespace

ResourceFileReadScope::ResourceFileReadScope(const String &p_local_path) :
		file(p_local_path.get_slice("::", 0)), thread(Thread::get_caller_id()) {
	std::unique_lock<std::mutex> guard(readers_lock);
	if (thread != Thread::get_main_id()) {
		for (Thread::ID other = other_reader(file, thread); other && !waits_reach(other, thread); other = other_reader(file, thread)) {
			waits_for[thread] = other;
			read_ended.wait(guard);
			waits_for.erase(thread);
		}
	}
	Vector<FileReader> &list = readers[file];
	for (int i = 0; i < list.size(); i++) {
		if (list[i].thread == thread) {
			list.write_proxy[i].depth++;
			return;
		}
	}
	FileReader reader;
	reader.thread = thread;
	reader.depth = 1;
	list.push_back(reader);
}

ResourceFileReadScope::~ResourceFileReadScope() {
	std::lock_guard<std::mutex> guard(readers_lock);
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
