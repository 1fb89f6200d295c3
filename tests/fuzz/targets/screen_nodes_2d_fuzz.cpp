// The 2D screen nodes driven by decoded operations: particle and camera
// setters with every class of float (zero, subnormal, huge, infinite, NaN)
// and huge amounts, each followed by simulation steps, buffer fills and
// camera updates; occluder polygons of any length (none, NaN points, up to
// 100,000 points); and random touch and drag streams into a touch button,
// with a bit mask or a texture. Input: a selector byte, then operation
// bytes. Nothing may crash or hang; bad values are refused with a report.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/cpu_particles_2d.h"
#include "scene/2d/light_occluder_2d.h"
#include "scene/2d/touch_screen_button.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/occluder_polygon_2d.h"
#include "support/canvas_recording_server.h"

#include <cmath>
#include <limits>

namespace {

// Keeps each run quick.
constexpr int SCREEN_NODES_MAX_OPERATIONS = 64;
// Not a clamp: occluder_ops uses exactly this count whenever its control byte has bit 64 set.
constexpr int SCREEN_NODES_MAX_POINTS = 100000;

// Hands out the input from the front without owning it. Once the bytes run out each read gives
// zero, so an operation that has begun always gets all its operands, and the loops below stop at
// their next empty() check.
struct ScreenNodesReader {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	// One float of every class.
	float real() {
		// The table must keep sixteen entries to match the modulo below: byte 18, for example,
		// picks index 2, which is 1.0f. An exhausted input gives 0.0f.
		static const float values[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.5f, 60.0f, 1000.0f, 1e6f, 1e30f, -1e30f,
			std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), INFINITY, -INFINITY, NAN };
		return values[byte() % 16];
	}
	Vector2 vector() { return Vector2(real(), real()); }
};

// One byte picks each operation and the bytes after it are its operands, so the settings pile up
// on a single node. The root holds that node, which is why nothing is freed here.
void particle_ops(ScreenNodesReader &r_in, SceneTree *p_tree) {
	CPUParticles2D *p = memnew(CPUParticles2D);
	p_tree->get_root()->add_child(p);
	for (int op = 0; op < SCREEN_NODES_MAX_OPERATIONS && !r_in.empty(); op++) {
		switch (r_in.byte() % 16) {
			case 0: {
				// The last two amounts do not fit a signed 32-bit int. The shifts start from
				// int64_t(1) because shifting a plain int that far would not be valid.
				static const int64_t amounts[] = { -1, 0, 1, 7, 300, 1000001, int64_t(1) << 31, int64_t(1) << 40 };
				p->set_amount(amounts[r_in.byte() % 8]);
			} break;
			case 1:
				p->set_lifetime(r_in.real());
				break;
			case 2:
				p->set_pre_process_time(r_in.real());
				break;
			case 3:
				p->set_param(CPUParticles2D::Parameter(r_in.byte() % 14), r_in.real());
				break;
			case 4:
				p->set_param_randomness(CPUParticles2D::Parameter(r_in.byte() % 12), r_in.real());
				break;
			case 5:
				p->set_speed_scale(r_in.real());
				break;
			case 6:
				p->set_explosiveness_ratio(r_in.real());
				p->set_randomness_ratio(r_in.real());
				break;
			case 7:
				// The second byte is read only when the first is not a multiple of four: bytes 1
				// and 10 give 80, while a first byte of 4 gives 0 and uses nothing more.
				p->set_fixed_fps(r_in.byte() % 4 == 0 ? 0 : int(r_in.byte()) * 8);
				break;
			case 8:
				// Shapes run from -1 to 5, so a negative value is tried too: byte 0 gives -1 and
				// byte 13 gives 5.
				p->set_emission_shape(CPUParticles2D::EmissionShape(int(r_in.byte() % 7) - 1));
				p->set_emission_sphere_radius(r_in.real());
				p->set_emission_rect_extents(r_in.vector());
				break;
			case 9: {
				PoolVector<Vector2> points;
				const int n = r_in.byte() % 5;
				for (int i = 0; i < n; i++) {
					points.push_back(r_in.vector());
				}
				p->set_emission_points(points);
				if (r_in.byte() & 1) {
					// The same array serves as points and normals, so both have equal length when
					// this runs.
					p->set_emission_normals(points);
				}
			} break;
			case 10:
				p->set_gravity(r_in.vector());
				p->set_spread(r_in.real());
				break;
			case 11:
				p->set_particle_flag(CPUParticles2D::FLAG_ALIGN_Y_TO_VELOCITY, r_in.byte() & 1);
				p->set_draw_order(CPUParticles2D::DrawOrder(r_in.byte() % 3));
				p->set_use_local_coordinates(r_in.byte() & 1);
				break;
			case 12:
				p->set_emitting(r_in.byte() & 1);
				p->set_one_shot(r_in.byte() & 1);
				break;
			case 13:
				p->restart();
				break;
			case 14:
				p->set_position(r_in.vector());
				break;
			default:
				p_tree->idle(r_in.byte() % 4 == 0 ? 0.0f : r_in.real());
				break;
		}
	}
	// Setters decoded after the last idle operation still get one step, with an ordinary frame
	// time.
	p_tree->idle(0.016f);
}

