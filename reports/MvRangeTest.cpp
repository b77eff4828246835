// The range test of the preview's margin dragging.
#include "reports/MvRangeTest.h"

bool Between(double A, double X, double B)
{
    return A <= B ? (A <= X && X <= B) : (B <= X && X <= A);
}
