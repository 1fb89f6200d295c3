/* A toy script language for the tests, "Toy" (files *.toy). Compiling reads
 * one statement per line:
 *   var name = value      a property with its starting value
 *   remote var name = v   the same, set over the network by anyone (mode 1)
 *   func name = value     a method answering the value
 *   remote func name = v  the same, callable over the network (mode 1)
 *   signal name           a signal
 *   set name = value      on ready, sets the owner's property to the value
 *   extends Base          a base class or the path of a base script
 *   tool                  runs in the editor too
 *   hollow                the manifest comes back with its names, tables
 *                         and member lines never made (all zero bytes)
 * A method or property named garbage answers a value never made (every byte
 * 0x42), as a library returning an unset C variant would.
 * A value is an integer, a number with a point, true, false or a "text".
 * Blank lines and lines starting with # are skipped; anything else fails the
 * compilation with ERR_PARSE_ERROR. The library counts what it made, so the
 * tests can see every script and instance finished. */
#define _POSIX_C_SOURCE 200809L
#include "tandu_native.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Implements a small line-based script language as a set of callbacks that the engine reaches
   through a descriptor. Loading finds the engine's tables, fills the descriptors and registers
   one; the core table must be stored before any callback runs. Source text is cut into lines,
   toy_line turns these into entries of a toy_script, and toy_script_init describes the entries in
   a manifest. An instance gets its own copy of the entries plus a values array with the same
   indices, and the property, method and notification callbacks work on that copy. Static counters
   record what happened, and toy_count reads them by name. */
#define TOY_MAX_ENTRIES 64
/* Room for 63 bytes and the closing zero. A longer name in a statement is cut by toy_word, and the
   rest then stands where "=" or the end of the line is expected, so the line is rejected. */
#define TOY_MAX_NAME 64
#define TOY_MAX_LINE 512
#define TOY_OK 0
#define TOY_ERR_PARSE_ERROR 43
#define TOY_NOTIFICATION_READY 13

static const tandu_core_api_struct *core;
static const tandu_pluginscript_api_struct *plugin;

/* The kind decides whether an entry has a value: signals have none, the other three do. Code that
   copies or destroys entry values has to make that distinction. */
enum toy_kind { TOY_VAR, TOY_FUNC, TOY_SIGNAL, TOY_SET };

/* For a signal the value stays unmade and must not be given to the engine, not even to be
   destroyed. */
struct toy_entry {
	enum toy_kind kind;
	int remote;
	char name[TOY_MAX_NAME];
	tandu_variant value;
};

/* The first count entries are complete. The slot just after them may hold leftovers of a line that
   failed, which the cleanup ignores because it stops at count. */
struct toy_script {
	int count;
	int hollow;
	struct toy_entry entries[TOY_MAX_ENTRIES];
};

/* values[i] is the current value for script->entries[i], so the two must keep the same order and
   length. The script copy belongs to the instance; the owner is the engine's object and is not
   freed here. */
struct toy_instance {
	struct toy_script *script;
	tandu_object *owner;
	tandu_variant values[TOY_MAX_ENTRIES];
};

static int languages_started, languages_finished, scripts_alive, instances_alive;
/* last_notification starts at -1, so that a notification numbered 0 can be told from none at all. */
static int constants_added, last_notification = -1, refcounts_up, refcounts_down;
static int calls_seen, last_argcount;
/* Its address serves as the language's data pointer: toy_init hands it out and toy_script_init
   compares against it. The number stored in it is not used. */
static int language_data_seen;

/* Texts in and out. */
static void toy_utf8(const tandu_string *p_text, char *r_out, size_t p_room) {
	/* The characters belong to chars, so they are copied out before it is destroyed. Text that
	   does not fit is cut to p_room - 1 bytes, and the result ends in a zero either way. */
	tandu_char_string chars = core->tandu_string_utf8(p_text);
	snprintf(r_out, p_room, "%s", core->tandu_char_string_get_data(&chars));
	core->tandu_char_string_destroy(&chars);
}

/* The caller owns the result: it destroys the string or passes it on, as a return value or in an
   output parameter. */
static tandu_string toy_text(const char *p_text) {
	return core->tandu_string_chars_to_utf8(p_text);
}

/* Expects r_dest to hold no value yet, since whatever is there is overwritten without being
   destroyed. The caller destroys the new variant. */
static void toy_variant_text(tandu_variant *r_dest, const char *p_text) {
	tandu_string s = toy_text(p_text);
	core->tandu_variant_new_string(r_dest, &s);
	core->tandu_string_destroy(&s);
}

/* Destroys the key it made but leaves p_value to the caller, which is why the two wrappers below
   destroy their own value afterwards. */
static void toy_dict_set(tandu_dictionary *p_dict, const char *p_key, const tandu_variant *p_value) {
	tandu_variant key;
	toy_variant_text(&key, p_key);
	core->tandu_dictionary_set(p_dict, &key, p_value);
	core->tandu_variant_destroy(&key);
}

