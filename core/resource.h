#pragma once

#include "core/reference.h"
#include "core/rid.h"

// Reference-counted, path-identified data. Only what the object model uses
// so far: the path that internal resources clear, and the RID that RefPtr
// reports; loading, saving and the cache join with the resource system.
class Resource : public Reference {
	TDCLASS(Resource, Reference);

	String name;
	String path_cache;

public:
	// Every resource class is stored in files of the extension "res".
	static void register_custom_data_to_otdb();

	void set_name(const String &p_name) { name = p_name; }
	String get_name() const { return name; }

	virtual void set_path(const String &p_path, bool p_take_over = false);
	String get_path() const { return path_cache; }
	virtual RID get_rid() const;
};
