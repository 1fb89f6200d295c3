#pragma once

#include "core/string_format_args.h"
#include "core/variant.h"
#include "core/variant_internal.h"

// The answers String::sprintf gets about a list of variants, for any place
// the values live: an array's storage, or a script's frame slots. One
// template, so every caller formats a value exactly alike.
//
// Source gives size(), at(i) (the value, by reference) and refresh(): only
// the text of a value other than a number or a string can run script code
// that moves the source's values, so refresh() is called after each such
// conversion and the source looks again where its values are.
template <class Source>
class VariantFormatArgs : public StringFormatArgs {
	mutable Source source;

public:
	explicit VariantFormatArgs(const Source &p_source) :
			source(p_source) {}

	int size() const override { return source.size(); }
	bool is_number(int p_index) const override {
		const Variant::Type t = source.at(p_index).get_type();
		return t == Variant::INT || t == Variant::REAL;
	}
	bool is_string(int p_index) const override { return source.at(p_index).get_type() == Variant::STRING; }
	int64_t get_int(int p_index) const override {
		const Variant &v = source.at(p_index);
		if (v.get_type() == Variant::INT) {
			return VariantInternal::get_int(v);
		}
		return (long long)v;
	}
	double get_float(int p_index) const override { return (double)source.at(p_index); }
	const String *get_string(int p_index) const override {
		const Variant &v = source.at(p_index);
		return v.get_type() == Variant::STRING ? &VariantInternal::get<String>(v) : nullptr;
	}
	String get_text(int p_index) const override {
		const Variant &v = source.at(p_index);
		switch (v.get_type()) {
			case Variant::STRING:
				return VariantInternal::get<String>(v);
			case Variant::INT:
				return itos(VariantInternal::get_int(v));
			default: {
				const String text = v;
				source.refresh();
				return text;
			}
		}
	}
};
