// Native-script registrations as a library makes them, with counts,
// defaults, names and kinds taken from the input: argument records are as
// many as the library says, but the default counts, types and hints are
// whatever the input gives. The class table must come out consistent and
// the language must free it without touching freed or foreign memory.
#include "fuzz_bytes.h"
#include "fuzz_target.h"

#include "core/variant.h"
#include "modules/redozevi/nativescript/nativescript.h"
#include "modules/redozevi/redozevi_api.h"

#include <cstring>
#include <vector>

namespace {

struct RecordsInput : tandu_fuzz::FuzzBytes {
	// One of a few names, so that registrations meet each other.
	const char *name() {
		static const char *const names[] = { "A", "B", "C", "Reference", "", "_get", "_set" };
		return names[byte() % (sizeof(names) / sizeof(names[0]))];
	}
};

void *records_create(tandu_object *, void *) { return nullptr; }
void records_destroy(tandu_object *, void *, void *) {}
tandu_variant records_method(tandu_object *, void *, void *, int, tandu_variant **) {
	tandu_variant v;
	tandu_variant_new_nil(&v);
	return v;
}
void records_set(tandu_object *, void *, void *, tandu_variant *) {}
tandu_variant records_get(tandu_object *, void *, void *) {
	tandu_variant v;
	tandu_variant_new_nil(&v);
	return v;
}
int records_frees = 0;
void records_free(void *) { records_frees++; }

// A valid variant of a kind the input picks.
void records_variant(RecordsInput &p_in, tandu_variant *r_value) {
	switch (p_in.byte() % 4) {
		case 0:
			tandu_variant_new_nil(r_value);
			break;
		case 1:
			tandu_variant_new_int(r_value, p_in.number());
			break;
		case 2:
			tandu_variant_new_real(r_value, p_in.number() / 7.0);
			break;
		default: {
			tandu_string text = tandu_string_chars_to_utf8(p_in.name());
			tandu_variant_new_string(r_value, &text);
			tandu_string_destroy(&text);
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(nativescript_records) {
	NativeScriptLanguage *language = memnew(NativeScriptLanguage);
	String handle = "res://fuzz.so";
	RecordsInput in;
	in.data = data;
	in.size = size;
	tandu_class_create_callback create = { records_create, nullptr, records_free };
	tandu_class_destroy_callback destroy = { records_destroy, nullptr, records_free };
	tandu_method_callback method = { records_method, nullptr, records_free };
	tandu_property_set_callback setter = { records_set, nullptr, records_free };
	tandu_property_get_callback getter = { records_get, nullptr, records_free };

	for (int step = 0; step < 64 && in.at < in.size; step++) {
		switch (in.byte() % 7) {
			case 0:
				tandu_nativescript_register_class(&handle, in.name(), in.name(), create, destroy);
				break;
			case 1:
				tandu_nativescript_register_tool_class(&handle, in.name(), in.name(), create, destroy);
				break;
			case 2: {
				tandu_method_options options = { in.number() };
				tandu_nativescript_register_method(&handle, in.name(), in.name(), options, method);
				break;
			}
			case 3: {
				tandu_property_options options;
				memset(&options, 0, sizeof(options));
				options.rset_mode = in.number();
				options.type = in.byte() % Variant::VARIANT_MAX;
				options.hint = in.byte() % 30;
				options.usage = in.number();
				tandu_string_new(&options.hint_string);
				records_variant(in, &options.default_value);
				tandu_nativescript_register_property(&handle, in.name(), in.name(), &options, setter, getter);
				tandu_string_destroy(&options.hint_string);
				tandu_variant_destroy(&options.default_value);
				break;
			}
			case 4: {
				int count = in.byte() % 8;
				std::vector<tandu_signal_argument_record> args(count);
				for (int i = 0; i < count; i++) {
					memset(&args[i], 0, sizeof(args[i]));
					args[i].name = tandu_string_chars_to_utf8(in.name());
					args[i].type = in.number();
					args[i].hint = in.number();
					tandu_string_new(&args[i].hint_string);
					args[i].usage = in.number();
					records_variant(in, &args[i].default_value);
				}
				tandu_signal_record signal;
				memset(&signal, 0, sizeof(signal));
				signal.name = tandu_string_chars_to_utf8(in.name());
				signal.num_args = count;
				signal.args = count ? args.data() : nullptr;
				signal.num_default_args = (int8_t)in.byte();
				tandu_nativescript_register_signal(&handle, in.name(), &signal);
				tandu_string_destroy(&signal.name);
				for (int i = 0; i < count; i++) {
					tandu_string_destroy(&args[i].name);
					tandu_string_destroy(&args[i].hint_string);
					tandu_variant_destroy(&args[i].default_value);
				}
				break;
			}
			case 5: {
				int count = in.byte() % 6;
				std::vector<tandu_method_argument_record> args(count);
				for (int i = 0; i < count; i++) {
					args[i].name = tandu_string_chars_to_utf8(in.name());
					args[i].type = in.number();
					args[i].hint = in.number();
					args[i].hint_string = tandu_string_chars_to_utf8(in.name());
				}
				tandu_nativescript_set_method_argument_information(&handle, in.name(), in.name(), count, count ? args.data() : nullptr);
				for (int i = 0; i < count; i++) {
					tandu_string_destroy(&args[i].name);
					tandu_string_destroy(&args[i].hint_string);
				}
				break;
			}
			default: {
				tandu_string doc = tandu_string_chars_to_utf8(in.name());
				tandu_nativescript_set_class_documentation(&handle, in.name(), doc);
				tandu_nativescript_set_method_documentation(&handle, in.name(), in.name(), doc);
				tandu_string_destroy(&doc);
			}
		}
	}

	// Every signal keeps no more defaults than arguments; every base
	// pointer leads to a class of the same table.
	Map<StringName, NativeScriptDesc> &classes = language->library_class_tables[handle];
	for (Map<StringName, NativeScriptDesc>::Element *C = classes.front(); C; C = C->next()) {
		for (Map<StringName, NativeScriptDesc::Signal>::Element *S = C->get().signals.front(); S; S = S->next()) {
			if (S->get().info.default_args.size() > S->get().info.args.size()) {
				abort();
			}
		}
		if (C->get().base_desc) {
			bool found = false;
			for (Map<StringName, NativeScriptDesc>::Element *B = classes.front(); B; B = B->next()) {
				found = found || &B->get() == C->get().base_desc;
			}
			if (!found) {
				abort();
			}
		}
	}
	language->finish();
	memdelete(language);
	return 0;
}
