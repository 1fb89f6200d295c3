#pragma once

// Each server's methods are listed once, in a .inc beside its interface
// (servers/visual_server_methods.inc, servers/physics_2d_server_methods.inc),
// as the interpreters keep their opcodes: one row a method, in the order
// scripts see them. The thread wrapper's forwarding, the implementation's
// forwarders, the script bindings and the recording test doubles are
// expanded from that list by the macros below, so a method is added or
// changed in the interface and in its row, and nowhere else. The interface
// itself stays written out, with its comments and C++ defaults: every
// expansion overrides it, so the compiler refuses a row that disagrees with
// it and an implementation that misses a row.
//
// A row's macro is its kind, which says how a call travels:
//   SERVER_CREATE(name, route, pool, script)
//       RID name(): makes a record. pool is POOLED(KIND) where a thread
//       wrapper hands out handles made in advance, UNPOOLED where the caller
//       waits for the new handle.
//   SERVER_COMMAND(name, params, route, script)
//       Changes state and returns nothing; a caller on another thread does
//       not wait for it.
//   SERVER_QUERY(ret, name, params, cv, route, script)
//       Answers; a caller on another thread waits for the answer.
//   SERVER_FILL(name, params, cv, route, script)
//       Writes into a list the caller passes; the caller waits.
//   SERVER_LOCAL(ret, name, params, cv, route, script)
//       A capability or statistics question, answered on the calling thread.
//   SERVER_MAIN_THREAD(ret, name, params, cv, neutral, route, script)
//       Answered on the calling thread, which must be the main thread: it
//       hands out state valid only between steps there. A thread wrapper
//       reports a call from another thread and returns neutral.
//   SERVER_BASE(name, script)
//       Made by the interface itself from the other methods: not forwarded,
//       listed so that scripts see it in its place.
//   SERVER_BY_HAND(name, script)
//       Each implementation writes its own: start, end, frames, free.
//   SERVER_SCRIPT_ALIAS(alias, name, defaults)
//       A second script name of a listed method, defaults as (values...).
// The fields:
//   params  (type, name, type, name, ...), or () for none. A type holding a
//           comma needs a typedef: the pairs are split at every comma.
//   cv      const, or nothing.
//   route   The implementation's part that does the work (for the rendering
//           server: storage, canvas, viewport, scene, ...), or own where the
//           implementation writes the method itself.
//   script  SCRIPT(defaults...): bound under its name, with the values
//           scripts may leave out; SCRIPT_ADAPTED(defaults...): bound through
//           _<name>_bind, for arguments or results a script value cannot
//           carry; NO_SCRIPT.
//
// An expanding file defines the kind macros it uses, then includes the list,
// which makes the others expand to nothing and undefines them all at its end. Only .cpp files, and the headers of the few
// classes that implement a whole server, include a list: never a header that
// many files include.

// The parameters of a row as a declaration, as the arguments that pass them
// on, and as those arguments after a first one (", a, b", or nothing).
#define LISTED_PARAMS(m_params) _LISTED_PAIRS(_LISTED_PARAM, _LISTED_NEXT_PARAM, m_params)
#define LISTED_ARGS(m_params) _LISTED_PAIRS(_LISTED_ARG, _LISTED_NEXT_ARG, m_params)
#define LISTED_MORE_ARGS(m_params) _LISTED_PAIRS(_LISTED_NEXT_ARG, _LISTED_NEXT_ARG, m_params)

// Declares a row's method as an override inside a class body.
#define LISTED_OVERRIDE(m_ret, m_name, m_params, m_cv) m_ret m_name(LISTED_PARAMS(m_params)) m_cv override;

// Opens the definition of a row's method outside its class: the trailing
// return type finds the interface's own types (TextureType) in class scope.
#define LISTED_DEFINE(m_class, m_ret, m_name, m_params, m_cv) auto m_class::m_name(LISTED_PARAMS(m_params)) m_cv->m_ret

// Binds a row for scripts, inside _bind_methods, as its script field says.
#define LISTED_BIND(m_class, m_name, m_script) _LISTED_APPLY_BIND(_LISTED_BIND_AS, (m_class, m_name, _LISTED_BIND_##m_script))
#define LISTED_BIND_ALIAS(m_class, m_alias, m_name, m_defaults) _LISTED_BIND_WITH(#m_alias, &m_class::m_name, m_defaults)

// Expands a creation by its pool field: m_pooled(m_name, KIND) for
// POOLED(KIND), m_unpooled(m_name) for UNPOOLED.
#define LISTED_BY_POOL(m_pool, m_pooled, m_unpooled, m_name) _LISTED_APPLY_POOL(_LISTED_POOL_AS, (m_pooled, m_unpooled, m_name, _LISTED_POOL_##m_pool))

