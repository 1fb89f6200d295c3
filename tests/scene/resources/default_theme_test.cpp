// The default theme: every item against the table in
// tests/data/default_theme_items.txt at scales 1 and 2, shared objects and
// shared textures, the fallbacks, scales other than 1 and 2, clearing and
// building again, and the built-in pictures and font pages themselves.

#include "scene/resources/default_theme/default_theme.h"

#include "core/image.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/default_theme/default_font.h"
#include "scene/resources/default_theme/default_theme_images.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include "default_theme_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// One row of tests/data/default_theme_items.txt.
struct DefaultThemeRow {
	// The columns are kept as text in the table's order, because default_theme_rows() fills the
	// struct by position. The kind decides how expect_rows() reads value, scaling and shared.
	std::string type, item, kind, value, scaling, shared;
};

// An empty field between two separators is kept, but nothing is added after a trailing one: "a||b"
// gives three fields, "a|b|" gives two and an empty text gives none. So a table row whose last
// column is blank comes out as five fields and counts as malformed.
std::vector<std::string> split_fields(const std::string &p_text, char p_sep) {
	std::vector<std::string> out;
	std::string field;
	std::istringstream in(p_text);
	while (std::getline(in, field, p_sep)) {
		out.push_back(field);
	}
	return out;
}

// The table is read at the first call and kept for the whole process, so every caller gets the
// same rows. A file that cannot be opened leaves the list empty without a failure here; the row
// count at the start of EveryItemMatchesTheTableAtBothScales shows it.
const std::vector<DefaultThemeRow> &default_theme_rows() {
	static const std::vector<DefaultThemeRow> rows = [] {
		std::vector<DefaultThemeRow> result;
		std::ifstream in(data_path("default_theme_items.txt"));
		std::string line;
		while (std::getline(in, line)) {
			if (line.empty() || line[0] == '#') {
				continue;
			}
			const std::vector<std::string> f = split_fields(line, '|');
			// Six fields are needed before f[0] to f[5] are read. ADD_FAILURE() records the
			// failure and goes on; FAIL() or ASSERT_* would return without a value, which this
			// lambda cannot do. The failure counts against whichever test asked for the rows
			// first.
			if (f.size() != 6) {
				ADD_FAILURE() << "malformed row: " << line;
				continue;
			}
			result.push_back({ f[0], f[1], f[2], f[3], f[4], f[5] });
		}
		return result;
	}();
	return rows;
}

// The pictures' sizes as listed in tests/data/default_theme_images.txt.
const std::map<std::string, Size2> &listed_picture_sizes() {
	// Read once, like the rows. The fields are split at white space, and anything after the height
	// is ignored.
	static const std::map<std::string, Size2> sizes = [] {
		std::map<std::string, Size2> result;
		std::ifstream in(data_path("default_theme_images.txt"));
		std::string line;
		while (std::getline(in, line)) {
			if (line.empty() || line[0] == '#') {
				continue;
			}
			std::istringstream fields(line);
			std::string name;
			int w = 0, h = 0;
			fields >> name >> w >> h;
			// A name listed twice keeps its last size and makes the map one smaller than the list,
			// which the count in PicturesHaveTheirListedSizesInVariedEncodings then shows.
			result[name] = Size2(w, h);
		}
		return result;
	}();
	return sizes;
}

// Returns a pointer into the built-in table, which the caller does not own, or null for an unknown
// name, so that the caller can say which picture is missing.
const EmbeddedPNG *picture_named(const std::string &p_name) {
	for (const EmbeddedPNGEntry &e : default_theme_images) {
		if (p_name == e.name) {
			return e.png;
		}
	}
	return nullptr;
}

// Decodes afresh at each call through the PNG decoder that the fixture's png member puts in place,
// so it is for use inside these tests, not before them.
Ref<Image> decode_picture(const EmbeddedPNG &p_png) {
	Ref<Image> img = memnew(Image(p_png.bytes, int(p_png.size)));
	return img;
}

