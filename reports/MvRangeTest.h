#pragma once
// The range test of the preview's margin dragging.

// True when X lies between A and B inclusive, whichever of A and B is larger.
bool Between(double A, double X, double B);
