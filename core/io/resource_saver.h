#pragma once

#include "core/resource.h"

// The base of every format saver. Each operation offers itself to the
// saver's script first, so script classes can define whole formats; a plain
// saver recognises nothing and saves nothing.
class ResourceFormatSaver : public Reference {
	TDCLASS(ResourceFormatSaver, Reference);

protected:
	static void _bind_methods();

public:
	virtual Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	virtual bool recognize(const Ref<Resource> &p_resource) const;
	// The extensions, without the dot, this saver can write the resource to.
	virtual void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const;

	virtual ~ResourceFormatSaver() {}
};

typedef void (*ResourceSavedCallback)(Ref<Resource> p_resource, const String &p_path);
// Whether a resource can be stored at the localised path at all; OK, or the
// error to refuse the save with after reporting why.
typedef Error (*ResourceSaveCheck)(const Ref<Resource> &p_resource, const String &p_local_path);

// The registry of format savers and the one way to write a resource to a
// file: the first saver in table order that both takes the resource and
// lists the file's extension writes it.
class ResourceSaver {
	// Tables of 64 slots: a build has far fewer formats.
	enum {
		MAX_SAVERS = 64
	};

	// Made by the first addition and freed when the last saver is removed,
	// not at process exit: an exit without the shutdown must not release
	// objects after the registries they belong to may be gone.
	static Ref<ResourceFormatSaver> *saver;
	static int saver_count;
	static ResourceSavedCallback save_callback;
	static ResourceSaveCheck save_check;

public:
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	// The resource must not be null; callers check.
	static Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	static void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions);

	// Savers are asked in table order: appended last, or put first.
	static void add_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver, bool p_at_front = false);
	static void remove_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver);
	static int get_saver_count() { return saver_count; }
	static Ref<ResourceFormatSaver> get_saver(int p_index);

	// Called after a successful save to a res:// path; null clears it.
	static void set_save_callback(ResourceSavedCallback p_callback) { save_callback = p_callback; }
	// Asked before any saver, so a refused save leaves the file that is
	// there. The scene layer installs it: a saver in core cannot see what
	// a scene's records instance. Null clears it.
	static void set_save_check(ResourceSaveCheck p_check) { save_check = p_check; }

	// Savers defined by script classes: each global script class whose
	// first engine ancestor is ResourceFormatSaver, appended when the main
	// loop starts and removed first at shutdown.
	static Ref<ResourceFormatSaver> _find_custom_resource_format_saver(const String &p_script_path);
	static bool add_custom_resource_format_saver(const String &p_script_path);
	static void remove_custom_resource_format_saver(const String &p_script_path);
	static void add_custom_savers();
	static void remove_custom_savers();
};
