extends Node

# Texts read as real numbers, the shapes of numbers and names, and the
# padding of number texts, as a script calls them.
func _ready():
	for text in ["1.5", "  -2e3xyz", "1.5e", "1.5e+", ".5", "1.2.3", "0x10", "inf", "nan", "", "+4", "   \t\n5", "\r5", "-", "1e-2", "2E2", "12345678901234567890"]:
		print("to_float ", text.c_escape(), " = ", text.to_float())
	for text in ["", "5", "-5", "+5", "+", "-", "12a", "1.0", "00012", "123456789012345678901234567890"]:
		print("is_valid_integer ", text, " = ", text.is_valid_integer())
	for text in ["", "1", "1.", ".5", "-1.5e-3", "1e", "1e+", ".", "e5", "1E5", "1e5.5", "1.2.3", "+", "-.", "1e--5", "1x"]:
		print("is_valid_float ", text, " = ", text.is_valid_float())
	for text in ["", "ff", "-ff", "+", "0x1F", "-0x1F", "0xZZ", "g"]:
		print("is_valid_hex_number ", text, " = ", text.is_valid_hex_number(), " with prefix ", text.is_valid_hex_number(true))
	for text in ["-0x", "0x", "0X1F"]:
		print("is_valid_hex_number with prefix ", text, " = ", text.is_valid_hex_number(true))
	for text in ["", "a", "_a1", "1a", "a-b", "a b", "A_Z9"]:
		print("is_valid_identifier ", text, " = ", text.is_valid_identifier())
	for pair in [["-5.25", 3], ["abc", 3], [".5", 3], ["7", 3], ["1234", 2], ["x1", 3]]:
		print("pad_zeros ", pair[0], " ", pair[1], " = ", pair[0].pad_zeros(pair[1]))
	for pair in [["1", 2], ["1.2345", 2], ["1.5", 0], ["2", 0], ["1.", 3], ["-3.1", -1]]:
		print("pad_decimals ", pair[0], " ", pair[1], " = ", pair[0].pad_decimals(pair[1]))
	print("str 0.5 = ", str(0.5))
	print("str 2.0 = ", str(2.0))
	print("str 100.0 = ", str(100.0))
	print("str 1e-7 = ", str(1e-7))
	print("str -0.0 = ", str(-0.0))
	print("str 1.23456789 = ", str(1.23456789))
