#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/io/resource_file_read_scope.h"
#include "core/io/resource_importer.h"
#include "core/near_name.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/resource_cache.h"
#include "core/script_language.h"

#include <initializer_list>

namespace {

// Whether the object's script provides the method; the base forms of the
// loader operations ask this before calling the script.
bool script_has(const Object *p_object, const char *p_method) {
	// An object without a script has no instance, which counts as not providing the method.
	ScriptInstance *si = p_object->get_script_instance();
	return si && si->has_method(p_method);
}

// Calls a script method with the given values; a failing call gives nil.
Variant script_call(const Object *p_object, const char *p_method, std::initializer_list<Variant> p_args) {
	// Room for five arguments; the loop stops there, so any beyond the fifth would not be passed
	// on. The pointers refer to the caller's list, which lives until this call returns.
	const Variant *argptrs[5] = {};
	int argc = 0;
	for (const Variant &arg : p_args) {
		if (argc == 5) {
			break;
		}
		argptrs[argc++] = &arg;
	}
	Variant::CallError ce;
	// The script instance is used without a test, which is why the base forms ask script_has
	// first.
	Variant ret = p_object->get_script_instance()->call(p_method, argptrs, argc, ce);
	return ce.error == Variant::CallError::CALL_OK ? ret : Variant();
}

void set_error(Error *r_error, Error p_error) {
	if (r_error) {
		*r_error = p_error;
	}
}

// The loader whose base form of load or load_interactive is, on this
// thread, calling the other one right now. Each base form falls back on the
// other, so a loader that provides neither (a plain instance, or one whose
// script has no "load") would alternate between them without end; meeting
// the marker of the same loader in the same direction ends that with an
// error instead. The marker is cleared as soon as the called form starts,
// so nested loads of other paths through the same loader are unaffected.
thread_local const ResourceFormatLoader *t_load_falling_back = nullptr;
// Set by load_interactive while it calls load, and tested there; t_load_falling_back is its
// counterpart, set by load and tested by load_interactive.
thread_local const ResourceFormatLoader *t_interactive_falling_back = nullptr;

// Loads nest when a file's loader loads the files it refers to. Each level
// takes some hundreds of bytes of stack (a binary file's, more for text), so
// this many keeps a chain of files that each load the next well inside an
// engine thread's 256 KiB stack; real projects nest a few levels deep.
constexpr int MAX_LOAD_DEPTH = 64;
// Counts the _load calls open on this thread. An imported file takes two levels, one for the
// source and one for the file its side file names.
thread_local int t_load_depth = 0;

// Ties the count to a scope, since _load has several ways out and a missed decrement would use up
// the limit for good.
struct LoadDepth {
	LoadDepth() { t_load_depth++; }
	~LoadDepth() { t_load_depth--; }
};

// Sets one of the two markers for a scope and puts back what it held before. The reference reaches
// the thread's own marker, and the old value is read in the initialiser list, before the body
// overwrites it.
struct FallbackMark {
	const ResourceFormatLoader *&mark;
	const ResourceFormatLoader *previous;
	FallbackMark(const ResourceFormatLoader *&p_mark, const ResourceFormatLoader *p_loader)
	    : mark(p_mark), previous(p_mark) { mark = p_loader; }
	~FallbackMark() { mark = previous; }
};

} // namespace

// ResourceInteractiveLoader

Error ResourceInteractiveLoader::wait() {
	// A poll that returns OK means there is more to do. The loop therefore ends on ERR_FILE_EOF
	// when the resource is complete, so that value, and not OK, is what a successful wait returns.
	Error err = poll();
	while (err == OK) {
		err = poll();
	}
	return err;
}

ResourceInteractiveLoader::~ResourceInteractiveLoader() {
	// Empty when this loader holds no loading map entry, as after a load without the cache. The
	// stored thread is used because the last reference may be dropped on a different one: erasing
	// under the caller's id would leave the entry behind, and the thread that began the load would
	// be refused this path from then on.
	if (!loading_path.empty()) {
		ResourceLoader::_remove_from_loading_map_and_thread(loading_path, loading_thread);
	}
}

