#!/usr/bin/python3
"""Fit the coefficient lists of ZavEro8.rdf to reference property tables.

Usage: /usr/bin/python3 tools/fit_rdf.py REFERENCE_DIR [-o data/ZavEro8.rdf] [--points]

Every list is fitted through the evaluator in rdf_model.py, i.e. through the very formulas the
program evaluates, for the smallest maximum error over the refrigerant's usable range
(sequential linear programming on the largest deviation, started from least squares).
After writing the file the tool reads it back, evaluates the written (rounded) coefficients and
prints the largest deviation of every property against the reference over the usable range.
"""

import argparse
import csv
import json
import math
import os
import sys

import numpy as np
from scipy.optimize import linprog, brentq

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rdf_model  # noqa: E402
from rdf_model import Record, LISTS, cubic, superheat_factor  # noqa: E402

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


# Suction states lie at small superheats, and their enthalpy sets the refrigerating effect and so
# the mass flow: up to LOW_SUPERHEAT the vapour enthalpy is held to the bound, beyond it (over
# TAPER kelvin) the error may grow to the high-superheat factor of the refrigerant.
LOW_SUPERHEAT = 10.0
TAPER = 10.0
# Where the real specific heat falls steeply from saturation, the quadratic form cannot follow
# both that fall and the rise up to the discharge state: low-superheat accuracy is bought with
# high-superheat accuracy, and past about these factors the discharge temperature drifts by more
# than 10 K. Refrigerants not listed meet the bound everywhere with equal weights.
HIGH_FACTOR = {"R410A": 4.0, "R32": 4.0, "R717": 2.0, "R744": 3.0, "R507A": 2.0}


def superheat_weight(d, high_factor):
    """Tolerance factor of a vapour-enthalpy residual at superheat d."""
    ramp = np.clip((np.asarray(d, dtype=float) - LOW_SUPERHEAT) / TAPER, 0.0, 1.0)
    return 1.0 + (high_factor - 1.0) * ramp


