/*
 * Makes the String operations callable by name on a Variant that holds a string. Each thunk binds
 * a reference to the string inside p_self, converts the entries of p_args to the types the
 * operation takes and stores the result in r_ret. The thunks get no argument count, so p_args must
 * already hold an entry for each argument in the method's row, with omitted ones filled from the
 * row's defaults. The string_rows table joins names, thunks and signatures, and
 * register_string_methods hands it over for the STRING type. A thunk and its row must therefore be
 * changed together.
 */
#include "core/variant_call.h"

#include "core/variant_internal.h"

#include <string.h>

// The methods of String. Each thunk runs the String operation of its name on
// the string held by the value; only erase changes it.

namespace {

// A string's 8-bit form as bytes, without the terminating NUL.
PoolByteArray _to_byte_array(const CharString &p_chars) {
	// Stays empty, and is returned that way, when there is no text or the resize fails; the caller
	// gets no separate error.
	PoolByteArray bytes;
	// The size of a CharString counts its terminating NUL: "abc" has size 4 and gives len 3. A
	// CharString with no buffer has size 0, and the test keeps len from becoming -1.
	const int len = p_chars.size() > 0 ? p_chars.size() - 1 : 0;
	if (len > 0 && bytes.resize(len) == OK) {
		// The write access lives only inside this block, so it is released before the array is
		// returned.
		PoolByteArray::Write w = bytes.write();
		if (w.ptr()) {
			memcpy(w.ptr(), p_chars.ptr(), len);
		}
	}
	return bytes;
}

void _call_String_casecmp_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The reference points at the string held by the value, so nothing is copied, and const makes
	// the compiler refuse a change to it. The thunks below follow the same pattern.
	const String &s = VariantInternal::get<String>(p_self);
	// The result is an ordering, not a yes or no: 0 means equal, a negative number means this
	// string sorts first and a positive one means it sorts after the argument.
	r_ret = s.casecmp_to(variant_as<String>(*p_args[0]));
}

void _call_String_nocasecmp_to(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Same ordering as casecmp_to with case ignored, so "Abc" and "abc" give 0.
	r_ret = s.nocasecmp_to(variant_as<String>(*p_args[0]));
}

void _call_String_length(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Counts characters, not bytes; the array from to_utf8 can be longer than this number.
	r_ret = s.length();
}

void _call_String_substr(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The second argument is a length, not an end position: 1 and 3 on "abcdef" give "bcd". The
	// row has no default for either, so both must be passed.
	r_ret = s.substr(variant_as<int>(*p_args[0]), variant_as<int>(*p_args[1]));
}

void _call_String_find(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The search starts at the second argument, which the row defaults to 0. In "banana", "an" is
	// found at 1 from the start and at 3 when the search begins at 2. A result of -1 means not
	// found, so it must not be tested as a boolean.
	r_ret = s.find(variant_as<String>(*p_args[0]), variant_as<int>(*p_args[1]));
}

void _call_String_find_last(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Takes no start position, unlike rfind: "b" in "abcabc" gives 4.
	r_ret = s.find_last(variant_as<String>(*p_args[0]));
}

void _call_String_findn(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The form of find that ignores case, with the same default start and the same -1 for no
	// match.
	r_ret = s.findn(variant_as<String>(*p_args[0]), variant_as<int>(*p_args[1]));
}

void _call_String_rfind(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Searches backwards from the second argument. The row's default of -1 stands for the end of
	// the string; a default of 0, as find has, would leave just the first position to look at.
	r_ret = s.rfind(variant_as<String>(*p_args[0]), variant_as<int>(*p_args[1]));
}

void _call_String_rfindn(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Shares the -1 default of rfind and ignores case.
	r_ret = s.rfindn(variant_as<String>(*p_args[0]), variant_as<int>(*p_args[1]));
}

void _call_String_match(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The expression uses the wildcards * and ?, not regular expression syntax, and must cover the
	// whole string: "*.txt" matches "a.txt", while "a" alone does not.
	r_ret = s.match(variant_as<String>(*p_args[0]));
}