// Reads "4,-1,0.5" as 4, -1 and 0.5. Text that is no number becomes 0 without a report, and the
// result is as long as the list, so callers that index four sides or four colour channels rely on
// the table giving four numbers.
std::vector<float> numbers(const std::string &p_text) {
	std::vector<float> out;
	for (const std::string &f : split_fields(p_text, ',')) {
		out.push_back(std::strtof(f.c_str(), nullptr));
	}
	return out;
}

// "key:value" parts of a style box value.
std::map<std::string, std::string> box_parts(const std::string &p_value) {
	// For example "tex:a;center:1" gives tex = "a" and center = "1". Only the first colon of a
	// part divides it. A part with no colon, such as "empty", becomes a key with an empty value,
	// so callers test for it with count().
	std::map<std::string, std::string> parts;
	for (const std::string &p : split_fields(p_value, ';')) {
		const size_t colon = p.find(':');
		parts[p.substr(0, colon)] = colon == std::string::npos ? "" : p.substr(colon + 1);
	}
	return parts;
}

bool same_bytes(const PoolVector<uint8_t> &p_a, const PoolVector<uint8_t> &p_b) {
	// Equal sizes come first, so that memcmp() stays inside both buffers. Two empty buffers count
	// as equal without their pointers being passed on.
	if (p_a.size() != p_b.size()) {
		return false;
	}
	PoolVector<uint8_t>::Read a = p_a.read();
	PoolVector<uint8_t>::Read b = p_b.read();
	return p_a.size() == 0 || memcmp(a.ptr(), b.ptr(), p_a.size()) == 0;
}

std::string where(const DefaultThemeRow &p_row, float p_scale) {
	return p_row.type + " " + p_row.item + " (" + p_row.kind + ") at scale " + std::to_string(p_scale);
}

// The checks driven by the table. The helpers use ASSERT_*, which leaves only the helper itself:
// the failure is recorded, but the calling test goes on with its next line.
class DefaultThemeTest : public DefaultThemeFixture {
protected:

	// The texture's pixels must be the picture's, decoded, at scale 1.
	void expect_texture_of(const Ref<Texture> &p_texture, const std::string &p_picture, float p_scale, const std::string &p_where) {
		// These four checks guard what follows: the texture and the picture are dereferenced, and
		// at() would throw for a name that is not listed.
		ASSERT_TRUE(p_texture.is_valid()) << p_where;
		const EmbeddedPNG *png = picture_named(p_picture);
		ASSERT_NE(png, nullptr) << p_where << ": no picture " << p_picture;
		ASSERT_TRUE(listed_picture_sizes().count(p_picture)) << p_picture;
		const Size2 listed = listed_picture_sizes().at(p_picture);
		EXPECT_EQ(p_texture->get_width(), int(listed.x * p_scale)) << p_where;
		EXPECT_EQ(p_texture->get_height(), int(listed.y * p_scale)) << p_where;
		Ref<ImageTexture> it = p_texture;
		ASSERT_TRUE(it.is_valid()) << p_where;
		// Compared as a whole value, so an additional flag fails just as a missing filter flag
		// does.
		EXPECT_EQ(it->get_flags(), uint32_t(Texture::FLAG_FILTER)) << p_where;
		Ref<Image> data = it->get_data();
		ASSERT_TRUE(data.is_valid()) << p_where;
		// Only the unscaled picture keeps its bytes and its own format, so only there can the
		// pixels be compared. A resized one is expected as RGBA8 whatever it was decoded to, and
		// its contents are not compared.
		if (p_scale == 1.0f) {
			Ref<Image> decoded = decode_picture(*png);
			EXPECT_EQ(data->get_format(), decoded->get_format()) << p_where;
			EXPECT_TRUE(same_bytes(data->get_data(), decoded->get_data())) << p_where << ": not the pixels of " << p_picture;
		} else {
			EXPECT_EQ(data->get_format(), Image::FORMAT_RGBA8) << p_where;
		}
	}