def fit_vapour_enthalpy(sat, sup, comp, tol, target, rec=None, lo=None, hi=None, high_factor=1.0):
    """vh (cubic and offset) and sh, jointly over saturated and superheated vapour.

    The discharge temperature is solved from the enthalpy far beyond the superheat table, and the
    fixed form is quadratic in the superheat. So at every saturation temperature of the range the
    enthalpy must keep rising from saturation up to the superheat that the harshest cycle needs
    (discharge_reach) and reach the discharge enthalpy there: its slope at 0 K is positive, and
    from 60 K on (no reference data there) it stays between CP_FLOOR and CP_CEILING times the
    reference specific heat at 60 K. Since the slope is linear in the superheat, the ends of each
    stretch decide. Then the isentropic
    discharge states of the compression table get as much weight as keeps saturated and
    superheated vapour within the limit the constrained fit reaches (or the target, whichever
    is larger). Residuals beyond LOW_SUPERHEAT count high_factor times less (tapered over
    TAPER kelvin), so that the suction states near saturation keep the accuracy the mass flow
    needs. Returns vh, sh and the largest superheat asked for.
    """
    ts, hs = sat["T"], sat["h_vap"]
    tq, dq, hq = sup["Tsat"], sup["d"], sup["h"]
    mc = comp["T_discharge_isentropic"] > comp["Tc"] + 0.5
    tb, db, hb = comp["Tc"][mc], comp["T_discharge_isentropic"][mc] - comp["Tc"][mc], comp["h_discharge_isentropic"][mc]
    ta = np.concatenate([ts, tq])
    da = np.concatenate([np.zeros_like(ts), dq])
    ha = np.concatenate([hs, hq])
    sa = tol * superheat_weight(da, high_factor)

    def model(x, tsat, d):
        vh, sh = x[:5], x[5:]
        return cubic(vh, tsat) * (1.0 + superheat_factor(sh, tsat, d)) + vh[4]

    def slope(x, tsat, d):
        sh = x[5:]
        return cubic(x[:5], tsat) * (sh[0] + 2 * sh[1] * d + tsat * (sh[2] + 2 * sh[3] * d + sh[4] * tsat
                                                                     + 2 * sh[5] * d * tsat))

    onesided = None
    d_max = 0.0
    if rec is not None:
        reach = discharge_reach(rec, sat, sup, lo, hi)
        tn = np.array([r[0] for r in reach])
        dn = np.array([r[1] for r in reach])
        cpn = np.array([r[2] for r in reach])
        hn = np.array([r[3] for r in reach])
        d_max = float(np.max(dn))
        # the suction side too: every saturation temperature of the range, down to the lower end
        tg = condensing_grid(lo, hi, 1.0)
        dg = np.interp(tg, tn, dn)
        cpg = (table_at(sup, 60.0, tg) - table_at(sup, 50.0, tg)) / 10.0
        # rising at saturation and at the far end; no less than CP_FLOOR of the specific heat at
        # 60 K from there to 10 K short of the far end (the margin past the needed superheat)
        t3 = np.concatenate([tg, tg, tg, tg])
        d3 = np.concatenate([np.zeros_like(tg), np.full_like(tg, 60.0), dg - 10.0, dg])
        cp3 = np.concatenate([cpg, cpg, cpg, cpg])
        floor3 = np.concatenate([np.full_like(tg, 0.05), np.full_like(tg, CP_FLOOR), np.full_like(tg, CP_FLOOR),
                                 np.full_like(tg, 0.05)])
        # Scaled so that a violation counts far more than a residual (the merit is the largest of
        # both) and shifted by a margin: a merit of m leaves the slope at most m/1000 of the
        # specific heat inside the margin, so the bounds themselves hold up to a merit of 20.
        # The reach is counted in 100 K worth of that specific heat.
        onesided = lambda x: np.concatenate([1000.0 * (floor3 + 0.02 - slope(x, t3, d3) / cp3),
                                             1000.0 * (slope(x, tg, dg) / cpg - (CP_CEILING - 0.02)),
                                             1000.0 * ((hn - model(x, tn, dn)) / (100.0 * cpn) + 0.02)])

    def satisfied(x):
        return onesided is None or np.max(onesided(x)) <= 1000.0 * 0.02

    def fit_a(starts):
        best = None
        for x0 in starts:
            x, e = minimax(lambda x: (model(x, ta, da) - ha) / sa, x0, onesided=onesided)
            e = np.max(np.abs(model(x, ta, da) - ha) / sa)
            if not satisfied(x):
                e = np.inf
            if best is None or e < best[1]:
                best = (x, e)
        return best

    starts = []
    for frac in (0.0, 0.2, 0.4, 0.6):
        off = frac * float(np.interp(0.0, ts, hs))
        vh = list(lstsq(np.column_stack([ts ** k for k in range(4)]), hs - off)) + [off]
        s_target = (hq - off) / cubic(vh, tq) - 1.0
        A = np.column_stack([dq, dq ** 2, dq * tq, dq ** 2 * tq, dq * tq ** 2, dq ** 2 * tq ** 2])
        starts.append(np.array(vh + list(lstsq(A, s_target))))
    x_a, e_a = fit_a(starts)
    if not np.isfinite(e_a):
        raise RuntimeError("vapour enthalpy: no start meets the rise constraints")
    cap = max(target / tol, 1.0001 * e_a)
    if len(tb) == 0:
        return list(x_a[:5]), list(x_a[5:]), d_max
    t_all = np.concatenate([ta, tb])
    d_all = np.concatenate([da, db])
    h_all = np.concatenate([ha, hb])
    n_a = len(ta)
    chosen = x_a
    lo_w, hi_w = 0.0, 3.0   # log10 of the tolerance factor of the discharge states
    x_start = x_a
    for _ in range(8):
        w = 0.5 * (lo_w + hi_w)
        scale = np.concatenate([sa * cap, np.full(len(tb), tol * cap * 10 ** w)])
        x, _ = minimax(lambda x: (model(x, t_all, d_all) - h_all) / scale, x_start, onesided=onesided)
        e_now = np.max(np.abs(model(x, ta, da) - ha) / sa)
        if e_now <= cap * 1.0001 and satisfied(x):
            chosen, hi_w, x_start = x, w, x
        else:
            lo_w = w
    return list(chosen[:5]), list(chosen[5:]), d_max


def fit_vapour_volume(sat, sup):
    """vv and sv jointly (vv2 stays 1: exp(vv0) already carries the scale)."""
    ts, vs = sat["T"], sat["v_vap"]
    tq, dq, vq = sup["Tsat"], sup["d"], sup["v"]
    a, b = lstsq(np.column_stack([np.ones_like(ts), 1.0 / (ts + 273.15)]), np.log(vs))
    vv = [a, b, 1.0, 0.0, 0.0, 0.0]
    t_all = np.concatenate([ts, tq])
    d_all = np.concatenate([np.zeros_like(ts), dq])
    v_all = np.concatenate([vs, vq])

    def model(x, tsat, d):
        rec = Record({"vv": x[:6], "sv": x[6:]}, 0, 0, 0)
        return rec.superheated_volume_at(tsat, tsat + d)

    x0 = np.array(vv + [0.0] * 6)
    # start sv from least squares on the superheat ratio
    base = Record({"vv": vv}, 0, 0, 0).vapour_volume(tq)
    A = np.column_stack([dq, dq ** 2, dq * tq, dq ** 2 * tq, dq * tq ** 2, dq ** 2 * tq ** 2])
    x0[6:] = lstsq(A, vq / base - 1.0)
    fun = lambda x: (model(x, t_all, d_all) - v_all) / v_all / BOUND["v"]
    free = [0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11]
    x, _ = minimax(fun, x0, free=free)
    return list(x[:6]), list(x[6:])


