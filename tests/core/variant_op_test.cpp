/*
 * Runs Variant::evaluate over tables of operators and operands and checks both the valid flag and
 * the result, including its type. check_cases does the work for the tables: it presets the result
 * and the flag to values that evaluate must overwrite or leave alone, makes the call, and labels
 * each failure with its row. Separate tests cover a result that is also an operand, the C++
 * comparison operators of Variant, which follow stricter rules than evaluate, and operator codes
 * that are out of range.
 */
#include "core/variant.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <limits>
#include <math.h>

// One table per operator family: (operator, left, right, valid, result). A row that is not
// valid expects the result untouched, unless it names the result that the operator writes
// all the same (formatting and containment do).

namespace {

struct OpCase {
	Variant::Operator op;
	Variant a;
	Variant b;
	bool valid;
	// In a row that is not valid, Nil means that nothing is written. Such a row therefore cannot
	// expect a written Nil.
	Variant result;
};

// A string serves as the marker because it differs in type from most expected results, so a
// missing write shows up.
const Variant UNTOUCHED = "untouched";

void check_cases(const std::vector<OpCase> &p_cases) {
	for (size_t i = 0; i < p_cases.size(); i++) {
		const OpCase &c = p_cases[i];
		Variant ret = UNTOUCHED;
		// Starts as the opposite of what is expected, so the check fails if evaluate does not set
		// the flag.
		bool valid = !c.valid;
		Variant::evaluate(c.op, c.a, c.b, ret, valid);
		// Names the row and both operands in the message of each check below; the trace ends with
		// this pass of the loop.
		SCOPED_TRACE("row " + std::to_string(i) + ": " + variant_text(c.a) + " " + utf8(Variant::get_operator_name(c.op)) + " " + variant_text(c.b));
		EXPECT_EQ(valid, c.valid);
		// The condition covers everything before the question mark: the row's result is expected
		// if the row is valid or its result is not Nil, and the marker otherwise.
		EXPECT_TRUE(SameVariant(ret, c.valid || c.result.get_type() != Variant::NIL ? c.result : UNTOUCHED));
	}
}

// Array elements keep the type they are given, so make_array(1) and make_array(1.0) hold an int
// and a real. The comparison table depends on that difference.
Array make_array(const Variant &p_a) {
	Array a;
	a.push_back(p_a);
	return a;
}

Array make_array(const Variant &p_a, const Variant &p_b) {
	Array a;
	a.push_back(p_a);
	a.push_back(p_b);
	return a;
}

PoolVector<int> make_ints(std::initializer_list<int> p_values) {
	PoolVector<int> pool;
	for (int v : p_values) {
		pool.push_back(v);
	}
	return pool;
}

const double INF = std::numeric_limits<double>::infinity();

} // namespace