	// Checks every row against r_theme built at p_scale with p_font as its
	// default and large font.
	void expect_rows(const Ref<Theme> &p_theme, float p_scale, const Ref<Font> &p_font) {
		// Bookkeeping for the shared column: shared_objects gathers the distinct objects found
		// under each group name, and owner_of remembers which item holds an object of its own.
		// Bare pointers will do as keys, since the theme keeps the objects alive throughout.
		std::map<std::string, std::set<const Object *>> shared_objects;
		std::map<const Object *, std::string> owner_of;
		for (const DefaultThemeRow &row : default_theme_rows()) {
			const std::string at = where(row, p_scale);
			const StringName item = row.item.c_str();
			const StringName type = row.type.c_str();
			const Object *object = nullptr;
			if (row.kind == "stylebox") {
				ASSERT_TRUE(p_theme->has_stylebox(item, type)) << at;
				Ref<StyleBox> box = p_theme->get_stylebox(item, type);
				object = box.ptr();
				// Leaving here also skips the bookkeeping at the end of the loop, so a row with
				// the value "same" needs "same:" and an item name in its shared column to be
				// compared with anything.
				if (row.value == "same") {
					continue; // checked with its shared object below
				}
				const std::map<std::string, std::string> parts = box_parts(row.value);
				if (parts.count("empty")) {
					ASSERT_TRUE(Object::cast_to<StyleBoxEmpty>(box.ptr())) << at;
					for (int m = 0; m < 4; m++) {
						// For an empty box "unset" is a plain -1 at either scale, while given
						// margins are scaled: 4 becomes 8 at scale 2.
						const float want = parts.at("content") == "unset" ? -1 : numbers(parts.at("content"))[m] * p_scale;
						EXPECT_EQ(box->get_default_margin(Margin(m)), want) << at << " content " << m;
					}
				} else {
					Ref<StyleBoxTexture> tex = box;
					ASSERT_TRUE(tex.is_valid()) << at;
					const std::vector<float> margins = numbers(parts.at("margins"));
					const std::vector<float> content = numbers(parts.at("content"));
					const std::vector<float> expand = numbers(parts.at("expand"));
					for (int m = 0; m < 4; m++) {
						EXPECT_EQ(tex->get_margin_size(Margin(m)), margins[m] * p_scale) << at << " margin " << m;
						// Here an unset margin is written as -1 in the table and is scaled like
						// the rest, so -2 is expected at scale 2. Any negative value still means
						// unset.
						EXPECT_EQ(tex->get_default_margin(Margin(m)), content[m] * p_scale) << at << " content " << m;
						EXPECT_EQ(tex->get_expand_margin_size(Margin(m)), expand[m] * p_scale) << at << " expand " << m;
						if (content[m] < 0) {
							// Not set: the box's own margin serves.
							EXPECT_EQ(tex->get_margin(Margin(m)), margins[m] * p_scale) << at << " unset content " << m;
						}
					}
					EXPECT_EQ(tex->is_draw_center_enabled(), parts.at("center") == "1") << at;
					expect_texture_of(tex->get_texture(), parts.at("tex"), p_scale, at);
				}
			} else if (row.kind == "icon") {
				ASSERT_TRUE(p_theme->has_icon(item, type)) << at;
				Ref<Texture> icon = p_theme->get_icon(item, type);
				object = icon.ptr();
				if (row.value == "empty_icon") {
					ASSERT_TRUE(Object::cast_to<ImageTexture>(icon.ptr())) << at;
					EXPECT_EQ(icon->get_width(), 0) << at;
					EXPECT_EQ(icon->get_height(), 0) << at;
				} else {
					expect_texture_of(icon, row.value, p_scale, at);
				}
			} else if (row.kind == "font") {
				ASSERT_TRUE(p_theme->has_font(item, type)) << at;
				// Default and large font are the same object here.
				EXPECT_EQ(p_theme->get_font(item, type), p_font) << at;
				// Fonts are meant to be one object under many items, so they stay out of the
				// sharing check. Colours and constants leave early as well: they are plain values
				// with no identity to compare.
				continue;
			} else if (row.kind == "color") {
				ASSERT_TRUE(p_theme->has_color(item, type)) << at;
				Color want;
				// rfind() with position 0 looks only at the start, so this asks whether the value
				// begins with "html:", whose five characters substr(5) drops. Any other value must
				// be four numbers, the last being alpha.
				if (row.value.rfind("html:", 0) == 0) {
					want = Color::html(row.value.substr(5).c_str());
				} else {
					const std::vector<float> c = numbers(row.value);
					want = Color(c[0], c[1], c[2], c[3]);
				}
				EXPECT_EQ(p_theme->get_color(item, type), want) << at;
				continue;
			} else if (row.kind == "constant") {
				ASSERT_TRUE(p_theme->has_constant(item, type)) << at;
				const int n = std::atoi(row.value.c_str());
				// Only constants marked "xs" follow the scale, cut to a whole number: 4 becomes 8
				// at scale 2, and stays 4 under any other mark.
				EXPECT_EQ(p_theme->get_constant(item, type), row.scaling == "xs" ? int(n * p_scale) : n) << at;
				continue;
			} else {
				FAIL() << "unknown kind in " << at;
			}
			// Style boxes and icons: shared where the table says, else
			// objects of their own.
			if (row.shared == "-") {
				// A second item holding the same object finds the first one here. The message,
				// with its operator[], is evaluated only on failure, so a passing check adds no
				// empty entry to owner_of.
				EXPECT_FALSE(owner_of.count(object)) << at << " is the object of " << owner_of[object];
				owner_of[object] = at;
			} else if (row.shared.rfind("same:", 0) != 0) {
				shared_objects[row.shared].insert(object);
			}
		}
		// This waits until all rows are read, because an item with an object of its own may stand
		// in the table after the group that wrongly holds the same object.
		for (const auto &entry : shared_objects) {
			EXPECT_EQ(entry.second.size(), 1u) << entry.first << " is not one object";
			EXPECT_FALSE(owner_of.count(*entry.second.begin())) << entry.first << " is also under " << owner_of[*entry.second.begin()];
		}
		// The name after "same:" is another item of the same type. Both sides are fetched as style
		// boxes, so only style box rows can use this form.
		for (const DefaultThemeRow &row : default_theme_rows()) {
			if (row.shared.rfind("same:", 0) == 0) {
				EXPECT_EQ(p_theme->get_stylebox(row.item.c_str(), row.type.c_str()), p_theme->get_stylebox(row.shared.substr(5).c_str(), row.type.c_str())) << where(row, p_scale);
			}
		}
	}

