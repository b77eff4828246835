#!/usr/bin/python3
"""Fit the coefficient lists of ZavEro8.rdf to reference property tables.

Usage: /usr/bin/python3 tools/fit_rdf.py REFERENCE_DIR [-o data/ZavEro8.rdf] [--points]

Every list is fitted through the evaluator in rdf_model.py, i.e. through the very formulas the
program evaluates, for the smallest maximum error over the refrigerant's usable range
(sequential linear programming on the largest deviation, started from least squares). The
vapour enthalpy and the isentropic exponent are fitted jointly against the discharge
temperature of every usable cycle, within caps on everything else they move (DischargeFit).
After writing the file the tool reads it back, evaluates the written (rounded) coefficients and
prints the largest deviation of every property against the reference over the usable range,
and the program's discharge temperature, discharge volume and mass flow over every cycle.
"""

import argparse
import csv
import json
import math
import os
import sys

import numpy as np
from scipy import sparse
from scipy.optimize import linprog, brentq

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rdf_model  # noqa: E402
from rdf_model import Record, LISTS, cubic  # noqa: E402

# Section order: R134a first, R22 second (the main window's default index is 1).
ORDER = ["R134a", "R22", "R404A", "R407C", "R410A", "R507A", "R717", "R32", "R290", "R600a", "R744",
         "R1234yf", "R1234ze(E)"]

# Usable range (LowTemperature .. HighTemperature) per refrigerant, degC.
RANGE = {
    "R134a": (-40, 55), "R404A": (-50, 55), "R407C": (-40, 55), "R410A": (-40, 55),
    "R507A": (-50, 55), "R717": (-50, 55), "R32": (-40, 55), "R290": (-40, 55), "R600a": (-40, 55),
    "R744": (-50, 20), "R1234yf": (-40, 55), "R1234ze(E)": (-40, 55),
}

# Bounds of the validation (also the units in which the fits weigh their residuals).
BOUND = {"p": 0.0075, "h": 1000.0, "v": 0.015, "mu": 0.05, "w": 0.02}
BOUND_H = {"R744": 2500.0}

# The built-in R22 record, written unchanged (texts exactly as the library holds them).
R22_BUILTIN = {
    "InternalNumber": "0", "RNumber": "R22", "Formula": "CHClF2", "ChemicalName": "chlorodifluoromethane",
    "CASNumber": "", "RefTer": None, "Components": "1", "RefState": "IIR", "SourceFile": "R22.FLD",
    "FluidType": "Halocarbon-Methane Series", "TCrit": "96.1", "PCrit": "4990.0", "DCrit": "523.842",
    "wm": "86.468", "TTrip": "-157.42", "TBoil": "-40.8", "TMax": "60.0", "TMin": "-30.0",
    "dp": "21.39916,-2103.23,254.0905",
    "bp": "21.39916,-2103.23,254.0905",
    "lh": "200005.4,1169.513,1.346602,0.01149432",
    "th": "-184.4358,0.0008925503,6.406324e-10,-2.462772e-15",
    "vh": "251040.6,373.4119,-1.685585,-0.01689365,154002.2",
    "sh": "0.002846625,6.958993e-07,1.108134e-05,-5.134816e-08,1.497383e-07,-7.479003e-10",
    "vv": "-11.92094,2418.916,1.009912,0.000931342,-1.615272e-05,-2.761813e-07",
    "sv": "0.005239268,-4.672763e-06,2.254271e-05,-1.07398e-07,3.083406e-07,-7.039037e-10",
    "ic": "1.135672,-0.001607226,-5.582052e-06,-4.64092e-06,-1.812148e-07,2.579754e-08,2.212816e-09,-0.0004593027",
    "sc": "0.0002879333,-2.264442e-06,1.550121e-05,-7.615213e-08",
    "lv": "0.0007803834,2.02297e-06,1.027511e-08,1.380161e-10",
    "cl": "1169.949,2.800445,0.01805555,9.210114e-05,8.627718e-06",
    "cv": "739.9727,4.333812,0.0249997,0.0001732778,1.181484e-05",
    "ul": "215.9089,-2.368515,0.01461229,-9.02754e-05",
    "uv": "11.36384,0.04225998,8.919252e-05,1.776812e-06",
    "kl": "94.74255,-0.4489948,5.499795e-05,-4.30647e-06",
    "kv": "9.414686,0.0641507,0.0002790965,7.05162e-06",
}

SCALAR_KEYS = ["InternalNumber", "RNumber", "Formula", "ChemicalName", "CASNumber", "RefTer", "Components",
               "RefState", "SourceFile", "FluidType", "TCrit", "PCrit", "DCrit", "wm", "TTrip", "TBoil",
               "TMax", "TMin"]

FLUID_TYPE = {
    "R134a": "Halocarbon-Ethane Series", "R22": "Halocarbon-Methane Series", "R32": "Halocarbon-Methane Series",
    "R404A": "Zeotropic Blend", "R407C": "Zeotropic Blend", "R410A": "Zeotropic Blend",
    "R507A": "Azeotropic Blend", "R717": "Inorganic", "R744": "Inorganic", "R290": "Hydrocarbon",
    "R600a": "Hydrocarbon", "R1234yf": "Hydrofluoroolefin", "R1234ze(E)": "Hydrofluoroolefin",
}

# Blends have no single formula or chemical name: name the components and their mass fractions.
BLEND = {
    "R404A": ("R125/R143a/R134a 44/52/4", "blend"),
    "R407C": ("R32/R125/R134a 23/25/52", "blend"),
    "R410A": ("R32/R125 50/50", "blend"),
    "R507A": ("R125/R143a 50/50", "blend"),
}
# The customary way of writing a formula where Hill order reads oddly.
FORMULA_OVERRIDE = {"R717": "NH3"}
# CO2 has no normal boiling point (1 atm lies below its triple point): its sublimation point.
TBOIL_OVERRIDE = {"R744": -78.46}

AUTHOR = {"TillnerRoth": "Tillner-Roth"}
JOURNAL = {"JPCRD": "J. Phys. Chem. Ref. Data", "IJT": "Int. J. Thermophys.", "JCED": "J. Chem. Eng. Data",
           "IECR": "Ind. Eng. Chem. Res.", "PURDUE": "Purdue Refrig. Conf."}


# ---------------------------------------------------------------- reference data

def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    head = rows[0]
    data = np.array([[float(x) for x in r] for r in rows[1:] if r])
    return {k: data[:, i] for i, k in enumerate(head)}


class Reference:
    def __init__(self, refdir, name):
        self.name = name
        with open(os.path.join(refdir, name + ".json")) as f:
            self.info = json.load(f)
        self.sat = read_csv(os.path.join(refdir, name + ".csv"))
        self.sup = read_csv(os.path.join(refdir, name + "_superheat.csv"))
        self.comp = read_csv(os.path.join(refdir, name + "_compression.csv"))
        # every cycle of the usable range, and superheated vapour on the condensing isobars
        self.cyc = read_csv(os.path.join(refdir, name + "_cycles.csv"))
        self.dis = read_csv(os.path.join(refdir, name + "_discharge.csv"))

    def in_range(self, lo, hi):
        """Reference rows inside the usable range lo..hi."""
        s = self.sat
        ms = (s["T"] >= lo) & (s["T"] <= hi)
        sat = {k: v[ms] for k, v in s.items()}
        u = self.sup
        mu = (u["Tsat"] >= lo) & (u["Tsat"] <= hi)
        sup = {k: v[mu] for k, v in u.items()}
        c = self.comp
        mc = (c["Te"] >= lo) & (c["Tc"] <= hi)
        comp = {k: v[mc] for k, v in c.items()}
        return sat, sup, comp


# ---------------------------------------------------------------- minimax by sequential LP

def jacobian(fun, x):
    """Complex-step Jacobian: exact to rounding whatever the scale of a coefficient."""
    n = len(x)
    r0 = fun(x.astype(complex))
    J = np.empty((len(r0), n))
    for k in range(n):
        h = 1e-30 * max(abs(x[k]), 1e-30)
        xc = x.astype(complex)
        xc[k] += 1j * h
        J[:, k] = fun(xc).imag / h
    return r0.real, J


