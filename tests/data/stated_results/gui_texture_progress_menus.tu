extends Node

# Texture progress bars and menu buttons as a script sets them.
func _ready():
	var bar = TextureProgress.new()
	bar.radial_initial_angle = -90
	print("initial angle -90 = ", bar.radial_initial_angle)
	bar.radial_fill_degrees = 400
	print("fill degrees 400 = ", bar.radial_fill_degrees)
	var under = ImageTexture.new()
	var image = Image.new()
	image.create(30, 10, false, Image.FORMAT_RGBA8)
	under.create_from_image(image)
	var over = ImageTexture.new()
	var big = Image.new()
	big.create(60, 40, false, Image.FORMAT_RGBA8)
	over.create_from_image(big)
	bar.texture_under = under
	bar.texture_over = over
	print("minimum size from the under texture = ", bar.get_combined_minimum_size())
	var source = MenuButton.new()
	source.get_popup().add_item("One")
	source.get_popup().add_check_item("Two")
	var copy = MenuButton.new()
	copy.items = source.items
	print("items copied = ", copy.get_popup().get_item_count(), " ", copy.get_popup().get_item_text(1), " ", copy.get_popup().is_item_checkable(1))
	source.free()
	copy.free()
	bar.free()
