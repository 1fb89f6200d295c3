// The drawing resources of the GUI against the work done without them:
// - the first drawing of the 95 printable ASCII characters with a new
//   dynamic font (DejaVu Sans at 16, 40 and 96 px) against FreeType opening
//   the same bytes and loading and rendering the same glyphs alone (peer);
// - a rounded, shadowed, anti-aliased flat style box drawn, against a plain
//   loop writing as many vertices, colours and indices (floor);
// - a theme look-up against one probe of a hash map keyed by interned names
//   (floor).
// The rendering server is a stand-in that takes the commands and keeps
// nothing, so the resources' own work is measured.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object_db.h"
#include "core/os/file_access.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"
#include "tests/support/recording_visual_server.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <vector>

namespace {

const char *FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Takes the drawing commands and the textures' pixels and keeps nothing.
class NullServer : public tandu_test::RecordingVisualServer {
public:
	int vertices = 0;
	int indices = 0;

	RID texture_create() override { return RecordingVisualServer::texture_create(); }
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {}
	void texture_set_flags(RID p_texture, uint32_t p_flags) override {}
	void texture_set_path(RID p_texture, const String &p_path) override {}
	void free(RID p_rid) override {}
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override {}
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override {
		vertices = p_points.size();
		indices = p_indices.size();
	}
};

NullServer *bench_server() {
	static NullServer *server = [] {
		bench_ensure_core();
		return new NullServer;
	}();
	return server;
}

const std::vector<uint8_t> &font_bytes() {
	static std::vector<uint8_t> bytes = [] {
		std::ifstream in(FONT_PATH, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}();
	return bytes;
}

String ascii_text() {
	String text;
	for (int c = 32; c < 127; c++) {
		text += CharType(c);
	}
	return text;
}

template <int SIZE>
void dynamic_font_first_draw(benchmark::State &state) {
	bench_server();
	const std::vector<uint8_t> &bytes = font_bytes();
	const String text = ascii_text();
	for (auto _ : state) {
		Ref<DynamicFontData> data;
		data.instance();
		data->set_font_ptr(bytes.data(), bytes.size());
		Ref<DynamicFont> font;
		font.instance();
		font->set_size(SIZE);
		font->set_font_data(data);
		font->draw(RID(), Point2(0, 100), text);
	}
}

template <int SIZE>
void freetype_load_and_render(benchmark::State &state) {
	const std::vector<uint8_t> &bytes = font_bytes();
	for (auto _ : state) {
		FT_Library library;
		FT_Face face;
		FT_Init_FreeType(&library);
		FT_New_Memory_Face(library, bytes.data(), bytes.size(), 0, &face);
		FT_Set_Pixel_Sizes(face, 0, SIZE);
		for (int c = 32; c < 127; c++) {
			FT_Load_Char(face, c, FT_LOAD_TARGET_NORMAL);
			FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
			benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
		}
		FT_Done_Face(face);
		FT_Done_FreeType(library);
	}
}

Ref<StyleBoxFlat> rounded_box() {
	bench_server();
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(Color(0.2, 0.3, 0.4));
	box->set_border_width_all(2);
	box->set_border_color_all(Color(1, 1, 1));
	box->set_corner_radius_all(12);
	box->set_corner_detail(8);
	box->set_shadow_size(6);
	box->set_shadow_color(Color(0, 0, 0, 0.5));
	box->set_anti_aliased(true);
	return box;
}

void style_box_flat_draw(benchmark::State &state) {
	Ref<StyleBoxFlat> box = rounded_box();
	for (auto _ : state) {
		box->draw(RID(), Rect2(10, 10, 200, 80));
	}
	state.counters["vertices"] = bench_server()->vertices;
	state.counters["indices"] = bench_server()->indices;
}

// As many vertices, colours and indices as the box gives, written in a loop.
void style_box_flat_floor(benchmark::State &state) {
	Ref<StyleBoxFlat> box = rounded_box();
	box->draw(RID(), Rect2(10, 10, 200, 80));
	const int vertex_count = bench_server()->vertices;
	const int index_count = bench_server()->indices;
	for (auto _ : state) {
		Vector<Point2> points;
		Vector<Color> colors;
		Vector<int> indices;
		FAIL_IF(points.resize(vertex_count) != OK);
		FAIL_IF(colors.resize(vertex_count) != OK);
		FAIL_IF(indices.resize(index_count) != OK);
		Point2 *p = points.ptrw();
		Color *c = colors.ptrw();
		for (int i = 0; i < vertex_count; i++) {
			p[i] = Point2(i, i * 0.5f);
			c[i] = Color(1, 1, 1, (i & 1) ? 1.0f : 0.0f);
		}
		int *idx = indices.ptrw();
		for (int i = 0; i < index_count; i++) {
			idx[i] = i % vertex_count;
		}
		benchmark::DoNotOptimize(idx);
	}
}

void theme_lookup(benchmark::State &state) {
	bench_server();
	Ref<Theme> theme;
	theme.instance();
	Ref<StyleBoxFlat> box = rounded_box();
	const StringName types[] = { "Button", "Label", "Panel", "LineEdit", "Tree" };
	const StringName items[] = { "normal", "hover", "pressed", "focus", "panel" };
	for (const StringName &type : types) {
		for (const StringName &item : items) {
			theme->set_stylebox(item, type, box);
		}
	}
	const StringName type = "Panel";
	const StringName item = "panel";
	for (auto _ : state) {
		benchmark::DoNotOptimize(theme->get_stylebox(item, type).ptr());
	}
}

void hash_probe_floor(benchmark::State &state) {
	bench_server();
	HashMap<StringName, Ref<StyleBox>> map;
	Ref<StyleBoxFlat> box = rounded_box();
	const StringName names[] = { "Button/normal", "Label/hover", "Panel/panel", "LineEdit/focus", "Tree/pressed" };
	for (const StringName &name : names) {
		map[name] = box;
	}
	const StringName key = "Panel/panel";
	for (auto _ : state) {
		const Ref<StyleBox> *found = map.getptr(key);
		benchmark::DoNotOptimize(found ? Ref<StyleBox>(*found).ptr() : nullptr);
	}
}

} // namespace

TANDU_BENCH_PEER(dynamic_font_first_draw_16, dynamic_font_first_draw<16>, freetype_load_and_render<16>);
TANDU_BENCH_PEER(dynamic_font_first_draw_40, dynamic_font_first_draw<40>, freetype_load_and_render<40>);
TANDU_BENCH_PEER(dynamic_font_first_draw_96, dynamic_font_first_draw<96>, freetype_load_and_render<96>);
TANDU_BENCH_FLOOR(style_box_flat_rounded_shadowed, style_box_flat_draw, style_box_flat_floor);
TANDU_BENCH_FLOOR(theme_stylebox_lookup, theme_lookup, hash_probe_floor);
