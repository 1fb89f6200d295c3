// Draws the default theme's built-in pictures and writes each as a PNG byte
// array into a C++ source. Run by tools/default-theme/generate; its output is
// committed, so building the engine needs neither this program nor libpng's
// writer. Every picture is drawn here from simple shapes (boxes, bevels,
// arrows, marks); nothing is copied from elsewhere.
//
// Usage: draw_images <output.cpp>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct RGBA {
	float r = 0, g = 0, b = 0, a = 0;
};

RGBA grey(int p_v, float p_a = 1) {
	return RGBA{ p_v / 255.0f, p_v / 255.0f, p_v / 255.0f, p_a };
}

RGBA rgb(int p_r, int p_g, int p_b, float p_a = 1) {
	return RGBA{ p_r / 255.0f, p_g / 255.0f, p_b / 255.0f, p_a };
}

// A picture with "over" blending and 4x4 supersampled shapes.
struct Canvas {
	int w, h;
	std::vector<RGBA> px;

	Canvas(int p_w, int p_h) :
			w(p_w), h(p_h), px(size_t(p_w) * p_h) {}

	void blend(int x, int y, const RGBA &c, float cover = 1) {
		if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0) {
			return;
		}
		RGBA &d = px[size_t(y) * w + x];
		const float sa = c.a * std::min(cover, 1.0f);
		const float oa = sa + d.a * (1 - sa);
		if (oa <= 0) {
			d = RGBA();
			return;
		}
		d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
		d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
		d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
		d.a = oa;
	}

	void rect(int x, int y, int rw, int rh, const RGBA &c) {
		for (int j = y; j < y + rh; j++) {
			for (int i = x; i < x + rw; i++) {
				blend(i, j, c);
			}
		}
	}

	// A box with a one-pixel border whose corner pixels are left out (a
	// slight rounding), filled with a vertical ramp from p_top to p_bottom.
	void box(int x, int y, int bw, int bh, const RGBA &p_border, const RGBA &p_top, const RGBA &p_bottom) {
		for (int j = y + 1; j < y + bh - 1; j++) {
			const float t = bh > 3 ? float(j - y - 1) / (bh - 3) : 0;
			const RGBA c{ p_top.r + (p_bottom.r - p_top.r) * t, p_top.g + (p_bottom.g - p_top.g) * t, p_top.b + (p_bottom.b - p_top.b) * t, p_top.a + (p_bottom.a - p_top.a) * t };
			for (int i = x + 1; i < x + bw - 1; i++) {
				blend(i, j, c);
			}
		}
		outline(x, y, bw, bh, p_border);
	}

	void outline(int x, int y, int bw, int bh, const RGBA &c) {
		for (int i = x + 1; i < x + bw - 1; i++) {
			blend(i, y, c);
			blend(i, y + bh - 1, c);
		}
		for (int j = y + 1; j < y + bh - 1; j++) {
			blend(x, j, c);
			blend(x + bw - 1, j, c);
		}
	}

	// Any shape given by an inside test, at 4x4 samples a pixel.
	void shape(const std::function<bool(float, float)> &p_inside, const RGBA &c) {
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				int n = 0;
				for (int sy = 0; sy < 4; sy++) {
					for (int sx = 0; sx < 4; sx++) {
						n += p_inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
					}
				}
				blend(x, y, c, n / 16.0f);
			}
		}
	}

	void triangle(float ax, float ay, float bx, float by, float cx, float cy, const RGBA &c) {
		shape([=](float x, float y) {
			const float d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
			const float d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
			const float d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
			const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
			const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
			return !(neg && pos);
		},
				c);
	}

	void disc(float cx, float cy, float r, const RGBA &c) {
		shape([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c);
	}

	void ring(float cx, float cy, float r, float thickness, const RGBA &c) {
		shape([=](float x, float y) {
			const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
			return d <= r && d >= r - thickness;
		},
				c);
	}

	// A thick segment with round ends.
	void segment(float ax, float ay, float bx, float by, float thickness, const RGBA &c) {
		shape([=](float x, float y) {
			const float dx = bx - ax, dy = by - ay;
			float t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
			t = std::max(0.0f, std::min(1.0f, t));
			const float px_ = ax + t * dx - x, py_ = ay + t * dy - y;
			return px_ * px_ + py_ * py_ <= thickness * thickness / 4;
		},
				c);
	}

	void cross(float cx, float cy, float half, float thickness, const RGBA &c) {
		segment(cx - half, cy - half, cx + half, cy + half, thickness, c);
		segment(cx - half, cy + half, cx + half, cy - half, thickness, c);
	}
};

