// A stack's window shape: the opaque pixels of the mask of the stack's image whose id
// is the windowShape. Players give no shape.
#pragma once

class QBStack;
struct QBDrawable;

// Gives the stack's window (borrowed; null: nothing) the shape of the stack's
// windowShape image, or its whole rectangle when it has no windowShape or no such
// image with a mask.
void stack_update_window_shape(QBStack& stack, QBDrawable* window);
