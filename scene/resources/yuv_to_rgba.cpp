#include "scene/resources/yuv_to_rgba.h"

#include <array>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace yuv_to_rgba {

namespace {

// Rounds p_num / p_den to the nearest integer, halves up, in exact integers.
constexpr int64_t round_ratio(int64_t p_num, int64_t p_den) {
	int64_t n = 2 * p_num + p_den;
	int64_t d = 2 * p_den;
	return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The BT.601 coefficients in thousandths: R = 1.164 y + 1.596 Cr',
// G = 1.164 y - 0.813 Cr' - 0.391 Cb', B = 1.164 y + 2.018 Cb'.
constexpr int64_t LUMA = 1164;
constexpr int64_t CR_RED = 1596;
constexpr int64_t CR_GREEN = -813;
constexpr int64_t CB_GREEN = -391;
constexpr int64_t CB_BLUE = 2018;

constexpr uint32_t RED_SHIFT = 0;
constexpr uint32_t BLUE_SHIFT = 11;
constexpr uint32_t GREEN_SHIFT = 21; // In halves.

constexpr uint32_t field(int64_t p_value, uint32_t p_shift) {
	return uint32_t(uint64_t(p_value) << p_shift);
}

constexpr std::array<uint32_t, 768> make_tables() {
	std::array<uint32_t, 768> t{};
	for (int i = 0; i < 256; i++) {
		int y = (i < 16 ? 16 : (i > 235 ? 235 : i)) - 16;
		int64_t v = round_ratio(LUMA * y, 1000);
		int64_t v2 = round_ratio(2 * LUMA * y, 1000);
		t[i] = field(v, RED_SHIFT) + field(v, BLUE_SHIFT) + field(v2, GREEN_SHIFT) + (1u << 31);

		int cr = i - 128;
		t[256 + i] = field(round_ratio(CR_RED * cr, 1000), RED_SHIFT) + field(round_ratio(2 * CR_GREEN * cr, 1000), GREEN_SHIFT) + 512u;

		int cb = (i == 0 ? 1 : i) - 128;
		t[512 + i] = field(round_ratio(CB_BLUE * cb, 1000), BLUE_SHIFT) + field(round_ratio(2 * CB_GREEN * cb, 1000), GREEN_SHIFT) + (1u << 20);
	}
	return t;
}

} // namespace

constexpr std::array<uint32_t, 768> tables = make_tables();

namespace {

// The flags of the three fields.
constexpr uint32_t RANGE_FLAGS = (1u << 8) | (1u << 19) | (1u << 30);

// Writes the pixel of a packed sum.
inline void put_pixel(uint8_t *p_dst, uint32_t p_sum) {
	uint32_t t = p_sum & RANGE_FLAGS;
	if (t) {
		// Fill the value bits of every flagged field with ones, then add one
		// at the lowest value bit of those below 0: they wrap to 0, the
		// others stay at 255.
		p_sum |= t - (t >> 8);
		p_sum += (RANGE_FLAGS & ~(p_sum >> 1)) >> 8;
	}
	p_dst[0] = uint8_t(p_sum >> RED_SHIFT);
	p_dst[1] = uint8_t(p_sum >> 22);
	p_dst[2] = uint8_t(p_sum >> BLUE_SHIFT);
	p_dst[3] = 255;
}

#if defined(__SSE2__)
// The same sums sixteen pixels at a time. Every table entry is an exact
// integer function of its input, (x K + C) >> S with the constants below
// (checked for every input), and the fix-up of the packed form is a clamp to
// 0-255, which packing with unsigned saturation does.
struct LinearTerm {
	__m128i k_c; // K in the low and C in the high half of each 32-bit lane.
	int shift;
};

inline LinearTerm linear_term(int p_k, int p_c, int p_shift) {
	return { _mm_set1_epi32(int32_t((uint32_t(uint16_t(p_c)) << 16) | uint16_t(p_k))), p_shift };
}

// (x K + C) >> S of eight 16-bit values, in 32-bit lanes.
inline __m128i apply_term(__m128i p_x, const LinearTerm &p_term) {
	const __m128i one = _mm_set1_epi16(1);
	__m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p_x, one), p_term.k_c), p_term.shift);
	__m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p_x, one), p_term.k_c), p_term.shift);
	return _mm_packs_epi32(lo, hi);
}

