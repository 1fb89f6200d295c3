/* The pooled-array entries of the C tables, kind by kind, through their
 * slots: each array is built, changed and read with every operation, and the
 * array after each step goes, as a variant, to the engine's recorder.
 * Generated from the entry list. */
#include "tandu_native.h"

#include <stdio.h>

/* Runs one fixed script of operations over seven kinds of pooled array and reports the contents
   after each stage through a callback. Each kind has its own block with three arrays: p is edited
   in place, q starts as a copy of p and is grown and accessed through raw pointers, and r is
   converted from a generic array shared by the blocks. A stage is reported by building its name,
   wrapping the array in the shared variant v, calling the recorder and destroying v again. The
   blocks differ only in sample values, in whether elements pass by value or by pointer, and in how
   the write access changes the data. */
typedef void (*record_func)(const char *p_name, const tandu_variant *p_value);

/* Makes 11 record calls per kind, 77 in a run, with names of the form kind/step. The recorder gets
   pointers to locals that are reused straight after it returns: name is overwritten by the next
   snprintf and v is destroyed, so a recorder that keeps either must take its own copy. */
void pool_cases(const tandu_core_api_struct *api, record_func record) {
	/* Shared by all the records. The longest fixed name, vector3/append_push_back, takes 24
	   characters plus the terminator, which leaves ample room for the numbers that two of the
	   steps add. */
	char name[96];
	tandu_variant v;
	/* The two strings serve both as elements of the string block and, for s_b, as content of
	   source, so they are released only at the very end. */
	tandu_string s_a = api->tandu_string_chars_to_utf8("alpha");
	tandu_string s_b = api->tandu_string_chars_to_utf8("beta");
	tandu_vector2 v2_a, v2_b;
	tandu_vector3 v3_a, v3_b;
	tandu_color c_a, c_b;
	tandu_array source;
	/* Each kind works with two different sample values, a and b, so that a change of order or a
	   wrong index shows up in the recorded array. */
	api->tandu_vector2_new(&v2_a, 1, 2);
	api->tandu_vector2_new(&v2_b, -3, 4);
	api->tandu_vector3_new(&v3_a, 1, 2, 3);
	/* The fractions used here and in the second colour are sums of powers of two, so they are held
	   exactly in binary floating point and reading them back brings no rounding. */
	api->tandu_vector3_new(&v3_b, -1, 0.5f, 9);
	api->tandu_color_new_rgba(&c_a, 1, 0, 0, 1);
	api->tandu_color_new_rgba(&c_b, 0.25f, 0.5f, 0.75f, 1);
	/* Builds the generic array [3, "beta"] that each block later passes to its new_with_array
	   entry. Mixing a number and a string means that, whatever the pool's element type, at least
	   one entry is not of that type and the engine's conversion comes into play. */
	api->tandu_array_new(&source);
	api->tandu_variant_new_int(&v, 3);
	api->tandu_array_append(&source, &v);
	/* v has to be destroyed before it is initialised again with the string; the same pairing of
	   new and destroy is kept around each record below. */
	api->tandu_variant_destroy(&v);
	api->tandu_variant_new_string(&v, &s_b);
	api->tandu_array_append(&source, &v);
	api->tandu_variant_destroy(&v);
	{
		/* In this block elements pass by value. The array p goes through the editing steps, q
		   through growth and raw access, and r only through construction from source. */
		tandu_pool_byte_array p, q, r;
		tandu_pool_byte_array_read_access *ra, *rb;
		tandu_pool_byte_array_write_access *wa, *wb;
		api->tandu_pool_byte_array_new(&p);
		api->tandu_pool_byte_array_append(&p, 7);
		/* 200 lies above 127, so a byte wrongly treated as signed would come back as a negative
		   number. */
		api->tandu_pool_byte_array_push_back(&p, 200);
	/* In these packed lines the record at the start reports the state left by the previous lines,
	   and the call at the end is the next step, reported by the line after it. Here [7, 200] is
	   recorded first, and then the insert at index 1 makes it [7, 7, 200]. When adding a step,
	   keep the record ahead of the next change or the name will describe the wrong contents. */
	snprintf(name, sizeof(name), "byte/append_push_back");	api->tandu_variant_new_pool_byte_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_byte_array_insert(&p, 1, 7);
	snprintf(name, sizeof(name), "byte/insert");	api->tandu_variant_new_pool_byte_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_byte_array_invert(&p);
	/* Records [200, 7, 7], the reversed array, then writes 200 into slot 0. */
	snprintf(name, sizeof(name), "byte/invert");	api->tandu_variant_new_pool_byte_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_byte_array_set(&p, 0, 200);
	/* Removing index 1 takes out one of the two equal entries and leaves [200, 7]. */
	snprintf(name, sizeof(name), "byte/set");	api->tandu_variant_new_pool_byte_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_byte_array_remove(&p, 1);
	/* The copy gives q its own contents to build on; p is not edited after this point, only read
	   once more as the source of the append. */
	snprintf(name, sizeof(name), "byte/remove");	api->tandu_variant_new_pool_byte_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_byte_array_new_copy(&q, &p);
		api->tandu_pool_byte_array_append_array(&q, &p);
	/* Two copies of [200, 7] in a row give [200, 7, 200, 7]. The resize to 5 then adds a single
	   slot, index 4. */
	snprintf(name, sizeof(name), "byte/append_array");	api->tandu_variant_new_pool_byte_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_byte_array_resize(&q, 5);
		/* The new slot is filled before the array is recorded, so the result does not depend on
		   what resize leaves in it. Slots 2 and 3 are overwritten as well, giving [200, 7, 7, 200,
		   7]. */
		api->tandu_pool_byte_array_set(&q, 4, 7);
		api->tandu_pool_byte_array_set(&q, 2, 7);
		api->tandu_pool_byte_array_set(&q, 3, 200);
	snprintf(name, sizeof(name), "byte/resize");	api->tandu_variant_new_pool_byte_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_byte_array_new_with_array(&r, &source);
	snprintf(name, sizeof(name), "byte/new_with_array");	api->tandu_variant_new_pool_byte_array(&v, &r);	record(name, &v);	api->tandu_variant_destroy(&v);		{
	/* Reads the last element of q and puts it alone into a temporary array, since the recorder
	   takes arrays here; g becomes [7]. */
	tandu_pool_byte_array g;	api->tandu_pool_byte_array_new(&g);		api->tandu_pool_byte_array_push_back(&g, api->tandu_pool_byte_array_get(&q, 4));
		/* The size travels in the record's name, here byte/get_size_5, so one record covers both
		   get and size. The cast matches the %d format. */
		snprintf(name, sizeof(name), "byte/get_size_%d", (int)api->tandu_pool_byte_array_size(&q));
		api->tandu_variant_new_pool_byte_array(&v, &g);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_byte_array_destroy(&g);
		}
		/* The write access is opened, duplicated and then assigned over its own duplicate, which
		   exercises the copy and assign entries. The change is made through wb, the duplicate, and
		   is looked for afterwards in q itself. */
		wa = api->tandu_pool_byte_array_write(&q);
		wb = api->tandu_pool_byte_array_write_access_copy(wa);
		api->tandu_pool_byte_array_write_access_operator_assign(wb, wa);
		/* Copies slot 1 over slot 0, so q goes from [200, 7, 7, 200, 7] to [7, 7, 7, 200, 7]. */
		api->tandu_pool_byte_array_write_access_ptr(wb)[0] = api->tandu_pool_byte_array_write_access_ptr(wb)[1];
		/* Both handles are released before q is wrapped in a variant and read again. The duplicate
		   has its own destroy call; releasing wa does not stand in for it. */
		api->tandu_pool_byte_array_write_access_destroy(wb);
		api->tandu_pool_byte_array_write_access_destroy(wa);
	snprintf(name, sizeof(name), "byte/write_access");	api->tandu_variant_new_pool_byte_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		ra = api->tandu_pool_byte_array_read(&q);
		rb = api->tandu_pool_byte_array_read_access_copy(ra);
		api->tandu_pool_byte_array_read_access_operator_assign(rb, ra);
		/* The comparison yields 1 when the duplicate points at the same memory as the original and
		   0 otherwise, and that digit ends the name: byte/read_access_1 means the two accesses
		   share one view of q. */
		snprintf(name, sizeof(name), "byte/read_access_%d", api->tandu_pool_byte_array_read_access_ptr(rb) == api->tandu_pool_byte_array_read_access_ptr(ra));
		api->tandu_variant_new_pool_byte_array(&v, &q);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		/* The read accesses are given back before the array they look into is destroyed. */
		api->tandu_pool_byte_array_read_access_destroy(rb);
		api->tandu_pool_byte_array_read_access_destroy(ra);
		api->tandu_pool_byte_array_destroy(&p);
		api->tandu_pool_byte_array_destroy(&q);
		api->tandu_pool_byte_array_destroy(&r);
	}
	{
		/* Same script with signed integers. The samples are -5 and 1000: one is negative and the
		   other does not fit in a byte, so an entry wired to the byte version would alter them. */
		tandu_pool_int_array p, q, r;
		tandu_pool_int_array_read_access *ra, *rb;
		tandu_pool_int_array_write_access *wa, *wb;
		api->tandu_pool_int_array_new(&p);
		api->tandu_pool_int_array_append(&p, -5);
		api->tandu_pool_int_array_push_back(&p, 1000);
	/* p is [-5, 1000] when recorded, and [-5, -5, 1000] after the insert. */
	snprintf(name, sizeof(name), "int/append_push_back");	api->tandu_variant_new_pool_int_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_int_array_insert(&p, 1, -5);
	snprintf(name, sizeof(name), "int/insert");	api->tandu_variant_new_pool_int_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_int_array_invert(&p);
	snprintf(name, sizeof(name), "int/invert");	api->tandu_variant_new_pool_int_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_int_array_set(&p, 0, 1000);
	/* After the inversion and the set, p is [1000, -5, -5]; dropping index 1 leaves [1000, -5]. */
	snprintf(name, sizeof(name), "int/set");	api->tandu_variant_new_pool_int_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_int_array_remove(&p, 1);
	snprintf(name, sizeof(name), "int/remove");	api->tandu_variant_new_pool_int_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_int_array_new_copy(&q, &p);
		api->tandu_pool_int_array_append_array(&q, &p);
	/* The appended copy is [1000, -5, 1000, -5] before it grows to five slots. */
	snprintf(name, sizeof(name), "int/append_array");	api->tandu_variant_new_pool_int_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_int_array_resize(&q, 5);
		/* With these three writes q becomes [1000, -5, -5, 1000, -5], the state the resize record
		   shows. */
		api->tandu_pool_int_array_set(&q, 4, -5);
		api->tandu_pool_int_array_set(&q, 2, -5);
		api->tandu_pool_int_array_set(&q, 3, 1000);
	snprintf(name, sizeof(name), "int/resize");	api->tandu_variant_new_pool_int_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_int_array_new_with_array(&r, &source);
	snprintf(name, sizeof(name), "int/new_with_array");	api->tandu_variant_new_pool_int_array(&v, &r);	record(name, &v);	api->tandu_variant_destroy(&v);		{
	/* get hands back a plain integer that can go straight into push_back, with nothing to release;
	   g ends up as [-5]. */
	tandu_pool_int_array g;	api->tandu_pool_int_array_new(&g);		api->tandu_pool_int_array_push_back(&g, api->tandu_pool_int_array_get(&q, 4));
		snprintf(name, sizeof(name), "int/get_size_%d", (int)api->tandu_pool_int_array_size(&q));
		api->tandu_variant_new_pool_int_array(&v, &g);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_int_array_destroy(&g);
		}
		wa = api->tandu_pool_int_array_write(&q);
		wb = api->tandu_pool_int_array_write_access_copy(wa);
		api->tandu_pool_int_array_write_access_operator_assign(wb, wa);
		/* Slot 0 takes the value of slot 1, so 1000 disappears from the front and q reads [-5, -5,
		   -5, 1000, -5]. */
		api->tandu_pool_int_array_write_access_ptr(wb)[0] = api->tandu_pool_int_array_write_access_ptr(wb)[1];
		api->tandu_pool_int_array_write_access_destroy(wb);
		api->tandu_pool_int_array_write_access_destroy(wa);
	snprintf(name, sizeof(name), "int/write_access");	api->tandu_variant_new_pool_int_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		ra = api->tandu_pool_int_array_read(&q);
		rb = api->tandu_pool_int_array_read_access_copy(ra);
		api->tandu_pool_int_array_read_access_operator_assign(rb, ra);
		snprintf(name, sizeof(name), "int/read_access_%d", api->tandu_pool_int_array_read_access_ptr(rb) == api->tandu_pool_int_array_read_access_ptr(ra));
		api->tandu_variant_new_pool_int_array(&v, &q);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_int_array_read_access_destroy(rb);
		api->tandu_pool_int_array_read_access_destroy(ra);
		api->tandu_pool_int_array_destroy(&p);
		api->tandu_pool_int_array_destroy(&q);
		api->tandu_pool_int_array_destroy(&r);
	}
	{
		/* The real block uses 0.5 and -2.25, which single precision stores exactly, so the
		   recorded numbers can be compared without a tolerance. */
		tandu_pool_real_array p, q, r;
		tandu_pool_real_array_read_access *ra, *rb;
		tandu_pool_real_array_write_access *wa, *wb;
		api->tandu_pool_real_array_new(&p);
		api->tandu_pool_real_array_append(&p, 0.5f);
		api->tandu_pool_real_array_push_back(&p, -2.25f);
	snprintf(name, sizeof(name), "real/append_push_back");	api->tandu_variant_new_pool_real_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_real_array_insert(&p, 1, 0.5f);
	snprintf(name, sizeof(name), "real/insert");	api->tandu_variant_new_pool_real_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_real_array_invert(&p);
	snprintf(name, sizeof(name), "real/invert");	api->tandu_variant_new_pool_real_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_real_array_set(&p, 0, -2.25f);
	/* At the remove step p goes from [-2.25, 0.5, 0.5] to [-2.25, 0.5]. */
	snprintf(name, sizeof(name), "real/set");	api->tandu_variant_new_pool_real_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_real_array_remove(&p, 1);
	snprintf(name, sizeof(name), "real/remove");	api->tandu_variant_new_pool_real_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_real_array_new_copy(&q, &p);
		api->tandu_pool_real_array_append_array(&q, &p);
	snprintf(name, sizeof(name), "real/append_array");	api->tandu_variant_new_pool_real_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_real_array_resize(&q, 5);
		/* Completes q as [-2.25, 0.5, 0.5, -2.25, 0.5], including the slot that the resize just
		   added. */
		api->tandu_pool_real_array_set(&q, 4, 0.5f);
		api->tandu_pool_real_array_set(&q, 2, 0.5f);
		api->tandu_pool_real_array_set(&q, 3, -2.25f);
	snprintf(name, sizeof(name), "real/resize");	api->tandu_variant_new_pool_real_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_real_array_new_with_array(&r, &source);
	snprintf(name, sizeof(name), "real/new_with_array");	api->tandu_variant_new_pool_real_array(&v, &r);	record(name, &v);	api->tandu_variant_destroy(&v);		{
	tandu_pool_real_array g;	api->tandu_pool_real_array_new(&g);		api->tandu_pool_real_array_push_back(&g, api->tandu_pool_real_array_get(&q, 4));
		snprintf(name, sizeof(name), "real/get_size_%d", (int)api->tandu_pool_real_array_size(&q));
		api->tandu_variant_new_pool_real_array(&v, &g);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_real_array_destroy(&g);
		}
		wa = api->tandu_pool_real_array_write(&q);
		wb = api->tandu_pool_real_array_write_access_copy(wa);
		api->tandu_pool_real_array_write_access_operator_assign(wb, wa);
		/* Overwrites the leading -2.25 with 0.5, leaving -2.25 only at index 3. */
		api->tandu_pool_real_array_write_access_ptr(wb)[0] = api->tandu_pool_real_array_write_access_ptr(wb)[1];
		api->tandu_pool_real_array_write_access_destroy(wb);
		api->tandu_pool_real_array_write_access_destroy(wa);
	snprintf(name, sizeof(name), "real/write_access");	api->tandu_variant_new_pool_real_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		ra = api->tandu_pool_real_array_read(&q);
		rb = api->tandu_pool_real_array_read_access_copy(ra);
		api->tandu_pool_real_array_read_access_operator_assign(rb, ra);
		snprintf(name, sizeof(name), "real/read_access_%d", api->tandu_pool_real_array_read_access_ptr(rb) == api->tandu_pool_real_array_read_access_ptr(ra));
		api->tandu_variant_new_pool_real_array(&v, &q);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_real_array_read_access_destroy(rb);
		api->tandu_pool_real_array_read_access_destroy(ra);
		api->tandu_pool_real_array_destroy(&p);
		api->tandu_pool_real_array_destroy(&q);
		api->tandu_pool_real_array_destroy(&r);
	}
	{
		/* From this block on, elements go in by pointer, and strings also need releasing, which
		   changes the get and write steps below. */
		tandu_pool_string_array p, q, r;
		tandu_pool_string_array_read_access *ra, *rb;
		tandu_pool_string_array_write_access *wa, *wb;
		api->tandu_pool_string_array_new(&p);
		api->tandu_pool_string_array_append(&p, &s_a);
		api->tandu_pool_string_array_push_back(&p, &s_b);
	snprintf(name, sizeof(name), "string/append_push_back");	api->tandu_variant_new_pool_string_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_string_array_insert(&p, 1, &s_a);
	snprintf(name, sizeof(name), "string/insert");	api->tandu_variant_new_pool_string_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_string_array_invert(&p);
	snprintf(name, sizeof(name), "string/invert");	api->tandu_variant_new_pool_string_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_string_array_set(&p, 0, &s_b);
	snprintf(name, sizeof(name), "string/set");	api->tandu_variant_new_pool_string_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_string_array_remove(&p, 1);
	/* Records ["beta", "alpha"], what is left of p after one of its two "alpha" entries is
	   removed, and copies it into q. */
	snprintf(name, sizeof(name), "string/remove");	api->tandu_variant_new_pool_string_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_string_array_new_copy(&q, &p);
		api->tandu_pool_string_array_append_array(&q, &p);
	snprintf(name, sizeof(name), "string/append_array");	api->tandu_variant_new_pool_string_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_string_array_resize(&q, 5);
		/* q becomes ["beta", "alpha", "alpha", "beta", "alpha"] before the resize record. The
		   strings s_a and s_b stay with this function and are passed again and again. */
		api->tandu_pool_string_array_set(&q, 4, &s_a);
		api->tandu_pool_string_array_set(&q, 2, &s_a);
		api->tandu_pool_string_array_set(&q, 3, &s_b);
	snprintf(name, sizeof(name), "string/resize");	api->tandu_variant_new_pool_string_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_string_array_new_with_array(&r, &source);
	snprintf(name, sizeof(name), "string/new_with_array");	api->tandu_variant_new_pool_string_array(&v, &r);	record(name, &v);	api->tandu_variant_destroy(&v);		{
	tandu_pool_string_array g;	api->tandu_pool_string_array_new(&g);		{
	/* get returns a string that this code must release itself, so it needs a named local: its
	   address goes to push_back, and it is destroyed once g has taken it in. Nesting the calls as
	   in the number blocks would leave nothing to destroy. */
	tandu_string e = api->tandu_pool_string_array_get(&q, 4);	api->tandu_pool_string_array_push_back(&g, &e);	api->tandu_string_destroy(&e);		}
		snprintf(name, sizeof(name), "string/get_size_%d", (int)api->tandu_pool_string_array_size(&q));
		api->tandu_variant_new_pool_string_array(&v, &g);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_string_array_destroy(&g);
		}
		wa = api->tandu_pool_string_array_write(&q);
		wb = api->tandu_pool_string_array_write_access_copy(wa);
		api->tandu_pool_string_array_write_access_operator_assign(wb, wa);
		{
	/* Swaps the first two strings instead of copying one over the other. A plain structure copy of
	   e[1] into e[0] would leave two slots with the same string handle and lose the old one
	   without a release; with the swap each handle still sits in exactly one slot. q then begins
	   "alpha", "beta". */
	tandu_string *e = api->tandu_pool_string_array_write_access_ptr(wb);	tandu_string tmp = e[0];	e[0] = e[1];	e[1] = tmp;		}
		api->tandu_pool_string_array_write_access_destroy(wb);
		api->tandu_pool_string_array_write_access_destroy(wa);
	snprintf(name, sizeof(name), "string/write_access");	api->tandu_variant_new_pool_string_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		ra = api->tandu_pool_string_array_read(&q);
		rb = api->tandu_pool_string_array_read_access_copy(ra);
		api->tandu_pool_string_array_read_access_operator_assign(rb, ra);
		/* As with the numbers, the final digit tells whether the duplicated access points at the
		   same first element as the original. */
		snprintf(name, sizeof(name), "string/read_access_%d", api->tandu_pool_string_array_read_access_ptr(rb) == api->tandu_pool_string_array_read_access_ptr(ra));
		api->tandu_variant_new_pool_string_array(&v, &q);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_string_array_read_access_destroy(rb);
		api->tandu_pool_string_array_read_access_destroy(ra);
		api->tandu_pool_string_array_destroy(&p);
		api->tandu_pool_string_array_destroy(&q);
		api->tandu_pool_string_array_destroy(&r);
	}
	{
		/* The samples are (1, 2) and (-3, 4). The components differ within each vector, so swapped
		   x and y would be visible too. */
		tandu_pool_vector2_array p, q, r;
		tandu_pool_vector2_array_read_access *ra, *rb;
		tandu_pool_vector2_array_write_access *wa, *wb;
		api->tandu_pool_vector2_array_new(&p);
		api->tandu_pool_vector2_array_append(&p, &v2_a);
		api->tandu_pool_vector2_array_push_back(&p, &v2_b);
	snprintf(name, sizeof(name), "vector2/append_push_back");	api->tandu_variant_new_pool_vector2_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector2_array_insert(&p, 1, &v2_a);
	snprintf(name, sizeof(name), "vector2/insert");	api->tandu_variant_new_pool_vector2_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector2_array_invert(&p);
	snprintf(name, sizeof(name), "vector2/invert");	api->tandu_variant_new_pool_vector2_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector2_array_set(&p, 0, &v2_b);
	snprintf(name, sizeof(name), "vector2/set");	api->tandu_variant_new_pool_vector2_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector2_array_remove(&p, 1);
	/* At this point p holds (-3, 4) and (1, 2), in that order, and q starts from the same pair. */
	snprintf(name, sizeof(name), "vector2/remove");	api->tandu_variant_new_pool_vector2_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector2_array_new_copy(&q, &p);
		api->tandu_pool_vector2_array_append_array(&q, &p);
	snprintf(name, sizeof(name), "vector2/append_array");	api->tandu_variant_new_pool_vector2_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector2_array_resize(&q, 5);
		/* The writes give q the order b, a, a, b, a, where a is (1, 2) and b is (-3, 4). */
		api->tandu_pool_vector2_array_set(&q, 4, &v2_a);
		api->tandu_pool_vector2_array_set(&q, 2, &v2_a);
		api->tandu_pool_vector2_array_set(&q, 3, &v2_b);
	snprintf(name, sizeof(name), "vector2/resize");	api->tandu_variant_new_pool_vector2_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector2_array_new_with_array(&r, &source);
	snprintf(name, sizeof(name), "vector2/new_with_array");	api->tandu_variant_new_pool_vector2_array(&v, &r);	record(name, &v);	api->tandu_variant_destroy(&v);		{
	tandu_pool_vector2_array g;	api->tandu_pool_vector2_array_new(&g);		{
	/* A vector is a plain value here: it needs a local only because push_back wants an address,
	   and there is no destroy call to match. */
	tandu_vector2 e = api->tandu_pool_vector2_array_get(&q, 4);	api->tandu_pool_vector2_array_push_back(&g, &e);		}
		snprintf(name, sizeof(name), "vector2/get_size_%d", (int)api->tandu_pool_vector2_array_size(&q));
		api->tandu_variant_new_pool_vector2_array(&v, &g);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_vector2_array_destroy(&g);
		}
		wa = api->tandu_pool_vector2_array_write(&q);
		wb = api->tandu_pool_vector2_array_write_access_copy(wa);
		api->tandu_pool_vector2_array_write_access_operator_assign(wb, wa);
		{
	/* The same swap as for the strings, so the first two entries change from b, a to a, b and the
	   write record shows a, b, a, b, a. */
	tandu_vector2 *e = api->tandu_pool_vector2_array_write_access_ptr(wb);	tandu_vector2 tmp = e[0];	e[0] = e[1];	e[1] = tmp;		}
		api->tandu_pool_vector2_array_write_access_destroy(wb);
		api->tandu_pool_vector2_array_write_access_destroy(wa);
	snprintf(name, sizeof(name), "vector2/write_access");	api->tandu_variant_new_pool_vector2_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		ra = api->tandu_pool_vector2_array_read(&q);
		rb = api->tandu_pool_vector2_array_read_access_copy(ra);
		api->tandu_pool_vector2_array_read_access_operator_assign(rb, ra);
		snprintf(name, sizeof(name), "vector2/read_access_%d", api->tandu_pool_vector2_array_read_access_ptr(rb) == api->tandu_pool_vector2_array_read_access_ptr(ra));
		api->tandu_variant_new_pool_vector2_array(&v, &q);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_vector2_array_read_access_destroy(rb);
		api->tandu_pool_vector2_array_read_access_destroy(ra);
		api->tandu_pool_vector2_array_destroy(&p);
		api->tandu_pool_vector2_array_destroy(&q);
		api->tandu_pool_vector2_array_destroy(&r);
	}
	{
		/* Three components per element, with a as (1, 2, 3) and b as (-1, 0.5, 9). An entry wired
		   to the two-component version would lose or shift the third number. */
		tandu_pool_vector3_array p, q, r;
		tandu_pool_vector3_array_read_access *ra, *rb;
		tandu_pool_vector3_array_write_access *wa, *wb;
		api->tandu_pool_vector3_array_new(&p);
		api->tandu_pool_vector3_array_append(&p, &v3_a);
		api->tandu_pool_vector3_array_push_back(&p, &v3_b);
	snprintf(name, sizeof(name), "vector3/append_push_back");	api->tandu_variant_new_pool_vector3_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector3_array_insert(&p, 1, &v3_a);
	snprintf(name, sizeof(name), "vector3/insert");	api->tandu_variant_new_pool_vector3_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector3_array_invert(&p);
	snprintf(name, sizeof(name), "vector3/invert");	api->tandu_variant_new_pool_vector3_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector3_array_set(&p, 0, &v3_b);
	snprintf(name, sizeof(name), "vector3/set");	api->tandu_variant_new_pool_vector3_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector3_array_remove(&p, 1);
	/* p has come down to b, a, the same shape as in the earlier blocks, because the sequence of
	   edits is identical. */
	snprintf(name, sizeof(name), "vector3/remove");	api->tandu_variant_new_pool_vector3_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector3_array_new_copy(&q, &p);
		api->tandu_pool_vector3_array_append_array(&q, &p);
	snprintf(name, sizeof(name), "vector3/append_array");	api->tandu_variant_new_pool_vector3_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector3_array_resize(&q, 5);
		/* Index 4 is the slot added by the resize; it has to be set before the record on the
		   following line reads it. */
		api->tandu_pool_vector3_array_set(&q, 4, &v3_a);
		api->tandu_pool_vector3_array_set(&q, 2, &v3_a);
		api->tandu_pool_vector3_array_set(&q, 3, &v3_b);
	snprintf(name, sizeof(name), "vector3/resize");	api->tandu_variant_new_pool_vector3_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_vector3_array_new_with_array(&r, &source);
	snprintf(name, sizeof(name), "vector3/new_with_array");	api->tandu_variant_new_pool_vector3_array(&v, &r);	record(name, &v);	api->tandu_variant_destroy(&v);		{
	tandu_pool_vector3_array g;	api->tandu_pool_vector3_array_new(&g);		{
	/* Takes the last element, (1, 2, 3), through a local whose address push_back can use. */
	tandu_vector3 e = api->tandu_pool_vector3_array_get(&q, 4);	api->tandu_pool_vector3_array_push_back(&g, &e);		}
		snprintf(name, sizeof(name), "vector3/get_size_%d", (int)api->tandu_pool_vector3_array_size(&q));
		api->tandu_variant_new_pool_vector3_array(&v, &g);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_vector3_array_destroy(&g);
		}
		wa = api->tandu_pool_vector3_array_write(&q);
		wb = api->tandu_pool_vector3_array_write_access_copy(wa);
		api->tandu_pool_vector3_array_write_access_operator_assign(wb, wa);
		{
	/* Exchanges (-1, 0.5, 9) at the front with (1, 2, 3) behind it, through the duplicated access. */
	tandu_vector3 *e = api->tandu_pool_vector3_array_write_access_ptr(wb);	tandu_vector3 tmp = e[0];	e[0] = e[1];	e[1] = tmp;		}
		api->tandu_pool_vector3_array_write_access_destroy(wb);
		api->tandu_pool_vector3_array_write_access_destroy(wa);
	snprintf(name, sizeof(name), "vector3/write_access");	api->tandu_variant_new_pool_vector3_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		ra = api->tandu_pool_vector3_array_read(&q);
		rb = api->tandu_pool_vector3_array_read_access_copy(ra);
		api->tandu_pool_vector3_array_read_access_operator_assign(rb, ra);
		snprintf(name, sizeof(name), "vector3/read_access_%d", api->tandu_pool_vector3_array_read_access_ptr(rb) == api->tandu_pool_vector3_array_read_access_ptr(ra));
		api->tandu_variant_new_pool_vector3_array(&v, &q);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_vector3_array_read_access_destroy(rb);
		api->tandu_pool_vector3_array_read_access_destroy(ra);
		api->tandu_pool_vector3_array_destroy(&p);
		api->tandu_pool_vector3_array_destroy(&q);
		api->tandu_pool_vector3_array_destroy(&r);
	}
	{
		/* The colours are opaque red and (0.25, 0.5, 0.75, 1). In the second one the four channels
		   all differ, so a mixed-up channel order can be seen. */
		tandu_pool_color_array p, q, r;
		tandu_pool_color_array_read_access *ra, *rb;
		tandu_pool_color_array_write_access *wa, *wb;
		api->tandu_pool_color_array_new(&p);
		api->tandu_pool_color_array_append(&p, &c_a);
		api->tandu_pool_color_array_push_back(&p, &c_b);
	snprintf(name, sizeof(name), "color/append_push_back");	api->tandu_variant_new_pool_color_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_color_array_insert(&p, 1, &c_a);
	snprintf(name, sizeof(name), "color/insert");	api->tandu_variant_new_pool_color_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_color_array_invert(&p);
	snprintf(name, sizeof(name), "color/invert");	api->tandu_variant_new_pool_color_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_color_array_set(&p, 0, &c_b);
	snprintf(name, sizeof(name), "color/set");	api->tandu_variant_new_pool_color_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_color_array_remove(&p, 1);
	snprintf(name, sizeof(name), "color/remove");	api->tandu_variant_new_pool_color_array(&v, &p);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_color_array_new_copy(&q, &p);
		/* Appending p to its own copy doubles it to b, a, b, a, four colours in all. */
		api->tandu_pool_color_array_append_array(&q, &p);
	snprintf(name, sizeof(name), "color/append_array");	api->tandu_variant_new_pool_color_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_color_array_resize(&q, 5);
		api->tandu_pool_color_array_set(&q, 4, &c_a);
		api->tandu_pool_color_array_set(&q, 2, &c_a);
		api->tandu_pool_color_array_set(&q, 3, &c_b);
	snprintf(name, sizeof(name), "color/resize");	api->tandu_variant_new_pool_color_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		api->tandu_pool_color_array_new_with_array(&r, &source);
	/* The last use of source: its conversion to colours is recorded from r, and then the last
	   colour of q, red, is fetched into g. */
	snprintf(name, sizeof(name), "color/new_with_array");	api->tandu_variant_new_pool_color_array(&v, &r);	record(name, &v);	api->tandu_variant_destroy(&v);		{
	tandu_pool_color_array g;	api->tandu_pool_color_array_new(&g);		{
	tandu_color e = api->tandu_pool_color_array_get(&q, 4);	api->tandu_pool_color_array_push_back(&g, &e);		}
		snprintf(name, sizeof(name), "color/get_size_%d", (int)api->tandu_pool_color_array_size(&q));
		api->tandu_variant_new_pool_color_array(&v, &g);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_color_array_destroy(&g);
		}
		wa = api->tandu_pool_color_array_write(&q);
		wb = api->tandu_pool_color_array_write_access_copy(wa);
		api->tandu_pool_color_array_write_access_operator_assign(wb, wa);
		{
	/* Moves red to the front and the second colour to index 1; the other three entries stay as
	   they were. */
	tandu_color *e = api->tandu_pool_color_array_write_access_ptr(wb);	tandu_color tmp = e[0];	e[0] = e[1];	e[1] = tmp;		}
		api->tandu_pool_color_array_write_access_destroy(wb);
		api->tandu_pool_color_array_write_access_destroy(wa);
	snprintf(name, sizeof(name), "color/write_access");	api->tandu_variant_new_pool_color_array(&v, &q);	record(name, &v);	api->tandu_variant_destroy(&v);		ra = api->tandu_pool_color_array_read(&q);
		rb = api->tandu_pool_color_array_read_access_copy(ra);
		api->tandu_pool_color_array_read_access_operator_assign(rb, ra);
		snprintf(name, sizeof(name), "color/read_access_%d", api->tandu_pool_color_array_read_access_ptr(rb) == api->tandu_pool_color_array_read_access_ptr(ra));
		api->tandu_variant_new_pool_color_array(&v, &q);
		record(name, &v);
		api->tandu_variant_destroy(&v);
		api->tandu_pool_color_array_read_access_destroy(rb);
		api->tandu_pool_color_array_read_access_destroy(ra);
		api->tandu_pool_color_array_destroy(&p);
		api->tandu_pool_color_array_destroy(&q);
		api->tandu_pool_color_array_destroy(&r);
	}
	/* source outlives the seven blocks because each of them converts from it, so it is released
	   only here, together with the two strings. */
	api->tandu_array_destroy(&source);
	api->tandu_string_destroy(&s_a);
	api->tandu_string_destroy(&s_b);
}