// How a picture is stored: the encodings vary on purpose, so the decoder's
// every path serves the theme.
enum Encoding {
	ENC_PALETTE, // smallest bit depth (1, 2, 4 or 8) that holds the colours
	ENC_GREY,
	ENC_GREY_ALPHA,
	ENC_RGB,
	ENC_RGBA,
};

uint8_t to_byte(float v) {
	return uint8_t(std::lround(std::max(0.0f, std::min(1.0f, v)) * 255));
}

void write_to_vector(png_structp p_png, png_bytep p_data, png_size_t p_len) {
	auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p_png));
	out->insert(out->end(), p_data, p_data + p_len);
}

void flush_nothing(png_structp) {}

std::vector<uint8_t> encode(const Canvas &c, Encoding p_enc) {
	std::vector<std::vector<uint8_t>> rows(c.h);
	std::vector<uint32_t> palette; // RGBA packed
	int depth = 8;
	int type = PNG_COLOR_TYPE_RGBA;
	auto pixel = [&](int x, int y) {
		const RGBA &p = c.px[size_t(y) * c.w + x];
		const uint8_t a = to_byte(p.a);
		// Fully transparent pixels store black, which keeps palettes small.
		if (a == 0) {
			return 0u;
		}
		return uint32_t(to_byte(p.r)) << 24 | uint32_t(to_byte(p.g)) << 16 | uint32_t(to_byte(p.b)) << 8 | a;
	};
	if (p_enc == ENC_PALETTE) {
		std::map<uint32_t, int> index;
		for (int y = 0; y < c.h; y++) {
			for (int x = 0; x < c.w; x++) {
				const uint32_t v = pixel(x, y);
				if (!index.count(v)) {
					index[v] = int(palette.size());
					palette.push_back(v);
				}
			}
		}
		if (palette.size() > 256) {
			fprintf(stderr, "too many colours for a palette (%zu)\n", palette.size());
			exit(1);
		}
		depth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
		type = PNG_COLOR_TYPE_PALETTE;
		for (int y = 0; y < c.h; y++) {
			rows[y].assign((size_t(c.w) * depth + 7) / 8, 0);
			for (int x = 0; x < c.w; x++) {
				const int i = index[pixel(x, y)];
				const int bit = x * depth;
				rows[y][bit / 8] |= uint8_t(i << (8 - depth - bit % 8));
			}
		}
	} else {
		const int channels = p_enc == ENC_GREY ? 1 : p_enc == ENC_GREY_ALPHA ? 2 : p_enc == ENC_RGB ? 3 : 4;
		type = p_enc == ENC_GREY ? PNG_COLOR_TYPE_GRAY : p_enc == ENC_GREY_ALPHA ? PNG_COLOR_TYPE_GRAY_ALPHA : p_enc == ENC_RGB ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
		for (int y = 0; y < c.h; y++) {
			rows[y].resize(size_t(c.w) * channels);
			for (int x = 0; x < c.w; x++) {
				const uint32_t v = pixel(x, y);
				const uint8_t r = v >> 24, g = v >> 16, b = v >> 8, a = v;
				uint8_t *o = &rows[y][size_t(x) * channels];
				switch (p_enc) {
					case ENC_GREY:
						o[0] = uint8_t((r * 299 + g * 587 + b * 114) / 1000);
						break;
					case ENC_GREY_ALPHA:
						o[0] = uint8_t((r * 299 + g * 587 + b * 114) / 1000);
						o[1] = a;
						break;
					case ENC_RGB:
						o[0] = r, o[1] = g, o[2] = b;
						break;
					default:
						o[0] = r, o[1] = g, o[2] = b, o[3] = a;
						break;
				}
			}
		}
	}

	std::vector<uint8_t> out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		fprintf(stderr, "libpng failed\n");
		exit(1);
	}
	png_set_write_fn(png, &out, write_to_vector, flush_nothing);
	png_set_compression_level(png, 9);
	png_set_IHDR(png, info, c.w, c.h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (type == PNG_COLOR_TYPE_PALETTE) {
		std::vector<png_color> colours;
		std::vector<png_byte> alphas;
		bool any_alpha = false;
		for (uint32_t v : palette) {
			colours.push_back(png_color{ png_byte(v >> 24), png_byte(v >> 16), png_byte(v >> 8) });
			alphas.push_back(png_byte(v));
			any_alpha = any_alpha || png_byte(v) != 255;
		}
		png_set_PLTE(png, info, colours.data(), int(colours.size()));
		if (any_alpha) {
			png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
		}
	}
	png_write_info(png, info);
	for (auto &row : rows) {
		png_write_row(png, row.data());
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return out;
}

// The palette of the look: dark greys, light text, a blue accent.
const RGBA BORDER = grey(24, 0.9f);
const RGBA FACE_TOP = grey(78);
const RGBA FACE_BOTTOM = grey(62);
const RGBA MARK = grey(224);
const RGBA MARK_HL = grey(255);
const RGBA ACCENT = rgb(80, 130, 200);

void button(Canvas &c, const RGBA &p_top, const RGBA &p_bottom) {
	c.box(0, 0, c.w, c.h, BORDER, p_top, p_bottom);
	// A highlight along the top edge: the bevel.
	c.rect(1, 1, c.w - 2, 1, grey(255, 0.12f));
}

void arrow(Canvas &c, char p_dir, float p_size, const RGBA &col, float p_cx = -1, float p_cy = -1) {
	const float cx = p_cx < 0 ? c.w / 2.0f : p_cx, cy = p_cy < 0 ? c.h / 2.0f : p_cy, s = p_size / 2;
	switch (p_dir) {
		case 'd':
			c.triangle(cx - s, cy - s / 2, cx + s, cy - s / 2, cx, cy + s / 2, col);
			break;
		case 'u':
			c.triangle(cx - s, cy + s / 2, cx + s, cy + s / 2, cx, cy - s / 2, col);
			break;
		case 'r':
			c.triangle(cx - s / 2, cy - s, cx - s / 2, cy + s, cx + s / 2, cy, col);
			break;
		default:
			c.triangle(cx + s / 2, cy - s, cx + s / 2, cy + s, cx - s / 2, cy, col);
			break;
	}
}

void check_box(Canvas &c, bool p_checked) {
	c.box(2, 2, 12, 12, grey(150), grey(40), grey(34));
	if (p_checked) {
		c.segment(4.5f, 8, 7, 10.5f, 2, MARK);
		c.segment(7, 10.5f, 11.5f, 5, 2, MARK);
	}
}

void radio(Canvas &c, bool p_checked) {
	c.disc(8, 8, 6, grey(38));
	c.ring(8, 8, 6, 1.2f, grey(150));
	if (p_checked) {
		c.disc(8, 8, 3, MARK);
	}
}

void slider_groove(Canvas &c, bool p_vertical) {
	if (p_vertical) {
		c.box(5, 0, 6, c.h, BORDER, grey(30), grey(30));
	} else {
		c.box(0, 5, c.w, 6, BORDER, grey(30), grey(30));
	}
}

void grabber(Canvas &c, const RGBA &p_face) {
	c.disc(8, 8, 6, p_face);
	c.ring(8, 8, 6, 1, BORDER);
}

void tab(Canvas &c, const RGBA &p_top, const RGBA &p_bottom, int p_top_row) {
	// Rounded top corners, open bottom edge.
	for (int y = p_top_row; y < c.h; y++) {
		const float t = float(y - p_top_row) / (c.h - p_top_row);
		const RGBA face{ p_top.r + (p_bottom.r - p_top.r) * t, p_top.g + (p_bottom.g - p_top.g) * t, p_top.b + (p_bottom.b - p_top.b) * t, 1 };
		for (int x = 0; x < c.w; x++) {
			const bool corner = y == p_top_row && (x == 0 || x == c.w - 1);
			if (corner) {
				continue;
			}
			const bool edge = y == p_top_row || x == 0 || x == c.w - 1;
			c.blend(x, y, edge ? BORDER : face);
		}
	}
}

void toggle(Canvas &c, bool p_on) {
	const RGBA track = p_on ? ACCENT : grey(70);
	c.shape([](float x, float y) {
		const float r = 10, cy = 16;
		const float cx = std::max(14.0f, std::min(50.0f, x));
		return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
	},
			track);
	c.disc(p_on ? 50 : 14, 16, 8, grey(220));
}

void graph_node(Canvas &c, const RGBA &p_title, const RGBA &p_body) {
	c.box(0, 0, c.w, c.h, BORDER, p_body, p_body);
	c.rect(1, 1, c.w - 2, 22, p_title);
	c.rect(1, 23, c.w - 2, 1, BORDER);
}

void folder(Canvas &c) {
	c.rect(2, 4, 5, 2, rgb(200, 170, 90));
	c.box(1, 5, 14, 9, rgb(150, 120, 50), rgb(220, 190, 110), rgb(200, 165, 80));
}

void magnifier(Canvas &c, int p_sign) {
	c.ring(6.5f, 6.5f, 5, 1.5f, MARK);
	c.segment(10, 10, 14.5f, 14.5f, 2.5f, MARK);
	if (p_sign != 0) {
		c.rect(4, 6, 5, 1, MARK);
	}
	if (p_sign > 0) {
		c.rect(6, 4, 1, 5, MARK);
	}
}

struct Picture {
	const char *name;
	int w, h;
	Encoding enc;
	std::function<void(Canvas &)> draw;
};

std::vector<Picture> pictures() {
	const RGBA sel = rgb(60, 90, 140);
	return {
		{ "arrow_down", 12, 12, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'd', 8, MARK); } },
		{ "arrow_right", 12, 12, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'r', 8, MARK); } },
		{ "button_disabled", 16, 16, ENC_PALETTE, [](Canvas &c) { button(c, grey(60, 0.6f), grey(54, 0.6f)); } },
		{ "button_focus", 16, 16, ENC_PALETTE, [](Canvas &c) { c.outline(0, 0, 16, 16, grey(200, 0.6f)); } },
		{ "button_hover", 16, 16, ENC_RGBA, [](Canvas &c) { button(c, grey(92), grey(74)); } },
		{ "button_normal", 16, 16, ENC_RGBA, [](Canvas &c) { button(c, FACE_TOP, FACE_BOTTOM); } },
		{ "button_pressed", 16, 16, ENC_RGBA, [](Canvas &c) { button(c, grey(40), grey(52)); } },
		{ "checked", 16, 16, ENC_RGBA, [](Canvas &c) { check_box(c, true); } },
		{ "close", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { c.cross(8, 8, 4, 2, grey(20)); } },
		{ "close_hl", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { c.disc(8, 8, 7, grey(255, 0.3f)); c.cross(8, 8, 4, 2, grey(0)); } },
		{ "color_picker_hue", 1, 256, ENC_RGB, [](Canvas &c) {
			 for (int y = 0; y < 256; y++) {
				 // Hue from red at the top round the circle to red again.
				 const float hh = (255 - y) / 256.0f * 6;
				 const int k = int(hh);
				 const float f = hh - k;
				 const float v[6][3] = { { 1, f, 0 }, { 1 - f, 1, 0 }, { 0, 1, f }, { 0, 1 - f, 1 }, { f, 0, 1 }, { 1, 0, 1 - f } };
				 c.blend(0, y, RGBA{ v[k % 6][0], v[k % 6][1], v[k % 6][2], 1 });
			 }
		 } },
		{ "color_picker_sample", 256, 20, ENC_GREY, [](Canvas &c) {
			 for (int x = 0; x < 256; x++) {
				 c.rect(x, 0, 1, 20, grey(x));
			 }
		 } },
		{ "dropdown", 8, 8, ENC_PALETTE, [](Canvas &c) { arrow(c, 'd', 6, MARK); } },
		{ "error_icon", 16, 16, ENC_PALETTE, [](Canvas &c) {
			 c.box(0, 0, 16, 16, rgb(120, 0, 0), rgb(220, 40, 40), rgb(220, 40, 40));
			 c.cross(8, 8, 4, 2.5f, grey(255));
		 } },
		{ "focus", 12, 12, ENC_GREY_ALPHA, [](Canvas &c) { c.outline(0, 0, 12, 12, grey(220, 0.55f)); c.outline(1, 1, 10, 10, grey(220, 0.2f)); } },
		{ "full_panel_bg", 32, 32, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 32, 32, grey(40)); c.box(0, 0, 32, 32, grey(20), grey(56), grey(48)); } },
		{ "graph_node", 16, 64, ENC_RGBA, [](Canvas &c) { graph_node(c, grey(150), grey(58)); } },
		{ "graph_node_breakpoint", 16, 64, ENC_RGBA, [](Canvas &c) { graph_node(c, rgb(200, 80, 80), grey(58)); } },
		{ "graph_node_close", 12, 12, ENC_GREY_ALPHA, [](Canvas &c) { c.cross(6, 6, 3, 1.5f, grey(20)); } },
		{ "graph_node_comment", 16, 64, ENC_RGBA, [](Canvas &c) { graph_node(c, grey(120, 0.8f), grey(50, 0.5f)); } },
		{ "graph_node_comment_focus", 16, 64, ENC_RGBA, [](Canvas &c) { graph_node(c, grey(170, 0.8f), grey(60, 0.5f)); } },
		{ "graph_node_default", 16, 16, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 16, 16, grey(30)); c.box(0, 0, 16, 16, BORDER, grey(58), grey(58)); } },
		{ "graph_node_default_focus", 16, 16, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 16, 16, grey(30)); c.box(0, 0, 16, 16, grey(200), grey(64), grey(64)); } },
		{ "graph_node_position", 16, 64, ENC_RGBA, [](Canvas &c) { graph_node(c, rgb(200, 180, 80), grey(58)); } },
		{ "graph_node_selected", 16, 64, ENC_RGBA, [](Canvas &c) { graph_node(c, rgb(140, 170, 220), grey(64)); } },
		{ "graph_port", 10, 10, ENC_GREY_ALPHA, [](Canvas &c) { c.disc(5, 5, 4.5f, grey(255)); } },
		// One pixel wide line down the fourth column: the vertical separator.
		{ "hseparator", 8, 8, ENC_PALETTE, [](Canvas &c) { c.rect(3, 0, 1, 8, grey(24)); } },
		{ "hslider_bg", 16, 16, ENC_RGBA, [](Canvas &c) { slider_groove(c, false); } },
		{ "hslider_grabber", 16, 16, ENC_RGBA, [](Canvas &c) { grabber(c, grey(200)); } },
		{ "hslider_grabber_disabled", 16, 16, ENC_RGBA, [](Canvas &c) { grabber(c, grey(110)); } },
		{ "hslider_grabber_hl", 16, 16, ENC_RGBA, [](Canvas &c) { grabber(c, grey(245)); } },
		{ "hslider_tick", 4, 16, ENC_PALETTE, [](Canvas &c) { c.rect(1, 0, 2, 16, grey(200, 0.5f)); } },
		{ "hsplit_bg", 8, 8, ENC_GREY, [](Canvas &c) { c.rect(0, 0, 8, 8, grey(44)); } },
		{ "hsplitter", 8, 64, ENC_GREY_ALPHA, [](Canvas &c) {
			 for (int y = 24; y < 40; y += 4) {
				 c.rect(3, y, 2, 2, grey(180));
			 }
		 } },
		{ "icon_add", 16, 16, ENC_PALETTE, [](Canvas &c) { c.rect(7, 2, 2, 12, MARK); c.rect(2, 7, 12, 2, MARK); } },
		{ "icon_close", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { c.cross(8, 8, 5, 2, MARK); } },
		{ "icon_color_pick", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { c.segment(3, 13, 10, 6, 2, MARK); c.disc(11.5f, 4.5f, 3, MARK); } },
		{ "icon_folder", 16, 16, ENC_RGBA, [](Canvas &c) { folder(c); } },
		{ "icon_parent_folder", 16, 16, ENC_RGBA, [](Canvas &c) { folder(c); arrow(c, 'u', 7, grey(40), 8, 10); c.rect(7, 10, 2, 3, grey(40)); } },
		{ "icon_reload", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) {
			 c.shape([](float x, float y) {
				 const float d = std::sqrt((x - 8) * (x - 8) + (y - 8) * (y - 8));
				 return d <= 6 && d >= 4 && !(x > 8 && y < 8);
			 },
					 MARK);
			 c.triangle(8, 0.5f, 8, 7.5f, 12, 4, MARK);
		 } },
		{ "icon_snap_grid", 16, 16, ENC_PALETTE, [](Canvas &c) {
			 for (int i = 1; i < 16; i += 5) {
				 c.rect(i, 1, 1, 14, MARK);
				 c.rect(1, i, 14, 1, MARK);
			 }
		 } },
		{ "icon_zoom_less", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { magnifier(c, -1); } },
		{ "icon_zoom_more", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { magnifier(c, 1); } },
		{ "icon_zoom_reset", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { magnifier(c, 0); } },
		{ "line_edit", 10, 10, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 10, 10, grey(36)); c.box(0, 0, 10, 10, grey(16), grey(28), grey(32)); } },
		{ "line_edit_clear", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { c.cross(8, 8, 3.5f, 1.5f, MARK); } },
		{ "line_edit_disabled", 10, 10, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 10, 10, grey(44)); c.box(0, 0, 10, 10, grey(30), grey(40), grey(40)); } },
		{ "logo", 128, 128, ENC_RGBA, [](Canvas &c) {
			 // A round badge with a broad letter T.
			 c.disc(64, 64, 60, rgb(40, 70, 110));
			 c.ring(64, 64, 60, 6, rgb(90, 140, 200));
			 c.rect(34, 36, 60, 14, grey(240));
			 c.rect(57, 50, 14, 46, grey(240));
		 } },
		{ "mini_checkerboard", 16, 16, ENC_PALETTE, [](Canvas &c) {
			 c.rect(0, 0, 16, 16, grey(255));
			 c.rect(0, 0, 8, 8, grey(153));
			 c.rect(8, 8, 8, 8, grey(153));
		 } },
		{ "option_arrow", 12, 12, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'u', 6, MARK, 6, 3.5f); arrow(c, 'd', 6, MARK, 6, 8.5f); } },
		{ "option_button_disabled", 32, 16, ENC_RGBA, [](Canvas &c) { button(c, grey(60, 0.6f), grey(54, 0.6f)); c.rect(11, 3, 1, 10, BORDER); } },
		{ "option_button_hover", 32, 16, ENC_RGBA, [](Canvas &c) { button(c, grey(92), grey(74)); c.rect(11, 3, 1, 10, BORDER); } },
		{ "option_button_normal", 32, 16, ENC_RGBA, [](Canvas &c) { button(c, FACE_TOP, FACE_BOTTOM); c.rect(11, 3, 1, 10, BORDER); } },
		{ "option_button_pressed", 32, 16, ENC_RGBA, [](Canvas &c) { button(c, grey(40), grey(52)); c.rect(11, 3, 1, 10, BORDER); } },
		// A flat grey: the panel's face.
		{ "panel_bg", 8, 8, ENC_GREY, [](Canvas &c) { c.rect(0, 0, 8, 8, grey(56)); } },
		{ "popup_bg", 16, 16, ENC_RGBA, [](Canvas &c) { c.box(0, 0, 16, 16, grey(16), grey(52), grey(46)); } },
		{ "popup_bg_disabled", 16, 16, ENC_RGBA, [](Canvas &c) { c.box(0, 0, 16, 16, grey(16, 0.6f), grey(52, 0.6f), grey(46, 0.6f)); } },
		{ "popup_window", 42, 70, ENC_RGBA, [](Canvas &c) {
			 // A shadowed frame with a light title bar; the client area starts at row 26.
			 c.box(0, 0, 42, 70, grey(0, 0.2f), grey(0, 0.1f), grey(0, 0.1f));
			 c.box(4, 2, 34, 64, BORDER, grey(56), grey(50));
			 c.rect(5, 3, 32, 20, grey(190));
			 c.rect(5, 23, 32, 1, BORDER);
		 } },
		{ "progress_bar", 16, 16, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 16, 16, grey(36)); c.box(0, 0, 16, 16, grey(16), grey(26), grey(34)); } },
		{ "progress_fill", 16, 16, ENC_RGBA, [=](Canvas &c) { c.box(0, 0, 16, 16, rgb(40, 70, 120), rgb(110, 160, 230), rgb(70, 110, 180)); } },
		{ "radio_checked", 16, 16, ENC_RGBA, [](Canvas &c) { radio(c, true); } },
		{ "radio_unchecked", 16, 16, ENC_RGBA, [](Canvas &c) { radio(c, false); } },
		{ "scroll_bg", 12, 12, ENC_RGBA, [](Canvas &c) { c.box(0, 0, 12, 12, grey(20, 0.5f), grey(30, 0.6f), grey(30, 0.6f)); } },
		{ "scroll_button_left", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'l', 8, MARK); } },
		{ "scroll_button_left_hl", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'l', 8, MARK_HL); } },
		{ "scroll_button_right", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'r', 8, MARK); } },
		{ "scroll_button_right_hl", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'r', 8, MARK_HL); } },
		{ "scroll_grabber", 12, 12, ENC_RGBA, [](Canvas &c) { c.box(1, 1, 10, 10, BORDER, grey(110), grey(96)); } },
		{ "scroll_grabber_hl", 12, 12, ENC_RGBA, [](Canvas &c) { c.box(1, 1, 10, 10, BORDER, grey(150), grey(130)); } },
		{ "scroll_grabber_pressed", 12, 12, ENC_RGBA, [](Canvas &c) { c.box(1, 1, 10, 10, BORDER, grey(80), grey(90)); } },
		{ "selection", 16, 16, ENC_RGBA, [=](Canvas &c) { c.box(0, 0, 16, 16, rgb(90, 130, 190), sel, sel); } },
		{ "selection_oof", 16, 16, ENC_RGBA, [](Canvas &c) { c.box(0, 0, 16, 16, grey(110), grey(80), grey(80)); } },
		{ "spinbox_updown", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { arrow(c, 'u', 8, MARK, 8, 5); arrow(c, 'd', 8, MARK, 8, 11); } },
		{ "submenu", 8, 8, ENC_PALETTE, [](Canvas &c) { arrow(c, 'r', 6, MARK); } },
		// The tab character's mark in text: faint, so text over it reads.
		{ "tab", 8, 8, ENC_GREY_ALPHA, [](Canvas &c) { c.rect(1, 4, 5, 1, grey(255, 0.25f)); arrow(c, 'r', 4, grey(255, 0.25f), 6, 4.5f); } },
		{ "tab_behind", 16, 16, ENC_RGBA, [](Canvas &c) { tab(c, grey(48), grey(42), 2); } },
		{ "tab_close", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) { c.cross(8, 8, 3.5f, 1.5f, MARK); } },
		{ "tab_container_bg", 16, 16, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 16, 16, grey(40)); c.box(0, 0, 16, 16, grey(20), grey(60), grey(54)); } },
		{ "tab_current", 16, 16, ENC_RGBA, [](Canvas &c) { tab(c, grey(72), grey(60), 0); } },
		{ "tab_disabled", 16, 16, ENC_RGBA, [](Canvas &c) { tab(c, grey(40), grey(36), 2); } },
		{ "tab_menu", 16, 16, ENC_PALETTE, [](Canvas &c) { c.rect(3, 4, 10, 2, MARK); c.rect(3, 7, 10, 2, MARK); c.rect(3, 10, 10, 2, MARK); } },
		{ "tab_menu_hl", 16, 16, ENC_PALETTE, [](Canvas &c) { c.rect(3, 4, 10, 2, MARK_HL); c.rect(3, 7, 10, 2, MARK_HL); c.rect(3, 10, 10, 2, MARK_HL); } },
		{ "toggle_off", 64, 32, ENC_RGBA, [](Canvas &c) { toggle(c, false); } },
		{ "toggle_on", 64, 32, ENC_RGBA, [](Canvas &c) { toggle(c, true); } },
		{ "tooltip_bg", 16, 16, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 16, 16, rgb(80, 80, 60)); c.box(0, 0, 16, 16, rgb(80, 80, 60), rgb(250, 248, 220), rgb(240, 236, 200)); } },
		{ "tree_bg", 10, 10, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 10, 10, grey(30)); c.box(0, 0, 10, 10, grey(16), grey(38), grey(38)); } },
		{ "tree_bg_disabled", 10, 10, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 10, 10, grey(36)); c.box(0, 0, 10, 10, grey(26), grey(46), grey(46)); } },
		{ "tree_title", 16, 16, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 16, 16, grey(30)); button(c, grey(70), grey(58)); } },
		{ "tree_title_pressed", 16, 16, ENC_RGB, [](Canvas &c) { c.rect(0, 0, 16, 16, grey(30)); button(c, grey(44), grey(54)); } },
		{ "unchecked", 16, 16, ENC_RGBA, [](Canvas &c) { check_box(c, false); } },
		{ "updown", 8, 16, ENC_PALETTE, [](Canvas &c) { arrow(c, 'u', 6, MARK, 4, 5); arrow(c, 'd', 6, MARK, 4, 11); } },
		// One pixel high line across the fourth row: the horizontal separator.
		{ "vseparator", 8, 8, ENC_PALETTE, [](Canvas &c) { c.rect(0, 3, 8, 1, grey(24)); } },
		{ "vslider_bg", 16, 16, ENC_RGBA, [](Canvas &c) { slider_groove(c, true); } },
		{ "vslider_grabber", 16, 16, ENC_RGBA, [](Canvas &c) { grabber(c, grey(200)); } },
		{ "vslider_grabber_disabled", 16, 16, ENC_RGBA, [](Canvas &c) { grabber(c, grey(110)); } },
		{ "vslider_grabber_hl", 16, 16, ENC_RGBA, [](Canvas &c) { grabber(c, grey(245)); } },
		{ "vslider_tick", 16, 4, ENC_PALETTE, [](Canvas &c) { c.rect(0, 1, 16, 2, grey(200, 0.5f)); } },
		{ "vsplit_bg", 8, 8, ENC_GREY, [](Canvas &c) { c.rect(0, 0, 8, 8, grey(44)); } },
		{ "vsplitter", 64, 8, ENC_GREY_ALPHA, [](Canvas &c) {
			 for (int x = 24; x < 40; x += 4) {
				 c.rect(x, 3, 2, 2, grey(180));
			 }
		 } },
		{ "window_resizer", 16, 16, ENC_GREY_ALPHA, [](Canvas &c) {
			 for (int k = 0; k < 3; k++) {
				 c.segment(15 - 4 * k, 15, 15, 15 - 4 * k, 1, grey(200));
			 }
		 } },
	};
}

