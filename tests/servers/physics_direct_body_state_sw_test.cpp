// The software servers' direct body states with no body to view: before any
// is handed out, as a debugger host finds the state when it reads every
// object id in turn, and after the body it viewed was freed, as a script
// that kept the state of its callback finds it.

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/body_direct_state_2d_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics/body_direct_state_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char *const NO_BODY = "Parameter ' body ' is null.";

// One software server, seen the same way in 2D and 3D.
class StateServer {
public:
	virtual ~StateServer() {}
	// The server's one direct state as it is now.
	virtual Object *state() = 0;
	// The class whose bound methods and properties scripts see.
	virtual StringName interface_class() const = 0;
	// A rigid body in an active space.
	virtual RID make_body() = 0;
	// The state handed out for p_body, between a flush and a step.
	virtual Object *hand_out(RID p_body) = 0;
	virtual void free(RID p_rid) = 0;
	virtual Variant linear_velocity(RID p_body) = 0;
	// A velocity that is not the bodies' initial one.
	virtual Variant a_velocity() const = 0;
};

class Server2D : public StateServer {
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	Physics2DServerSW *server = memnew(Physics2DServerSW);
	RID space;

public:
	Server2D() {
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
	}
	~Server2D() override {
		server->free(space);
		server->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}
	Object *state() override { return Physics2DDirectBodyStateSW::singleton; }
	StringName interface_class() const override { return "Physics2DDirectBodyState"; }
	RID make_body() override {
		const RID body = server->body_create();
		server->body_set_space(body, space);
		return body;
	}
	Object *hand_out(RID p_body) override {
		server->sync();
		server->flush_queries();
		Object *state = server->body_get_direct_state(p_body);
		server->end_sync();
		return state;
	}
	void free(RID p_rid) override { server->free(p_rid); }
	Variant linear_velocity(RID p_body) override { return server->body_get_state(p_body, Physics2DServer::BODY_STATE_LINEAR_VELOCITY); }
	Variant a_velocity() const override { return Vector2(5, 0); }
};

class Server3D : public StateServer {
	PhysicsServerSW *server = memnew(PhysicsServerSW);
	RID space;

public:
	Server3D() {
		server->init();
		space = server->space_create();
		server->space_set_active(space, true);
	}
	~Server3D() override {
		server->free(space);
		server->finish();
		memdelete(server);
	}
	Object *state() override { return PhysicsDirectBodyStateSW::singleton; }
	StringName interface_class() const override { return "PhysicsDirectBodyState"; }
	RID make_body() override {
		const RID body = server->body_create(PhysicsServer::BODY_MODE_RIGID, false);
		server->body_set_space(body, space);
		return body;
	}
	Object *hand_out(RID p_body) override {
		server->flush_queries();
		return server->body_get_direct_state(p_body);
	}
	void free(RID p_rid) override { server->free(p_rid); }
	Variant linear_velocity(RID p_body) override { return server->body_get_state(p_body, PhysicsServer::BODY_STATE_LINEAR_VELOCITY); }
	Variant a_velocity() const override { return Vector3(5, 0, 0); }
};

struct ServerCase {
	const char *name;
	std::unique_ptr<StateServer> (*make)();
};

const ServerCase SERVER_CASES[] = {
	{ "software 2D", []() -> std::unique_ptr<StateServer> { return std::unique_ptr<StateServer>(new Server2D); } },
	{ "software 3D", []() -> std::unique_ptr<StateServer> { return std::unique_ptr<StateServer>(new Server3D); } },
};

// What reads nothing of the body: the step is the server's, and contact
// impulses are not reported.
const std::set<std::string> BODILESS_METHODS = { "get_step", "get_contact_impulse" };

// Calls p_method of p_class with a nil for each argument (which converts
// to the argument type's zero value); the reports it gave.
std::vector<std::string> call_with_nils(Object *p_object, const StringName &p_class, const StringName &p_method) {
	MethodBind *bind = ClassDB::get_method(p_class, p_method);
	EXPECT_NE(bind, nullptr);
	if (!bind) {
		return {};
	}
	const std::vector<Variant> args(bind->get_argument_count());
	std::vector<const Variant *> arg_ptrs;
	for (const Variant &arg : args) {
		arg_ptrs.push_back(&arg);
	}
	tandu_test::ReportCapture capture;
	Variant::CallError ce;
	p_object->call(p_method, arg_ptrs.data(), int(arg_ptrs.size()), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	return capture.messages();
}

TEST(DirectBodyStateSW, AStateThatViewsNoBodyReportsEveryReadAndWrite) {
	for (const ServerCase &row : SERVER_CASES) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<StateServer> server = row.make();
		Object *state = server->state();
		ASSERT_NE(state, nullptr);

		// A debugger host reads each property of every object it finds.
		List<PropertyInfo> properties;
		ClassDB::get_property_list(server->interface_class(), &properties, true);
		ASSERT_FALSE(properties.empty());
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			const String name = E->get().name;
			SCOPED_TRACE(name.utf8().get_data());
			tandu_test::ReportCapture capture;
			state->get(name);
			const std::vector<std::string> expected = name == "step" ? std::vector<std::string>{} : std::vector<std::string>{ NO_BODY };
			EXPECT_EQ(capture.messages(), expected);
		}

		List<MethodInfo> methods;
		ClassDB::get_method_list(server->interface_class(), &methods, true);
		ASSERT_FALSE(methods.empty());
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			const std::string name = String(E->get().name).utf8().get_data();
			SCOPED_TRACE(name);
			const std::vector<std::string> reports = call_with_nils(state, server->interface_class(), E->get().name);
			if (BODILESS_METHODS.count(name)) {
				EXPECT_TRUE(reports.empty());
				continue;
			}
			// The default integration reads several values: each says it.
			ASSERT_FALSE(reports.empty());
			for (const std::string &report : reports) {
				EXPECT_EQ(report, NO_BODY);
			}
		}
	}
}

TEST(DirectBodyStateSW, AStateKeptPastItsBodysFreeReachesNoBody) {
	for (const ServerCase &row : SERVER_CASES) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<StateServer> server = row.make();
		const RID kept_for = server->make_body();
		Object *state = server->hand_out(kept_for);
		ASSERT_EQ(state, server->state());
		EXPECT_NO_REPORT(state->set("linear_velocity", server->a_velocity()));
		EXPECT_EQ(server->linear_velocity(kept_for), server->a_velocity());

		server->free(kept_for);
		// Made where the freed one was, most often.
		const RID next = server->make_body();
		const Variant at_rest = server->linear_velocity(next);
		EXPECT_REPORT(state->set("linear_velocity", server->a_velocity()), NO_BODY);
		EXPECT_REPORT(state->get("inverse_mass"), NO_BODY);
		EXPECT_EQ(server->linear_velocity(next), at_rest);

		// Handed out again, it views the body it was handed out for.
		EXPECT_EQ(server->hand_out(next), state);
		EXPECT_NO_REPORT(state->set("linear_velocity", server->a_velocity()));
		EXPECT_EQ(server->linear_velocity(next), server->a_velocity());
		server->free(next);
	}
}

} // namespace
