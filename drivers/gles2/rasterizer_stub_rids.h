#pragma once

#include "core/os/memory.h"
#include "core/rid.h"
#include "core/set.h"

// Handles for what the back end does not store yet: made on request, released by free,
// with no GPU object behind them.
// Least form: the storage and the renderers replace it with their own
// records.
class RasterizerStubRIDs {
	struct Record : public RID_Data {};

	RID_Owner<Record> owner;

protected:
	Set<RID> live;

	RID _make() {
		RID rid = owner.make_rid(memnew(Record));
		live.insert(rid);
		return rid;
	}

	bool _free(RID p_rid) {
		if (!live.has(p_rid)) {
			return false;
		}
		live.erase(p_rid);
		Record *record = owner.get(p_rid);
		owner.free(p_rid);
		memdelete(record);
		return true;
	}

public:
	~RasterizerStubRIDs() {
		while (live.front()) {
			_free(live.front()->get());
		}
	}
};
