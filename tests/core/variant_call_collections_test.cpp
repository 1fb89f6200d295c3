/*
 * Looks methods up by name on a Variant, calls them with an array of argument pointers, and checks
 * both the returned value and the collection left behind. The call helper requires CALL_OK, so
 * complaints raised inside an operation are tested apart, with the report macros. A collection is
 * shared by the Variants that hold it, and several tests rely on this to see a change through a
 * second handle. A small bound class supplies the custom ordering, and further tests compare the
 * registered const flags, return types and default arguments.
 */
#include "core/class_db.h"
#include "core/method_info.h"
#include "core/object.h"
#include "core/variant_call.h"

#include "object_model_env.h"
#include "support/test_os.h"
#include "variant_test_util.h"

#include <string>
#include <vector>

// The Array and Dictionary methods called by name: the rows' defaults and
// flags, sharing of the collection, and what the thunks pass on.

namespace {

// Orders numbers from the greatest down, through a bound method.
class DescendingOrder : public Object {
	TDCLASS(DescendingOrder, Object);

public:
	// Strictly greater, so two equal values come before each other in neither direction, as a sort
	// order requires.
	bool before(const Variant &p_a, const Variant &p_b) const { return int(p_a) > int(p_b); }

protected:
	// The tests pass this name as text to sort_custom and bsearch_custom, so the bound name and
	// the one they give must stay the same.
	static void _bind_methods() {
		ClassDB::bind_method("before", &DescendingOrder::before);
	}
};

// p_self is a non-const reference, so a changing method acts on the caller's value. The pointers
// lead into p_args, which must not be altered before the call returns. A call error fails the test
// but does not stop it, and whatever came back is still returned.
Variant call(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> ptrs;
	for (const Variant &arg : p_args) {
		ptrs.push_back(&arg);
	}
	Variant::CallError ce;
	Variant ret = p_self.call(StringName(p_method), ptrs.data(), (int)ptrs.size(), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	return ret;
}

Array array(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &item : p_items) {
		a.push_back(item);
	}
	return a;
}

// Elements and order, compared one by one.
::testing::AssertionResult SameArray(const Variant &p_actual, const Array &p_expected) {
	// The type is tested before the conversion, because another type converts to an empty array
	// and would then match an empty expectation.
	if (p_actual.get_type() != Variant::ARRAY) {
		return ::testing::AssertionFailure() << variant_text(p_actual) << " is not an Array";
	}
	Array actual = p_actual;
	// Equal sizes are settled first, so the loop below can index both arrays with the same i.
	if (actual.size() != p_expected.size()) {
		return ::testing::AssertionFailure() << variant_text(p_actual) << " is not " << variant_text(p_expected);
	}
	for (int i = 0; i < actual.size(); i++) {
		if (!SameVariant(actual[i], p_expected[i])) {
			return ::testing::AssertionFailure() << variant_text(p_actual) << " is not " << variant_text(p_expected);
		}
	}
	return ::testing::AssertionSuccess();
}

// Trailing arguments left out of args are filled from the registered defaults, which is how rows
// such as "find" with one argument test those defaults.
struct ArrayCase {
	const char *method;
	std::vector<Variant> self;
	std::vector<Variant> args;
	Variant result;
	std::vector<Variant> after; // The array after the call.
};

// Builds a new Array on each call. The contents are shared between handles, so the array under
// test and the expected one must not come from the same Array.
Array from(const std::vector<Variant> &p_items) {
	Array a;
	for (const Variant &item : p_items) {
		a.push_back(item);
	}
	return a;
}

} // namespace

