// The visual script expression node: one step of a 10-operator expression
// against the same ten value operators called directly on the same values
// (the floor), and parsing a 10 KiB text against a plain pass of the node's
// own tokenizer over it (the floor; aim: within 5x). Parsing 40 KiB against
// four 10 KiB parses shows that the parse is linear in the length.
#include "bench_engine.h"
#include "bench_pair.h"

#include "modules/visual_script/visual_script_expression.h"

#include <memory>
#include <string>

// The tokenizer and the compile step, which the node reaches only privately.
struct VisualScriptExpressionTestAccess {
	static int tokenize(VisualScriptExpression *p_node) {
		p_node->str_ofs = 0;
		p_node->error_set = false;
		int count = 0;
		VisualScriptExpression::Token tk;
		do {
			p_node->_get_token(tk);
			count++;
		} while (tk.type != ExpressionTokenizer::TK_EOF && tk.type != ExpressionTokenizer::TK_ERROR);
		return count;
	}
	static bool compile(VisualScriptExpression *p_node) {
		p_node->expression_dirty = true;
		return p_node->_compile_expression();
	}
};

namespace {

// Node instances are made with memnew: they go with memdelete.
struct BenchNodeInstanceDeleter {
	void operator()(VisualScriptNodeInstance *p_instance) const { memdelete(p_instance); }
};
typedef std::unique_ptr<VisualScriptNodeInstance, BenchNodeInstanceDeleter> BenchNodeInstancePtr;

// Ten binary operators over three inputs.
const char *const TEN_OPERATORS = "a * b + c - a / b + c * a - b + c * a + b";

struct ExpressionBenchNode {
	Ref<VisualScriptExpression> node;
	BenchNodeInstancePtr instance;

	explicit ExpressionBenchNode(const String &p_text) {
		bench_ensure_core();
		node.instance();
		node->set("input_count", 3);
		node->set("expression", p_text);
		instance.reset(node->instance(nullptr));
	}
};

void expression_node_step(benchmark::State &state) {
	ExpressionBenchNode bench(TEN_OPERATORS);
	const Variant a = 3, b = 2.5, c = 7;
	const Variant *inputs[] = { &a, &b, &c };
	Variant result;
	Variant *outputs[] = { &result };
	for (auto _ : state) {
		Variant::CallError error;
		String text;
		bench.instance->step(inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, nullptr, error, text);
		benchmark::DoNotOptimize(result);
	}
	if ((double)result != 3 * 2.5 + 7 - 3 / 2.5 + 7 * 3 - 2.5 + 7 * 3 + 2.5) {
		state.SkipWithError("wrong result");
	}
}

void same_value_operators(benchmark::State &state) {
	const Variant a = 3, b = 2.5, c = 7;
	for (auto _ : state) {
		// The same tree, reduced in the same order.
		Variant r1 = Variant::evaluate(Variant::OP_MULTIPLY, a, b);
		Variant r2 = Variant::evaluate(Variant::OP_DIVIDE, a, b);
		Variant r3 = Variant::evaluate(Variant::OP_MULTIPLY, c, a);
		Variant r4 = Variant::evaluate(Variant::OP_MULTIPLY, c, a);
		Variant s = Variant::evaluate(Variant::OP_ADD, r1, c);
		s = Variant::evaluate(Variant::OP_SUBTRACT, s, r2);
		s = Variant::evaluate(Variant::OP_ADD, s, r3);
		s = Variant::evaluate(Variant::OP_SUBTRACT, s, b);
		s = Variant::evaluate(Variant::OP_ADD, s, r4);
		s = Variant::evaluate(Variant::OP_ADD, s, b);
		benchmark::DoNotOptimize(s);
	}
}

// A list of short expressions about p_bytes long: trees stay low whatever
// the length.
String expression_text(size_t p_bytes) {
	std::string text = "[";
	while (text.size() + 20 < p_bytes) {
		text += "a * 2 + sin(b) - c, ";
	}
	text += "a]";
	return String(text.c_str());
}

void parse_text(benchmark::State &state, size_t p_bytes, int p_times) {
	ExpressionBenchNode bench(expression_text(p_bytes));
	for (auto _ : state) {
		for (int i = 0; i < p_times; i++) {
			if (VisualScriptExpressionTestAccess::compile(bench.node.ptr())) {
				state.SkipWithError("parse failed");
			}
		}
	}
}

void parse_10k(benchmark::State &state) {
	parse_text(state, 10 * 1024, 1);
}

void tokenize_10k(benchmark::State &state) {
	ExpressionBenchNode bench(expression_text(10 * 1024));
	for (auto _ : state) {
		benchmark::DoNotOptimize(VisualScriptExpressionTestAccess::tokenize(bench.node.ptr()));
	}
}

void parse_40k(benchmark::State &state) {
	parse_text(state, 40 * 1024, 1);
}

void parse_10k_four_times(benchmark::State &state) {
	parse_text(state, 10 * 1024, 4);
}

} // namespace

TANDU_BENCH_FLOOR(visual_script_expression_step, expression_node_step, same_value_operators);
TANDU_BENCH_FLOOR(visual_script_expression_parse_10k, parse_10k, tokenize_10k);
TANDU_BENCH_PATHS(visual_script_expression_parse_40k_vs_4x10k, parse_40k, parse_10k_four_times);
