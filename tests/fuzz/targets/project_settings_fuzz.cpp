// The project file readers over arbitrary bytes: input that begins with the
// binary magic is read as project.binary, any other as project.tandu. What
// loads is saved in both forms and each is read again into a fresh store.
#include "fuzz_target.h"
#include "plain_objects.h"
#include "temp_input_file.h"

#include "core/project_settings.h"

namespace {

// The readers, reachable from outside the store.
class FuzzSettings : public ProjectSettings {
public:
	Error load_text(const String &p_path) { return _load_settings_text(p_path); }
	Error load_binary(const String &p_path) { return _load_settings_binary(p_path); }

	~FuzzSettings() {
		// Each stored value once: an override would hand out its value twice.
		set_disable_feature_overrides(true);
		List<PropertyInfo> list;
		get_property_list(&list);
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().usage & PROPERTY_USAGE_STORAGE) {
				tandu_fuzz::free_plain_objects(get(E->get().name));
			}
		}
	}
};

} // namespace

TANDU_FUZZ_TARGET(project_settings) {
	static tandu_fuzz::TempInputFile in_file("project.in");
	static tandu_fuzz::TempInputFile text_file("project.tandu");
	static tandu_fuzz::TempInputFile binary_file("project.binary");

	const String in_path = in_file.write(data, size);
	// Their paths, for the saves below to write over.
	const String text_path = text_file.write(nullptr, 0);
	const String binary_path = binary_file.write(nullptr, 0);
	if (in_path.empty() || text_path.empty() || binary_path.empty()) {
		return 0;
	}

	const bool binary = size >= 4 && data[0] == 'E' && data[1] == 'C' && data[2] == 'F' && data[3] == 'G';
	FuzzSettings *settings = memnew(FuzzSettings);
	Error err = binary ? settings->load_binary(in_path) : settings->load_text(in_path);
	if (err == OK) {
		Error text_saved = settings->save_custom(text_path);
		Error binary_saved = settings->save_custom(binary_path);
		memdelete(settings);

		if (text_saved == OK) {
			settings = memnew(FuzzSettings);
			settings->load_text(text_path);
			memdelete(settings);
		}
		if (binary_saved == OK) {
			settings = memnew(FuzzSettings);
			settings->load_binary(binary_path);
			memdelete(settings);
		}
	} else {
		memdelete(settings);
	}
	return 0;
}