TEST(VariantCallArray, MethodTable) {
	// erase removes the first match only: [1, 2, 1] becomes [2, 1]. rfind walks back from its
	// start index, so from 1 it finds the 1 at index 0, and a start of -100 still searches from
	// the end. find with a start of -1 finds nothing. bsearch for 2 in [1, 2, 2, 3] gives 1, the
	// first equal element, and with false it gives 3, just past the last equal one.
	const ArrayCase cases[] = {
		{ "size", { 1, 2 }, {}, 2, { 1, 2 } },
		{ "empty", {}, {}, true, {} },
		{ "clear", { 1, 2 }, {}, Variant(), {} },
		{ "push_back", { 1 }, { 2 }, Variant(), { 1, 2 } },
		{ "push_front", { 1 }, { 2 }, Variant(), { 2, 1 } },
		{ "append", { 1 }, { 2 }, Variant(), { 1, 2 } },
		{ "resize", { 1 }, { 3 }, Variant(), { 1, Variant(), Variant() } },
		{ "insert", { 1, 3 }, { 1, 2 }, Variant(), { 1, 2, 3 } },
		{ "remove", { 1, 2, 3 }, { 1 }, Variant(), { 1, 3 } },
		{ "erase", { 1, 2, 1 }, { 1 }, Variant(), { 2, 1 } },
		{ "front", { 1, 2 }, {}, 1, { 1, 2 } },
		{ "back", { 1, 2 }, {}, 2, { 1, 2 } },
		{ "find", { 1, 2, 1 }, { 1 }, 0, { 1, 2, 1 } },
		{ "find", { 1, 2, 1 }, { 1, 1 }, 2, { 1, 2, 1 } },
		{ "find", { 1, 2, 1 }, { 1, -1 }, -1, { 1, 2, 1 } },
		{ "rfind", { 1, 2, 1 }, { 1 }, 2, { 1, 2, 1 } },
		{ "rfind", { 1, 2, 1 }, { 1, 1 }, 0, { 1, 2, 1 } },
		{ "rfind", { 1, 2, 3 }, { 3, -100 }, 2, { 1, 2, 3 } },
		{ "find_last", { 1, 2, 1 }, { 1 }, 2, { 1, 2, 1 } },
		{ "count", { 1, 2, 1 }, { 1 }, 2, { 1, 2, 1 } },
		{ "has", { 1, 2 }, { 2 }, true, { 1, 2 } },
		{ "has", { 1, 2 }, { 3 }, false, { 1, 2 } },
		{ "pop_back", { 1, 2 }, {}, 2, { 1 } },
		{ "pop_front", { 1, 2 }, {}, 1, { 2 } },
		{ "pop_front", {}, {}, Variant(), {} },
		{ "sort", { 3, 1, 2 }, {}, Variant(), { 1, 2, 3 } },
		{ "bsearch", { 1, 2, 2, 3 }, { 2 }, 1, { 1, 2, 2, 3 } },
		{ "bsearch", { 1, 2, 2, 3 }, { 2, false }, 3, { 1, 2, 2, 3 } },
		{ "invert", { 1, 2, 3 }, {}, Variant(), { 3, 2, 1 } },
		{ "max", { 1, 3, 2 }, {}, 3, { 1, 3, 2 } },
		{ "min", { 1, 3, 2 }, {}, 1, { 1, 3, 2 } },
		{ "max", {}, {}, Variant(), {} },
		{ "hash", {}, {}, 177573, {} },
	};

	for (const ArrayCase &c : cases) {
		Variant self = from(c.self);
		// The result and the array afterwards are judged separately: pop_back on [1, 2] must
		// return 2 and also leave [1].
		Variant result = call(self, c.method, c.args);
		EXPECT_TRUE(SameVariant(result, c.result)) << c.method;
		EXPECT_TRUE(SameArray(self, from(c.after))) << c.method;
	}
}

TEST(VariantCallArray, ChangesAreSharedUntilDuplicated) {
	Variant a = array({ 1 });
	// Copying the Variant copies a handle, not the elements, so the push through a is visible in
	// b.
	Variant b = a;
	call(a, "push_back", { 2 });
	EXPECT_TRUE(SameArray(b, array({ 1, 2 })));

	// The duplicate is detached: the 3 pushed afterwards reaches b but not copy.
	Variant copy = call(a, "duplicate", {});
	call(a, "push_back", { 3 });
	EXPECT_TRUE(SameArray(copy, array({ 1, 2 })));
	EXPECT_TRUE(SameArray(b, array({ 1, 2, 3 })));

	// A deep duplicate copies nested collections too; a shallow one shares them.
	Variant outer = array({ array({ 1 }) });
	Variant shallow = call(outer, "duplicate", { false });
	Variant deep = call(outer, "duplicate", { true });
	// Taking the inner array out gives another handle to the same contents. The push therefore
	// shows in the shallow copy (size 2) and not in the deep one (size 1).
	Array inner = Array(outer)[0];
	inner.push_back(2);
	EXPECT_EQ(Array(Array(shallow)[0]).size(), 2);
	EXPECT_EQ(Array(Array(deep)[0]).size(), 1);
}

