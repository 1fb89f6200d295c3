// The path and translation remaps read from a project's settings, over
// arbitrary text: the first value of the text notation becomes
// "path_remap/remapped_paths", the second "locale/translation_remaps". Every
// path either names is then remapped as the loader would: the result must
// lie in res:// or user://, or be the path itself.
#include "fuzz_target.h"
#include "plain_objects.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "core/variant_parser.h"

#include <cstdlib>

static void check_remap(const Variant &p_path) {
	if (p_path.get_type() != Variant::STRING) {
		return;
	}
	const String path = p_path;
	const String result = ResourceLoader::path_remap(path);
	if (result != path && !result.begins_with("res://") && !result.begins_with("user://")) {
		abort();
	}
}

TANDU_FUZZ_TARGET(remap_settings) {
	// The live store when there is one, else a store for this input.
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}
	VariantParser::StreamString ss;
	ss.text = text;
	Variant values[2];
	for (Variant &value : values) {
		String error;
		int line = 1;
		if (VariantParser::parse(&ss, value, error, line) != OK) {
			break;
		}
	}

	settings->set_setting("path_remap/remapped_paths", values[0]);
	settings->set_setting("locale/translation_remaps", values[1]);
	ResourceLoader::load_translation_remaps();
	ResourceLoader::load_path_remaps();

	if (values[0].get_type() == Variant::POOL_STRING_ARRAY || values[0].get_type() == Variant::ARRAY) {
		const Array paths = values[0];
		for (int i = 0; i < paths.size(); i++) {
			check_remap(paths[i]);
		}
	}
	if (values[1].get_type() == Variant::DICTIONARY) {
		const Dictionary remaps = values[1];
		List<Variant> keys;
		remaps.get_key_list(&keys);
		for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			check_remap(E->get());
		}
	}

	ResourceLoader::clear_translation_remaps();
	ResourceLoader::clear_path_remaps();
	settings->set_setting("path_remap/remapped_paths", Variant());
	settings->set_setting("locale/translation_remaps", Variant());
	for (const Variant &value : values) {
		tandu_fuzz::free_plain_objects(value);
	}
	if (own) {
		memdelete(own);
	}
	return 0;
}
