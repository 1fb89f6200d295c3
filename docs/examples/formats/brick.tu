extends StaticBody2D

# The saved brick's script: a file of its own, so the saved scene names it.

signal broken
