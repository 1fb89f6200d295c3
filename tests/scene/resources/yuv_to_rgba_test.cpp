/*
 * Checks the YUV to RGBA converters against a slow floating-point model, closed_form, and against
 * ffmpeg. The model is first pinned to the converter over all 256 * 256 * 256 inputs in the 4:4:4
 * layout. It then serves as the reference for random pictures in the three chroma layouts, with
 * odd sizes and reversed rows. The converters take their planes in the order Y, Cr, Cb, and the
 * helpers here keep that order.
 */
#include "scene/resources/yuv_to_rgba.h"

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Halves go up for negative values too: -2.5 gives -2, where std::round would give -3.
int rounded(double p_value) {
	return int(std::floor(p_value + 0.5));
}

int clamp_byte(int p_value) {
	return std::min(255, std::max(0, p_value));
}

// BT.601 studio range, each term rounded, luma read as 16..235 and a Cb of 0
// as 1: what the packed arithmetic must give.
struct Rgb {
	int r, g, b;
	bool operator==(const Rgb &p_o) const { return r == p_o.r && g == p_o.g && b == p_o.b; }
};

std::ostream &operator<<(std::ostream &p_out, const Rgb &p_c) {
	return p_out << "(" << p_c.r << ", " << p_c.g << ", " << p_c.b << ")";
}

// Green is summed in half steps with doubled factors and halved only at the end, so its rounding
// differs from that of red and blue. For (145, 34, 54), y is 129, cr is -94 and cb is -74. Luma is
// 150, so red is 150 - 150 = 0 and blue is 150 - 149 = 1. Green is 300 + 153 + 58 = 511 halves,
// which floors to 255.
Rgb closed_form(int p_y, int p_cr, int p_cb) {
	int y = std::min(235, std::max(16, p_y)) - 16;
	int cr = p_cr - 128;
	int cb = std::max(1, p_cb) - 128;
	int luma = rounded(1.164 * y);
	Rgb c;
	c.r = clamp_byte(luma + rounded(1.596 * cr));
	c.b = clamp_byte(luma + rounded(2.018 * cb));
	int halves = rounded(2.328 * y) + rounded(-1.626 * cr) + rounded(-0.782 * cb);
	c.g = clamp_byte(int(std::floor(halves / 2.0)));
	return c;
}

Rgb convert_one(int p_y, int p_cr, int p_cb) {
	uint8_t y = uint8_t(p_y), cr = uint8_t(p_cr), cb = uint8_t(p_cb);
	// Non-zero filler, with an alpha other than 255, so a converter that leaves the pixel
	// unwritten is noticed.
	uint8_t out[4] = { 1, 2, 3, 4 };
	yuv_to_rgba::yuv444_2_rgb8888(out, &y, &cr, &cb, 1, 1, 1, 1, 4);
	EXPECT_EQ(out[3], 255);
	return Rgb{ out[0], out[1], out[2] };
}

