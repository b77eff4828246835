"""Evaluator of one ZavEro8.rdf refrigerant record.

Mirrors the property functions of engine/MvRefrig (TRefrigLib) term by term, so that a fit
made against these functions is a fit of what the program computes. Every function accepts
numpy arrays; the fitting code also feeds complex coefficients (complex-step derivatives),
so nothing here may take abs() or compare values of the record.
"""

import math

import numpy as np

# Coefficient lists of a record with their lengths, in file order.
LISTS = [("dp", 3), ("bp", 3), ("lh", 4), ("th", 4), ("vh", 5), ("sh", 6), ("vv", 6), ("sv", 6),
         ("ic", 8), ("sc", 4), ("lv", 4), ("cl", 5), ("cv", 5), ("ul", 4), ("uv", 4), ("kl", 4),
         ("kv", 4)]
LIST_LEN = dict(LISTS)


def cubic(c, t):
    return c[0] + t * (c[1] + t * (c[2] + t * c[3]))


def superheat_factor(c, tsat, d):
    """S(c; Tsat, d): zero at zero superheat."""
    return d * (c[0] + c[1] * d + tsat * (c[2] + c[3] * d + c[4] * tsat + c[5] * d * tsat))


class Record:
    def __init__(self, coeffs, tmin, tmax, tcrit):
        self.c = {name: np.asarray(coeffs.get(name, [0.0] * n)) for name, n in LISTS}
        self.tmin = tmin
        self.tmax = tmax
        self.tcrit = tcrit

    # usable range
    def low_temperature(self):
        return -273.0 if self.tmin < -273.0 else self.tmin

    def high_temperature(self):
        return 0.8 * self.tcrit + 0.2 * self.tmax

    # saturation
    def dew_pressure(self, t):
        dp = self.c["dp"]
        return np.exp(dp[0] + dp[1] / (t + dp[2]))

    def bubble_pressure(self, t):
        # inverse of BubbleTemperature; the library has no such function, the fit needs it
        bp = self.c["bp"]
        return np.exp(bp[0] + bp[1] / (t + bp[2]))

    def dew_temperature(self, p):
        dp = self.c["dp"]
        return dp[1] / (np.log(p) - dp[0]) - dp[2]

    def bubble_temperature(self, p):
        bp = self.c["bp"]
        return bp[1] / (np.log(p) - bp[0]) - bp[2]

    # enthalpies, J/kg
    def liquid_enthalpy(self, t):
        return cubic(self.c["lh"], t)

    def vapour_enthalpy(self, t):
        return cubic(self.c["vh"], t)

    def superheated_enthalpy(self, tsat, t):
        return (self.vapour_enthalpy(tsat) * (1.0 + superheat_factor(self.c["sh"], tsat, t - tsat))
                + self.c["vh"][4])

    # volumes, m3/kg
    def liquid_volume(self, t):
        return cubic(self.c["lv"], t)

    def vapour_volume(self, t):
        vv = self.c["vv"]
        return np.exp(vv[0] + vv[1] / (t + 273.15)) * (vv[2] + t * (vv[3] + t * (vv[4] + t * vv[5])))

    def superheated_volume(self, p, t):
        tsat = self.dew_temperature(p)
        return self.superheated_volume_at(tsat, t)

    def superheated_volume_at(self, tsat, t):
        return self.vapour_volume(tsat) * (1.0 + superheat_factor(self.c["sv"], tsat, t - tsat))

    # viscosities, Pa s (the all-zero fall-back does not concern fitted records)
    def liquid_viscosity(self, t):
        return cubic(self.c["ul"], t) * 1e-6

    def vapour_viscosity(self, t):
        return cubic(self.c["uv"], t) * 1e-6

    # compression
    def isentropic_exponent_fit(self, te, lift):
        ic = self.c["ic"]
        return ic[0] + ic[7] * lift + te * (ic[1] + ic[2] * te
                                            + lift * (ic[3] + ic[4] * te + ic[5] * lift + ic[6] * te * lift))

    def isentropic_exponent(self, te, d, lift):
        sc = self.c["sc"]
        return self.isentropic_exponent_fit(te, lift) * (1.0 + d * (sc[0] + sc[1] * d + te * (sc[2] + sc[3] * d)))

    @staticmethod
    def isentropic_work(k, pa, v, pb):
        m = (k - 1.0) / k
        return (pa * v / m) * ((pb / pa) ** m - 1.0)

    def compression_work(self, te, tc, tsuc):
        pe = self.dew_pressure(te)
        pc = self.dew_pressure(tc)
        k = self.isentropic_exponent(te, tsuc - te, tc - te)
        v = self.superheated_volume(pe, tsuc)
        return self.isentropic_work(k, pe, v, pc)

    def temperature_from_enthalpy(self, p, h, with_status=False):
        """Vapour temperature at pressure p with enthalpy h, solved as the library's root finder
        does: secant steps from Tsat and Tsat + 5 K with the Illinois halving, at most 120
        rounds, converged when |residual| < 0.001 J/kg. Returns nan where the library would
        raise (two equal residuals leave no secant)."""
        with np.errstate(all="ignore"):
            return self._solve_like_library(p, h, with_status)

    def _solve_like_library(self, p, h, with_status):
        tsat = float(self.dew_temperature(p))
        g = lambda t: float(self.superheated_enthalpy(tsat, t)) - h
        xa, xb = tsat, tsat + 5.0
        fa, fb = g(xa), g(xb)
        converged = False
        for _ in range(120):
            if fa == fb or xa == xb:
                return (float("nan"), False) if with_status else float("nan")
            xc = xb - fb / ((fa - fb) / (xa - xb))
            fc = g(xc)
            if not math.isfinite(fc):
                return (float("nan"), False) if with_status else float("nan")
            if fb * fc < 0:
                xa, fa = xb, fb
            else:
                fa = fa / 2
            xb, fb = xc, fc
            if abs(fb) < 0.001:
                converged = True
                break
        return (xb, converged) if with_status else xb