void ResourceInteractiveLoader::_bind_methods() {
	ClassDB::bind_method("get_resource", &ResourceInteractiveLoader::get_resource);
	ClassDB::bind_method("poll", &ResourceInteractiveLoader::poll);
	ClassDB::bind_method("wait", &ResourceInteractiveLoader::wait);
	ClassDB::bind_method("get_stage", &ResourceInteractiveLoader::get_stage);
	ClassDB::bind_method("get_stage_count", &ResourceInteractiveLoader::get_stage_count);
}

void ResourceInteractiveLoaderDefault::set_translation_remapped(bool p_remapped) {
	if (loaded_resource.is_valid()) {
		loaded_resource->set_as_translation_remapped(p_remapped);
	}
}

// ResourceFormatLoader

Ref<ResourceInteractiveLoader> ResourceFormatLoader::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	// Read and cleared before anything else, so that a load started from here meets a clean
	// marker. For a plain loader, load sets the marker and calls this form, which finds itself
	// there and fails with ERR_UNAVAILABLE instead of calling load again.
	const bool looping = t_load_falling_back == this;
	t_load_falling_back = nullptr;
	if (looping) {
		set_error(r_error, ERR_UNAVAILABLE);
		REPORT_ERROR("The loader " + get_class() + " provides neither load nor load_interactive: " + p_path);
		return Ref<ResourceInteractiveLoader>();
	}

	Ref<Resource> res;
	{
		// The inner braces end the mark as soon as load returns.
		FallbackMark mark(t_interactive_falling_back, this);
		res = load(p_path, p_original_path, r_error);
	}
	if (res.is_null()) {
		return Ref<ResourceInteractiveLoader>();
	}

	// The resource is already whole at this point, so the step-wise interface is just a wrapper
	// around it.
	Ref<ResourceInteractiveLoaderDefault> ril;
	ril.instance();
	ril->loaded_resource = res;
	return ril;
}

Ref<Resource> ResourceFormatLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	const bool looping = t_interactive_falling_back == this;
	t_interactive_falling_back = nullptr;

	// Comes before the looping test: a script that provides "load" is a real implementation, even
	// when it is reached through load_interactive.
	if (script_has(this, "load")) {
		Variant res = script_call(this, "load", { p_path, p_original_path });
		// A script answers with either a resource or an integer, and the integer is taken as an
		// error code.
		if (res.get_type() == Variant::INT) {
			set_error(r_error, Error(int(res)));
			return Ref<Resource>();
		}
		set_error(r_error, OK);
		return Ref<Resource>(res);
	}

	// Reached when load_interactive of the same loader called this form and there is no script
	// method to do the work.
	if (looping) {
		set_error(r_error, ERR_UNAVAILABLE);
		REPORT_ERROR("The loader " + get_class() + " provides neither load nor load_interactive: " + p_path);
		return Ref<Resource>();
	}

	Ref<ResourceInteractiveLoader> ril;
	{
		FallbackMark mark(t_load_falling_back, this);
		ril = load_interactive(p_path, p_original_path, r_error);
	}
	if (ril.is_null()) {
		return Ref<Resource>();
	}
	// Given before the first poll, and it is the original path rather than the remapped or
	// imported one.
	ril->set_local_path(p_original_path);

	while (true) {
		Error err = ril->poll();
		// The end of the file is how a step-wise loader says it is done, so it is reported as OK.
		// Any other error ends the load without a resource.
		if (err == ERR_FILE_EOF) {
			set_error(r_error, OK);
			break;
		}
		set_error(r_error, err);
		FAIL_IF_V(err != OK, RES());
	}

	return ril->get_resource();
}

bool ResourceFormatLoader::exists(const String &p_path) const {
	// The plain rule, that the file itself must be there; ResourceFormatImporter overrides it to
	// look for the side file.
	return FileAccess::exists(p_path);
}

void ResourceFormatLoader::get_recognized_extensions(List<String> *p_extensions) const {
	if (!script_has(this, "get_recognized_extensions")) {
		return;
	}
	PoolVector<String> exts = script_call(this, "get_recognized_extensions", {});
	PoolVector<String>::Read r = exts.read();
	for (int i = 0; i < exts.size(); ++i) {
		p_extensions->push_back(r[i]);
	}
}

void ResourceFormatLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	// An empty type means any type, so no type test is made for it.
	if (p_type.empty() || handles_type(p_type)) {
		get_recognized_extensions(p_extensions);
	}
}

// Works through the virtual extension and type queries, so a loader that answers those need not
// override this. With a type given, a loader that does not handle it lists nothing and so
// recognises nothing.
bool ResourceFormatLoader::recognize_path(const String &p_path, const String &p_for_type) const {
	const String extension = p_path.get_extension();
	List<String> extensions;
	if (p_for_type.empty()) {
		get_recognized_extensions(&extensions);
	} else {
		get_recognized_extensions_for_type(p_for_type, &extensions);
	}
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		// Case is ignored on both sides: "Icon.PNG" matches a loader that lists "png".
		if (E->get().nocasecmp_to(extension) == 0) {
			return true;
		}
	}
	return false;
}

bool ResourceFormatLoader::handles_type(const String &p_type) const {
	if (!script_has(this, "handles_type")) {
		return false;
	}
	return script_call(this, "handles_type", { p_type });
}

String ResourceFormatLoader::get_resource_type(const String &p_path) const {
	if (!script_has(this, "get_resource_type")) {
		// ResourceLoader::get_resource_type reads an empty answer as "not mine" and asks the next
		// loader.
		return String();
	}
	return script_call(this, "get_resource_type", { p_path });
}

void ResourceFormatLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	if (!script_has(this, "get_dependencies")) {
		return;
	}
	PoolVector<String> deps = script_call(this, "get_dependencies", { p_path, p_add_types });
	PoolVector<String>::Read r = deps.read();
	for (int i = 0; i < deps.size(); ++i) {
		p_dependencies->push_back(r[i]);
	}
}

Error ResourceFormatLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	if (!script_has(this, "rename_dependencies")) {
		// A loader without the method has nothing to rename, which counts as success.
		return OK;
	}
	// Scripts receive Variants, so the map is copied into a Dictionary of old path to new path.
	Dictionary renames;
	for (const Map<String, String>::Element *E = p_map.front(); E; E = E->next()) {
		renames[E->key()] = E->get();
	}
	int64_t err = script_call(this, "rename_dependencies", { p_path, renames });
	return Error(err);
}

void ResourceFormatLoader::_bind_methods() {
	{
		MethodInfo info = MethodInfo(Variant::NIL, "load", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::STRING, "original_path"));
		// A nil type that stands for any value: a resource, or an error code.
		info.return_value.usage |= 0x80000;
		ClassDB::add_virtual_method(get_class_static(), info);
	}
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::POOL_STRING_ARRAY, "get_recognized_extensions"));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::BOOL, "handles_type", PropertyInfo(Variant::STRING, "typename")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::STRING, "get_resource_type", PropertyInfo(Variant::STRING, "path")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo("get_dependencies", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::STRING, "add_types")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::INT, "rename_dependencies", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::STRING, "renames")));
}

// ResourceLoader

Ref<ResourceFormatLoader> *ResourceLoader::loader = nullptr;
// Slots 0 to loader_count - 1 hold loaders without gaps; adding and removing both keep it so, and
// the loops rely on it to use a slot without a null test.
int ResourceLoader::loader_count = 0;
void *ResourceLoader::dep_err_notify_ud = nullptr;
DependencyErrorNotify ResourceLoader::dep_err_notify = nullptr;
bool ResourceLoader::abort_on_missing_resource = true;
void (*ResourceLoader::_loaded_callback)(const Ref<Resource> &, const String &) = nullptr;
// The thread is part of the key, so two threads may load one path at the same time, while one
// thread that meets a path it is already loading has found a cycle. Presence is what counts; the
// stored 1 is not read.
HashMap<ResourceLoader::LoadingMapKey, int, ResourceLoader::LoadingMapKeyHasher> ResourceLoader::loading_map;
// Null before initialize and after finalize, which is why the functions that touch the map test it
// before locking.
Mutex *ResourceLoader::loading_map_mutex = nullptr;
ResourceLoaderImport ResourceLoader::import = nullptr;

