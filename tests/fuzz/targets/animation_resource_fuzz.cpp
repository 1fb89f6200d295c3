// Text animation and curve resources over arbitrary bytes: whatever loads is
// then sampled, baked and queried the way players and path followers do, so
// that stored keys, ranges, intervals and points that no editor would write
// must still give answers, never a crash or a hang.
#include "fuzz_target.h"
#include "memory_file.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/resources/animation.h"
#include "scene/resources/curve.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/gradient.h"
#include "scene/resources/resource_format_text.h"

#include <cstdlib>

namespace {

// Queried times: before, inside and past the usual lengths.
const float sample_times[] = { -1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 1e6f };

// Assigning a Variant to a typed Ref leaves the Ref null unless the value holds an object of that
// class, so a number, a null or another resource falls through every block untouched. The target
// calls this once for the loaded resource and again for each animation key value, because a key
// may itself hold a curve or gradient.
void exercise(const Variant &p_value) {
	Ref<Curve> curve = p_value;
	if (curve.is_valid()) {
		for (float t : sample_times) {
			curve->interpolate(t);
			curve->interpolate_baked(t);
		}
		curve->clean_dupes();
	}
	Ref<Gradient> gradient = p_value;
	if (gradient.is_valid()) {
		for (float t : sample_times) {
			gradient->get_color_at_offset(t);
		}
	}
	Ref<Curve2D> c2 = p_value;
	if (c2.is_valid()) {
		float len = c2->get_baked_length();
		for (float t : sample_times) {
			// The sample times act here as fractions of the baked length. With a length of 4 the
			// offsets are -4, 0, 1, 2, 4, 6 and 4 million, so both ends are overrun as well as hit
			// exactly.
			c2->interpolate_baked(t * len, true);
			c2->interpolatef(t);
		}
		c2->get_closest_offset(Vector2(1, 1));
		c2->tessellate();
	}
	Ref<Curve3D> c3 = p_value;
	if (c3.is_valid()) {
		float len = c3->get_baked_length();
		for (float t : sample_times) {
			c3->interpolate_baked(t * len);
			c3->interpolate_baked_tilt(t * len);
			c3->interpolate_baked_up_vector(t * len, true);
		}
		c3->get_closest_point(Vector3(1, 1, 1));
		c3->tessellate(3);
	}
}

} // namespace

TANDU_FUZZ_TARGET(animation_resource) {
	tandu_fuzz::ensure_scene_types();
	{
		FuzzMemoryFile *f = memnew(FuzzMemoryFile(data, size));
		Ref<ResourceInteractiveLoaderText> ril;
		ril.instance();
		ril->set_local_path("res://fuzz_input.tres");
		// The flag belongs to ResourceLoader as a whole, not to this loader, so the old value is
		// put back once polling ends and later inputs start from the same state.
		const bool abort_on_missing = ResourceLoader::get_abort_on_missing_resources();
		ResourceLoader::set_abort_on_missing_resources(false);
		ril->open(f);
		int polls = 0;
		while (ril->poll() == OK) {
			// A poll that returns OK should have used up some input, so more OK polls than bytes
			// means no progress. For a 10-byte input, the twelfth OK aborts.
			if (++polls > int(size) + 1) {
				abort();
			}
		}
		ResourceLoader::set_abort_on_missing_resources(abort_on_missing);

		Ref<Resource> res = ril->get_resource();
		exercise(res);
		Ref<Animation> a = res;
		if (a.is_valid()) {
			for (int i = 0; i < a->get_track_count(); i++) {
				for (float t : sample_times) {
					List<int> keys;
					a->track_get_key_indices_in_range(i, t, 0.3f, &keys);
					a->track_find_key(i, t);
					// The type-specific queries need a track of the matching kind, so the type
					// picks which one runs.
					switch (a->track_get_type(i)) {
						case Animation::TYPE_VALUE:
							a->value_track_interpolate(i, t);
							a->value_track_get_key_indices(i, t, 0.3f, &keys);
							break;
						case Animation::TYPE_TRANSFORM:
							a->transform_track_interpolate(i, t, nullptr, nullptr, nullptr);
							break;
						case Animation::TYPE_METHOD:
							// The negative delta asks for the keys of a step played backwards.
							a->method_track_get_key_indices(i, t, -0.3f, &keys);
							break;
						case Animation::TYPE_BEZIER:
							a->bezier_track_interpolate(i, t);
							break;
						default:
							break;
					}
				}
				for (int k = 0; k < a->track_get_key_count(i); k++) {
					exercise(a->track_get_key_value(i, k));
				}
			}
			// Optimizing may drop keys, so it comes after the loops that walk them by index.
			a->optimize();
		}
	}
	// The block has closed by now, so the references held in it are released before the queued
	// calls run.
	MessageQueue::get_singleton()->flush();
	return 0;
}
