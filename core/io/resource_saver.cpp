#include "core/io/resource_saver.h"

void ResourceFormatSaver::_bind_methods() {
}

Ref<ResourceFormatSaver> *ResourceSaver::saver = nullptr;
int ResourceSaver::saver_count = 0;

void ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver, bool p_at_front) {
	FAIL_IF(p_format_saver.is_null());
	FAIL_IF(saver_count >= MAX_SAVERS);
	if (!saver) {
		saver = memnew_arr(Ref<ResourceFormatSaver>, MAX_SAVERS);
	}

	if (p_at_front) {
		for (int i = saver_count; i > 0; i--) {
			saver[i] = saver[i - 1];
		}
		saver[0] = p_format_saver;
	} else {
		saver[saver_count] = p_format_saver;
	}
	saver_count++;
}

void ResourceSaver::remove_resource_format_saver(Ref<ResourceFormatSaver> p_format_saver) {
	FAIL_IF(p_format_saver.is_null());

	int i = 0;
	while (i < saver_count && saver[i] != p_format_saver) {
		i++;
	}
	if (i == saver_count) {
		return;
	}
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