void ResourceLoader::initialize() {
	// A second call would lose the first array along with the loaders in it.
	FAIL_IF(loader);
	loader = memnew_arr(Ref<ResourceFormatLoader>, MAX_LOADERS);
	loading_map_mutex = Mutex::create(true, "the resource loader's loading map");
}

void ResourceLoader::finalize() {
	const LoadingMapKey *K = nullptr;
	// An entry left at exit belongs to a load that has not ended, or to a step-wise loader that is
	// still referenced somewhere.
	while ((K = loading_map.next(K))) {
		REPORT_ERROR("Exited while resource is being loaded: " + K->path);
	}
	loading_map.clear();

	if (loading_map_mutex) {
		memdelete(loading_map_mutex);
		// A step-wise loader destroyed after this point still removes its entry; with the pointer
		// null it skips the lock instead of using a deleted mutex.
		loading_map_mutex = nullptr;
	}
	// Loaders still registered are released here, last slot first.
	if (loader) {
		for (int i = MAX_LOADERS - 1; i >= 0; i--) {
			loader[i].unref();
		}
		memdelete_arr(loader);
		loader = nullptr;
		// With the count at 0, later loops over the loaders do nothing rather than read the
		// deleted array.
		loader_count = 0;
	}
}

// Position matters, because _load returns the first resource that a recognising loader makes: a
// loader added at the front is asked before those already there.
void ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader, bool p_at_front) {
	FAIL_NULL(loader);
	FAIL_IF(p_format_loader.is_null());
	// Also keeps the writes below inside the array, whose last slot is MAX_LOADERS - 1.
	FAIL_IF(loader_count >= MAX_LOADERS);

	if (p_at_front) {
		// Moves from the top down so that no slot is overwritten before it is copied: A, B, C
		// become A, A, B, C, and the new loader then takes slot 0.
		for (int i = loader_count; i > 0; i--) {
			loader[i] = loader[i - 1];
		}
		loader[0] = p_format_loader;
	} else {
		loader[loader_count] = p_format_loader;
	}
	loader_count++;
}

void ResourceLoader::remove_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader) {
	FAIL_IF(p_format_loader.is_null());

	int i = 0;
	while (i < loader_count && loader[i] != p_format_loader) {
		i++;
	}
	FAIL_IF(i >= loader_count);

	// Closes the gap and keeps the order. Removing A from A, B, C leaves B, C, C, and clearing the
	// last slot drops the extra reference to C.
	for (; i < loader_count - 1; i++) {
		loader[i] = loader[i + 1];
	}
	loader[loader_count - 1].unref();
	loader_count--;
}

Ref<ResourceFormatLoader> ResourceLoader::get_loader(int p_index) {
	FAIL_INDEX_V(p_index, loader_count, Ref<ResourceFormatLoader>());
	return loader[p_index];
}

