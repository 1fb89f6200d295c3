// Finding the project at start-up and reading and writing project files.

#include "core/project_settings.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/near_name.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/variant_parser.h"

// The most of a setting's key that a report shows.
static const int SETTING_KEY_SHOWN = 64;

// Packs.

bool ProjectSettings::_load_resource_pack(const String &p_pack) {
	PackedData *packs = PackedData::get_singleton();
	if (!packs) {
		return false;
	}
	if (packs->add_pack(p_pack) != OK) {
		return false;
	}

	// From now on res:// directory listings come from the loaded packs.
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
	using_datapack = true;
	return true;
}

// Setup.

String ProjectSettings::_confine_override_path(const String &p_path) {
	String path = p_path.replace("\\", "/");
	if (path.find("://") == -1 && !path.is_abs_path()) {
		// Relative to the project file, which lies at the root of res://.
		path = "res://" + path;
	} else if (path.is_abs_path()) {
		path = localize_path(path);
	}
	path = path.simplify_path();
	if (!path.begins_with("res://") && !path.begins_with("user://")) {
		REPORT_ERROR("The project settings override must lie in res:// or user://, ignored: '" + p_path + "'.");
		return String();
	}
	return path;
}

Error ProjectSettings::setup(const String &p_path, const String &p_main_pack, bool p_upwards) {
	Error err = _setup(p_path, p_main_pack, p_upwards);
	if (err != OK) {
		return err;
	}

	// Applied after everything else, so it wins over the project and override.cfg.
	const String custom_settings = GLOBAL_DEF("application/config/project_settings_override", "");
	if (custom_settings != "") {
		const String path = _confine_override_path(custom_settings);
		if (path != "") {
			_load_settings_text(path);
		}
	}
	return OK;
}

Error ProjectSettings::_setup(const String &p_path, const String &p_main_pack, bool p_upwards) {
	// The remote file system serves res:// itself.
	if (FileAccessNetworkClient::get_singleton()) {
		Error err = _load_settings_text_or_binary("res://project.tandu", "res://project.binary");
		if (err == OK) {
			_load_settings_text("res://override.cfg");
		}
		return err;
	}

	if (p_main_pack != "") {
		if (!_load_resource_pack(p_main_pack)) {
			return ERR_CANT_OPEN;
		}

		Error err = _load_settings_text_or_binary("res://project.tandu", "res://project.binary");
		if (err == OK) {
			_load_settings_text(p_main_pack.get_base_dir().plus_file("override.cfg"));
		}
		return err;
	}

	// A pack named after the executable, next to it or in the working directory.
	const String exec_path = OS::get_singleton()->get_executable_path();
	if (exec_path != "") {
		const String exec_dir = exec_path.get_base_dir();
		const String exec_filename = exec_path.get_file();
		const String exec_basename = exec_filename.get_basename();

		// An executable without an extension, started from its own folder,
		// names one file all four ways: each file is tried once, so that a
		// pack it refuses is reported once.
		const String working_dir = DirAccess::get_full_path(".", DirAccess::ACCESS_FILESYSTEM);
		const String candidates[] = { exec_dir.plus_file(exec_basename + ".pck"), exec_dir.plus_file(exec_filename + ".pck"), exec_basename + ".pck", exec_filename + ".pck" };
		Vector<String> tried;
		bool found = false;
		for (const String &candidate : candidates) {
			const String full = (candidate.is_abs_path() ? candidate : working_dir.plus_file(candidate)).simplify_path();
			if (tried.find(full) >= 0) {
				continue;
			}
			tried.push_back(full);
			found = _load_resource_pack(candidate);
			if (found) {
				break;
			}
		}

		if (found) {
			Error err = _load_settings_text_or_binary("res://project.tandu", "res://project.binary");
			if (err == OK) {
				_load_settings_text(exec_dir.plus_file("override.cfg"));
			}
			return err;
		}
	}

	// A project directory set up before.
	if (OS::get_singleton()->get_resource_dir() != "") {
		resource_path = OS::get_singleton()->get_resource_dir().replace("\\", "/");
		if (resource_path != "" && resource_path[resource_path.length() - 1] == '/') {
			resource_path = resource_path.substr(0, resource_path.length() - 1);
		}

		Error err = _load_settings_text_or_binary("res://project.tandu", "res://project.binary");
		if (err == OK) {
			_load_settings_text("res://override.cfg");
		}
		return err;
	}

	// A project directory: the given one, or above it when asked.
	DirAccess *d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	FAIL_IF_V(!d, ERR_CANT_CREATE);

	// A directory that can't be entered is no project, even when the working
	// directory holds one.
	if (d->change_dir(p_path) != OK) {
		memdelete(d);
		return ERR_CANT_OPEN;
	}

	String current_dir = d->get_current_dir();
	String candidate = current_dir;
	bool found = false;
	Error err = OK;

	while (true) {
		err = _load_settings_text_or_binary(current_dir.plus_file("project.tandu"), current_dir.plus_file("project.binary"));
		if (err == OK) {
			_load_settings_text(current_dir.plus_file("override.cfg"));
			candidate = current_dir;
			found = true;
			break;
		}

		if (!p_upwards) {
			break;
		}
		d->change_dir("..");
		if (d->get_current_dir() == current_dir) {
			break; // The root.
		}
		current_dir = d->get_current_dir();
	}

	resource_path = candidate.replace("\\", "/");
	memdelete(d);

	if (!found) {
		return err;
	}

	if (resource_path.length() && resource_path[resource_path.length() - 1] == '/') {
		resource_path = resource_path.substr(0, resource_path.length() - 1);
	}
	return OK;
}