TEST(YuvToRgbaTest, KnownColoursComeOutAsBt601Says) {
	struct Case {
		int y, cr, cb;
		Rgb rgb;
	};
	const Case cases[] = {
		{ 16, 128, 128, { 0, 0, 0 } },
		{ 235, 128, 128, { 255, 255, 255 } },
		{ 255, 128, 128, { 255, 255, 255 } }, // Brighter than white.
		{ 0, 128, 128, { 0, 0, 0 } }, // Darker than black.
		{ 126, 128, 128, { 128, 128, 128 } },
		// The studio-range primaries of an ffmpeg conversion.
		{ 81, 240, 90, { 255, 0, 0 } },
		{ 145, 34, 54, { 0, 255, 1 } },
		{ 41, 110, 240, { 0, 0, 255 } },
		{ 210, 146, 16, { 255, 255, 0 } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(convert_one(c.y, c.cr, c.cb), c.rgb) << c.y << " " << c.cr << " " << c.cb;
	}
}

// Every input, through the packed sums and their fix-up, against the closed form.
TEST(YuvToRgbaTest, EveryInputMatchesTheClosedForm) {
	std::vector<uint8_t> y(256), cr(256), cb(256);
	std::vector<uint8_t> out(256 * 4);
	int mismatches = 0;
	for (int i = 0; i < 256; i++) {
		y[i] = uint8_t(i);
	}
	for (int r = 0; r < 256; r++) {
		for (int b = 0; b < 256; b++) {
			std::fill(cr.begin(), cr.end(), uint8_t(r));
			std::fill(cb.begin(), cb.end(), uint8_t(b));
			// One row holds all 256 luma values for a single chroma pair, so 65,536 calls cover
			// the full input space.
			yuv_to_rgba::yuv444_2_rgb8888(out.data(), y.data(), cr.data(), cb.data(), 256, 1, 256, 256, 1024);
			for (int l = 0; l < 256; l++) {
				Rgb expected = closed_form(l, r, b);
				Rgb got{ out[l * 4], out[l * 4 + 1], out[l * 4 + 2] };
				// The counter goes up on each mismatch, but only the first five are printed; the
				// check after the loops still sees the full count.
				if (!(got == expected) && mismatches++ < 5) {
					ADD_FAILURE() << "(" << l << ", " << r << ", " << b << ") gave " << got << ", expected " << expected;
				}
			}
		}
	}
	EXPECT_EQ(mismatches, 0);
}

// A picture with its planes, pixel by pixel through the layout's chroma rule.
struct Planes {
	int width, height, cw, ch;
	std::vector<uint8_t> y, cr, cb;
};

Planes random_planes(int p_width, int p_height, int p_x_shift, int p_y_shift, unsigned p_seed) {
	Planes p;
	p.width = p_width;
	p.height = p_height;
	// Chroma sizes round up so that an odd last column or row has its own sample: width 7 with
	// shift 1 gives (7 + 1) >> 1 = 4, and shift 0 leaves the size as it is.
	p.cw = (p_width + (1 << p_x_shift) - 1) >> p_x_shift;
	p.ch = (p_height + (1 << p_y_shift) - 1) >> p_y_shift;
	// A fixed seed makes the picture repeatable. The planes draw from one generator in turn, so
	// changing the order of the fills changes their contents.
	std::mt19937 random(p_seed);
	auto fill = [&random](std::vector<uint8_t> &r_plane, size_t p_size) {
		r_plane.resize(p_size);
		for (uint8_t &v : r_plane) {
			v = uint8_t(random());
		}
	};
	fill(p.y, size_t(p_width) * p_height);
	fill(p.cr, size_t(p.cw) * p.ch);
	fill(p.cb, size_t(p.cw) * p.ch);
	return p;
}

TEST(YuvToRgbaTest, LayoutsOddSizesAndNegativeStrides) {
	// The integers are width, height, luma stride, chroma stride and destination stride, the
	// strides in bytes.
	typedef void (*Convert)(uint8_t *, const uint8_t *, const uint8_t *, const uint8_t *, int, int, int, int, int);
	struct Layout {
		const char *name;
		Convert convert;
		int x_shift, y_shift;
	};
	const Layout layouts[] = {
		{ "420", yuv_to_rgba::yuv420_2_rgb8888, 1, 1 },
		{ "422", yuv_to_rgba::yuv422_2_rgb8888, 1, 0 },
		{ "444", yuv_to_rgba::yuv444_2_rgb8888, 0, 0 },
	};
	// Widths that take the 32- and 16-pixel steps and the pixel tail in turn.
	const int sizes[][2] = { { 1, 1 }, { 7, 1 }, { 1, 5 }, { 17, 9 }, { 16, 16 }, { 33, 20 }, { 61, 3 }, { 100, 4 } };
	for (const Layout &layout : layouts) {
		for (const auto &size : sizes) {
			for (bool upwards : { false, true }) {
				SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) + (upwards ? " upwards" : ""));
				int w = size[0], h = size[1];
				// The seed depends on the size alone, so the downward and upward runs convert the
				// same picture and must give the same result.
				Planes p = random_planes(w, h, layout.x_shift, layout.y_shift, unsigned(w * 131 + h));
				// A destination with a guard around the rectangle, rows wider than it.
				const int stride = w * 4 + 12;
				std::vector<uint8_t> dst(size_t(stride) * (h + 2), 0xA5);
				// Skips one guard row and one guard pixel. The 12 spare bytes per row are three
				// pixels: one guard on the left and two on the right.
				uint8_t *origin = dst.data() + stride + 4;
				if (!upwards) {
					layout.convert(origin, p.y.data(), p.cr.data(), p.cb.data(), w, h, w, p.cw, stride);
				} else {
					// The planes stored bottom row first, walked from their last row up.
					Planes flipped = p;
					for (int row = 0; row < h; row++) {
						std::copy_n(p.y.begin() + row * w, w, flipped.y.begin() + (h - 1 - row) * w);
					}
					for (int row = 0; row < p.ch; row++) {
						std::copy_n(p.cr.begin() + row * p.cw, p.cw, flipped.cr.begin() + (p.ch - 1 - row) * p.cw);
						std::copy_n(p.cb.begin() + row * p.cw, p.cw, flipped.cb.begin() + (p.ch - 1 - row) * p.cw);
					}
					// Source pointers start at the last row and the strides are negative, which
					// undoes the flip. The destination still runs downwards, so the check below
					// serves both directions.
					layout.convert(origin, flipped.y.data() + (h - 1) * w, flipped.cr.data() + (p.ch - 1) * p.cw, flipped.cb.data() + (p.ch - 1) * p.cw, w, h, -w, -p.cw, stride);
				}
				int wrong = 0;
				// Covers the whole buffer, guards included. A stray pixel shows up even if its
				// colour matches the filler, because its alpha would be 255.
				for (int row = -1; row <= h; row++) {
					for (int col = -1; col < stride / 4 - 1; col++) {
						const uint8_t *px = origin + row * stride + col * 4;
						if (row < 0 || row >= h || col < 0 || col >= w) {
							wrong += px[0] != 0xA5 || px[1] != 0xA5 || px[2] != 0xA5 || px[3] != 0xA5;
							continue;
						}
						// With both shifts at 1 and cw = 4, the pixel at row 3, column 5 uses
						// chroma row 1, column 2, which is index 6.
						int c = (row >> layout.y_shift) * p.cw + (col >> layout.x_shift);
						Rgb expected = closed_form(p.y[row * w + col], p.cr[c], p.cb[c]);
						wrong += !(Rgb{ px[0], px[1], px[2] } == expected) || px[3] != 255;
					}
				}
				EXPECT_EQ(wrong, 0);
			}
		}
	}
}