struct ChromaTerms {
	__m128i red[2], green[2], blue[2]; // Sixteen pixels' worth, low then high.
};

struct Terms {
	LinearTerm cr_red = linear_term(26149, 8209, 14);
	LinearTerm cr_green = linear_term(-26641, 8167, 14);
	LinearTerm cb_blue = linear_term(4133, 1023, 11);
	LinearTerm cb_green = linear_term(-3203, 2037, 12);
};

// The chroma terms of eight chroma samples.
inline void chroma_terms(const Terms &p_terms, const uint8_t *p_cr, const uint8_t *p_cb, __m128i &r_red, __m128i &r_green, __m128i &r_blue) {
	const __m128i zero = _mm_setzero_si128();
	const __m128i c128 = _mm_set1_epi16(128);
	__m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p_cr)), zero), c128);
	// A Cb of 0 reads as 1, as in the table.
	__m128i cb = _mm_sub_epi16(_mm_max_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p_cb)), zero), _mm_set1_epi16(1)), c128);
	r_red = apply_term(cr, p_terms.cr_red);
	r_green = _mm_add_epi16(apply_term(cr, p_terms.cr_green), apply_term(cb, p_terms.cb_green));
	r_blue = apply_term(cb, p_terms.cb_blue);
}

// Sixteen chroma terms for sixteen pixels: each of eight shared by a pixel
// pair (X_SHIFT 1), or one a pixel.
template <int X_SHIFT>
inline void chroma_chunk(const Terms &p_terms, const uint8_t *p_cr, const uint8_t *p_cb, ChromaTerms &r_terms) {
	__m128i red, green, blue;
	chroma_terms(p_terms, p_cr, p_cb, red, green, blue);
	if (X_SHIFT) {
		r_terms.red[0] = _mm_unpacklo_epi16(red, red);
		r_terms.red[1] = _mm_unpackhi_epi16(red, red);
		r_terms.green[0] = _mm_unpacklo_epi16(green, green);
		r_terms.green[1] = _mm_unpackhi_epi16(green, green);
		r_terms.blue[0] = _mm_unpacklo_epi16(blue, blue);
		r_terms.blue[1] = _mm_unpackhi_epi16(blue, blue);
	} else {
		r_terms.red[0] = red;
		r_terms.green[0] = green;
		r_terms.blue[0] = blue;
		chroma_terms(p_terms, p_cr + 8, p_cb + 8, r_terms.red[1], r_terms.green[1], r_terms.blue[1]);
	}
}

// Sixteen pixels of one row.
inline void luma_chunk(const Terms &p_terms, const uint8_t *p_y, const ChromaTerms &p_chroma, uint8_t *p_dst) {
	const __m128i zero = _mm_setzero_si128();
	// Luma read as 16..235, from 0.
	__m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_y));
	y8 = _mm_sub_epi8(_mm_min_epu8(_mm_max_epu8(y8, _mm_set1_epi8(16)), _mm_set1_epi8(char(235))), _mm_set1_epi8(16));
	__m128i y16[2] = { _mm_unpacklo_epi8(y8, zero), _mm_unpackhi_epi8(y8, zero) };
	__m128i red[2], green[2], blue[2];
	for (int h = 0; h < 2; h++) {
		// (y 298 + 126) >> 8 stays inside 16 unsigned bits for y up to 219.
		__m128i luma = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(y16[h], _mm_set1_epi16(298)), _mm_set1_epi16(126)), 8);
		red[h] = _mm_add_epi16(luma, p_chroma.red[h]);
		blue[h] = _mm_add_epi16(luma, p_chroma.blue[h]);
		// Green is summed in halves. Its luma term (y 19071 + 4061) >> 13 is
		// the product's high bits, plus one where its low 13 bits carry.
		__m128i high = _mm_mulhi_epu16(_mm_slli_epi16(y16[h], 3), _mm_set1_epi16(19071));
		__m128i low = _mm_and_si128(_mm_mullo_epi16(y16[h], _mm_set1_epi16(19071)), _mm_set1_epi16(8191));
		__m128i luma_green = _mm_sub_epi16(high, _mm_cmpgt_epi16(low, _mm_set1_epi16(8192 - 4061 - 1)));
		green[h] = _mm_srai_epi16(_mm_add_epi16(luma_green, p_chroma.green[h]), 1);
	}
	__m128i r8 = _mm_packus_epi16(red[0], red[1]);
	__m128i g8 = _mm_packus_epi16(green[0], green[1]);
	__m128i b8 = _mm_packus_epi16(blue[0], blue[1]);
	__m128i a8 = _mm_set1_epi8(char(255));
	__m128i rg_lo = _mm_unpacklo_epi8(r8, g8);
	__m128i rg_hi = _mm_unpackhi_epi8(r8, g8);
	__m128i ba_lo = _mm_unpacklo_epi8(b8, a8);
	__m128i ba_hi = _mm_unpackhi_epi8(b8, a8);
	__m128i *dst = reinterpret_cast<__m128i *>(p_dst);
	_mm_storeu_si128(dst, _mm_unpacklo_epi16(rg_lo, ba_lo));
	_mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(rg_lo, ba_lo));
	_mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(rg_hi, ba_hi));
	_mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(rg_hi, ba_hi));
}
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define YUV_TO_RGBA_AVX2 1
// The same sixteen-pixel steps two at a time in the two 128-bit lanes of
// AVX2, where the processor has it: lane 0 holds pixels 0-15 of a 32-pixel
// chunk and lane 1 pixels 16-31, so every per-lane unpack and pack does what
// the SSE2 step does; only the loads and the final stores cross lanes.
#define AVX2_FUNCTION __attribute__((target("avx2"))) inline

