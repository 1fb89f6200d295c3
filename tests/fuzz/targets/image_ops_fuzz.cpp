// Random sequences of image operations: each input byte pair picks an
// operation and its argument, applied to one image that starts small. Every
// step must keep the image's size invariant.
#include "fuzz_target.h"
#include "image_fuzz_util.h"

#include "modules/pvr/texture_loader_pvr.h"

// Sides stay small so that a run stays fast.
static const int OPS_MAX_SIDE = 64;

TANDU_FUZZ_TARGET(image_ops) {
	// Three header bytes pick the format, width and height. With exactly three the image is built
	// but no operation runs.
	if (size < 3) {
		return 0;
	}
	tandu_fuzz::add_image_loaders();
	// The PVR module's codec slots, without a loader object outliving the run.
	Image::_image_decompress_pvrtc = _pvrtc_decompress;
	Image::_image_compress_pvrtc4_func = _compress_pvrtc4;
	Image::_image_compress_pvrtc2_func = _compress_pvrtc4;

	// The modulo keeps the starting format at or below FORMAT_RGBE9995 in the enum, while the
	// convert step below may pick any value under FORMAT_MAX.
	const Image::Format start = Image::Format(data[0] % (Image::FORMAT_RGBE9995 + 1));
	Ref<Image> image = memnew(Image(1 + data[1] % 16, 1 + data[2] % 16, false, start));
	// Keeps the start format for the whole run, so once the image has been converted, blits and
	// blends can meet a source of another format.
	Ref<Image> other = memnew(Image(4, 4, false, start));
	other->fill(Color(0.3, 0.6, 0.9, 0.5));
	// Needs a whole pair: with six bytes the pair at 3 and 4 runs and byte 5 is ignored.
	for (size_t i = 3; i + 1 < size; i += 2) {
		const uint8_t arg = data[i + 1];
		const int side = 1 + arg % OPS_MAX_SIDE;
		switch (data[i] % 24) {
			case 0:
				image->convert(Image::Format(arg % Image::FORMAT_MAX));
				break;
			case 1:
				image->resize(side, 1 + (arg * 7) % OPS_MAX_SIDE, Image::Interpolation(arg % 4));
				break;
			case 2:
				image->generate_mipmaps(arg & 1);
				break;
			case 3:
				image->clear_mipmaps();
				break;
			case 4:
				// The area may reach past the image: 50 asks for 51 by 23 pixels from (2, 2).
				image->crop_from_point(arg % 4, arg % 3, side, 1 + (arg * 3) % OPS_MAX_SIDE);
				break;
			case 5:
				image->flip_x();
				break;
			case 6:
				image->flip_y();
				break;
			case 7:
				image->fill(Color(arg / 255.0, 1 - arg / 255.0, 0.5, arg / 128.0));
				break;
			case 8:
				// The casts let offsets go negative: 0 gives an empty source at (-4, -3) and
				// target (-5, -6), while 29 gives a 5 by 4 source at (-2, -2) and target (2, -3).
				image->blit_rect(other, Rect2(int(arg % 9) - 4, int(arg % 7) - 3, arg % 6, arg % 5), Vector2(int(arg % 11) - 5, int(arg % 13) - 6));
				break;
			case 9:
				image->blend_rect(other, Rect2(int(arg % 9) - 4, int(arg % 7) - 3, arg % 6, arg % 5), Vector2(int(arg % 11) - 5, int(arg % 13) - 6));
				break;
			case 10:
				image->shrink_x2();
				break;
			case 11:
				// The image may be up to 256 on a side between steps, so doubling is kept to sides
				// of at most 64.
				if (image->get_width() <= OPS_MAX_SIDE && image->get_height() <= OPS_MAX_SIDE) {
					image->expand_x2_hq2x();
				}
				break;
			case 12:
				image->premultiply_alpha();
				image->fix_alpha_edges();
				break;
			case 13:
				image->normalize();
				break;
			case 14:
				image->bumpmap_to_normalmap(arg / 64.0);
				break;
			case 15:
				image->normalmap_to_xy();
				break;
			case 16:
				image->srgb_to_linear();
				break;
			case 17: {
				// The result is a separate image, which the check after the switch does not cover.
				Ref<Image> srgb = image->rgbe_to_srgb();
				tandu_fuzz::check_image(srgb);
			} break;
			case 18:
				image->compress(Image::CompressMode(arg % 6), Image::COMPRESS_SOURCE_GENERIC, 0.5);
				break;
			case 19:
				image->decompress();
				break;
			case 20:
				image->resize_to_po2(arg & 1);
				break;
			case 21:
				image->optimize_channels();
				break;
			case 22: {
				Ref<Image> part = image->get_rect(Rect2(arg % 5, arg % 3, 1 + arg % 9, 1 + arg % 7));
				tandu_fuzz::check_image(part);
			} break;
			default:
				image->lock();
				image->set_pixel(arg % 70, arg % 50, Color(1, 0, 0, 1));
				image->unlock();
		}
		// Stops growth from adding up over many steps: a side above 256 brings the image back to
		// 64 by 64.
		if (image->get_width() > OPS_MAX_SIDE * 4 || image->get_height() > OPS_MAX_SIDE * 4) {
			image->resize(OPS_MAX_SIDE, OPS_MAX_SIDE);
		}
		tandu_fuzz::check_image(image);
		image->get_used_rect();
		image->detect_alpha();
		image->is_invisible();
	}
	return 0;
}