static void toy_dict_set_int(tandu_dictionary *p_dict, const char *p_key, int64_t p_value) {
	tandu_variant value;
	core->tandu_variant_new_int(&value, p_value);
	toy_dict_set(p_dict, p_key, &value);
	core->tandu_variant_destroy(&value);
}

static void toy_dict_set_text(tandu_dictionary *p_dict, const char *p_key, const char *p_value) {
	tandu_variant value;
	toy_variant_text(&value, p_value);
	toy_dict_set(p_dict, p_key, &value);
	core->tandu_variant_destroy(&value);
}

/* The array gets the dictionary wrapped in a variant. p_dict itself stays with the caller, who
   still has to destroy it. */
static void toy_append_dict(tandu_array *p_array, const tandu_dictionary *p_dict) {
	tandu_variant value;
	core->tandu_variant_new_dictionary(&value, p_dict);
	core->tandu_array_append(p_array, &value);
	core->tandu_variant_destroy(&value);
}

/* Parsing. */

/* The next line of a text cut in place, or NULL after the last. */
static char *toy_next_line(char **p_cursor) {
	/* Writes a zero over the newline, so the buffer must be writable. A text ending in a newline
	   gives one more, empty line: "a\n" yields "a" and then "". An empty text yields one empty
	   line, which toy_line accepts. */
	char *line = *p_cursor, *end;
	if (!line) {
		return NULL;
	}
	end = strchr(line, '\n');
	if (end) {
		*end = 0;
		*p_cursor = end + 1;
	} else {
		*p_cursor = NULL;
	}
	return line;
}

static const char *toy_skip(const char *p) {
	while (*p == ' ' || *p == '\t') {
		p++;
	}
	return p;
}

/* Returns the place where reading stopped. Stopping at "=" as well as at blanks lets "var x=5" be
   read like "var x = 5". An empty word means there was nothing to read, or that "=" came first. */
static const char *toy_word(const char *p, char *r_word, size_t p_room) {
	size_t n = 0;
	p = toy_skip(p);
	while (*p && *p != ' ' && *p != '\t' && *p != '=' && n + 1 < p_room) {
		r_word[n++] = *p++;
	}
	r_word[n] = 0;
	return p;
}

/* Returns 1 with a new variant in r_value that the caller must destroy, or 0 with r_value
   untouched. The forms are tried from the most to the least special: quoted text, the two truth
   words, a number with a point, then an integer. */
static int toy_value(const char *p, tandu_variant *r_value) {
	char *end;
	p = toy_skip(p);
	if (*p == '"') {
		char text[TOY_MAX_LINE];
		size_t n = 0;
		p++;
		/* There are no escapes, so the text ends at the next quote. The bound leaves room for the
		   zero; when it is reached before a closing quote, the test below rejects the line. */
		while (*p && *p != '"' && n + 1 < sizeof(text)) {
			text[n++] = *p++;
		}
		if (*p != '"' || *toy_skip(p + 1) != 0) {
			return 0;
		}
		text[n] = 0;
		toy_variant_text(r_value, text);
		return 1;
	}
	/* The whole rest of the line is compared, so unlike numbers and texts these two words may not
	   be followed by blanks. */
	if (strcmp(p, "true") == 0 || strcmp(p, "false") == 0) {
		core->tandu_variant_new_bool(r_value, p[0] == 't');
		return 1;
	}
	/* The point alone selects this branch. "1.5" is read here as a real, while "1e3" goes on to
	   the integer branch, stops after the 1 and is rejected. */
	if (strchr(p, '.')) {
		double d = strtod(p, &end);
		if (end == p || *toy_skip(end)) {
			return 0;
		}
		core->tandu_variant_new_real(r_value, d);
		return 1;
	}
	{
		/* Fixed base 10, so a leading zero does not mean octal and "0x1F" fails at the x. A number
		   outside the range of long long becomes the nearest limit, as strtoll defines. */
		long long i = strtoll(p, &end, 10);
		if (end == p || *toy_skip(end)) {
			return 0;
		}
		core->tandu_variant_new_int(r_value, i);
	}
	return 1;
}

/* Frees compiled scripts and the copies held by instances alike. It leaves scripts_alive alone,
   because the copies were not counted there. */
static void toy_entries_free(struct toy_script *p_script) {
	int i;
	for (i = 0; i < p_script->count; i++) {
		if (p_script->entries[i].kind != TOY_SIGNAL) {
			core->tandu_variant_destroy(&p_script->entries[i].value);
		}
	}
	free(p_script);
}

/* For blocks that were counted in scripts_alive when made, by toy_validate or toy_script_init.
   Using it on an instance's copy would make the counter too low. */
static void toy_script_free(struct toy_script *p_script) {
	toy_entries_free(p_script);
	scripts_alive--;
}

/* An instance keeps its own copy of the statements: a reload that keeps
 * state finishes the script data its instances were made from. */