// Reading.

Error ProjectSettings::_load_settings_binary(const String &p_path) {
	Error err;
	FileAccessOwner f(FileAccess::open(p_path, FileAccess::READ, &err));
	if (err != OK) {
		return err;
	}

	uint8_t hdr[4] = {};
	f->get_buffer(hdr, 4);
	if (hdr[0] != 'E' || hdr[1] != 'C' || hdr[2] != 'F' || hdr[3] != 'G') {
		REPORT_ERROR("Method/Function Failed, returning: ERR_FILE_CORRUPT;");
		return ERR_FILE_CORRUPT;
	}

	// Every length is checked against the bytes left, so a corrupt count or
	// length cannot make the reader allocate more than the file holds.
	const uint64_t file_len = f->get_len();
	const uint32_t count = f->get_32();

	for (uint32_t i = 0; i < count; i++) {
		if (f->eof_reached() || file_len - f->get_position() < 8) {
			REPORT_ERROR("Corrupt project file '" + p_path + "': entry " + itos(i) + " of " + itos(count) + " lies past the end of the file.");
			return ERR_FILE_CORRUPT;
		}

		// Lengths must also fit the signed sizes of the buffers below.
		const uint32_t slen = f->get_32();
		if (slen > file_len - f->get_position() || slen >= uint32_t(INT32_MAX)) {
			REPORT_ERROR("Corrupt project file '" + p_path + "': the key of entry " + itos(i) + " is longer than the file.");
			return ERR_FILE_CORRUPT;
		}
		Vector<uint8_t> key_bytes;
		FAIL_IF_V(key_bytes.resize(slen + 1) != OK, ERR_OUT_OF_MEMORY);
		uint8_t *kw = key_bytes.ptrw();
		f->get_buffer(kw, slen);
		kw[slen] = 0;
		String key;
		key.parse_utf8((const char *)kw, slen);

		if (file_len - f->get_position() < 4) {
			REPORT_ERROR("Corrupt project file '" + p_path + "': entry " + itos(i) + " ends early.");
			return ERR_FILE_CORRUPT;
		}
		const uint32_t vlen = f->get_32();
		if (vlen > file_len - f->get_position() || vlen >= uint32_t(INT32_MAX)) {
			REPORT_ERROR("Corrupt project file '" + p_path + "': the value of entry " + itos(i) + " is longer than the file.");
			return ERR_FILE_CORRUPT;
		}
		Vector<uint8_t> value_bytes;
		FAIL_IF_V(value_bytes.resize(vlen) != OK, ERR_OUT_OF_MEMORY);
		f->get_buffer(value_bytes.ptrw(), vlen);

		Variant value;
		err = decode_variant(value, value_bytes.ptr(), vlen, nullptr, true);
		CONTINUE_IF(err != OK);
		if (key == "") {
			continue; // A key that is not UTF-8 (reported by the decoder).
		}
		set(key, value);
	}

	return OK;
}

