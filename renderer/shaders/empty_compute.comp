#version 460
// Does nothing: the idle work that keeps the device busy.
layout(local_size_x = 1) in;
void main() {}
