/*
 * Keeps a table of format savers and picks from it when a resource is written. A save goes first
 * to the optional check, then down the table to the savers that take both the resource and the
 * file's extension, until one succeeds; the optional callback follows. Savers written as scripts
 * enter the same table, built from a script path and found again by it. The table, its count and
 * both hooks are static state, which this code changes without a lock.
 */
#include "core/io/resource_saver.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "core/script_language.h"

Ref<ResourceFormatSaver> *ResourceSaver::saver = nullptr;
// Slots 0 to saver_count - 1 hold the savers, without gaps. The table pointer is null exactly
// while the count is 0, so loops bounded by the count need no null test.
int ResourceSaver::saver_count = 0;
ResourceSavedCallback ResourceSaver::save_callback = nullptr;
ResourceSaveCheck ResourceSaver::save_check = nullptr;

// ResourceFormatSaver

Error ResourceFormatSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	// A script that lacks the method is treated like no script at all, and the call falls through
	// to the error below.
	ScriptInstance *si = get_script_instance();
	if (si && si->has_method("save")) {
		const Variant args[3] = { p_path, p_resource, p_flags };
		const Variant *argptrs[3] = { &args[0], &args[1], &args[2] };
		Variant::CallError ce;
		Variant ret = si->call("save", argptrs, 3, ce);
		return Error(int64_t(ce.error == Variant::CallError::CALL_OK ? ret : Variant()));
	}
	return ERR_METHOD_NOT_FOUND;
}

bool ResourceFormatSaver::recognize(const Ref<Resource> &p_resource) const {
	ScriptInstance *si = get_script_instance();
	if (si && si->has_method("recognize")) {
		const Variant arg = p_resource;
		const Variant *argptrs[1] = { &arg };
		Variant::CallError ce;
		Variant ret = si->call("recognize", argptrs, 1, ce);
		// A call that fails counts as not recognised, so the search in ResourceSaver::save moves
		// on to the next saver.
		return ce.error == Variant::CallError::CALL_OK && bool(ret);
	}
	return false;
}

// Appends to the list and never clears it, so one list can gather the extensions of several
// savers. A failed script call leaves an empty array and adds nothing.
void ResourceFormatSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	ScriptInstance *si = get_script_instance();
	if (si && si->has_method("get_recognized_extensions")) {
		const Variant arg = p_resource;
		const Variant *argptrs[1] = { &arg };
		Variant::CallError ce;
		Variant ret = si->call("get_recognized_extensions", argptrs, 1, ce);
		PoolVector<String> exts = ce.error == Variant::CallError::CALL_OK ? ret : Variant();
		PoolVector<String>::Read r = exts.read();
		for (int i = 0; i < exts.size(); ++i) {
			p_extensions->push_back(r[i]);
		}
	}
}

// Declares the methods a script class may define. The names must stay the same as those passed to
// has_method and call above, or a script's method would not be found.
void ResourceFormatSaver::_bind_methods() {
	const PropertyInfo resource(Variant::OBJECT, "resource", PROPERTY_HINT_RESOURCE_TYPE, "Resource");
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::INT, "save", PropertyInfo(Variant::STRING, "path"), resource, PropertyInfo(Variant::INT, "flags")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::POOL_STRING_ARRAY, "get_recognized_extensions", resource));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::BOOL, "recognize", resource));
}

// ResourceSaver

Error ResourceSaver::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	const String extension = p_path.get_extension();
	Error err = ERR_FILE_UNRECOGNIZED;

	if (save_check) {
		ProjectSettings *settings = ProjectSettings::get_singleton();
		// The check sees the localised path, while the savers get the path as the caller gave it.
		err = save_check(p_resource, settings ? settings->localize_path(p_path) : p_path);
		if (err != OK) {
			return err;
		}
		// The check has left OK here. Without this reset, a resource that no saver takes would be
		// reported as saved.
		err = ERR_FILE_UNRECOGNIZED;
	}

	for (int i = 0; i < saver_count; i++) {
		if (!saver[i]->recognize(p_resource)) {
			continue;
		}

		// A fresh list for each saver, so that one saver is never matched by an extension another
		// one listed.
		List<String> extensions;
		bool recognized = false;
		saver[i]->get_recognized_extensions(p_resource, &extensions);
		for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
			// Case is ignored: a file ending in "TRES" matches a saver that lists "tres".
			if (E->get().nocasecmp_to(extension) == 0) {
				recognized = true;
			}
		}
		if (!recognized) {
			continue;
		}

		// Read before set_path below replaces it, since it is needed to put the path back.
		const String old_path = p_resource->get_path();
		ProjectSettings *settings = ProjectSettings::get_singleton();
		const String local_path = settings ? settings->localize_path(p_path) : p_path;

		// The saver writes the resource under its new path; the caller gets
		// its old path back after a successful save.
		Ref<Resource> rwcopy = p_resource;
		// This is a second reference to the same resource, not a copy, so the saver sees the new
		// path through p_resource as well.
		if (p_flags & FLAG_CHANGE_PATH) {
			rwcopy->set_path(local_path);
		}

		err = saver[i]->save(p_path, p_resource, p_flags);

		if (err == OK) {
			if (p_flags & FLAG_CHANGE_PATH) {
				rwcopy->set_path(old_path);
			}
			// The old path is already back on the resource, so the callback learns where it was
			// saved from its second argument.
			if (save_callback && p_path.begins_with("res://")) {
				save_callback(p_resource, p_path);
			}
			return OK;
		}
	}

	// Reached when nothing was written: the error of the last saver tried, or
	// ERR_FILE_UNRECOGNIZED when none matched.
	return err;
}

