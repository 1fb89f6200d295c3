// Camera projection setters and queries with values of every float class
// (zero, negative, tiny, huge, infinite, NaN) for fov, size, planes and
// offsets, both projections and keep modes, viewports of any size (zero
// included), and screen and world points of every class. Input: records of
// an op byte and an argument byte. Nothing may crash or hang, and a
// viewport without area must give no frustum.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/camera.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/recording_visual_server.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int CAMERA_MAX_RECORDS = 96;

float camera_fuzz_float(uint8_t p_byte) {
	switch (p_byte % 10) {
		case 0:
			return 0;
		case 1:
			return -1;
		case 2:
			return NAN;
		case 3:
			return INFINITY;
		case 4:
			return -INFINITY;
		case 5:
			return 1e30f;
		case 6:
			return 1e-30f;
		default:
			return (int(p_byte) - 100) * 0.7f;
	}
}

} // namespace

TANDU_FUZZ_TARGET(camera_projection) {
	tandu_fuzz::ensure_scene_types();
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	{
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		Camera *cam = memnew(Camera);
		tree->get_root()->add_child(cam);
		size_t at = 0;
		auto byte = [&]() { return at < size ? data[at++] : uint8_t(0); };
		for (int r = 0; r < CAMERA_MAX_RECORDS && at < size; r++) {
			const uint8_t op = byte();
			const float a = camera_fuzz_float(byte());
			switch (op % 12) {
				case 0:
					cam->set_perspective(a, camera_fuzz_float(op), camera_fuzz_float(op >> 3));
					break;
				case 1:
					cam->set_orthogonal(a, camera_fuzz_float(op), camera_fuzz_float(op >> 3));
					break;
				case 2:
					cam->set_keep_aspect_mode(Camera::KeepAspect(op >> 7));
					break;
				case 3:
					cam->set_h_offset(a);
					cam->set_v_offset(camera_fuzz_float(op));
					break;
				case 4:
					tree->get_root()->set_size_override(true, Size2(std::fabs(a) < 1e6f ? std::fabs(a) : 0, op & 1 ? 0 : 300));
					break;
				case 5:
					cam->project_ray_normal(Vector2(a, camera_fuzz_float(op)));
					cam->project_ray_origin(Vector2(a, camera_fuzz_float(op)));
					break;
				case 6:
					cam->unproject_position(Vector3(a, camera_fuzz_float(op), -3));
					break;
				case 7:
					cam->project_position(Vector2(a, camera_fuzz_float(op)));
					cam->is_position_behind(Vector3(0, 0, a));
					break;
				case 8: {
					const Vector<Plane> planes = cam->get_frustum();
					const Size2 vs = tree->get_root()->get_visible_rect().size;
					if (!(vs.x > 0 && vs.y > 0) && planes.size()) {
						abort();
					}
				} break;
				case 9:
					cam->get_near_plane_points();
					break;
				case 10:
					cam->set_transform(Transform(Basis(Vector3(0, 1, 0), a), Vector3(a, 0, 0)));
					tree->flush_transform_notifications();
					break;
				default:
					cam->set_cull_mask_bit(int(int8_t(op)), true);
					cam->set_projection(Camera::Projection(op % 3));
					break;
			}
		}
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
	}
	memdelete(server);
	return 0;
}
