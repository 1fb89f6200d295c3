#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/os/mutex.h"

void ResourceInteractiveLoader::_bind_methods() {
}

void ResourceFormatLoader::_bind_methods() {
}

Ref<Resource> ResourceFormatLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_UNRECOGNIZED;
	}
	return Ref<Resource>();
}

bool ResourceFormatLoader::recognize_path(const String &p_path) const {
	const String extension = p_path.get_extension();
	List<String> extensions;
	get_recognized_extensions(&extensions);
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(extension) == 0) {
			return true;
		}
	}
	return false;
}

Ref<ResourceFormatLoader> *ResourceLoader::loader = nullptr;
int ResourceLoader::loader_count = 0;
Mutex *ResourceLoader::loading_map_mutex = nullptr;

void ResourceLoader::initialize() {
	FAIL_IF(loader);
	loader = memnew_arr(Ref<ResourceFormatLoader>, MAX_LOADERS);
	loading_map_mutex = Mutex::create(true);
}

void ResourceLoader::finalize() {
	if (loader) {
		memdelete_arr(loader);
		loader = nullptr;
		loader_count = 0;
	}
	if (loading_map_mutex) {
		memdelete(loading_map_mutex);
		loading_map_mutex = nullptr;
	}
}

void ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader, bool p_at_front) {
	FAIL_NULL(loader);
	FAIL_IF(p_format_loader.is_null());
	FAIL_IF(loader_count >= MAX_LOADERS);

	if (p_at_front) {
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
	if (i == loader_count) {
		return;
	}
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

Ref<Resource> ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(p_path)) {
			continue;
		}
		Error err = OK;
		Ref<Resource> res = loader[i]->load(p_path, p_path, &err);
		if (res.is_valid()) {
			if (r_error) {
				*r_error = OK;
			}
			return res;
		}
	}
	if (r_error) {
		*r_error = ERR_FILE_UNRECOGNIZED;
	}
	return Ref<Resource>();
}