String ResourceLoader::_localize(const String &p_path) {
	if (p_path.is_rel_path()) {
		return "res://" + p_path;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->localize_path(p_path) : p_path;
}

String ResourceLoader::confine_path(const String &p_path, const String &p_base_dir) {
	String path = p_path;
	if (path.is_rel_path()) {
		path = p_base_dir.plus_file(path);
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && !path.begins_with("res://") && !path.begins_with("user://")) {
		path = settings->localize_path(path);
	}
	// Simplified before the final test, so that the test applies to the very text that is
	// returned.
	path = path.simplify_path();
	if (!path.begins_with("res://") && !path.begins_with("user://")) {
		return String();
	}
	return path;
}

// Returns false when this thread already has the path open, and then leaves the entry as it was.
// Entries are not counted, so one removal ends them: whoever got true must see to exactly that one
// removal.
bool ResourceLoader::_add_to_loading_map(const String &p_path) {
	if (loading_map_mutex) {
		loading_map_mutex->lock();
	}
	LoadingMapKey key;
	key.path = p_path;
	key.thread = Thread::get_caller_id();
	bool added = false;
	if (!loading_map.has(key)) {
		loading_map[key] = 1;
		added = true;
	}
	if (loading_map_mutex) {
		loading_map_mutex->unlock();
	}
	return added;
}

void ResourceLoader::_remove_from_loading_map(const String &p_path) {
	_remove_from_loading_map_and_thread(p_path, Thread::get_caller_id());
}

// Takes the thread explicitly for the destructor of a step-wise loader, which may run on a thread
// other than the one that made the entry.
void ResourceLoader::_remove_from_loading_map_and_thread(const String &p_path, Thread::ID p_thread) {
	if (loading_map_mutex) {
		loading_map_mutex->lock();
	}
	LoadingMapKey key;
	key.path = p_path;
	key.thread = p_thread;
	loading_map.erase(key);
	if (loading_map_mutex) {
		loading_map_mutex->unlock();
	}
}

// The near name is looked for among the files of the folder the path names.
String ResourceLoader::near_file_hint(const String &p_path) {
	if (p_path.get_file().length() > NEAR_NAME_MAX_LENGTH) {
		return String(); // No suggestion would come of the listing.
	}
	DirAccess *dir = DirAccess::open(p_path.get_base_dir());
	if (!dir) {
		return String();
	}
	Vector<String> files;
	int listed = 0;
	dir->list_dir_begin();
	for (String name = dir->get_next(); !name.empty(); name = dir->get_next()) {
		if (++listed > NEAR_FILE_HINT_MAX_ENTRIES) {
			// In a very large folder the partial list is dropped, so no hint is given rather than
			// one drawn from whichever names came first. The break still reaches the closing calls
			// below.
			files.clear();
			break;
		}
		// Folders and import side files are not things one would load, so they are not suggested.
		if (!dir->current_is_dir() && !name.ends_with(".import")) {
			files.push_back(name);
		}
	}
	dir->list_dir_end();
	memdelete(dir);
	const String near = near_name(p_path.get_file(), files);
	return near.empty() ? String() : " (did you mean \"" + p_path.get_base_dir().plus_file(near) + "\"?)";
}

Ref<Resource> ResourceLoader::_load(const String &p_path, const String &p_original_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	// p_path is the file to read and may be a remapped or imported one; the original is what the
	// caller asked for, and it is what the messages name.
	const String original = p_original_path.empty() ? p_path : p_original_path;
	// Tested before the count is raised: loads at depths 0 to 63 go ahead, and one that starts
	// with 64 already open fails.
	if (t_load_depth >= MAX_LOAD_DEPTH) {
		set_error(r_error, ERR_CANT_OPEN);
		REPORT_ERROR("Cannot load resource \"" + original + "\": it would nest more than " + itos(MAX_LOAD_DEPTH) + " loads, each inside the load of a file that refers to it.");
		return RES();
	}
	LoadDepth depth;
	bool recognized = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(p_path, p_type_hint)) {
			continue;
		}
		recognized = true;
		Ref<Resource> res = loader[i]->load(p_path, original, r_error);
		// A loader that recognises the file but returns nothing does not end the search. r_error
		// then holds what the last loader tried has left in it.
		if (res.is_valid()) {
			return res;
		}
	}
	String cause = "Cannot load resource \"" + original + "\"";
	if (original != p_path) {
		cause += " from \"" + p_path + "\"";
	}
	// From here on the load has failed, and the most basic cause is looked for first: no file,
	// then no loader for it, then a recorded import failure, and last a loader that failed for
	// reasons of its own.
	if (!FileAccess::exists(p_path)) {
		// The hint goes by the original path, since that is the name the caller may have mistyped.
		cause += ": the file does not exist." + near_file_hint(original);
	} else if (!recognized) {
		cause += ": no loader takes this kind of file";
		// Pictures and sounds load only in the forms the import tool makes;
		// the one a new game most often misses is that step.
		static const char *const imported_kinds[] = { "png", "jpg", "jpeg", "webp", "svg", "svgz", "tga", "bmp", "hdr", "wav", "ogg" };
		const String extension = p_path.get_extension().to_lower();
		for (const char *kind : imported_kinds) {
			if (extension == kind && !FileAccess::exists(p_path + ".import")) {
				cause += "; it has not been imported (no " + p_path.get_file() + ".import beside it): run tools/import-assets on the game's folder";
				break;
			}
		}
		cause += ".";
	} else {
		// A source whose import failed does have a side file, so ResourceFormatImporter recognised
		// it and then returned nothing for want of a path; that is how such a file ends up in this
		// branch.
		const String import_failure = ResourceFormatImporter::get_recorded_failure(p_path);
		if (!import_failure.empty()) {
			cause += ": tools/import-assets could not import it: " + import_failure + ".";
		} else {
			cause += ": its loader failed.";
		}
	}
	FAIL_NOW_V_MSG(RES(), cause);
}