// A row macro that expands to nothing.
#define LISTED_IGNORE(...)

// What follows is the machinery.

// Calls a macro with arguments that expand to several; one per use, since a
// macro does not expand inside its own expansion.
#define _LISTED_APPLY_PAIRS(m_macro, m_args) m_macro m_args
#define _LISTED_APPLY_BIND(m_macro, m_args) m_macro m_args
#define _LISTED_APPLY_POOL(m_macro, m_args) m_macro m_args
#define _LISTED_CAT(m_a, m_b) _LISTED_CAT_(m_a, m_b)
#define _LISTED_CAT_(m_a, m_b) m_a##m_b
#define _LISTED_UNWRAP(...) __VA_ARGS__

#define _LISTED_PARAM(m_type, m_name) m_type m_name
#define _LISTED_NEXT_PARAM(m_type, m_name) , m_type m_name
#define _LISTED_ARG(m_type, m_name) m_name
#define _LISTED_NEXT_ARG(m_type, m_name) , m_name

// The number of fields in a parameter list; () counts as one empty field,
// and a real list always has an even number.
#define _LISTED_COUNT(...) _LISTED_COUNT_(__VA_ARGS__, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define _LISTED_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, m_count, ...) m_count

// Applies m_first to the first (type, name) pair and m_next to each later
// one. Up to 16 parameters; a row with more, or with an odd field count,
// fails to compile.
#define _LISTED_PAIRS(m_first, m_next, m_params) _LISTED_APPLY_PAIRS(_LISTED_CAT(_LISTED_PAIRS_, _LISTED_COUNT m_params), (m_first, m_next, _LISTED_UNWRAP m_params))
#define _LISTED_PAIRS_1(m_first, m_next, m_empty)
#define _LISTED_PAIRS_2(m_first, m_next, m_type, m_name) m_first(m_type, m_name)
#define _LISTED_PAIRS_4(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_2(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_6(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_4(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_8(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_6(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_10(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_8(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_12(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_10(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_14(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_12(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_16(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_14(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_18(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_16(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_20(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_18(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_22(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_20(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_24(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_22(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_26(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_24(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_28(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_26(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_30(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_28(m_next, m_next, __VA_ARGS__)
#define _LISTED_PAIRS_32(m_first, m_next, m_type, m_name, ...) m_first(m_type, m_name) _LISTED_PAIRS_30(m_next, m_next, __VA_ARGS__)

// A script field becomes how it is bound and its defaults, still in
// parentheses so that commas inside them (Rect2(0, 0, 0, 0)) stay whole.
#define _LISTED_BIND_SCRIPT(...) plain, (__VA_ARGS__)
#define _LISTED_BIND_SCRIPT_ADAPTED(...) adapted, (__VA_ARGS__)
#define _LISTED_BIND_NO_SCRIPT none, ()
#define _LISTED_BIND_AS(m_class, m_name, m_how, m_defaults) _LISTED_BIND_AS_##m_how(m_class, m_name, m_defaults)
#define _LISTED_BIND_AS_plain(m_class, m_name, m_defaults) _LISTED_BIND_WITH(#m_name, &m_class::m_name, m_defaults)
#define _LISTED_BIND_AS_adapted(m_class, m_name, m_defaults) _LISTED_BIND_WITH(#m_name, &m_class::_##m_name##_bind, m_defaults)
#define _LISTED_BIND_AS_none(m_class, m_name, m_defaults)
// The lambda takes the row's defaults as its call arguments, none or some,
// so no trailing comma has to be mended when there are none.
#define _LISTED_BIND_WITH(m_script_name, m_method, m_defaults) \
	[](const auto &...p_defaults) { ClassDB::bind_method(m_script_name, m_method, p_defaults...); } m_defaults;

#define _LISTED_POOL_POOLED(m_kind) pooled, m_kind
#define _LISTED_POOL_UNPOOLED unpooled, ~
#define _LISTED_POOL_AS(m_pooled, m_unpooled, m_name, m_how, m_kind) _LISTED_POOL_AS_##m_how(m_pooled, m_unpooled, m_name, m_kind)
#define _LISTED_POOL_AS_pooled(m_pooled, m_unpooled, m_name, m_kind) m_pooled(m_name, m_kind)
#define _LISTED_POOL_AS_unpooled(m_pooled, m_unpooled, m_name, m_kind) m_unpooled(m_name)
