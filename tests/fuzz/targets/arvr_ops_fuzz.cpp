// AR/VR server, interface and tracker operations in any order, with frames
// between: interfaces added, removed, initialised and made primary; trackers
// made, registered, removed and freed (also while registered); poses,
// buttons, hands, joypad ids and world scales of every float class; the
// mobile VR interface fed with sensor readings. Each byte picks an operation
// and the bytes after it its arguments (a float byte of 0x80 and up picks
// NaN, infinities, 0, huge or tiny values). Nothing may crash, and what the
// server hands out must stay sound: the world scale above 0, the poses
// trackers keep and the mobile interface's orientation finite.
#include "fuzz_target.h"

#include "core/math/finite.h"
#include "modules/mobile_vr/mobile_vr_interface.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Trackers one input may make.
constexpr int ARVR_FUZZ_MAX_TRACKERS = 16;

struct ARVRFuzzInput {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint8_t byte() { return at < size ? data[at++] : 0; }
	float real() {
		uint8_t b = byte();
		if (b < 0x80) {
			return (int(b) - 64) / 16.0f;
		}
		switch (b % 6) {
			case 0:
				return NAN;
			case 1:
				return INFINITY;
			case 2:
				return -INFINITY;
			case 3:
				return 0;
			case 4:
				return 1e30f;
			default:
				return 1e-30f;
		}
	}
	Vector3 vec() {
		float x = real();
		float y = real();
		float z = real();
		return Vector3(x, y, z);
	}
};

} // namespace

TANDU_FUZZ_TARGET(arvr_ops) {
	ARVRFuzzInput in{ data, size };
	ARVRServer *server = memnew(ARVRServer);
	std::vector<Ref<MobileVRInterface>> interfaces;
	std::vector<ARVRPositionalTracker *> trackers;
	uint64_t clock = 1000000;

	for (int step = 0; step < 256 && in.at < in.size; step++) {
		const uint8_t op = in.byte() % 16;
		const int which = in.byte();
		Ref<MobileVRInterface> iface = interfaces.empty() ? Ref<MobileVRInterface>() : interfaces[which % interfaces.size()];
		ARVRPositionalTracker *tracker = trackers.empty() ? nullptr : trackers[which % trackers.size()];
		switch (op) {
			case 0: {
				Ref<MobileVRInterface> made;
				made.instance();
				interfaces.push_back(made);
				server->add_interface(made);
			} break;
			case 1:
				if (iface.is_valid()) {
					server->remove_interface(iface);
				}
				break;
			case 2:
				if (iface.is_valid()) {
					iface->set_is_initialized(!iface->is_initialized());
				}
				break;
			case 3:
				if (iface.is_valid()) {
					iface->set_is_primary(which & 1);
				}
				break;
			case 4:
				if (int(trackers.size()) < ARVR_FUZZ_MAX_TRACKERS) {
					ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
					t->set_type(ARVRServer::TrackerType(1 << (which % 8)));
					trackers.push_back(t);
				}
				break;
			case 5:
				if (tracker) {
					if (which & 1) {
						server->add_tracker(tracker);
					} else {
						server->remove_tracker(tracker);
					}
				}
				break;
			case 6:
				if (tracker) {
					// Freed whether or not it is registered.
					for (size_t i = 0; i < trackers.size(); i++) {
						if (trackers[i] == tracker) {
							trackers.erase(trackers.begin() + i);
							break;
						}
					}
					memdelete(tracker);
					tracker = nullptr;
				}
				break;
			case 7:
				if (tracker) {
					Vector3 a = in.vec(), b = in.vec(), c = in.vec();
					tracker->set_orientation(Basis(a, b, c));
					tracker->set_rw_position(in.vec());
					tracker->set_position(in.vec());
				}
				break;
			case 8:
				server->set_world_scale(in.real());
				break;
			case 9:
				server->center_on_hmd(ARVRServer::RotationMode(which % 4), which & 4);
				break;
			case 10:
				clock += uint64_t(in.byte()) * 1000;
				server->_process();
				server->_mark_commit();
				break;
			case 11:
				server->find_by_type_and_id(ARVRServer::TrackerType(1 << (which % 8)), int(in.byte()) - 2);
				server->get_free_tracker_id_for_type(ARVRServer::TrackerType(1 << (which % 8)));
				break;
			case 12:
				if (tracker) {
					tracker->set_hand(ARVRPositionalTracker::TrackerHand(in.byte() % 4));
					tracker->set_joy_id(int(in.byte()) - 4);
					tracker->set_rumble(in.real());
				}
				break;
			case 13:
				if (iface.is_valid()) {
					Vector3 a = in.vec(), g = in.vec(), grav = in.vec(), m = in.vec();
					clock += uint64_t(in.byte()) * 1000;
					iface->update_from_readings(a, g, grav, m, clock);
				}
				break;
			case 14:
				if (iface.is_valid()) {
					iface->get_transform_for_eye(ARVRInterface::Eyes(which % 3), Transform());
					iface->get_projection_for_eye(ARVRInterface::Eyes(which % 3), 1.5, 0.05, 100);
				}
				break;
			default:
				if (tracker) {
					tracker->set_type(ARVRServer::TrackerType(1 << (which % 8)));
				}
				break;
		}

		if (!(server->get_world_scale() > 0) || !std::isfinite(server->get_world_scale())) {
			abort();
		}
		for (ARVRPositionalTracker *t : trackers) {
			// Trackers refuse what is not finite: what they keep stays so.
			if (!is_finite(Transform(t->get_orientation(), t->get_rw_position()))) {
				abort();
			}
		}
		for (const Ref<MobileVRInterface> &i : interfaces) {
			const Basis o = i->get_orientation();
			for (int r = 0; r < 3; r++) {
				if (!std::isfinite(o[r].x) || !std::isfinite(o[r].y) || !std::isfinite(o[r].z)) {
					abort();
				}
			}
		}
	}

	for (ARVRPositionalTracker *t : trackers) {
		memdelete(t);
	}
	interfaces.clear();
	memdelete(server);
	return 0;
}