TEST(VariantCallArray, ReportsOfTheOperations) {
	Variant empty = Array();
	Variant result;
	EXPECT_REPORT(result = call(empty, "front", {}), "Condition ' _p->array.size() == 0 ' is true. returned: Variant()");
	EXPECT_TRUE(SameVariant(result, Variant()));
	EXPECT_REPORT(result = call(empty, "back", {}), "Condition ' _p->array.size() == 0 ' is true. returned: Variant()");
	// Unlike front and back, pop_back accepts an empty array without a report.
	EXPECT_NO_REPORT(result = call(empty, "pop_back", {}));

	Variant a = array({ 1, 2 });
	// The size is refused before anything changes, so both elements remain.
	EXPECT_REPORT(call(a, "resize", { -1 }), "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_TRUE(SameArray(a, array({ 1, 2 })));

	// Not an object where one is declared: the null object, reported by the operation.
	EXPECT_REPORT(call(a, "sort_custom", { 5, "less" }), "Parameter ' p_obj ' is null.");
	EXPECT_TRUE(SameArray(a, array({ 1, 2 })));
	EXPECT_REPORT(result = call(a, "bsearch_custom", { 1, Variant(), "less" }), "Parameter ' p_obj ' is null.");
	EXPECT_TRUE(SameVariant(result, 0));
}

// The object and the method name reach the operation as given.
TEST(VariantCallArray, CustomOrderThroughAnObject) {
	// The object model and the class must be set up before the object is used, so that "before" is
	// bound when the sort calls it by name.
	tandu_test::setup_object_model();
	DescendingOrder::initialize_class();
	DescendingOrder *order = memnew(DescendingOrder);
	Variant by = order;

	Variant a = array({ 2, 3, 1 });
	EXPECT_NO_REPORT(call(a, "sort_custom", { by, "before" }));
	EXPECT_TRUE(SameArray(a, array({ 3, 2, 1 })));

	// The search must use the same order as the sort. In [3, 2, 1] the 2 is at index 1, and with
	// false the answer is the position after it, 2.
	EXPECT_TRUE(SameVariant(call(a, "bsearch_custom", { 2, by, "before" }), 1));
	EXPECT_TRUE(SameVariant(call(a, "bsearch_custom", { 2, by, "before", false }), 2));

	memdelete(order);
}

TEST(VariantCallArray, HashIsNeverNegative) {
	// Sixty-four arrays of differing contents vary the hash. The called result must equal the
	// direct hash widened to int64_t, so a change of sign on the way would show.
	for (int i = 0; i < 64; i++) {
		Variant a = array({ i, String::num(i * 7919), i * 1.5 });
		Variant h = call(a, "hash", {});
		ASSERT_EQ(h.get_type(), Variant::INT);
		EXPECT_GE(h.operator int64_t(), 0);
		EXPECT_EQ(h.operator int64_t(), (int64_t)Array(a).hash());
	}
}

TEST(VariantCallArray, ConstFlagsAndCounts) {
	// These are the methods expected to be non-const. Each other name in the list must be const,
	// so a new changing method has to be added here.
	const char *changing[] = { "clear", "push_back", "push_front", "append", "resize", "insert", "remove", "erase", "pop_back", "pop_front", "sort", "sort_custom", "shuffle", "invert" };
	List<MethodInfo> list;
	Variant(Array()).get_method_list(&list);
	ASSERT_EQ(list.size(), 29);
	int non_const = 0;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		bool expect_const = true;
		for (const char *name : changing) {
			if (E->get().name == name) {
				expect_const = false;
			}
		}
		EXPECT_EQ(Variant::is_method_const(Variant::ARRAY, StringName(E->get().name)), expect_const) << utf8(E->get().name);
		non_const += expect_const ? 0 : 1;
	}
	// Also guards the names above: one that matched no registered method would bring the count
	// below 14.
	EXPECT_EQ(non_const, 14);

	// Starts as true so that the query has to clear it. Array's erase returns nothing, while
	// Dictionary's erase returns a bool.
	bool has_return = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::ARRAY, StringName("erase"), &has_return), Variant::NIL);
	EXPECT_FALSE(has_return);
	// Four parameters with one default leave three that a caller must supply.
	EXPECT_EQ(Variant::get_method_argument_types(Variant::ARRAY, StringName("bsearch_custom")).size(), 4);
	EXPECT_EQ(Variant::get_method_default_arguments(Variant::ARRAY, StringName("bsearch_custom")).size(), 1);
	EXPECT_TRUE(Variant::get_method_default_arguments(Variant::ARRAY, StringName("sort_custom")).empty());
}