	// Items per kind in the theme, and the types that hold any.
	static void count_items(const Ref<Theme> &p_theme, int *r_items, int *r_types) {
		List<StringName> types;
		p_theme->get_type_list(&types);
		*r_items = 0;
		*r_types = types.size();
		for (const List<StringName>::Element *e = types.front(); e; e = e->next()) {
			const StringName &type = e->get();
			// One list takes the names of all five kinds, so its size is the type's total. A name
			// used for both an icon and a style box counts twice, as it has a row for each in the
			// table.
			List<StringName> names;
			p_theme->get_stylebox_list(type, &names);
			p_theme->get_icon_list(type, &names);
			p_theme->get_font_list(type, &names);
			p_theme->get_color_list(type, &names);
			p_theme->get_constant_list(type, &names);
			*r_items += names.size();
		}
	}
};

TEST_F(DefaultThemeTest, EveryItemMatchesTheTableAtBothScales) {
	// Without this, a missing or shortened table would let expect_rows() pass after checking few
	// items or none.
	ASSERT_EQ(default_theme_rows().size(), 411u);
	for (bool hidpi : { false, true }) {
		SCOPED_TRACE(hidpi ? "hidpi" : "lodpi");
		EXPECT_NO_REPORT(make_default_theme(hidpi, Ref<Font>()));
		Ref<Theme> theme = Theme::get_default();
		ASSERT_TRUE(theme.is_valid());
		int items = 0, types = 0;
		count_items(theme, &items, &types);
		// expect_rows() looks up only what the table names, so an item added to the theme but not
		// to the table would go unnoticed there; the totals catch it.
		EXPECT_EQ(items, 411) << "items beyond the table";
		EXPECT_EQ(types, 45);
		expect_rows(theme, hidpi ? 2.0f : 1.0f, Theme::get_process_default_font());
	}
}

