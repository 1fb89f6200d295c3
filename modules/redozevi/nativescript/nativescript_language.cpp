#include "modules/redozevi/nativescript/nativescript.h"

#include "core/io/resource_loader.h"
#include "core/object.h"
#include "modules/redozevi/redozevi_api.h"

NativeScriptLanguage::NativeScriptLanguage() {
	singleton = this;
	mutex = Mutex::create();
}

NativeScriptLanguage::~NativeScriptLanguage() {
	// Every library this language started lets go of its copy. A singleton
	// library's copy is shared with the module's start-up, which let go of
	// it first: the copy is unloaded, and its terminate entry run, when the
	// last of the two terminates, so that entry still runs once.
	for (Map<String, Ref<REDozevi>>::Element *E = library_natives.front(); E; E = E->next()) {
		Ref<REDozevi> native = E->get();
		if (native.is_valid() && native->is_initialized()) {
			native->terminate();
		}
	}
	library_class_tables.clear();
	class_tables_generation++;
	library_natives.clear();
	library_scripts.clear();
	library_handles.clear();
	if (mutex) {
		memdelete(mutex);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void NativeScriptLanguage::_call_hook(const Ref<REDozevi> &p_native, const StringName &p_hook, void *p_argument) {
	void *address = nullptr;
	if (p_native->get_symbol(p_native->get_library()->get_symbol_prefix() + String(p_hook), address, true) != OK || !address) {
		return;
	}
	typedef void (*HookFunc)(void *);
	reinterpret_cast<HookFunc>(address)(p_argument);
}

void NativeScriptLanguage::init_library(const Ref<REDozeviLibrary> &p_library) {
	MutexLock lock(mutex);
	String lib_path = p_library->get_current_library_path();
	FAIL_IF(lib_path.length() == 0);
	if (library_natives.has(lib_path)) {
		return;
	}

	Ref<REDozevi> native;
	native.instance();
	native->set_library(p_library);
	native->initialize();

	library_natives[lib_path] = native;
	library_class_tables[lib_path] = Map<StringName, NativeScriptDesc>();
	class_tables_generation++;
	if (!library_scripts.has(lib_path)) {
		library_scripts[lib_path] = Set<NativeScript *>();
	}

	void *address = nullptr;
	Error err = native->get_symbol(p_library->get_symbol_prefix() + String(init_hook_name), address, true);
	if (err != OK || !address) {
		REPORT_ERROR("No " + String(init_hook_name) + " in \"" + lib_path + "\" found");
		return;
	}
	String &handle = library_handles[lib_path];
	handle = lib_path;
	typedef void (*InitHook)(void *);
	reinterpret_cast<InitHook>(address)(&handle);
}

void NativeScriptLanguage::defer_init_library(Ref<REDozeviLibrary> p_library, NativeScript *p_script) {
	MutexLock lock(mutex);
	pending_libraries.insert(p_library);
	pending_scripts.insert(p_script);
	has_pending = true;
}

void NativeScriptLanguage::register_script(NativeScript *p_script) {
	MutexLock lock(mutex);
	library_scripts[p_script->lib_path].insert(p_script);
}

void NativeScriptLanguage::unregister_script(NativeScript *p_script) {
	MutexLock lock(mutex);
	Map<String, Set<NativeScript *>>::Element *S = library_scripts.find(p_script->lib_path);
	if (S) {
		S->get().erase(p_script);
		if (S->get().empty()) {
			library_scripts.erase(S);
		}
	}
	pending_scripts.erase(p_script);
}

void NativeScriptLanguage::frame() {
	if (has_pending) {
		MutexLock lock(mutex);
		for (Set<Ref<REDozeviLibrary>>::Element *L = pending_libraries.front(); L; L = L->next()) {
			init_library(L->get());
		}
		pending_libraries.clear();
		for (Set<NativeScript *>::Element *S = pending_scripts.front(); S; S = S->next()) {
			register_script(S->get());
		}
		pending_scripts.clear();
		has_pending = false;
	}
	call_libraries_cb(frame_hook_name);
}

void NativeScriptLanguage::call_libraries_cb(const StringName &p_name) {
	for (Map<String, Ref<REDozevi>>::Element *E = library_natives.front(); E; E = E->next()) {
		if (E->get().is_valid() && E->get()->is_initialized()) {
			_call_hook(E->get(), p_name, nullptr);
		}
	}
}

void NativeScriptLanguage::thread_enter() {
	call_libraries_cb(thread_enter_hook_name);
}

void NativeScriptLanguage::thread_exit() {
	call_libraries_cb(thread_exit_hook_name);
}

static void nativescript_free_callback_data(void (*p_free)(void *), void *p_data) {
	if (p_free) {
		p_free(p_data);
	}
}

void NativeScriptLanguage::finish() {
	Vector<String> paths;
	for (Map<String, Map<StringName, NativeScriptDesc>>::Element *L = library_class_tables.front(); L; L = L->next()) {
		Map<StringName, NativeScriptDesc> classes = L->get();
		for (Map<StringName, NativeScriptDesc>::Element *C = classes.front(); C; C = C->next()) {
			NativeScriptDesc &desc = C->get();
			for (OrderedHashMap<StringName, NativeScriptDesc::Property>::Element P = desc.properties.front(); P; P = P.next()) {
				nativescript_free_callback_data(P.get().getter.free_func, P.get().getter.method_data);
				nativescript_free_callback_data(P.get().setter.free_func, P.get().setter.method_data);
			}
			for (Map<StringName, NativeScriptDesc::Method>::Element *M = desc.methods.front(); M; M = M->next()) {
				nativescript_free_callback_data(M->get().callback.free_func, M->get().callback.method_data);
			}
			nativescript_free_callback_data(desc.constructor.free_func, desc.constructor.method_data);
			nativescript_free_callback_data(desc.destructor.free_func, desc.destructor.method_data);
		}
		paths.push_back(L->key());
	}
	for (int i = 0; i < paths.size(); i++) {
		library_class_tables.erase(paths[i]);
		class_tables_generation++;
		Map<String, Ref<REDozevi>>::Element *N = library_natives.find(paths[i]);
		if (N && N->get().is_valid() && N->get()->get_library().is_valid() && N->get()->is_initialized()) {
			String &handle = library_handles[paths[i]];
			handle = paths[i];
			_call_hook(N->get(), terminate_hook_name, &handle);
		}
	}
}

Ref<Script> NativeScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	Ref<NativeScript> script;
	script.instance();
	script->set_class_name(p_class_name);
	return script;
}

Script *NativeScriptLanguage::create_script() const {
	return memnew(NativeScript);
}

// Instance bindings.

int NativeScriptLanguage::register_binding_functions(tandu_instance_binding_functions p_binding_functions) {
	// The first question about an object's data calls the allocate function.
	if (!p_binding_functions.alloc_instance_binding_data) {
		REPORT_ERROR("Instance binding functions refused: their allocate function is null.");
		return -1;
	}
	int idx = -1;
	for (int i = 0; i < binding_functions.size(); i++) {
		if (!binding_functions[i].in_use) {
			idx = i;
			break;
		}
	}
	if (idx == -1) {
		idx = binding_functions.size();
		FAIL_IF_V(binding_functions.resize(idx + 1) != OK, -1);
	}
	BindingFunctions &entry = binding_functions.ptrw()[idx];
	entry.in_use = true;
	entry.functions = p_binding_functions;
	entry.code_hold.hold(redozevi_code_address(p_binding_functions.alloc_instance_binding_data));
	return idx;
}

void NativeScriptLanguage::unregister_binding_functions(int p_idx) {
	FAIL_INDEX(p_idx, binding_functions.size());
	BindingFunctions &entry = binding_functions.ptrw()[p_idx];
	for (Set<Vector<void *> *>::Element *E = binding_data_vectors.front(); E; E = E->next()) {
		Vector<void *> &binding_data = *E->get();
		if (p_idx < binding_data.size() && binding_data[p_idx]) {
			if (entry.functions.free_instance_binding_data) {
				entry.functions.free_instance_binding_data(entry.functions.data, binding_data[p_idx]);
			}
			// Freed: a set registered later at this index must not see it.
			binding_data.set(p_idx, nullptr);
		}
	}
	entry.in_use = false;
	if (entry.functions.free_func) {
		entry.functions.free_func(entry.functions.data);
	}
	entry.code_hold.release();
}

void *NativeScriptLanguage::get_instance_binding_data(int p_idx, Object *p_object) {
	FAIL_INDEX_V(p_idx, binding_functions.size(), nullptr);
	if (!binding_functions[p_idx].in_use) {
		FAIL_NOW_V(NULL);
	}
	if (!p_object) {
		return nullptr;
	}
	Vector<void *> *binding_data = static_cast<Vector<void *> *>(p_object->get_script_instance_binding(language_index));
	if (!binding_data) {
		return nullptr;
	}
	if (binding_data->size() <= p_idx) {
		int old_size = binding_data->size();
		FAIL_IF_V(binding_data->resize(p_idx + 1) != OK, nullptr);
		for (int i = old_size; i <= p_idx; i++) {
			binding_data->set(i, nullptr);
		}
	}
	if (!(*binding_data)[p_idx]) {
		const tandu_instance_binding_functions &functions = binding_functions[p_idx].functions;
		const void *global_type_tag = get_global_type_tag(p_idx, p_object->get_class_name());
		binding_data->set(p_idx, functions.alloc_instance_binding_data(functions.data, global_type_tag, p_object));
	}
	return (*binding_data)[p_idx];
}

void *NativeScriptLanguage::alloc_instance_binding_data(Object *p_object) {
	Vector<void *> *binding_data = memnew(Vector<void *>);
	// A list whose memory cannot be had (after a report) starts empty and
	// grows when a binding is asked for.
	if (binding_data->resize(binding_functions.size()) == OK) {
		for (int i = 0; i < binding_data->size(); i++) {
			binding_data->set(i, nullptr);
		}
	}
	binding_data_vectors.insert(binding_data);
	return binding_data;
}

void NativeScriptLanguage::free_instance_binding_data(void *p_data) {
	if (!p_data) {
		return;
	}
	Vector<void *> *binding_data = static_cast<Vector<void *> *>(p_data);
	for (int i = 0; i < binding_data->size() && i < binding_functions.size(); i++) {
		const BindingFunctions &entry = binding_functions[i];
		if ((*binding_data)[i] && entry.in_use && entry.functions.free_instance_binding_data) {
			entry.functions.free_instance_binding_data(entry.functions.data, (*binding_data)[i]);
		}
	}
	binding_data_vectors.erase(binding_data);
	memdelete(binding_data);
}

void NativeScriptLanguage::refcount_incremented_instance_binding(Object *p_object) {
	Vector<void *> *binding_data = static_cast<Vector<void *> *>(p_object->get_script_instance_binding_slot(language_index));
	if (!binding_data) {
		return;
	}
	for (int i = 0; i < binding_data->size() && i < binding_functions.size(); i++) {
		const BindingFunctions &entry = binding_functions[i];
		if ((*binding_data)[i] && entry.in_use && entry.functions.refcount_incremented_instance_binding) {
			entry.functions.refcount_incremented_instance_binding((*binding_data)[i], p_object);
		}
	}
}

bool NativeScriptLanguage::refcount_decremented_instance_binding(Object *p_object) {
	Vector<void *> *binding_data = static_cast<Vector<void *> *>(p_object->get_script_instance_binding_slot(language_index));
	if (!binding_data) {
		return true;
	}
	bool can_die = true;
	for (int i = 0; i < binding_data->size() && i < binding_functions.size() && can_die; i++) {
		const BindingFunctions &entry = binding_functions[i];
		if ((*binding_data)[i] && entry.in_use && entry.functions.refcount_decremented_instance_binding) {
			can_die = entry.functions.refcount_decremented_instance_binding((*binding_data)[i], p_object);
		}
	}
	return can_die;
}

void NativeScriptLanguage::set_global_type_tag(int p_idx, StringName p_class_name, const void *p_type_tag) {
	global_type_tag_tables[p_idx][p_class_name] = p_type_tag;
}

const void *NativeScriptLanguage::get_global_type_tag(int p_idx, StringName p_class_name) const {
	const Map<int, HashMap<StringName, const void *>>::Element *E = global_type_tag_tables.find(p_idx);
	if (!E) {
		return nullptr;
	}
	const void *const *tag = E->get().getptr(p_class_name);
	return tag ? *tag : nullptr;
}

String NativeScriptLanguage::get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path) const {
	if (p_path.empty()) {
		return String();
	}
	Ref<NativeScript> script = ResourceLoader::load(p_path, "NativeScript");
	if (script.is_valid()) {
		if (r_base_type) {
			*r_base_type = script->get_instance_base_type();
		}
		if (r_icon_path) {
			*r_icon_path = script->get_script_class_icon_path();
		}
		return script->get_script_class_name();
	}
	if (r_base_type) {
		*r_base_type = String();
	}
	if (r_icon_path) {
		*r_icon_path = String();
	}
	return String();
}