static struct toy_script *toy_entries_copy(const struct toy_script *p_script) {
	struct toy_script *copy = (struct toy_script *)calloc(1, sizeof(struct toy_script));
	int i;
	/* The indices stay the same as in the source, which toy_instance_init relies on when it fills
	   values. The hollow mark is not carried over, since it matters just while the manifest is
	   made. */
	copy->count = p_script->count;
	for (i = 0; i < p_script->count; i++) {
		copy->entries[i].kind = p_script->entries[i].kind;
		copy->entries[i].remote = p_script->entries[i].remote;
		memcpy(copy->entries[i].name, p_script->entries[i].name, sizeof(copy->entries[i].name));
		if (p_script->entries[i].kind != TOY_SIGNAL) {
			core->tandu_variant_new_copy(&copy->entries[i].value, &p_script->entries[i].value);
		}
	}
	return copy;
}

/* One line into the script; 0 when it is not a statement. */
static int toy_line(struct toy_script *p_script, const char *p_line, char *r_base, int *r_tool) {
	char word[TOY_MAX_NAME];
	struct toy_entry *entry;
	const char *p = toy_skip(p_line);
	int remote = 0;
	if (*p == 0 || *p == '#') {
		return 1;
	}
	p = toy_word(p, word, sizeof(word));
	if (strcmp(word, "tool") == 0) {
		*r_tool = 1;
		/* Anything but blanks after the word makes the line invalid, though the flag has been set
		   by then. */
		return *toy_skip(p) == 0;
	}
	if (strcmp(word, "hollow") == 0) {
		p_script->hollow = 1;
		return *toy_skip(p) == 0;
	}
	if (strcmp(word, "extends") == 0) {
		/* r_base must have room for TOY_MAX_LINE bytes. The word ends at a blank, and what follows
		   it on the line is ignored; a later extends line replaces an earlier one. */
		toy_word(p, r_base, TOY_MAX_LINE);
		return r_base[0] != 0;
	}
	/* The real keyword follows, so word is read again. In "remote var hp = 5" it becomes "var",
	   and the entry ends up with remote 1, the name hp and the integer 5. Words handled above,
	   such as tool, are not accepted after remote. */
	if (strcmp(word, "remote") == 0) {
		remote = 1;
		p = toy_word(p, word, sizeof(word));
	}
	/* The 65th entry fails the compilation. Comments, tool, hollow and extends have returned
	   before this point and take up no slot. */
	if (p_script->count == TOY_MAX_ENTRIES) {
		return 0;
	}
	/* The entry is filled in place, but count goes up only once it is complete. Every early return
	   below therefore leaves the slot outside the range that gets destroyed. */
	entry = &p_script->entries[p_script->count];
	entry->remote = remote;
	if (strcmp(word, "signal") == 0) {
		entry->kind = TOY_SIGNAL;
	} else if (strcmp(word, "var") == 0) {
		entry->kind = TOY_VAR;
	} else if (strcmp(word, "func") == 0) {
		entry->kind = TOY_FUNC;
	} else if (strcmp(word, "set") == 0) {
		entry->kind = TOY_SET;
	} else {
		return 0;
	}
	p = toy_word(p, entry->name, sizeof(entry->name));
	if (entry->name[0] == 0) {
		return 0;
	}
	p = toy_skip(p);
	if (entry->kind == TOY_SIGNAL) {
		if (*p) {
			return 0;
		}
		p_script->count++;
		return 1;
	}
	/* toy_value makes no variant when it fails, so a rejected line leaves nothing to release. */
	if (*p != '=' || !toy_value(p + 1, &entry->value)) {
		return 0;
	}
	p_script->count++;
	return 1;
}

/* Language entries. */
static void *toy_init(void) {
	/* Shared by both descriptors, so the counter adds up starts of either language. */
	languages_started++;
	return &language_data_seen;
}

static void toy_finish(void *p_data) {
	(void)p_data;
	languages_finished++;
}

static void toy_add_global_constant(void *p_data, const tandu_string *p_variable, const tandu_variant *p_value) {
	(void)p_data;
	(void)p_variable;
	(void)p_value;
	constants_added++;
}

/* The result is itself valid source when both names are given: class "Foo" on base "Node" gives
   "extends Node" and a var line with the value "Foo". The largest case, two names of 63 bytes and
   29 fixed characters, fits into the 192 bytes of text. */
static tandu_string toy_get_template(void *p_data, const tandu_string *p_class_name, const tandu_string *p_base_class_name) {
	char name[TOY_MAX_NAME], base[TOY_MAX_NAME], text[3 * TOY_MAX_NAME];
	(void)p_data;
	toy_utf8(p_class_name, name, sizeof(name));
	toy_utf8(p_base_class_name, base, sizeof(base));
	snprintf(text, sizeof(text), "extends %s\nvar class_name = \"%s\"\n", base, name);
	return toy_text(text);
}