def minimax(fun, x0, free=None, iters=300, onesided=None):
    """Minimise max(|fun(x)|, onesided(x)) over the free coefficients, starting from x0.

    `onesided` (optional) gives terms that count only when positive: constraints g >= 0 are
    passed as -M*g, so that they bind once they reach the size of the largest residual.
    """
    x = np.array(x0, dtype=float)
    free = np.arange(len(x)) if free is None else np.asarray(free)
    n_r = len(fun(x))

    def f(xf):
        y = _put(x, free, xf)
        r = fun(y)
        return r if onesided is None else np.concatenate([r, onesided(y)])

    def merit(v):
        return max(np.max(np.abs(v[:n_r])), np.max(v[n_r:]) if len(v) > n_r else -np.inf)

    xf = x[free].copy()
    r, J = jacobian(f, xf)
    best = merit(r)
    delta = 1.0
    for _ in range(iters):
        scale = 1.0 / np.maximum(np.max(np.abs(J), axis=0), 1e-300)
        Js = J * scale
        n = len(xf)
        m = len(r)
        # variables u (n, scaled steps) and t: minimise t with |r + Js u| <= t (one-sided rows: <= t)
        c = np.zeros(n + 1)
        c[-1] = 1.0
        A = np.vstack([np.hstack([Js, -np.ones((m, 1))]), np.hstack([-Js[:n_r], -np.ones((n_r, 1))])])
        b = np.concatenate([-r, r[:n_r]])
        bounds = [(-delta, delta)] * n + [(None, None)]
        res = linprog(c, A_ub=A, b_ub=b, bounds=bounds, method="highs")
        if res.status != 0:
            delta *= 0.25
            if delta < 1e-12:
                break
            continue
        u = res.x[:n]
        pred = best - res.x[-1]
        if pred <= 1e-12 * max(abs(best), 1e-300):
            break
        cand = xf + u * scale
        newbest = merit(f(cand.astype(complex)).real)
        rho = (best - newbest) / pred
        if rho > 0:
            xf = cand
            best = newbest
            r, J = jacobian(f, xf)
            if rho > 0.75 and np.max(np.abs(u)) > 0.5 * delta:
                delta *= 2.0
            elif rho < 0.25:
                delta *= 0.5
        else:
            delta *= 0.25
        if delta < 1e-13:
            break
    return _put(x, free, xf), best


def _put(x, free, xf):
    y = x.astype(complex) if np.iscomplexobj(xf) else x.copy()
    y[free] = xf
    return y


def lstsq(A, b):
    return np.linalg.lstsq(A, b, rcond=None)[0]


# ---------------------------------------------------------------- fits

def fit_antoine(t, p):
    """exp(a + b/(T + c)) for the smallest largest relative error."""
    best = None
    for c in np.arange(150.0, 400.0, 2.0):
        A = np.column_stack([np.ones_like(t), 1.0 / (t + c)])
        a, b = lstsq(A, np.log(p))
        e = np.max(np.abs(a + b / (t + c) - np.log(p)))
        if best is None or e < best[0]:
            best = (e, [a, b, c])
    fun = lambda x: (np.exp(x[0] + x[1] / (t + x[2]) - np.log(p)) - 1.0) / BOUND["p"]
    x, _ = minimax(fun, best[1])
    return list(x)


def fit_cubic_relative(t, y, scale=1.0):
    """cubic(T)*scale against y, smallest largest relative error (a linear problem)."""
    A = np.column_stack([t ** k for k in range(4)]) * scale
    x0 = lstsq(A / y[:, None], np.ones_like(y))
    fun = lambda c: (cubic(c, t) * scale - y) / y
    x, _ = minimax(fun, x0)
    return list(x)


def fit_cubic_absolute(t, y, tol):
    A = np.column_stack([t ** k for k in range(4)])
    x0 = lstsq(A, y)
    fun = lambda c: (cubic(c, t) - y) / tol
    x, _ = minimax(fun, x0)
    return list(x)


# Cycles the discharge temperature must be solved for: every evaporating temperature of the usable
# range below every condensing temperature of it, suction superheat up to this, efficiency 0.72.
MAX_SUCTION_SUPERHEAT = 30.0
EFFICIENCY = 0.72
# Beyond the superheat table the vapour enthalpy has no reference: there its slope (the specific
# heat) must stay between these fractions of the reference's specific heat at the table's end.
CP_FLOOR = 0.6
CP_CEILING = 2.0
# ... and the enthalpy must reach the harshest discharge state by the superheat where a specific
# heat of this fraction of the one at 60 K, held from 60 K on, would reach it.
CP_REACH = 0.8


def table_at(sup, d, tsat):
    """Reference superheated enthalpy at superheat d (a column of the table), interpolated in Tsat
    (linearly extrapolated past the table's ends)."""
    m = sup["d"] == d
    ts, h = sup["Tsat"][m], sup["h"][m]
    o = np.argsort(ts)
    ts, h = ts[o], h[o]
    tsat = np.asarray(tsat, dtype=float)
    out = np.interp(tsat, ts, h)
    lo, hi = tsat < ts[0], tsat > ts[-1]
    out[lo] = h[0] + (tsat[lo] - ts[0]) * (h[1] - h[0]) / (ts[1] - ts[0])
    out[hi] = h[-1] + (tsat[hi] - ts[-1]) * (h[-1] - h[-2]) / (ts[-1] - ts[-2])
    return out


def condensing_grid(lo, hi, step=2.5):
    return np.unique(np.concatenate([np.arange(lo, hi, step), [hi]]))


def discharge_reach(rec, sat, sup, lo, hi):
    """Per condensing temperature Tc of the range: the discharge enthalpy of the harshest cycle
    (evaporating anywhere from the lower end up to Tc, suction superheat 0 or 30 K, the program's
    compression work at efficiency 0.72), the reference specific heat at 60 K superheat and the
    superheat by which the vapour enthalpy must have reached that enthalpy while still rising:
    where CP_REACH times that specific heat, held from 60 K on, would reach it, plus 10 K."""
    tcs = condensing_grid(lo, hi)
    h60 = table_at(sup, 60.0, tcs)
    cp60 = (h60 - table_at(sup, 50.0, tcs)) / 10.0
    out = []
    for i, tc in enumerate(tcs):
        if tc <= lo:
            continue
        te = np.append(np.arange(lo, tc, 1.0), tc - 0.01)
        h_dis = -np.inf
        for s in (0.0, MAX_SUCTION_SUPERHEAT):
            h_suc = table_at(sup, s, te) if s > 0 else np.interp(te, sat["T"], sat["h_vap"])
            w = rec.compression_work(te, np.full_like(te, tc), te + s)
            h_dis = max(h_dis, float(np.max(h_suc + w / EFFICIENCY)))
        d_need = 60.0 + max(0.0, h_dis - h60[i]) / (CP_REACH * cp60[i]) + 10.0
        out.append((tc, d_need, cp60[i], h_dis))
    return out


# ---------------------------------------------------------------- the discharge state

# Suction states: saturated vapour and up to this superheat, evaporating at least NARROWEST_LIFT
# below the top of the range (no usable cycle evaporates higher). Saturated vapour above that and
# vapour beyond this superheat occur in a usable cycle only on the condensing side.
SUCTION_SUPERHEAT = 10.0
NARROWEST_LIFT = 10.0

# What the discharge fit holds, per refrigerant: worst discharge temperature over every cycle of
# <R>_cycles.csv (K), suction-region vapour enthalpy (J/kg), mass flow of a given duty over every
# cycle (relative), isentropic work (relative, compression table and cycles) and the
# condensing-only vapour states (K: enthalpy error over the local slope of the isobar, what a
# discharge state there would be off by). Within these the discharge temperature gets as close as
# the form allows. R717, R32, R410A and R744 have the bounds of the validation table with a margin
# for the rounding, the suction enthalpy held as tight as leaves the discharge temperature well
# inside its bounds (R717 needs all of it); the others keep the suction enthalpy and mass flow
# their earlier fit reached and the work the form reaches (plus 10 %), and hold the condensing
# states within 1 K. tools/README.md shows what tighter values cost.
CAPS = {
    "R717": (7.5, 2400.0, 0.0144, 0.019, 7.5),
    "R32": (7.5, 2000.0, 0.0144, 0.019, 3.0),
    "R410A": (7.5, 960.0, 0.0144, 0.019, 3.0),
    "R744": (7.5, 2200.0, 0.024, 0.019, 7.0),
    "R134a": (5.85, 196.0, 0.00207, 0.0032, 1.0),
    "R404A": (7.5, 952.0, 0.0182, 0.0127, 1.0),
    "R407C": (7.5, 443.0, 0.0044, 0.0064, 1.0),
    "R507A": (7.5, 960.0, 0.0111, 0.0141, 1.0),
    "R290": (5.15, 346.0, 0.00189, 0.0036, 1.0),
    "R600a": (1.37, 63.0, 0.00038, 0.00185, 1.0),
    "R1234yf": (4.21, 167.0, 0.00385, 0.004, 1.0),
    "R1234ze(E)": (3.61, 73.0, 0.00099, 0.0027, 1.0),
}

# Lifts narrower than any usable cycle's that the program still accepts, and the discharge
# superheat (K per K of lift) they keep.
SMALL_LIFTS = (1.0, 2.5, 5.0)
SMALL_LIFT_SUPERHEAT = 0.002

# Phase two minimises the mean plus the mean of the worst share (1 - TAIL) of the discharge
# temperature errors: the median and the 95th percentile together.
TAIL = 0.95


def cvar(a, beta):
    """Mean of the largest share 1 - beta of |a|, as the linear programme below defines it
    (the smallest over eta of eta + sum(max(|a| - eta, 0)) / ((1 - beta) m))."""
    s = np.sort(np.abs(np.asarray(a, dtype=float)))[::-1]
    k = (1.0 - beta) * len(s)
    return float(np.min(s + (np.cumsum(s) - np.arange(1, len(s) + 1) * s) / k))


