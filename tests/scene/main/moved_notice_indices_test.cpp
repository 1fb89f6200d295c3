// What a handler of a removal's moved-in-parent notices reads of the later
// siblings: every later sibling reads its new index before the first of
// them is told, whether the removal is from the front (where one base
// moves for all of them) or from the middle.

#include "scene/scene_test_util.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace moved_notice_indices_test {

class MovedNoticeIndices : public SceneTest {};

TEST_F(MovedNoticeIndices, LaterSiblingsReadTheirNewIndexBeforeTheyAreTold) {
	for (int removed : { 0, 2 }) {
		SCOPED_TRACE("removed at " + std::to_string(removed));
		Node *parent = memnew(Node);
		std::vector<TraceNode *> kids;
		for (int i = 0; i < 6; i++) {
			TraceNode *kid = make_node(("K" + std::to_string(i)).c_str());
			parent->add_child(kid);
			kids.push_back(kid);
		}
		std::vector<std::string> read;
		for (TraceNode *kid : kids) {
			kid->action_on = Node::NOTIFICATION_MOVED_IN_PARENT;
			kid->action = [&read, &kids, removed](TraceNode *p_told) {
				std::string line = utf8(String(p_told->get_name())) + ":";
				for (TraceNode *other : kids) {
					// The removed child reads its old index until it leaves.
					if (other != kids[removed]) {
						line += " " + std::to_string(other->get_index());
					}
				}
				read.push_back(line);
			};
		}
		parent->remove_child(kids[removed]);
		// Each told sibling sees every index already as it stands after the removal.
		std::vector<std::string> expected;
		std::string after;
		for (int i = 0; i < 5; i++) {
			after += " " + std::to_string(i);
		}
		for (int i = removed + 1; i < 6; i++) {
			expected.push_back("K" + std::to_string(i) + ":" + after);
		}
		EXPECT_EQ(read, expected);
		memdelete(kids[removed]);
		memdelete(parent);
	}
}

} // namespace moved_notice_indices_test
