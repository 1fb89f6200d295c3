extends Node
# What the visual script reaches by its path: a method and a property.

var counter = 10

func ping():
	print("pinged")