// Ints and reals are converted to each other here, but bool against int and number against text
// are refused. Nil equals only Nil or a null object; against 0 the comparison is valid and false.
// Array elements are compared without conversion, so [1] and [1.0] differ although 1 equals 1.0.
TEST(VariantOperators, Comparison) {
	// Used on both sides of one row. A dictionary equals itself by identity, while two separate
	// empty ones are unequal.
	Dictionary d;
	// A typed null pointer, so that building a Variant from it selects the object constructor and
	// gives a null object instead of Nil.
	Object *no_object = nullptr;
	// Vectors are ordered by their first differing component: (1, 5) is below (2, 0) because x
	// decides, and below (1, 6) because y does. Arrays work the same way, with a shorter one below
	// a longer one that starts with it, so [1] is less than [1, 0] and [2] is greater than [1, 5].
	// Bools and arrays have a strict order only: asking for less-or-equal or greater-or-equal is
	// refused, even where less and equal are each defined.
	check_cases({
			{ Variant::OP_EQUAL, 1, 1.0, true, true },
			{ Variant::OP_EQUAL, 1.0, 1, true, true },
			{ Variant::OP_EQUAL, Variant(), 0, true, false },
			{ Variant::OP_EQUAL, 0, Variant(), true, false },
			{ Variant::OP_EQUAL, Variant(), Variant(), true, true },
			{ Variant::OP_EQUAL, Variant(), Variant(no_object), true, true },
			{ Variant::OP_EQUAL, Variant(no_object), Variant(), true, true },
			{ Variant::OP_EQUAL, 0, "0", false, Variant() },
			{ Variant::OP_EQUAL, true, 1, false, Variant() },
			{ Variant::OP_EQUAL, "a/b", NodePath("a/b"), true, true },
			{ Variant::OP_EQUAL, NodePath("a/b"), "a/b", true, true },
			{ Variant::OP_EQUAL, make_array(1), make_array(1.0), true, false },
			{ Variant::OP_NOT_EQUAL, make_array(1), make_array(1.0), true, true },
			{ Variant::OP_EQUAL, Array(), Array(), true, true },
			{ Variant::OP_EQUAL, make_array(1, 2), make_array(1), true, false },
			{ Variant::OP_EQUAL, Dictionary(), Dictionary(), true, false },
			{ Variant::OP_EQUAL, d, d, true, true },
			{ Variant::OP_EQUAL, NAN, NAN, true, false },
			{ Variant::OP_NOT_EQUAL, NAN, NAN, true, true },
			{ Variant::OP_EQUAL, 0.0, -0.0, true, true },
			{ Variant::OP_EQUAL, make_ints({ 1, 2 }), make_ints({ 1, 2 }), true, true },
			{ Variant::OP_EQUAL, make_ints({ 1, 2 }), make_ints({ 1, 3 }), true, false },
			{ Variant::OP_EQUAL, Color(1, 0, 0), Color(1, 0, 0), true, true },
			{ Variant::OP_NOT_EQUAL, Vector2(1, 2), Vector2(1, 3), true, true },
			{ Variant::OP_NOT_EQUAL, 1, "x", false, Variant() },
			{ Variant::OP_LESS, false, true, true, true },
			{ Variant::OP_LESS, true, false, true, false },
			{ Variant::OP_LESS_EQUAL, false, true, false, Variant() },
			{ Variant::OP_LESS, 3, 3.5, true, true },
			{ Variant::OP_LESS, -1, 0, true, true },
			{ Variant::OP_GREATER_EQUAL, 3.0, 3, true, true },
			{ Variant::OP_LESS, Vector2(1, 5), Vector2(2, 0), true, true },
			{ Variant::OP_LESS, Vector2(1, 5), Vector2(1, 6), true, true },
			{ Variant::OP_LESS_EQUAL, Vector2(1, 5), Vector2(1, 5), true, true },
			{ Variant::OP_LESS, Vector2(1, 5), Vector2(1, 5), true, false },
			{ Variant::OP_GREATER, Vector3(1, 2, 4), Vector3(1, 2, 3), true, true },
			{ Variant::OP_GREATER, "b", NodePath("a"), true, true },
			{ Variant::OP_GREATER_EQUAL, "a/b", NodePath("a/b"), true, true },
			{ Variant::OP_LESS, "abc", "abd", true, true },
			{ Variant::OP_LESS, Color(), Color(), false, Variant() },
			{ Variant::OP_LESS, 1, "x", false, Variant() },
			{ Variant::OP_LESS, Variant(), Variant(), false, Variant() },
			{ Variant::OP_LESS, make_array(1), make_array(2), true, true },
			{ Variant::OP_LESS, make_array(1), make_array(1, 0), true, true },
			{ Variant::OP_GREATER, make_array(2), make_array(1, 5), true, true },
			{ Variant::OP_LESS_EQUAL, make_array(1), make_array(2), false, Variant() },
			{ Variant::OP_LESS, make_array(1), Variant(), false, Variant() },
			{ Variant::OP_LESS, make_ints({ 1 }), make_ints({ 1, 0 }), true, true },
			{ Variant::OP_GREATER_EQUAL, make_ints({ 1 }), make_ints({ 2 }), false, Variant() },
	});
}

