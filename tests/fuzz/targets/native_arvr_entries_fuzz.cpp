// A native AR/VR library whose every answer comes from the input (names of
// any bytes, sizes, eye transforms and projections of every float class,
// versions, tables with a null callback), and that calls the AR/VR entries
// in any order: controllers added and removed by any id, with any name and
// hand, poses, buttons, axes, rumble, blits of any eye and rectangle. Each
// byte picks an operation and the bytes after it its arguments. Nothing may
// crash, and what the engine keeps must stay sound: each controller with a
// joypad holds a connected slot of its own, and tracked poses are finite.
#include "fuzz_target.h"

#include "core/math/finite.h"
#include "core/os/input_stub.h"
#include "modules/redozevi/arvr/arvr_interface_redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"
#include "support/recording_rasterizer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Operations one input may run.
constexpr int NATIVE_ARVR_FUZZ_STEPS = 256;

struct NativeArvrFuzzInput {
	const uint8_t *data = nullptr;
	size_t size = 0;
	size_t at = 0;
	uint8_t byte() { return at < size ? data[at++] : 0; }
	float real() {
		uint8_t b = byte();
		if (b < 0x80) {
			return (int(b) - 64) / 16.0f;
		}
		const float special[] = { NAN, INFINITY, -INFINITY, 0, 1e30f, 1e-30f };
		return special[b % 6];
	}
	// Up to 15 bytes of anything, NUL-terminated.
	std::string text() {
		std::string s;
		int length = byte() % 16;
		for (int i = 0; i < length; i++) {
			char c = (char)byte();
			s.push_back(c ? c : 'x');
		}
		return s;
	}
};

NativeArvrFuzzInput *native_arvr_in = nullptr;

// The driver side of 16 joypad slots, checked: a connection of a connected
// slot or a disconnection of a free one is a finding.
class NativeArvrFuzzPads : public tandu_test::InputStub {
	TDCLASS(NativeArvrFuzzPads, tandu_test::InputStub);

public:
	bool connected[16] = {};
	int get_unused_joy_id() override {
		for (int i = 0; i < 16; i++) {
			if (!connected[i]) {
				return i;
			}
		}
		return -1;
	}
	void joy_connection_changed(int p_idx, bool p_connected, const String &, const String &) override {
		if (p_idx < 0 || p_idx >= 16 || connected[p_idx] == p_connected) {
			abort();
		}
		connected[p_idx] = p_connected;
	}
	void joy_button(int p_device, int, bool) override {
		if (p_device < 0 || p_device >= 16 || !connected[p_device]) {
			abort();
		}
	}
	void joy_axis(int p_device, int, const JoyAxis &p_value) override {
		if (p_device < 0 || p_device >= 16 || !connected[p_device] || (p_value.min != 0 && p_value.min != -1)) {
			abort();
		}
	}
};

void *nafz_new(tandu_object *) { return native_arvr_in; }
void nafz_delete(void *) {}
tandu_string nafz_name(const void *) {
	std::string s = native_arvr_in->text();
	return api_struct.tandu_string_chars_to_utf8(s.c_str());
}
tandu_int nafz_capabilities(const void *) { return (tandu_int)native_arvr_in->byte() - 128; }
tandu_bool nafz_anchors(const void *) { return native_arvr_in->byte() & 1; }
void nafz_set_anchors(void *, tandu_bool) {}
tandu_bool nafz_stereo(const void *) { return native_arvr_in->byte() & 1; }
tandu_bool nafz_is_initialized(const void *) { return native_arvr_in->byte() & 1; }
tandu_bool nafz_initialize(void *) { return native_arvr_in->byte() & 1; }
void nafz_uninitialize(void *) {}
tandu_vector2 nafz_size(const void *) {
	tandu_vector2 v;
	v._opaque[0] = native_arvr_in->real();
	v._opaque[1] = native_arvr_in->real();
	return v;
}
tandu_transform nafz_eye(void *, tandu_int, tandu_transform *p_camera) {
	tandu_transform t = *p_camera;
	for (float &f : t._opaque) {
		if (native_arvr_in->byte() & 1) {
			f = native_arvr_in->real();
		}
	}
	return t;
}
void nafz_projection(void *, tandu_real *r_projection, tandu_int, tandu_real, tandu_real, tandu_real) {
	for (int i = 0; i < 16; i++) {
		r_projection[i] = native_arvr_in->real();
	}
}
void nafz_commit(void *, tandu_int, tandu_rid *p_render_target, tandu_rect2 *p_rect) {
	api_extension_arvr_struct.tandu_arvr_blit((tandu_int)native_arvr_in->byte() - 4, p_render_target, p_rect);
}
void nafz_process(void *) {}

const tandu_arvr_interface_redozevi native_arvr_fuzz_table = { { 1, 1 }, nafz_new, nafz_delete, nafz_name, nafz_capabilities, nafz_anchors,
	nafz_set_anchors, nafz_stereo, nafz_is_initialized, nafz_initialize, nafz_uninitialize, nafz_size, nafz_eye, nafz_projection, nafz_commit,
	nafz_process };

} // namespace