struct LinearTerm256 {
	__m256i k_c;
	int shift;
};

AVX2_FUNCTION LinearTerm256 linear_term_256(int p_k, int p_c, int p_shift) {
	return { _mm256_set1_epi32(int32_t((uint32_t(uint16_t(p_c)) << 16) | uint16_t(p_k))), p_shift };
}

AVX2_FUNCTION __m256i apply_term_256(__m256i p_x, const LinearTerm256 &p_term) {
	const __m256i one = _mm256_set1_epi16(1);
	__m256i lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(p_x, one), p_term.k_c), p_term.shift);
	__m256i hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(p_x, one), p_term.k_c), p_term.shift);
	return _mm256_packs_epi32(lo, hi);
}

struct Terms256 {
	LinearTerm256 cr_red, cr_green, cb_blue, cb_green;
};

AVX2_FUNCTION Terms256 make_terms_256() {
	return { linear_term_256(26149, 8209, 14), linear_term_256(-26641, 8167, 14), linear_term_256(4133, 1023, 11), linear_term_256(-3203, 2037, 12) };
}

// The chroma terms of sixteen 16-bit chroma values (Cr', Cb' already
// centred).
AVX2_FUNCTION void chroma_terms_256(const Terms256 &p_terms, __m256i p_cr, __m256i p_cb, __m256i &r_red, __m256i &r_green, __m256i &r_blue) {
	r_red = apply_term_256(p_cr, p_terms.cr_red);
	r_green = _mm256_add_epi16(apply_term_256(p_cr, p_terms.cr_green), apply_term_256(p_cb, p_terms.cb_green));
	r_blue = apply_term_256(p_cb, p_terms.cb_blue);
}

struct ChromaTerms256 {
	__m256i red[2], green[2], blue[2]; // Pixels 0-7 | 16-23, then 8-15 | 24-31.
};

template <int X_SHIFT>
AVX2_FUNCTION void chroma_chunk_256(const Terms256 &p_terms, const uint8_t *p_cr, const uint8_t *p_cb, ChromaTerms256 &r_terms) {
	const __m256i c128 = _mm256_set1_epi16(128);
	const __m256i one = _mm256_set1_epi16(1);
	if (X_SHIFT) {
		// Sixteen samples for 32 pixels: 0-7 in lane 0, 8-15 in lane 1.
		__m256i cr = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_cr))), c128);
		__m256i cb = _mm256_sub_epi16(_mm256_max_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_cb))), one), c128);
		__m256i red, green, blue;
		chroma_terms_256(p_terms, cr, cb, red, green, blue);
		r_terms.red[0] = _mm256_unpacklo_epi16(red, red);
		r_terms.red[1] = _mm256_unpackhi_epi16(red, red);
		r_terms.green[0] = _mm256_unpacklo_epi16(green, green);
		r_terms.green[1] = _mm256_unpackhi_epi16(green, green);
		r_terms.blue[0] = _mm256_unpacklo_epi16(blue, blue);
		r_terms.blue[1] = _mm256_unpackhi_epi16(blue, blue);
	} else {
		const __m256i zero = _mm256_setzero_si256();
		__m256i cr8 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p_cr));
		__m256i cb8 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p_cb));
		for (int h = 0; h < 2; h++) {
			__m256i cr = _mm256_sub_epi16(h ? _mm256_unpackhi_epi8(cr8, zero) : _mm256_unpacklo_epi8(cr8, zero), c128);
			__m256i cb = _mm256_sub_epi16(_mm256_max_epi16(h ? _mm256_unpackhi_epi8(cb8, zero) : _mm256_unpacklo_epi8(cb8, zero), one), c128);
			chroma_terms_256(p_terms, cr, cb, r_terms.red[h], r_terms.green[h], r_terms.blue[h]);
		}
	}
}