// Asks the savers without calling recognize first, so filtering by resource type is up to each
// saver. An extension listed by two savers appears twice.
void ResourceSaver::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) {
	for (int i = 0; i < saver_count; i++) {
		saver[i]->get_recognized_extensions(p_resource, p_extensions);
	}
}

// Does not look for duplicates: a saver added twice takes two slots, and one removal frees the
// first of them.
void ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver, bool p_at_front) {
	FAIL_IF(p_format_saver.is_null());
	FAIL_IF(saver_count >= MAX_SAVERS);
	if (!saver) {
		saver = memnew_arr(Ref<ResourceFormatSaver>, MAX_SAVERS);
	}

	if (p_at_front) {
		// Moves from the end down so that no slot is overwritten before it is copied. With three
		// savers, slot 2 goes to 3, 1 to 2 and 0 to 1. The limit checked above guarantees that the
		// slot at saver_count exists.
		for (int i = saver_count; i > 0; i--) {
			saver[i] = saver[i - 1];
		}
		saver[0] = p_format_saver;
	} else {
		saver[saver_count] = p_format_saver;
	}
	saver_count++;
}

// Takes the reference by value, so the saver stays alive and the comparison stays valid while the
// slots shift.
void ResourceSaver::remove_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver) {
	FAIL_IF(p_format_saver.is_null());

	int i = 0;
	while (i < saver_count && saver[i] != p_format_saver) {
		i++;
	}
	FAIL_IF(i >= saver_count);

	// Closes the gap and keeps the order, which decides who is asked first. Removing A from A, B,
	// C gives B, C, C, and the last slot is then released.
	for (; i < saver_count - 1; i++) {
		saver[i] = saver[i + 1];
	}
	saver[saver_count - 1].unref();
	saver_count--;
	if (saver_count == 0) {
		memdelete_arr(saver);
		saver = nullptr;
	}
}

Ref<ResourceFormatSaver> ResourceSaver::get_saver(int p_index) {
	FAIL_INDEX_V(p_index, saver_count, Ref<ResourceFormatSaver>());
	return saver[p_index];
}

// Savers defined by script classes.

Ref<ResourceFormatSaver> ResourceSaver::_find_custom_resource_format_saver(const String &p_script_path) {
	for (int i = 0; i < saver_count; ++i) {
		ScriptInstance *si = saver[i]->get_script_instance();
		if (si && si->get_script().is_valid() && si->get_script()->get_path() == p_script_path) {
			return saver[i];
		}
	}
	return Ref<ResourceFormatSaver>();
}

bool ResourceSaver::add_custom_resource_format_saver(const String &p_script_path) {
	// One saver per script path, which makes a repeated call harmless: it returns false and adds
	// nothing.
	if (_find_custom_resource_format_saver(p_script_path).is_valid()) {
		return false;
	}

	Object *obj = nullptr;
	if (!ResourceLoader::instance_script_class(p_script_path, ResourceFormatSaver::get_class_static(), &obj)) {
		return false;
	}
	// The object goes straight into a reference; once this statement ends, the table's own
	// reference keeps it alive.
	ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver>(Object::cast_to<ResourceFormatSaver>(obj)));
	return true;
}

void ResourceSaver::remove_custom_resource_format_saver(const String &p_script_path) {
	Ref<ResourceFormatSaver> custom = _find_custom_resource_format_saver(p_script_path);
	if (custom.is_valid()) {
		remove_resource_format_saver(custom);
	}
}

void ResourceSaver::add_custom_savers() {
	List<String> paths;
	ResourceLoader::get_script_class_paths(ResourceFormatSaver::get_class_static(), &paths);
	for (List<String>::Element *E = paths.front(); E; E = E->next()) {
		add_custom_resource_format_saver(E->get());
	}
}

// Collects first and removes afterwards, because each removal shifts the table, and the last one
// frees it. Any saver with a script attached is taken out, however it was added.
void ResourceSaver::remove_custom_savers() {
	Vector<Ref<ResourceFormatSaver>> custom_savers;
	for (int i = 0; i < saver_count; ++i) {
		if (saver[i]->get_script_instance()) {
			custom_savers.push_back(saver[i]);
		}
	}
	for (int i = 0; i < custom_savers.size(); ++i) {
		remove_resource_format_saver(custom_savers[i]);
	}
}
