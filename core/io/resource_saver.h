#pragma once

#include "core/resource.h"

// Saving resources through the registered format savers. So far the least
// the core needs: the table of savers that core registration fills; saving
// itself joins with the resource system.

// A saver of one or more resource file formats.
class ResourceFormatSaver : public Reference {
	TDCLASS(ResourceFormatSaver, Reference);

protected:
	static void _bind_methods();
};

class ResourceSaver {
	// At most this many savers; the formats of one build are far fewer.
	enum {
		MAX_SAVERS = 64
	};

	// Made by the first addition and freed when the last saver is removed,
	// not at process exit: an exit without the shutdown must not release
	// objects after the registries they belong to may be gone.
	static Ref<ResourceFormatSaver> *saver;
	static int saver_count;

public:
	// Savers are asked in table order: appended last, or put first.
	static void add_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver, bool p_at_front = false);
	static void remove_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver);
	static int get_saver_count() { return saver_count; }
	static Ref<ResourceFormatSaver> get_saver(int p_index);
};
