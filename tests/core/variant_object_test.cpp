/*
 * Exercises variants that hold objects: identity, lifetime, calls, properties, iteration, sorting
 * and error text. A variant built from a plain pointer does not own the object and must notice
 * when it has been freed, while one built from a RefPtr holds a count that keeps it alive. A small
 * bound class supplies the methods and the property that the variant reaches by name, and a stub
 * script supplies a path for the error text. Tests that create plain objects delete them
 * themselves.
 */
#include "core/class_db.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "support/test_script.h"
#include "core/variant.h"

#include "support/test_os.h"
#include "variant_test_util.h"

namespace {

// A RefPtr holding one count of the object, laid out as the counting handle is.
RefPtr hold(Reference *p_ref) {
	RefPtr holder;
	// Takes the one count that the holder stands for. The pointer is then written straight into
	// the holder's storage, which adds no count of its own, so the object must be newly made and
	// not yet counted.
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
	// Made before the object is freed, so that the two variants can still be compared by identity
	// afterwards.
	Variant same = o;
	memdelete(o);

	EXPECT_EQ(v.operator Object *(), nullptr);
	EXPECT_TRUE(v.is_zero());
	EXPECT_EQ(utf8(v), "[Object:null]");
	// Through the operators, a freed object equals Nil, just as a null object does.
	EXPECT_TRUE(SameVariant(Variant::evaluate(Variant::OP_EQUAL, Variant(), v), true));
	// Identity comparisons never touch the object: the two still held the same one.
	EXPECT_TRUE(v == same);

	Variant::CallError ce;
	// The call fails with an error code instead of reaching the freed memory.
	v.call(StringName("anything"), nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_FALSE(v.has_method(StringName("anything")));

	// Starts as true, so get has to clear it for the check to pass.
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

	// The cast picks the constructor for plain pointers, which takes no count even though the
	// object is a Reference.
	Variant plain = (Object *)r;
	EXPECT_FALSE(plain.is_ref());
	EXPECT_EQ(r->reference_get_count(), 1);

	Variant counted = holder;
	EXPECT_TRUE(counted.is_ref());
	EXPECT_EQ(counted.operator Object *(), r);
	EXPECT_EQ(r->reference_get_count(), 2);

	Variant copy = counted;
	EXPECT_EQ(r->reference_get_count(), 3);
	// Overwriting a counted variant with a plain one gives back its count, so the total goes from
	// 3 to 2.
	copy = plain;
	EXPECT_EQ(r->reference_get_count(), 2);
	counted.clear();
	EXPECT_EQ(r->reference_get_count(), 1);

	// Only the counted variant keeps the object alive.
	Variant last = holder;
	// Gives up the holder's count, leaving last as the sole owner. Clearing last then frees the
	// object, which is why plain reads as null and no memdelete follows.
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

	// A fresh CallError stands for success, so no method name or prefix is added.
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "Call OK");

	ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Method not found.");

	ce.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	// The argument index counts from 0 but the text counts from 1, so index 0 prints as "argument
	// 1".
	ce.argument = 0;
	ce.expected = Variant::STRING;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Cannot convert argument 1 from int to String.");
	// Without an argument array the actual type cannot be looked up, and the text says so in its
	// place.
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, nullptr, 1, ce)), "'Object::set_name': Cannot convert argument 1 from [missing argptr, type unknown] to String.");

	ce.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
	// For the two count errors this field holds the number of arguments expected, not an index.
	// The number passed comes from the count parameter.
	ce.argument = 2;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 3, ce)), "'Object::set_name': Method expected 2 arguments, but called with 3.");
	ce.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Method expected 2 arguments, but called with 1.");

	ce.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': Instance is null");

	// A code outside the handled errors leaves just the prefix with the class and method.
	ce.error = (Variant::CallError::Error)9;
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, method, args, 1, ce)), "'Object::set_name': ");
	memdelete(o);
}

