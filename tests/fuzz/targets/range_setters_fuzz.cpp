// Range setters called with any 64-bit pattern (NaN, infinities, subnormals,
// huge and tiny numbers) on two ranges that share one record, with sharing
// and unsharing in between, and the textured progress bar's radial settings
// with the same values: the value and the ratio must stay finite, the value
// inside its bounds whenever both ends are closed, the radial angle within
// 0..360 (a huge one must not hang) and the border points within the
// texture. Input: a list of (operation byte, 8 value bytes).
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "scene/gui/scroll_bar.h"
#include "scene/gui/texture_progress.h"
#include "scene/resources/texture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Most operations one input runs: keeps each input quick.
constexpr int RANGE_FUZZ_MAX_OPERATIONS = 512;

void range_fuzz_check(Range *p_range) {
	const double v = p_range->get_value();
	if (!std::isfinite(v) || !std::isfinite(p_range->get_as_ratio())) {
		abort();
	}
}

} // namespace

TANDU_FUZZ_TARGET(range_setters) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server(); // The texture lives on it.
	TextureProgress *textured = memnew(TextureProgress);
	Range *ranges[2] = { memnew(HScrollBar), textured };
	Ref<Image> image;
	image.instance();
	image->create(8, 4, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create_from_image(image);
	textured->set_progress_texture(texture);
	size_t at = 0;
	for (int op = 0; op < RANGE_FUZZ_MAX_OPERATIONS && at + 9 <= size; op++, at += 9) {
		const uint8_t code = data[at];
		double x;
		memcpy(&x, data + at + 1, sizeof(x));
		Range *r = ranges[code & 1];
		switch ((code >> 1) % 16) {
			case 0:
				r->set_value(x);
				break;
			case 1:
				r->set_min(x);
				break;
			case 2:
				r->set_max(x);
				break;
			case 3:
				r->set_step(x);
				break;
			case 4:
				r->set_page(x);
				break;
			case 5:
				r->set_as_ratio(x);
				break;
			case 6:
				r->set_exp_ratio(data[at + 1] & 1);
				break;
			case 7:
				r->set_use_rounded_values(data[at + 1] & 1);
				break;
			case 8:
				r->set_allow_greater(data[at + 1] & 1);
				break;
			case 9:
				r->set_allow_lesser(data[at + 1] & 1);
				break;
			case 10:
				ranges[0]->share(ranges[1]);
				break;
			case 11:
				r->unshare();
				break;
			case 12:
				textured->set_radial_initial_angle(x);
				break;
			case 13:
				textured->set_fill_degrees(x);
				break;
			case 14:
				textured->set_radial_center_offset(Point2(x, -x));
				break;
			default: {
				const Point2 uv = textured->unit_val_to_uv(x);
				if (uv.x < -1e-4 || uv.x > 1 + 1e-4 || uv.y < -1e-4 || uv.y > 1 + 1e-4) {
					abort();
				}
			} break;
		}
		const float angle = textured->get_radial_initial_angle();
		const float degrees = textured->get_fill_degrees();
		if (!(angle >= 0 && angle <= 360) || !(degrees >= 0 && degrees <= 360)) {
			abort();
		}
		for (Range *each : ranges) {
			range_fuzz_check(each);
			const double v = each->get_value();
			each->set_value(v);
			const double w = each->get_value();
			const double top = each->get_max() - each->get_page();
			if (!each->is_lesser_allowed() && w < each->get_min()) {
				abort();
			}
			if (!each->is_greater_allowed() && top >= each->get_min() && w > top) {
				abort();
			}
		}
	}
	memdelete(ranges[0]);
	memdelete(ranges[1]);
	return 0;
}