void _call_String_matchn(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.matchn(variant_as<String>(*p_args[0]));
}

void _call_String_begins_with(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.begins_with(variant_as<String>(*p_args[0]));
}

void _call_String_ends_with(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.ends_with(variant_as<String>(*p_args[0]));
}

// The direction is easy to turn around: the called string is the one looked for, and the argument
// is the text searched. "ace" is a subsequence of "abcde", since its characters occur there in
// order, though not side by side.
void _call_String_is_subsequence_of(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.is_subsequence_of(variant_as<String>(*p_args[0]));
}

void _call_String_is_subsequence_ofi(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The trailing i marks the form that ignores case.
	r_ret = s.is_subsequence_ofi(variant_as<String>(*p_args[0]));
}

void _call_String_bigrams(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Gives the overlapping pairs of neighbouring characters, one fewer than the length: "word"
	// gives "wo", "or" and "rd". A string of one character has no pair and gives an empty array.
	r_ret = s.bigrams();
}

void _call_String_similarity(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// A score from 0 to 1 built on shared character pairs, with 1 for equal strings.
	r_ret = s.similarity(variant_as<String>(*p_args[0]));
}

void _call_String_format(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The first argument is passed on as the Variant it is, since the values may come as an array
	// or a dictionary; converting it to one type here would lose that. The second is the
	// placeholder pattern, "{_}" by default, in which the underscore stands for the key: "{count}
	// left" with count set to 3 gives "3 left".
	r_ret = s.format(*p_args[0], variant_as<String>(*p_args[1]));
}

void _call_String_replace(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Replaces every occurrence and returns the outcome as a new string; the called value keeps
	// its text.
	r_ret = s.replace(variant_as<String>(*p_args[0]), variant_as<String>(*p_args[1]));
}

void _call_String_replacen(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// As replace, but occurrences are found without regard to case; the inserted text is used
	// exactly as given.
	r_ret = s.replacen(variant_as<String>(*p_args[0]), variant_as<String>(*p_args[1]));
}

void _call_String_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Returns a new string, in contrast to erase, which edits the value in place. Inserting "X" at
	// 1 in "abc" gives "aXc" only if "b" is erased too; the insert by itself gives "aXbc".
	r_ret = s.insert(variant_as<int>(*p_args[0]), variant_as<String>(*p_args[1]));
}

void _call_String_capitalize(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Does more than raise the first letter: underscores become spaces and each word is
	// capitalized, so "move_local_x" gives "Move Local X".
	r_ret = s.capitalize();
}

void _call_String_split(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// With allow_empty false, "a,,b" gives two parts instead of three. maxsplit limits the number
	// of cuts, not of parts: 1 on "a,b,c" gives "a" and "b,c". The default of 0 means no limit.
	r_ret = s.split(variant_as<String>(*p_args[0]), variant_as<bool>(*p_args[1]), variant_as<int>(*p_args[2]));
}

void _call_String_rsplit(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Differs from split only when maxsplit cuts the work short, because the cuts are made from
	// the right: 1 on "a,b,c" gives "a,b" and "c". The parts still come in reading order.
	r_ret = s.rsplit(variant_as<String>(*p_args[0]), variant_as<bool>(*p_args[1]), variant_as<int>(*p_args[2]));
}

void _call_String_split_floats(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Each part is parsed to a number, so "1,2.5,3" split at "," gives 1, 2.5 and 3. There is no
	// maxsplit here, and the row reports a real array instead of a string array.
	r_ret = s.split_floats(variant_as<String>(*p_args[0]), variant_as<bool>(*p_args[1]));
}

void _call_String_to_upper(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.to_upper();
}

void _call_String_to_lower(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.to_lower();
}

void _call_String_left(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The argument works as a count from the start: 2 on "abcdef" gives "ab".
	r_ret = s.left(variant_as<int>(*p_args[0]));
}

void _call_String_right(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.right(variant_as<int>(*p_args[0]));
}

