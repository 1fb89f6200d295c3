// Native scripts and the C tables.
//
// - `Object::call` of a native-script method (one integer argument, an
//   integer result, registered through the native-script C functions as a
//   library registers it) against the same method in ROVozazu (aim: no
//   slower), and against the floor of the call: the same arguments and result
//   passed as variants to a plain C++ function, which is what marshalling
//   costs without any dispatch.
// - A C table entry called through its slot (an indirect call a library
//   makes) against the engine operation called directly (aim: within 2 ns).
//
// The "library" is compiled into the benchmark: its callbacks are what a C
// library's would be, without the loading, which is not measured.
#include "bench_engine.h"
#include "bench_pair.h"
#include "rovozazu_corpus.h"

#include "core/class_db.h"
#include "core/array.h"
#include "core/global_constants.h"
#include "core/math/vector3.h"
#include "core/os/os.h"
#include "core/reference.h"
#include "core/variant_call.h"
#include "modules/redozevi/nativescript/nativescript.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/rovozazu/rovozazu.h"

namespace {

const char *const redozevi_bench_library = "res://bench_library.so";

void *redozevi_bench_create(tandu_object *, void *) {
	return nullptr;
}

void redozevi_bench_destroy(tandu_object *, void *, void *) {}

// add(k): k + 1, as a C library writes it.
tandu_variant redozevi_bench_add(tandu_object *, void *, void *, int p_num_args, tandu_variant **p_args) {
	tandu_variant result;
	tandu_variant_new_int(&result, (p_num_args > 0 ? tandu_variant_as_int(p_args[0]) : 0) + 1);
	return result;
}

void redozevi_bench_ensure() {
	if (!_VariantCall::type_funcs) {
		register_variant_methods();
	}
	if (GlobalConstants::get_global_constant_count() == 0) {
		register_global_constants();
	}
	bench_ensure_core();
	bench_ensure_os(Size2(64, 64), false);
	ClassDB::register_class<Reference>();
	if (!ClassDB::class_exists("NativeScript")) {
		ClassDB::register_class<REDozeviLibrary>();
		ClassDB::register_class<NativeScript>();
	}
	// The script language is set up once for every case, with the scene
	// types it names: a language started here first would not know them.
	ROVozazuCorpus::ensure_language();
	if (!NativeScriptLanguage::singleton) {
		static NativeScriptLanguage language;
	}
}

// A Reference carrying the native class. Its library file does not exist:
// the class table is filled here, after the script named the library, as the
// library's init hook would fill it.
Ref<Reference> redozevi_bench_native_object() {
	Ref<ConfigFile> config;
	config.instance();
	config->set_value("entry", OS::get_singleton()->get_name(), redozevi_bench_library);
	Ref<REDozeviLibrary> library;
	library.instance();
	library->set_config_file(config);
	Ref<NativeScript> script;
	script.instance();
	script->set_class_name("Adder");
	script->set_library(library);
	String handle = redozevi_bench_library;
	tandu_class_create_callback create = { redozevi_bench_create, nullptr, nullptr };
	tandu_class_destroy_callback destroy = { redozevi_bench_destroy, nullptr, nullptr };
	tandu_nativescript_register_class(&handle, "Adder", "Reference", create, destroy);
	tandu_method_options options = { 0 };
	tandu_method_callback add = { redozevi_bench_add, nullptr, nullptr };
	tandu_nativescript_register_method(&handle, "Adder", "add", options, add);
	Ref<Reference> object;
	object.instance();
	ScriptInstance *instance = script->instance_create(object.ptr());
	if (!instance) {
		return Ref<Reference>();
	}
	object->set_script_instance(instance);
	return object;
}

void native_script_call_native(benchmark::State &state) {
	redozevi_bench_ensure();
	Ref<Reference> object = redozevi_bench_native_object();
	if (object.is_null()) {
		state.SkipWithError("the native class is not registered");
		return;
	}
	const StringName add = "add";
	Variant k = 41;
	const Variant *args[1] = { &k };
	Variant::CallError ce;
	for (auto _ : state) {
		benchmark::DoNotOptimize(object->call(add, args, 1, ce));
	}
	if (int(object->call(add, args, 1, ce)) != 42) {
		state.SkipWithError("the native method answered wrongly");
	}
}

void native_script_call_rovozazu(benchmark::State &state) {
	redozevi_bench_ensure();
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code("extends Reference\nfunc add(k):\n\treturn k + 1\n");
	if (script->reload() != OK) {
		state.SkipWithError("script failed to compile");
		return;
	}
	Ref<Reference> object;
	object.instance();
	object->set_script(script.get_ref_ptr());
	const StringName add = "add";
	Variant k = 41;
	const Variant *args[1] = { &k };
	Variant::CallError ce;
	for (auto _ : state) {
		benchmark::DoNotOptimize(object->call(add, args, 1, ce));
	}
}

Variant __attribute__((noinline)) redozevi_bench_marshalled_add(const Variant **p_args, int p_argcount) {
	return (int64_t)*p_args[0] + 1;
}

void native_script_call_floor(benchmark::State &state) {
	Variant k = 41;
	const Variant *args[1] = { &k };
	for (auto _ : state) {
		benchmark::DoNotOptimize(redozevi_bench_marshalled_add(args, 1));
	}
}

// The slot is read anew each round, as a library reads it from the table.
void table_entry_call_table(benchmark::State &state) {
	Variant value = 7;
	const tandu_core_api_struct *volatile api = &api_struct;
	int64_t sum = 0;
	for (auto _ : state) {
		sum += api->tandu_variant_as_int(reinterpret_cast<const tandu_variant *>(&value));
	}
	benchmark::DoNotOptimize(sum);
}

int64_t __attribute__((noinline)) redozevi_bench_direct_as_int(const Variant &p_value) {
	return (int64_t)p_value;
}

void table_entry_call_direct(benchmark::State &state) {
	Variant value = 7;
	int64_t sum = 0;
	for (auto _ : state) {
		sum += redozevi_bench_direct_as_int(value);
	}
	benchmark::DoNotOptimize(sum);
}

} // namespace