// The call form with plain values reports its own failures.
TEST(VariantObject, CallWithValuesReports) {
	Variant v = 5;
	EXPECT_REPORT(v.call(StringName("length")), "Invalid method 'length' for type 'int'.");
	Variant none = Variant((Object *)nullptr);
	// A null object makes the call fail silently, unlike the unknown method on an int above.
	EXPECT_NO_REPORT(none.call(StringName("length"), 1, Variant(), 3));
}

namespace {

// An object that iterates as 0, 10, 20, ... below its limit through the three protocol
// methods, has a property "limit" and answers "get_rid".
class VariantTestIterable : public Object {
	TDCLASS(VariantTestIterable, Object);

public:
	int limit = 3;
	RID rid;
	// When nonzero, _iter_init appends a second element to its state array, which breaks the
	// protocol on purpose.
	int grow_state = 0;

	void set_limit(int p_limit) { limit = p_limit; }
	int get_limit() const { return limit; }
	// The state travels in a one-element array. Arrays share their storage when passed by value,
	// so writing p_state[0] reaches the caller. The return value tells whether there is a first
	// element.
	bool _iter_init(Array p_state) {
		p_state[0] = 0;
		if (grow_state) {
			p_state.push_back(1);
		}
		return limit > 0;
	}
	bool _iter_next(Array p_state) {
		// Stores the advanced index even when it reaches the limit. With limit 3 the states 0, 1
		// and 2 are visited, and the step to 3 returns false.
		int i = p_state[0];
		p_state[0] = i + 1;
		return i + 1 < limit;
	}
	// Receives the bare state, not the array around it: states 0, 1, 2 become 0, 10, 20.
	Variant _iter_get(const Variant &p_position) { return (int)p_position * 10; }
	RID get_rid() const { return rid; }
	// A strict ordering by int value, as sorting and searching need; equal values answer false
	// both ways.
	bool less(const Variant &p_a, const Variant &p_b) { return (int)p_a < (int)p_b; }

protected:
	// Binding is what makes these methods reachable by name through a variant. The property refers
	// to its setter and getter by the names bound just before it.
	static void _bind_methods() {
		ClassDB::bind_method("set_limit", &VariantTestIterable::set_limit);
		ClassDB::bind_method("get_limit", &VariantTestIterable::get_limit);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "limit"), "set_limit", "get_limit");
		ClassDB::bind_method("_iter_init", &VariantTestIterable::_iter_init);
		ClassDB::bind_method("_iter_next", &VariantTestIterable::_iter_next);
		ClassDB::bind_method("_iter_get", &VariantTestIterable::_iter_get);
		ClassDB::bind_method("get_rid", &VariantTestIterable::get_rid);
		ClassDB::bind_method("less", &VariantTestIterable::less);
	}
};

} // namespace