void _call_String_strip_edges(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The two flags choose the sides to strip, left first. Both default to true in the row, so a
	// plain call strips both ends.
	r_ret = s.strip_edges(variant_as<bool>(*p_args[0]), variant_as<bool>(*p_args[1]));
}

void _call_String_lstrip(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The argument is a set of characters, not a prefix: "yx" strips "xxyz" down to "z". Use
	// trim_prefix to take off one exact piece of text.
	r_ret = s.lstrip(variant_as<String>(*p_args[0]));
}

void _call_String_rstrip(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Works on the right end with the same reading of the argument as a set; the counterpart for
	// exact text is trim_suffix.
	r_ret = s.rstrip(variant_as<String>(*p_args[0]));
}

void _call_String_get_extension(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Looks at the last dot only, and leaves the dot out: "a.tar.gz" gives "gz".
	r_ret = s.get_extension();
}

void _call_String_get_basename(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The other half of get_extension: "a.tar.gz" gives "a.tar". Any directory part stays in the
	// result, which get_file would remove.
	r_ret = s.get_basename();
}

void _call_String_plus_file(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Puts a slash between the two parts when neither brings one, so "dir" and "dir/" both give
	// "dir/a.txt" for "a.txt".
	r_ret = s.plus_file(variant_as<String>(*p_args[0]));
}

void _call_String_ord_at(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The row promises an INT, so the character code is widened to int64_t before it is stored:
	// "A" at position 0 gives 65, not a string of one character.
	r_ret = (int64_t)s.ord_at(variant_as<int>(*p_args[0]));
}

void _call_String_dedent(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Removes the indentation that the lines have in common, so their indentation relative to each
	// other is kept.
	r_ret = s.dedent();
}

void _call_String_erase(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The reference is not const here because the string inside the value is edited directly.
	String &s = VariantInternal::get<String>(p_self);
	// Takes a position and a number of characters: 1 and 2 turn "abcdef" into "adef". r_ret is
	// left alone, which is why the row has type NIL and says that no value is returned.
	s.erase(variant_as<int>(*p_args[0]), variant_as<int>(*p_args[1]));
}

void _call_String_hash(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Equal strings give equal hashes, but different strings can share one, so a match does not
	// prove equality.
	r_ret = s.hash();
}

void _call_String_md5_text(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Text form of the digest: 32 hexadecimal digits for the 16 bytes that md5_buffer returns.
	r_ret = s.md5_text();
}

void _call_String_sha256_text(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Text form again, 64 hexadecimal digits for the 32 bytes of sha256_buffer.
	r_ret = s.sha256_text();
}

void _call_String_md5_buffer(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Raw digest bytes, which the row reports as a byte array; they are not text and should not be
	// read as a string.
	r_ret = s.md5_buffer();
}

void _call_String_sha256_buffer(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.sha256_buffer();
}

void _call_String_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// True only at length 0; a string of spaces is not empty until strip_edges has been applied.
	r_ret = s.empty();
}

void _call_String_is_abs_path(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.is_abs_path();
}

void _call_String_is_rel_path(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.is_rel_path();
}

void _call_String_get_base_dir(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Together with get_file this takes a path apart: "dir/a.txt" gives "dir" here and "a.txt"
	// there, and plus_file joins them again.
	r_ret = s.get_base_dir();
}

void _call_String_get_file(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.get_file();
}

void _call_String_xml_escape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The fixed false leaves quote marks unescaped. The row declares no argument, so a dynamic
	// call cannot ask for the other form, and the result suits element text rather than quoted
	// attribute values.
	r_ret = s.xml_escape(false);
}

void _call_String_xml_unescape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.xml_unescape();
}

void _call_String_c_escape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.c_escape();
}

void _call_String_c_unescape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.c_unescape();
}

void _call_String_json_escape(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.json_escape();
}

void _call_String_percent_encode(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Works on the UTF-8 bytes, so one character outside ASCII becomes several percent groups. A
	// space becomes "%20".
	r_ret = s.percent_encode();
}

void _call_String_percent_decode(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.percent_decode();
}

void _call_String_is_valid_identifier(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.is_valid_identifier();
}