def fit_compression(rec, comp):
    """ic and sc so that CompressionWork reproduces the isentropic work."""
    te, tc, d, w = comp["Te"], comp["Tc"], comp["d"], comp["w_isentropic"]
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


def fit_refrigerant(ref):
    lo, hi = RANGE[ref.name]
    sat, sup, comp = ref.in_range(lo, hi)
    tol_h = BOUND_H.get(ref.name, BOUND["h"])
    c = {name: [0.0] * n for name, n in LISTS}
    c["dp"] = fit_antoine(sat["T"], sat["P_dew"])
    c["bp"] = fit_antoine(sat["T"], sat["P_bubble"])
    c["lh"] = fit_cubic_absolute(sat["T"], sat["h_liq"], tol_h)
    c["vv"], c["sv"] = fit_vapour_volume(sat, sup)
    c["lv"] = fit_cubic_relative(sat["T"], sat["v_liq"])
    c["ul"] = fit_cubic_relative(sat["T"], sat["mu_liq"], 1e-6)
    c["uv"] = fit_cubic_relative(sat["T"], sat["mu_vap"], 1e-6)
    tcrit = ref.info["Tcrit_C"]
    rec = Record(c, lo, tmax_for(hi, tcrit), tcrit)
    c["ic"], c["sc"] = fit_compression(rec, comp)
    rec = Record(c, lo, tmax_for(hi, tcrit), tcrit)
    c["vh"], c["sh"], d_max = fit_vapour_enthalpy(sat, sup, comp, tol_h, 0.95 * tol_h, rec, lo, hi,
                                                  HIGH_FACTOR.get(ref.name, 1.0))
    print("  %s: vapour enthalpy rising up to %.0f K superheat" % (ref.name, d_max), file=sys.stderr)
    return c


def refit_enthalpy(ref, sec):
    """vh and sh of a written section refitted, every other list kept as written."""
    lo, hi = RANGE[ref.name]
    sat, sup, comp = ref.in_range(lo, hi)
    tol_h = BOUND_H.get(ref.name, BOUND["h"])
    c = {k: [float(v) for v in sec[k.lower()].split(",")] for k, _ in LISTS}
    tcrit = ref.info["Tcrit_C"]
    rec = Record(c, lo, tmax_for(hi, tcrit), tcrit)
    c["vh"], c["sh"], d_max = fit_vapour_enthalpy(sat, sup, comp, tol_h, 0.95 * tol_h, rec, lo, hi,
                                                  HIGH_FACTOR.get(ref.name, 1.0))
    print("  %s: vapour enthalpy rising up to %.0f K superheat" % (ref.name, d_max), file=sys.stderr)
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
    """Largest deviations over the usable range of the record (LowTemperature..HighTemperature)."""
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
    out["h_vap kJ/kg"] = np.max(np.abs(rec.superheated_enthalpy(t, t) - sat["h_vap"])) / 1000
    ts, d = sup["Tsat"], sup["d"]
    eh = np.abs(rec.superheated_enthalpy(ts, ts + d) - sup["h"]) / 1000
    out["h_sup10 kJ/kg"] = np.max(eh[d <= LOW_SUPERHEAT])
    out["h_sup60 kJ/kg"] = np.max(eh[d > LOW_SUPERHEAT])
    out["v_liq %"] = 100 * np.max(np.abs(rec.liquid_volume(t) / sat["v_liq"] - 1))
    out["v_vap %"] = 100 * np.max(np.abs(rec.superheated_volume(rec.dew_pressure(t), t) / sat["v_vap"] - 1))
    out["v_sup %"] = 100 * np.max(np.abs(rec.superheated_volume(rec.dew_pressure(ts), ts + d) / sup["v"] - 1))
    out["mu_liq %"] = 100 * np.max(np.abs(rec.liquid_viscosity(t) / sat["mu_liq"] - 1))
    out["mu_vap %"] = 100 * np.max(np.abs(rec.vapour_viscosity(t) / sat["mu_vap"] - 1))
    te, tc, dd = comp["Te"], comp["Tc"], comp["d"]
    w = rec.compression_work(te, tc, te + dd)
    out["w %"] = 100 * np.max(np.abs(w / comp["w_isentropic"] - 1))
    # isentropic discharge temperature where the end state is superheated (information only)
    hs = rec.superheated_enthalpy(te, te + dd)
    devs, devs40 = [], []
    for i in range(len(te)):
        if comp["T_discharge_isentropic"][i] > tc[i] + 0.5:
            td = rec.temperature_from_enthalpy(rec.dew_pressure(tc[i]), hs[i] + w[i])
            devs.append(abs(td - comp["T_discharge_isentropic"][i]))
            if tc[i] - te[i] <= 40.0:
                devs40.append(devs[-1])
    out["T_dis K"] = max(devs) if devs else float("nan")
    out["T_dis40 K"] = max(devs40) if devs40 else float("nan")
    out["m_flow %"] = mass_flow_error(rec, sat, sup, lo, hi)
    out["Td lift K"] = solvable_lift(rec)
    # superheat up to which the vapour enthalpy keeps rising at every saturation temperature
    # (beyond it the discharge temperature cannot be solved from an enthalpy)
    tg = np.linspace(lo, hi, 41)[:, None]
    dg = np.arange(0.0, 1000.5, 1.0)[None, :]
    rising = np.diff(rec.superheated_enthalpy(tg, tg + dg), axis=1) > 0
    first_fall = np.where(rising.all(axis=1), 1000.0, np.argmin(rising, axis=1).astype(float))
    out["h rises K"] = float(np.min(first_fall))
    return out