TEST_F(DefaultThemeTest, BoxesOfOnePictureShareATextureAndIconsHaveTheirOwn) {
	make_default_theme(false, Ref<Font>());
	Ref<Theme> theme = Theme::get_default();
	std::map<std::string, std::set<const Texture *>> box_textures;
	std::map<std::string, int> boxes_per_picture;
	std::set<const Texture *> icon_textures;
	int icon_rows = 0;
	for (const DefaultThemeRow &row : default_theme_rows()) {
		// Only boxes that are objects of their own count here. Items sharing one box would share
		// its texture in any case and prove nothing.
		if (row.kind == "stylebox" && row.value.rfind("tex:", 0) == 0 && row.shared == "-") {
			Ref<StyleBoxTexture> box = theme->get_stylebox(row.item.c_str(), row.type.c_str());
			const std::string picture = box_parts(row.value).at("tex");
			box_textures[picture].insert(box->get_texture().ptr());
			boxes_per_picture[picture]++;
		} else if (row.kind == "icon" && row.value != "empty_icon") {
			// A texture used by two icons enters the set once while icon_rows grows by two, so the
			// sizes compared below differ as soon as anything is shared.
			icon_textures.insert(theme->get_icon(row.item.c_str(), row.type.c_str()).ptr());
			icon_rows++;
		}
	}
	for (const auto &entry : box_textures) {
		EXPECT_EQ(entry.second.size(), 1u) << entry.first;
	}
	// tree_bg_png backs five boxes through one texture.
	EXPECT_EQ(boxes_per_picture["tree_bg_png"], 5);
	EXPECT_EQ(icon_textures.size(), size_t(icon_rows)) << "icons share a texture";
	for (const auto &entry : box_textures) {
		EXPECT_FALSE(icon_textures.count(*entry.second.begin())) << entry.first << " box texture is also an icon";
	}
	// The three checked_png icons are three textures.
	std::set<const Texture *> checked = {
		theme->get_icon("checked", "CheckBox").ptr(), theme->get_icon("checked", "Tree").ptr(), theme->get_icon("checked", "PopupMenu").ptr()
	};
	EXPECT_EQ(checked.size(), 3u);
}

TEST_F(DefaultThemeTest, FontsAndFallbacksFollowTheFlagAndTheGivenFont) {
	struct Case {
		bool hidpi;
		bool custom_font;
		float scale;
		float height, ascent;
	};
	// Height and ascent are read only for the built-in fonts, so the rows with a given font hold
	// 0. The larger font is a font of its own, not the small one doubled: its height is 25, not
	// 28.
	const Case cases[] = {
		{ false, false, 1, 14, 11 },
		{ true, false, 2, 25, 19 },
		// A given font serves at either scale; the scale still follows the flag.
		{ true, true, 2, 0, 0 },
		{ false, true, 1, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.hidpi ? "hidpi" : "lodpi") + (c.custom_font ? " custom font" : ""));
		// Stays null unless the case gives a font, and a null font makes the build use the
		// built-in one for the flag.
		Ref<BitmapFont> custom;
		if (c.custom_font) {
			custom.instance();
		}
		make_default_theme(c.hidpi, custom);
		Ref<Theme> theme = Theme::get_default();
		Ref<Font> font = Theme::get_process_default_font();
		ASSERT_TRUE(font.is_valid());
		if (c.custom_font) {
			EXPECT_EQ(font, Ref<Font>(custom));
		} else {
			EXPECT_EQ(font->get_height(), c.height);
			EXPECT_EQ(font->get_ascent(), c.ascent);
			Ref<BitmapFont> bitmap = font;
			ASSERT_TRUE(bitmap.is_valid());
			EXPECT_EQ(bitmap->get_texture_count(), 1);
			EXPECT_EQ(bitmap->get_char_keys().size(), DEFAULT_FONT_GLYPH_COUNT);
			EXPECT_EQ(bitmap->get_kerning_pair_keys().size(), 0);
		}
		// The large font is the default font, the same object.
		EXPECT_EQ(theme->get_font("large", "Fonts"), font);
		EXPECT_EQ(theme->get_font("title_font", "WindowDialog"), font);
		EXPECT_EQ(theme->get_constant("hseparation", "Button"), int(2 * c.scale));
		EXPECT_EQ(theme->get_constant("sv_width", "ColorPicker"), int(256 * c.scale));

		// Fallbacks: separate objects, both from the error picture.
		Ref<Texture> icon = Theme::get_default_icon();
		Ref<StyleBoxTexture> style = Theme::get_default_style();
		ASSERT_TRUE(icon.is_valid());
		ASSERT_TRUE(style.is_valid());
		expect_texture_of(icon, "error_icon_png", c.scale, "default icon");
		expect_texture_of(style->get_texture(), "error_icon_png", c.scale, "default style");
		EXPECT_NE(style->get_texture(), icon);
		for (int m = 0; m < 4; m++) {
			EXPECT_EQ(style->get_margin_size(Margin(m)), 2 * c.scale);
			// Only the sign matters: a negative margin means unset, whatever the scale has made of
			// it.
			EXPECT_LT(style->get_default_margin(Margin(m)), 0) << "content margins are not set";
		}
	}
}