// Thirty-two pixels of one row.
AVX2_FUNCTION void luma_chunk_256(const uint8_t *p_y, const ChromaTerms256 &p_chroma, uint8_t *p_dst) {
	const __m256i zero = _mm256_setzero_si256();
	__m256i y8 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p_y));
	y8 = _mm256_sub_epi8(_mm256_min_epu8(_mm256_max_epu8(y8, _mm256_set1_epi8(16)), _mm256_set1_epi8(char(235))), _mm256_set1_epi8(16));
	__m256i y16[2] = { _mm256_unpacklo_epi8(y8, zero), _mm256_unpackhi_epi8(y8, zero) };
	__m256i red[2], green[2], blue[2];
	for (int h = 0; h < 2; h++) {
		__m256i luma = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(y16[h], _mm256_set1_epi16(298)), _mm256_set1_epi16(126)), 8);
		red[h] = _mm256_add_epi16(luma, p_chroma.red[h]);
		blue[h] = _mm256_add_epi16(luma, p_chroma.blue[h]);
		__m256i high = _mm256_mulhi_epu16(_mm256_slli_epi16(y16[h], 3), _mm256_set1_epi16(19071));
		__m256i low = _mm256_and_si256(_mm256_mullo_epi16(y16[h], _mm256_set1_epi16(19071)), _mm256_set1_epi16(8191));
		__m256i luma_green = _mm256_sub_epi16(high, _mm256_cmpgt_epi16(low, _mm256_set1_epi16(8192 - 4061 - 1)));
		green[h] = _mm256_srai_epi16(_mm256_add_epi16(luma_green, p_chroma.green[h]), 1);
	}
	__m256i r8 = _mm256_packus_epi16(red[0], red[1]);
	__m256i g8 = _mm256_packus_epi16(green[0], green[1]);
	__m256i b8 = _mm256_packus_epi16(blue[0], blue[1]);
	__m256i a8 = _mm256_set1_epi8(char(255));
	__m256i rg_lo = _mm256_unpacklo_epi8(r8, g8);
	__m256i rg_hi = _mm256_unpackhi_epi8(r8, g8);
	__m256i ba_lo = _mm256_unpacklo_epi8(b8, a8);
	__m256i ba_hi = _mm256_unpackhi_epi8(b8, a8);
	__m256i v0 = _mm256_unpacklo_epi16(rg_lo, ba_lo); // Pixels 0-3 | 16-19.
	__m256i v1 = _mm256_unpackhi_epi16(rg_lo, ba_lo); // 4-7 | 20-23.
	__m256i v2 = _mm256_unpacklo_epi16(rg_hi, ba_hi); // 8-11 | 24-27.
	__m256i v3 = _mm256_unpackhi_epi16(rg_hi, ba_hi); // 12-15 | 28-31.
	__m256i *dst = reinterpret_cast<__m256i *>(p_dst);
	_mm256_storeu_si256(dst, _mm256_permute2x128_si256(v0, v1, 0x20));
	_mm256_storeu_si256(dst + 1, _mm256_permute2x128_si256(v2, v3, 0x20));
	_mm256_storeu_si256(dst + 2, _mm256_permute2x128_si256(v0, v1, 0x31));
	_mm256_storeu_si256(dst + 3, _mm256_permute2x128_si256(v2, v3, 0x31));
}

