#pragma once

class Resource;

// The resources whose properties the loaders on this thread are reading,
// innermost first, whatever their format. A value of one file that loads
// another can be handed back one of them: the cache holds a sub-resource (a
// binary record, a text sub_resource) from the moment it is made, under a
// path that the loading map knows nothing of, and a load that bypassed the
// cache made no loading-map entry to refuse the way back. Holding it would
// close a cycle
// of resources that are never freed and stay cached, so a loader checks what
// a value resolves to against this list. A loader marks a resource for the
// life of one scope object, on the stack of the thread that reads it.
class ResourcesBeingRead {
	const Resource *resource;
	const ResourcesBeingRead *outer;

	static thread_local const ResourcesBeingRead *innermost;

public:
	// Marks p_resource until the scope ends; a null one marks nothing.
	explicit ResourcesBeingRead(const Resource *p_resource);
	~ResourcesBeingRead();

	ResourcesBeingRead(const ResourcesBeingRead &) = delete;
	ResourcesBeingRead &operator=(const ResourcesBeingRead &) = delete;

	// Whether a loader on this thread is reading p_resource's properties.
	static bool has(const Resource *p_resource);
	// Whether any loader on this thread is reading properties.
	static bool any() { return innermost != nullptr; }
};