TANDU_BENCH_PATHS(native_script_call, native_script_call_native, native_script_call_rovozazu);
TANDU_BENCH_FLOOR(native_script_call_marshalling, native_script_call_native, native_script_call_floor);
TANDU_BENCH_FLOOR(table_entry_call, table_entry_call_table, table_entry_call_direct);

// The built-in value entries through the table against the same engine
// operations called directly (aim: one indirect call more, within 2 ns or
// 1.2x), and a million variants made and destroyed both ways (aim: within
// 1.5x).
namespace {

void value_vector3_dot_table(benchmark::State &state) {
	const tandu_core_api_struct *volatile api = &api_struct;
	tandu_vector3 a, b;
	api->tandu_vector3_new(&a, 1, 2, 3);
	api->tandu_vector3_new(&b, 4, 5, 6);
	float sum = 0;
	for (auto _ : state) {
		sum += api->tandu_vector3_dot(&a, &b);
		benchmark::DoNotOptimize(&a);
	}
	benchmark::DoNotOptimize(sum);
}

float __attribute__((noinline)) redozevi_bench_dot(const Vector3 &p_a, const Vector3 &p_b) {
	return p_a.dot(p_b);
}

void value_vector3_dot_direct(benchmark::State &state) {
	Vector3 a(1, 2, 3), b(4, 5, 6);
	float sum = 0;
	for (auto _ : state) {
		sum += redozevi_bench_dot(a, b);
		benchmark::DoNotOptimize(&a);
	}
	benchmark::DoNotOptimize(sum);
}

const char *const redozevi_bench_text = "the quick brown fox jumps over the lazy dog near the riverbank at dawn";

void value_string_find_table(benchmark::State &state) {
	const tandu_core_api_struct *volatile api = &api_struct;
	tandu_string text = api->tandu_string_chars_to_utf8(redozevi_bench_text);
	tandu_string what = api->tandu_string_chars_to_utf8("dawn");
	int64_t sum = 0;
	for (auto _ : state) {
		sum += api->tandu_string_find(&text, what);
	}
	benchmark::DoNotOptimize(sum);
	api->tandu_string_destroy(&what);
	api->tandu_string_destroy(&text);
}

int __attribute__((noinline)) redozevi_bench_find(const String &p_text, const String &p_what) {
	return p_text.find(p_what);
}

void value_string_find_direct(benchmark::State &state) {
	String text = redozevi_bench_text;
	String what = "dawn";
	int64_t sum = 0;
	for (auto _ : state) {
		sum += redozevi_bench_find(text, what);
	}
	benchmark::DoNotOptimize(sum);
}

void value_array_append_table(benchmark::State &state) {
	const tandu_core_api_struct *volatile api = &api_struct;
	tandu_variant value;
	api->tandu_variant_new_int(&value, 7);
	for (auto _ : state) {
		tandu_array array;
		api->tandu_array_new(&array);
		for (int i = 0; i < 1000; i++) {
			api->tandu_array_append(&array, &value);
		}
		api->tandu_array_destroy(&array);
	}
}

void __attribute__((noinline)) redozevi_bench_append(Array &p_array, const Variant &p_value) {
	p_array.push_back(p_value);
}

void value_array_append_direct(benchmark::State &state) {
	Variant value = 7;
	for (auto _ : state) {
		Array array;
		for (int i = 0; i < 1000; i++) {
			redozevi_bench_append(array, value);
		}
	}
}

void value_variants_table(benchmark::State &state) {
	const tandu_core_api_struct *volatile api = &api_struct;
	tandu_string text = api->tandu_string_chars_to_utf8("text");
	for (auto _ : state) {
		for (int i = 0; i < 1000000; i++) {
			tandu_variant v;
			if (i & 1) {
				api->tandu_variant_new_string(&v, &text);
			} else {
				api->tandu_variant_new_int(&v, i);
			}
			api->tandu_variant_destroy(&v);
		}
	}
	api->tandu_string_destroy(&text);
}

void __attribute__((noinline)) redozevi_bench_variant(int p_i, const String &p_text) {
	Variant v = (p_i & 1) ? Variant(p_text) : Variant(p_i);
	benchmark::DoNotOptimize(&v);
}

void value_variants_direct(benchmark::State &state) {
	String text = "text";
	for (auto _ : state) {
		for (int i = 0; i < 1000000; i++) {
			redozevi_bench_variant(i, text);
		}
	}
}

} // namespace

TANDU_BENCH_PATHS(c_table_vector3_dot, value_vector3_dot_table, value_vector3_dot_direct);
TANDU_BENCH_PATHS(c_table_string_find, value_string_find_table, value_string_find_direct);
TANDU_BENCH_PATHS(c_table_array_append_1000, value_array_append_table, value_array_append_direct);
TANDU_BENCH_PATHS(c_table_variants_1m, value_variants_table, value_variants_direct);
