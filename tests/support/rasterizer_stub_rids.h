#pragma once

#include "core/checked_rid_owner.h"
#include "core/os/memory.h"
#include "core/rid.h"

// Handles for the records a recording back end does not keep: made on
// request, released by free, with no GPU object behind them.
class RasterizerStubRIDs {
	struct Record : public RID_Data {};

	CheckedRIDOwner<Record> owner;

protected:
	// p_kind: the kind the server's free() sends to the part that inherits
	// this.
	explicit RasterizerStubRIDs(uint32_t p_kind) :
			owner(p_kind) {}

	RID _make() {
		return owner.make_rid(memnew(Record));
	}

	bool _owns(RID p_rid) const {
		return owner.owns(p_rid);
	}

	bool _free(RID p_rid) {
		Record *record = owner.getornull(p_rid);
		if (!record) {
			return false;
		}
		owner.free(p_rid);
		memdelete(record);
		return true;
	}

public:
	~RasterizerStubRIDs() {
		owner.delete_left();
	}
};