void write_array(FILE *p_out, const std::string &p_name, const std::vector<uint8_t> &p_bytes) {
	fprintf(p_out, "static const uint8_t %s_bytes[%zu] = {", p_name.c_str(), p_bytes.size());
	for (size_t i = 0; i < p_bytes.size(); i++) {
		fprintf(p_out, "%s%u,", i % 24 ? "" : "\n\t", p_bytes[i]);
	}
	fprintf(p_out, "\n};\nconst EmbeddedPNG %s_png = { %s_bytes, sizeof(%s_bytes) };\n\n", p_name.c_str(), p_name.c_str(), p_name.c_str());
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: draw_images <output.cpp>\n");
		return 2;
	}
	FILE *out = fopen(argv[1], "w");
	if (!out) {
		perror(argv[1]);
		return 1;
	}
	fprintf(out, "// Generated by tools/default-theme/generate: the default theme's built-in\n"
				 "// pictures as PNG files. Do not edit; change the drawing and run it again.\n\n"
				 "#include \"scene/resources/default_theme/default_theme_images.h\"\n\n");
	const std::vector<Picture> list = pictures();
	for (const Picture &p : list) {
		Canvas c(p.w, p.h);
		p.draw(c);
		write_array(out, p.name, encode(c, p.enc));
	}
	fprintf(out, "const EmbeddedPNGEntry default_theme_images[DEFAULT_THEME_IMAGE_COUNT] = {\n");
	for (const Picture &p : list) {
		fprintf(out, "\t{ \"%s_png\", &%s_png },\n", p.name, p.name);
	}
	fprintf(out, "};\n");
	fclose(out);
	if (list.size() != 100) {
		fprintf(stderr, "%zu pictures, the theme names 100\n", list.size());
		return 1;
	}
	return 0;
}
