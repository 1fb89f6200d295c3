#include "core/object_db.h"
#include "modules/rovozazu/rovozazu.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An inner class whose code names itself (a list or tree node class: `b as
// Item`, `var next: Item`) is freed with its script. Its own tables naming
// it with a count kept it alive for good: one object more for every load of
// a script that is not cached.

namespace class_names_itself_test {

class ROVozazuClassNamesItself : public ::tandu_test::ROVozazuSceneSuite {};

// Each way Item's code names Item, in Item's body; run() uses it.
const char *const FORMS[] = {
	"func run(b):\n\t\treturn b as Item",
	"func run(b):\n\t\treturn b is Item",
	"var next: Item\n\tfunc run(b):\n\t\tnext = b\n\t\treturn next",
	"func run(b: Item):\n\t\treturn b",
	"func run(b) -> Item:\n\t\treturn b",
	"func run(b):\n\t\tvar n: Item = b\n\t\treturn n",
	"func run(b):\n\t\tvar n = Item.new()\n\t\treturn [n, b]",
	"static func make():\n\t\treturn Item.new()\n\tfunc run(b):\n\t\treturn make()",
};

TEST_F(ROVozazuClassNamesItself, AnInnerClassNamingItselfGoesWithItsScript) {
	for (const char *form : FORMS) {
		SCOPED_TRACE(form);
		::tandu_test::ReportCapture capture;
		const std::string source = std::string("extends Reference\nclass Item:\n\textends Reference\n\t") + form + "\nfunc go():\n\tvar a = Item.new()\n\tvar b = Item.new()\n\treturn a.run(b) != null\n";
		// The first load makes what the language keeps for good (its
		// caches); every later one must leave nothing.
		int before = 0;
		for (int i = 0; i < 51; i++) {
			if (i == 1) {
				before = ObjectDB::get_object_count();
			}
			Ref<ROVozazu> script;
			script.instance();
			script->set_source_code(String::utf8(source.c_str()));
			ASSERT_EQ(script->reload(), OK) << source;
			Variant::CallError ce;
			Variant obj = script->_new(nullptr, 0, ce);
			EXPECT_TRUE(bool(obj.call("go")));
		}
		EXPECT_EQ(ObjectDB::get_object_count(), before);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	}
}

} // namespace class_names_itself_test
