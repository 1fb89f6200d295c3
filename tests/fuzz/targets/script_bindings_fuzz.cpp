// The script-facing core objects over outside data: Base64 text decoded to
// values with objects refused, a file read back as encoded values and CSV
// records, and dates made from dictionaries whose fields come from the input.
#include "fuzz_target.h"
#include "temp_input_file.h"

#include "core/bind/file_bind.h"
#include "core/bind/marshalls_bind.h"
#include "core/bind/os_bind.h"
#include "core/dictionary.h"

#include <cstring>

namespace {

int64_t take_int64(const uint8_t *&p_data, size_t &p_size) {
	int64_t value = 0;
	const size_t n = p_size < sizeof(value) ? p_size : sizeof(value);
	memcpy(&value, p_data, n);
	p_data += n;
	p_size -= n;
	return value;
}

} // namespace

TANDU_FUZZ_TARGET(script_bindings) {
	static tandu_fuzz::TempInputFile input("script_bindings");

	// Base64 text, one character per byte.
	String text;
	for (size_t i = 0; i < size; i++) {
		text += CharType(data[i]);
	}
	_Marshalls marshalls;
	marshalls.base64_to_variant(text, false);
	marshalls.base64_to_raw(text);
	marshalls.base64_to_utf8(text);

	// The same bytes as a saved file: values until the end, then records.
	String path = input.write(data, size);
	if (!path.empty()) {
		Ref<_File> file;
		file.instance();
		if (file->open(path, _File::READ) == OK) {
			for (int i = 0; i < 64 && !file->eof_reached(); i++) {
				file->get_var(false);
			}
			file->seek(0);
			for (int i = 0; i < 64 && !file->eof_reached(); i++) {
				file->get_csv_line();
			}
			file->seek(0);
			file->get_pascal_string();
		}
	}

	// Date fields from the input: every answer comes in bounded time.
	_OS os;
	const uint8_t *p = data;
	size_t left = size;
	const char *keys[] = { "year", "month", "day", "hour", "minute", "second" };
	Dictionary date;
	for (const char *key : keys) {
		if (left == 0) {
			break;
		}
		date[key] = take_int64(p, left);
	}
	const int64_t t = os.get_unix_time_from_datetime(date);
	os.get_datetime_from_unix_time(t);
	if (size >= 8) {
		const uint8_t *q = data;
		size_t n = size;
		os.get_datetime_from_unix_time(take_int64(q, n));
	}
	return 0;
}
