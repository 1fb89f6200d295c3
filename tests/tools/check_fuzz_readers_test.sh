#!/bin/sh
# check_fuzz_readers_test.sh TOOL: tools/check-fuzz-readers over a made-up
# tree, one case a line: a readers list of one line and the source it names,
# and whether the check passes. A reader whose function is renamed, given a
# parameter more or fewer or of another type, or whose file or class went,
# fails; one written with the typedefs, defaults, template arguments and
# names the compiler leaves out of what it prints passes.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tests/fuzz/targets" "$dir/core/io" "$dir/core/math"
# Typedefs the engine's headers give, which the compiler prints resolved.
cat >"$dir/core/math/math_defs.h" <<'HEADER'
typedef Vector2 Point2;
typedef bool (*StepFunc)(void *, float);
HEADER
failures=0
# expected result | the reader as the list names it | its file | the file's text
while IFS='|' read -r expect reader file text; do
	printf '# made up\nsaves %s\t%s\n' "$reader" "$file" >"$dir/tests/fuzz/readers.txt"
	rm -f "$dir/core/io/saver.cpp" "$dir/core/io/saver.h" "$dir/tests/fuzz/targets/saves_fuzz.cpp"
	case $file in
	build/*) real=${file#build/} ;;
	*) real=$file ;;
	esac
	if [ -n "$text" ]; then
		printf '%s\n' "$text" >"$dir/$real"
	fi
	# A failure names the list's line; anything else (the tool's own
	# crash) is neither result.
	if python3 "$tool" "$dir" >"$dir/said" 2>&1; then
		got=pass
	elif grep -q "readers.txt:2: saves: " "$dir/said" && ! grep -q Traceback "$dir/said"; then
		got=fail
	else
		got="an error ($(tail -n 1 "$dir/said"))"
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for the reader $reader in $file: $text"
		failures=$((failures + 1))
	fi
done <<CASES
pass|Saver::load(String const&, bool, String&)|core/io/saver.cpp|Error Saver::load(const String &p_path, bool p_whole, String &r_why) {
fail|Saver::load(String const&, String&)|core/io/saver.cpp|Error Saver::load(const String &p_path, bool p_whole, String &r_why) {
fail|Saver::load(String const&, bool, String&, bool*)|core/io/saver.cpp|Error Saver::load(const String &p_path, bool p_whole, String &r_why) {
fail|Saver::load(String const&, int, String&)|core/io/saver.cpp|Error Saver::load(const String &p_path, bool p_whole, String &r_why) {
fail|Saver::load(String const&, bool, String*)|core/io/saver.cpp|Error Saver::load(const String &p_path, bool p_whole, String &r_why) {
fail|Saver::read(String const&, bool, String&)|core/io/saver.cpp|Error Saver::load(const String &p_path, bool p_whole, String &r_why) {
fail|Saver::load(String const&, bool, String&)|core/io/saver.cpp|// Error Saver::load(const String &p_path, bool p_whole, String &r_why) {
fail|Saver::load(String const&, bool, String&)|core/io/gone.cpp|
pass|Saver::load(String const&, bool, String&, bool*)|core/io/saver.cpp|Error Saver::load(const String &p_path, bool p_whole, String &r_why, bool *r_marked = nullptr) {
pass|Saver::seek(unsigned long, long)|core/io/saver.cpp|void Saver::seek(uint64_t p_at, int64_t p_from) {
fail|Saver::seek(unsigned long, long)|core/io/saver.cpp|void Saver::seek(uint32_t p_at, int64_t p_from) {
pass|Saver::aim(Vector2 const&) const|core/io/saver.cpp|Vector3 Saver::aim(const Point2 &p_point) const {
fail|Saver::aim(Vector3 const&) const|core/io/saver.cpp|Vector3 Saver::aim(const Point2 &p_point) const {
pass|Saver::bake(bool (*)(void*, float), void*)|core/io/saver.cpp|Error Saver::bake(StepFunc p_step, void *p_user) {
pass|Saver::list(List<PropertyInfo, DefaultAllocator>*) const|core/io/saver.cpp|void Saver::list(List<PropertyInfo> *r_list) const {
fail|Saver::list(List<PropertyInfo, DefaultAllocator>&) const|core/io/saver.cpp|void Saver::list(List<PropertyInfo> *r_list) const {
pass|(anonymous namespace)::read_one((anonymous namespace)::Input&, int)|core/io/saver.cpp|namespace { bool read_one(Input &p_in, int p_at) { return true; } }
pass|Saver::Slot::operator=(Saver::Slot const&)|core/io/saver.h|class Saver { struct Slot { int number; }; };
fail|Saver::Slot::operator=(Saver::Slot const&)|core/io/saver.h|class Saver { struct Place { int number; }; };
pass|LLVMFuzzerTestOneInput|build/tests/fuzz/targets/saves_fuzz.cpp|TANDU_FUZZ_TARGET(saves) { return 0; }
fail|LLVMFuzzerTestOneInput|build/tests/fuzz/targets/saves_fuzz.cpp|int main() { return 0; }
pass|tandu_saves_register|core/io/saver.cpp|extern "C" void tandu_saves_register(const tandu_saves_desc *p_desc) {
fail|tandu_saves_register|core/io/saver.cpp|extern "C" void tandu_saves_enrol(const tandu_saves_desc *p_desc) {
CASES
exit $failures