def constrained_fit(problem, x0, beta=TAIL, penalty=100.0, iters=200):
    """Minimise mean|o| + CVaR_beta|o| subject to |c| <= 1 and g <= 0, from x0.

    problem(x) -> (o, c, g). Sequential linear programming with a trust region, exact Jacobians
    by complex step; constraints enter the merit as penalty times the largest violation, so a
    start that violates them is pulled back first. Returns x and the largest violation."""
    x = np.array(x0, dtype=float)
    n = len(x)

    def merit(parts):
        o, c, g = parts
        viol = max(0.0, float(np.max(np.abs(c))) - 1.0 if len(c) else 0.0, float(np.max(g)) if len(g) else 0.0)
        return float(np.mean(np.abs(o))) + cvar(o, beta) + penalty * viol, viol

    def linearise(xx):
        parts = problem(xx.astype(complex))
        sizes = [len(p) for p in parts]
        J = np.empty((sum(sizes), n))
        for k in range(n):
            h = 1e-30 * max(abs(xx[k]), 1e-30)
            xc = xx.astype(complex)
            xc[k] += 1j * h
            J[:, k] = np.concatenate(problem(xc)).imag / h
        cut = np.cumsum(sizes)[:-1]
        return [p.real for p in parts], np.split(J, cut)

    parts, jacs = linearise(x)
    if not all(np.all(np.isfinite(p)) for p in parts):
        raise RuntimeError("discharge fit: the start does not solve every cycle")
    best, viol = merit(parts)
    delta = 0.1
    for _ in range(iters):
        o, c, g = parts
        scale = 1.0 / np.maximum(np.max(np.abs(np.vstack(jacs)), axis=0), 1e-300)
        Jo, Jc, Jg = (sparse.csr_matrix(j * scale) for j in jacs)
        mo, mc, mg = len(o), len(c), len(g)
        # variables: steps u (n), |o| bounds e (mo), tail excesses z (mo), tail level eta, violation s
        eye = sparse.identity(mo, format="csr")
        zero = lambda r, k: sparse.csr_matrix((r, k))
        ones = lambda r: sparse.csr_matrix(np.ones((r, 1)))
        blocks = [[Jo, -eye, zero(mo, mo), zero(mo, 2)], [-Jo, -eye, zero(mo, mo), zero(mo, 2)],
                  [zero(mo, n), eye, -eye, -ones(mo), zero(mo, 1)]]
        rhs = [-o, o, np.zeros(mo)]
        if mc:
            blocks += [[Jc, zero(mc, 2 * mo + 1), -ones(mc)], [-Jc, zero(mc, 2 * mo + 1), -ones(mc)]]
            rhs += [1.0 - c, 1.0 + c]
        if mg:
            blocks.append([Jg, zero(mg, 2 * mo + 1), -ones(mg)])
            rhs.append(-g)
        A = sparse.vstack([sparse.hstack(b) for b in blocks], format="csr")
        cost = np.concatenate([np.zeros(n), np.full(mo, 1.0 / mo), np.full(mo, 1.0 / ((1.0 - beta) * mo)),
                               [1.0, penalty]])
        bounds = [(-delta, delta)] * n + [(0, None)] * (2 * mo) + [(None, None), (0, None)]
        res = linprog(cost, A_ub=A, b_ub=np.concatenate(rhs), bounds=bounds, method="highs")
        if res.status != 0:
            delta *= 0.25
            if delta < 1e-12:
                break
            continue
        u = res.x[:n]
        pred = best - res.fun
        if pred <= 1e-9 * max(abs(best), 1e-300):
            break
        cand = x + u * scale
        with np.errstate(invalid="ignore"):
            cparts = problem(cand)
        new, _ = merit(cparts)
        rho = (best - new) / pred if np.isfinite(new) else -1.0
        if rho > 0:
            x, best = cand, new
            parts, jacs = linearise(x)
            if rho > 0.75 and np.max(np.abs(u)) > 0.5 * delta:
                delta *= 2.0
            elif rho < 0.25:
                delta *= 0.5
        else:
            delta *= 0.25
        if delta < 1e-12:
            break
    return x, merit(parts)[1]


def isobar_slopes(tsat, d, h):
    """Slope dh/dd of each state along its isobar (states grouped by saturation temperature)."""
    out = np.empty_like(h)
    for t in np.unique(tsat):
        m = np.nonzero(tsat == t)[0]
        o = m[np.argsort(d[m])]
        out[o] = np.gradient(h[o], d[o]) if len(o) > 1 else np.nan
    return out


class DischargeFit:
    """vh, sh, ic and sc (x = vh + sh + ic + sc) against the discharge state of every cycle of the
    usable range, through the program's own formulas; dp, vv, sv and lh are taken as written."""

    def __init__(self, ref, rec, lo, hi, caps):
        self.caps = caps
        sat, sup, comp = ref.in_range(lo, hi)
        cyc = {k: v[(ref.cyc["Te"] >= lo) & (ref.cyc["Tc"] <= hi)] for k, v in ref.cyc.items()}
        # discharge rows: the sub-cooling changes only the liquid, so one row per (Te, Tc, SH)
        m = cyc["SC"] == np.min(cyc["SC"])
        self.te, self.tc, self.sh = cyc["Te"][m], cyc["Tc"][m], cyc["SH"][m]
        self.td = cyc["T_discharge"][m]
        self.w_cyc = cyc["w_isentropic"][m]
        self.pe, self.pc = rec.dew_pressure(self.te), rec.dew_pressure(self.tc)
        self.v = rec.superheated_volume_at(self.te, self.te + self.sh)
        h_sat_c = np.interp(self.tc, sat["T"], sat["h_vap"])
        self.cp_dis = (cyc["h_discharge"][m] - h_sat_c) / (self.td - self.tc)
        # mass flow rows: every cycle
        self.m_te, self.m_sh = cyc["Te"], cyc["SH"]
        self.m_hl = rec.liquid_enthalpy(cyc["Tc"] - cyc["SC"])
        self.m_effect = cyc["h_suction"] - cyc["h_liquid"]
        # suction region
        top = hi - NARROWEST_LIFT
        ms = sat["T"] <= top + 1e-9
        mq = (sup["Tsat"] <= top + 1e-9) & (sup["d"] <= SUCTION_SUPERHEAT)
        self.s_t = np.concatenate([sat["T"][ms], sup["Tsat"][mq]])
        self.s_d = np.concatenate([np.zeros(np.count_nonzero(ms)), sup["d"][mq]])
        self.s_h = np.concatenate([sat["h_vap"][ms], sup["h"][mq]])
        # condensing-only states: the rest of the superheat table, the condensing isobars and
        # saturated vapour above the suction region, each over its isobar's local slope
        dis = {k: v[(ref.dis["Tsat"] >= lo) & (ref.dis["Tsat"] <= hi)] for k, v in ref.dis.items()}
        it = np.concatenate([sup["Tsat"], dis["Tsat"]])
        idd = np.concatenate([sup["d"], dis["d"]])
        ih = np.concatenate([sup["h"], dis["h"]])
        key = np.round(it * 1000) * 1e6 + np.round(idd * 1000)
        _, first = np.unique(key, return_index=True)
        it, idd, ih = it[first], idd[first], ih[first]
        cp = isobar_slopes(it, idd, ih)
        keep = ~((it <= top + 1e-9) & (idd <= SUCTION_SUPERHEAT))
        t0 = np.unique(it[idd == 0])
        cp0 = np.array([cp[(it == t) & (idd == 0)][0] for t in t0])
        mt = ~ms
        self.c_t = np.concatenate([it[keep], sat["T"][mt]])
        self.c_d = np.concatenate([idd[keep], np.zeros(np.count_nonzero(mt))])
        self.c_h = np.concatenate([ih[keep], sat["h_vap"][mt]])
        self.c_cp = np.concatenate([cp[keep], np.interp(sat["T"][mt], t0, cp0)])
        # compression table
        self.k_te, self.k_tc, self.k_d, self.k_w = comp["Te"], comp["Tc"], comp["d"], comp["w_isentropic"]
        self.k_pe, self.k_pc = rec.dew_pressure(self.k_te), rec.dew_pressure(self.k_tc)
        self.k_v = rec.superheated_volume_at(self.k_te, self.k_te + self.k_d)
        self.rise = RiseConstraints(rec, sat, sup, lo, hi)

    @staticmethod
    def record(x):
        return Record({"vh": x[:5], "sh": x[5:11], "ic": x[11:19], "sc": x[19:23]}, 0, 0, 0)

    def work(self, r, te, tc, d, pe, pc, v):
        return Record.isentropic_work(r.isentropic_exponent(te, d, tc - te), pe, v, pc)

    def discharge_enthalpy(self, r):
        return (r.superheated_enthalpy(self.te, self.te + self.sh)
                + self.work(r, self.te, self.tc, self.sh, self.pe, self.pc, self.v) / EFFICIENCY)

    def discharge_temperature(self, x):
        """The root TemperatureFromEnthalpy finds: the enthalpy is quadratic in the superheat at a
        given saturation temperature, so the nearest root is closed-form."""
        r = self.record(x)
        vh, sh = x[:5], x[5:11]
        tc = self.tc
        big_v = cubic(vh, tc)
        a = big_v * (sh[0] + tc * (sh[2] + sh[4] * tc))
        b = big_v * (sh[1] + tc * (sh[3] + sh[5] * tc))
        q = self.discharge_enthalpy(r) - big_v - vh[4]
        return tc + 2.0 * q / (a + np.sqrt(a * a + 4.0 * b * q))

    def bounded(self, x):
        """The capped residuals, each over its cap."""
        cap_t, cap_h, cap_m, cap_w, cap_c = self.caps
        r = self.record(x)
        effect = r.superheated_enthalpy(self.m_te, self.m_te + self.m_sh) - self.m_hl
        return np.concatenate([
            (r.superheated_enthalpy(self.s_t, self.s_t + self.s_d) - self.s_h) / cap_h,
            (self.m_effect / effect - 1.0) / cap_m,
            (self.work(r, self.k_te, self.k_tc, self.k_d, self.k_pe, self.k_pc, self.k_v) / self.k_w - 1.0) / cap_w,
            (self.work(r, self.te, self.tc, self.sh, self.pe, self.pc, self.v) / self.w_cyc - 1.0) / cap_w,
            (r.superheated_enthalpy(self.c_t, self.c_t + self.c_d) - self.c_h) / self.c_cp / cap_c])

    def proxy(self, x):
        """Discharge temperature error as enthalpy over the mean specific heat: defined (and
        smooth) also where a start does not yet reach every discharge enthalpy."""
        r = self.record(x)
        return (self.discharge_enthalpy(r) - r.superheated_enthalpy(self.tc, self.td)) / self.cp_dis

    def fit(self, starts):
        """Phase one: every residual over its cap, smallest largest, with the rise constraints,
        from each start; phase two from the best: mean and tail of the discharge temperature
        errors, every cap a constraint."""
        cap_t = self.caps[0]
        best = None
        phase_one = lambda x: np.concatenate([self.proxy(x) / cap_t, self.bounded(x)])
        for x0 in starts:
            # the enthalpy first, the work held: a start far from the rise constraints would
            # otherwise drag the exponent fit along
            x, _ = minimax(phase_one, x0, free=np.arange(11), onesided=lambda x: 1000.0 * self.rise(x))
            x, _ = minimax(phase_one, x, onesided=lambda x: 1000.0 * self.rise(x))
            e = max(np.max(np.abs(self.proxy(x))) / cap_t, np.max(np.abs(self.bounded(x))))
            # (the rise terms weigh 1000 times a residual: caps far out of reach show here too)
            if np.max(self.rise(x)) > 0.001 or not np.all(np.isfinite(self.discharge_temperature(x))):
                e = np.inf
            if best is None or e < best[1]:
                best = (x, e)
            if best[1] <= 1.0:
                break   # the caps hold: phase two starts here
        if not np.isfinite(best[1]):
            raise RuntimeError("discharge fit: no start keeps the vapour enthalpy rising within the caps")
        if best[1] > 1.0:
            print("  warning: phase one reaches %.3g of the caps" % best[1], file=sys.stderr)

        def problem(x):
            err = self.discharge_temperature(x) - self.td
            return err, np.concatenate([err / cap_t, self.bounded(x)]), self.rise(x)

        x, viol = constrained_fit(problem, best[0])
        if viol > 1e-4:
            print("  warning: a bound of the discharge fit is missed by %.3g of it" % viol, file=sys.stderr)
        return x


