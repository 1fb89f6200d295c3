#include "core/reference.h"
#include "core/variant.h"

#include "support/test_os.h"
#include "variant_test_util.h"

namespace {

// A RefPtr holding one count of the object, laid out as the counting handle is.
RefPtr hold(Reference *p_ref) {
	RefPtr holder;
	p_ref->init_ref();
	*static_cast<Reference **>(holder.get_data()) = p_ref;
	return holder;
}

} // namespace

TEST(VariantObject, TextAndIdentity) {
	Object *o = memnew(Object);
	Variant v = o;
	EXPECT_EQ(utf8(v), "[Object:" + std::to_string(o->get_instance_id()) + "]");
	EXPECT_EQ(v.operator Object *(), o);
	EXPECT_FALSE(v.is_ref());
	EXPECT_TRUE(v.is_shared());
	EXPECT_FALSE(v.is_zero());
	EXPECT_TRUE(Variant(o) == v);
	memdelete(o);
}

// A plain object held by a variant is checked against the object registry before every
// use: once freed it reads as null and is never called or dereferenced.
TEST(VariantObject, FreedObjectReadsAsNull) {
	Object *o = memnew(Object);
	Variant v = o;
	Variant same = o;
	memdelete(o);

	EXPECT_EQ(v.operator Object *(), nullptr);
	EXPECT_TRUE(v.is_zero());
	EXPECT_EQ(utf8(v), "[Object:null]");
	EXPECT_TRUE(SameVariant(Variant::evaluate(Variant::OP_EQUAL, Variant(), v), true));
	// Identity comparisons never touch the object: the two still held the same one.
	EXPECT_TRUE(v == same);

	Variant::CallError ce;
	v.call(StringName("anything"), nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_FALSE(v.has_method(StringName("anything")));

	bool valid = true;
	v.get("name", &valid);
	EXPECT_FALSE(valid);
	v.set_named(StringName("name"), 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_FALSE(v.in("name", &valid));
	EXPECT_FALSE(valid);
	Variant iter;
	EXPECT_FALSE(v.iter_init(iter, valid));
	EXPECT_FALSE(valid);
	EXPECT_EQ(v.operator RID(), RID());
}

TEST(VariantObject, CountedReferences) {
	Reference *r = memnew(Reference);
	RefPtr holder = hold(r);
	EXPECT_EQ(r->reference_get_count(), 1);

	Variant plain = (Object *)r;
	EXPECT_FALSE(plain.is_ref());
	EXPECT_EQ(r->reference_get_count(), 1);

	Variant counted = holder;
	EXPECT_TRUE(counted.is_ref());
	EXPECT_EQ(counted.operator Object *(), r);
	EXPECT_EQ(r->reference_get_count(), 2);

	Variant copy = counted;
	EXPECT_EQ(r->reference_get_count(), 3);
	copy = plain;
	EXPECT_EQ(r->reference_get_count(), 2);
	counted.clear();
	EXPECT_EQ(r->reference_get_count(), 1);

	// Only the counted variant keeps the object alive.
	Variant last = holder;
	holder.unref();
	EXPECT_EQ(last.operator Object *(), r);
	last.clear();
	EXPECT_EQ(plain.operator Object *(), nullptr);
}

TEST(VariantObject, CallErrorText) {
	Object *o = memnew(Object);
	Variant::CallError ce;
	Variant arg = 5;
	const Variant *args[] = { &arg };
	StringName method("set_name");

	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "Call OK");

	ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Method not found.");

	ce.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	ce.argument = 0;
	ce.expected = Variant::STRING;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Cannot convert argument 1 from int to String.");
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, nullptr, 1, ce)), "'Object::set_name': Cannot convert argument 1 from [missing argptr, type unknown] to String.");

	ce.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
	ce.argument = 2;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 3, ce)), "'Object::set_name': Method expected 2 arguments, but called with 3.");
	ce.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Method expected 2 arguments, but called with 1.");

	ce.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Instance is null");

	ce.error = (Variant::CallError::Error)9;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': ");
	memdelete(o);
}

// The call form with plain values reports its own failures.
TEST(VariantObject, CallWithValuesReports) {
	Variant v = 5;
	EXPECT_REPORT(v.call(StringName("length")), "Invalid method 'length' for type 'int'.");
	Variant none = Variant((Object *)nullptr);
	EXPECT_NO_REPORT(none.call(StringName("length"), 1, Variant(), 3));
}