Error ProjectSettings::_load_settings_text(const String &p_path) {
	Error err;
	FileAccessOwner f(FileAccess::open(p_path, FileAccess::READ, &err));
	if (!f) {
		return ERR_FILE_NOT_FOUND;
	}

	VariantParser::StreamFile stream;
	stream.file = f.get();
	// A misspelt field of a hand-written event would leave it silently
	// different (a key event without its key).
	Vector<VariantParser::Stream::RefusedProperty> refused;
	stream.refused_properties = &refused;

	String assign;
	Variant value;
	VariantParser::Tag next_tag;

	int lines = 1; // Reports count lines from 1, as editors do.
	String error_text;
	String section;
	int config_version = 0;

	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			_convert_to_last_version(config_version);
			return OK;
		} else if (err != OK) {
			REPORT_ERROR("Error parsing " + p_path + " at line " + itos(lines) + ": " + error_text + " File might be corrupted.");
			return err;
		}

		if (assign != String()) {
			const String key = section == String() ? assign : section + "/" + assign;
			for (int i = 0; i < refused.size(); i++) {
				const String property = refused[i].property;
				REPORT_ERROR("Setting \"" + key + "\" in " + p_path + " at line " + itos(refused[i].line) + ": " + String(refused[i].object_class) + " has no property \"" + property + "\"; its value is dropped." + did_you_mean_class_property(refused[i].object_class, property));
			}
			refused.clear();
			if (VariantParser::check_value_end(&stream, key, error_text) != OK) {
				REPORT_ERROR("Error parsing " + p_path + " at line " + itos(lines) + ": " + error_text + "; the setting keeps its value.");
				continue;
			}
			if (section == String() && assign == "config_version") {
				config_version = value;
				FAIL_IF_V(config_version > CONFIG_VERSION, ERR_FILE_CANT_OPEN);
			} else if (section == String()) {
				set(assign, value);
			} else {
				set(section + "/" + assign, value);
			}
		} else if (next_tag.name != String()) {
			// A header runs to its "]", across lines: one that lacks it
			// would take the settings below it for its name, silently.
			const int line_end = next_tag.name.find("\n");
			if (line_end != -1) {
				REPORT_ERROR("Error parsing " + p_path + " at line " + itos(lines) + ": Expected ']' before the end of the line in the section header \"[" + next_tag.name.substr(0, line_end).strip_edges() + "\". File might be corrupted.");
				return ERR_PARSE_ERROR;
			}
			section = next_tag.name;
		}
	}
}

Error ProjectSettings::_load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path) {
	Error err = _load_settings_text(p_text_path);
	if (err == OK) {
		return OK;
	} else if (err != ERR_FILE_NOT_FOUND) {
		// A malformed text file never falls back to the binary one.
		REPORT_ERROR("Couldn't load file '" + p_text_path + "', error code " + itos(err) + ".");
		return err;
	}
	return _load_settings_binary(p_bin_path);
}

void ProjectSettings::_convert_to_last_version(int p_from_version) {
	if (p_from_version > 3) {
		return;
	}
	// Input actions were plain arrays of events before they had a dead zone.
	for (const StringName *k = props.next(nullptr); k; k = props.next(k)) {
		VariantContainer &v = props[*k];
		if (String(*k).begins_with("input/") && v.value.get_type() == Variant::ARRAY) {
			Array events = v.value;
			Dictionary action;
			action["deadzone"] = Variant(0.5f);
			action["events"] = events;
			v.value = action;
		}
	}
}

// Writing.

Error ProjectSettings::save() {
	// From a pack the project file is res://project.tandu, which the file
	// layer refuses to write; a bare name would land in the working directory.
	if (is_resource_tree_read_only()) {
		return save_custom("res://project.tandu");
	}
	return save_custom(get_resource_path().plus_file("project.tandu"));
}

Error ProjectSettings::_save_custom_bnd(const String &p_file) {
	return save_custom(p_file);
}

