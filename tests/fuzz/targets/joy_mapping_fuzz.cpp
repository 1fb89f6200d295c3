// Controller mapping rows and the raw joypad changes that follow them. The
// text before the first zero byte is the rows, one a line, as the
// environment gives them; the bytes after it are steps: pads connect under
// the GUID of a row (or none) and disconnect, rows are added again, removed
// and made the fallback, and raw buttons, axes and hats of any number
// arrive, as do joypad events that a script builds. After every step each
// pad must sit on a row that exists, or on none.
#include "fuzz_bytes.h"
#include "fuzz_target.h"

#include "core/os/input_event.h"
#include "main/input_default.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each input quick.
constexpr int JOY_MAPPING_MAX_STEPS = 256;

class FuzzJoypadInput : public InputDefault {
public:
	bool mappings_in_range() const {
		const int count = mapping_db.size();
		if (fallback_mapping < -1 || fallback_mapping >= count) {
			return false;
		}
		for (const Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
			if (E->get().mapping < -1 || E->get().mapping >= count) {
				return false;
			}
		}
		return true;
	}
};

} // namespace

TANDU_FUZZ_TARGET(joy_mapping) {
	size_t text_size = 0;
	while (text_size < size && data[text_size] != 0) {
		text_size++;
	}
	String text;
	text.parse_utf8((const char *)data, (int)text_size);
	const Vector<String> rows = text.split("\n");

	FuzzJoypadInput input;
	for (int i = 0; i < rows.size(); i++) {
		input.add_joy_mapping(rows[i], i % 2 == 1);
	}
	if (!input.mappings_in_range()) {
		abort();
	}

	tandu_fuzz::FuzzBytes in;
	in.data = data;
	in.size = size;
	in.at = text_size < size ? text_size + 1 : size;

	// A row's GUID, as a pad or a script would name it; past the rows, none.
	auto guid_of = [&rows](uint8_t p_pick) {
		if (p_pick >= rows.size()) {
			return String();
		}
		return rows[p_pick].get_slice(",", 0);
	};

	for (int step = 0; step < JOY_MAPPING_MAX_STEPS && in.at < in.size; step++) {
		const uint8_t op = in.byte();
		const int device = int(in.byte() % 20) - 2;
		switch (op % 10) {
			case 0:
				input.joy_connection_changed(device, true, "Pad", guid_of(in.byte()));
				break;
			case 1:
				input.joy_connection_changed(device, false, "", "");
				break;
			case 2: {
				const int button = int(in.byte()) - 8;
				input.joy_button(device, button, in.byte() & 1);
			} break;
			case 3: {
				const int axis = int(in.byte() % 14) - 2;
				InputDefault::JoyAxis reading;
				reading.min = in.byte() & 1 ? -1 : 0;
				// Mostly within the range; the two ends of the byte stand for
				// the undefined and unbounded readings a native driver may pass.
				const int8_t raw = int8_t(in.byte());
				reading.value = raw == -128 ? NAN : raw == 127 ? INFINITY : raw / 100.0f;
				input.joy_axis(device, axis, reading);
			} break;
			case 4:
				input.joy_hat(device, in.byte());
				break;
			case 5: {
				const uint8_t pick = in.byte();
				if (pick < rows.size()) {
					input.add_joy_mapping(rows[pick], true);
				}
			} break;
			case 6:
				input.remove_joy_mapping(guid_of(in.byte()));
				break;
			case 7:
				input.set_fallback_mapping(guid_of(in.byte()));
				break;
			case 8: {
				// Joypad events with any device, button and axis, as scripts
				// build them.
				Ref<InputEventJoypadButton> jb;
				jb.instance();
				jb->set_device(in.number());
				jb->set_button_index(in.number());
				jb->set_pressed(in.byte() & 1);
				input.parse_input_event(jb);
				Ref<InputEventJoypadMotion> jm;
				jm.instance();
				jm->set_device(jb->get_device());
				jm->set_axis(jb->get_button_index());
				jm->set_axis_value(int8_t(in.byte()) / 100.0f);
				input.parse_input_event(jm);
				if (input.is_joy_button_pressed(jb->get_device(), jb->get_button_index()) != jb->is_pressed()) {
					abort();
				}
			} break;
			default:
				input.get_joy_name(device);
				input.is_joy_mapped(device);
				input.get_connected_joypads();
				input.get_unused_joy_id();
				break;
		}
		if (!input.mappings_in_range()) {
			abort();
		}
	}
	return 0;
}
