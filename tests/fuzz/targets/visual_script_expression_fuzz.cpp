// Expression node text: tokenized, parsed and evaluated over three inputs
// (a, b, c) of several kinds and with no instance ("self" is null). An input
// whose first byte is 1 is its remaining bytes repeated to 1 MiB, so huge
// texts are tried without huge seeds. A parse must give a tree or an error,
// and every step a value or a failure; deep or long texts must be refused
// at parse time, never overflow the stack.
#include "fuzz_target.h"
#include "plain_objects.h"

#include "core/array.h"
#include "modules/visual_script/visual_script_expression.h"

#include <memory>

namespace {

// Node instances are made with memnew: they go with memdelete.
struct FuzzNodeInstanceDeleter {
	void operator()(VisualScriptNodeInstance *p_instance) const { memdelete(p_instance); }
};
typedef std::unique_ptr<VisualScriptNodeInstance, FuzzNodeInstanceDeleter> FuzzNodeInstancePtr;

} // namespace

TANDU_FUZZ_TARGET(visual_script_expression) {
	constexpr size_t HUGE_TEXT = 1 << 20;
	String text;
	if (size > 1 && data[0] == 1) {
		CharType *w = nullptr;
		if (text.resize(int(HUGE_TEXT) + 1) != OK) {
			return 0;
		}
		w = text.ptrw();
		for (size_t i = 0; i < HUGE_TEXT; i++) {
			w[i] = CharType(data[1 + i % (size - 1)]);
		}
		w[HUGE_TEXT] = 0;
	} else if (text.parse_utf8((const char *)data, int(size))) {
		text = String();
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}

	Ref<VisualScriptExpression> node;
	node.instance();
	node->set("input_count", 3);
	node->set("expression", text);
	FuzzNodeInstancePtr instance(node->instance(nullptr));

	Array list;
	list.push_back(1);
	list.push_back("two");
	const Variant input_sets[][3] = {
		{ 3, 2.5, "text" },
		{ list, Vector2(1, 2), Variant() },
	};
	for (const auto &set : input_sets) {
		const Variant *inputs[] = { &set[0], &set[1], &set[2] };
		Variant result;
		Variant *outputs[] = { &result };
		Variant::CallError error;
		String error_text;
		instance->step(inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, nullptr, error, error_text);
		if (error.error != Variant::CallError::CALL_OK && error_text.empty()) {
			// Every failure of a step explains itself.
			abort();
		}
		tandu_fuzz::free_plain_objects(result);
	}
	return 0;
}