/* Every line must compile; the first one that does not is the error. */
static tandu_bool toy_validate(void *p_data, const tandu_string *p_script, int *r_line_error, int *r_col_error, tandu_string *r_test_error, const tandu_string *p_path, tandu_pool_string_array *r_functions) {
	/* At most 4095 bytes of the source are checked here, whereas toy_script_init works on a copy
	   of the full length. */
	char source[4096], base[TOY_MAX_LINE];
	char *line, *cursor = source;
	int number = 0, tool = 0, i;
	struct toy_script *scratch = (struct toy_script *)calloc(1, sizeof(struct toy_script));
	tandu_bool valid = 1;
	(void)p_data;
	(void)p_path;
	/* Balances the decrement in toy_script_free, so validating leaves the counter as it was. */
	scripts_alive++;
	toy_utf8(p_script, source, sizeof(source));
	while ((line = toy_next_line(&cursor)) != NULL) {
		/* Counted before the line is parsed, so the first line is 1. Blank and comment lines count
		   too. */
		number++;
		if (!toy_line(scratch, line, base, &tool)) {
			tandu_string message = toy_text("not a statement");
			*r_line_error = number;
			*r_col_error = 1;
			/* The output string already holds a value, which has to be released before it is
			   overwritten. The new message then belongs to the caller. */
			core->tandu_string_destroy(r_test_error);
			*r_test_error = message;
			valid = 0;
			break;
		}
	}
	/* Runs after a failure too, so the functions above the faulty line are still listed. */
	for (i = 0; i < scratch->count; i++) {
		if (scratch->entries[i].kind == TOY_FUNC) {
			tandu_string name = toy_text(scratch->entries[i].name);
			core->tandu_pool_string_array_append(r_functions, &name);
			core->tandu_string_destroy(&name);
		}
	}
	toy_script_free(scratch);
	return valid;
}

/* Returns the line number counted from 1, or -1. The comparison starts at the first byte of a
   line, so an indented function or one with remote in front is not matched. */
static int toy_find_function(void *p_data, const tandu_string *p_function, const tandu_string *p_code) {
	char function[TOY_MAX_NAME], code[4096], wanted[TOY_MAX_NAME + 8];
	char *line, *cursor = code;
	int number = 0;
	(void)p_data;
	toy_utf8(p_function, function, sizeof(function));
	toy_utf8(p_code, code, sizeof(code));
	/* The space at the end keeps "func go " from matching a line that defines "gone". */
	snprintf(wanted, sizeof(wanted), "func %s ", function);
	while ((line = toy_next_line(&cursor)) != NULL) {
		number++;
		if (strncmp(line, wanted, strlen(wanted)) == 0) {
			return number;
		}
	}
	return -1;
}

static tandu_string toy_make_function(void *p_data, const tandu_string *p_class, const tandu_string *p_name, const tandu_pool_string_array *p_args) {
	char name[TOY_MAX_NAME], text[TOY_MAX_NAME + 32];
	(void)p_data;
	(void)p_class;
	toy_utf8(p_name, name, sizeof(name));
	/* The value is the number of arguments: "go" with two arguments gives "func go = 2", a line
	   that toy_line accepts. */
	snprintf(text, sizeof(text), "func %s = %d", name, (int)core->tandu_pool_string_array_size(p_args));
	return toy_text(text);
}

/* Adds to the option list it receives and replaces the hint. The old hint is destroyed first,
   because its place is about to be overwritten. */
static tandu_error toy_complete_code(void *p_data, const tandu_string *p_code, const tandu_string *p_base_path, tandu_object *p_owner, tandu_array *r_options, tandu_bool *r_force, tandu_string *r_call_hint) {
	tandu_variant option;
	(void)p_data;
	(void)p_code;
	(void)p_base_path;
	(void)p_owner;
	toy_variant_text(&option, "var");
	core->tandu_array_append(r_options, &option);
	core->tandu_variant_destroy(&option);
	toy_variant_text(&option, "signal");
	core->tandu_array_append(r_options, &option);
	core->tandu_variant_destroy(&option);
	*r_force = 1;
	core->tandu_string_destroy(r_call_hint);
	*r_call_hint = toy_text("name = value");
	return TOY_OK;
}

/* Indents the given lines by one tab, in place. */
static void toy_auto_indent_code(void *p_data, tandu_string *p_code, int p_from_line, int p_to_line) {
	/* The output is twice as large because in the worst case, a text of newlines, a tab goes in
	   front of every byte. */
	char code[4096], out[8192];
	size_t n = 0;
	int line = 0, at_start = 1;
	const char *p;
	(void)p_data;
	toy_utf8(p_code, code, sizeof(code));
	/* One round may write a tab and a character, and the closing zero needs a place too, hence the
	   margin of 2. */
	for (p = code; *p && n + 2 < sizeof(out); p++) {
		/* Lines count from 0 here and both limits are included: with "a\nb" and the range 1 to 1
		   the result is "a\n\tb". An empty line in the range gets a tab as well. */
		if (at_start && line >= p_from_line && line <= p_to_line) {
			out[n++] = '\t';
		}
		at_start = *p == '\n';
		line += at_start;
		out[n++] = *p;
	}
	out[n] = 0;
	core->tandu_string_destroy(p_code);
	*p_code = toy_text(out);
}

static tandu_string toy_debug_get_error(void *p_data) {
	(void)p_data;
	return toy_text("toy error");
}

static int toy_debug_get_stack_level_count(void *p_data) {
	(void)p_data;
	return 3;
}

