// Resampling of Image: nearest, bilinear, cubic and trilinear kernels, one
// instance per component count and type.

#include "core/image.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/vector.h"

#include <string.h>

namespace {

// How a kernel reads and writes one component type: bytes as they are,
// halves through the exact and the truncating conversions, floats as floats.
template <class T>
struct Component;

template <>
struct Component<uint8_t> {
	// Bytes have no from_float: the bilinear and cubic kernels finish them in a branch of their
	// own, and if constexpr drops the other branch for this type.
	static float to_float(uint8_t p_value) { return p_value; }
};

template <>
struct Component<uint16_t> {
	static float to_float(uint16_t p_value) { return Math::half_to_float(p_value); }
	static uint16_t from_float(float p_value) { return Math::make_half_float(p_value); }
};

template <>
struct Component<float> {
	static float to_float(float p_value) { return p_value; }
	static float from_float(float p_value) { return p_value; }
};

// Each destination pixel takes the source pixel at floor(index * source size / destination size),
// so components move as they are, with no conversion. Going from 5 columns to 3 reads columns 0, 1
// and 3. The two buffers must not overlap, here and in the other kernels, because both pointers
// are __restrict.
template <int CC, class T>
void _scale_nearest(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	const T *src = (const T *)p_src;
	T *dst = (T *)p_dst;
	for (uint32_t i = 0; i < p_dst_height; i++) {
		const uint32_t src_yofs = (uint64_t)i * p_src_height / p_dst_height;
		const T *src_row = src + (size_t)src_yofs * p_src_width * CC;
		T *dst_row = dst + (size_t)i * p_dst_width * CC;
		for (uint32_t j = 0; j < p_dst_width; j++) {
			const uint32_t src_xofs = (uint64_t)j * p_src_width / p_dst_width;
			for (int l = 0; l < CC; l++) {
				dst_row[j * CC + l] = src_row[src_xofs * CC + l];
			}
		}
	}
}

// 8.8 fixed-point source coordinates of one destination column or row. The
// next sample is where the next destination step lands, not the next
// source pixel: a reduction blends samples a whole step apart.
struct BilinearStep {
	uint32_t from;
	uint32_t to;
	uint32_t frac;
};

static BilinearStep _bilinear_step(uint32_t p_index, uint32_t p_src_size, uint32_t p_dst_size) {
	// Widened to 64 bits because index * size * 256 outgrows 32 bits for large images. Doubling 4
	// samples to 8, index 3 gives 3 * 4 * 256 / 8 = 384: from 1, frac 128 (halfway), and to = 4 *
	// 4 / 8 = 2.
	const uint64_t pos = (uint64_t)p_index * p_src_size * 256 / p_dst_size;
	BilinearStep step;
	step.frac = pos & 0xFF;
	step.from = (uint32_t)(pos >> 8);
	step.to = (uint32_t)((uint64_t)(p_index + 1) * p_src_size / p_dst_size);
	// The last step can land one past the end: reducing 5 samples to 2, index 1 gives to = 2 * 5 /
	// 2 = 5, which is pulled back to 4.
	if (step.to >= p_src_size) {
		step.to = p_src_size - 1;
	}
	return step;
}

// The column steps are the same for every row, so they are worked out once
// into a table; the result is the same as computing them per pixel.
template <int CC, class T>
void _scale_bilinear(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	Vector<BilinearStep> columns;
	// The table is allocated before any output is written, so a failure here leaves p_dst as it
	// was.
	FAIL_IF(columns.resize(p_dst_width) != OK);
	BilinearStep *column = columns.ptrw();
	for (uint32_t j = 0; j < p_dst_width; j++) {
		column[j] = _bilinear_step(j, p_src_width, p_dst_width);
		// Column positions become component offsets, so that the inner loop only adds the
		// component number. Row positions stay in rows and are multiplied by the row length below.
		column[j].from *= CC;
		column[j].to *= CC;
	}

	const T *src = (const T *)p_src;
	T *dst = (T *)p_dst;
	for (uint32_t i = 0; i < p_dst_height; i++) {
		const BilinearStep row = _bilinear_step(i, p_src_height, p_dst_height);
		const T *row0 = src + (size_t)row.from * p_src_width * CC;
		const T *row1 = src + (size_t)row.to * p_src_width * CC;
		T *out = dst + (size_t)i * p_dst_width * CC;
		// Signed, like fx: the differences it multiplies are negative wherever the second sample
		// is darker, and unsigned arithmetic would wrap.
		const int32_t fy = row.frac;

		// Everything the inner loop needs is in locals: the byte stores
		// could otherwise alias the table and force it to be re-read.
		for (uint32_t j = 0; j < p_dst_width; j++) {
			const uint32_t from = column[j].from;
			const uint32_t to = column[j].to;
			const int32_t fx = column[j].frac;
			const T *__restrict p00_ptr = row0 + from;
			const T *__restrict p10_ptr = row0 + to;
			const T *__restrict p01_ptr = row1 + from;
			const T *__restrict p11_ptr = row1 + to;
			T *__restrict o = out + j * CC;
#pragma GCC unroll 4
			for (int l = 0; l < CC; l++) {
				if constexpr (sizeof(T) == 1) {
					// Samples are raised to 8.8 so the fraction survives both blends and is
					// dropped once, at the end. With 10 and 20 at fx 128: 2560 + ((2560 * 128) >>
					// 8) = 3840, and 3840 >> 8 = 15. The largest product, 65280 * 255, fits in an
					// int32_t.
					const int32_t p00 = p00_ptr[l] << 8;
					const int32_t p10 = p10_ptr[l] << 8;
					const int32_t p01 = p01_ptr[l] << 8;
					const int32_t p11 = p11_ptr[l] << 8;
					const int32_t top = p00 + (((p10 - p00) * fx) >> 8);
					const int32_t bottom = p01 + (((p11 - p01) * fx) >> 8);
					const int32_t value = top + (((bottom - top) * fy) >> 8);
					o[l] = (T)(value >> 8);
				} else {
					// The factor is 1/256, which turns the 8-bit fraction into 0 to 255/256.
					const float tx = fx * 0.00390625f;
					const float ty = fy * 0.00390625f;
					const float p00 = Component<T>::to_float(p00_ptr[l]);
					const float p10 = Component<T>::to_float(p10_ptr[l]);
					const float p01 = Component<T>::to_float(p01_ptr[l]);
					const float p11 = Component<T>::to_float(p11_ptr[l]);
					const float top = p00 + (p10 - p00) * tx;
					const float bottom = p01 + (p11 - p01) * tx;
					o[l] = Component<T>::from_float(top + (bottom - top) * ty);
				}
			}
		}
	}
}

// Cubic convolution weight, a = -0.5.
static double _bicubic_interp_kernel(double p_x) {
	// Only the distance matters, so callers may subtract in either order. The weight is 1 at 0,
	// 0.5625 at 0.5, 0 at 1, -0.0625 at 1.5, and 0 from 2 on.
	p_x = ABS(p_x);
	double bc = 0;
	if (p_x <= 1) {
		bc = (1.5 * p_x - 2.5) * p_x * p_x + 1;
	} else if (p_x < 2) {
		bc = ((-0.5 * p_x + 2.5) * p_x - 4) * p_x + 2;
	}
	return bc;
}

template <int CC, class T>
void _scale_cubic(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	const double xfac = (double)p_src_width / p_dst_width;
	const double yfac = (double)p_src_height / p_dst_height;
	const int xmax = p_src_width - 1;
	const int ymax = p_src_height - 1;
	const T *src = (const T *)p_src;
	T *dst = (T *)p_dst;

	for (uint32_t y = 0; y < p_dst_height; y++) {
		// The position splits into a base row and an offset from it; columns do the same below.
		// Doubling 4 rows to 8, y = 4 gives 4 * 0.5 - 0.5 = 1.5: base 1, offset 0.5, so rows 0 to
		// 3 weigh -0.0625, 0.5625, 0.5625 and -0.0625.
		const double oy = (double)y * yfac - 0.5f;
		const int oy1 = (int)oy;
		const double dy = oy - (double)oy1;

		for (uint32_t x = 0; x < p_dst_width; x++) {
			const double ox = (double)x * xfac - 0.5f;
			const int ox1 = (int)ox;
			const double dx = ox - (double)ox1;

			double color[CC] = {};
			for (int n = -1; n < 3; n++) {
				const double k1 = _bicubic_interp_kernel(dy - (double)n);
				// Taps that fall outside the image read its edge row or column instead, which also
				// lets images smaller than four pixels work.
				const int oy2 = CLAMP(oy1 + n, 0, ymax);
				for (int m = -1; m < 3; m++) {
					const double k2 = k1 * _bicubic_interp_kernel((double)m - dx);
					const int ox2 = CLAMP(ox1 + m, 0, xmax);
					const T *p = src + ((size_t)oy2 * p_src_width + ox2) * CC;
					for (int i = 0; i < CC; i++) {
						color[i] += Component<T>::to_float(p[i]) * k2;
					}
				}
			}

			T *out = dst + ((size_t)y * p_dst_width + x) * CC;
			for (int i = 0; i < CC; i++) {
				if constexpr (sizeof(T) == 1) {
					// The negative weights can push a sum below 0 or above 255 beside a sharp
					// edge, and without the clamp the cast to a byte would wrap. Float and half
					// results are stored unclamped and may leave the range of the source.
					out[i] = (T)CLAMP(Math::fast_ftoi(color[i]), 0, 255);
				} else {
					out[i] = Component<T>::from_float((float)color[i]);
				}
			}
		}
	}
}

// Sizes are passed in pixels, source width and height first, then destination width and height.
typedef void (*ScaleKernel)(const uint8_t *, uint8_t *, uint32_t, uint32_t, uint32_t, uint32_t);

// The kernel for a format, by its bytes per pixel within its family; null
// for the packed formats, which have none.
template <template <int, class> class K>
struct KernelTable;

// A function template cannot be a template argument, so each kernel is wrapped in a class template
// that _kernel_for can take as K.
template <int CC, class T>
struct Nearest {
	static void run(const uint8_t *s, uint8_t *d, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) { _scale_nearest<CC, T>(s, d, sw, sh, dw, dh); }
};
template <int CC, class T>
struct Bilinear {
	static void run(const uint8_t *s, uint8_t *d, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) { _scale_bilinear<CC, T>(s, d, sw, sh, dw, dh); }
};
template <int CC, class T>
struct Cubic {
	static void run(const uint8_t *s, uint8_t *d, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) { _scale_cubic<CC, T>(s, d, sw, sh, dw, dh); }
};

// Whether the result is null depends on the format alone, never on K. That is why resize can test
// with Nearest and then call any of the three kernels unchecked.
template <template <int, class> class K>
static ScaleKernel _kernel_for(Image::Format p_format) {
	const int pixel_size = Image::get_format_pixel_size(p_format);
	// The range tests rely on the order of the Format enum: a format added inside a range is
	// treated as that family. The family has to be known first, as a pixel of 8 bytes is two
	// floats in one and four halves in another.
	if (p_format >= Image::FORMAT_L8 && p_format <= Image::FORMAT_RGBA8) {
		switch (pixel_size) {
			case 1:
				return K<1, uint8_t>::run;
			case 2:
				return K<2, uint8_t>::run;
			case 3:
				return K<3, uint8_t>::run;
			case 4:
				return K<4, uint8_t>::run;
		}
	} else if (p_format >= Image::FORMAT_RF && p_format <= Image::FORMAT_RGBAF) {
		switch (pixel_size) {
			case 4:
				return K<1, float>::run;
			case 8:
				return K<2, float>::run;
			case 12:
				return K<3, float>::run;
			case 16:
				return K<4, float>::run;
		}
	} else if (p_format >= Image::FORMAT_RH && p_format <= Image::FORMAT_RGBAH) {
		switch (pixel_size) {
			case 2:
				return K<1, uint16_t>::run;
			case 4:
				return K<2, uint16_t>::run;
			case 6:
				return K<3, uint16_t>::run;
			case 8:
				return K<4, uint16_t>::run;
		}
	}
	return nullptr;
}

// Blends p_src over p_dst in place; p_alpha is the share of p_src, and p_dst keeps the rest.
static void _overlay(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, float p_alpha, uint32_t p_width, uint32_t p_height, Image::Format p_format) {
	// The weight is in 256ths, so that 256 means p_src alone. For bytes, alpha 0.25 becomes 64,
	// and 100 under 200 gives (100 * 192 + 200 * 64) >> 8 = 125.
	const uint16_t alpha = MIN((uint16_t)(p_alpha * 256.0f), 256);
	const uint32_t count = p_width * p_height * Image::get_format_pixel_size(p_format);
	if (p_format >= Image::FORMAT_RF && p_format <= Image::FORMAT_RGBAF) {
		const float *src = (const float *)p_src;
		float *dst = (float *)p_dst;
		for (uint32_t i = 0; i < count / 4; i++) {
			dst[i] = (dst[i] * (256 - alpha) + src[i] * alpha) / 256.0f;
		}
	} else if (p_format >= Image::FORMAT_RH && p_format <= Image::FORMAT_RGBAH) {
		const uint16_t *src = (const uint16_t *)p_src;
		uint16_t *dst = (uint16_t *)p_dst;
		for (uint32_t i = 0; i < count / 2; i++) {
			dst[i] = Math::make_half_float((Math::half_to_float(dst[i]) * (256 - alpha) + Math::half_to_float(src[i]) * alpha) / 256.0f);
		}
	} else {
		for (uint32_t i = 0; i < count; i++) {
			p_dst[i] = (p_dst[i] * (256 - alpha) + p_src[i] * alpha) >> 8;
		}
	}
}

} // namespace