class RiseConstraints:
    """The vapour enthalpy keeps rising at every saturation temperature of the range up to the
    superheat the harshest cycle needs (discharge_reach), so that every discharge temperature is
    solved: its slope is positive at saturation, between CP_FLOOR and CP_CEILING times the
    reference specific heat at 60 K superheat from 60 K on, and the enthalpy reaches the
    discharge enthalpy there. The slope is linear in the superheat, so the ends decide.
    And at the narrowest lifts (SMALL_LIFTS, suction superheat 0, where the discharge state of a
    dry refrigerant lies barely above saturation) the discharge enthalpy stays above the saturated
    vapour at the condensing temperature. Values <= 0 hold (with margins)."""

    def __init__(self, rec, sat, sup, lo, hi):
        reach = discharge_reach(rec, sat, sup, lo, hi)
        self.tn = np.array([r[0] for r in reach])
        self.dn = np.array([r[1] for r in reach])
        self.cpn = np.array([r[2] for r in reach])
        self.hn = np.array([r[3] for r in reach])
        self.d_max = float(np.max(self.dn))
        tg = condensing_grid(lo, hi, 1.0)
        dg = np.interp(tg, self.tn, self.dn)
        cpg = (table_at(sup, 60.0, tg) - table_at(sup, 50.0, tg)) / 10.0
        self.tg, self.dg, self.cpg = tg, dg, cpg
        self.t3 = np.concatenate([tg, tg, tg, tg])
        self.d3 = np.concatenate([np.zeros_like(tg), np.full_like(tg, 60.0), dg - 10.0, dg])
        self.cp3 = np.concatenate([cpg, cpg, cpg, cpg])
        self.floor3 = np.concatenate([np.full_like(tg, 0.05), np.full_like(tg, CP_FLOOR),
                                      np.full_like(tg, CP_FLOOR), np.full_like(tg, 0.05)])
        tc = np.concatenate([tg[tg >= lo + lift] for lift in SMALL_LIFTS])
        te = tc - np.concatenate([np.full(np.count_nonzero(tg >= lo + lift), lift) for lift in SMALL_LIFTS])
        self.s_tc, self.s_te = tc, te
        self.s_pe, self.s_pc = rec.dew_pressure(te), rec.dew_pressure(tc)
        self.s_v = rec.superheated_volume_at(te, te)
        # the slope at saturation, times the lift: the discharge superheat counts per kelvin of lift
        self.s_scale = (tc - te) * (table_at(sup, 2.0, tc) - table_at(sup, 0.0, tc)) / 2.0

    @staticmethod
    def slope(x, tsat, d):
        sh = x[5:11]
        return cubic(x[:5], tsat) * (sh[0] + 2 * sh[1] * d + tsat * (sh[2] + 2 * sh[3] * d + sh[4] * tsat
                                                                     + 2 * sh[5] * d * tsat))

    def __call__(self, x):
        r = DischargeFit.record(x)
        h = r.superheated_enthalpy(self.tn, self.tn + self.dn)
        w = Record.isentropic_work(r.isentropic_exponent(self.s_te, 0.0, self.s_tc - self.s_te), self.s_pe,
                                   self.s_v, self.s_pc)
        above = (r.superheated_enthalpy(self.s_te, self.s_te) + w / EFFICIENCY
                 - r.superheated_enthalpy(self.s_tc, self.s_tc))
        # (the reach is counted in 100 K worth of the specific heat)
        return np.concatenate([self.floor3 + 0.02 - self.slope(x, self.t3, self.d3) / self.cp3,
                               self.slope(x, self.tg, self.dg) / self.cpg - (CP_CEILING - 0.02),
                               (self.hn - h) / (100.0 * self.cpn) + 0.02,
                               SMALL_LIFT_SUPERHEAT - above / self.s_scale])


def enthalpy_starts(sat, sup):
    """Least-squares starts of vh and sh with the offset vh4 at several shares of the saturated
    vapour enthalpy at 0 degC."""
    ts, hs = sat["T"], sat["h_vap"]
    tq, dq, hq = sup["Tsat"], sup["d"], sup["h"]
    starts = []
    for frac in (0.0, 0.2, 0.4, 0.6):
        off = frac * float(np.interp(0.0, ts, hs))
        vh = list(lstsq(np.column_stack([ts ** k for k in range(4)]), hs - off)) + [off]
        s_target = (hq - off) / cubic(vh, tq) - 1.0
        A = np.column_stack([dq, dq ** 2, dq * tq, dq ** 2 * tq, dq * tq ** 2, dq ** 2 * tq ** 2])
        starts.append(vh + list(lstsq(A, s_target)))
    return starts


def fit_discharge(ref, c, lo, hi):
    """vh, sh, ic and sc of the lists c (dp, vv, sv and lh fitted), jointly against the discharge
    state of every usable cycle."""
    sat, sup, comp = ref.in_range(lo, hi)
    tcrit = ref.info["Tcrit_C"]
    rec = Record(c, lo, tmax_for(hi, tcrit), tcrit)
    ic, sc = fit_compression(rec, comp, ref.cyc)
    rec = Record(dict(c, ic=ic, sc=sc), lo, tmax_for(hi, tcrit), tcrit)
    problem = DischargeFit(ref, rec, lo, hi, CAPS[ref.name])
    x = problem.fit([np.array(s + ic + sc) for s in enthalpy_starts(sat, sup)])
    print("  %s: vapour enthalpy rising up to %.0f K superheat" % (ref.name, problem.rise.d_max), file=sys.stderr)
    return list(x[:5]), list(x[5:11]), list(x[11:19]), list(x[19:23])


