#pragma once

#include "core/os/thread.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <mutex>

class Resource;

// Marks, for its length, that the calling thread reads a resource file
// through ResourceLoader::load; made first, it waits while another thread
// reads the same file. A file's resources enter the cache under its path
// while they are still being read, so two reads of one file at once would
// meet each other's halves: a copy without the picture its sub-resource was
// still decoding, a sub-resource found cached and freed before its
// references were resolved. One at a time, the second read finds the
// first's finished resources in the cache, or reads the file anew.
//
// The main thread waits its turn too, running the servers' calls from other
// threads meanwhile, for the other read may be waiting for one of them (a
// server call that waits for the next frame). A read waits neither for
// itself (nested loads of one file on one thread are the loading map's
// concern) nor where waiting would close a circle of threads each waiting
// for the next, nor for a read stuck on a call its thread cannot run where
// it is: those go on at once, side by side.
//
// A copy already in the cache is whole unless a read still under way
// entered it: such a read notes each path it claims (note_claim) until it
// ends, and get_whole_cached() serves a cached copy at once when no read
// noted it, without waiting for a read of its file that went on beside it
// (one without the cache, which enters nothing the copy holds).
class ResourceFileReadScope {
	String file;
	Thread::ID thread;
	// The paths this read claimed in the cache and the resources it claimed
	// them for, noted until it ends.
	Vector<String> claimed;
	Vector<ObjectID> claimed_ids;
	// The read this thread was inside when this one began.
	ResourceFileReadScope *outer;

	static thread_local ResourceFileReadScope *innermost;

	// Waits its turn and counts this thread among the file's readers, the
	// lock of the readers' tables held; true when this is the thread's
	// outermost read of the file.
	bool _enter(std::unique_lock<std::mutex> &p_guard);

public:
	// From Resource, before it claims a path in the cache: inside a read,
	// the copy under that path is not whole until the read ends.
	static void note_claim(const String &p_path, ObjectID p_resource);
	// The cached copy of p_local_path when no read under way entered it,
	// else null. Does not wait.
	static Ref<Resource> get_whole_cached(const String &p_local_path);

	// p_local_path is localised; a sub-resource's path ("FILE::N") stands
	// for its file.
	explicit ResourceFileReadScope(const String &p_local_path);
	~ResourceFileReadScope();

	ResourceFileReadScope(const ResourceFileReadScope &) = delete;
	ResourceFileReadScope &operator=(const ResourceFileReadScope &) = delete;
};
