// Evaluating a parsed expression against the same arithmetic written in C++
// (the floor), with muparser's evaluation of the same text printed beside as
// the peer (aim: within 3x of muparser).
#include "bench_pair.h"

#include "core/array.h"
#include "core/math/expression.h"

#include <muParser.h>

#include <cmath>

namespace {

const char *const EXPRESSION_TEXT = "x * 2.5 + sin(y) - x / (y + 1)";

void expression_execute(benchmark::State &state) {
	Ref<Expression> e;
	e.instance();
	Vector<String> names;
	names.push_back("x");
	names.push_back("y");
	e->parse(EXPRESSION_TEXT, names);
	Array inputs;
	inputs.push_back(3.0);
	inputs.push_back(0.5);
	for (auto _ : state) {
		benchmark::DoNotOptimize(e->execute(inputs));
	}
}

void same_in_cpp(benchmark::State &state) {
	volatile double x = 3.0, y = 0.5;
	for (auto _ : state) {
		double r = x * 2.5 + std::sin(y) - x / (y + 1);
		benchmark::DoNotOptimize(r);
	}
}

void muparser_eval(benchmark::State &state) {
	mu::Parser p;
	double x = 3.0, y = 0.5;
	p.DefineVar("x", &x);
	p.DefineVar("y", &y);
	p.SetExpr(EXPRESSION_TEXT);
	for (auto _ : state) {
		benchmark::DoNotOptimize(p.Eval());
	}
}

} // namespace

TANDU_BENCH_FLOOR(expression_execute, expression_execute, same_in_cpp);
TANDU_BENCH_PEER(expression_execute_vs_muparser, expression_execute, muparser_eval);
