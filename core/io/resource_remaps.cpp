// The substitutions the loader applies to a path before any format loader
// sees it: a translation remap picks the current locale's file, a path remap
// redirects, and a ".remap" side file next to the path names another file.
//
// Every replacement comes from outside the program (the project settings,
// side files in the project), so each must lead into res:// or user:// once
// simplified; a relative one is taken from the directory of whatever named
// it, and ".." stops at the root. Anything else is refused with an error and
// the path is left as it was.

#include "core/io/resource_loader.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/resource_importer.h"
#include "core/os/file_access.h"
#include "core/os/rw_lock.h"
#include "core/project_settings.h"
#include "core/resource_cache.h"
#include "core/translation.h"
#include "core/variant_parser.h"

HashMap<String, Vector<String>> ResourceLoader::translation_remaps;
HashMap<String, String> ResourceLoader::path_remaps;
SelfList<Resource>::List ResourceLoader::remapped_list;

namespace {

// A path named by a remap, resolved and checked; empty when it leads
// anywhere but res:// or user://.
String _confine_remap_path(const String &p_path, const String &p_base_dir) {
	const String path = ResourceLoader::confine_path(p_path, p_base_dir);
	if (path.empty()) {
		REPORT_ERROR("Remap to '" + p_path + "' refused: it leads outside res:// and user://.");
		return String();
	}
	return path;
}

// A side file is read for its path alone: a resource form in it loads
// nothing, whatever it names.
Error _load_no_resource(void *p_user_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	r_res = Ref<Resource>();
	VariantParser::Token token;
	while (true) {
		const Error err = VariantParser::get_token(p_stream, token, r_line, r_err_str);
		if (err != OK || token.kind == VariantParser::TOKEN_ERROR) {
			return ERR_PARSE_ERROR;
		}
		if (token.kind == VariantParser::TOKEN_EOF) {
			r_err_str = "Unexpected End of File while parsing a resource";
			return ERR_FILE_CORRUPT;
		}
		if (token.kind == VariantParser::TOKEN_PAREN_CLOSE) {
			return OK;
		}
	}
}

} // namespace

String ResourceLoader::_read_remap_file(const String &p_path) {
	const String remap_path = p_path + ".remap";
	// Most resources have no side file: that costs one directory check.
	if (!FileAccess::side_file_may_exist(remap_path)) {
		return String();
	}
	FileAccess *f = FileAccess::open(remap_path, FileAccess::READ);
	if (!f) {
		return String();
	}

	VariantParser::StreamFile stream;
	stream.file = f;
	VariantParser::ResourceParser no_loads;
	no_loads.resource_func = _load_no_resource;
	no_loads.ext_resource_func = _load_no_resource;
	no_loads.sub_resource_func = _load_no_resource;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 0;
	String error_text;
	String new_path;
	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		Error err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, &no_loads, true);
		if (err == OK && assign != String()) {
			err = VariantParser::check_value_end(&stream, assign, error_text);
		}
		if (err == ERR_FILE_EOF) {
			break;
		} else if (err != OK) {
			REPORT_ERROR("Parse error: " + p_path + ".remap:" + itos(lines) + " error: " + error_text);
			break;
		}

		if (assign == "path") {
			// Only text names a file.
			if (value.get_type() == Variant::STRING) {
				new_path = value;
			}
			break;
		}
		value = Variant();
		if (next_tag.name != "remap") {
			break;
		}
	}
	memdelete(f);
	// Plain objects made by Object() forms in it are the reader's.
	VariantParser::free_plain_objects(stream.take_plain_objects());

	if (new_path.empty()) {
		return String();
	}
	return _confine_remap_path(new_path, p_path.get_base_dir());
}

