/*
 * Points a FuncRef at a small target class and checks which Variant::CallError a call leaves
 * behind. The fixture prepares the object model and registers both classes before a test runs, so
 * calls can go by name through the binding. A test sets the instance and the function name, calls,
 * then reads the error. The target's handle must stay alive until the call is over, because the
 * FuncRef does not hold it.
 */
#include "core/func_ref.h"

#include "core/class_db.h"
#include "object_model_env.h"
#include "support/test_os.h"
#include "variant_test_util.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

class FuncRefTarget : public Reference {
	TDCLASS(FuncRefTarget, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("sum", &FuncRefTarget::sum);
	}

public:
	int sum(int p_a, int p_b) { return p_a + p_b; }
};

class FuncRefTest : public ::testing::Test {
protected:
	void SetUp() override {
		setup_object_model();
		ClassDB::register_class<FuncRef>();
		ClassDB::register_class<FuncRefTarget>();
	}

	// Calls "call_func" by name, as a script does.
	static Variant call_through_binding(const Ref<FuncRef> &p_ref, std::initializer_list<Variant> p_args, Variant::CallError &r_error) {
		// ptrs holds addresses into args, so args must be complete before the first address is
		// taken and must not grow afterwards.
		std::vector<Variant> args(p_args);
		std::vector<const Variant *> ptrs;
		for (const Variant &v : args) {
			ptrs.push_back(&v);
		}
		return const_cast<FuncRef *>(p_ref.ptr())->call("call_func", ptrs.data(), (int)ptrs.size(), r_error);
	}
};

} // namespace

TEST_F(FuncRefTest, CallsTheMethodWithTheArgumentsGiven) {
	Ref<FuncRefTarget> target;
	target.instance();
	Ref<FuncRef> ref;
	ref.instance();
	ref->set_instance(target.ptr());
	ref->set_function("sum");

	Variant::CallError ce;
	Variant result = call_through_binding(ref, { 2, 40 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(SameVariant(result, 42));

	// The target's own call errors come back unchanged.
	call_through_binding(ref, { 2 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	// The target stays set, so this error comes from looking up "nothing" on it, not from a
	// missing instance.
	ref->set_function("nothing");
	call_through_binding(ref, {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

TEST_F(FuncRefTest, WithoutALiveTargetTheCallFailsCleanly) {
	Ref<FuncRef> ref;
	ref.instance();
	Variant::CallError ce;
	EXPECT_EQ(ref->call_func(nullptr, 0, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);

	// The reference takes no count: the target goes with its last handle.
	Ref<FuncRefTarget> target;
	target.instance();
	ref->set_instance(target.ptr());
	ref->set_function("sum");
	// The count of 1 is target's own handle, so the unref() below frees the object while ref still
	// has it set.
	EXPECT_EQ(target->reference_get_count(), 1);
	target.unref();
	// Reset first: ce still holds the same error from the first call, which would let the check
	// below pass by itself.
	ce = Variant::CallError();
	call_through_binding(ref, { 1, 2 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
}

TEST_F(FuncRefTest, ANullInstanceKeepsThePreviousTarget) {
	Ref<FuncRefTarget> target;
	target.instance();
	Ref<FuncRef> ref;
	ref.instance();
	ref->set_instance(target.ptr());
	ref->set_function("sum");
	EXPECT_REPORT(ref->set_instance(nullptr), "Parameter ' p_obj ' is null.");

	Variant::CallError ce;
	// 1 + 2 giving 3 shows that both the earlier target and the function name survived the refused
	// null.
	EXPECT_TRUE(SameVariant(call_through_binding(ref, { 1, 2 }, ce), 3));
}

TEST_F(FuncRefTest, Bindings) {
	EXPECT_TRUE(ClassDB::has_method("FuncRef", "call_func"));
	EXPECT_TRUE(ClassDB::has_method("FuncRef", "set_instance"));
	EXPECT_TRUE(ClassDB::has_method("FuncRef", "set_function"));
	// No fixed arguments are declared, although the calls above pass up to two through this
	// binding.
	EXPECT_EQ(ClassDB::get_method("FuncRef", "call_func")->get_argument_count(), 0);
	EXPECT_EQ(ClassDB::get_parent_class("FuncRef"), StringName("Reference"));
}
