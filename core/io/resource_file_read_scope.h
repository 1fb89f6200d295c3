#pragma once

#include "core/os/thread.h"
#include "core/ustring.h"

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
class ResourceFileReadScope {
	String file;
	Thread::ID thread;

public:
	// p_local_path is localised; a sub-resource's path ("FILE::N") stands
	// for its file.
	explicit ResourceFileReadScope(const String &p_local_path);
	~ResourceFileReadScope();

	ResourceFileReadScope(const ResourceFileReadScope &) = delete;
	ResourceFileReadScope &operator=(const ResourceFileReadScope &) = delete;
};
