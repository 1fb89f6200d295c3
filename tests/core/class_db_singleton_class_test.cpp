/*
 * Checks that the class of an engine singleton cannot be created by name through three routes: the
 * script-facing registry, the text notation and the binary decoder. The fixture builds the engine
 * objects, publishes them and notes where the live pointers stand; a test then tries its route
 * with the refused and the accepted names, and the teardown compares the pointers again. A route
 * that made a second object would therefore fail twice, on its own result and on the moved
 * pointer. The accepted names show that the routes still create ordinary classes.
 */
#include "core/class_db.h"

#include "core/bind/class_db_bind.h"
#include "core/bind/engine_bind.h"
#include "core/bind/geometry_bind.h"
#include "core/bind/json_bind.h"
#include "core/bind/marshalls_bind.h"
#include "core/bind/os_bind.h"
#include "core/bind/resource_loader_bind.h"
#include "core/bind/resource_saver_bind.h"
#include "core/engine.h"
#include "core/input_map.h"
#include "core/io/marshalls.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/register_core_types.h"
#include "core/translation.h"
#include "core/variant_parser.h"
#include "os/input_stub.h"
#include "support/test_os.h"
#include "variant_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace tandu_test;

namespace {

// Its constructor is the input map's: it takes over the map's singleton.
class InputMapChild : public InputMap {
	TDCLASS(InputMapChild, InputMap);
};

// The process-wide pointers that a second object of a published class
// would take over.
struct LivePointer {
	// Names the pointer in failure messages; nothing is looked up by it.
	const char *cls;
	// A getter rather than a stored pointer, so that the set-up and the teardown each read the
	// current value.
	std::function<Object *()> get;
};

const std::vector<LivePointer> &live_pointers() {
	// Built once, so the order stays fixed: entry i here belongs to before[i] in the fixture.
	static const std::vector<LivePointer> table = {
		{ "ProjectSettings", [] { return (Object *)ProjectSettings::get_singleton(); } },
		{ "TranslationServer", [] { return (Object *)TranslationServer::get_singleton(); } },
		{ "InputMap", [] { return (Object *)InputMap::get_singleton(); } },
		{ "_OS", [] { return (Object *)_OS::get_singleton(); } },
		{ "_Engine", [] { return (Object *)_Engine::get_singleton(); } },
		{ "_Geometry", [] { return (Object *)_Geometry::get_singleton(); } },
		{ "_ResourceLoader", [] { return (Object *)_ResourceLoader::get_singleton(); } },
		{ "_ResourceSaver", [] { return (Object *)_ResourceSaver::get_singleton(); } },
		{ "_Marshalls", [] { return (Object *)_Marshalls::get_singleton(); } },
		{ "_JSON", [] { return (Object *)_JSON::get_singleton(); } },
	};
	return table;
}

// Every published class, one deriving from a published class, and a
// compatibility name that stands in for one.
const char *const refused_classes[] = {
	"ProjectSettings", "TranslationServer", "InputMap", "_OS", "_Engine", "_ClassDB",
	"_Geometry", "_ResourceLoader", "_ResourceSaver", "_Marshalls", "_JSON",
	"InputMapChild", "OldInputMap"
};

const char *const accepted_classes[] = { "Reference", "Expression", "RandomNumberGenerator" };

// An engine with the core singletons published as start-up publishes them.
class SingletonClassTest : public ::testing::Test {
protected:
	Engine *engine = nullptr;
	// Stays null when a ProjectSettings already exists at set-up; the teardown then leaves that
	// object alone.
	ProjectSettings *settings = nullptr;
	TranslationServer *translation = nullptr;
	InputMap *input_map = nullptr;
	Input *input = nullptr;
	std::vector<Object *> before;

	void SetUp() override {
		ASSERT_EQ(Engine::get_singleton(), nullptr);
		// The fixture is set up again for each test, but class registrations outlive it, so the
		// static's initialiser makes them on the first set-up only.
		static const bool registered = [] {
			ClassDB::register_class<InputMapChild>();
			ClassDB::add_compatibility_class("OldInputMap", "InputMap");
			return true;
		}();
		(void)registered;

		engine = memnew(Engine);
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		translation = memnew(TranslationServer);
		input_map = memnew(InputMap);
		input = memnew(InputStub);
		register_core_singletons();

		for (const LivePointer &p : live_pointers()) {
			before.push_back(p.get());
			// A null here would make the teardown's comparison pass with null on both sides and
			// prove nothing.
			ASSERT_NE(before.back(), nullptr) << p.cls;
		}
	}

	void TearDown() override {
		// Compared before the deletions below, which end the objects some of these pointers refer
		// to. A mismatch does not stop the function, so the clean-up still runs.
		for (size_t i = 0; i < live_pointers().size(); i++) {
			EXPECT_EQ(live_pointers()[i].get(), before[i]) << live_pointers()[i].cls;
		}
		// Reverse order of creation, with the engine going last.
		memdelete(input);
		memdelete(input_map);
		memdelete(translation);
		if (settings) {
			memdelete(settings);
		}
		memdelete(engine);
	}
};

Error parse(const String &p_text, Variant &r_value, String &r_message) {
	VariantParser::StreamString ss;
	ss.text = p_text;
	// The parser needs a line counter to advance; its final value is dropped, as the tests look
	// only at the error, the value and the message.
	int line = 1;
	return VariantParser::parse(&ss, r_value, r_message, line);
}

void put32(std::vector<uint8_t> &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		// Lowest byte first, whatever the host's byte order: 11 becomes 0B 00 00 00.
		r_bytes.push_back(uint8_t(p_value >> (8 * i)));
	}
}

