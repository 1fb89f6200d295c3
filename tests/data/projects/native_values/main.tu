extends Node

func show(values):
	print("json: ", to_json(values))