static int toy_debug_get_stack_level_line(void *p_data, int p_level) {
	(void)p_data;
	return 10 + p_level;
}

static tandu_string toy_debug_get_stack_level_function(void *p_data, int p_level) {
	char text[32];
	(void)p_data;
	snprintf(text, sizeof(text), "level%d", p_level);
	return toy_text(text);
}

static tandu_string toy_debug_get_stack_level_source(void *p_data, int p_level) {
	(void)p_data;
	(void)p_level;
	return toy_text("res://main.toy");
}

/* Two names and two values: the level's number and the limits given. */
static void toy_debug_pairs(int p_level, tandu_pool_string_array *p_names, tandu_array *p_values, int p_max_subitems, int p_max_depth) {
	tandu_string a = toy_text("a"), b = toy_text("b");
	tandu_variant value;
	core->tandu_pool_string_array_append(p_names, &a);
	core->tandu_pool_string_array_append(p_names, &b);
	core->tandu_string_destroy(&a);
	core->tandu_string_destroy(&b);
	core->tandu_variant_new_int(&value, p_level);
	core->tandu_array_append(p_values, &value);
	core->tandu_variant_destroy(&value);
	/* Packs both limits into one number, so that one value shows whether they arrived in the right
	   order: 10 subitems and depth 3 give 1003. They stay readable as long as the depth is below
	   100. */
	core->tandu_variant_new_int(&value, p_max_subitems * 100 + p_max_depth);
	core->tandu_array_append(p_values, &value);
	core->tandu_variant_destroy(&value);
}

/* Also used for the members entry of the descriptor, so both give the same pairs. */
static void toy_debug_locals(void *p_data, int p_level, tandu_pool_string_array *p_names, tandu_array *p_values, int p_max_subitems, int p_max_depth) {
	(void)p_data;
	toy_debug_pairs(p_level, p_names, p_values, p_max_subitems, p_max_depth);
}

static void toy_debug_globals(void *p_data, tandu_pool_string_array *p_names, tandu_array *p_values, int p_max_subitems, int p_max_depth) {
	(void)p_data;
	/* Globals have no stack level; -1 marks them, as a value that differs from real levels. */
	toy_debug_pairs(-1, p_names, p_values, p_max_subitems, p_max_depth);
}

static tandu_string toy_debug_parse_stack_level_expression(void *p_data, int p_level, const tandu_string *p_expression, int p_max_subitems, int p_max_depth) {
	char expression[TOY_MAX_NAME], text[TOY_MAX_NAME + 32];
	(void)p_data;
	(void)p_max_subitems;
	(void)p_max_depth;
	toy_utf8(p_expression, expression, sizeof(expression));
	/* Nothing is evaluated: "x" at level 2 answers "x@2". */
	snprintf(text, sizeof(text), "%s@%d", expression, p_level);
	return toy_text(text);
}

static void toy_get_public_functions(void *p_data, tandu_array *r_functions) {
	tandu_dictionary function;
	(void)p_data;
	/* One description serves as the sample. It is copied into a variant for the array, so the
	   local dictionary is destroyed afterwards. */
	core->tandu_dictionary_new(&function);
	toy_dict_set_text(&function, "name", "toy_print");
	toy_dict_set_int(&function, "flags", 1);
	toy_append_dict(r_functions, &function);
	core->tandu_dictionary_destroy(&function);
}

static void toy_get_public_constants(void *p_data, tandu_dictionary *r_constants) {
	(void)p_data;
	toy_dict_set_int(r_constants, "A", 1);
	toy_dict_set_int(r_constants, "B", 2);
}