# Discharge states (condensing isobars and the cycles' discharge states, far beyond the superheat
# table) count this many times less than saturated and superheated vapour in the volume fit; more
# where the table states would otherwise leave the bound.
DISCHARGE_VOLUME_FACTOR = 2.0
# Where that leaves the discharge volume far off, the table gives a little for it: (factor, bound
# of the saturated and superheated vapour, whether the table states outside the suction region
# join the discharge states). R744's table alone sits at 1.5 %, and with it the discharge states
# were 55 % off; with the condensing-side table states weighed as the discharge states both reach
# 3.2 %, while the suction states (their volume sets the compression work) stay within 1.5 %.
# R32 and R410A reach 1.7 % on the table at the common factor, and their discharge volume 2.8
# and 3.5 % instead of 9 and 8 % (tools/README.md shows the sweep).
VOLUME_FIT = {"R744": (2.2, 0.035, True), "R32": (DISCHARGE_VOLUME_FACTOR, 0.02, False),
              "R410A": (DISCHARGE_VOLUME_FACTOR, 0.02, False)}


def volume_bound(name):
    return VOLUME_FIT.get(name, (DISCHARGE_VOLUME_FACTOR, BOUND["v"], False))[1]


def fit_vapour_volume(sat, sup, dis=None, factor=DISCHARGE_VOLUME_FACTOR, table_bound=BOUND["v"],
                      suction_top=None):
    """vv and sv jointly (vv2 stays 1: exp(vv0) already carries the scale). With dis (Tsat, d, v of
    discharge states) these join at factor times the tolerance, or at the smallest larger factor
    that keeps saturated and superheated vapour within table_bound. With suction_top the table
    states beyond the suction region (saturation above suction_top, or superheat beyond
    MAX_SUCTION_SUPERHEAT) join the discharge states, the suction region keeps its bound."""
    ts, vs = sat["T"], sat["v_vap"]
    tq, dq, vq = sup["Tsat"], sup["d"], sup["v"]
    a, b = lstsq(np.column_stack([np.ones_like(ts), 1.0 / (ts + 273.15)]), np.log(vs))
    vv = [a, b, 1.0, 0.0, 0.0, 0.0]
    t_tab = np.concatenate([ts, tq])
    d_tab = np.concatenate([np.zeros_like(ts), dq])
    v_tab = np.concatenate([vs, vq])

    def model(x, tsat, d):
        rec = Record({"vv": x[:6], "sv": x[6:]}, 0, 0, 0)
        return rec.superheated_volume_at(tsat, tsat + d)

    x0 = np.array(vv + [0.0] * 6)
    # start sv from least squares on the superheat ratio
    base = Record({"vv": vv}, 0, 0, 0).vapour_volume(tq)
    A = np.column_stack([dq, dq ** 2, dq * tq, dq ** 2 * tq, dq * tq ** 2, dq ** 2 * tq ** 2])
    x0[6:] = lstsq(A, vq / base - 1.0)
    fun = lambda x: (model(x, t_tab, d_tab) - v_tab) / v_tab / BOUND["v"]
    free = [0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11]
    x, _ = minimax(fun, x0, free=free)
    if dis is None:
        return list(x[:6]), list(x[6:])
    t_all = np.concatenate([t_tab, dis[0]])
    d_all = np.concatenate([d_tab, dis[1]])
    v_all = np.concatenate([v_tab, dis[2]])
    n = len(t_tab)
    limit = 0.97 * table_bound
    loose = np.zeros(n, dtype=bool)
    if suction_top is not None:
        loose = (t_tab > suction_top + 1e-9) | (d_tab > MAX_SUCTION_SUPERHEAT)

    def fit_at(factor):
        tol = np.concatenate([np.where(loose, factor, 1.0) * BOUND["v"], np.full(len(dis[0]), factor * BOUND["v"])])
        y, _ = minimax(lambda x: (model(x, t_all, d_all) - v_all) / v_all / tol, x, free=free)
        e = np.abs(model(y, t_tab, d_tab) / v_tab - 1.0)
        if suction_top is None:
            return y, np.max(e)
        # the suction region within the common bound, the whole table within its own
        return y, max(np.max(e), np.max(e[~loose]) * table_bound / BOUND["v"])

    y, e = fit_at(factor)
    if e <= limit:
        return list(y[:6]), list(y[6:])
    chosen = x   # the table alone when even a faint weight on the discharge states costs the bound
    lo_f, hi_f = math.log10(factor), 3.0
    for _ in range(8):
        f = 0.5 * (lo_f + hi_f)
        y, e = fit_at(10 ** f)
        if e <= limit:
            chosen, hi_f = y, f
        else:
            lo_f = f
    return list(chosen[:6]), list(chosen[6:])


def discharge_volumes(ref, lo, hi):
    """Tsat, d and v of the discharge states: the condensing isobars and every cycle's discharge."""
    ds, cy = ref.dis, ref.cyc
    t = np.concatenate([ds["Tsat"], cy["Tc"]])
    d = np.concatenate([ds["d"], cy["T_discharge"] - cy["Tc"]])
    v = np.concatenate([ds["v"], cy["v_discharge"]])
    m = (t >= lo) & (t <= hi) & (d > 0)
    return t[m], d[m], v[m]


def fit_compression(rec, comp, cyc=None):
    """ic and sc so that CompressionWork reproduces the isentropic work of the compression table
    and of the cycles (whose lifts reach the whole range); the start of the discharge fit."""
    te, tc, d, w = comp["Te"], comp["Tc"], comp["d"], comp["w_isentropic"]
    if cyc is not None:
        m = ((cyc["SC"] == np.min(cyc["SC"])) & (cyc["Te"] >= rec.low_temperature())
             & (cyc["Tc"] <= rec.high_temperature() + 1e-9))
        te, tc, d, w = (np.concatenate([a, cyc[k][m]]) for a, k in
                        ((te, "Te"), (tc, "Tc"), (d, "SH"), (w, "w_isentropic")))
    lift = tc - te
    pe = rec.dew_pressure(te)
    pc = rec.dew_pressure(tc)
    v = rec.superheated_volume_at(te, te + d)
    # the exponent each row needs, then least squares on the two factors
    kneed = np.array([brentq(lambda k: Record.isentropic_work(k, pe[i], v[i], pc[i]) - w[i], 0.5, 3.0)
                      for i in range(len(w))])
    m0 = d == 0
    A = np.column_stack([np.ones_like(te), te, te ** 2, te * lift, te ** 2 * lift, te * lift ** 2,
                         te ** 2 * lift ** 2, lift])
    ic = lstsq(A[m0], kneed[m0])
    k0 = A @ ic
    B = np.column_stack([d, d ** 2, d * te, d ** 2 * te])
    sc = lstsq(B, kneed / k0 - 1.0)

    def fun(x):
        r = Record({"ic": x[:8], "sc": x[8:]}, 0, 0, 0)
        k = r.isentropic_exponent(te, d, lift)
        return (Record.isentropic_work(k, pe, v, pc) - w) / w / BOUND["w"]

    x, _ = minimax(fun, np.concatenate([ic, sc]))
    return list(x[:8]), list(x[8:])


# Vapour viscosity. The program evaluates it at the suction state (Te + SH on the evaporating isobar)
# and at the discharge state (its own discharge temperature on the condensing isobar), from 90 up
# to several hundred degC, far beyond the saturated vapour. Viscosity rises there by a few
# hundredths of a uPa s per K, while along saturation it climbs steeply towards the critical
# point: a cubic fitted to saturation alone runs away at the discharge states. So uv is fitted
# to the states the program evaluates, with its slope held at or above this from the lower end
# of the range to VISCOSITY_REACH above the hottest discharge state (no runaway nor fall beyond).
VISCOSITY_SLOPE = 0.01     # uPa s per K
VISCOSITY_REACH = 60.0     # K
# Saturated vapour above the suction states (the condensing side, where the program never asks
# for a viscosity) counts at this multiple of the tolerance: near the critical point it is far
# more viscous than the discharge gas at the same temperature, and no function of temperature
# alone meets both.
SATURATED_VISCOSITY_FACTOR = 2.0