// The camera hangs under a plain node so that operation 7 can move and turn its parent, odd floats
// included, apart from the camera's own settings.
void camera_ops(ScreenNodesReader &r_in, SceneTree *p_tree) {
	Node2D *target = memnew(Node2D);
	p_tree->get_root()->add_child(target);
	Camera2D *c = memnew(Camera2D);
	// Comes before add_child, so the request is made while the camera is still outside the tree.
	c->make_current();
	target->add_child(c);
	for (int op = 0; op < SCREEN_NODES_MAX_OPERATIONS && !r_in.empty(); op++) {
		switch (r_in.byte() % 12) {
			case 0:
				c->set_zoom(r_in.vector());
				break;
			case 1:
				c->set_offset(r_in.vector());
				break;
			case 2:
				// Limits span -12000 to 12735 in steps of 97. Each side is set on its own, so
				// opposite limits can cross.
				c->set_limit(Margin(r_in.byte() % 5), int(r_in.byte() * 97) - 12000);
				break;
			case 3:
				c->set_drag_margin(Margin(r_in.byte() % 5), r_in.real());
				break;
			case 4:
				c->set_follow_smoothing(r_in.real());
				c->set_enable_follow_smoothing(r_in.byte() & 1);
				break;
			case 5:
				c->set_h_offset(r_in.real());
				c->set_v_offset(r_in.real());
				c->set_h_drag_enabled(r_in.byte() & 1);
				c->set_v_drag_enabled(r_in.byte() & 1);
				break;
			case 6:
				c->set_anchor_mode(Camera2D::AnchorMode(r_in.byte() % 3));
				c->set_rotating(r_in.byte() & 1);
				c->set_limit_smoothing_enabled(r_in.byte() & 1);
				break;
			case 7:
				target->set_position(r_in.vector());
				target->set_rotation(r_in.real());
				break;
			case 8:
				c->align();
				c->reset_smoothing();
				break;
			case 9:
				c->set_process_mode(Camera2D::Camera2DProcessMode(r_in.byte() % 2));
				break;
			case 10:
				p_tree->iteration(1.0f / 60);
				break;
			default:
				p_tree->idle(r_in.real());
				break;
		}
	}
	// Applies settings that no later frame operation picked up.
	c->force_update_scroll();
}