/* Script entries. */
static tandu_pluginscript_script_manifest toy_script_init(void *p_data, const tandu_string *p_path, const tandu_string *p_source, tandu_error *r_error) {
	tandu_pluginscript_script_manifest manifest;
	struct toy_script *script = (struct toy_script *)calloc(1, sizeof(struct toy_script));
	char *source, *line, *cursor;
	/* Starts empty, so a script without an extends line reports an empty base name. */
	char base[TOY_MAX_LINE] = "";
	int tool = 0, ok = 1, i;
	tandu_char_string chars = core->tandu_string_utf8(p_source);
	(void)p_path;
	if (p_data != &language_data_seen) {
		/* Compiling before the language started, or with another's data. */
		ok = 0;
	}
	scripts_alive++;
	/* toy_next_line writes into its text, so it gets a private copy and not the characters owned
	   by chars. */
	source = strdup(core->tandu_char_string_get_data(&chars));
	core->tandu_char_string_destroy(&chars);
	cursor = source;
	/* Stops at the first bad line. The entries read before it remain in the script and are still
	   described below. */
	while (ok && (line = toy_next_line(&cursor)) != NULL) {
		ok = toy_line(script, line, base, &tool);
	}
	free(source);

	/* The manifest is filled either way: the engine releases its values. */
	manifest.data = script;
	core->tandu_string_name_new_data(&manifest.name, "Toy");
	manifest.is_tool = (tandu_bool)tool;
	core->tandu_string_name_new_data(&manifest.base, base);
	core->tandu_dictionary_new(&manifest.member_lines);
	core->tandu_array_new(&manifest.methods);
	core->tandu_array_new(&manifest.signals);
	core->tandu_array_new(&manifest.properties);
	/* Comes before the failure branch, since that branch frees the script the loop reads from. */
	for (i = 0; i < script->count; i++) {
		struct toy_entry *entry = &script->entries[i];
		tandu_dictionary d;
		core->tandu_dictionary_new(&d);
		toy_dict_set_text(&d, "name", entry->name);
		switch (entry->kind) {
			case TOY_VAR:
				toy_dict_set_int(&d, "type", core->tandu_variant_get_type(&entry->value));
				toy_dict_set_int(&d, "usage", 7);
				/* The key is left out for a plain variable, so the absence of a mode is what marks
				   it as local. */
				if (entry->remote) {
					toy_dict_set_int(&d, "rset_mode", 1);
				}
				toy_append_dict(&manifest.properties, &d);
				break;
			case TOY_FUNC:
				if (entry->remote) {
					toy_dict_set_int(&d, "rpc_mode", 1);
				}
				toy_append_dict(&manifest.methods, &d);
				break;
			case TOY_SIGNAL:
				toy_append_dict(&manifest.signals, &d);
				break;
			/* These lines are carried out by toy_notification and are not announced to the engine. */
			case TOY_SET:
				break;
		}
		core->tandu_dictionary_destroy(&d);
	}
	/* The real names and tables are released first, because the zeroed manifest returned in their
	   place holds no reference to them. The data pointer is kept, so instances can still be made
	   and the script can be finished. */
	if (ok && script->hollow) {
		tandu_pluginscript_script_manifest hollow;
		core->tandu_string_name_destroy(&manifest.name);
		core->tandu_string_name_destroy(&manifest.base);
		core->tandu_dictionary_destroy(&manifest.member_lines);
		core->tandu_array_destroy(&manifest.methods);
		core->tandu_array_destroy(&manifest.signals);
		core->tandu_array_destroy(&manifest.properties);
		memset(&hollow, 0, sizeof(hollow));
		hollow.data = script;
		return hollow;
	}
	if (!ok) {
		/* The library frees what it made: the engine does not finish it. */
		toy_script_free(script);
		/* Cleared because the block it pointed to has just been freed. */
		manifest.data = NULL;
		*r_error = TOY_ERR_PARSE_ERROR;
	}
	return manifest;
}

/* Receives the data pointer from a manifest. Instances made earlier go on working, as they hold
   their own copy of the entries. */
static void toy_script_finish(void *p_data) {
	toy_script_free((struct toy_script *)p_data);
}

/* Instance entries. */
static void *toy_instance_init(void *p_data, tandu_object *p_owner) {
	struct toy_script *script = (struct toy_script *)p_data;
	struct toy_instance *instance;
	int i;
	for (i = 0; i < script->count; i++) {
		/* A var named "refuse" makes the script refuse its objects. */
		if (script->entries[i].kind == TOY_VAR && strcmp(script->entries[i].name, "refuse") == 0) {
			/* Refusing comes before the allocation and the counter, so there is nothing to undo. */
			return NULL;
		}
	}
	instance = (struct toy_instance *)calloc(1, sizeof(struct toy_instance));
	/* Later calls read this copy, and the pointer to the compiled script is not stored. */
	instance->script = toy_entries_copy(script);
	instance->owner = p_owner;
	for (i = 0; i < script->count; i++) {
		if (script->entries[i].kind == TOY_SIGNAL) {
			/* Signals get a nil so that every slot up to count holds a real variant, and
			   toy_instance_finish can destroy them without looking at the kind. */
			core->tandu_variant_new_nil(&instance->values[i]);
		} else {
			core->tandu_variant_new_copy(&instance->values[i], &script->entries[i].value);
		}
	}
	instances_alive++;
	return instance;
}

static void toy_instance_finish(void *p_data) {
	struct toy_instance *instance = (struct toy_instance *)p_data;
	int i;
	/* Has to run before the entries are freed, since count is read from them. */
	for (i = 0; i < instance->script->count; i++) {
		core->tandu_variant_destroy(&instance->values[i]);
	}
	toy_entries_free(instance->script);
	free(instance);
	instances_alive--;
}

/* The kind is part of the match, so a variable and a function may share a name. With two entries
   of the same kind and name the first one is found. */
static int toy_find(const struct toy_instance *p_instance, enum toy_kind p_kind, const char *p_name) {
	int i;
	for (i = 0; i < p_instance->script->count; i++) {
		if (p_instance->script->entries[i].kind == p_kind && strcmp(p_instance->script->entries[i].name, p_name) == 0) {
			return i;
		}
	}
	return -1;
}

/* The index of the variable named p_name, or -1. */
static int toy_find_var(const struct toy_instance *p_instance, const tandu_string *p_name) {
	char name[TOY_MAX_NAME];
	toy_utf8(p_name, name, sizeof(name));
	return toy_find(p_instance, TOY_VAR, name);
}

/* Changes this instance's value and leaves the starting value in the entries as it was. For an
   unknown name it returns 0 and changes nothing. */
