// The text builders against std::wstring: StringBuilder joining a shader-sized
// text from many short pieces, and StringBuffer collecting token-sized texts
// one character at a time.
#include "bench_pair.h"

#include "core/string_buffer.h"
#include "core/string_builder.h"
#include "core/ustring.h"

#include <string>

namespace {

// About the pieces of a generated shader: lines of a few dozen characters.
constexpr int PIECE_COUNT = 2000;
const char *LINE = "\tvec4 color = texture2D(tex, uv) * modulate;\n";

// Both start empty and neither reserves: PIECE_COUNT times a line and a name.
// The builder takes the line as 8-bit text and widens it as it copies; the
// peer is handed the line already widened, so it only copies.
void builder_engine(benchmark::State &state) {
	const String name = "uniform_name";
	for (auto _ : state) {
		StringBuilder b;
		for (int i = 0; i < PIECE_COUNT; i++) {
			b.append(LINE);
			b.append(name);
		}
		String text = b.as_string();
		benchmark::DoNotOptimize(text.ptr());
	}
}

void builder_reference(benchmark::State &state) {
	const std::wstring name = L"uniform_name";
	const std::string line = LINE;
	const std::wstring wline(line.begin(), line.end());
	for (auto _ : state) {
		std::wstring text;
		for (int i = 0; i < PIECE_COUNT; i++) {
			text += wline;
			text += name;
		}
		benchmark::DoNotOptimize(text.data());
	}
}

// Tokens of an identifier's length, the tokenizer's common case.
constexpr int TOKEN_COUNT = 1000;
constexpr int TOKEN_LENGTH = 24;

// Per token both build TOKEN_LENGTH characters one at a time; the engine's
// buffer is on the stack and its one allocation is the String it hands out,
// the peer's one allocation the std::wstring that outgrows its inline room.
void buffer_engine(benchmark::State &state) {
	for (auto _ : state) {
		for (int t = 0; t < TOKEN_COUNT; t++) {
			StringBuffer<64> token;
			for (int i = 0; i < TOKEN_LENGTH; i++) {
				token.append((CharType)('a' + (i + t) % 26));
			}
			String text = token.as_string();
			benchmark::DoNotOptimize(text.ptr());
		}
	}
}

void buffer_reference(benchmark::State &state) {
	for (auto _ : state) {
		for (int t = 0; t < TOKEN_COUNT; t++) {
			std::wstring token;
			for (int i = 0; i < TOKEN_LENGTH; i++) {
				token += (wchar_t)('a' + (i + t) % 26);
			}
			benchmark::DoNotOptimize(token.data());
		}
	}
}

} // namespace

TANDU_BENCH_PEER(StringBuilderShaderText, builder_engine, builder_reference);
TANDU_BENCH_PEER(StringBufferTokens, buffer_engine, buffer_reference);
