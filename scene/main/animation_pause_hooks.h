#pragma once

class Node;

// How the visibility enablers, 2D and 3D, tell an animation player from other
// nodes and pause it. The animation nodes are a floor above them, so the
// animation side registers these once with the scene types; until then no
// node counts as an animation player.
struct AnimationPauseHooks {
	static bool (*is_player)(const Node *p_node);
	static void (*set_active)(Node *p_player, bool p_active);
};