TEST(VariantOperators, Arithmetic) {
	// The limits of the 64-bit range, used to show that integer arithmetic wraps: MAX + 1 is MIN,
	// MIN - 1 is MAX, MAX * 2 is -2, and negating MIN gives MIN again.
	const int64_t MAX = std::numeric_limits<int64_t>::max();
	const int64_t MIN = std::numeric_limits<int64_t>::min();
	// Multiplying by b on the right swaps the first two columns of a, turning the row (1, 2, 3)
	// into (2, 1, 3). On the left it would swap rows instead, so the expected product also fixes
	// the order of the operands.
	Basis a(1, 2, 3, 4, 5, 6, 7, 8, 10);
	Basis b(0, 1, 0, 1, 0, 0, 0, 0, 1);
	// The types and the order of the operands both matter. A number may stand left of a Vector2
	// but not of a Color, and a Quat takes a real factor but not an int. Quat(0, 0, 1, 0) is a
	// half turn about z, so it maps (1, 0, 0) to (-1, 0, 0). Integer division cuts towards zero,
	// -7 / 2 being -3, and the remainder takes the sign of the left operand. Real division by zero
	// gives infinity or NaN and stays valid. Negating a Color takes each channel from 1, alpha
	// included: 0.25 becomes 0.75.
	check_cases({
			{ Variant::OP_ADD, 2, 3, true, 5 },
			{ Variant::OP_ADD, MAX, 1, true, MIN },
			{ Variant::OP_ADD, 1, 0.5, true, 1.5 },
			{ Variant::OP_ADD, "ab", "cd", true, "abcd" },
			{ Variant::OP_ADD, "ab", NodePath("c/d"), true, "abc/d" },
			{ Variant::OP_ADD, NodePath("c/d"), "ab", false, Variant() },
			{ Variant::OP_ADD, Vector2(1, 2), Vector2(3, 4), true, Vector2(4, 6) },
			{ Variant::OP_ADD, Quat(1, 2, 3, 4), Quat(1, 1, 1, 1), true, Quat(2, 3, 4, 5) },
			{ Variant::OP_ADD, Color(0.25, 0.5, 0, 1), Color(0.25, 0, 0, 0), true, Color(0.5, 0.5, 0, 1) },
			{ Variant::OP_ADD, make_array(1), make_array(2), true, make_array(1, 2) },
			{ Variant::OP_ADD, make_ints({ 1 }), make_ints({ 2 }), true, make_ints({ 1, 2 }) },
			{ Variant::OP_ADD, make_ints({ 1 }), PoolVector<real_t>(), false, Variant() },
			{ Variant::OP_ADD, Rect2(), Rect2(), false, Variant() },
			{ Variant::OP_ADD, Variant(), Variant(), false, Variant() },
			{ Variant::OP_SUBTRACT, MIN, 1, true, MAX },
			{ Variant::OP_SUBTRACT, 1.5, 1, true, 0.5 },
			{ Variant::OP_SUBTRACT, Vector3(1, 2, 3), Vector3(1, 1, 1), true, Vector3(0, 1, 2) },
			{ Variant::OP_MULTIPLY, MAX, 2, true, (int64_t)-2 },
			{ Variant::OP_MULTIPLY, 2, Vector2(1, 2), true, Vector2(2, 4) },
			{ Variant::OP_MULTIPLY, Vector2(1, 2), 2, true, Vector2(2, 4) },
			{ Variant::OP_MULTIPLY, Color(0.25, 0.5, 0.125, 0.5), 2, true, Color(0.5, 1, 0.25, 1) },
			{ Variant::OP_MULTIPLY, 2, Color(), false, Variant() },
			{ Variant::OP_MULTIPLY, Quat(1, 2, 3, 4), 2, false, Variant() },
			{ Variant::OP_MULTIPLY, Quat(1, 2, 3, 4), 2.0, true, Quat(2, 4, 6, 8) },
			{ Variant::OP_MULTIPLY, Quat(0, 0, 0, 1), Vector3(1, 2, 3), true, Vector3(1, 2, 3) },
			{ Variant::OP_MULTIPLY, Quat(0, 0, 1, 0), Vector3(1, 0, 0), true, Vector3(-1, 0, 0) },
			{ Variant::OP_MULTIPLY, a, b, true, Basis(2, 1, 3, 5, 4, 6, 8, 7, 10) },
			{ Variant::OP_MULTIPLY, a, Vector3(1, 0, 0), true, Vector3(1, 4, 7) },
			{ Variant::OP_MULTIPLY, Vector3(1, 0, 0), a, false, Variant() },
			{ Variant::OP_MULTIPLY, Transform2D(), Vector2(1, 2), true, Vector2(1, 2) },
			{ Variant::OP_MULTIPLY, Transform(Basis(), Vector3(1, 2, 3)), Vector3(1, 1, 1), true, Vector3(2, 3, 4) },
			{ Variant::OP_DIVIDE, 7, 2, true, 3 },
			{ Variant::OP_DIVIDE, -7, 2, true, -3 },
			{ Variant::OP_DIVIDE, 7, 2.0, true, 3.5 },
			{ Variant::OP_DIVIDE, 1.0, 0, true, INF },
			{ Variant::OP_DIVIDE, 0.0, 0.0, true, NAN },
			{ Variant::OP_DIVIDE, Vector2(1, 2), Vector2(0, 1), true, Vector2(INF, 2) },
			{ Variant::OP_DIVIDE, Quat(2, 4, 6, 8), 2.0, true, Quat(1, 2, 3, 4) },
			{ Variant::OP_DIVIDE, Quat(2, 4, 6, 8), 2, false, Variant() },
			{ Variant::OP_DIVIDE, 2, Vector2(1, 1), false, Variant() },
			{ Variant::OP_MODULE, 7, -3, true, 1 },
			{ Variant::OP_MODULE, -7, 3, true, -1 },
			{ Variant::OP_MODULE, 7.5, 2, false, Variant() },
			{ Variant::OP_MODULE, 7, 2.0, false, Variant() },
			{ Variant::OP_NEGATE, 5, Variant(), true, -5 },
			{ Variant::OP_NEGATE, MIN, Variant(), true, MIN },
			{ Variant::OP_NEGATE, Color(0.25, 0.5, 0.75, 1), Variant(), true, Color(0.75, 0.5, 0.25, 0) },
			{ Variant::OP_NEGATE, Plane(1, 2, 3, 4), "ignored", true, Plane(-1, -2, -3, -4) },
			{ Variant::OP_NEGATE, "x", Variant(), false, Variant() },
			{ Variant::OP_POSITIVE, Vector3(1, 2, 3), Variant(), true, Vector3(1, 2, 3) },
			{ Variant::OP_POSITIVE, Color(), Variant(), false, Variant() },
	});
}