// ffmpeg's own conversion of a 4:4:4 picture to RGBA, BT.601 studio range,
// agrees within one level wherever luma and chroma are inside studio range.
TEST(YuvToRgbaTest, AgreesWithFfmpegsConversion) {
	TempDir dir;
	const int w = 64, h = 48;
	Planes p = random_planes(w, h, 0, 0, 7);
	for (uint8_t &v : p.y) {
		// Gives 16 to 235; the chroma loop below gives 16 to 240. The model's limits on luma and
		// Cb therefore never apply here.
		v = uint8_t(16 + v % 220);
	}
	for (std::vector<uint8_t> *plane : { &p.cr, &p.cb }) {
		for (uint8_t &v : *plane) {
			v = uint8_t(16 + v % 225);
		}
	}
	// ffmpeg's planar order is Y, Cb, Cr.
	std::string raw(p.y.begin(), p.y.end());
	raw.append(p.cb.begin(), p.cb.end());
	raw.append(p.cr.begin(), p.cr.end());
	std::string in = dir.write("in.yuv", raw);
	std::string out = dir.file("out.rgba");
	std::string output;
	// The picture size is spelled out in the command and must match w and h. If ffmpeg can't be
	// run, the test fails rather than being skipped.
	ASSERT_TRUE(run_command("ffmpeg -loglevel error -y -f rawvideo -pix_fmt yuv444p -s 64x48 -i " + in +
									" -sws_flags accurate_rnd+bitexact -vf scale=in_range=tv:in_color_matrix=bt601 -pix_fmt rgba -f rawvideo " + out,
						  &output))
			<< output;
	std::string theirs = read_file(out);
	// Stops the test on a short output, since the loop below indexes theirs by the size of ours.
	ASSERT_EQ(theirs.size(), size_t(w * h * 4));
	std::vector<uint8_t> ours(w * h * 4);
	yuv_to_rgba::yuv444_2_rgb8888(ours.data(), p.y.data(), p.cr.data(), p.cb.data(), w, h, w, w, w * 4);
	int worst = 0;
	for (size_t i = 0; i < ours.size(); i++) {
		// The cast to uint8_t comes first because char may be signed: a byte of 200 would
		// otherwise read as -56. Alpha bytes are compared as well.
		worst = std::max(worst, std::abs(int(ours[i]) - int(uint8_t(theirs[i]))));
	}
	EXPECT_LE(worst, 1);
}

} // namespace
