/*
 * Reaches the JavaScript singleton by name through Engine, calls eval on it as a script would, and
 * checks what ClassDB tells scripts about the class. The suite registers the platform APIs before
 * its first test and unregisters them after its last, so the tests share one singleton and must
 * leave it in place.
 */
#include "sailfish_test_env.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "platform/sailfish/api/api.h"
#include "platform/sailfish/api/javascript.h"

#include <gtest/gtest.h>

namespace {

class JavaScriptTest : public ::testing::Test {
protected:
	// Registered once, as start-up does: the engine keeps the singleton's
	// name for the rest of the run.
	static void SetUpTestSuite() {
		sailfish_test::setup_object_model();
		register_platform_apis();
	}
	static void TearDownTestSuite() {
		unregister_platform_apis();
	}
};

TEST_F(JavaScriptTest, EvalGivesNilWithOrWithoutTheSecondArgument) {
	Object *js = Engine::get_singleton()->get_singleton_object("JavaScript");
	ASSERT_NE(js, nullptr);
	EXPECT_EQ(js, JavaScript::get_singleton());

	sailfish_test::ReportRecorder reports;
	Variant::CallError error;
	Variant code = "alert('hi')";
	Variant flag = true;
	// A dynamic call takes pointers to its arguments and a count, so the two arrays differ only in
	// passing the flag.
	const Variant *one[] = { &code };
	const Variant *two[] = { &code, &flag };
	EXPECT_EQ(js->call("eval", one, 1, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(js->call("eval", two, 2, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(reports.messages.empty());
}

TEST_F(JavaScriptTest, ScriptsSeeTheClassButCannotInstanceIt) {
	EXPECT_TRUE(ClassDB::class_exists("JavaScript"));
	EXPECT_EQ(ClassDB::get_parent_class("JavaScript"), StringName("Object"));
	EXPECT_FALSE(ClassDB::can_instance("JavaScript"));
}

TEST_F(JavaScriptTest, ASecondObjectLeavesTheSingleton) {
	JavaScript *first = JavaScript::get_singleton();
	sailfish_test::ReportRecorder reports;
	// The constructor runs in full and reports the clash; deleting this object must not clear the
	// registration that belongs to first.
	JavaScript *second = memnew(JavaScript);
	EXPECT_EQ(reports.messages, std::vector<std::string>{ "Condition ' singleton != __null ' is true." });
	EXPECT_EQ(JavaScript::get_singleton(), first);
	memdelete(second);
	EXPECT_EQ(JavaScript::get_singleton(), first);
}

} // namespace