// Calls fill_default_theme() on a theme of its own, since make_default_theme() takes a flag that
// stands for scale 1 or 2 only.
TEST_F(DefaultThemeTest, OtherScalesResizeEveryPictureTruncated) {
	struct Case {
		float scale;
		const char *type, *item;
		bool icon;
		int width, height;
	};
	// Each size is the picture's own times the scale with the fraction dropped. The hue strip is 1
	// x 256, so 1.75 gives a width of 1.75, cut to 1, and a height of 448.
	const Case cases[] = {
		// 16 x 16: hq2x to 32 x 32, then bilinear to 24 x 24.
		{ 1.5f, "CheckBox", "checked", true, 24, 24 },
		{ 1.5f, "Panel", "panelf", false, 24, 24 },
		// Below 1: bilinear only.
		{ 0.5f, "CheckBox", "checked", true, 8, 8 },
		{ 0.5f, "Panel", "panel", false, 4, 4 },
		// 10 x 10 at 1.75 is 17.5, truncated to 17.
		{ 1.75f, "Tree", "bg", false, 17, 17 },
		{ 1.75f, "LineEdit", "normal", false, 17, 17 },
		{ 1.75f, "ColorPicker", "color_hue", true, 1, 448 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.type) + " " + c.item + " at " + std::to_string(c.scale));
		Ref<Theme> theme = memnew(Theme);
		Ref<BitmapFont> font = memnew(BitmapFont);
		Ref<Texture> icon;
		Ref<StyleBox> style;
		{
			ReportCapture capture;
			fill_default_theme(theme, font, font, icon, style, c.scale);
			// The one-pixel-wide hue strip has no width left at half scale:
			// the resize refuses it and says so, the build goes on.
			std::vector<std::string> expected;
			// The whole theme is built in each case, so the strip is refused in both cases at 0.5,
			// whichever item they look at: 1 * 0.5 is cut to 0. The full list of messages is
			// compared, so any other report fails too.
			if (c.scale == 0.5f) {
				expected.push_back("Condition ' p_width <= 0 ' is true.");
			}
			EXPECT_EQ(capture.messages(), expected);
		}
		Ref<Texture> texture;
		if (c.icon) {
			texture = theme->get_icon(c.item, c.type);
		} else {
			Ref<StyleBoxTexture> box = theme->get_stylebox(c.item, c.type);
			ASSERT_TRUE(box.is_valid());
			texture = box->get_texture();
		}
		ASSERT_TRUE(texture.is_valid());
		EXPECT_EQ(texture->get_width(), c.width);
		EXPECT_EQ(texture->get_height(), c.height);
		Ref<ImageTexture> it = texture;
		EXPECT_EQ(it->get_format(), Image::FORMAT_RGBA8);
		// Constants truncate too; an unset content margin stays negative.
		EXPECT_EQ(theme->get_constant("hseparation", "Button"), int(2 * c.scale));
		// The tree's background leaves its content margin unset, so get_margin() falls back to the
		// texture margin. At 0.5 the stored value is -0.5, still negative, and the margin in use
		// is 4 * 0.5 = 2.
		Ref<StyleBox> tree_bg = theme->get_stylebox("bg", "Tree");
		EXPECT_EQ(tree_bg->get_default_margin(MARGIN_LEFT), -c.scale);
		EXPECT_EQ(tree_bg->get_margin(MARGIN_LEFT), 4 * c.scale);
	}
}

