#include "drivers/gles2/checked_rid_owner.h"

#include "core/os/memory.h"

#include <gtest/gtest.h>

namespace {

struct Record : public RID_Data {
	int value = 0;
};

struct Other : public RID_Data {};

// A freed record's handle resolves to nothing without the record being read
// (AddressSanitizer builds catch a read of freed memory).
TEST(CheckedRIDOwner, FreedHandlesResolveToNothing) {
	CheckedRIDOwner<Record> owner;
	CheckedRIDOwner<Other> others;
	Record *a = memnew(Record);
	Record *b = memnew(Record);
	RID ra = owner.make_rid(a);
	RID rb = owner.make_rid(b);
	Other *o = memnew(Other);
	RID ro = others.make_rid(o);

	EXPECT_TRUE(owner.owns(ra));
	EXPECT_TRUE(owner.owns(rb));
	EXPECT_FALSE(owner.owns(ro));
	EXPECT_FALSE(owner.owns(RID()));
	EXPECT_EQ(owner.count(), 2);

	owner.free(ra);
	memdelete(a);
	EXPECT_FALSE(owner.owns(ra));
	EXPECT_TRUE(owner.owns(rb));
	EXPECT_EQ(owner.count(), 1);

	owner.free(rb);
	memdelete(b);
	others.free(ro);
	memdelete(o);
	EXPECT_FALSE(owner.owns(rb));
	EXPECT_FALSE(others.owns(ro));
	EXPECT_EQ(owner.count(), 0);
}

} // namespace
