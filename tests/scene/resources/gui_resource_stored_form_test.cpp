// Themes and dynamic fonts saved as text resources and loaded back through
// the resource loader: items (empty ones too), the theme's default font,
// font settings, spacings and the fallbacks' stored form.

#include "scene/resources/dynamic_font.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/theme.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace {

class GuiStoredFormTest : public SceneTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatSaverText> saver;

	void SetUp() override {
		SceneTest::SetUp();
		saver.instance();
		dir.write("a.ttf", read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
		dir.write("b.otf", read_file(data_path("fonts/CFFTest.otf")));
	}

	Ref<Resource> save_and_load(const Ref<Resource> &p_resource, const char *p_name) {
		const String path = String("res://") + p_name;
		EXPECT_EQ(saver->save(path, p_resource), OK);
		Error err = FAILED;
		Ref<Resource> loaded = ResourceLoader::load(path, "", true, &err);
		EXPECT_EQ(err, OK) << read_file(dir.path() + "/" + p_name);
		return loaded;
	}
};

TEST_F(GuiStoredFormTest, DynamicFontsKeepTheirSettingsAndFallbacks) {
	Ref<DynamicFont> font = memnew(DynamicFont);
	font->set_font_data(ResourceLoader::load("res://a.ttf"));
	font->set_size(22);
	font->set_outline_size(2);
	font->set_outline_color(Color(1, 0, 0));
	font->set_spacing(DynamicFont::SPACING_CHAR, 3);
	font->add_fallback(ResourceLoader::load("res://b.otf"));
	font->add_fallback(ResourceLoader::load("res://a.ttf"));

	Ref<DynamicFont> loaded = save_and_load(font, "font.tres");
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(loaded->get_size(), 22);
	EXPECT_EQ(loaded->get_outline_size(), 2);
	EXPECT_EQ(loaded->get_outline_color(), Color(1, 0, 0));
	EXPECT_EQ(loaded->get_spacing(DynamicFont::SPACING_CHAR), 3);
	ASSERT_EQ(loaded->get_fallback_count(), 2);
	EXPECT_EQ(loaded->get_fallback(0)->get_font_path(), "res://b.otf");
	ASSERT_TRUE(loaded->get_font_data().is_valid());
	EXPECT_EQ(loaded->get_font_data()->get_font_path(), "res://a.ttf");
	EXPECT_TRUE(loaded->get_face_at_size()->is_valid());
	EXPECT_FLOAT_EQ(loaded->get_height(), font->get_height());
	EXPECT_FLOAT_EQ(loaded->get_char_size('Q', 'x').x, font->get_char_size('Q', 'x').x);
}

TEST_F(GuiStoredFormTest, ThemesKeepEveryItemEmptyOnesToo) {
	Ref<Theme> theme = memnew(Theme);
	Ref<StyleBoxFlat> panel = memnew(StyleBoxFlat);
	panel->set_bg_color(Color(0.1, 0.2, 0.3));
	theme->set_stylebox("panel", "Panel", panel);
	theme->set_color("font_color", "Label", Color(1, 0.5, 0));
	theme->set_constant("separation", "HBoxContainer", 7);
	theme->set_icon("checked", "CheckBox", Ref<Texture>());
	Ref<DynamicFont> font = memnew(DynamicFont);
	font->set_font_data(ResourceLoader::load("res://a.ttf"));
	theme->set_default_theme_font(font);
	theme->set_font("font", "Button", font);

	Ref<Theme> loaded = save_and_load(theme, "theme.tres");
	ASSERT_TRUE(loaded.is_valid());
	ASSERT_TRUE(loaded->has_stylebox("panel", "Panel"));
	EXPECT_EQ(Ref<StyleBoxFlat>(loaded->get_stylebox("panel", "Panel"))->get_bg_color(), Color(0.1, 0.2, 0.3));
	EXPECT_EQ(loaded->get_color("font_color", "Label"), Color(1, 0.5, 0));
	EXPECT_EQ(loaded->get_constant("separation", "HBoxContainer"), 7);
	EXPECT_FALSE(loaded->has_icon("checked", "CheckBox"));
	List<StringName> icons;
	loaded->get_icon_list("CheckBox", &icons);
	EXPECT_EQ(icons.size(), 1) << "the empty icon entry is stored";
	ASSERT_TRUE(loaded->get_default_theme_font().is_valid());
	EXPECT_EQ(loaded->get_font("font", "Button"), loaded->get_default_theme_font()) << "one shared font";
}

} // namespace
