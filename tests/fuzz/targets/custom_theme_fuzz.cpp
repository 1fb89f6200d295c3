// A project's custom theme and font, as start-up installs them: the input
// becomes the files that "gui/theme/custom" and "gui/theme/custom_font"
// name (text or binary resources, by the extension the first byte picks),
// and the scene classes are registered again. Whatever the files hold,
// registration must end with a default theme and a default font installed.
//
// Input: byte 0 picks the extensions (bits 0-1 the theme's, bits 2-3 the
// font's: .tres, .res, .theme or .font); bytes 1-2, little-endian, are the
// length of the theme file, which comes first in the rest (cut to what is
// there); the font file is what follows.
#include "fuzz_target.h"
#include "resource_path_scope.h"
#include "scene_types.h"

#include "core/project_settings.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "support/recording_visual_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A project directory of this process for the two files, removed at exit.
class CustomThemeFiles {
	std::string dir;
	std::string written[2];

public:
	CustomThemeFiles() {
		const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		dir = base + "/tandu-fuzz-theme-" + std::to_string(getpid());
		mkdir(dir.c_str(), 0700);
	}
	~CustomThemeFiles() {
		clear();
		rmdir(dir.c_str());
	}

	const std::string &path() const { return dir; }

	void clear() {
		for (std::string &file : written) {
			if (!file.empty()) {
				unlink(file.c_str());
				file.clear();
			}
		}
	}

	void put(int p_slot, const std::string &p_name, const uint8_t *p_data, size_t p_size) {
		written[p_slot] = dir + "/" + p_name;
		FILE *f = fopen(written[p_slot].c_str(), "wb");
		if (f) {
			if (p_size) {
				fwrite(p_data, 1, p_size, f);
			}
			fclose(f);
		}
	}
};

const char *const custom_theme_extensions[4] = { "tres", "res", "theme", "font" };

} // namespace

TANDU_FUZZ_TARGET(custom_theme) {
	tandu_fuzz::ensure_scene_types();
	// The default theme's textures go to a server of this input's own, which
	// takes their pixels with it when it goes (a lasting one would keep
	// every build's).
	tandu_test::RecordingVisualServer *server = new tandu_test::RecordingVisualServer;
	static CustomThemeFiles files;
	files.clear();

	const uint8_t pick = size > 0 ? data[0] : 0;
	const size_t header = size < 3 ? size : 3;
	const size_t rest = size - header;
	const size_t theme_size = size < 3 ? 0 : std::min<size_t>(data[1] | size_t(data[2]) << 8, rest);
	const uint8_t *body = data + header;
	const std::string theme_name = std::string("theme.") + custom_theme_extensions[pick & 3];
	const std::string font_name = std::string("font.") + custom_theme_extensions[(pick >> 2) & 3];
	files.put(0, theme_name, body, theme_size);
	files.put(1, font_name, body + theme_size, rest - theme_size);

	// What the targets after this one find installed, put back at the end
	// (building the theme again would double the cost of an input).
	const Ref<Theme> saved_theme = Theme::get_default();
	const Ref<Texture> saved_icon = Theme::get_default_icon();
	const Ref<StyleBox> saved_style = Theme::get_default_style();
	const Ref<Font> saved_font = Theme::get_process_default_font();

	ProjectSettings *settings = ProjectSettings::get_singleton();
	{
		tandu_fuzz::ResourcePathScope scope(files.path());
		settings->set("gui/theme/custom", String::utf8(("res://" + theme_name).c_str()));
		settings->set("gui/theme/custom_font", String::utf8(("res://" + font_name).c_str()));
		unregister_scene_types();
		register_scene_types();
		if (Theme::get_default().is_null() || Theme::get_process_default_font().is_null() || Theme::get_default_style().is_null() || Theme::get_default_icon().is_null()) {
			abort();
		}
		settings->set("gui/theme/custom", "");
		settings->set("gui/theme/custom_font", "");
	}
	files.clear();
	Theme::set_default(saved_theme);
	Theme::set_default_icon(saved_icon);
	Theme::set_default_style(saved_style);
	Theme::set_default_font(saved_font);
	delete server;
	return 0;
}
