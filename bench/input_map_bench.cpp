// Action matching: every incoming event asked against every action of a
// project-sized input map (as the default input does per event), against a
// plain linear scan over the same bindings held as key codes and buttons.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/keyboard.h"

#include <vector>

namespace {

const int ACTION_COUNT = 60;
const int EVENT_COUNT = 64;

struct Binding {
	int action; // Bindings are stored grouped by action, three each.
	bool is_key;
	uint32_t code;
};

struct Fixture {
	InputMap *map = nullptr;
	std::vector<StringName> actions;
	std::vector<Ref<InputEvent>> events;
	std::vector<Binding> bindings;

	Fixture() {
		bench_ensure_core();
		InputEventKey::initialize_class();
		InputEventJoypadButton::initialize_class();
		InputMap::initialize_class();
		map = memnew(InputMap);

		// Each action: two keys and one joypad button, as a project's map.
		for (int i = 0; i < ACTION_COUNT; i++) {
			const StringName name = String("action_") + itos(i);
			actions.push_back(name);
			map->add_action(name);
			for (int k = 0; k < 2; k++) {
				const uint32_t code = KEY_A + ((i * 2 + k) % 26) + (i / 13) * 0x100;
				Ref<InputEventKey> key;
				key.instance();
				key->set_scancode(code);
				map->action_add_event(name, key);
				bindings.push_back({ i, true, code });
			}
			Ref<InputEventJoypadButton> jb;
			jb.instance();
			jb->set_button_index(i % JOY_BUTTON_MAX);
			jb->set_device(InputMap::ALL_DEVICES);
			map->action_add_event(name, jb);
			bindings.push_back({ i, false, (uint32_t)(i % JOY_BUTTON_MAX) });
		}
		for (int e = 0; e < EVENT_COUNT; e++) {
			if (e % 4 == 3) {
				Ref<InputEventJoypadButton> jb;
				jb.instance();
				jb->set_button_index(e % JOY_BUTTON_MAX);
				jb->set_pressed(true);
				events.push_back(jb);
			} else {
				Ref<InputEventKey> key;
				key.instance();
				key->set_scancode(KEY_A + (e % 26) + (e % 5) * 0x100);
				key->set_pressed(true);
				events.push_back(key);
			}
		}
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_ActionMatch(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		int matched = 0;
		for (const Ref<InputEvent> &event : f.events) {
			for (const StringName &action : f.actions) {
				bool pressed = false;
				float strength = 0.0f;
				if (f.map->event_get_action_status(event, action, &pressed, &strength) && pressed) {
					matched++;
				}
			}
		}
		benchmark::DoNotOptimize(matched);
	}
}

void BM_ActionMatchLinearScan(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		int matched = 0;
		for (const Ref<InputEvent> &event : f.events) {
			const InputEventKey *key = Object::cast_to<InputEventKey>(event.ptr());
			const InputEventJoypadButton *jb = Object::cast_to<InputEventJoypadButton>(event.ptr());
			// The bindings of action a are the three entries from a * 3 on.
			for (int a = 0; a < ACTION_COUNT; a++) {
				for (int i = a * 3; i < a * 3 + 3; i++) {
					const Binding &b = f.bindings[i];
					if (b.is_key ? (key && key->get_scancode() == b.code) : (jb && (uint32_t)jb->get_button_index() == b.code)) {
						matched++;
						break;
					}
				}
			}
		}
		benchmark::DoNotOptimize(matched);
	}
}

} // namespace

TANDU_BENCH_FLOOR(InputMapActionMatch, BM_ActionMatch, BM_ActionMatchLinearScan);
