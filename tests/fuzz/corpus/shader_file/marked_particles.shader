shader_type particles;
void vertex() {}
