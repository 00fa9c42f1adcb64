// Bessel functions of integer order: orders 0 and 1 by polynomial and
// rational approximations, higher orders by recurrences from them.
#pragma once

#include "calc/functions/math_real.h"

// Orders beyond this would run recurrences of millions of steps.
constexpr int kBesselOrderMax = 32767;

Real BesselI(Real x, int n);
Real BesselJ(Real x, int n);
Real BesselK(Real x, int n);   // x > 0
Real BesselY(Real x, int n);   // x > 0
