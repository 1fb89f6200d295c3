// 3D sprite settings and animated-sprite playback from the input: speeds of
// every float class (zero, negative, huge, infinite, NaN), frames in and out
// of range, animations that exist or not, empty ones, loops, frame grids and
// regions, with idle steps of any length in between. Input: records of an op
// byte and an argument byte. Every step must end, and a shown frame must
// stay inside its animation or be -1 on an empty one.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/sprite_3d.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/recording_visual_server.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int SPRITE_3D_MAX_RECORDS = 128;

float sprite_fuzz_float(uint8_t p_byte) {
	switch (p_byte % 8) {
		case 0:
			return 0;
		case 1:
			return -3;
		case 2:
			return NAN;
		case 3:
			return INFINITY;
		case 4:
			return 1e9f;
		case 5:
			return 3e30f;
		default:
			return p_byte * 0.25f;
	}
}

const char *const SPRITE_FUZZ_ANIMATIONS[] = { "default", "walk", "empty", "missing" };

} // namespace

TANDU_FUZZ_TARGET(sprite_3d_ops) {
	tandu_fuzz::ensure_scene_types();
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	{
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		Ref<SpriteFrames> frames;
		frames.instance();
		frames->add_animation("walk");
		frames->add_animation("empty");
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create(6, 4, Image::FORMAT_RGBA8);
		for (int i = 0; i < 3; i++) {
			frames->add_frame("default", texture);
			frames->add_frame("walk", texture);
		}
		AnimatedSprite3D *animated = memnew(AnimatedSprite3D);
		Sprite3D *sprite = memnew(Sprite3D);
		tree->get_root()->add_child(animated);
		tree->get_root()->add_child(sprite);
		animated->set_sprite_frames(frames);
		sprite->set_texture(texture);
		size_t at = 0;
		auto byte = [&]() { return at < size ? data[at++] : uint8_t(0); };
		for (int r = 0; r < SPRITE_3D_MAX_RECORDS && at < size; r++) {
			const uint8_t op = byte();
			const uint8_t arg = byte();
			const StringName anim = SPRITE_FUZZ_ANIMATIONS[arg % 4];
			switch (op % 10) {
				case 0:
					frames->set_animation_speed(anim, sprite_fuzz_float(arg >> 2));
					break;
				case 1:
					frames->set_animation_loop(anim, arg & 1);
					break;
				case 2:
					animated->play(arg & 128 ? StringName() : anim);
					break;
				case 3:
					animated->set_frame(int(int8_t(arg)));
					break;
				case 4:
					tree->idle(sprite_fuzz_float(arg));
					break;
				case 5:
					animated->stop();
					break;
				case 6:
					sprite->set_frame(int(int8_t(arg)));
					break;
				case 7:
					sprite->set_hframes(int(int8_t(arg)) % 5);
					sprite->set_vframes((arg >> 4) % 5);
					break;
				case 8:
					sprite->set_region(arg & 1);
					sprite->set_region_rect(Rect2(sprite_fuzz_float(arg), 0, sprite_fuzz_float(arg >> 1), sprite_fuzz_float(arg >> 2)));
					break;
				default:
					sprite->set_pixel_size(sprite_fuzz_float(arg));
					animated->set_centered(arg & 1);
					MessageQueue::get_singleton()->flush();
					break;
			}
			const int f = animated->get_frame();
			const StringName current = animated->get_animation();
			if (frames->has_animation(current)) {
				const int n = frames->get_frame_count(current);
				if (f < -1 || (n > 0 && f >= n)) {
					abort();
				}
			}
		}
		MessageQueue::get_singleton()->flush();
		animated->get_item_rect();
		sprite->get_item_rect();
		sprite->generate_triangle_mesh();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
	}
	memdelete(server);
	return 0;
}
