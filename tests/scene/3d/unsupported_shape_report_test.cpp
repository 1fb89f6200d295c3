// Every 3D shape kind the registry knows, put on a body on the built-in
// server as a scene does: a kind the server has no shape for is reported
// once, naming the shape, its node and the engine, and nothing after it.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "core/class_db.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/shape.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace unsupported_shape_report_test {

class UnsupportedShapeReportTest : public PhysicsTree3DTest {};

TEST_F(UnsupportedShapeReportTest, AShapeTheServerHasNoneOfIsReportedOnceByNodeAndEngine) {
	List<StringName> kinds;
	ClassDB::get_inheriters_from_class("Shape", &kinds);
	int refused = 0;
	for (const List<StringName>::Element *E = kinds.front(); E; E = E->next()) {
		if (!ClassDB::can_instance(E->get())) {
			continue;
		}
		SCOPED_TRACE(String(E->get()).utf8().get_data());
		ReportCapture capture;
		Ref<Shape> shape = Object::cast_to<Shape>(ClassDB::instance(E->get()));
		ASSERT_TRUE(shape.is_valid());
		StaticBody *body = add<StaticBody>(root(), "Pillar");
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_name("Shape");
		cs->set_shape(shape);
		body->add_child(cs);
		cs->set_disabled(true);
		cs->set_translation(Vector3(0, 1, 0));
		steps(2);
		const std::vector<std::string> messages = capture.messages();
		if (shape->get_rid().is_valid()) {
			for (const std::string &m : messages) {
				EXPECT_EQ(m.find("collides with nothing"), std::string::npos) << m;
			}
		} else {
			refused++;
			// The server's own refusal as it makes the shape, then the one
			// report that says what it is.
			ASSERT_EQ(messages.size(), 2u);
			EXPECT_EQ(messages[0], "Method/Function Failed, returning: RID()");
			EXPECT_NE(messages[1].find(String(E->get()).utf8().get_data()), std::string::npos) << messages[1];
			EXPECT_NE(messages[1].find("'Pillar/Shape'"), std::string::npos) << messages[1];
			EXPECT_NE(messages[1].find("\"PhysicsServerSW\""), std::string::npos) << messages[1];
		}
		memdelete(body);
		shape.unref();
		step();
	}
	// The built-in server has no cylinder.
	EXPECT_GE(refused, 1);
}

} // namespace unsupported_shape_report_test