// A file that fails only at its final write shows it when closed.
static Error _close_written(FileAccessOwner &r_file) {
	r_file->close();
	Error err = r_file->get_error();
	r_file.reset();
	return err == OK || err == ERR_FILE_EOF ? OK : ERR_FILE_CANT_WRITE;
}

Error ProjectSettings::_save_settings_binary(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features) {
	Error err;
	FileAccessOwner file(FileAccess::open_replacing(p_file, &err));
	FAIL_IF_V(err, err);

	const uint8_t hdr[4] = { 'E', 'C', 'F', 'G' };
	file->store_buffer(hdr, 4);

	int count = 0;
	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		count += E->get().size();
	}

	if (p_custom_features != String()) {
		file->store_32(count + 1);

		const CharString key = String("_custom_features").utf8();
		file->store_32(key.length());
		file->store_buffer((const uint8_t *)key.get_data(), key.length());

		const Variant value = p_custom_features;
		int len;
		err = encode_variant(value, nullptr, len, false);
		if (err != OK) {
			FAIL_NOW_V(err);
		}
		Vector<uint8_t> buff;
		FAIL_IF_V(buff.resize(len) != OK, ERR_OUT_OF_MEMORY);
		err = encode_variant(value, buff.ptrw(), len, false);
		if (err != OK) {
			FAIL_NOW_V(err);
		}
		file->store_32(len);
		file->store_buffer(buff.ptr(), buff.size());
	} else {
		file->store_32(count);
	}

	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			String key = F->get();
			if (E->key() != "") {
				key = E->key() + "/" + key;
			}
			Variant value;
			const Map<String, Variant>::Element *C = p_custom.find(key);
			if (C) {
				value = C->get();
			} else {
				value = get(key);
			}

			const CharString key_utf8 = key.utf8();
			file->store_32(key_utf8.length());
			file->store_buffer((const uint8_t *)key_utf8.get_data(), key_utf8.length());

			int len;
			err = encode_variant(value, nullptr, len, true);
			if (err != OK) {
				FAIL_IF_V(err != OK, ERR_INVALID_DATA);
			}

			Vector<uint8_t> buff;
			FAIL_IF_V(buff.resize(len) != OK, ERR_OUT_OF_MEMORY);
			err = encode_variant(value, buff.ptrw(), len, true);
			if (err != OK) {
				FAIL_IF_V(err != OK, ERR_INVALID_DATA);
			}
			file->store_32(len);
			file->store_buffer(buff.ptr(), buff.size());
		}
	}

	return _close_written(file);
}

// Whether a key within its section reads back as written without quotes:
// the reader leaves blanks out of a bare key, ends it at "=", takes a quote
// for the start of a quoted key and a ";" for a comment, and a "[" before
// anything else for a section header; an empty key is no assignment at all.
static bool _key_reads_bare(const String &p_key) {
	if (p_key.empty() || p_key[0] == '[') {
		return false;
	}
	for (int i = 0; i < p_key.length(); i++) {
		const CharType c = p_key[i];
		if (c <= 32 || c == '=' || c == '"' || c == ';') {
			return false;
		}
	}
	return true;
}

