#include "core/class_db.h"

#include "object_test_classes.h"
#include "registry_reading_handler.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// A class never registered: its first object sets it up. The set-up naps,
// so that threads making their first objects at the same moment all arrive
// while it runs.
class FirstMadeOnManyThreads : public Object {
	TDCLASS(FirstMadeOnManyThreads, Object);

public:
	static std::atomic<int> set_ups;
	int value() const { return 5; }

protected:
	static void _bind_methods() {
		set_ups++;
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		ClassDB::bind_method("value", &FirstMadeOnManyThreads::value);
		ADD_SIGNAL(MethodInfo("made"));
	}
};

std::atomic<int> FirstMadeOnManyThreads::set_ups{ 0 };

// Registered on the main thread while another thread asks about it.
class ExposedWhileAsked : public Object {
	TDCLASS(ExposedWhileAsked, Object);
};

} // namespace

// Each thread that gets its object back finds the class whole (record and
// bindings); the set-up ran once, so nothing was added twice or refused.
TEST(ClassDBThreadsTest, FirstObjectsMadeOnManyThreadsAtOnceSetTheClassUpOnce) {
	constexpr int THREADS = 6;
	ASSERT_FALSE(ClassDB::class_exists("FirstMadeOnManyThreads"));
	std::atomic<int> ready{ 0 };
	std::atomic<int> found_whole{ 0 };
	std::vector<std::thread> threads;
	{
		ReportCapture capture;
		for (int i = 0; i < THREADS; i++) {
			threads.emplace_back([&]() {
				ready++;
				while (ready < THREADS) {
					std::this_thread::yield();
				}
				FirstMadeOnManyThreads *made = memnew(FirstMadeOnManyThreads);
				if (ClassDB::get_method("FirstMadeOnManyThreads", "value") && ClassDB::has_signal("FirstMadeOnManyThreads", "made")) {
					found_whole++;
				}
				memdelete(made);
			});
		}
		for (std::thread &thread : threads) {
			WITHIN_DEADLINE(thread.join());
		}
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	}
	EXPECT_EQ(FirstMadeOnManyThreads::set_ups, 1);
	EXPECT_EQ(found_whole, THREADS);
	EXPECT_EQ(ClassDB::get_parent_class("FirstMadeOnManyThreads"), StringName("Object"));
	List<MethodInfo> own;
	ClassDB::get_method_list("FirstMadeOnManyThreads", &own, true);
	ASSERT_EQ(own.size(), 1);
	EXPECT_EQ(own.front()->get().name, "value");
}

// A registration's last step (the creation function and the exposed mark)
// is written under the registry's lock: a thread asking meanwhile reads it
// whole (the thread checker's case), and may make an object at once.
TEST(ClassDBThreadsTest, AClassIsExposedWhileAnotherThreadAsksAboutIt) {
	ASSERT_EQ(ClassDB::get_creation_func("ExposedWhileAsked"), nullptr);
	std::atomic<bool> started{ false };
	bool exposed = false;
	bool made = false;
	std::thread asker([&]() {
		started = true;
		const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!ClassDB::get_creation_func("ExposedWhileAsked") && std::chrono::steady_clock::now() < give_up) {
			std::this_thread::yield();
		}
		exposed = ClassDB::class_exists("ExposedWhileAsked") && ClassDB::is_class_exposed("ExposedWhileAsked");
		Object *o = ClassDB::instance("ExposedWhileAsked");
		made = o && o->get_class() == "ExposedWhileAsked";
		if (o) {
			memdelete(o);
		}
	});
	while (!started) {
		std::this_thread::yield();
	}
	ClassDB::register_class<ExposedWhileAsked>();
	WITHIN_DEADLINE(asker.join());
	EXPECT_TRUE(exposed);
	EXPECT_TRUE(made);
}

// Every refusal of the registry is reported with its lock released: a
// report handler that reads the registry finds it readable each time (made
// under the lock, the read would fail or close a lock-order cycle with the
// report's own lock).
TEST(ClassDBThreadsTest, EveryRefusalIsReportedWithTheRegistryReadable) {
	TestChild::initialize_class();
	struct Row {
		const char *what;
		void (*refused)();
		const char *report;
	};
	const Row rows[] = {
		{ "class added twice", [] { ClassDB::_add_class2("TestChild", "Object"); }, "Condition ' known ' is true." },
		{ "class of an unknown parent", [] { ClassDB::_add_class2("OrphanOfAHandler", "NoSuchParent"); }, "Condition ' parent_missing ' is true." },
		{ "enabling an unknown class", [] { ClassDB::set_class_enabled("NoSuchClass", false); }, "Condition ' !ti ' is true." },
		{ "flags of an unknown class", [] { ClassDB::set_method_flags("NoSuchClass", "sum", 0); }, "Condition ' !check ' is true." },
		{ "flags of an unknown method", [] { ClassDB::set_method_flags("TestChild", "no_such_method", 0); }, "Condition ' !has_method ' is true." },
		{ "signals of an unknown class", [] { List<MethodInfo> signals; ClassDB::get_signal_list("NoSuchClass", &signals); }, "Condition ' !type ' is true." },
		{ "category of an unknown class", [] { ClassDB::get_category("NoSuchClass"); }, "Condition ' !classes.has(p_node) ' is true. returned: StringName()" },
		{ "virtual method of an unknown class", [] { ClassDB::add_virtual_method("NoSuchClass", MethodInfo("v")); }, "Condition ' !known ' is true." },
		{ "virtual methods of an unknown class", [] { List<MethodInfo> methods; ClassDB::get_virtual_methods("NoSuchClass", &methods); }, "Condition ' !known ' is true." },
	};
	{
		RegistryReadingHandler reader("TestChild");
		for (const Row &row : rows) {
			SCOPED_TRACE(row.what);
			const int before = reader.seen;
			EXPECT_REPORT(row.refused(), row.report);
			EXPECT_EQ(reader.seen, before + 1);
		}
	}
	// Nothing refused was kept, and the first record stays.
	EXPECT_EQ(ClassDB::get_parent_class("TestChild"), StringName("TestParent"));
	EXPECT_FALSE(ClassDB::class_exists("NoSuchClass"));
	EXPECT_FALSE(ClassDB::has_method("TestChild", "no_such_method"));
	List<MethodInfo> signals;
	EXPECT_NO_REPORT(ClassDB::get_signal_list("TestChild", &signals));
	EXPECT_FALSE(signals.empty());
	EXPECT_TRUE(ClassDB::is_class_enabled("TestChild"));
}
