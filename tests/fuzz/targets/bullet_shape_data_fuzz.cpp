// Shape data for every kind of the Bullet server made from a byte stream:
// numbers that are zero, negative, huge, infinite or NaN, vectors, planes,
// height-map dictionaries with any keys and sizes, images, odd concave
// arrays and point lists, then a rigid body and a static body using the
// shape, stepped 10 times over a floor. Refused data must leave the server
// usable; nothing may crash or hang.
//
// Layout: a kind byte, then a Variant: a form byte and its values (a
// dictionary holds up to 5 entries of a key byte and a leaf Variant); then a
// body scale and a start height. A number is two bytes: 0x7FFF NaN, 0x7FFE
// infinity, 0x7FFD 1e30, 0x7FFC -1e30, 0x7FFB 65536, otherwise the signed
// number / 64.
#include "fuzz_target.h"

#include "core/dictionary.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "modules/bullet/bullet_physics_server.h"

#include <cmath>
#include <cstring>

namespace {

// Points and samples a stream may ask for: enough for every edge case,
// few enough to step quickly.
constexpr int BULLET_FUZZ_MAX_POINTS = 64;
constexpr int BULLET_FUZZ_MAX_SAMPLES = 256;
constexpr int BULLET_FUZZ_STEPS = 10;

struct BulletFuzzReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }

	real_t number() {
		const int v = int16_t(byte() | (byte() << 8));
		switch (v) {
			case 0x7FFF: return NAN;
			case 0x7FFE: return INFINITY;
			case 0x7FFD: return 1e30f;
			case 0x7FFC: return -1e30f;
			case 0x7FFB: return 65536;
			default: return real_t(v) / 64;
		}
	}

	Vector3 vector() {
		const real_t x = number();
		const real_t y = number();
		return Vector3(x, y, number());
	}

	Variant leaf() {
		switch (byte() % 9) {
			case 0: return number();
			case 1: return int(number());
			case 2: return vector();
			case 3: {
				const Vector3 n = vector();
				return Plane(n, number());
			}
			case 4: {
				PoolVector<Vector3> points;
				const int count = byte() % BULLET_FUZZ_MAX_POINTS;
				for (int i = 0; i < count; i++) {
					points.push_back(vector());
				}
				return points;
			}
			case 5: {
				PoolVector<real_t> samples;
				const int count = byte() % BULLET_FUZZ_MAX_SAMPLES;
				for (int i = 0; i < count; i++) {
					samples.push_back(number());
				}
				return samples;
			}
			case 6: {
				const int w = byte() % 8 + 1;
				const int h = byte() % 8 + 1;
				const bool float_format = byte() & 1;
				PoolVector<uint8_t> bytes;
				const int pixel = float_format ? 4 : 3;
				FAIL_IF_V(bytes.resize(w * h * pixel) != OK, Variant());
				{
					PoolVector<uint8_t>::Write wr = bytes.write();
					for (int i = 0; i < w * h; i++) {
						if (float_format) {
							const float sample = number();
							memcpy(wr.ptr() + i * 4, &sample, 4);
						} else {
							wr[i * 3] = byte();
							wr[i * 3 + 1] = byte();
							wr[i * 3 + 2] = byte();
						}
					}
				}
				Ref<Image> image;
				image.instance();
				image->create(w, h, false, float_format ? Image::FORMAT_RF : Image::FORMAT_RGB8, bytes);
				return image;
			}
			case 7: return bool(byte() & 1);
			default: return Variant();
		}
	}

	Variant tree() {
		if (byte() % 3) {
			return leaf();
		}
		static const char *const keys[] = { "radius", "height", "length", "slips_on_slope", "width", "depth", "heights", "min_height", "max_height" };
		Dictionary d;
		const int count = byte() % 6;
		for (int i = 0; i < count; i++) {
			d[keys[byte() % 9]] = leaf();
		}
		return d;
	}
};

} // namespace

TANDU_FUZZ_TARGET(bullet_shape_data) {
	BulletFuzzReader in{ data, size };
	BulletPhysicsServer *server = memnew(BulletPhysicsServer);
	PhysicsServer *ps = server;
	server->init();

	const PhysicsServer::ShapeType kind = PhysicsServer::ShapeType(in.byte() % 9);
	const RID shape = server->shape_create(kind);
	server->shape_set_data(shape, in.tree());
	if (in.byte() & 1) {
		server->shape_set_data(shape, in.tree()); // a change while unused
	}
	const Vector3 scale = in.vector();
	const real_t height = in.number();

	const RID space = server->space_create();
	server->space_set_active(space, true);
	const RID floor_shape = server->shape_create(PhysicsServer::SHAPE_PLANE);
	server->shape_set_data(floor_shape, Plane(Vector3(0, 1, 0), 0));
	const RID floor = ps->body_create(PhysicsServer::BODY_MODE_STATIC);
	ps->body_add_shape(floor, floor_shape);
	server->body_set_space(floor, space);

	const RID still = ps->body_create(PhysicsServer::BODY_MODE_STATIC);
	ps->body_add_shape(still, shape, Transform(Basis().scaled(scale), Vector3(3, 0, 0)));
	server->body_set_space(still, space);
	const RID body = ps->body_create(PhysicsServer::BODY_MODE_RIGID);
	ps->body_add_shape(body, shape);
	server->body_set_state(body, PhysicsServer::BODY_STATE_TRANSFORM, Transform(Basis().scaled(scale), Vector3(0, height, 0)));
	server->body_set_space(body, space);
	server->body_set_max_contacts_reported(body, 4);

	for (int i = 0; i < BULLET_FUZZ_STEPS; i++) {
		server->step(1.0 / 60.0);
		if (i == BULLET_FUZZ_STEPS / 2) {
			server->shape_set_data(shape, in.tree()); // a change while in use
		}
	}

	server->free(body);
	server->free(still);
	server->free(floor);
	server->free(floor_shape);
	server->free(space);
	server->free(shape);
	server->finish();
	memdelete(server);
	return 0;
}
