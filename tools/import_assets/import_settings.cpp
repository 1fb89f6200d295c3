/*
 * Works out one file's import settings in two stages. ImportSettings::read first loads the
 * settings files found on the way from the game directory to the file's folder, then lays their
 * values over the built-in ones in two passes through apply_section: the general sections, then
 * those naming the file. Later assignments overwrite earlier ones, so order alone decides which
 * value wins.
 */
#include "import_settings.h"

#include "core/io/config_file.h"
#include "core/list.h"
#include "core/os/file_access.h"
#include "core/vector.h"

namespace {

struct SettingsFile {
	String shown_path; // As the user finds it: res://art/import.cfg.
	String own_name; // The file's path from the settings file's folder.
	Ref<ConfigFile> config;
};

// Applies one section's keys to r_settings.
Error apply_section(const SettingsFile &p_file, const String &p_section, ImportSettings &r_settings, String &r_why) {
	// A settings file need not hold the section asked for; its absence leaves r_settings as the
	// earlier files set it.
	if (!p_file.config->has_section(p_section)) {
		return OK;
	}
	List<String> keys;
	p_file.config->get_section_keys(p_section, &keys);
	for (List<String>::Element *E = keys.front(); E; E = E->next()) {
		const String &key = E->get();
		bool *target = nullptr;
		if (key == "filter") {
			target = &r_settings.filter;
		} else if (key == "mipmaps") {
			target = &r_settings.mipmaps;
		} else if (key == "repeat") {
			target = &r_settings.repeat;
		} else if (key == "loop") {
			target = &r_settings.loop;
		}
		const String where = p_file.shown_path + " [" + p_section + "] " + key;
		if (!target) {
			r_why = where + ": unknown setting (known: filter, mipmaps, repeat, loop)";
			return ERR_INVALID_DATA;
		}
		const Variant value = p_file.config->get_value(p_section, key);
		// The type is tested, not converted: filter=1 is refused instead of counting as true.
		if (value.get_type() != Variant::BOOL) {
			r_why = where + ": the value is not true or false";
			return ERR_INVALID_DATA;
		}
		*target = value;
	}
	return OK;
}

} // namespace

Error ImportSettings::read(const String &p_root, const String &p_relative_path, String &r_why) {
	// The settings files from the game directory down to the file's folder.
	Vector<SettingsFile> files;
	const Vector<String> parts = p_relative_path.split("/");
	String folder;
	// For art/ui/a.png the rounds look in the game directory, art and art/ui, with own_name
	// art/ui/a.png, ui/a.png and a.png; folder grows only at the end of a round, so the file's own
	// name is never searched as a folder.
	for (int i = 0; i < parts.size(); i++) {
		const String relative = folder.empty() ? String(FILE_NAME) : folder + "/" + FILE_NAME;
		const String path = p_root.plus_file(relative);
		if (FileAccess::exists(path)) {
			SettingsFile file;
			file.shown_path = "res://" + relative;
			String own;
			for (int j = i; j < parts.size(); j++) {
				own += (own.empty() ? "" : "/") + parts[j];
			}
			file.own_name = own;
			file.config.instance();
			if (file.config->load(path) != OK) {
				r_why = file.shown_path + ": the settings file cannot be read";
				return ERR_PARSE_ERROR;
			}
			files.push_back(file);
		}
		folder += (folder.empty() ? "" : "/") + parts[i];
	}

	// A local copy takes the values, so an error leaves this object unchanged.
	ImportSettings settings;
	for (int i = 0; i < files.size(); i++) {
		const Error err = apply_section(files[i], DEFAULTS_SECTION, settings, r_why);
		if (err != OK) {
			return err;
		}
	}
	for (int i = 0; i < files.size(); i++) {
		const Error err = apply_section(files[i], files[i].own_name, settings, r_why);
		if (err != OK) {
			return err;
		}
	}
	*this = settings;
	return OK;
}

String ImportSettings::describe() const {
	return String("filter=") + (filter ? "true" : "false") + " mipmaps=" + (mipmaps ? "true" : "false") + " repeat=" + (repeat ? "true" : "false") + " loop=" + (loop ? "true" : "false");
}
