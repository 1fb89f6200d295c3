#include "core/variant_parser.h"

#include "core/variant.h"

Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, EncodeResourceFunc p_encode_res_func, void *p_encode_res_ud) {
	r_string = String();
	return ERR_UNAVAILABLE;
}