String ResourceLoader::_path_remap(const String &p_path, bool *r_translation_remapped) {
	String new_path = p_path;

	const Vector<String> *alternatives = translation_remaps.getptr(p_path);
	if (alternatives) {
		const String locale = TranslationServer::get_singleton() ? TranslationServer::get_singleton()->get_locale() : String("en");
		if (r_translation_remapped) {
			*r_translation_remapped = true;
		}
		for (int i = 0; i < alternatives->size(); i++) {
			const String &alt = (*alternatives)[i];
			const int split = alt.find_last(":");
			if (split == -1) {
				continue;
			}
			const String l = alt.right(split + 1).strip_edges();
			if (l.empty()) {
				continue;
			}
			if (l.begins_with(locale)) {
				new_path = alt.left(split);
				break;
			}
		}
	}

	// One look-up: a replacement is not itself looked up again.
	const String *remapped = path_remaps.getptr(new_path);
	if (remapped) {
		new_path = *remapped;
	}

	if (new_path == p_path) {
		const String from_file = _read_remap_file(p_path);
		if (!from_file.empty()) {
			new_path = from_file;
		}
	}

	return new_path;
}

String ResourceLoader::path_remap(const String &p_path) {
	return _path_remap(p_path);
}

String ResourceLoader::import_remap(const String &p_path) {
	ResourceFormatImporter *importer = ResourceFormatImporter::get_singleton();
	if (importer && importer->recognize_path(p_path)) {
		return importer->get_internal_resource_path(p_path);
	}
	return p_path;
}

void ResourceLoader::load_path_remaps() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting("path_remap/remapped_paths")) {
		return;
	}

	const PoolVector<String> remaps = settings->get_setting("path_remap/remapped_paths");
	const int rc = remaps.size();
	FAIL_IF(rc & 1);

	PoolVector<String>::Read r = remaps.read();
	for (int i = 0; i < rc; i += 2) {
		// The project file names the replacement, so a relative one is
		// taken from the project's root.
		const String to = _confine_remap_path(r[i + 1], "res://");
		if (to.empty()) {
			continue;
		}
		path_remaps[r[i]] = to;
	}
}

void ResourceLoader::clear_path_remaps() {
	path_remaps.clear();
}

void ResourceLoader::load_translation_remaps() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting("locale/translation_remaps")) {
		return;
	}

	const Dictionary remaps = settings->get_setting("locale/translation_remaps");
	List<Variant> keys;
	remaps.get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		const Array langs = remaps[E->get()];
		Vector<String> lang_remaps;
		for (int i = 0; i < langs.size(); i++) {
			const String alt = langs[i];
			// The path part is checked here, once; an alternative without a
			// locale is kept as it is, since the look-up skips it anyway.
			const int split = alt.find_last(":");
			if (split == -1) {
				lang_remaps.push_back(alt);
				continue;
			}
			const String to = _confine_remap_path(alt.left(split), "res://");
			if (to.empty()) {
				continue;
			}
			lang_remaps.push_back(to + alt.right(split));
		}
		translation_remaps[String(E->get())] = lang_remaps;
	}
}

void ResourceLoader::clear_translation_remaps() {
	translation_remaps.clear();
}

void ResourceLoader::reload_translation_remaps() {
	// Counted references, not plain pointers: reloading one resource may
	// release another of the list (a sub-resource it no longer holds), which
	// must then live until its own turn has passed.
	List<Ref<Resource>> to_reload;
	if (ResourceCache::lock) {
		ResourceCache::lock->read_lock();
	}
	for (SelfList<Resource> *E = remapped_list.first(); E; E = E->next()) {
		// A resource already on its way out (its count at zero) gives a null
		// reference and is passed over.
		Ref<Resource> res(E->self());
		if (res.is_valid()) {
			to_reload.push_back(res);
		}
	}
	if (ResourceCache::lock) {
		ResourceCache::lock->read_unlock();
	}

	for (List<Ref<Resource>>::Element *E = to_reload.front(); E; E = E->next()) {
		E->get()->reload_from_file();
	}
}
