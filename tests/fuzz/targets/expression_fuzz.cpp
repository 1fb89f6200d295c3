// Expression text: parsed with two input names, then evaluated with inputs
// of several kinds and no base object, errors not shown. A parse that
// succeeds must evaluate to a value or a failure, never crash; deep or huge
// texts must be refused at parse time.
#include "fuzz_target.h"

#include "core/array.h"
#include "core/math/expression.h"

TANDU_FUZZ_TARGET(expression) {
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		text = String();
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}
	Ref<Expression> e;
	e.instance();
	Vector<String> names;
	names.push_back("x");
	names.push_back("y");
	if (e->parse(text, names) != OK) {
		return 0;
	}
	Array inputs;
	inputs.push_back(3);
	inputs.push_back(2.5);
	inputs.push_back("text");
	e->execute(inputs, nullptr, false);
	Array none;
	e->execute(none, nullptr, false);
	return 0;
}
