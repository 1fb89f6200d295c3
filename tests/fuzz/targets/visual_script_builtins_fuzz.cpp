// Visual script built-in functions with argument values and types drawn from
// the input: byte 0 picks the function, then each argument is a type byte
// and its value's bytes. Every function must give a value or a failure with
// an argument index inside its inputs, never crash, hang or trap. The print
// functions and randomize are left out (output and the clock, nothing read);
// bytes2var never builds objects here (that path is the decoder's own target).
#include "fuzz_target.h"
#include "plain_objects.h"

#include "core/array.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/node_path.h"
#include "core/reference.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"

#include <cstdlib>
#include <cstring>

namespace {

struct BuiltinFuzzReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	uint64_t u64() {
		uint64_t v = 0;
		for (int i = 0; i < 8; i++) {
			v = (v << 8) | byte();
		}
		return v;
	}
	double real() {
		const uint64_t bits = u64();
		double d;
		memcpy(&d, &bits, sizeof(d));
		return d;
	}
	String text() {
		const int len = byte() % 32;
		String s;
		for (int i = 0; i < len; i++) {
			s += CharType(byte());
		}
		return s;
	}

	Variant value(int p_depth = 0) {
		switch (byte() % 14) {
			case 0: return Variant();
			case 1: return bool(byte() & 1);
			case 2: return (int64_t)u64();
			case 3: return real();
			case 4: return text();
			case 5: return Vector2(real(), real());
			case 6: return Color(real(), real(), real(), real());
			case 7: return NodePath(text());
			case 8: {
				PoolByteArray bytes;
				const int len = byte();
				for (int i = 0; i < len; i++) {
					bytes.push_back(byte());
				}
				return bytes;
			}
			case 9: {
				Array a;
				const int len = p_depth < 4 ? byte() % 4 : 0;
				for (int i = 0; i < len; i++) {
					a.push_back(value(p_depth + 1));
				}
				return a;
			}
			case 10: {
				Dictionary d;
				const int len = p_depth < 4 ? byte() % 4 : 0;
				for (int i = 0; i < len; i++) {
					d[value(p_depth + 1)] = value(p_depth + 1);
				}
				return d;
			}
			case 11: return Variant((Object *)nullptr);
			case 12: {
				Ref<Reference> ref;
				ref.instance();
				return ref;
			}
			default: return (int64_t)(int8_t)byte(); // Small ints: type codes, characters.
		}
	}
};

} // namespace

TANDU_FUZZ_TARGET(visual_script_builtins) {
	typedef VisualScriptBuiltinFunc VSBF;
	BuiltinFuzzReader reader{ data, size };
	const VSBF::BuiltinFunc func = VSBF::BuiltinFunc(reader.byte() % VSBF::FUNC_MAX);
	switch (func) {
		case VSBF::MATH_RANDOMIZE:
		case VSBF::TEXT_PRINT:
		case VSBF::TEXT_PRINTERR:
		case VSBF::TEXT_PRINTRAW:
			return 0;
		default:
			break;
	}
	const int argc = VSBF::get_func_argument_count(func);
	Variant args[5];
	const Variant *ptrs[5];
	for (int i = 0; i < argc; i++) {
		args[i] = reader.value();
		ptrs[i] = &args[i];
	}
	if (func == VSBF::BYTES_TO_VAR) {
		args[1] = false;
	}
	Variant result;
	Variant::CallError error;
	String text;
	VSBF::exec_func(func, ptrs, &result, error, text);
	if (error.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT && (error.argument < 0 || error.argument >= argc)) {
		abort();
	}
	tandu_fuzz::free_plain_objects(result);
	return 0;
}
