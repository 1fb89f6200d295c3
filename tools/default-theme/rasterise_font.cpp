// Rasterises DejaVu Sans into the default theme's two built-in bitmap fonts:
// one glyph page each (white, coverage in alpha, 8-bit RGBA PNG) and one
// record of eight integers per glyph for the codes 32-126 and 160-255:
// code, x, y, width, height, vertical offset from the line's top, horizontal
// offset, advance. Records follow the packing order (tallest first), not the
// codes. The space is zero-sized with the ascent as its vertical offset.
// Run by tools/default-theme/generate; its output is committed.
//
// Usage: rasterise_font <DejaVuSans.ttf> <output.cpp>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct FontForm {
	const char *prefix;
	int pixel_size; // em size in pixels that fills the line height
	int height;
	int ascent;
	int page_w, page_h;
};

struct Glyph {
	int code;
	int w, h, left, top, advance;
	std::vector<uint8_t> alpha;
	int x = 0, y = 0;
};

void write_to_vector(png_structp p_png, png_bytep p_data, png_size_t p_len) {
	auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p_png));
	out->insert(out->end(), p_data, p_data + p_len);
}

void flush_nothing(png_structp) {}

std::vector<uint8_t> encode_rgba(int p_w, int p_h, const std::vector<uint8_t> &p_alpha) {
	std::vector<uint8_t> out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		fprintf(stderr, "libpng failed\n");
		exit(1);
	}
	png_set_write_fn(png, &out, write_to_vector, flush_nothing);
	png_set_compression_level(png, 9);
	png_set_IHDR(png, info, p_w, p_h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	std::vector<uint8_t> row(size_t(p_w) * 4);
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			const uint8_t a = p_alpha[size_t(y) * p_w + x];
			row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
			row[x * 4 + 3] = a;
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return out;
}

bool make_font(FT_Library p_lib, const char *p_ttf, const FontForm &p_form, FILE *p_out) {
	FT_Face face;
	if (FT_New_Face(p_lib, p_ttf, 0, &face) || FT_Set_Pixel_Sizes(face, 0, p_form.pixel_size)) {
		fprintf(stderr, "cannot open %s\n", p_ttf);
		return false;
	}
	std::vector<Glyph> glyphs;
	for (int code = 32; code <= 255; code++) {
		if (code > 126 && code < 160) {
			continue;
		}
		if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) {
			fprintf(stderr, "no glyph for %d\n", code);
			return false;
		}
		const FT_GlyphSlot g = face->glyph;
		Glyph gl;
		gl.code = code;
		gl.w = int(g->bitmap.width);
		gl.h = int(g->bitmap.rows);
		gl.left = g->bitmap_left;
		gl.top = g->bitmap_top;
		gl.advance = int((g->advance.x + 32) >> 6);
		for (int y = 0; y < gl.h; y++) {
			for (int x = 0; x < gl.w; x++) {
				gl.alpha.push_back(g->bitmap.buffer[y * g->bitmap.pitch + x]);
			}
		}
		if (gl.w == 0 || gl.h == 0) {
			gl.w = gl.h = 0;
			gl.top = 0; // zero-sized: its vertical offset is the ascent
			gl.left = 0;
		}
		glyphs.push_back(gl);
	}
	FT_Done_Face(face);

	// Shelf packing, tallest first, one pixel apart so filtering keeps
	// neighbours out.
	std::vector<Glyph *> order;
	for (Glyph &g : glyphs) {
		order.push_back(&g);
	}
	std::stable_sort(order.begin(), order.end(), [](const Glyph *a, const Glyph *b) { return a->h > b->h; });
	int x = 1, y = 1, shelf = 0;
	for (Glyph *g : order) {
		if (g->w == 0) {
			continue;
		}
		if (x + g->w + 1 > p_form.page_w) {
			x = 1;
			y += shelf + 1;
			shelf = 0;
		}
		g->x = x;
		g->y = y;
		x += g->w + 1;
		shelf = std::max(shelf, g->h);
		if (y + g->h > p_form.page_h) {
			fprintf(stderr, "%s: glyphs do not fit the page\n", p_form.prefix);
			return false;
		}
	}
	std::vector<uint8_t> page(size_t(p_form.page_w) * p_form.page_h, 0);
	for (const Glyph &g : glyphs) {
		for (int j = 0; j < g.h; j++) {
			for (int i = 0; i < g.w; i++) {
				page[size_t(g.y + j) * p_form.page_w + g.x + i] = g.alpha[size_t(j) * g.w + i];
			}
		}
	}
	const std::vector<uint8_t> png = encode_rgba(p_form.page_w, p_form.page_h, page);
	fprintf(p_out, "static const uint8_t %s_font_page[%zu] = {", p_form.prefix, png.size());
	for (size_t i = 0; i < png.size(); i++) {
		fprintf(p_out, "%s%u,", i % 24 ? "" : "\n\t", png[i]);
	}
	fprintf(p_out, "\n};\nconst EmbeddedPNG %s_font_img_data = { %s_font_page, sizeof(%s_font_page) };\n\n", p_form.prefix, p_form.prefix, p_form.prefix);
	fprintf(p_out, "const int %s_font_charrects[DEFAULT_FONT_GLYPH_COUNT][8] = {\n", p_form.prefix);
	for (const Glyph *g : order) {
		fprintf(p_out, "\t{ %d, %d, %d, %d, %d, %d, %d, %d },\n", g->code, g->x, g->y, g->w, g->h, p_form.ascent - g->top, g->left, g->advance);
	}
	fprintf(p_out, "};\n\nconst int %s_font_kerning_pairs[1][3] = { { 0, 0, 0 } };\n\n", p_form.prefix);
	return true;
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 3) {
		fprintf(stderr, "usage: rasterise_font <DejaVuSans.ttf> <output.cpp>\n");
		return 2;
	}
	FT_Library lib;
	if (FT_Init_FreeType(&lib)) {
		return 1;
	}
	FILE *out = fopen(argv[2], "w");
	if (!out) {
		perror(argv[2]);
		return 1;
	}
	fprintf(out, "// Generated by tools/default-theme/generate from DejaVu Sans (fonts-dejavu-core;\n"
				 "// licence in DEJAVU-LICENSE.txt beside this file). Do not edit.\n\n"
				 "#include \"scene/resources/default_theme/default_font.h\"\n\n");
	// Em sizes chosen so the face's ascender and descender fill the lines
	// of 14 (ascent 11) and 25 (ascent 19) pixels.
	const FontForm forms[2] = {
		{ "_lodpi", 12, 14, 11, 128, 256 },
		{ "_hidpi", 21, 25, 19, 256, 512 },
	};
	bool ok = true;
	for (const FontForm &f : forms) {
		ok = ok && make_font(lib, argv[1], f, out);
	}
	fclose(out);
	FT_Done_FreeType(lib);
	return ok ? 0 : 1;
}