Ref<Resource> ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	// Set first so that ways out which assign no error of their own still report a failure.
	set_error(r_error, ERR_CANT_OPEN);
	const String local_path = _localize(p_path);
	// A whole copy in the cache is served at once, whatever other reads of
	// its file go on beside it (one without the cache, say).
	if (!p_no_cache) {
		Ref<Resource> whole = ResourceFileReadScope::get_whole_cached(local_path);
		// The entry is added just to learn whether this thread is already inside a load of this
		// path, and is taken out at once. If it is, the cached copy is not served, and the code
		// below reports the cycle.
		if (whole.is_valid() && _add_to_loading_map(local_path)) {
			_remove_from_loading_map(local_path);
			set_error(r_error, OK);
			return whole;
		}
	}
	// Another thread's read of this file ends first: what it enters in the
	// cache is whole by then (ResourceFileReadScope).
	const ResourceFileReadScope reading(local_path);

	if (!p_no_cache) {
		// From here each return must remove the entry again, or this thread could not load the
		// path a second time.
		bool added = _add_to_loading_map(local_path);
		if (!added) {
			// This thread is inside the load of this path already: a file
			// refers back to itself through the ones it refers to.
			set_error(r_error, ERR_CYCLIC_LINK);
			REPORT_ERROR("Resource '" + local_path + "' is already being loaded by this thread: a file refers back to itself, or an interactive load of it is still open.");
			return RES();
		}

		// One that another thread is destroying counts as not cached.
		Ref<Resource> res = ResourceCache::get_ref(local_path);
		if (res.is_valid()) {
			set_error(r_error, OK);
			_remove_from_loading_map(local_path);
			return res;
		}
	}

	bool translation_remapped = false;
	const String path = _path_remap(local_path, &translation_remapped);
	if (path.empty()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		FAIL_NOW_V(RES());
	}

	print_verbose("Loading resource: " + path);
	// The localized path goes along as the original, so loaders learn the name that was asked for
	// and not just the remapped file.
	Ref<Resource> res = _load(path, local_path, p_type_hint, p_no_cache, r_error);
	if (res.is_null()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		return RES();
	}

	if (!p_no_cache) {
		// A read beside another of the same file (a step-wise load, one
		// that could not wait its turn in ResourceFileReadScope): the copy
		// that entered the cache first is the one both callers get.
		Ref<Resource> held = res->_set_path_or_holder(local_path);
		if (held.is_valid()) {
			res = held;
		}
	}
	// Comes after the possible exchange for the held copy, so that the mark lands on the resource
	// that is returned.
	if (translation_remapped) {
		res->set_as_translation_remapped(true);
	}
	if (!p_no_cache) {
		_remove_from_loading_map(local_path);
	}
	// Runs for resources read by this call; the cached returns above skip it. It gets the path as
	// the caller wrote it, not the localized form.
	if (_loaded_callback) {
		_loaded_callback(res, p_path);
	}
	return res;
}