static tandu_bool toy_set_prop(void *p_data, const tandu_string *p_name, const tandu_variant *p_value) {
	struct toy_instance *instance = (struct toy_instance *)p_data;
	const int i = toy_find_var(instance, p_name);
	if (i < 0) {
		return 0;
	}
	core->tandu_variant_destroy(&instance->values[i]);
	core->tandu_variant_new_copy(&instance->values[i], p_value);
	return 1;
}

/* r_ret is touched only when the variable exists; on 0 it keeps the value it came with. */
static tandu_bool toy_get_prop(void *p_data, const tandu_string *p_name, tandu_variant *r_ret) {
	struct toy_instance *instance = (struct toy_instance *)p_data;
	const int i = toy_find_var(instance, p_name);
	if (i < 0) {
		return 0;
	}
	/* The result holds a value already: replaced, not leaked. */
	core->tandu_variant_destroy(r_ret);
	if (strcmp(instance->script->entries[i].name, "garbage") == 0) {
		/* Written after the old value was released, so that value does not leak under the pattern. */
		memset(r_ret, 0x42, sizeof(*r_ret));
		return 1;
	}
	core->tandu_variant_new_copy(r_ret, &instance->values[i]);
	return 1;
}

static tandu_variant toy_call_method(void *p_data, const tandu_string_name *p_method, const tandu_variant **p_args, int p_argcount, tandu_variant_call_error *r_error) {
	struct toy_instance *instance = (struct toy_instance *)p_data;
	char name[TOY_MAX_NAME];
	tandu_string method = core->tandu_string_name_get_name(p_method);
	tandu_variant result;
	int i;
	(void)p_args;
	toy_utf8(&method, name, sizeof(name));
	core->tandu_string_destroy(&method);
	/* Counted before the lookup, so calls to unknown methods show up in the counters too. */
	calls_seen++;
	last_argcount = p_argcount;
	i = toy_find(instance, TOY_FUNC, name);
	if (i < 0) {
		/* An unknown method still returns a proper nil, so the caller has a real variant to
		   destroy. */
		r_error->error = 1;
		core->tandu_variant_new_nil(&result);
		return result;
	}
	r_error->error = 0;
	if (strcmp(name, "garbage") == 0) {
		memset(&result, 0x42, sizeof(result));
		return result;
	}
	/* The caller owns this copy. The value remains the one from the source, because toy_set_prop
	   looks for variables and not for functions. */
	core->tandu_variant_new_copy(&result, &instance->values[i]);
	return result;
}

/* On ready, every "set" line goes to the owner's own property. */
static void toy_notification(void *p_data, int p_notification) {
	struct toy_instance *instance = (struct toy_instance *)p_data;
	int i;
	/* Stored before the test below, so notifications other than ready are recorded as well. */
	last_notification = p_notification;
	if (p_notification != TOY_NOTIFICATION_READY) {
		return;
	}
	for (i = 0; i < instance->script->count; i++) {
		struct toy_entry *entry = &instance->script->entries[i];
		tandu_method_bind *set;
		tandu_variant name, result;
		const tandu_variant *args[2];
		tandu_variant_call_error error;
		if (entry->kind != TOY_SET) {
			continue;
		}
		set = core->tandu_method_bind_get_method("Object", "set");
		toy_variant_text(&name, entry->name);
		/* args holds addresses, not copies, so name must live until the call is over. The second
		   address points into the instance's own entry, which is not destroyed here. */
		args[0] = &name;
		args[1] = &entry->value;
		result = core->tandu_method_bind_call(set, instance->owner, args, 2, &error);
		/* The result of the call is a variant this function owns, even though its content is not
		   looked at. */
		core->tandu_variant_destroy(&result);
		core->tandu_variant_destroy(&name);
	}
}

static void toy_refcount_incremented(void *p_data) {
	(void)p_data;
	refcounts_up++;
}

static tandu_bool toy_refcount_decremented(void *p_data) {
	(void)p_data;
	refcounts_down++;
	return 1;
}

/* These lists carry no length; the NULL at the end marks where reading stops and has to stay last. */
static const char *toy_extensions[] = { "toy", "toyscript", NULL };
static const char *toy_reserved[] = { "var", "func", "signal", "set", "extends", "tool", "remote", NULL };
static const char *toy_comments[] = { "#", NULL };
static const char *toy_strings[] = { "\" \"", NULL };

/* Static, so the address given to the engine at registration stays valid after the function that
   passed it has returned. */
static tandu_pluginscript_language_desc toy_full;
static tandu_pluginscript_language_desc toy_bare;

/* Rebuilds both descriptors from zero on each call, and an entry not named here stays NULL. The
   full one must be complete first, because the bare one copies its script part. */
