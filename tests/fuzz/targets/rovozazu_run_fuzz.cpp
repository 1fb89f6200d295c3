// ROVozazu source compiled and run: a fresh script and instance per input,
// every function without arguments called once, with the machine's budget
// bounding loops and calls so each input ends quickly.
#include "fuzz_target.h"

#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"

namespace {

// Loop rounds and calls one input may spend.
const int64_t INPUT_BUDGET = 20000;

void ensure_language() {
	if (!ROVozazuLanguage::get_singleton()) {
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
}

} // namespace

TANDU_FUZZ_TARGET(rovozazu_run) {
	ensure_language();
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		text = String();
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(text);
	if (script->reload() != OK || script->get_instance_base_type() != StringName("Reference")) {
		return 0;
	}
	ROVozazuFunction::instruction_budget = INPUT_BUDGET;
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	if (obj.get_type() == Variant::OBJECT) {
		List<MethodInfo> methods;
		script->get_script_method_list(&methods);
		for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			if (E->get().args.size() == 0 && E->get().name != "_init") {
				obj.call(E->get().name);
			}
		}
	}
	ROVozazuFunction::instruction_budget = -1;
	return 0;
}