// A key as the text form writes it: bare where that reads back, otherwise
// quoted with its quotes and backslashes escaped.
static String _written_key(const String &p_key) {
	if (_key_reads_bare(p_key)) {
		return p_key;
	}
	return "\"" + p_key.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

// Whether a section name reads back from its header: the header ends at the
// first "]" and its name is trimmed.
static bool _section_reads_back(const String &p_section) {
	if (p_section.empty() || p_section.find("]") != -1 || p_section != p_section.strip_edges()) {
		return false;
	}
	for (int i = 0; i < p_section.length(); i++) {
		if (p_section[i] < 32) {
			return false;
		}
	}
	return true;
}

Error ProjectSettings::_save_settings_text(const String &p_file, const Map<String, List<String>> &p_props, const Map<String, Variant> &p_custom, const String &p_custom_features) {
	// Refused before the file is touched: saved, it would not load, and the
	// game would not start.
	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			const String key = E->key() == "" ? F->get() : E->key() + "/" + F->get();
			const Map<String, Variant>::Element *C = p_custom.find(key);
			if (!VariantWriter::strings_read_back(C ? C->get() : get(key))) {
				FAIL_NOW_V_MSG(ERR_INVALID_DATA, "Setting \"" + key.left(SETTING_KEY_SHOWN).c_escape() + "\" holds a string longer than " + itos(VariantParser::MAX_STRING_LENGTH) + " characters, which loading refuses; '" + p_file + "' is not saved.");
			}
		}
	}

	Error err;
	FileAccessOwner file(FileAccess::open_replacing(p_file, &err));
	FAIL_IF_V(err, err);

	file->store_line("; Engine configuration file.");
	file->store_line("; It's best edited using the editor UI and not directly,");
	file->store_line("; since the parameters that go here are not all obvious.");
	file->store_line(";");
	file->store_line("; Format:");
	file->store_line(";   [section] ; section goes between []");
	file->store_line(";   param=value ; assign values to parameters");
	file->store_line("");

	file->store_string("config_version=" + itos(CONFIG_VERSION) + "\n");
	if (p_custom_features != String()) {
		file->store_string("custom_features=\"" + p_custom_features + "\"\n");
	}
	file->store_string("\n");

	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		if (E != p_props.front()) {
			file->store_string("\n");
		}
		if (E->key() != "") {
			file->store_string("[" + E->key() + "]\n\n");
		}
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			String key = F->get();
			if (E->key() != "") {
				key = E->key() + "/" + key;
			}
			Variant value;
			const Map<String, Variant>::Element *C = p_custom.find(key);
			if (C) {
				value = C->get();
			} else {
				value = get(key);
			}

			String vstr;
			VariantWriter::write_to_string(value, vstr);
			file->store_string(_written_key(F->get()) + "=" + vstr + "\n");
		}
	}

	return _close_written(file);
}

Error ProjectSettings::save_custom(const String &p_path, const Map<String, Variant> &p_custom, const Vector<String> &p_custom_features, bool p_merge_with_current) {
	FAIL_IF_V(p_path == "", ERR_INVALID_PARAMETER);

	Set<_VCSort> vclist;

	if (p_merge_with_current) {
		for (const StringName *k = props.next(nullptr); k; k = props.next(k)) {
			const VariantContainer &v = props[*k];
			if (p_custom.has(*k)) {
				continue; // Written from the custom values below.
			}
			if (v.value == v.initial_value) {
				continue; // A built-in setting still at its default.
			}

			_VCSort vc;
			vc.name = *k;
			vc.order = v.order;
			vc.type = v.value.get_type();
			vc.flags = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORAGE;
			vclist.insert(vc);
		}
	}

	for (const Map<String, Variant>::Element *E = p_custom.front(); E; E = E->next()) {
		// Keys not stored go after every stored one.
		const VariantContainer *v = props.getptr(E->key());
		_VCSort vc;
		vc.name = E->key();
		vc.order = v ? v->order : 0xFFFFFFF;
		vc.type = E->get().get_type();
		vc.flags = PROPERTY_USAGE_STORAGE;
		vclist.insert(vc);
	}

	Map<String, List<String>> props_by_section;
	for (const Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		String category = E->get().name;
		String name = E->get().name;

		// A key whose section would not read back from a header, or whose
		// rest is empty, is kept whole among the keys without a section.
		const int div = category.find("/");
		if (div > 0 && div + 1 < name.length() && _section_reads_back(category.substr(0, div))) {
			category = category.substr(0, div);
			name = name.substr(div + 1, name.length());
		} else {
			category = "";
		}
		props_by_section[category].push_back(name);
	}

	String custom_features;
	for (int i = 0; i < p_custom_features.size(); i++) {
		if (i > 0) {
			custom_features += ",";
		}
		custom_features += p_custom_features[i].strip_edges().replace("\"", "");
	}

	if (p_path.ends_with(".tandu")) {
		return _save_settings_text(p_path, props_by_section, p_custom, custom_features);
	} else if (p_path.ends_with(".binary")) {
		return _save_settings_binary(p_path, props_by_section, p_custom, custom_features);
	}
	FAIL_NOW_V(ERR_FILE_UNRECOGNIZED);
}
