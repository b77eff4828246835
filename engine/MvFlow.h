#pragma once
// Pipe-flow friction of a round pipe. SI units: kg/m³, m, m/s, Pa·s; roughness and diameter in
// the same length unit.
#include <cstdint>

namespace engine {

// Regime reported by FrictionFactor.
enum : std::int32_t {
    frNoFlow = -1,
    frSmooth = 0,
    frTransitional = 1,
    frRough = 2,
    frLaminar = 3,
};
using FlowRegime = std::int32_t;

double ReynoldsNumber(double Density, double Velocity, double Diameter, double Viscosity);
double FrictionFactor(double Guess, double Roughness, double Diameter, double Re, FlowRegime& Regime);
double RoughFriction(double RelRoughness);
double ColebrookFriction(double Guess, double RelRoughness, double Re);
double SmoothFriction(double Guess, double Re);
double LaminarFriction(double Re);
// Frictional pressure gradient in Pa per metre; 0 for a zero diameter.
double PressureDrop(double Density, double Friction, double Velocity, double Diameter);

} // namespace engine
