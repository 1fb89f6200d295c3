#include "core/reference.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tandu_test;

namespace {

class ReferenceTest : public ::testing::Test {
protected:
	void SetUp() override { setup_object_model(); }
};

// One link of a chain of counted objects, each holding the next.
class ChainLink : public Reference {
	TDCLASS(ChainLink, Reference);

public:
	Ref<ChainLink> next;
	// The next link held as the other handles a game's data holds it in.
	Variant next_value;
	RefPtr next_ptr;
	Array next_in_array;
	static int &destroyed() {
		static int count = 0;
		return count;
	}
	~ChainLink() { destroyed()++; }
};

} // namespace

TEST_F(ReferenceTest, TheLastHandleDestroysTheObjectOnce) {
	int destroyed = TestRef::destroyed();
	Ref<TestRef> a;
	a.instance();
	EXPECT_EQ(a->reference_get_count(), 1);
	Ref<TestRef> b = a;
	EXPECT_EQ(a->reference_get_count(), 2);
	a.unref();
	EXPECT_EQ(TestRef::destroyed(), destroyed);
	b.unref();
	EXPECT_EQ(TestRef::destroyed(), destroyed + 1);
	EXPECT_TRUE(b.is_null());
}

TEST_F(ReferenceTest, FirstHandleFromARawPointerTakesTheConstructionsCount) {
	TestRef *raw = memnew(TestRef);
	Ref<TestRef> first(raw);
	EXPECT_EQ(raw->reference_get_count(), 1);
	Ref<TestRef> second(raw);
	EXPECT_EQ(raw->reference_get_count(), 2);
}

// An object whose constructor keeps a handle to itself has had its first
// handle before instance() makes another: that one adds a count.
class SelfHeldRef : public Reference {
	TDCLASS(SelfHeldRef, Reference);

public:
	Ref<SelfHeldRef> self;
	SelfHeldRef() { self = Ref<SelfHeldRef>(this); }
};

TEST_F(ReferenceTest, InstanceOfAnObjectAlreadyHeldAddsACount) {
	Ref<SelfHeldRef> h;
	h.instance();
	ASSERT_TRUE(h.is_valid());
	EXPECT_EQ(h->reference_get_count(), 2);
	h->self.unref();
	EXPECT_EQ(h->reference_get_count(), 1);
}

TEST_F(ReferenceTest, ZeroCountCannotBeRevived) {
	TestRef *raw = memnew(TestRef);
	Ref<TestRef> h(raw);
	EXPECT_TRUE(raw->unreference());
	EXPECT_FALSE(raw->reference());
	EXPECT_EQ(raw->reference_get_count(), 0);

	// Nor by a first handle: an object whose count ran out before any
	// handle took it stays out of reach.
	TestRef *unheld = memnew(TestRef);
	EXPECT_TRUE(unheld->unreference());
	EXPECT_FALSE(unheld->init_ref());
	EXPECT_EQ(unheld->reference_get_count(), 0);
	memdelete(unheld);
	// The handle must not release it again.
	memdelete(raw);
	*reinterpret_cast<TestRef **>(&h) = nullptr;
}

TEST_F(ReferenceTest, ScriptInstanceCanVetoTheDestruction) {
	int destroyed = TestRef::destroyed();
	Ref<TestScript> script;
	script.instance();
	TestRef *raw = memnew(TestRef);
	{
		Ref<TestRef> h(raw);
		h->set_script(script.get_ref_ptr());
		static_cast<TestScriptInstance *>(h->get_script_instance())->keep_alive = true;
	}
	EXPECT_EQ(TestRef::destroyed(), destroyed);
	EXPECT_EQ(raw->reference_get_count(), 0);
	memdelete(raw);
}

// The Part's notices near one holder: an instance that takes part in the
// counting hears the fall to 1 and to 0; one that keeps the default hooks
// is asked only by the holder that reaches 0, which owns the object.
TEST_F(ReferenceTest, AScriptInstanceIsAskedAtOneOnlyWhenItHearsTheCount) {
	struct Row {
		bool hears;
		int asks;
	};
	const Row rows[] = { { true, 2 }, { false, 1 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.hears);
		Ref<TestScript> script;
		script.instance();
		TestRef *raw = memnew(TestRef);
		Ref<TestRef> a(raw);
		a->set_script(script.get_ref_ptr());
		TestScriptInstance *si = static_cast<TestScriptInstance *>(a->get_script_instance());
		si->hears_count = row.hears;
		si->keep_alive = true;
		Ref<TestRef> b = a;
		a.unref();
		b.unref();
		EXPECT_EQ(si->count_asks, row.asks);
		memdelete(raw);
	}
}