// Unlike load, this leaves its loading map entry in place on success: the returned loader carries
// the path and thread, and its destructor removes the entry. While that loader is alive, the same
// thread cannot load the path again through the cache.
Ref<ResourceInteractiveLoader> ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	set_error(r_error, ERR_CANT_OPEN);
	const String local_path = _localize(p_path);

	if (!p_no_cache) {
		bool added = _add_to_loading_map(local_path);
		if (!added) {
			set_error(r_error, ERR_CYCLIC_LINK);
			REPORT_ERROR("Resource '" + local_path + "' is already being loaded by this thread: a file refers back to itself, or an interactive load of it is still open.");
			return Ref<ResourceInteractiveLoader>();
		}

		if (ResourceCache::has(local_path)) {
			print_verbose("Loading resource: " + local_path + " (cached)");
			Resource *cached = ResourceCache::get(local_path);
			// A cached resource is wrapped so that the caller can poll it like any other. The
			// wrapper owns the map entry too, so it must be given the path and thread just like a
			// real step-wise loader.
			Ref<ResourceInteractiveLoaderDefault> ril;
			ril.instance();
			ril->loaded_resource = cached ? Ref<Resource>(cached) : Ref<Resource>();
			ril->loading_path = local_path;
			ril->loading_thread = Thread::get_caller_id();
			set_error(r_error, OK);
			return ril;
		}
	}

	bool translation_remapped = false;
	const String path = _path_remap(local_path, &translation_remapped);
	if (path.empty()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		FAIL_NOW_V(RES());
	}

	print_verbose("Loading resource: " + path);

	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(path, p_type_hint)) {
			continue;
		}
		Ref<ResourceInteractiveLoader> ril = loader[i]->load_interactive(path, local_path, r_error);
		if (ril.is_null()) {
			continue;
		}
		// Without the cache there is no map entry: loading_path is left unset and the destructor
		// has nothing to remove.
		if (!p_no_cache) {
			ril->set_local_path(local_path);
			ril->loading_path = local_path;
			ril->loading_thread = Thread::get_caller_id();
		}
		if (translation_remapped) {
			ril->set_translation_remapped(true);
		}
		return ril;
	}

	// No loader object came into being to own the entry, so it has to be removed here.
	if (!p_no_cache) {
		_remove_from_loading_map(local_path);
	}
	FAIL_NOW_V(Ref<ResourceInteractiveLoader>());
}

bool ResourceLoader::exists(const String &p_path, const String &p_type_hint) {
	const String local_path = _localize(p_path);
	// A resource in the cache counts as existing, even if no file stands behind its path.
	if (ResourceCache::has(local_path)) {
		return true;
	}

	const String path = _path_remap(local_path);
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(path, p_type_hint)) {
			continue;
		}
		// Recognising the path is not enough; the loader must confirm it as well, by the file
		// itself in the base form or by the side file for an import.
		if (loader[i]->exists(path)) {
			return true;
		}
	}
	return false;
}

String ResourceLoader::get_resource_type(const String &p_path) {
	const String local_path = _localize(p_path);
	// Loaders are asked with the localized path, without a remap and without testing
	// recognize_path; the first non-empty answer wins.
	for (int i = 0; i < loader_count; i++) {
		String result = loader[i]->get_resource_type(local_path);
		if (!result.empty()) {
			return result;
		}
	}
	return String();
}

void ResourceLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++) {
		// Each loader adds to the same list and nothing is compared between them, so an extension
		// that two loaders share can appear twice.
		loader[i]->get_recognized_extensions_for_type(p_type, p_extensions);
	}
}

void ResourceLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	const String local_path = _localize(_path_remap(p_path));
	for (int i = 0; i < loader_count; i++) {
		// Every loader that recognises the path adds its findings, whereas the queries below stop
		// at the first one.
		if (loader[i]->recognize_path(local_path)) {
			loader[i]->get_dependencies(local_path, p_dependencies, p_add_types);
		}
	}
}

Error ResourceLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	const String local_path = _localize(_path_remap(p_path));
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(local_path)) {
			// The first loader to recognise the path does the renaming and its result is final;
			// with none, there is nothing to rename and the result is OK.
			return loader[i]->rename_dependencies(local_path, p_map);
		}
	}
	return OK;
}

bool ResourceLoader::is_import_valid(const String &p_path) {
	const String local_path = _localize(_path_remap(p_path));
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(local_path)) {
			// The loader is picked by the remapped path but asked about the path as given.
			// is_imported and get_import_order do the same.
			return loader[i]->is_import_valid(p_path);
		}
	}
	return false;
}

bool ResourceLoader::is_imported(const String &p_path) {
	const String local_path = _localize(_path_remap(p_path));
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(local_path)) {
			return loader[i]->is_imported(p_path);
		}
	}
	return false;
}

