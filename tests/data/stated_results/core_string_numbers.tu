extends Node

# Texts read as numbers, as a script calls them (the script-facing
# hex_to_int wants the "0x" prefix).
func _ready():
	for text in ["", "1a2", "+7", "12.9", "-0-5", ".5"]:
		print("to_int ", text, " = ", text.to_int())
	for text in ["", "-", "ff", "0x1F", "0xff", "0XFF", "-0x1A", "0x12g", "0xffffffff"]:
		print("hex_to_int ", text, " = ", text.hex_to_int())