def viscosity_states(rec, ref, lo, hi):
    """Temperature, reference viscosity (Pa s) and relative tolerance of every state the
    vapour-viscosity fit weighs: each cycle's discharge state at the program's own discharge
    temperature, the suction states (saturated vapour at every evaporating temperature, and the
    superheated ones the reference has on evaporating isobars), then the rest of the saturated
    vapour. Also the hottest discharge temperature."""
    cyc = {k: v[(ref.cyc["Te"] >= lo) & (ref.cyc["Tc"] <= hi + 1e-9)] for k, v in ref.cyc.items()}
    m = cyc["SC"] == np.min(cyc["SC"])
    cyc = {k: v[m] for k, v in cyc.items()}
    td = cycle_states(rec, cyc)[0]
    sat, _, _ = ref.in_range(lo - 1e-9, hi + 1e-9)
    e_hi = float(np.max(cyc["Te"]))
    t_suc, mu_suc = suction_viscosities(ref, lo, e_hi)
    ms = sat["T"] > e_hi + 1e-9
    t = np.concatenate([td, t_suc, sat["T"][ms]])
    mu = np.concatenate([cyc["mu_discharge"], mu_suc, sat["mu_vap"][ms]])
    tol = np.concatenate([np.full(len(td) + len(t_suc), BOUND["mu"]),
                          np.full(np.count_nonzero(ms), SATURATED_VISCOSITY_FACTOR * BOUND["mu"])])
    return t, mu, tol, max(float(np.max(td)), float(np.max(cyc["T_discharge"])))


def suction_viscosities(ref, lo, e_hi):
    """Suction states with a reference viscosity: saturated vapour at every evaporating
    temperature lo..e_hi, and the superheated vapour (up to the largest suction superheat of the
    cycles) on those isobars that the discharge table holds."""
    s = ref.sat
    ms = (s["T"] >= lo - 1e-9) & (s["T"] <= e_hi + 1e-9)
    d = ref.dis
    md = (d["Tsat"] >= lo - 1e-9) & (d["Tsat"] <= e_hi + 1e-9) & (d["d"] > 0) & (d["d"] <= np.max(ref.cyc["SH"]))
    return (np.concatenate([s["T"][ms], d["Tsat"][md] + d["d"][md]]),
            np.concatenate([s["mu_vap"][ms], d["mu"][md]]))


def fit_vapour_viscosity(rec, ref, lo, hi):
    """uv (uPa s) for the smallest largest relative error over viscosity_states, its slope at least
    VISCOSITY_SLOPE up to VISCOSITY_REACH above the hottest discharge state: a linear programme
    (cubic in T/100, so that the columns are of one size)."""
    t, mu, tol, t_top = viscosity_states(rec, ref, lo, hi)
    y = mu * 1e6
    x = t / 100.0
    A = np.column_stack([x ** k for k in range(4)]) / y[:, None] / tol[:, None]
    one = 1.0 / tol
    tg = np.arange(lo, t_top + VISCOSITY_REACH + 0.5, 0.5) / 100.0
    # d/dT of sum a_k (T/100)^k = sum k a_k x^(k-1) / 100; a margin for the grid and the rounding
    S = np.column_stack([np.zeros_like(tg), np.ones_like(tg), 2 * tg, 3 * tg ** 2]) / 100.0
    n = len(y)
    A_ub = np.vstack([np.hstack([A, -np.ones((n, 1))]), np.hstack([-A, -np.ones((n, 1))]),
                      np.hstack([-S, np.zeros((len(tg), 1))])])
    b_ub = np.concatenate([one, -one, np.full(len(tg), -1.02 * VISCOSITY_SLOPE)])
    res = linprog(np.array([0, 0, 0, 0, 1.0]), A_ub=A_ub, b_ub=b_ub, bounds=[(None, None)] * 5, method="highs")
    if res.status != 0:
        raise RuntimeError("vapour viscosity fit: " + res.message)
    return [res.x[k] / 100.0 ** k for k in range(4)]


def fit_refrigerant(ref):
    lo, hi = RANGE[ref.name]
    sat, sup, comp = ref.in_range(lo, hi)
    tol_h = BOUND_H.get(ref.name, BOUND["h"])
    c = {name: [0.0] * n for name, n in LISTS}
    c["dp"] = fit_antoine(sat["T"], sat["P_dew"])
    c["bp"] = fit_antoine(sat["T"], sat["P_bubble"])
    c["lh"] = fit_cubic_absolute(sat["T"], sat["h_liq"], tol_h)
    factor, table_bound, hold_suction = VOLUME_FIT.get(ref.name, (DISCHARGE_VOLUME_FACTOR, BOUND["v"], False))
    c["vv"], c["sv"] = fit_vapour_volume(sat, sup, discharge_volumes(ref, lo, hi), factor, table_bound,
                                         hi - NARROWEST_LIFT if hold_suction else None)
    c["lv"] = fit_cubic_relative(sat["T"], sat["v_liq"])
    c["ul"] = fit_cubic_relative(sat["T"], sat["mu_liq"], 1e-6)
    c["vh"], c["sh"], c["ic"], c["sc"] = fit_discharge(ref, c, lo, hi)
    # after the discharge state: the viscosity is fitted where the program's cycle puts it
    c["uv"] = fit_vapour_viscosity(Record(c, lo, tmax_for(hi, ref.info["Tcrit_C"]), ref.info["Tcrit_C"]), ref, lo, hi)
    return c


def refit_discharge(ref, sec):
    """vh, sh, ic and sc of a written section refitted, and uv at the discharge states they give;
    every other list kept as written."""
    lo, hi = RANGE[ref.name]
    c = {k: [float(v) for v in sec[k.lower()].split(",")] for k, _ in LISTS}
    c["vh"], c["sh"], c["ic"], c["sc"] = fit_discharge(ref, c, lo, hi)
    c["uv"] = fit_vapour_viscosity(Record(c, lo, tmax_for(hi, ref.info["Tcrit_C"]), ref.info["Tcrit_C"]), ref, lo, hi)
    return c


def tmax_for(high, tcrit):
    """TMax such that HighTemperature = 0.8*TCrit + 0.2*TMax is the upper end of the usable range
    (rounded up to two decimals, so the end lies at most 0.002 K above it)."""
    tmax = math.ceil((high - 0.8 * tcrit) / 0.2 * 100.0) / 100.0
    while 0.8 * tcrit + 0.2 * float(fmt(tmax)) < high:   # as the program will compute it
        tmax += 0.01
    return float(fmt(tmax))


# ---------------------------------------------------------------- writing

def fmt(x):
    s = "%.12g" % x
    return "0" if s == "-0" else s


def fmt_list(xs):
    return ",".join(fmt(x) for x in xs)


def references(info):
    def cite(key):
        parts = key.split("-")
        author = AUTHOR.get(parts[0], parts[0])
        journal = JOURNAL.get(parts[1], parts[1]) if len(parts) > 1 else ""
        year = parts[2][:4] if len(parts) > 2 else ""
        return "%s, %s %s" % (author, journal, year)
    return "EOS: %s; viscosity: %s" % (cite(info["eos_reference"]), cite(info["viscosity_reference"]))


def hill_formula(formula):
    import re
    counts = {}
    for el, n in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        counts[el] = counts.get(el, 0) + (int(n) if n else 1)
    order = []
    if "C" in counts:
        order = ["C"] + (["H"] if "H" in counts else [])
    order += sorted(e for e in counts if e not in order)
    return "".join(e + (str(counts[e]) if counts[e] > 1 else "") for e in order)


def section_lines(name, keys):
    lines = ["[%s]" % name]
    for k in SCALAR_KEYS:
        lines.append("%s=%s" % (k, keys[k]))
    for k, _ in LISTS:
        lines.append("%s=%s" % (k, keys[k]))
    return lines


def record_keys(ref, number, c):
    info = ref.info
    lo, hi = RANGE[ref.name]
    name = ref.name
    if name in BLEND:
        chem, formula = BLEND[name]
        comps = len(info.get("composition_mass_fractions") or {}) or len(chem.split(" ")[0].split("/"))
    else:
        chem = info["chemical_name"]
        formula = FORMULA_OVERRIDE.get(name, hill_formula(info["formula"]))
        comps = 1
    tboil = info.get("normal_boiling_point_dew_C")
    if tboil is None:
        tboil = TBOIL_OVERRIDE[name]
    keys = {
        "InternalNumber": str(number), "RNumber": name, "Formula": formula, "ChemicalName": chem,
        "CASNumber": info.get("CAS") or "", "RefTer": references(info), "Components": str(comps),
        "RefState": "IIR", "SourceFile": name + ".csv", "FluidType": FLUID_TYPE[name],
        "TCrit": fmt(info["Tcrit_C"]), "PCrit": fmt(info["Pcrit_kPa"]), "DCrit": fmt(round(info["rho_crit_kg_m3"], 4)),
        "wm": fmt(round(info["molar_mass_kg_kmol"], 4)), "TTrip": fmt(info["T_triple_C"]),
        "TBoil": fmt(round(tboil, 2)), "TMax": fmt(tmax_for(hi, info["Tcrit_C"])), "TMin": fmt(lo),
    }
    for k, n in LISTS:
        keys[k] = fmt_list(c[k])
    return keys


def r22_keys(ref):
    keys = dict(R22_BUILTIN)
    # the built-in record's literature line is the library's own text; the file repeats it
    keys["RefTer"] = R22_REFTER
    return keys


R22_REFTER = "Correlations fitted to saturation and superheat tables of R22, IIR reference state"


# ---------------------------------------------------------------- reading back