TEST_F(DefaultThemeTest, SharedBoxesShowLaterChangesUnderEveryItem) {
	make_default_theme(false, Ref<Font>());
	Ref<Theme> theme = Theme::get_default();
	// The focus box got its content margins when the check boxes were set,
	// after LinkButton's item: it shows them there too.
	EXPECT_EQ(theme->get_stylebox("focus", "LinkButton")->get_default_margin(MARGIN_TOP), 4);
	// Set through one item and read back through the four others: they can show 9 only if they
	// hold the same box.
	theme->get_stylebox("hover", "CheckBox")->set_default_margin(MARGIN_LEFT, 9);
	for (const char *state : { "normal", "pressed", "disabled", "hover_pressed" }) {
		EXPECT_EQ(theme->get_stylebox(state, "CheckBox")->get_default_margin(MARGIN_LEFT), 9) << state;
	}
	// These pairs must stay separate objects, or a change to one state would appear in the other.
	EXPECT_NE(theme->get_stylebox("normal", "ToolButton"), theme->get_stylebox("disabled", "ToolButton"));
	EXPECT_NE(theme->get_stylebox("scroll", "HScrollBar"), theme->get_stylebox("scroll_focus", "HScrollBar"));
}

TEST_F(DefaultThemeTest, ClearingEmptiesTheDefaultsAndABuildMakesNewTextures) {
	make_default_theme(false, Ref<Font>());
	// Holding the first build's objects through the second keeps their addresses in use, so a
	// differing pointer really means a new object and not a matter of reused memory.
	Ref<StyleBoxTexture> first_panel = Theme::get_default()->get_stylebox("panel", "Panel");
	Ref<Texture> first_icon = Theme::get_default_icon();
	make_default_theme(false, Ref<Font>());
	Ref<StyleBoxTexture> second_panel = Theme::get_default()->get_stylebox("panel", "Panel");
	EXPECT_NE(first_panel, second_panel);
	EXPECT_NE(first_panel->get_texture(), second_panel->get_texture());
	// The textures must be new on the server as well, not new objects around an old server
	// texture.
	EXPECT_NE(first_panel->get_texture()->get_rid(), second_panel->get_texture()->get_rid());
	EXPECT_NE(first_icon, Theme::get_default_icon());

	// Clearing leaves all four process-wide defaults null; the fixture's TearDown() then puts the
	// saved ones back for later tests.
	clear_default_theme();
	EXPECT_TRUE(Theme::get_default().is_null());
	EXPECT_TRUE(Theme::get_default_icon().is_null());
	EXPECT_TRUE(Theme::get_default_style().is_null());
	EXPECT_TRUE(Theme::get_process_default_font().is_null());
}

TEST_F(DefaultThemeTest, PicturesHaveTheirListedSizesInVariedEncodings) {
	// Equal counts, together with each built-in name being found in the list below, also rule out
	// a listed picture that is not built in.
	ASSERT_EQ(listed_picture_sizes().size(), size_t(DEFAULT_THEME_IMAGE_COUNT));
	std::set<Image::Format> formats;
	for (const EmbeddedPNGEntry &e : default_theme_images) {
		ASSERT_TRUE(listed_picture_sizes().count(e.name)) << e.name << " is not listed";
		Ref<Image> img = decode_picture(*e.png);
		ASSERT_FALSE(img->empty()) << e.name;
		const Size2 listed = listed_picture_sizes().at(e.name);
		EXPECT_EQ(img->get_width(), int(listed.x)) << e.name;
		EXPECT_EQ(img->get_height(), int(listed.y)) << e.name;
		formats.insert(img->get_format());
	}
	// At least one picture must decode to each of these four formats, so the build at scale 1
	// meets all of them.
	EXPECT_TRUE(formats.count(Image::FORMAT_L8));
	EXPECT_TRUE(formats.count(Image::FORMAT_LA8));
	EXPECT_TRUE(formats.count(Image::FORMAT_RGB8));
	EXPECT_TRUE(formats.count(Image::FORMAT_RGBA8));

	// The separators' lines: vseparator across its fourth row, hseparator
	// down its fourth column, nothing else opaque.
	const struct {
		const EmbeddedPNG &png;
		bool row;
	} lines[2] = { { vseparator_png, true }, { hseparator_png, false } };
	for (const auto &l : lines) {
		Ref<Image> img = decode_picture(l.png);
		// Gives every pixel an alpha to read, whatever format the picture was stored in. It comes
		// before lock() because conversion changes the pixel data that is then read.
		img->convert(Image::FORMAT_RGBA8);
		img->lock();
		for (int y = 0; y < 8; y++) {
			for (int x = 0; x < 8; x++) {
				// Counting starts at 0, so the fourth row or column is index 3. All 64 pixels are
				// checked, and alpha must be exactly 1 on the line and exactly 0 off it.
				const bool on_line = (l.row ? y : x) == 3;
				EXPECT_EQ(img->get_pixel(x, y).a, on_line ? 1.0f : 0.0f) << (l.row ? "vseparator " : "hseparator ") << x << "," << y;
			}
		}
		img->unlock();
	}
}