TEST(VariantCallDictionary, MethodTable) {
	Dictionary d;
	d["a"] = 1;
	d[2] = "b";
	// self and d share one dictionary, so d.size() below shows what the calls through self did.
	Variant self = d;

	EXPECT_TRUE(SameVariant(call(self, "size", {}), 2));
	EXPECT_TRUE(SameVariant(call(self, "empty", {}), false));
	EXPECT_TRUE(SameVariant(call(self, "has", { "a" }), true));
	// Keys match by type as well: the float 2.0 is not the int 2.
	EXPECT_TRUE(SameVariant(call(self, "has", { 2.0 }), false));
	EXPECT_TRUE(SameVariant(call(self, "has_all", { array({ "a", 2 }) }), true));
	EXPECT_TRUE(SameVariant(call(self, "has_all", { array({ "a", 3 }) }), false));
	EXPECT_TRUE(SameVariant(call(self, "has_all", { Array() }), true));
	// Not an array: converted, and an empty array has every key.
	EXPECT_TRUE(SameVariant(call(self, "has_all", { 5 }), true));
	EXPECT_TRUE(SameArray(call(self, "keys", {}), array({ "a", 2 })));
	EXPECT_TRUE(SameArray(call(self, "values", {}), array({ 1, "b" })));
	EXPECT_TRUE(SameVariant(call(self, "hash", {}), (int64_t)d.hash()));

	EXPECT_TRUE(SameVariant(call(self, "get", { "a" }), 1));
	EXPECT_TRUE(SameVariant(call(self, "get", { "missing" }), Variant()));
	EXPECT_TRUE(SameVariant(call(self, "get", { "missing", 7 }), 7));
	// Reading an absent key never inserts it, through the method or the
	// read-only index.
	EXPECT_EQ(d.size(), 2);
	const Dictionary &read_only = d;
	EXPECT_TRUE(SameVariant(read_only["missing"], Variant()));
	EXPECT_EQ(d.size(), 2);

	// The result tells whether the key was there to remove.
	EXPECT_TRUE(SameVariant(call(self, "erase", { "missing" }), false));
	EXPECT_TRUE(SameVariant(call(self, "erase", { "a" }), true));
	EXPECT_EQ(d.size(), 1);

	// Taken before the clear, so the copy keeps the one remaining entry while d, which shares with
	// self, is emptied.
	Variant copy = call(self, "duplicate", {});
	EXPECT_TRUE(SameVariant(call(self, "clear", {}), Variant()));
	EXPECT_EQ(d.size(), 0);
	EXPECT_EQ(Dictionary(copy).size(), 1);
}

TEST(VariantCallDictionary, ConstFlags) {
	List<MethodInfo> list;
	Variant(Dictionary()).get_method_list(&list);
	ASSERT_EQ(list.size(), 11);
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		EXPECT_EQ(Variant::is_method_const(Variant::DICTIONARY, StringName(E->get().name)), E->get().name != "clear") << utf8(E->get().name);
	}
	bool has_return = false;
	EXPECT_EQ(Variant::get_method_return_type(Variant::DICTIONARY, StringName("erase"), &has_return), Variant::BOOL);
	EXPECT_TRUE(has_return);
	Vector<Variant> defaults = Variant::get_method_default_arguments(Variant::DICTIONARY, StringName("get"));
	ASSERT_EQ(defaults.size(), 1);
	// The default is an empty Variant, which is what get returns for a missing key when no
	// fallback is passed.
	EXPECT_TRUE(SameVariant(defaults[0], Variant()));
}