def mass_flow_error(rec, sat, sup, lo, hi):
    """Largest relative error (%) of the mass flow of a given duty, i.e. of the refrigerating
    effect h(Te + superheat at the dew pressure of Te) - h_liq(Tc - sub-cooling), over cycles
    evaporating from the lower end up to 10 K below the condensing temperature, condensing from
    25 K above the lower end to the upper end, suction superheat 0, 5 and 10 K, sub-cooling 5 K."""
    worst = 0.0
    for tc in condensing_grid(lo + 25.0, hi, 5.0):
        for te in np.arange(lo, tc - 9.999, 5.0):
            for s in (0.0, 5.0, 10.0):
                if s > 0:
                    m = (sup["Tsat"] == te) & (sup["d"] == s)
                    if not np.any(m):
                        continue
                    h_suc = float(sup["h"][m][0])
                else:
                    h_suc = float(np.interp(te, sat["T"], sat["h_vap"]))
                h_liq = float(np.interp(tc - 5.0, sat["T"], sat["h_liq"]))
                effect = float(rec.superheated_enthalpy(te, te + s) - rec.liquid_enthalpy(tc - 5.0))
                worst = max(worst, abs((h_suc - h_liq) / effect - 1.0))
    return 100.0 * worst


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


LIMITS = {"P_dew %": 0.75, "P_bub %": 0.75, "h_liq kJ/kg": 1.0, "h_vap kJ/kg": 1.0, "h_sup10 kJ/kg": 1.0, "m_flow %": 1.0,
          "v_liq %": 1.5, "v_vap %": 1.5, "v_sup %": 1.5, "mu_liq %": 5.0, "mu_vap %": 5.0, "w %": 2.0}


def print_table(rows):
    cols = list(next(iter(rows.values()))[1].keys())
    print("%-11s %13s " % ("refrig.", "range degC") + " ".join("%11s" % c for c in cols))
    for name, (rng, vals) in rows.items():
        cells = []
        for col in cols:
            lim = LIMITS.get(col)
            if col in ("h_liq kJ/kg", "h_vap kJ/kg", "h_sup10 kJ/kg") and name == "R744":
                lim = 2.5
            mark = "*" if lim is not None and name != "R22" and vals[col] > lim else " "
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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("refdir", help="folder of the reference tables (<R>.csv, <R>_superheat.csv, ...)")
    ap.add_argument("-o", "--output", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                            "..", "data", "ZavEro8.rdf"))
    ap.add_argument("--validate-only", action="store_true", help="only read the file and print the table")
    ap.add_argument("--keys-only", action="store_true",
                    help="rewrite the identity keys and TMin/TMax, keep the file's coefficient lists")
    ap.add_argument("--only", nargs="*", help="fit these refrigerants only, keep the others as written")
    ap.add_argument("--enthalpy-only", action="store_true",
                    help="refit only vh and sh (of the --only refrigerants, else of all), keep the other lists")
    ap.add_argument("--points", action="store_true", help="also print reference points for the C++ test")
    args = ap.parse_args()

    refs = {name: Reference(args.refdir, name) for name in ORDER}
    if not args.validate_only:
        blocks = []
        number = 1
        old_order, old = parse_rdf(args.output) if (args.only or args.keys_only or args.enthalpy_only) else ([], {})
        for name in ORDER:
            if args.enthalpy_only and name != "R22" and (not args.only or name in args.only):
                print("fitting the vapour enthalpy of %s ..." % name, file=sys.stderr)
                keys = record_keys(refs[name], number, refit_enthalpy(refs[name], old[name]))
                number += 1
            elif args.keys_only and name != "R22":
                c = {k: [float(v) for v in old[name][k.lower()].split(",")] for k, _ in LISTS}
                keys = record_keys(refs[name], number, c)
                number += 1
            elif (args.only or args.enthalpy_only) and name not in (args.only or []) and name in old:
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
