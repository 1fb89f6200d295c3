// ROVozazu parsing of a 5,000-line script (250 functions of locals, loops,
// branches, calls, arrays and dictionaries).
// - parse: the whole parse (tokens, tree, folding, typing) against a minimal
//   hand-written scanner that only splits the same text into tokens: the
//   floor any parser pays for reading its input. Aim: parse <= 4x the floor.
// - compiled: loading the compiled-token form of the script against parsing
//   its source.
#include "bench_pair.h"

#include "modules/rovozazu/rovozazu_parser.h"

#include <algorithm>
#include <string>

namespace {

const String &sample_script() {
	static String text = [] {
		std::string s = "extends Reference\n\nconst LIMIT = 100\nvar total = 0\n\n";
		for (int i = 0; s.size() < 1 || std::count(s.begin(), s.end(), '\n') < 5000; i++) {
			std::string n = std::to_string(i);
			s += "func step_" + n + "(a, b = 2):\n";
			s += "\tvar values = [a, b, " + n + ", \"text " + n + "\"]\n";
			s += "\tvar lookup = {\"a\": a, \"b\": b * 2, \"n\": " + n + "}\n";
			s += "\tvar sum = 0\n";
			s += "\tfor i in range(LIMIT):\n";
			s += "\t\tif i % 3 == 0 and a > b:\n";
			s += "\t\t\tsum += i * a - b / 2\n";
			s += "\t\telif i % 5 == 1:\n";
			s += "\t\t\tsum -= lookup[\"b\"]\n";
			s += "\t\telse:\n";
			s += "\t\t\tvalues.append(i)\n";
			s += "\twhile sum > 1000:\n";
			s += "\t\tsum = sum >> 1\n";
			s += "\tmatch a:\n";
			s += "\t\t0:\n";
			s += "\t\t\treturn 0\n";
			s += "\t\t_:\n";
			s += "\t\t\tpass\n";
			s += "\ttotal += sum + 1.5e3 # accumulate\n";
			s += "\treturn sum if sum > 0 else -sum\n";
		}
		return String::utf8(s.c_str());
	}();
	return text;
}

// Splits text into tokens the way any scanner must: words, numbers, strings,
// comments, operators and indentation. It builds nothing but a count.
int reference_scan(const String &p_text) {
	const CharType *c = p_text.ptr();
	int len = p_text.length();
	int tokens = 0;
	int i = 0;
	while (i < len) {
		CharType ch = c[i];
		if (ch == ' ' || ch == '\t' || ch == '\r') {
			i++;
		} else if (ch == '\n') {
			i++;
			while (i < len && (c[i] == '\t' || c[i] == ' ')) {
				i++;
			}
			tokens++;
		} else if (ch == '#') {
			while (i < len && c[i] != '\n') {
				i++;
			}
		} else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_') {
			while (i < len && ((c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z') || c[i] == '_' || (c[i] >= '0' && c[i] <= '9'))) {
				i++;
			}
			tokens++;
		} else if (ch >= '0' && ch <= '9') {
			while (i < len && ((c[i] >= '0' && c[i] <= '9') || c[i] == '.' || c[i] == 'e')) {
				i++;
			}
			tokens++;
		} else if (ch == '"') {
			i++;
			while (i < len && c[i] != '"') {
				i++;
			}
			i++;
			tokens++;
		} else {
			i++;
			if (i < len && (c[i] == '=' || c[i] == '>' || c[i] == '<')) {
				i++;
			}
			tokens++;
		}
	}
	return tokens;
}

void rovozazu_parse_engine(benchmark::State &state) {
	const String &text = sample_script();
	for (auto _ : state) {
		ROVozazuParser parser;
		benchmark::DoNotOptimize(parser.parse(text));
	}
}

void rovozazu_parse_reference(benchmark::State &state) {
	const String &text = sample_script();
	for (auto _ : state) {
		benchmark::DoNotOptimize(reference_scan(text));
	}
}

void rovozazu_compiled_engine(benchmark::State &state) {
	Vector<uint8_t> compiled = ROVozazuTokenizerBuffer::parse_code_string(sample_script());
	for (auto _ : state) {
		ROVozazuParser parser;
		benchmark::DoNotOptimize(parser.parse_bytecode(compiled));
	}
}

} // namespace

TANDU_BENCH_FLOOR(rovozazu_parse_5000_lines, rovozazu_parse_engine, rovozazu_parse_reference);
TANDU_BENCH_PATHS(rovozazu_compiled_load_vs_source_parse, rovozazu_compiled_engine, rovozazu_parse_engine);