static void toy_fill(void) {
	tandu_pluginscript_language_desc *d = &toy_full;
	memset(d, 0, sizeof(*d));
	d->name = "Toy";
	d->type = "Toy";
	d->extension = "toy";
	d->recognized_extensions = toy_extensions;
	d->init = toy_init;
	d->finish = toy_finish;
	d->reserved_words = toy_reserved;
	d->comment_delimiters = toy_comments;
	d->string_delimiters = toy_strings;
	d->has_named_classes = 0;
	d->supports_builtin_mode = 1;
	d->get_template = toy_get_template;
	d->validate = toy_validate;
	d->find_function = toy_find_function;
	d->make_function = toy_make_function;
	d->complete_code = toy_complete_code;
	d->auto_indent_code = toy_auto_indent_code;
	d->add_global_constant = toy_add_global_constant;
	d->debug_get_error = toy_debug_get_error;
	d->debug_get_stack_level_count = toy_debug_get_stack_level_count;
	d->debug_get_stack_level_line = toy_debug_get_stack_level_line;
	d->debug_get_stack_level_function = toy_debug_get_stack_level_function;
	d->debug_get_stack_level_source = toy_debug_get_stack_level_source;
	d->debug_get_stack_level_locals = toy_debug_locals;
	d->debug_get_stack_level_members = toy_debug_locals;
	d->debug_get_globals = toy_debug_globals;
	d->debug_parse_stack_level_expression = toy_debug_parse_stack_level_expression;
	d->get_public_functions = toy_get_public_functions;
	d->get_public_constants = toy_get_public_constants;
	d->script_desc.init = toy_script_init;
	d->script_desc.finish = toy_script_finish;
	d->script_desc.instance_desc.init = toy_instance_init;
	d->script_desc.instance_desc.finish = toy_instance_finish;
	d->script_desc.instance_desc.set_prop = toy_set_prop;
	d->script_desc.instance_desc.get_prop = toy_get_prop;
	d->script_desc.instance_desc.call_method = toy_call_method;
	d->script_desc.instance_desc.notification = toy_notification;
	d->script_desc.instance_desc.refcount_incremented = toy_refcount_incremented;
	d->script_desc.instance_desc.refcount_decremented = toy_refcount_decremented;

	/* The same language with only the mandatory entries and lists. */
	memset(&toy_bare, 0, sizeof(toy_bare));
	toy_bare.name = "Bare";
	toy_bare.type = "Bare";
	toy_bare.extension = "bare";
	toy_bare.recognized_extensions = toy_extensions;
	toy_bare.init = toy_init;
	toy_bare.finish = toy_finish;
	toy_bare.add_global_constant = toy_add_global_constant;
	toy_bare.script_desc = toy_full.script_desc;
	/* Must follow the struct copy above, which would otherwise bring the two counting entries
	   back. */
	toy_bare.script_desc.instance_desc.refcount_incremented = NULL;
	toy_bare.script_desc.instance_desc.refcount_decremented = NULL;
}

/* Stores the core table that the callbacks use and searches its extensions by type. Without a
   matching extension plugin keeps its earlier value, which is NULL at first. */
static void toy_find_tables(const tandu_core_api_struct *p_core) {
	unsigned i;
	core = p_core;
	for (i = 0; i < core->num_extensions; i++) {
		if (core->extensions[i]->type == TANDU_API_EXT_PLUGINSCRIPT) {
			plugin = (const tandu_pluginscript_api_struct *)core->extensions[i];
		}
	}
}

/* Loaded as a game loads it: registers the full language. */
void tandu_redozevi_init(tandu_init_options *p_options) {
	toy_find_tables(p_options->api_struct);
	toy_fill();
	/* Without the extension the library still loads, but registers no language. */
	if (plugin) {
		plugin->tandu_pluginscript_register_language(&toy_full);
	}
}

void tandu_redozevi_terminate(tandu_terminate_options *p_options) { (void)p_options; }

void tandu_redozevi_singleton(void) {}

/* For the tests: the tables, and the two descriptors (0 full, 1 bare) to
 * register as they are or changed. */
const tandu_pluginscript_language_desc *toy_descriptor(const tandu_core_api_struct *p_core, int p_which) {
	toy_find_tables(p_core);
	toy_fill();
	return p_which == 0 ? &toy_full : &toy_bare;
}

/* What the library saw, by name. */
int toy_count(const char *p_what) {
	/* Holds addresses, so a lookup reads the counter as it stands at the time of the call. A new
	   counter needs a line here to be visible to the tests. */
	const struct {
		const char *name;
		const int *value;
	} counts[] = {
		{ "languages_started", &languages_started },
		{ "languages_finished", &languages_finished },
		{ "scripts_alive", &scripts_alive },
		{ "instances_alive", &instances_alive },
		{ "constants_added", &constants_added },
		{ "last_notification", &last_notification },
		{ "refcounts_up", &refcounts_up },
		{ "refcounts_down", &refcounts_down },
		{ "calls_seen", &calls_seen },
		{ "last_argcount", &last_argcount },
	};
	size_t i;
	for (i = 0; i < sizeof(counts) / sizeof(counts[0]); i++) {
		if (strcmp(counts[i].name, p_what) == 0) {
			return *counts[i].value;
		}
	}
	/* Far from the -1 that last_notification starts with, so a misspelt name does not pass for a
	   real answer. */
	return -1000;
}