void _call_String_is_valid_integer(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Checks the whole text: "-12" passes and "1.5" does not, though is_valid_float accepts it.
	r_ret = s.is_valid_integer();
}

void _call_String_is_valid_float(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.is_valid_float();
}

void _call_String_is_valid_hex_number(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The flag says whether a 0x prefix is expected, and the row defaults it to false. hex_to_int
	// fixes its own flag to true, so pass true here when checking text meant for it.
	r_ret = s.is_valid_hex_number(variant_as<bool>(*p_args[0]));
}

void _call_String_is_valid_html_color(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.is_valid_html_color();
}

void _call_String_is_valid_ip_address(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.is_valid_ip_address();
}

void _call_String_to_int(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Text without digits gives 0, the same as "0" does; is_valid_integer tells the two apart.
	r_ret = s.to_int();
}

void _call_String_to_float(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.to_float();
}

void _call_String_hex_to_int(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The fixed true means that the text is read with its prefix: "0xff" gives 255. The row has no
	// argument to change this.
	r_ret = s.hex_to_int(true);
}

void _call_String_pad_decimals(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Sets the number of digits after the point by adding zeros or cutting: with 2, "3.1" gives
	// "3.10" and "3.14159" gives "3.14".
	r_ret = s.pad_decimals(variant_as<int>(*p_args[0]));
}

void _call_String_pad_zeros(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Pads on the left of the whole part, so 3 turns "7" into "007". It adds digits and does not
	// cut longer numbers.
	r_ret = s.pad_zeros(variant_as<int>(*p_args[0]));
}

void _call_String_trim_prefix(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// Removes the exact text once and only if the string starts with it: "ab" taken from "ababc"
	// leaves "abc". Without a match the string comes back unchanged.
	r_ret = s.trim_prefix(variant_as<String>(*p_args[0]));
}

void _call_String_trim_suffix(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	r_ret = s.trim_suffix(variant_as<String>(*p_args[0]));
}

void _call_String_to_ascii(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// The temporary CharString lives until the end of this statement, long enough for
	// _to_byte_array to copy its bytes.
	r_ret = _to_byte_array(s.ascii(false));
}

void _call_String_to_utf8(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const String &s = VariantInternal::get<String>(p_self);
	// A character outside ASCII takes more than one byte, so "é" gives an array of two. An empty
	// string gives an empty array, as the helper drops the NUL.
	r_ret = _to_byte_array(s.utf8());
}

} // namespace