TEST(VariantObject, PropertiesThroughTheObject) {
	// Each test that uses the class registers it itself, so it does not depend on another test
	// having run first.
	ClassDB::register_class<VariantTestIterable>();
	VariantTestIterable *o = memnew(VariantTestIterable);
	Variant v = o;
	bool valid = false;
	EXPECT_TRUE(SameVariant(v.get("limit", &valid), 3));
	EXPECT_TRUE(valid);
	v.set_named(StringName("limit"), 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(o->limit, 5);
	EXPECT_TRUE(v.in("limit", &valid));
	EXPECT_TRUE(valid);
	// For a live object a missing property is a proper answer, so valid stays true; a freed object
	// clears the flag instead.
	EXPECT_FALSE(v.in("absent", &valid));
	EXPECT_TRUE(valid);
	// An int does not name a property, so the lookup is refused.
	v.get(7, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(v.has_method(StringName("get_rid")));
	EXPECT_TRUE(SameVariant(v.call(StringName("get_limit")), 5));
	memdelete(o);
}

TEST(VariantObject, IterationThroughTheObject) {
	ClassDB::register_class<VariantTestIterable>();
	VariantTestIterable *o = memnew(VariantTestIterable);
	Variant v = o;
	Array out;
	Variant iter;
	bool valid;
	// The flag is tested along with the return value, so a failed iter_init or iter_next ends the
	// loop.
	for (bool more = v.iter_init(iter, valid); more && valid; more = v.iter_next(iter, valid)) {
		out.push_back(v.iter_get(iter, valid));
	}
	EXPECT_TRUE(valid);
	EXPECT_EQ(utf8(Variant(out)), "[0, 10, 20]");

	// A method that leaves its one-element array with another size is refused.
	o->grow_state = 1;
	EXPECT_FALSE(v.iter_init(iter, valid));
	EXPECT_FALSE(valid);

	// A plain Object has no iteration methods, so it is refused at the start.
	Object *plain = memnew(Object);
	Variant pv = plain;
	EXPECT_FALSE(pv.iter_init(iter, valid));
	EXPECT_FALSE(valid);
	memdelete(plain);
	memdelete(o);
}

TEST(VariantObject, RidThroughTheObject) {
	ClassDB::register_class<VariantTestIterable>();
	VariantTestIterable *o = memnew(VariantTestIterable);
	// The rid member is left at its default, so get_rid answers RID(). The plain object below has
	// no such method and converts to the same value.
	EXPECT_EQ(Variant(o).operator RID(), RID());
	Object *plain = memnew(Object);
	EXPECT_EQ(Variant(plain).operator RID(), RID());
	memdelete(plain);
	memdelete(o);
}

TEST(VariantObject, CustomSort) {
	ClassDB::register_class<VariantTestIterable>();
	VariantTestIterable *o = memnew(VariantTestIterable);
	Array a;
	// Filled in descending order from 20 to 1, so the sort has to move the elements.
	for (int i = 20; i > 0; i--) {
		a.push_back(i);
	}
	a.sort_custom(o, StringName("less"));
	EXPECT_TRUE(SameVariant(a[0], 1));
	EXPECT_TRUE(SameVariant(a[19], 20));
	// The search needs the order made by the same method: in 1 to 20 the value 5 sits at index 4.
	EXPECT_EQ(a.bsearch_custom(5, o, StringName("less")), 4);
	// A method the object lacks answers false and reports nothing of its own.
	EXPECT_NO_REPORT(a.sort_custom(o, StringName("absent")));
	EXPECT_EQ(a.size(), 20);
	memdelete(o);
}

namespace {

// Fills in the remaining script methods with answers that do nothing: it makes no instances and
// declares no signals, so only its path matters to the test.
class VariantTestScript : public tandu_test::StubScript {
	TDCLASS(VariantTestScript, tandu_test::StubScript);

public:
	bool can_instance() const override { return false; }
	ScriptInstance *instance_create(Object *p_this) override { return nullptr; }
	bool has_script_signal(const StringName &p_signal) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
};

} // namespace

// A script loaded from a resource file is named by its file; one with another path is not.
TEST(VariantObject, CallErrorTextNamesTheScriptFile) {
	Object *o = memnew(Object);
	Ref<VariantTestScript> script = memnew(VariantTestScript);
	o->set_script(script.get_ref_ptr());
	Variant::CallError ce;
	ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;

	// Only the last part of the path is shown, as "player.tu" after the class name.
	script->set_path("res://actors/player.tu");
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, StringName("jump"), nullptr, 0, ce)), "'Object(player.tu)::jump': Method not found.");
	// A path with "::" after the file points to something inside that scene, so no script name is
	// added.
	script->set_path("res://scene.tscn::3");
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, StringName("jump"), nullptr, 0, ce)), "'Object::jump': Method not found.");
	script->set_path("");
	EXPECT_EQ(utf8(Variant::get_call_error_text(o, StringName("jump"), nullptr, 0, ce)), "'Object::jump': Method not found.");

	// Detaches the script, so the object gives up its reference before it is deleted.
	o->set_script(RefPtr());
	memdelete(o);
}
