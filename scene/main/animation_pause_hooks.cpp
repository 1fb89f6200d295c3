/*
 * Both hooks start on these do-nothing defaults, so a call made before registration needs no null
 * check.
 */
#include "scene/main/animation_pause_hooks.h"

static bool _unhooked_is_player(const Node *) {
	return false;
}

static void _unhooked_set_active(Node *, bool) {
}

bool (*AnimationPauseHooks::is_player)(const Node *p_node) = _unhooked_is_player;
void (*AnimationPauseHooks::set_active)(Node *p_player, bool p_active) = _unhooked_set_active;
