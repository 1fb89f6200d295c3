// JSON parse and print against RapidJSON's DOM on the same text: a save-game
// like document of about 200 KiB (objects of short strings, numbers, flags
// and nested arrays). Both sides start from and end with UTF-8 bytes, as a
// file holds them: the engine reads Variants straight from the bytes and
// prints them straight to UTF-8; RapidJSON reads into its Document and writes
// it back with its Writer. Each parse round makes and frees its document on
// both sides (the engine also checks the bytes are UTF-8, which RapidJSON's
// default reading does not).
#include "bench_pair.h"

#include "core/io/json.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace {

const std::string &sample_text() {
	static std::string text = [] {
		std::string s = "{\"version\":3,\"entities\":[";
		for (int i = 0; i < 1500; i++) {
			if (i) {
				s += ",";
			}
			s += "{\"id\":" + std::to_string(i) + ",\"name\":\"entity_" + std::to_string(i) + "\",\"position\":[" + std::to_string(i * 0.5) + "," + std::to_string(-i * 0.25) + "],\"alive\":" + (i % 3 ? "true" : "false") + ",\"tags\":[\"a\",\"b\",\"npc\"],\"stats\":{\"hp\":" + std::to_string(100 - i % 50) + ",\"speed\":1.5}}";
		}
		s += "]}";
		return s;
	}();
	return text;
}

void json_parse_engine(benchmark::State &state) {
	const std::string &bytes = sample_text();
	for (auto _ : state) {
		Variant v;
		String err;
		int line;
		benchmark::DoNotOptimize(JSON::parse_utf8(bytes.data(), (int)bytes.size(), v, err, line));
	}
}

void json_parse_reference(benchmark::State &state) {
	const std::string &text = sample_text();
	for (auto _ : state) {
		rapidjson::Document doc;
		doc.Parse(text.c_str());
		benchmark::DoNotOptimize(doc.HasParseError());
	}
}

void json_print_engine(benchmark::State &state) {
	Variant v;
	String err;
	int line;
	JSON::parse(String::utf8(sample_text().c_str()), v, err, line);
	for (auto _ : state) {
		CharString out = JSON::print_utf8(v);
		benchmark::DoNotOptimize(out.length());
	}
}

void json_print_reference(benchmark::State &state) {
	rapidjson::Document doc;
	doc.Parse(sample_text().c_str());
	for (auto _ : state) {
		rapidjson::StringBuffer buffer;
		rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
		doc.Accept(writer);
		benchmark::DoNotOptimize(buffer.GetSize());
	}
}

} // namespace

TANDU_BENCH_PEER(JsonParse, json_parse_engine, json_parse_reference);
TANDU_BENCH_PEER(JsonPrint, json_print_engine, json_print_reference);