// Two threads drop the last two handles of a scripted object at once, as a
// thread's target and the call that made it do: the one left at 1 must not
// read the object the other is freeing (the thread checker tells).
TEST_F(ReferenceTest, TwoThreadsDroppingTheLastHandlesOfAScriptedObjectFreeItOnce) {
	Ref<TestScript> script;
	script.instance();
	const int rounds = 2000;
	const int destroyed = TestRef::destroyed();
	for (int i = 0; i < rounds; i++) {
		Ref<TestRef> a;
		a.instance();
		a->set_script(script.get_ref_ptr());
		static_cast<TestScriptInstance *>(a->get_script_instance())->hears_count = false;
		Ref<TestRef> b = a;
		std::atomic<bool> go{ false };
		std::thread other([&]() {
			while (!go.load()) {
			}
			b.unref();
		});
		go.store(true);
		a.unref();
		WITHIN_DEADLINE(other.join());
	}
	EXPECT_EQ(TestRef::destroyed(), destroyed + rounds);
}

TEST_F(ReferenceTest, VariantConversions) {
	Ref<TestRef> empty;
	Variant v = empty;
	EXPECT_EQ(v.get_type(), Variant::OBJECT);

	Ref<TestRef> r;
	r.instance();
	Variant held = r;
	EXPECT_EQ(r->reference_get_count(), 2);
	Ref<TestRef> back = held;
	EXPECT_EQ(back, r);
	Ref<TestScript> unrelated = held;
	EXPECT_TRUE(unrelated.is_null());

	Object *plain = memnew(Object);
	Ref<Reference> from_plain = Variant(plain);
	EXPECT_TRUE(from_plain.is_null());
	memdelete(plain);
}

TEST_F(ReferenceTest, WeakRefFindsItsObjectById) {
	Ref<WeakRef> weak;
	weak.instance();
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	Object *plain = memnew(Object);
	weak->set_obj(plain);
	EXPECT_EQ((Object *)weak->get_ref(), plain);
	memdelete(plain);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	Ref<TestRef> r;
	r.instance();
	weak->set_ref(r);
	{
		Variant v = weak->get_ref();
		EXPECT_EQ(r->reference_get_count(), 2);
	}
	EXPECT_EQ(r->reference_get_count(), 1);
	r.unref();
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);

	weak->set_obj(nullptr);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);
}

// Releasing the head of a chain of counted objects each holding the next (a
// script's linked list) destroys every link, and a long chain no longer
// destroys them one inside the other: 50,000 script objects overflowed the
// stack.
TEST_F(ReferenceTest, ReleasingALongChainDestroysEveryLink) {
	for (int length : { 1, 10, 1000, 1001, 2500, 300000 }) {
		SCOPED_TRACE(length);
		const int destroyed = ChainLink::destroyed();
		Ref<ChainLink> head;
		head.instance();
		ChainLink *tail = head.ptr();
		for (int i = 1; i < length; i++) {
			tail->next.instance();
			tail = tail->next.ptr();
		}
		EXPECT_EQ(ChainLink::destroyed(), destroyed);
		head.unref();
		EXPECT_EQ(ChainLink::destroyed(), destroyed + length);
	}
}

// A handle given a source that lives inside the object it holds, with the only
// count of it (`node = node.next`, a list walked by a script): the new object
// is counted before the old one goes, for every form of assignment.
TEST_F(ReferenceTest, AssigningFromInsideTheHeldObjectKeepsTheSource) {
	struct Form {
		const char *name;
		void (*assign)(Ref<ChainLink> &head);
	};
	const Form forms[] = {
		{ "handle", [](Ref<ChainLink> &head) { head = head->next; } },
		{ "variant", [](Ref<ChainLink> &head) { head = head->next_value; } },
		{ "type-erased", [](Ref<ChainLink> &head) { head = head->next_ptr; } },
		{ "variant holding it", [](Ref<ChainLink> &head) {
			 Variant held = head;
			 head.unref();
			 held = Object::cast_to<ChainLink>(held)->next_value;
			 head = held;
		 } },
		{ "variant holding it, given an array", [](Ref<ChainLink> &head) {
			 Variant held = head;
			 head.unref();
			 held = Object::cast_to<ChainLink>(held)->next_in_array;
			 head = Array(held)[0];
		 } },
		{ "handle of another type", [](Ref<ChainLink> &head) {
			 Ref<Reference> base = head;
			 head.unref();
			 Ref<ChainLink> held = base;
			 base = held->next;
			 held.unref();
			 head = base;
		 } },
	};
	for (const Form &form : forms) {
		SCOPED_TRACE(form.name);
		const int destroyed = ChainLink::destroyed();
		Ref<ChainLink> head;
		head.instance();
		Ref<ChainLink> second;
		second.instance();
		Ref<ChainLink> third;
		third.instance();
		second->next = third;
		head->next = second;
		head->next_value = second;
		head->next_ptr = second.get_ref_ptr();
		head->next_in_array.push_back(second);
		ChainLink *expected = second.ptr();
		second.unref();
		third.unref();

		form.assign(head);
		EXPECT_EQ(ChainLink::destroyed(), destroyed + 1);
		ASSERT_EQ(head.ptr(), expected);
		EXPECT_EQ(head->reference_get_count(), 1);
		ASSERT_TRUE(head->next.is_valid());
		EXPECT_EQ(head->next->reference_get_count(), 1);

		// Walking on to the end leaves every link destroyed once.
		head = head->next;
		head = head->next;
		EXPECT_TRUE(head.is_null());
		EXPECT_EQ(ChainLink::destroyed(), destroyed + 3);
	}
}