void occluder_ops(ScreenNodesReader &r_in, SceneTree *p_tree) {
	Ref<OccluderPolygon2D> poly;
	poly.instance();
	LightOccluder2D *occ = memnew(LightOccluder2D);
	p_tree->get_root()->add_child(occ);
	occ->set_occluder_polygon(poly);
	// Far fewer rounds than the other drivers, since each one may build the largest polygon.
	for (int op = 0; op < 8 && !r_in.empty(); op++) {
		const uint8_t kind = r_in.byte();
		PoolVector<Vector2> points;
		int n = r_in.byte() % 16;
		if (kind & 64) {
			n = SCREEN_NODES_MAX_POINTS;
		}
		FAIL_IF(points.resize(n) != OK);
		{
			PoolVector<Vector2>::Write w = points.write();
			for (int i = 0; i < n; i++) {
				// Only the first 16 points use input bytes, so a huge polygon needs little input.
				// The rest are finite and follow from the index: point 100 is (3, 11).
				w[i] = i < 16 ? r_in.vector() : Vector2(i % 97, i % 89);
			}
		}
		poly->set_closed(kind & 1);
		poly->set_cull_mode(OccluderPolygon2D::CullMode((kind >> 1) % 4));
		poly->set_polygon(points);
		occ->set_occluder_light_mask(kind);
		// Detaches and reattaches the same polygon, which the local reference keeps alive in
		// between.
		if (kind & 128) {
			occ->set_occluder_polygon(Ref<OccluderPolygon2D>());
			occ->set_occluder_polygon(poly);
		}
	}
}

void touch_ops(ScreenNodesReader &r_in, SceneTree *p_tree) {
	p_tree->get_root()->set_attach_to_screen_rect(Rect2(Point2(), p_tree->get_root()->get_size()));
	TouchScreenButton *b = memnew(TouchScreenButton);
	// Independent bits: 1 adds the texture, 2 the mask, 4 passby press, 8 an empty action. A value
	// of 3 gives both shapes and 0 gives neither.
	const uint8_t setup = r_in.byte();
	if (setup & 1) {
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create(16, 8, Image::FORMAT_RGBA8);
		b->set_texture(texture);
	}
	if (setup & 2) {
		Ref<BitMap> mask;
		mask.instance();
		mask->create(Size2(5, 3));
		mask->set_bit_rect(Rect2(0, 0, 5, 3), true);
		b->set_bitmask(mask);
	}
	b->set_passby_press(setup & 4);
	b->set_action(setup & 8 ? "" : "fire");
	b->set_position(Vector2(10, 10));
	p_tree->get_root()->add_child(b);
	for (int op = 0; op < SCREEN_NODES_MAX_OPERATIONS && !r_in.empty(); op++) {
		// Bit 0 chooses drag over touch and the next two bits give the finger index. For example,
		// 10 is a press by finger 1, and 11 a drag by the same finger.
		const uint8_t kind = r_in.byte();
		// The small range surrounds the button placed at (10, 10), so plain positions fall both on
		// and off it.
		const Vector2 pos = kind & 64 ? r_in.vector() : Vector2(r_in.byte() % 40, r_in.byte() % 30);
		if (kind & 1) {
			Ref<InputEventScreenDrag> e;
			e.instance();
			e->set_index((kind >> 1) % 4);
			e->set_position(pos);
			p_tree->input_event(e);
		} else {
			Ref<InputEventScreenTouch> e;
			e.instance();
			e->set_index((kind >> 1) % 4);
			e->set_position(pos);
			e->set_pressed(kind & 8);
			e->set_device(kind & 128 ? 1 : 0);
			p_tree->input_event(e);
		}
		// Needs both bits, and runs after the event, so the button can be hidden while a finger is
		// still down.
		if ((kind & 48) == 48) {
			b->set_visible(!b->is_visible());
		}
	}
}

} // namespace

// The first byte picks one driver and the rest feeds it. The recording server is made before the
// tree and freed after it, so it is there for the nodes' whole life.
TANDU_FUZZ_TARGET(screen_nodes_2d) {
	tandu_fuzz::ensure_scene_types();
	ScreenNodesReader in = { data, size };
	const uint8_t selector = in.byte();
	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	switch (selector % 4) {
		case 0:
			particle_ops(in, tree);
			break;
		case 1:
			camera_ops(in, tree);
			break;
		case 2:
			occluder_ops(in, tree);
			break;
		default:
			touch_ops(in, tree);
			break;
	}
	// Runs deferred calls while the tree and its nodes still exist; the second flush handles what
	// teardown queued, before the server goes.
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	memdelete(server);
	return 0;
}