// A whole object value of the class, with no properties.
std::vector<uint8_t> object_bytes(const char *p_class) {
	// For "_OS": 4 bytes of type, 4 of length (3), 3 of name, 1 of padding and 4 of property
	// count, 16 in all.
	std::vector<uint8_t> bytes;
	put32(bytes, Variant::OBJECT);
	size_t len = strlen(p_class);
	put32(bytes, uint32_t(len));
	bytes.insert(bytes.end(), p_class, p_class + len);
	// The length written above leaves this padding out. The 8 bytes before the name are already
	// aligned, so only the name decides: "InputMap" gets none, "Reference" gets three.
	while (bytes.size() % 4) {
		bytes.push_back(0);
	}
	put32(bytes, 0);
	return bytes;
}

} // namespace

TEST_F(SingletonClassTest, PublishedClassesAndTheirHeirsAreRecognised) {
	for (const char *cls : refused_classes) {
		EXPECT_TRUE(ClassDB::is_singleton_class(cls)) << cls;
	}
	for (const char *cls : accepted_classes) {
		EXPECT_FALSE(ClassDB::is_singleton_class(cls)) << cls;
	}
	// An unknown name is instance()'s to refuse, without a report here.
	EXPECT_NO_REPORT(EXPECT_FALSE(ClassDB::is_singleton_class("NoSuchClass")));
}

// The script-facing registry makes none either: a second project settings
// object took the first one's place, and freeing it left the engine none.
TEST_F(SingletonClassTest, ScriptRegistryRefusesSingletonClasses) {
	_ClassDB db;
	for (const char *cls : refused_classes) {
		SCOPED_TRACE(cls);
		// The query and the creation must agree: a no here goes with an empty Variant and a report
		// below.
		EXPECT_FALSE(db.can_instance(cls));
		EXPECT_REPORT(EXPECT_EQ(db.instance(cls).get_type(), Variant::NIL), "Can't instance '" + std::string(cls) + "': it is the class of an engine singleton.");
	}
	for (const char *cls : accepted_classes) {
		SCOPED_TRACE(cls);
		EXPECT_TRUE(db.can_instance(cls));
		Variant made = db.instance(cls);
		// Borrowed from the Variant, so it is used only while that is in scope.
		Object *obj = made;
		ASSERT_NE(obj, nullptr);
		EXPECT_EQ(utf8(obj->get_class()), cls);
	}
}

TEST_F(SingletonClassTest, TextNotationRefusesSingletonClasses) {
	for (const char *cls : refused_classes) {
		SCOPED_TRACE(cls);
		Variant value;
		String message;
		Error err;
		// This route hands its refusal back in the message and the error code, so nothing may be
		// reported, unlike in the registry and the decoder.
		EXPECT_NO_REPORT(err = parse("Object(" + String(cls) + ",)", value, message));
		EXPECT_EQ(err, ERR_PARSE_ERROR);
		EXPECT_EQ(utf8(message), "Can't instance Object() of type: " + std::string(cls) + " (the class of an engine singleton)");
		EXPECT_EQ(value.get_type(), Variant::NIL);
	}
	for (const char *cls : accepted_classes) {
		SCOPED_TRACE(cls);
		Variant value;
		String message;
		ASSERT_EQ(parse("Object(" + String(cls) + ",)", value, message), OK) << utf8(message);
		Object *obj = value;
		ASSERT_NE(obj, nullptr);
		EXPECT_EQ(utf8(obj->get_class()), cls);
	}
}

TEST_F(SingletonClassTest, DecodedObjectsRefuseSingletonClasses) {
	for (const char *cls : refused_classes) {
		SCOPED_TRACE(cls);
		std::vector<uint8_t> bytes = object_bytes(cls);
		Variant value;
		Error err;
		// Same final argument as in the accepted loop below, so only the class name differs
		// between refusal and success.
		EXPECT_REPORT(err = decode_variant(value, bytes.data(), int(bytes.size()), nullptr, true),
				"Can't decode an object of type '" + std::string(cls) + "': it is the class of an engine singleton.");
		EXPECT_EQ(err, ERR_UNAUTHORIZED);
		EXPECT_EQ(value.get_type(), Variant::NIL);
	}
	for (const char *cls : accepted_classes) {
		SCOPED_TRACE(cls);
		std::vector<uint8_t> bytes = object_bytes(cls);
		Variant value;
		int used = 0;
		ASSERT_EQ(decode_variant(value, bytes.data(), int(bytes.size()), &used, true), OK);
		// The padding and the property count must be consumed too: for "Expression" that is 4 + 4
		// + 10 + 2 + 4 = 24 bytes.
		EXPECT_EQ(used, int(bytes.size()));
		Object *obj = value;
		ASSERT_NE(obj, nullptr);
		EXPECT_EQ(utf8(obj->get_class()), cls);
	}
}