TANDU_FUZZ_TARGET(native_arvr_entries) {
	NativeArvrFuzzInput in;
	in.data = data;
	in.size = size;
	native_arvr_in = &in;
	ARVRServer *server = memnew(ARVRServer);
	NativeArvrFuzzPads *pads = memnew(NativeArvrFuzzPads);
	tandu_test::RecordingBackend backend;
	tandu_test::RecordingRasterizer rasterizer(&backend);
	Rasterizer *rasterizer_before = DodazoRuzuduGlobals::rasterizer;
	// Tables registered in one input: each stays alive for it.
	tandu_arvr_interface_redozevi tables[8];
	int table_count = 0;
	const tandu_arvr_api_struct &arvr = api_extension_arvr_struct;

	for (int step = 0; step < NATIVE_ARVR_FUZZ_STEPS && in.at < in.size; step++) {
		const uint8_t op = in.byte() % 12;
		const tandu_int id = (tandu_int)(in.byte() % 8) - 1;
		const int count = server->get_interface_count();
		Ref<ARVRInterface> iface = count ? server->get_interface(id < 0 ? 0 : id % count) : Ref<ARVRInterface>();
		switch (op) {
			case 0:
				if (table_count < 8) {
					tandu_arvr_interface_redozevi &t = tables[table_count++];
					t = native_arvr_fuzz_table;
					t.version.major = in.byte() % 13;
					t.version.minor = in.byte();
					if (in.byte() % 4 == 0) {
						// One callback left out.
						void **slots = reinterpret_cast<void **>(&t.constructor);
						slots[in.byte() % 15] = nullptr;
					}
					arvr.tandu_arvr_register_interface(&t);
				}
				break;
			case 1:
				if (iface.is_valid()) {
					if (in.byte() & 1) {
						iface->initialize();
					} else {
						iface->uninitialize();
					}
				}
				break;
			case 2:
				if (iface.is_valid()) {
					const ARVRInterface::Eyes eye = ARVRInterface::Eyes(in.byte() % 3);
					iface->get_name();
					iface->get_capabilities();
					iface->get_render_targetsize();
					iface->get_transform_for_eye(eye, Transform());
					iface->get_projection_for_eye(eye, in.real(), in.real(), in.real());
					DodazoRuzuduGlobals::rasterizer = (in.byte() & 1) ? &rasterizer : nullptr;
					iface->commit_for_eye(eye, RID(), Rect2(in.real(), in.real(), in.real(), in.real()));
					DodazoRuzuduGlobals::rasterizer = rasterizer_before;
					iface->process();
				}
				break;
			case 3:
				if (iface.is_valid()) {
					server->remove_interface(iface);
				}
				break;
			case 4: {
				std::string name = in.text();
				const tandu_int hand = (tandu_int)in.byte() - 128;
				const uint8_t flags = in.byte();
				arvr.tandu_arvr_add_controller(flags & 4 ? nullptr : name.c_str(), hand, flags & 1, flags & 2);
			} break;
			case 5:
				arvr.tandu_arvr_remove_controller(id);
				break;
			case 6: {
				tandu_transform t;
				for (float &f : t._opaque) {
					f = in.real();
				}
				const uint8_t flags = in.byte();
				arvr.tandu_arvr_set_controller_transform(id, flags & 4 ? nullptr : &t, flags & 1, flags & 2);
			} break;
			case 7:
				arvr.tandu_arvr_set_controller_button(id, (tandu_int)in.byte() - 8, in.byte() & 1);
				break;
			case 8:
				arvr.tandu_arvr_set_controller_axis(id, (tandu_int)in.byte() - 4, in.real(), in.byte() & 1);
				break;
			case 9: {
				arvr.tandu_arvr_get_controller_rumble(id);
				arvr.tandu_arvr_get_worldscale();
				arvr.tandu_arvr_get_reference_frame();
			} break;
			case 10: {
				tandu_rid rid;
				api_struct.tandu_rid_new(&rid);
				tandu_rect2 rect;
				api_struct.tandu_rect2_new(&rect, in.real(), in.real(), in.real(), in.real());
				DodazoRuzuduGlobals::rasterizer = (in.byte() & 1) ? &rasterizer : nullptr;
				arvr.tandu_arvr_blit((tandu_int)in.byte() - 4, (in.byte() & 1) ? nullptr : &rid, &rect);
				DodazoRuzuduGlobals::rasterizer = rasterizer_before;
			} break;
			default:
				server->set_world_scale(in.real());
				break;
		}

		// Every controller with a joypad holds a connected slot no other
		// controller holds; tracked poses stay finite.
		bool held[16] = {};
		for (int i = 0; i < server->get_tracker_count(); i++) {
			ARVRPositionalTracker *t = server->get_tracker(i);
			const int joy = t->get_joy_id();
			if (joy != -1) {
				if (joy < 0 || joy >= 16 || held[joy] || !pads->connected[joy]) {
					abort();
				}
				held[joy] = true;
			}
			if (!is_finite(Transform(t->get_orientation(), t->get_rw_position()))) {
				abort();
			}
		}
	}

	// The library takes its controllers away before it goes.
	while (server->get_tracker_count() > 0) {
		ARVRPositionalTracker *t = server->get_tracker(0);
		const int before = server->get_tracker_count();
		arvr.tandu_arvr_remove_controller(t->get_tracker_id());
		if (server->get_tracker_count() != before - 1) {
			abort();
		}
	}
	for (bool slot : pads->connected) {
		if (slot) {
			abort();
		}
	}
	memdelete(server);
	memdelete(pads);
	native_arvr_in = nullptr;
	return 0;
}
