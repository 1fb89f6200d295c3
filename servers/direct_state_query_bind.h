#pragma once

#include "core/class_db.h"
#include "core/method_bind.h"
#include "servers/physics_main_thread.h"

// A direct state's script-facing query as the class registry binds it: a
// call off the main thread is refused (servers/physics_main_thread.h) with
// the query's empty result, and any other goes on to the query's own
// binding. Both spaces' states bind each query a script makes through
// bind_query, so the refusal is written once, where every such call comes
// in (a script's call reaches the binding without Object::call). Only the
// files that bind the queries include this.
class DirectStateQueryBind : public MethodBind {
	// The query's own binding, owned; it keeps the defaults this one gets.
	MethodBind *query;
	// What a refused call gives: the empty value of the query's type.
	Variant refused;

	DirectStateQueryBind(MethodBind *p_query, const Variant &p_refused) :
			query(p_query), refused(p_refused) {
		_set_instance_class(p_query->get_instance_class());
		_set_const(p_query->is_const());
		_set_returns(p_query->has_return());
		set_argument_count(p_query->get_argument_count());
	}

public:
	template <class T, class R, class... P, class... D>
	static MethodBind *bind_query(const char *p_name, R (T::*p_method)(P...), const D &...p_defaults) {
		MethodBind *query = create_method_bind(p_method);
		DirectStateQueryBind *bind = memnew_allocator(DirectStateQueryBind(query, Variant(R())), RegistryAllocator);
		const Variant defaults[sizeof...(D) + 1] = { Variant(p_defaults)..., Variant() };
		const Variant *ptrs[sizeof...(D) + 1];
		for (size_t i = 0; i < sizeof...(D); i++) {
			ptrs[i] = &defaults[i];
		}
		MethodBind *bound = ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, bind, p_name, ptrs, int(sizeof...(D)));
		if (bound) {
			query->set_name(bound->get_name());
			query->set_default_arguments(bound->get_default_arguments());
		}
		return bound;
	}

	~DirectStateQueryBind() override {
		memdelete_allocator<MethodBind, RegistryAllocator>(query);
	}

	const char *get_argument_class(int p_arg) const override {
		return query->get_argument_class(p_arg);
	}

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (_REPORT_IF_AT(String(get_name()).utf8().get_data(), __FILE__, direct_state_query_off_main_thread())) {
			r_error.error = Variant::CallError::CALL_OK;
			return refused;
		}
		return query->call(p_object, p_args, p_arg_count, r_error);
	}

	// A refused call leaves the caller's result as the caller made it: empty.
	void ptrcall(Object *p_object, const void **p_args, void *r_ret) override {
		if (_REPORT_IF_AT(String(get_name()).utf8().get_data(), __FILE__, direct_state_query_off_main_thread())) {
			return;
		}
		query->ptrcall(p_object, p_args, r_ret);
	}
};
