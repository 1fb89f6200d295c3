// The C tables' variant entries with types, values and operators from the
// input: every value is built through a constructor, converted to every
// type, compared and combined with every operator, and destroyed once.
#include "fuzz_target.h"

#include "modules/redozevi/redozevi_api.h"

#include <cstring>

namespace {

struct VariantsInput {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint8_t byte() { return at < size ? data[at++] : 0; }
	float real() {
		uint32_t bits = 0;
		for (int i = 0; i < 4; i++) {
			bits = (bits << 8) | byte();
		}
		float value;
		memcpy(&value, &bits, sizeof(value));
		return value;
	}
};

void variants_make(VariantsInput &p_in, tandu_variant *r_value) {
	const tandu_core_api_struct &api = api_struct;
	switch (p_in.byte() % 10) {
		case 0:
			api.tandu_variant_new_nil(r_value);
			break;
		case 1:
			api.tandu_variant_new_bool(r_value, p_in.byte() & 1);
			break;
		case 2:
			api.tandu_variant_new_int(r_value, (int64_t)p_in.byte() - 128);
			break;
		case 3:
			api.tandu_variant_new_real(r_value, p_in.real());
			break;
		case 4: {
			char text[8] = { 0 };
			for (int i = 0; i < 7; i++) {
				text[i] = (char)p_in.byte();
			}
			tandu_string s = api.tandu_string_chars_to_utf8_with_len(text, 7);
			api.tandu_variant_new_string(r_value, &s);
			api.tandu_string_destroy(&s);
			break;
		}
		case 5: {
			tandu_vector3 v;
			api.tandu_vector3_new(&v, p_in.real(), p_in.real(), p_in.real());
			api.tandu_variant_new_vector3(r_value, &v);
			break;
		}
		case 6: {
			tandu_color c;
			api.tandu_color_new_rgba(&c, p_in.real(), p_in.real(), p_in.real(), p_in.real());
			api.tandu_variant_new_color(r_value, &c);
			break;
		}
		case 7: {
			tandu_basis b;
			api.tandu_basis_new(&b);
			api.tandu_variant_new_basis(r_value, &b);
			break;
		}
		case 8: {
			tandu_array a;
			api.tandu_array_new(&a);
			api.tandu_variant_new_array(r_value, &a);
			api.tandu_array_destroy(&a);
			break;
		}
		default: {
			tandu_pool_int_array p;
			api.tandu_pool_int_array_new(&p);
			api.tandu_pool_int_array_push_back(&p, p_in.byte());
			api.tandu_variant_new_pool_int_array(r_value, &p);
			api.tandu_pool_int_array_destroy(&p);
		}
	}
}

} // namespace

TANDU_FUZZ_TARGET(native_variants) {
	const tandu_core_api_struct &api = api_struct;
	VariantsInput in{ data, size };
	for (int round = 0; round < 8 && in.at < in.size; round++) {
		tandu_variant a, b, result;
		variants_make(in, &a);
		variants_make(in, &b);
		api.tandu_variant_new_nil(&result);
		tandu_bool valid = false;
		api_1_1.tandu_variant_evaluate(in.byte() % 26, &a, &b, &result, &valid);
		api.tandu_variant_operator_equal(&a, &b);
		api.tandu_variant_operator_less(&a, &b);
		api.tandu_variant_booleanize(&a);
		tandu_string text = api.tandu_variant_as_string(&result);
		api.tandu_string_destroy(&text);
		tandu_dictionary d = api.tandu_variant_as_dictionary(&a);
		api.tandu_dictionary_destroy(&d);
		tandu_pool_vector2_array pool = api.tandu_variant_as_pool_vector2_array(&b);
		api.tandu_pool_vector2_array_destroy(&pool);
		tandu_transform t = api.tandu_variant_as_transform(&a);
		(void)t;
		api.tandu_variant_as_int(&b);
		api.tandu_variant_as_real(&a);
		tandu_string method = api.tandu_string_chars_to_utf8("length");
		tandu_variant_call_error error;
		tandu_variant called = api.tandu_variant_call(&a, &method, nullptr, 0, &error);
		api.tandu_variant_destroy(&called);
		api.tandu_string_destroy(&method);
		api.tandu_variant_destroy(&result);
		api.tandu_variant_destroy(&b);
		api.tandu_variant_destroy(&a);
	}
	return 0;
}
