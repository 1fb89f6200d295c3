#!/bin/sh
# check_gl_owners_test.sh TOOL: runs tools/check-gl-owners over a made-up
# source tree, one line per case, and checks that it passes or fails as each
# case says. The calls are spelt in two pieces so that this file holds none.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/drivers/gles2" "$dir/servers" "$dir/tests/support" "$dir/bench/floor"
gen="glGen""Textures"
delete="glDelete""Program"
create="glCreate""Shader"
failures=0
# expected result | file | its one line
while IFS='|' read -r expect file text; do
	rm -f "$dir/drivers/gles2/"* "$dir/servers/"* "$dir/tests/support/"* "$dir/bench/"*.cpp "$dir/bench/floor/"*
	printf '%s\n' "$text" >"$dir/$file"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for $file: $text"
		failures=$((failures + 1))
	fi
done <<CASES
pass|drivers/gles2/a.cpp|	glBindTexture(GL_TEXTURE_2D, texture.make());
pass|drivers/gles2/a.cpp|	glGenerateMipmap(GL_TEXTURE_2D);
pass|drivers/gles2/gl_owners.h|		$gen(1, &name);
pass|drivers/gles2/gl_owners.h|	static void release(GLuint p_name) { $delete(p_name); }
fail|drivers/gles2/a.cpp|	$gen(1, &texture->tex_id);
fail|drivers/gles2/a.h|	$delete(id);
fail|servers/a.cpp|	GLuint shader = $create (GL_VERTEX_SHADER);
fail|tests/support/a.cpp|	$gen(1, &probe);
fail|bench/a.cpp|		$delete(program);
pass|bench/a.cpp|	GLProgram program;
pass|bench/floor/a.c|	GLuint stage = $create(GL_VERTEX_SHADER);
CASES
exit $failures