TEST_F(DefaultThemeTest, FontRecordsCoverTheirCodesInsideTheirPages) {
	const struct {
		const char *name;
		const EmbeddedPNG &page;
		// One record has eight numbers. As used below, [0] is the character code, [1] and [2] the
		// cell's left and top in the page, [3] and [4] its width and height, [5] the vertical
		// offset and [7] the advance.
		const int (*records)[8];
		const int (*kerning)[3];
		int width, height, ascent;
	} fonts[2] = {
		{ "lodpi", _lodpi_font_img_data, _lodpi_font_charrects, _lodpi_font_kerning_pairs, 128, 256, 11 },
		{ "hidpi", _hidpi_font_img_data, _hidpi_font_charrects, _hidpi_font_kerning_pairs, 256, 512, 19 },
	};
	for (const auto &f : fonts) {
		SCOPED_TRACE(f.name);
		Ref<Image> page = decode_picture(f.page);
		EXPECT_EQ(page->get_width(), f.width);
		EXPECT_EQ(page->get_height(), f.height);
		EXPECT_EQ(page->get_format(), Image::FORMAT_RGBA8);
		std::set<int> codes;
		bool sorted = true;
		for (int i = 0; i < DEFAULT_FONT_GLYPH_COUNT; i++) {
			const int *r = f.records[i];
			// insert() reports false in second when the code is already there, so a repeated code
			// is named at once.
			EXPECT_TRUE(codes.insert(r[0]).second) << "code " << r[0] << " twice";
			// The two ranges hold 95 and 96 codes and leave out the control codes, 127 to 159
			// among them.
			EXPECT_TRUE((r[0] >= 32 && r[0] <= 126) || (r[0] >= 160 && r[0] <= 255)) << r[0];
			// A cell may end exactly at the page's edge: in a page 128 wide, one starting at 120
			// may be 8 wide but not 9.
			EXPECT_TRUE(r[1] >= 0 && r[2] >= 0 && r[3] >= 0 && r[4] >= 0 && r[1] + r[3] <= f.width && r[2] + r[4] <= f.height) << "code " << r[0] << " outside its page";
			EXPECT_GT(r[7], 0) << "code " << r[0] << " advances nothing";
			// Stays true only while every code is greater than the one before. The test for i == 0
			// comes first, so no record before the first is read.
			sorted = sorted && (i == 0 || f.records[i - 1][0] < r[0]);
			// The space has an empty cell and draws nothing, yet it must still advance, as the
			// check above asks of every record.
			if (r[0] == ' ') {
				EXPECT_EQ(r[3], 0);
				EXPECT_EQ(r[4], 0);
				EXPECT_EQ(r[5], f.ascent) << "the space's vertical offset is the ascent";
			}
		}
		EXPECT_EQ(codes.size(), size_t(DEFAULT_FONT_GLYPH_COUNT));
		// Code that searches these records must not take them to be in ascending order, as a
		// binary search would.
		EXPECT_FALSE(sorted) << "records are in page order, not sorted";
		// The three numbers joined by OR give 0 only if each of them is 0, so this one check
		// covers the whole first kerning record.
		EXPECT_EQ(f.kerning[0][0] | f.kerning[0][1] | f.kerning[0][2], 0);
	}
}

} // namespace
