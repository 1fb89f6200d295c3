extends Control

# Says which font each control's text is drawn in.

func _ready():
	var title = $Title.get_font("font")
	var hint = $Hint.get_font("font")
	var button = $Play.get_font("font")
	print("Fonts: the title is ", title.size, " px, the hint ", hint.size, " px, the button ", button.size, " px")
	print("Fonts: the hint and the button share the project font: ", hint == button)