// Integer division and remainder by zero are refused through the flag, never a trap; the
// one overflowing quotient wraps.
TEST(VariantOperators, IntegerDivisionIsAlwaysDefined) {
	// MIN / -1 would be 2^63, one more than the type can hold. C++ leaves that division undefined,
	// and the remainder with it, so evaluate cannot simply pass these operands on to the built-in
	// operators. The quotient has to come out as MIN and the remainder as 0.
	const int64_t MIN = std::numeric_limits<int64_t>::min();
	check_cases({
			{ Variant::OP_DIVIDE, 1, 0, false, Variant() },
			{ Variant::OP_DIVIDE, 0, 0, false, Variant() },
			{ Variant::OP_MODULE, 1, 0, false, Variant() },
			{ Variant::OP_DIVIDE, MIN, -1, true, MIN },
			{ Variant::OP_MODULE, MIN, -1, true, 0 },
			{ Variant::OP_DIVIDE, MIN, 1, true, MIN },
	});
}

// Both operands must be ints: a real count is refused even when it is whole, as with 4.0, and so
// is a bool. Right shifts copy the sign bit, so -16 >> 2 is -4 and MIN >> 63 is -1. Shifting 1
// left by 63 lands on the sign bit and gives MIN. In binary 12 is 1100 and 10 is 1010, which gives
// 1000, 1110 and 0110 for and, or and xor. Negation ignores its right operand.
TEST(VariantOperators, Bitwise) {
	const int64_t MIN = std::numeric_limits<int64_t>::min();
	check_cases({
			{ Variant::OP_SHIFT_LEFT, 1, 4, true, 16 },
			{ Variant::OP_SHIFT_LEFT, 1, 63, true, MIN },
			{ Variant::OP_SHIFT_RIGHT, -16, 2, true, -4 },
			{ Variant::OP_SHIFT_RIGHT, MIN, 63, true, -1 },
			{ Variant::OP_SHIFT_RIGHT, 16, 0, true, 16 },
			{ Variant::OP_SHIFT_LEFT, 1, 4.0, false, Variant() },
			{ Variant::OP_BIT_AND, 12, 10, true, 8 },
			{ Variant::OP_BIT_OR, 12, 10, true, 14 },
			{ Variant::OP_BIT_XOR, 12, 10, true, 6 },
			{ Variant::OP_BIT_AND, true, 1, false, Variant() },
			{ Variant::OP_BIT_NEGATE, 0, "ignored", true, -1 },
			{ Variant::OP_BIT_NEGATE, 1.0, Variant(), false, Variant() },
	});
}