// In registration order. All are const, erase included: the flag is what the
// table has always reported, not a promise that the value stays the same.
static const _VariantCall::MethodRow string_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	{ "casecmp_to", _call_String_casecmp_to, Variant::INT, true, true, { { "to", Variant::STRING } }, {} },
	{ "nocasecmp_to", _call_String_nocasecmp_to, Variant::INT, true, true, { { "to", Variant::STRING } }, {} },
	{ "length", _call_String_length, Variant::INT, true, true, {}, {} },
	{ "substr", _call_String_substr, Variant::STRING, true, true, { { "from", Variant::INT }, { "len", Variant::INT } }, {} },
	{ "find", _call_String_find, Variant::INT, true, true, { { "what", Variant::STRING }, { "from", Variant::INT } }, { _VariantCall::default_int(0) } },
	{ "find_last", _call_String_find_last, Variant::INT, true, true, { { "what", Variant::STRING } }, {} },
	{ "findn", _call_String_findn, Variant::INT, true, true, { { "what", Variant::STRING }, { "from", Variant::INT } }, { _VariantCall::default_int(0) } },
	{ "rfind", _call_String_rfind, Variant::INT, true, true, { { "what", Variant::STRING }, { "from", Variant::INT } }, { _VariantCall::default_int(-1) } },
	{ "rfindn", _call_String_rfindn, Variant::INT, true, true, { { "what", Variant::STRING }, { "from", Variant::INT } }, { _VariantCall::default_int(-1) } },
	{ "match", _call_String_match, Variant::BOOL, true, true, { { "expr", Variant::STRING } }, {} },
	{ "matchn", _call_String_matchn, Variant::BOOL, true, true, { { "expr", Variant::STRING } }, {} },
	{ "begins_with", _call_String_begins_with, Variant::BOOL, true, true, { { "text", Variant::STRING } }, {} },
	{ "ends_with", _call_String_ends_with, Variant::BOOL, true, true, { { "text", Variant::STRING } }, {} },
	{ "is_subsequence_of", _call_String_is_subsequence_of, Variant::BOOL, true, true, { { "text", Variant::STRING } }, {} },
	{ "is_subsequence_ofi", _call_String_is_subsequence_ofi, Variant::BOOL, true, true, { { "text", Variant::STRING } }, {} },
	{ "bigrams", _call_String_bigrams, Variant::POOL_STRING_ARRAY, true, true, {}, {} },
	{ "similarity", _call_String_similarity, Variant::REAL, true, true, { { "text", Variant::STRING } }, {} },
	{ "format", _call_String_format, Variant::STRING, true, true, { { "values", Variant::NIL }, { "placeholder", Variant::STRING } }, { _VariantCall::default_string("{_}") } },
	{ "replace", _call_String_replace, Variant::STRING, true, true, { { "what", Variant::STRING }, { "forwhat", Variant::STRING } }, {} },
	{ "replacen", _call_String_replacen, Variant::STRING, true, true, { { "what", Variant::STRING }, { "forwhat", Variant::STRING } }, {} },
	{ "insert", _call_String_insert, Variant::STRING, true, true, { { "position", Variant::INT }, { "what", Variant::STRING } }, {} },
	{ "capitalize", _call_String_capitalize, Variant::STRING, true, true, {}, {} },
	{ "split", _call_String_split, Variant::POOL_STRING_ARRAY, true, true, { { "divisor", Variant::STRING }, { "allow_empty", Variant::BOOL }, { "maxsplit", Variant::INT } }, { _VariantCall::default_bool(true), _VariantCall::default_int(0) } },
	{ "rsplit", _call_String_rsplit, Variant::POOL_STRING_ARRAY, true, true, { { "divisor", Variant::STRING }, { "allow_empty", Variant::BOOL }, { "maxsplit", Variant::INT } }, { _VariantCall::default_bool(true), _VariantCall::default_int(0) } },
	{ "split_floats", _call_String_split_floats, Variant::POOL_REAL_ARRAY, true, true, { { "divisor", Variant::STRING }, { "allow_empty", Variant::BOOL } }, { _VariantCall::default_bool(true) } },
	{ "to_upper", _call_String_to_upper, Variant::STRING, true, true, {}, {} },
	{ "to_lower", _call_String_to_lower, Variant::STRING, true, true, {}, {} },
	{ "left", _call_String_left, Variant::STRING, true, true, { { "position", Variant::INT } }, {} },
	{ "right", _call_String_right, Variant::STRING, true, true, { { "position", Variant::INT } }, {} },
	{ "strip_edges", _call_String_strip_edges, Variant::STRING, true, true, { { "left", Variant::BOOL }, { "right", Variant::BOOL } }, { _VariantCall::default_bool(true), _VariantCall::default_bool(true) } },
	{ "lstrip", _call_String_lstrip, Variant::STRING, true, true, { { "chars", Variant::STRING } }, {} },
	{ "rstrip", _call_String_rstrip, Variant::STRING, true, true, { { "chars", Variant::STRING } }, {} },
	{ "get_extension", _call_String_get_extension, Variant::STRING, true, true, {}, {} },
	{ "get_basename", _call_String_get_basename, Variant::STRING, true, true, {}, {} },
	{ "plus_file", _call_String_plus_file, Variant::STRING, true, true, { { "file", Variant::STRING } }, {} },
	{ "ord_at", _call_String_ord_at, Variant::INT, true, true, { { "at", Variant::INT } }, {} },
	{ "dedent", _call_String_dedent, Variant::STRING, true, true, {}, {} },
	{ "erase", _call_String_erase, Variant::NIL, false, true, { { "position", Variant::INT }, { "chars", Variant::INT } }, {} },
	{ "hash", _call_String_hash, Variant::INT, true, true, {}, {} },
	{ "md5_text", _call_String_md5_text, Variant::STRING, true, true, {}, {} },
	{ "sha256_text", _call_String_sha256_text, Variant::STRING, true, true, {}, {} },
	{ "md5_buffer", _call_String_md5_buffer, Variant::POOL_BYTE_ARRAY, true, true, {}, {} },
	{ "sha256_buffer", _call_String_sha256_buffer, Variant::POOL_BYTE_ARRAY, true, true, {}, {} },
	{ "empty", _call_String_empty, Variant::BOOL, true, true, {}, {} },
	{ "is_abs_path", _call_String_is_abs_path, Variant::BOOL, true, true, {}, {} },
	{ "is_rel_path", _call_String_is_rel_path, Variant::BOOL, true, true, {}, {} },
	{ "get_base_dir", _call_String_get_base_dir, Variant::STRING, true, true, {}, {} },
	{ "get_file", _call_String_get_file, Variant::STRING, true, true, {}, {} },
	{ "xml_escape", _call_String_xml_escape, Variant::STRING, true, true, {}, {} },
	{ "xml_unescape", _call_String_xml_unescape, Variant::STRING, true, true, {}, {} },
	{ "c_escape", _call_String_c_escape, Variant::STRING, true, true, {}, {} },
	{ "c_unescape", _call_String_c_unescape, Variant::STRING, true, true, {}, {} },
	{ "json_escape", _call_String_json_escape, Variant::STRING, true, true, {}, {} },
	{ "percent_encode", _call_String_percent_encode, Variant::STRING, true, true, {}, {} },
	{ "percent_decode", _call_String_percent_decode, Variant::STRING, true, true, {}, {} },
	{ "is_valid_identifier", _call_String_is_valid_identifier, Variant::BOOL, true, true, {}, {} },
	{ "is_valid_integer", _call_String_is_valid_integer, Variant::BOOL, true, true, {}, {} },
	{ "is_valid_float", _call_String_is_valid_float, Variant::BOOL, true, true, {}, {} },
	{ "is_valid_hex_number", _call_String_is_valid_hex_number, Variant::BOOL, true, true, { { "with_prefix", Variant::BOOL } }, { _VariantCall::default_bool(false) } },
	{ "is_valid_html_color", _call_String_is_valid_html_color, Variant::BOOL, true, true, {}, {} },
	{ "is_valid_ip_address", _call_String_is_valid_ip_address, Variant::BOOL, true, true, {}, {} },
	{ "to_int", _call_String_to_int, Variant::INT, true, true, {}, {} },
	{ "to_float", _call_String_to_float, Variant::REAL, true, true, {}, {} },
	{ "hex_to_int", _call_String_hex_to_int, Variant::INT, true, true, {}, {} },
	{ "pad_decimals", _call_String_pad_decimals, Variant::STRING, true, true, { { "digits", Variant::INT } }, {} },
	{ "pad_zeros", _call_String_pad_zeros, Variant::STRING, true, true, { { "digits", Variant::INT } }, {} },
	{ "trim_prefix", _call_String_trim_prefix, Variant::STRING, true, true, { { "prefix", Variant::STRING } }, {} },
	{ "trim_suffix", _call_String_trim_suffix, Variant::STRING, true, true, { { "suffix", Variant::STRING } }, {} },
	{ "to_ascii", _call_String_to_ascii, Variant::POOL_BYTE_ARRAY, true, true, {}, {} },
	{ "to_utf8", _call_String_to_utf8, Variant::POOL_BYTE_ARRAY, true, true, {}, {} },
};

// Must run before string methods can be found by name. The row count is worked out from the array,
// so adding a row to string_rows is enough to register a new thunk.
void _VariantCall::register_string_methods() {
	register_rows(Variant::STRING, string_rows, sizeof(string_rows) / sizeof(string_rows[0]));
}