def parse_rdf(path):
    sections = {}
    order = []
    cur = None
    with open(path, "rb") as f:
        for raw in f.read().decode("latin-1").splitlines():
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                cur = line[1:-1].strip()
                order.append(cur)
                sections[cur] = {}
            elif cur is not None and "=" in line:
                k, v = line.split("=", 1)
                sections[cur].setdefault(k.strip().lower(), v.strip())
    return order, sections


def record_from_section(sec):
    c = {}
    for k, n in LISTS:
        vals = [float(x) for x in sec[k.lower()].replace(" ", ",").split(",") if x != ""]
        c[k] = vals[:n]
    return Record(c, float(sec["tmin"]), float(sec["tmax"]), float(sec["tcrit"]))


# ---------------------------------------------------------------- validation

def validate(rec, ref):
    """Largest deviations over the usable range of the record (LowTemperature..HighTemperature),
    and the cycle figures over every cycle of <R>_cycles.csv."""
    lo, hi = rec.low_temperature(), rec.high_temperature()
    sat, sup, comp = ref.in_range(lo - 1e-9, hi + 1e-9)
    t = sat["T"]
    out = {}
    pd = rec.dew_pressure(t)
    out["P_dew %"] = 100 * np.max(np.abs(pd / sat["P_dew"] - 1))
    # bubble: the temperature the library returns at the bubble pressure, expressed as pressure error
    pb = rec.bubble_pressure(t)
    out["P_bub %"] = 100 * np.max(np.abs(pb / sat["P_bubble"] - 1))
    out["h_liq kJ/kg"] = np.max(np.abs(rec.liquid_enthalpy(t) - sat["h_liq"])) / 1000
    # suction region: the saturation temperatures at which a usable cycle evaporates
    cyc = ref.cyc
    e_lo, e_hi = np.min(cyc["Te"]), np.max(cyc["Te"])
    ev = np.abs(rec.superheated_enthalpy(t, t) - sat["h_vap"]) / 1000
    ts, d = sup["Tsat"], sup["d"]
    eh = np.abs(rec.superheated_enthalpy(ts, ts + d) - sup["h"]) / 1000
    suction = (ts >= e_lo) & (ts <= e_hi) & (d <= SUCTION_SUPERHEAT)
    out["h_suc kJ/kg"] = max(np.max(ev[(t >= e_lo) & (t <= e_hi)]), np.max(eh[suction]))
    out["h_vap kJ/kg"] = np.max(ev)
    out["h_sup kJ/kg"] = np.max(eh[~suction])
    out["v_liq %"] = 100 * np.max(np.abs(rec.liquid_volume(t) / sat["v_liq"] - 1))
    out["v_vap %"] = 100 * np.max(np.abs(rec.superheated_volume(rec.dew_pressure(t), t) / sat["v_vap"] - 1))
    out["v_sup %"] = 100 * np.max(np.abs(rec.superheated_volume(rec.dew_pressure(ts), ts + d) / sup["v"] - 1))
    out["mu_liq %"] = 100 * np.max(np.abs(rec.liquid_viscosity(t) / sat["mu_liq"] - 1))
    out["mu_vap %"] = 100 * np.max(np.abs(rec.vapour_viscosity(t) / sat["mu_vap"] - 1))
    # where the program evaluates it: the suction states (saturated and superheated) here, the
    # discharge states with the cycle figures
    ts_mu, mu_suc = suction_viscosities(ref, lo, e_hi)
    out["mu_suc %"] = 100 * np.max(np.abs(rec.vapour_viscosity(ts_mu) / mu_suc - 1))
    te, tc, dd = comp["Te"], comp["Tc"], comp["d"]
    w = rec.compression_work(te, tc, te + dd)
    out["w %"] = 100 * np.max(np.abs(w / comp["w_isentropic"] - 1))
    out.update(cycle_figures(rec, cyc))
    out["Td lift K"] = solvable_lift(rec)
    # superheat up to which the vapour enthalpy keeps rising at every saturation temperature
    # (beyond it the discharge temperature cannot be solved from an enthalpy)
    tg = np.linspace(lo, hi, 41)[:, None]
    dg = np.arange(0.0, 1000.5, 1.0)[None, :]
    rising = np.diff(rec.superheated_enthalpy(tg, tg + dg), axis=1) > 0
    first_fall = np.where(rising.all(axis=1), 1000.0, np.argmin(rising, axis=1).astype(float))
    out["h rises K"] = float(np.min(first_fall))
    return out


def cycle_states(rec, cyc):
    """The program's cycle (CalcCycle) at every row of a cycle table: suction enthalpy, discharge
    temperature through the root finder's mirror, discharge volume and refrigerating effect."""
    te, tc, sh, sc = cyc["Te"], cyc["Tc"], cyc["SH"], cyc["SC"]
    h_suc = rec.superheated_enthalpy(te, te + sh)
    w = rec.compression_work(te, tc, te + sh)
    h_dis = h_suc + w / EFFICIENCY
    pc = rec.dew_pressure(tc)
    td = np.array([rec.temperature_from_enthalpy(pc[i], h_dis[i]) for i in range(len(te))])
    v_dis = rec.superheated_volume(pc, td)
    effect = h_suc - rec.liquid_enthalpy(tc - sc)
    return td, v_dis, w, effect


def cycle_figures(rec, cyc):
    """Discharge temperature (worst, 95th percentile, median), isentropic work, discharge volume
    and mass flow of a given duty over every cycle of the table."""
    td, v_dis, w, effect = cycle_states(rec, cyc)
    e = np.abs(td - cyc["T_discharge"])
    ev = 100 * np.abs(v_dis / cyc["v_discharge"] - 1)
    em = 100 * np.abs(rec.vapour_viscosity(td) / cyc["mu_discharge"] - 1)
    return {"w_cyc %": 100 * np.max(np.abs(w / cyc["w_isentropic"] - 1)),
            "Td max K": np.max(e), "Td 95% K": np.percentile(e, 95), "Td med K": np.median(e),
            "v_dis %": np.max(ev), "v_dis95 %": np.percentile(ev, 95),
            "mu_dis %": np.max(em), "mu_dis95 %": np.percentile(em, 95), "mu_dis50 %": np.median(em),
            "m_flow %": 100 * np.max(np.abs((cyc["h_suction"] - cyc["h_liquid"]) / effect - 1))}


def solvable_lift(rec):
    """Largest lift for which every cycle of the range with that lift or less gets its discharge
    temperature from the root finder: evaporating and condensing in 2.5 K steps from the lower
    end and at the upper end, suction superheat 0 and 30 K, efficiency 0.72. The full range
    (HighTemperature - LowTemperature) when every cycle solves."""
    lo, hi = rec.low_temperature(), rec.high_temperature()
    worst = hi - lo
    ok_all = True
    for tc in condensing_grid(lo, hi)[1:]:
        for te in condensing_grid(lo, tc)[:-1]:
            for sup in (0.0, MAX_SUCTION_SUPERHEAT):
                h = rec.superheated_enthalpy(te, te + sup) + rec.compression_work(te, tc, te + sup) / EFFICIENCY
                t, ok = rec.temperature_from_enthalpy(rec.dew_pressure(tc), h, with_status=True)
                if not ok or not math.isfinite(t) or t < tc - 1e-3:
                    ok_all = False
                    worst = min(worst, tc - te)
    if ok_all:
        return worst
    # the largest lift below the first failing one
    return max(0.0, worst - 2.5)


LIMITS = {"P_dew %": 0.75, "P_bub %": 0.75, "h_liq kJ/kg": 1.0, "h_suc kJ/kg": 1.0, "v_liq %": 1.5,
          "v_vap %": 1.5, "v_sup %": 1.5, "mu_liq %": 5.0, "w %": 2.0, "w_cyc %": 2.0,
          "Td 95% K": 3.0, "m_flow %": 2.0}
# The refrigerants whose discharge temperature had been furthest off: bounds of their own.
DISCHARGE_LIMITS = {"Td max K": 8.0, "Td 95% K": 4.0, "Td med K": 1.5, "h_suc kJ/kg": 2.5, "m_flow %": 1.5}
DISCHARGE_LIMITED = ("R717", "R32", "R410A", "R744")
# Vapour viscosity at the discharge states (worst, 95th percentile) and the suction states (worst),
# %: what a function of temperature alone can reach where dense discharge gas and thin gas of the
# same temperature differ most.
VISCOSITY_LIMITS = [(("R407C", "R410A", "R744"), 10.0, 8.0), (("R404A", "R507A"), 13.0, 11.0)]
# Discharge volume over every cycle, %, where the volume fit weighs the discharge states enough.
DISCHARGE_VOLUME_LIMITS = {"R744": 4.0, "R32": 4.0, "R410A": 4.0}