// A shift takes any count: as far as a shift of unbounded width would go, cut
// to 64 bits, and a negative count shifts the other way.
TEST(VariantOperators, ShiftsTakeAnyCount) {
	// As a shift count, MIN has no positive counterpart in 64 bits. Turning the shift round by
	// negating the count would overflow, so this value needs care of its own.
	const int64_t MIN = std::numeric_limits<int64_t>::min();
	// Shifting left by -1 is shifting right by 1, which rounds down: 5 gives 2 and -5 gives -3.
	// Shifting right by -1 doubles, so 5 gives 10. From a count of 64 on, a left shift has pushed
	// out every bit and leaves 0, while a right shift leaves only copies of the sign: 0 for 5 and
	// -1 for -5. At 63 to the left just the lowest bit remains, now as the sign, and since 5 and
	// -5 are both odd, both give MIN.
	check_cases({
			{ Variant::OP_SHIFT_LEFT, 5, -65, true, 0 },
			{ Variant::OP_SHIFT_LEFT, 5, -1, true, 2 },
			{ Variant::OP_SHIFT_LEFT, 5, 0, true, 5 },
			{ Variant::OP_SHIFT_LEFT, 5, 63, true, MIN },
			{ Variant::OP_SHIFT_LEFT, 5, 64, true, 0 },
			{ Variant::OP_SHIFT_LEFT, 5, 1000, true, 0 },
			{ Variant::OP_SHIFT_LEFT, -5, -65, true, -1 },
			{ Variant::OP_SHIFT_LEFT, -5, -1, true, -3 },
			{ Variant::OP_SHIFT_LEFT, -5, 0, true, -5 },
			{ Variant::OP_SHIFT_LEFT, -5, 63, true, MIN },
			{ Variant::OP_SHIFT_LEFT, -5, 64, true, 0 },
			{ Variant::OP_SHIFT_LEFT, -5, 1000, true, 0 },
			{ Variant::OP_SHIFT_RIGHT, 5, -65, true, 0 },
			{ Variant::OP_SHIFT_RIGHT, 5, -1, true, 10 },
			{ Variant::OP_SHIFT_RIGHT, 5, 0, true, 5 },
			{ Variant::OP_SHIFT_RIGHT, 5, 63, true, 0 },
			{ Variant::OP_SHIFT_RIGHT, 5, 64, true, 0 },
			{ Variant::OP_SHIFT_RIGHT, 5, 1000, true, 0 },
			{ Variant::OP_SHIFT_RIGHT, -5, -65, true, 0 },
			{ Variant::OP_SHIFT_RIGHT, -5, -1, true, -10 },
			{ Variant::OP_SHIFT_RIGHT, -5, 0, true, -5 },
			{ Variant::OP_SHIFT_RIGHT, -5, 63, true, -1 },
			{ Variant::OP_SHIFT_RIGHT, -5, 64, true, -1 },
			{ Variant::OP_SHIFT_RIGHT, -5, 1000, true, -1 },
			// The lowest count has a size too: past 63 the other way.
			{ Variant::OP_SHIFT_LEFT, -5, MIN, true, -1 },
			{ Variant::OP_SHIFT_RIGHT, 5, MIN, true, 0 },
	});
}

// The logical operators accept operands of different types and return a bool, not one of the
// operands. Each side is first reduced to true or false, so "a" xor "b" is false because both
// count as true. A default Transform and an opaque black Color count as false.
TEST(VariantOperators, LogicalAndString) {
	// Concatenation turns both sides into text, with Nil as "Null" and true as "True". The
	// remainder operator on a string formats it: an array on the right supplies one argument per
	// element, any other value is the single argument. Too few or too many arguments clear the
	// flag.
	check_cases({
			{ Variant::OP_AND, 0, "anything", true, false },
			{ Variant::OP_AND, 1, "x", true, true },
			{ Variant::OP_OR, "text", Variant(), true, true },
			{ Variant::OP_OR, Variant(), 0.0, true, false },
			{ Variant::OP_XOR, "a", "b", true, false },
			{ Variant::OP_XOR, "a", "", true, true },
			{ Variant::OP_NOT, Array(), Variant(), true, true },
			{ Variant::OP_NOT, Transform(), Variant(), true, true },
			{ Variant::OP_NOT, Color(0, 0, 0, 1), Variant(), true, true },
			{ Variant::OP_STRING_CONCAT, 1, Variant(), true, "1Null" },
			{ Variant::OP_STRING_CONCAT, Vector2(1, 2), true, true, "(1, 2)True" },
			{ Variant::OP_MODULE, "n=%d", 3, true, "n=3" },
			{ Variant::OP_MODULE, "%s-%s", make_array("a", "b"), true, "a-b" },
			// A failed format still writes the formatter's message.
			{ Variant::OP_MODULE, "%s-%s", "a", false, "not enough arguments for format string" },
			{ Variant::OP_MODULE, "plain", 3, false, "not all arguments converted during string formatting" },
	});
}