// Whole 32-pixel chunks of the rows sharing one chroma row; returns where
// they end.
template <int X_SHIFT>
__attribute__((target("avx2"))) int convert_chunks_256(uint8_t *const *p_dst, const uint8_t *const *p_y, int p_rows, const uint8_t *p_cr, const uint8_t *p_cb, int p_width) {
	const Terms256 terms = make_terms_256();
	int x = 0;
	for (; x + 32 <= p_width; x += 32) {
		ChromaTerms256 chroma;
		chroma_chunk_256<X_SHIFT>(terms, p_cr + (x >> X_SHIFT), p_cb + (x >> X_SHIFT), chroma);
		for (int r = 0; r < p_rows; r++) {
			luma_chunk_256(p_y[r] + x, chroma, p_dst[r] + 4 * x);
		}
	}
	return x;
}

bool has_avx2() {
	static const bool present = __builtin_cpu_supports("avx2");
	return present;
}
#endif
#endif

// The pixels from p_x to the end of one row, one packed sum each; with
// shared chroma columns, pixels go in pairs that add one chroma sum to two
// luma entries.
template <int X_SHIFT>
inline void convert_row_tail(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_x, int p_width) {
	int x = p_x;
	if (X_SHIFT) {
		for (; x + 1 < p_width; x += 2) {
			uint32_t chroma = tables[256 + p_cr[x >> 1]] + tables[512 + p_cb[x >> 1]];
			put_pixel(p_dst + 4 * x, tables[p_y[x]] + chroma);
			put_pixel(p_dst + 4 * x + 4, tables[p_y[x + 1]] + chroma);
		}
	}
	for (; x < p_width; x++) {
		put_pixel(p_dst + 4 * x, tables[p_y[x]] + tables[256 + p_cr[x >> X_SHIFT]] + tables[512 + p_cb[x >> X_SHIFT]]);
	}
}

// One routine for the three layouts: chroma columns and rows at x >> X_SHIFT
// and y >> Y_SHIFT. The rows that share a chroma row are converted together,
// so each chroma chunk is worked out once for them.
template <int X_SHIFT, int Y_SHIFT>
void convert(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
#if defined(__SSE2__)
	const Terms terms;
#endif
#if defined(YUV_TO_RGBA_AVX2)
	const bool avx2 = has_avx2();
#endif
	for (int row = 0; row < p_height; row += 1 << Y_SHIFT) {
		const int rows = p_height - row < (1 << Y_SHIFT) ? p_height - row : (1 << Y_SHIFT);
		int64_t chroma_row = int64_t(row >> Y_SHIFT) * p_chroma_stride;
		const uint8_t *cr = p_cr + chroma_row;
		const uint8_t *cb = p_cb + chroma_row;
		const uint8_t *y[2];
		uint8_t *dst[2];
		for (int r = 0; r < rows; r++) {
			y[r] = p_y + int64_t(row + r) * p_y_stride;
			dst[r] = p_dst + int64_t(row + r) * p_dst_stride;
		}
		int x = 0;
#if defined(YUV_TO_RGBA_AVX2)
		if (avx2) {
			x = convert_chunks_256<X_SHIFT>(dst, y, rows, cr, cb, p_width);
		}
#endif
#if defined(__SSE2__)
		for (; x + 16 <= p_width; x += 16) {
			ChromaTerms chroma;
			chroma_chunk<X_SHIFT>(terms, cr + (x >> X_SHIFT), cb + (x >> X_SHIFT), chroma);
			for (int r = 0; r < rows; r++) {
				luma_chunk(terms, y[r] + x, chroma, dst[r] + 4 * x);
			}
		}
#endif
		for (int r = 0; r < rows; r++) {
			convert_row_tail<X_SHIFT>(dst[r], y[r], cr, cb, x, p_width);
		}
	}
}

} // namespace

void yuv420_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
	convert<1, 1>(p_dst, p_y, p_cr, p_cb, p_width, p_height, p_y_stride, p_chroma_stride, p_dst_stride);
}

void yuv422_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
	convert<1, 0>(p_dst, p_y, p_cr, p_cb, p_width, p_height, p_y_stride, p_chroma_stride, p_dst_stride);
}

void yuv444_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
	convert<0, 0>(p_dst, p_y, p_cr, p_cb, p_width, p_height, p_y_stride, p_chroma_stride, p_dst_stride);
}

} // namespace yuv_to_rgba