def limits_for(name):
    lim = dict(LIMITS)
    if name in DISCHARGE_LIMITED:
        lim.update(DISCHARGE_LIMITS)
    if name == "R744":
        lim["h_liq kJ/kg"] = 2.5
        lim["m_flow %"] = 2.5
    lim["v_vap %"] = lim["v_sup %"] = 100 * volume_bound(name)
    worst, p95 = 5.0, 4.0
    for names, w, p in VISCOSITY_LIMITS:
        if name in names:
            worst, p95 = w, p
    lim.update({"mu_dis %": worst, "mu_dis95 %": p95, "mu_suc %": worst})
    if name in DISCHARGE_VOLUME_LIMITS:
        lim["v_dis %"] = DISCHARGE_VOLUME_LIMITS[name]
    return lim


def print_table(rows):
    cols = list(next(iter(rows.values()))[1].keys())
    print("%-11s %13s " % ("refrig.", "range degC") + " ".join("%11s" % c for c in cols))
    for name, (rng, vals) in rows.items():
        lim = limits_for(name)
        cells = []
        for col in cols:
            mark = "*" if col in lim and name != "R22" and vals[col] > lim[col] else " "
            cells.append("%10.3f%s" % (vals[col], mark))
        print("%-11s %13s " % (name, "%.1f..%.1f" % rng) + " ".join(cells))
    print("(* beyond the bound; R22 is the built-in record, not fitted here)")


def print_points(rec, ref):
    """Reference points for the program's own test table, as C++ initialisers."""
    lo, hi = rec.low_temperature(), rec.high_temperature()
    sat, sup, comp = ref.in_range(lo - 1e-9, hi + 1e-9)
    temps = np.unique(np.round(np.linspace(lo, hi, 5)))
    out = ['    {"%s",' % ref.name, "     {"]
    for t in temps:
        i = int(np.argmin(np.abs(sat["T"] - t)))
        out.append("      {%g, %.10g, %.10g, %.10g, %.10g, %.10g, %.10g, %.10g, %.10g}," % (
            sat["T"][i], sat["P_dew"][i], sat["P_bubble"][i], sat["h_liq"][i], sat["h_vap"][i],
            sat["v_liq"][i], sat["v_vap"][i], sat["mu_liq"][i], sat["mu_vap"][i]))
    out.append("     },")
    out.append("     {")
    tss = np.unique(sup["Tsat"])
    for ts in (tss[0], tss[len(tss) // 2], tss[-1]):
        for d in (10.0, 30.0, 60.0):
            m = (sup["Tsat"] == ts) & (sup["d"] == d)
            if np.any(m):
                i = int(np.nonzero(m)[0][0])
                out.append("      {%g, %g, %.10g, %.10g}," % (ts, d, sup["h"][i], sup["v"][i]))
    out.append("     },")
    out.append("     {")
    tes = np.unique(comp["Te"])
    picks = [(tes[0], 30.0, 10.0), (tes[len(tes) // 2], 40.0, 0.0), (tes[len(tes) // 3], 50.0, 20.0),
             (tes[len(tes) // 2], 20.0, 5.0)]
    for te, lift, d in picks:
        m = (comp["Te"] == te) & (np.abs(comp["Tc"] - te - lift) < 1e-9) & (comp["d"] == d)
        if not np.any(m):
            m = (comp["Te"] == te) & (comp["d"] == d)
        if np.any(m):
            i = int(np.nonzero(m)[0][-1])
            td = comp["T_discharge_isentropic"][i]
            h = rec.superheated_enthalpy(te, te + d) + rec.compression_work(te, comp["Tc"][i], te + d)
            tdm = rec.temperature_from_enthalpy(rec.dew_pressure(comp["Tc"][i]), h)
            out.append("      {%g, %g, %g, %.10g, %.6g}, // model %.2f" % (
                te, comp["Tc"][i], d, comp["w_isentropic"][i], td, tdm))
    out.append("     }},")
    print("\n".join(out))


# Columns of the test's cycle table (tests/rdf/RdfCycles.csv).
CYCLE_POINT_COLUMNS = ["Refrigerant", "Te", "Tc", "SH", "h_suction", "h_liquid_sc0", "h_liquid_sc5", "T_discharge",
                       "v_discharge", "mu_discharge", "mu_suction"]


def suction_viscosity(ref, te, sh):
    """Reference viscosity of the suction state (Te + SH on the evaporating isobar) as a text: the
    saturation table at SH 0, the discharge table's isobar where it holds that state, else empty."""
    if sh == 0:
        m = ref.sat["T"] == te
    else:
        m = (ref.dis["Tsat"] == te) & (ref.dis["d"] == sh)
        if not np.any(m):
            return ""
        return "%.8g" % ref.dis["mu"][np.nonzero(m)[0][0]]
    return "%.8g" % ref.sat["mu_vap"][np.nonzero(m)[0][0]]


def cycle_points(ref):
    """A compact share of the cycles for the program's own tests: evaporating every 10 K from the
    lower end, condensing every 10 K down from the upper end (so the widest lift of every
    evaporating temperature is in), suction superheat 0, 10 and 20 K, both sub-coolings as two
    liquid enthalpies; the reference viscosity of the discharge state and, where the reference
    has it, of the suction state. Rows of texts."""
    cyc = ref.cyc
    lo, hi = np.min(cyc["Te"]), np.max(cyc["Tc"])
    rows = []
    for te in np.arange(lo, hi - 9.999, 10.0):
        for tc in np.arange(hi, te + 9.999, -10.0)[::-1]:
            for sh in (0.0, 10.0, 20.0):
                m = (cyc["Te"] == te) & (cyc["Tc"] == tc) & (cyc["SH"] == sh)
                sc0 = np.nonzero(m & (cyc["SC"] == 0))[0][0]
                sc5 = np.nonzero(m & (cyc["SC"] == 5))[0][0]
                rows.append([ref.name, "%g" % te, "%g" % tc, "%g" % sh, "%.8g" % cyc["h_suction"][sc0],
                             "%.8g" % cyc["h_liquid"][sc0], "%.8g" % cyc["h_liquid"][sc5],
                             "%.8g" % cyc["T_discharge"][sc0], "%.8g" % cyc["v_discharge"][sc0],
                             "%.8g" % cyc["mu_discharge"][sc0], suction_viscosity(ref, te, sh)])
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("refdir", help="folder of the reference tables (<R>.csv, <R>_superheat.csv, ...)")
    ap.add_argument("-o", "--output", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                            "..", "data", "ZavEro8.rdf"))
    ap.add_argument("--validate-only", action="store_true", help="only read the file and print the table")
    ap.add_argument("--keys-only", action="store_true",
                    help="rewrite the identity keys and TMin/TMax, keep the file's coefficient lists")
    ap.add_argument("--only", nargs="*", help="fit these refrigerants only, keep the others as written")
    ap.add_argument("--discharge-only", action="store_true",
                    help="refit only vh, sh, ic and sc, and uv after them (of the --only refrigerants, else of all), "
                         "keep the other lists")
    ap.add_argument("--points", action="store_true", help="also print reference points for the C++ test")
    ap.add_argument("--cycle-points", metavar="FILE",
                    help="write the test's share of the reference cycles (tests/rdf/RdfCycles.csv) and stop")
    args = ap.parse_args()

    refs = {name: Reference(args.refdir, name) for name in ORDER}
    if args.cycle_points:
        rows = [CYCLE_POINT_COLUMNS] + [r for name in ORDER if name != "R22" for r in cycle_points(refs[name])]
        with open(args.cycle_points, "wb") as f:
            f.write("".join(",".join(r) + "\n" for r in rows).encode("ascii"))
        return
    if not args.validate_only:
        blocks = []
        number = 1
        old_order, old = parse_rdf(args.output) if (args.only or args.keys_only or args.discharge_only) else ([], {})
        for name in ORDER:
            if args.discharge_only and name != "R22" and (not args.only or name in args.only):
                print("fitting the discharge state of %s ..." % name, file=sys.stderr)
                keys = record_keys(refs[name], number, refit_discharge(refs[name], old[name]))
                number += 1
            elif args.keys_only and name != "R22":
                c = {k: [float(v) for v in old[name][k.lower()].split(",")] for k, _ in LISTS}
                keys = record_keys(refs[name], number, c)
                number += 1
            elif (args.only or args.discharge_only) and name not in (args.only or []) and name in old:
                keys = {k: old[name][k.lower()] for k in SCALAR_KEYS + [k for k, _ in LISTS]}
                number += name != "R22"
            elif name == "R22":
                keys = r22_keys(refs[name])
            else:
                print("fitting %s ..." % name, file=sys.stderr)
                keys = record_keys(refs[name], number, fit_refrigerant(refs[name]))
                number += 1
            blocks.append("\n".join(section_lines(name, keys)))
        text = "\n\n".join(blocks) + "\n"
        with open(args.output, "wb") as f:
            f.write(text.encode("latin-1"))
        print("wrote %s" % os.path.normpath(args.output), file=sys.stderr)

    order, sections = parse_rdf(args.output)
    rows = {}
    for name in order:
        rec = record_from_section(sections[name])
        rows[name] = ((rec.low_temperature(), rec.high_temperature()), validate(rec, refs[name]))
        if args.points:
            print_points(rec, refs[name])
    print_table(rows)


if __name__ == "__main__":
    main()