int ResourceLoader::get_import_order(const String &p_path) {
	const String local_path = _localize(_path_remap(p_path));
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(local_path)) {
			return loader[i]->get_import_order(p_path);
		}
	}
	return 0;
}

// Loaders defined by script classes.

Ref<ResourceFormatLoader> ResourceLoader::_find_custom_resource_format_loader(const String &p_script_path) {
	for (int i = 0; i < loader_count; ++i) {
		ScriptInstance *si = loader[i]->get_script_instance();
		// Built-in loaders have no script instance and are passed over, so a match is a loader
		// made from exactly this script file.
		if (si && si->get_script().is_valid() && si->get_script()->get_path() == p_script_path) {
			return loader[i];
		}
	}
	return Ref<ResourceFormatLoader>();
}

// Creates the engine object that the script extends and then attaches the script to it. r_object
// is written just on success, and the caller takes over the new object.
bool ResourceLoader::instance_script_class(const String &p_script_path, const StringName &p_native_base, Object **r_object) {
	Ref<Resource> res = ResourceLoader::load(p_script_path);
	FAIL_IF_V(res.is_null(), false);
	FAIL_IF_V(!res->is_class("Script"), false);

	Ref<Script> s = res;
	StringName ibt = s->get_instance_base_type();
	// Checked before anything is created, so a script that extends an unrelated class leaves no
	// object behind.
	bool valid_type = ClassDB::is_parent_class(ibt, p_native_base);
	FAIL_IF_V(!valid_type, false);

	Object *obj = ClassDB::instance(ibt);
	FAIL_IF_V(obj == NULL, false);
	obj->set_script(s.get_ref_ptr());
	*r_object = obj;
	return true;
}

void ResourceLoader::get_script_class_paths(const StringName &p_native_base, List<String> *r_paths) {
	List<StringName> global_classes;
	ScriptServer::get_global_class_list(&global_classes);
	for (List<StringName>::Element *E = global_classes.front(); E; E = E->next()) {
		// An exact comparison of the native base: script classes whose native base is a subclass
		// of the asked one are not listed.
		if (ScriptServer::get_global_class_native_base(E->get()) == p_native_base) {
			r_paths->push_back(ScriptServer::get_global_class_path(E->get()));
		}
	}
}

bool ResourceLoader::add_custom_resource_format_loader(const String &p_script_path) {
	// Registering a script a second time is refused, so add_custom_loaders can run again without
	// doubling the loaders already present.
	if (_find_custom_resource_format_loader(p_script_path).is_valid()) {
		return false;
	}

	Object *obj = nullptr;
	if (!instance_script_class(p_script_path, ResourceFormatLoader::get_class_static(), &obj)) {
		return false;
	}
	// The reference takes ownership of the new object, and the registry's slot then keeps it
	// alive.
	ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>(Object::cast_to<ResourceFormatLoader>(obj)));
	return true;
}

void ResourceLoader::remove_custom_resource_format_loader(const String &p_script_path) {
	Ref<ResourceFormatLoader> custom = _find_custom_resource_format_loader(p_script_path);
	if (custom.is_valid()) {
		remove_resource_format_loader(custom);
	}
}

void ResourceLoader::add_custom_loaders() {
	List<String> paths;
	get_script_class_paths(ResourceFormatLoader::get_class_static(), &paths);
	for (List<String>::Element *E = paths.front(); E; E = E->next()) {
		add_custom_resource_format_loader(E->get());
	}
}

void ResourceLoader::remove_custom_loaders() {
	// Gathered first and removed afterwards, because a removal shifts the later slots down. With
	// scripted loaders in slots 1 and 2, removing slot 1 during the scan would move the other into
	// slot 1, and the scan, now at 2, would miss it.
	Vector<Ref<ResourceFormatLoader>> custom_loaders;
	for (int i = 0; i < loader_count; ++i) {
		if (loader[i]->get_script_instance()) {
			custom_loaders.push_back(loader[i]);
		}
	}
	for (int i = 0; i < custom_loaders.size(); ++i) {
		remove_resource_format_loader(custom_loaders[i]);
	}
}