void Image::resize_to_po2(bool p_square) {
	if (!_can_modify(format)) {
		FAIL_NOW();
	}
	int w = next_power_of_2(width);
	int h = next_power_of_2(height);
	if (p_square) {
		// A square result is what was asked for: both sides become the larger.
		w = h = MAX(w, h);
	}
	// Compared after squaring, since a side that already fits may still have to grow to match the
	// other.
	if (w == width && h == height) {
		return;
	}
	resize(w, h, INTERPOLATE_BILINEAR);
}

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	if (data.size() == 0) {
		FAIL_NOW();
	}
	if (!_can_modify(format)) {
		FAIL_NOW();
	}
	FAIL_IF(p_width <= 0);
	FAIL_IF(p_height <= 0);
	FAIL_IF(p_width > MAX_WIDTH);
	FAIL_IF(p_height > MAX_HEIGHT);
	// This comes before the lock, kernel and filter checks, so asking for the present size returns
	// quietly even where a real resize would be refused.
	if (p_width == width && p_height == height) {
		return;
	}
	if (_locked_refusal()) {
		return;
	}
	// Packed formats and unknown filters have no kernel: refused rather than
	// replaced by a blank image.
	FAIL_IF(_kernel_for<Nearest>(format) == nullptr);
	FAIL_INDEX(p_interpolation, INTERPOLATE_TRILINEAR + 1);

	Image dst(p_width, p_height, false, format);
	// A size whose bytes do not fit an image (creating it reported why).
	FAIL_IF(dst.empty());
	Image dst2;

	int mip1 = 0;
	int mip2 = 0;
	float mip1_weight = 0;
	bool use_mipmaps = false;
	bool blend = false;
	if (p_interpolation == INTERPOLATE_TRILINEAR) {
		// The two ratios are averaged, so a shrink on one axis can be cancelled by growth on the
		// other: 100x100 to 50x150 averages 1.0 and samples the full image without mipmaps.
		const float avg_scale = ((float)p_width / width + (float)p_height / height) * 0.5f;
		if (avg_scale < 1.0f && mipmaps) {
			use_mipmaps = true;
			// The factor is 1/ln 2, making this a base 2 logarithm: how many halvings the
			// reduction amounts to. A scale of 0.3 gives about 1.74, so levels 1 and 2 are used,
			// with level 1 weighing about 0.26.
			const float level = Math::log(1.0f / avg_scale) * 1.442695f;
			mip1 = CLAMP((int)Math::floor(level), 0, get_mipmap_count());
			mip2 = CLAMP((int)Math::ceil(level), 0, get_mipmap_count());
			mip1_weight = 1.0f - (level - mip1);
			// The two are equal when the level is whole or lies past the last mipmap; one level is
			// then enough and dst2 is never allocated.
			if (mip1 != mip2) {
				blend = true;
				mip2 = mip1 + 1;
				dst2.create(p_width, p_height, false, format);
				FAIL_IF(dst2.empty());
			}
		}
	}

	const bool had_mipmaps = mipmaps;
	{
		// Both accesses end with this block, before the steps below regenerate or replace the
		// storage they point into.
		PoolVector<uint8_t>::Read r = data.read();
		const uint8_t *src = r.ptr();
		PoolVector<uint8_t>::Write w = dst.data.write();
		switch (p_interpolation) {
			case INTERPOLATE_NEAREST:
				_kernel_for<Nearest>(format)(src, w.ptr(), width, height, p_width, p_height);
				break;
			case INTERPOLATE_BILINEAR:
			case INTERPOLATE_TRILINEAR:
				if (!use_mipmaps) {
					_kernel_for<Bilinear>(format)(src, w.ptr(), width, height, p_width, p_height);
				} else {
					int ofs, mw, mh;
					_get_mipmap_offset_and_size(mip1, ofs, mw, mh);
					_kernel_for<Bilinear>(format)(src + ofs, w.ptr(), mw, mh, p_width, p_height);
					if (blend) {
						PoolVector<uint8_t>::Write w2 = dst2.data.write();
						_get_mipmap_offset_and_size(mip2, ofs, mw, mh);
						_kernel_for<Bilinear>(format)(src + ofs, w2.ptr(), mw, mh, p_width, p_height);
						// The finer level, in dst, is laid over the coarser one, in dst2, so the
						// blended pixels end up in dst2 and have to be taken from there
						// afterwards.
						_overlay(w.ptr(), w2.ptr(), mip1_weight, p_width, p_height, format);
					}
				}
				break;
			case INTERPOLATE_CUBIC:
				_kernel_for<Cubic>(format)(src, w.ptr(), width, height, p_width, p_height);
				break;
		}
	}

	if (blend) {
		dst._copy_internals_from(dst2);
	}
	if (had_mipmaps) {
		// Mipmaps are built from the finished pixels, as dst was created without them.
		dst.generate_mipmaps(false);
	}
	// The image is replaced only here, so the refusals above return with its size and pixels
	// unchanged.
	_copy_internals_from(dst);
}