TEST(VariantOperators, Containment) {
	Dictionary d;
	// Stored with a Nil value, so finding "k" shows that containment looks for the key and does
	// not judge by the value behind it.
	d["k"] = Variant();
	d["v"] = "only a value";
	PoolVector<uint8_t> bytes;
	// The value is 300 - 256. If 300 were narrowed to a byte before the search it would become 44
	// and be found by mistake, so that row expects false.
	bytes.push_back(44);
	PoolVector<String> strings;
	strings.push_back("x");

	// OP_IN asks the right operand whether it holds the left one, and always writes a bool.
	check_cases({
			{ Variant::OP_IN, "b", "abc", true, true },
			{ Variant::OP_IN, "", "abc", true, false },
			{ Variant::OP_IN, 1, "abc", false, false },
			{ Variant::OP_IN, 1, make_array(1.0), true, true },
			{ Variant::OP_IN, "1", make_array(1), true, false },
			{ Variant::OP_IN, "k", d, true, true },
			{ Variant::OP_IN, "only a value", d, true, false },
			{ Variant::OP_IN, 300, bytes, true, false },
			{ Variant::OP_IN, 44.9, bytes, true, true },
			{ Variant::OP_IN, 2.7, make_ints({ 2 }), true, true },
			{ Variant::OP_IN, "2", make_ints({ 2 }), false, false },
			{ Variant::OP_IN, "x", strings, true, true },
			{ Variant::OP_IN, 1, 5, false, false },
			{ Variant::OP_IN, 1, Array(), true, false },
			{ Variant::OP_IN, "x", Variant((Object *)nullptr), false, false },
	});
}

TEST(VariantOperators, ResultMayAliasAnOperand) {
	Variant a = 5;
	bool valid;
	// The result is written into the left operand, so evaluate must finish reading its operands
	// before it stores anything.
	Variant::evaluate(Variant::OP_EQUAL, a, 5, a, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(SameVariant(a, true));

	Variant s = "ab";
	// Here both operands and the result are the same variant; writing early would lose text that
	// is still needed.
	Variant::evaluate(Variant::OP_ADD, s, s, s, valid);
	EXPECT_TRUE(SameVariant(s, "abab"));
}

TEST(VariantOperators, MemberOperatorsNeverConvert) {
	// The member operators look at the type first, so 1 and 1.0 are different here although
	// OP_EQUAL calls them equal.
	EXPECT_FALSE(Variant(1) == Variant(1.0));
	EXPECT_TRUE(Variant(1) != Variant(1.0));
	// Across types the order follows the type and not the value: an int comes before a string, and
	// the reverse comparison is false.
	EXPECT_TRUE(Variant(1) < Variant("x"));
	EXPECT_FALSE(Variant("x") < Variant(1));
	// Colors have no order of their own, so neither of two different ones is less than the other.
	EXPECT_FALSE(Variant(Color()) < Variant(Color(1, 1, 1)));
	EXPECT_FALSE(Variant(Color(1, 1, 1)) < Variant(Color()));
	EXPECT_TRUE(Variant(Variant()) < Variant(false));
}

TEST(VariantOperators, OutOfRangeOperatorIsRefused) {
	// Must still hold 7 at the end, since a refused operator code leaves the result alone.
	Variant ret = 7;
	bool valid = true;
	Variant::evaluate((Variant::Operator)25, 1, 1, ret, valid);
	EXPECT_FALSE(valid);
	// A negative code has to be caught as well as one past the end; a check of the upper bound
	// alone on a signed value would let it through.
	Variant::evaluate((Variant::Operator)-1, 1, 1, ret, valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(SameVariant(ret, 7));
}

TEST(VariantOperators, Names) {
	EXPECT_EQ(utf8(Variant::get_operator_name(Variant::OP_STRING_CONCAT)), "+ (concatenation)");
	EXPECT_EQ(utf8(Variant::get_operator_name(Variant::OP_NEGATE)), "- (negation)");
	EXPECT_EQ(utf8(Variant::get_operator_name(Variant::OP_IN)), "in");
	// OP_MAX is the count of operators and not one itself, so it gets an empty name and a report.
	EXPECT_REPORT(EXPECT_EQ(utf8(Variant::get_operator_name(Variant::OP_MAX)), ""), "Index p_op=25 out of size (OP_MAX=25)");
}
