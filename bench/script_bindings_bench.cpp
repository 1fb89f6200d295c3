// The script-facing core objects against the core they wrap, each in the
// same run: JSON.parse of a 1 MB document through the binding against the
// core parser called directly; File.get_line over a 10 MB text file against
// fgets (a marked floor: a plain C read of the same lines); a Mutex lock and
// unlock pair through the binding against std::mutex (reported only).
#include "bench_pair.h"
#include "bench_temp_dir.h"

#include "core/bind/file_bind.h"
#include "core/bind/json_bind.h"
#include "core/bind/mutex_bind.h"
#include "core/io/json.h"
#include "core/method_bind.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

const String &megabyte_document() {
	static String text = [] {
		std::string s = "[";
		for (int i = 0; s.size() < 1024 * 1024; i++) {
			if (i) {
				s += ",";
			}
			s += "{\"id\":" + std::to_string(i) + ",\"name\":\"item_" + std::to_string(i) + "\",\"weight\":" + std::to_string(i * 0.25) + ",\"tags\":[\"x\",\"y\"]}";
		}
		s += "]";
		return String::utf8(s.c_str());
	}();
	return text;
}

void json_binding_parse(benchmark::State &state) {
	_JSON json;
	const String &text = megabyte_document();
	for (auto _ : state) {
		Ref<JSONParseResult> r = json.parse(text);
		benchmark::DoNotOptimize(r->get_error());
	}
}

void json_core_parse(benchmark::State &state) {
	const String &text = megabyte_document();
	for (auto _ : state) {
		Variant v;
		String err;
		int line;
		benchmark::DoNotOptimize(JSON::parse(text, v, err, line));
	}
}

// A 10 MB text file of short lines, made once for the run.
const std::string &ten_megabyte_file() {
	static std::string path = [] {
		std::string p = bench_temp_path("lines.txt");
		FILE *f = fopen(p.c_str(), "wb");
		std::string line = "the quick brown fox jumps over the lazy dog 0123456789\n";
		for (size_t written = 0; written < 10 * 1024 * 1024; written += line.size()) {
			fwrite(line.data(), 1, line.size(), f);
		}
		fclose(f);
		return p;
	}();
	return path;
}

void file_binding_get_line(benchmark::State &state) {
	const String path = String::utf8(ten_megabyte_file().c_str());
	for (auto _ : state) {
		Ref<_File> f;
		f.instance();
		f->open(path, _File::READ);
		int64_t count = 0;
		while (!f->eof_reached()) {
			count += f->get_line().length();
		}
		benchmark::DoNotOptimize(count);
	}
}

void file_fgets_floor(benchmark::State &state) {
	for (auto _ : state) {
		FILE *f = fopen(ten_megabyte_file().c_str(), "rb");
		char buf[1024];
		int64_t count = 0;
		while (fgets(buf, sizeof(buf), f)) {
			count += (int64_t)strlen(buf);
		}
		fclose(f);
		benchmark::DoNotOptimize(count);
	}
}

void mutex_binding_pair(benchmark::State &state) {
	Ref<_Mutex> mutex;
	mutex.instance();
	for (auto _ : state) {
		mutex->lock();
		mutex->unlock();
	}
}

void mutex_std_pair(benchmark::State &state) {
	std::recursive_mutex mutex;
	for (auto _ : state) {
		mutex.lock();
		mutex.unlock();
	}
}

} // namespace

TANDU_BENCH_PATHS(ScriptJSONParse1MB, json_binding_parse, json_core_parse);
TANDU_BENCH_FLOOR(ScriptFileGetLine10MBFloor, file_binding_get_line, file_fgets_floor);
TANDU_BENCH_FLOOR(ScriptMutexLockUnlock, mutex_binding_pair, mutex_std_pair);
