#!/bin/sh
# check_layers_test.sh TOOL: runs tools/check-layers over a made-up source
# tree, one line per case, and checks that it passes or fails as each case
# says. The tree holds the includes the tool's exceptions name; each case
# appends one line to one file of it (a line of '-' empties the file
# instead), and the tree is laid anew for the next case.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
lay() {
	rm -rf "$dir/tree"
	for layer in core drivers servers scene modules main platform; do
		mkdir -p "$dir/tree/$layer"
	done
	mkdir -p "$dir/tree/scene/main" "$dir/tree/scene/resources" "$dir/tree/scene/2d"
	for name in viewport viewport_gui viewport_picking; do
		echo '#include "scene/gui/control.h"' >"$dir/tree/scene/main/$name.cpp"
	done
	echo '#include "scene/2d/canvas_item.h"' >"$dir/tree/scene/resources/style_box.cpp"
}
failures=0
# expected result | file | the line appended to it
while IFS='|' read -r expect file text; do
	lay
	mkdir -p "$(dirname "$dir/tree/$file")"
	if [ "$text" = - ]; then
		: >"$dir/tree/$file"
	else
		printf '%s\n' "$text" >>"$dir/tree/$file"
	fi
	if "$tool" "$dir/tree" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, with $file: $text"
		failures=$((failures + 1))
	fi
done <<CASES
pass|scene/2d/sprite.cpp|// Nothing included.
pass|scene/2d/sprite.cpp|#include "scene/resources/texture.h"
pass|scene/2d/sprite.cpp|#include "scene/3d/spatial.h"
pass|scene/2d/sprite.h|#include "scene/audio/audio_stream_player.h"
pass|scene/gui/control.cpp|#include "scene/animation/tween.h"
pass|scene/resources/shape.cpp|#include "scene/main/scene_tree.h"
pass|scene/animation/tween.cpp|#include "scene/scene_string_names.h"
pass|scene/register_scene_types.cpp|#include "scene/gui/control.h"
pass|scene/main/viewport.cpp|#include "scene/3d/camera.h"
pass|servers/a.cpp|#include "core/a.h"
pass|drivers/a.cpp|#include "servers/a.h"
fail|scene/resources/world.cpp|#include "scene/3d/camera.h"
fail|scene/resources/tile_set.h|#include "scene/2d/navigation_polygon.h"
fail|scene/3d/visibility_notifier.cpp|#include "scene/animation/animation_player.h"
fail|scene/audio/audio_stream_player.cpp|#include "scene/gui/control.h"
fail|scene/main/node.cpp|#include "scene/gui/control.h"
fail|scene/main/viewport.h|#include "scene/gui/control.h"
fail|scene/scene_string_names.cpp|#include "scene/2d/node_2d.h"
fail|scene/resources/style_box.cpp|#include "scene/gui/control.h"
fail|scene/resources/style_box.h|#include "scene/2d/canvas_item.h"
fail|scene/resources/style_box.cpp|-
fail|scene/main/viewport_picking.cpp|-
fail|scene/physics/body.cpp|#include "scene/main/node.h"
fail|scene/2d/sprite.cpp|#include "scene/physics/body.h"
fail|core/a.cpp|#include "scene/main/node.h"
fail|servers/a.cpp|#include "drivers/a.h"
fail|scene/a.cpp|#include "modules/a.h"
pass|drivers/gles2/rasterizer_storage_gles2_mesh.cpp|#include "drivers/gles2/rasterizer_storage_gles2.h"
pass|drivers/gles2/rasterizer_canvas_gles2.cpp|#include "drivers/gles2/rasterizer_scene_gles2.h"
fail|drivers/gles2/rasterizer_storage_gles2.cpp|#include "drivers/gles2/rasterizer_canvas_gles2.h"
fail|drivers/gles2/rasterizer_storage_gles2_shader.cpp|#include "drivers/gles2/rasterizer_scene_gles2.h"
fail|drivers/gles2/rasterizer_storage_gles2.h|#include "drivers/gles2/rasterizer_gles2.h"
CASES
exit $failures
