#include "core/object_db.h"
#include "modules/rovozazu/rovozazu.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A script counts a Reference by hand with reference() and unreference(),
// as games ported from other engines do. Its variables hold the object
// through counts of their own, so unreference() takes back only what
// reference() added: one that ran the count out would leave the variable
// holding freed memory (ASan: a use after free when the variable lets go).

namespace count_by_hand_test {

class ROVozazuCountByHand : public ::tandu_test::ROVozazuSceneSuite {};

const std::string REFUSED = "unreference() refused: no count added by reference() is left to take back; the others belong to what holds the object.";

struct Row {
	const char *name;
	// The body of run(), which makes its object r (an R), lets go of it and
	// answers [what it read, r's id].
	const char *body;
	const char *read;
	int refusals;
};

const Row ROWS[] = {
	{ "unreference then let go", "var r = R.new()\n\tvar id = r.get_instance_id()\n\tvar x = r.unreference()\n\tr = null\n\treturn [x, id]", "False", 1 },
	{ "is_instance_valid between", "var r = R.new()\n\tvar id = r.get_instance_id()\n\tr.unreference()\n\tvar x = is_instance_valid(r)\n\tr = null\n\treturn [x, id]", "True", 1 },
	{ "a method unreferencing its own object through a local", "var r = R.new()\n\tvar id = r.get_instance_id()\n\tvar x = r.drop()\n\tr = null\n\treturn [x, id]", "False", 1 },
	{ "reference then two unreference", "var r = R.new()\n\tvar id = r.get_instance_id()\n\tr.reference()\n\tvar x = [r.unreference(), r.unreference(), is_instance_valid(r)]\n\tr = null\n\treturn [x, id]", "[False, False, True]", 1 },
	// What reference() added by hand keeps the object past its variables,
	// and unreference() later lets it go.
	{ "reference kept past the variable", "var r = R.new()\n\tvar id = r.get_instance_id()\n\tr.reference()\n\tvar w = weakref(r)\n\tr = null\n\tvar x = [w.get_ref() != null]\n\tw.get_ref().unreference()\n\treturn [x, id]", "[True]", 0 },
	{ "init_ref by hand", "var r = R.new()\n\tvar id = r.get_instance_id()\n\tr.init_ref()\n\tvar x = [r.unreference(), r.unreference(), is_instance_valid(r)]\n\tr = null\n\treturn [x, id]", "[False, False, True]", 1 },
};

TEST_F(ROVozazuCountByHand, UnreferenceTakesBackOnlyWhatReferenceAdded) {
	for (const Row &row : ROWS) {
		SCOPED_TRACE(row.name);
		::tandu_test::ReportCapture capture;
		Ref<ROVozazu> script;
		script.instance();
		const std::string source = std::string("extends Reference\nclass R:\n\textends Reference\n\tfunc drop():\n\t\treturn unreference()\nfunc run():\n\t") + row.body + "\n";
		script->set_source_code(String::utf8(source.c_str()));
		ASSERT_EQ(script->reload(), OK) << source;
		Variant::CallError ce;
		Variant obj = script->_new(nullptr, 0, ce);
		const Variant result = obj.call("run");
		ASSERT_EQ(result.get_type(), Variant::ARRAY) << source;
		const Array answer = result;
		EXPECT_EQ(std::string(String(answer[0]).utf8().get_data()), row.read);
		// Freed once, when the variable let go.
		EXPECT_EQ(ObjectDB::get_instance(ObjectID(uint64_t(answer[1]))), nullptr);
		EXPECT_EQ(capture.messages(), std::vector<std::string>(row.refusals, REFUSED));
	}
}

} // namespace count_by_hand_test
