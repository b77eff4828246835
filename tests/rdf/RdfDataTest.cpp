// The shipped refrigerant data file, read through the property library and checked against
// reference property tables (IIR enthalpy reference) at a few points per refrigerant.
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"
#include "foundation/MvNumConv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One row of saturation reference values at a single temperature. The dew and bubble pressures are
// equal in the rows for some refrigerants, such as R134a, and differ for others, such as R404A,
// R407C, R410A and R507A. SaturationProperties tests the dew pressure through DewPressure and
// DewTemperature, and the bubble pressure through BubbleTemperature alone.
struct SatPoint {
    double T;              // °C
    double PDew, PBubble;  // Pa
    double hLiq, hVap;     // J/kg
    double vLiq, vVap;     // m³/kg
    double muLiq, muVap;   // Pa·s
};

// One superheated-vapour reference point, taken at the dew pressure of Tsat. Only rows that
// IsSuctionState accepts have their enthalpy compared directly. Every row has its volume checked
// and its temperature recovered from h.
struct SuperheatPoint {
    double Tsat, d;  // saturation temperature (dew), superheat K
    double h, v;     // at the dew pressure of Tsat and Tsat + d
};

// One isentropic compression reference: from the dew state at Te plus d superheat up to the
// condensing pressure. When TDischarge is not more than 0.5 K above Tc, the end state counts as
// two-phase and only the work is compared. The R600a row {5, 45, 0, …, 45} is one such case.
struct CompressionPoint {
    double Te, Tc, d;  // evaporating, condensing, suction superheat
    double w;          // isentropic work, J/kg
    double TDischarge; // isentropic end state; equal to Tc where that lies in the two-phase region
};

// Reference tables for one refrigerant, used as the value parameter of the RdfFluid suite. Name
// must match a section in the data file, because SetUp selects it and asserts that it was found.
struct Fluid {
    const char* Name;
    std::vector<SatPoint> Sat;
    std::vector<SuperheatPoint> Superheat;
    std::vector<CompressionPoint> Compression;
};

// googletest finds this overload when it prints a Fluid parameter. Failure messages then show only
// the refrigerant name instead of the contents of the three vectors.
void PrintTo(const Fluid& f, std::ostream* os)
{
    *os << f.Name;
}

// clang-format off
const std::vector<Fluid> kFluids = {
    {"R134a",
     {
      {-40, 51208.97603, 51208.97603, 148144.0573, 374002.9553, 0.0007053662399, 0.3610761332, 0.0004670339178, 9.268984619e-06},
      {-16, 157281.6693, 157281.6693, 178832.728, 389016.1073, 0.0007429748184, 0.1255130848, 0.0003290023199, 1.014426778e-05},
      {8, 387610.9299, 387610.9299, 210838.1395, 403195.846, 0.000788734384, 0.05280405001, 0.0002408336081, 1.10233322e-05},
      {31, 792568.6895, 792568.6895, 243170.3278, 415302.1704, 0.0008449302404, 0.02587122149, 0.0001808543607, 1.195073396e-05},
      {55, 1491514.087, 1491514.087, 279469.0434, 425152.9964, 0.0009273708384, 0.01313994333, 0.0001325331341, 1.32319227e-05},
     },
     {
      {-40, 10, 381533.6741, 0.3782295501},
      {-40, 30, 396960.4607, 0.4118613151},
      {-40, 60, 421248.8726, 0.4613831819},
      {10, 10, 413669.0083, 0.05208852391},
      {10, 30, 432187.6103, 0.05703433516},
      {10, 60, 460390.7894, 0.06397525768},
      {55, 10, 437620.4638, 0.01426798846},
      {55, 30, 460648.3257, 0.01616627936},
      {55, 60, 493801.2806, 0.01859515055},
     },
     {
      {-40, -10, 10, 28228.37255, 10.0589},
      {5, 45, 0, 24903.27882, 49.1612},
      {-10, 40, 20, 37300.8574, 65.4864},
      {5, 25, 5, 13671.64182, 32.2872},
     }},
    {"R404A",
     {
      {-50, 81005.23181, 84235.8292, 134592.7808, 337506.753, 0.0007588235526, 0.225131262, 0.0003430040518, 9.339424591e-06},
      {-24, 257435.8932, 263786.7061, 167718.0823, 352898.8272, 0.0008095413687, 0.07524975937, 0.0002434424908, 1.037834561e-05},
      {2, 639516.4469, 649679.404, 202787.1395, 366807.2782, 0.0008754050179, 0.03079526454, 0.000171990502, 1.156170568e-05},
      {29, 1378381.068, 1392219.265, 242466.7116, 377841.2587, 0.0009761230166, 0.01362071375, 0.0001192528139, 1.333650347e-05},
      {55, 2570527.97, 2585122.509, 286991.9757, 380275.4137, 0.001163165089, 0.006147065475, 8.084214177e-05, 1.714489578e-05},
     },
     {
      {-50, 10, 345238.5419, 0.2368497599},
      {-50, 30, 361051.4374, 0.2596778602},
      {-50, 60, 385838.9981, 0.2929664417},
      {5, 10, 378433.0147, 0.02987853766},
      {5, 30, 398303.3903, 0.03326424096},
      {5, 60, 428040.3281, 0.03787251194},
      {55, 10, 398086.4517, 0.007277023217},
      {55, 30, 425730.1269, 0.008804272619},
      {55, 60, 462480.5726, 0.01055288646},
     },
     {
      {-50, -20, 10, 26716.0649, -1.08045},
      {0, 40, 0, 21625.61467, 44.9217},
      {-20, 30, 20, 34725.44177, 54.9613},
      {0, 20, 5, 12066.20441, 27.1336},
     }},
    {"R407C",
     {
      {-40, 85667.97151, 120256.9357, 145451.2605, 387780.7275, 0.0007301837915, 0.2529265951, 0.0003444554374, 9.390056299e-06},
      {-16, 252873.3299, 325641.8971, 177699.1664, 401318.5452, 0.0007738964973, 0.09070856366, 0.0002533137532, 1.046344818e-05},
      {8, 604212.2466, 730728.1546, 211466.916, 413246.438, 0.0008289015897, 0.03887602193, 0.0001871155778, 1.161698222e-05},
      {31, 1209122.246, 1394889.221, 246022.3205, 422110.7191, 0.0009002439794, 0.01910148272, 0.0001405375314, 1.303576661e-05},
      {55, 2245447.337, 2481216.81, 285990.4611, 426291.4511, 0.001016331185, 0.009468198551, 0.0001030260324, 1.556520872e-05},
     },
     {
      {-40, 10, 395507.8135, 0.2654446532},
      {-40, 30, 411109.2073, 0.2897620938},
      {-40, 60, 435338.1233, 0.3252700575},
      {10, 10, 424083.1355, 0.0386076038},
      {10, 30, 443281.9932, 0.0425931117},
      {10, 60, 471852.117, 0.04808284659},
      {55, 10, 440908.3875, 0.01052242254},
      {55, 30, 466144.2493, 0.01219427946},
      {55, 60, 500761.5019, 0.01424772298},
     },
     {
      {-40, -10, 10, 32330.64956, 16.465},
      {5, 45, 0, 28149.34888, 56.284},
      {-10, 40, 20, 42776.66084, 74.972},
      {5, 25, 5, 15357.19146, 35.9527},
     }},
    {"R410A",
     {
      {-40, 174849.7859, 175498.3779, 142244.4257, 405079.8798, 0.000761659291, 0.1430694513, 0.0002670445572, 9.85307844e-06},
      {-16, 462975.0504, 464558.2734, 176264.2494, 415761.0119, 0.0008125548648, 0.05616284659, 0.000200776825, 1.11205868e-05},
      {8, 1022094.957, 1025391.163, 212314.4037, 423580.155, 0.0008794930961, 0.02538616886, 0.0001488182905, 1.252295214e-05},
      {31, 1932447.466, 1938313.494, 250121.2864, 426439.1071, 0.0009730452542, 0.01268558724, 0.0001097974139, 1.425595768e-05},
      {55, 3431600.955, 3439838.632, 296627.0716, 418648.3512, 0.001155480643, 0.005986424365, 7.66187921e-05, 1.77691098e-05},
     },
     {
      {-40, 10, 413529.5661, 0.1510106157},
      {-40, 30, 429881.2016, 0.1659941221},
      {-40, 60, 454467.8489, 0.1873781624},
      {10, 10, 435687.3555, 0.02568171418},
      {10, 30, 456803.4251, 0.02885659026},
      {10, 60, 486695.3469, 0.03304965451},
      {55, 10, 440670.3969, 0.007207243636},
      {55, 30, 471299.5539, 0.008802365903},
      {55, 60, 509270.9896, 0.01060017324},
     },
     {
      {-40, -10, 10, 33997.1294, 20.5815},
      {5, 45, 0, 28938.9629, 61.8182},
      {-10, 40, 20, 45391.04199, 82.7515},
      {5, 25, 5, 15781.0027, 38.7699},
     }},
    {"R507A",
     {
      {-50, 86373.40686, 86377.60332, 135002.0858, 333944.6044, 0.000753605707, 0.2079633165, 0.0003711766708, 8.875303353e-06},
      {-24, 270102.3585, 270205.1699, 167904.7274, 349253.3776, 0.0008044580367, 0.07056372679, 0.0002561107066, 1.009568579e-05},
      {2, 664281.8497, 664745.6159, 202772.0493, 363031.6887, 0.0008707611766, 0.02910949783, 0.0001768445342, 1.144769608e-05},
      {29, 1421867.25, 1423085.321, 242274.4942, 373822.6553, 0.0009730085884, 0.01291080682, 0.0001211838493, 1.346326874e-05},
      {55, 2639910.002, 2641957.82, 286895.5891, 375527.3915, 0.001168030252, 0.00577407899, 8.187235571e-05, 1.778801407e-05},
     },
     {
      {-50, 10, 341672.7502, 0.2188754834},
      {-50, 30, 357451.1377, 0.2401070098},
      {-50, 60, 382142.0017, 0.2710178557},
      {5, 10, 374611.0456, 0.0282886834},
      {5, 30, 394411.8728, 0.03153454337},
      {5, 60, 424010.6062, 0.0359435926},
      {55, 10, 393816.7849, 0.006914239809},
      {55, 30, 421508.5557, 0.008410833079},
      {55, 60, 458129.9446, 0.01010926594},
     },
     {
      {-50, -20, 10, 25905.28051, -1.8199},
      {0, 40, 0, 20981.62195, 44.7011},
      {-20, 30, 20, 33751.71615, 54.3516},
      {0, 20, 5, 11727.28649, 26.9442},
     }},
    {"R717",
     {
      {-50, 40776.01213, 40776.01213, -25294.46701, 1391981.978, 0.001425026622, 2.630450074, 0.000327618658, 7.572929887e-06},
      {-24, 158587.9909, 158587.9909, 90540.90163, 1431910.04, 0.001492451071, 0.7388523347, 0.0002250470923, 8.329814796e-06},
      {2, 462300.363, 462300.363, 209251.3729, 1463894.104, 0.001572555538, 0.2696805666, 0.0001665539811, 9.117195943e-06},
      {29, 1132245.015, 1132245.015, 336740.0306, 1485635.473, 0.001675329367, 0.1138316622, 0.0001268179526, 9.963169082e-06},
      {55, 2310029.239, 2310029.239, 465973.109, 1490954.623, 0.001804087806, 0.05556857805, 9.907819421e-05, 1.085689993e-05},
     },
     {
      {-50, 10, 1413403.204, 2.756693424},
      {-50, 30, 1455651.875, 3.00528274},
      {-50, 60, 1518647.816, 3.37251352},
      {5, 10, 1493954.038, 0.2550221184},
      {5, 30, 1544718.933, 0.2775470364},
      {5, 60, 1616729.04, 0.3094494771},
      {55, 10, 1528666.182, 0.05924320169},
      {55, 30, 1594608.688, 0.06572737047},
      {55, 60, 1681899.992, 0.07430057804},
     },
     {
      {-50, -20, 10, 208817.7412, 61.4783},
      {0, 40, 0, 184974.8646, 92.8716},
      {-20, 30, 20, 290448.7441, 138.916},
      {0, 20, 5, 95156.71619, 52.5282},
     }},
    {"R32",
     {
      {-40, 177410.9533, 177410.9533, 133225.7333, 502017.38, 0.000847345504, 0.197429851, 0.0002549389044, 1.040722487e-05},
      {-16, 470667.253, 470667.253, 172625.6857, 511275.2826, 0.000902505809, 0.07762187555, 0.0001862887729, 1.154630056e-05},
      {8, 1042584.598, 1042584.598, 214147.7854, 516470.1529, 0.0009737436511, 0.03517882376, 0.0001380209988, 1.276767555e-05},
      {31, 1977963.637, 1977963.637, 257290.9938, 515514.8469, 0.001069277187, 0.01773270747, 0.0001034571933, 1.417603836e-05},
      {55, 3519878.215, 3519878.215, 309285.8306, 502929.8239, 0.001237145021, 0.008696511565, 7.458446109e-05, 1.653351963e-05},
     },
     {
      {-40, 10, 511124.3102, 0.2082056715},
      {-40, 30, 528491.4851, 0.2286483397},
      {-40, 60, 554174.4814, 0.2579315002},
      {10, 10, 529490.7529, 0.03547298711},
      {10, 30, 552380.9194, 0.03970388758},
      {10, 60, 584153.4816, 0.04534921641},
      {55, 10, 526191.2781, 0.01010930747},
      {55, 30, 560064.1925, 0.01213524332},
      {55, 60, 601503.7641, 0.01449587781},
     },
     {
      {-40, -10, 10, 49446.69587, 36.8186},
      {5, 45, 0, 43102.66277, 74.4835},
      {-10, 40, 20, 67389.44214, 103.936},
      {5, 25, 5, 22897.62451, 45.6562},
     }},
    {"R290",
     {
      {-40, 111121.1643, 111121.1643, 105123.2782, 528478.625, 0.001728805299, 0.3798498067, 0.0001925523378, 6.362856714e-06},
      {-16, 281695.7993, 281695.7993, 160881.7192, 556771.9386, 0.001820001705, 0.1589431611, 0.0001483140405, 6.994684491e-06},
      {8, 601310.3737, 601310.3737, 220253.8906, 583549.2723, 0.001932143355, 0.07673226256, 0.0001156931896, 7.6908755e-06},
      {31, 1105793.972, 1105793.972, 281611.5329, 606450.1211, 0.00207142241, 0.04156946305, 9.122303209e-05, 8.502652586e-06},
      {55, 1907172.233, 1907172.233, 352229.397, 624773.1228, 0.002279132392, 0.02288004356, 6.982770988e-05, 9.697457665e-06},
     },
     {
      {-40, 10, 543150.7761, 0.3983075624},
      {-40, 30, 573458.8684, 0.4346245443},
      {-40, 60, 621669.4455, 0.4880893462},
      {10, 10, 604033.0615, 0.0765484039},
      {10, 30, 641112.1788, 0.08409770521},
      {10, 60, 698583.0876, 0.09472987505},
      {55, 10, 650116.6602, 0.02495441727},
      {55, 30, 697404.5407, 0.02843025914},
      {55, 60, 766419.2244, 0.03286928027},
     },
     {
      {-40, -10, 10, 53347.27612, 9.60787},
      {5, 45, 0, 47784.84654, 49.2689},
      {-10, 40, 20, 71500.06845, 64.9277},
      {5, 25, 5, 26168.26019, 32.2784},
     }},
    {"R600a",
     {
      {-40, 28702.47407, 28702.47407, 112511.6791, 501349.0249, 0.001602247983, 1.142687788, 0.0003273866139, 5.897520394e-06},
      {-16, 85521.88917, 85521.88917, 164078.9755, 532925.2862, 0.00167081715, 0.4143659983, 0.0002397806302, 6.476629431e-06},
      {8, 206538.7057, 206538.7057, 218473.8046, 565089.0011, 0.001750441089, 0.1814049184, 0.0001815020231, 7.061324902e-06},
      {31, 416239.7001, 416239.7001, 273713.4687, 595900.342, 0.001841532257, 0.09286168285, 0.0001419500649, 7.658169918e-06},
      {55, 772991.269, 772991.269, 335250.6311, 627222.9542, 0.001960179829, 0.05028599361, 0.0001110803579, 8.381659234e-06},
     },
     {
      {-40, 10, 515473.4738, 1.194383555},
      {-40, 30, 544938.4234, 1.297018771},
      {-40, 60, 592362.2987, 1.449698572},
      {10, 10, 584790.9364, 0.1780462253},
      {10, 30, 619864.465, 0.1928244226},
      {10, 60, 675433.8398, 0.2142743817},
      {55, 10, 647902.2167, 0.05305269081},
      {55, 30, 689568.7197, 0.05819643268},
      {55, 60, 753939.4991, 0.06530802126},
     },
     {
      {-40, -10, 10, 48300.54797, 4.42551},
      {5, 45, 0, 44500.23373, 45},
      {-10, 40, 20, 64877.10685, 55.4556},
      {5, 25, 5, 24330.93413, 28.2152},
     }},
    {"R744",
     {
      {-50, 682341.6148, 682341.6148, 92942.7023, 432675.5166, 0.0008661300845, 0.05578853837, 0.0002270689155, 1.122103888e-05},
      {-32, 1334193.923, 1334193.923, 129203.6561, 436624.3348, 0.000922415962, 0.02886495235, 0.0001693304362, 1.219032022e-05},
      {-15, 2290788.935, 2290788.935, 165341.7949, 436274.2536, 0.0009920812581, 0.01646684507, 0.0001288795851, 1.327925621e-05},
      {2, 3673285.9, 3673285.9, 204926.6982, 429652.6499, 0.001092626279, 0.009608514322, 9.694123126e-05, 1.477383755e-05},
      {20, 5729052.581, 5729052.581, 255868.5447, 407865.3924, 0.001293014483, 0.00514928813, 6.677398654e-05, 1.784158935e-05},
     },
     {
      {-46, 10, 443499.5295, 0.05084421212},
      {-46, 30, 462053.8747, 0.05655954096},
      {-46, 60, 489203.9736, 0.06464523856},
      {-11, 10, 449157.0676, 0.01584421413},
      {-11, 30, 473063.7353, 0.01814641764},
      {-11, 60, 505374.4793, 0.02115040006},
      {19, 10, 437892.2003, 0.006578805761},
      {19, 30, 472384.3844, 0.008111304879},
      {19, 60, 512346.6694, 0.009842508816},
     },
     {
      {-46, -16, 10, 46761.94717, 31.0777},
      {-16, 14, 0, 33108.54432, 41.3387},
      {-26, 14, 20, 55314.46925, 76.4141},
      {-16, 4, 5, 23196.25195, 27.9311},
     }},
    {"R1234yf",
     {
      {-40, 62366.64685, 62366.64685, 151068.6419, 336577.2984, 0.0007740727025, 0.2635371751, 0.000328722847, 9.611421063e-06},
      {-16, 176759.3629, 176759.3629, 179786.9518, 352727.6306, 0.0008165260501, 0.09884177488, 0.0002411535077, 1.064620747e-05},
      {8, 410750.1118, 410750.1118, 210452.177, 368437.3912, 0.0008690861583, 0.04385214536, 0.0001790165804, 1.171742056e-05},
      {31, 804965.7959, 804965.7959, 241929.8867, 382314.9766, 0.000935024731, 0.02223277129, 0.0001347067512, 1.285116943e-05},
      {55, 1464709.261, 1464709.261, 277583.494, 394084.1765, 0.001034415546, 0.01149939757, 9.911219784e-05, 1.439955495e-05},
     },
     {
      {-38, 10, 345860.3878, 0.2524378654},
      {-38, 30, 362282.2812, 0.275178392},
      {-38, 60, 388297.2811, 0.3085755204},
      {7, 10, 377380.7511, 0.04769918512},
      {7, 30, 396685.4128, 0.05232033205},
      {7, 60, 426345.6176, 0.05881531912},
      {52, 10, 405408.9182, 0.0136010917},
      {52, 30, 429004.5221, 0.01547993234},
      {52, 60, 463320.836, 0.01787248119},
     },
     {
      {-38, -8, 10, 22535.32004, 3.52799},
      {2, 42, 0, 20512.22569, 42},
      {-13, 37, 20, 30772.05365, 52.7691},
      {2, 22, 5, 11414.31259, 25.4756},
     }},
    {"R1234ze(E)",
     {
      {-40, 36746.8894, 36746.8894, 148663.8835, 355940.5997, 0.0007410058559, 0.4533713578, 0.0004453812812, 9.591250595e-06},
      {-16, 115120.9153, 115120.9153, 179132.1021, 373030.8495, 0.0007779512998, 0.1553985784, 0.0003158147573, 1.061693325e-05},
      {8, 287969.5631, 287969.5631, 210639.2788, 389616.1666, 0.0008220781359, 0.06494055425, 0.0002316395399, 1.166143119e-05},
      {31, 595379.3364, 595379.3364, 242183.4024, 404448.4626, 0.0008748448142, 0.03181947677, 0.0001744940922, 1.2718893e-05},
      {55, 1130434.039, 1130434.039, 277142.7493, 417881.4458, 0.000949045306, 0.01631705078, 0.0001296590429, 1.400964061e-05},
     },
     {
      {-40, 10, 363797.8416, 0.4741186942},
      {-40, 30, 379998.5517, 0.5152774726},
      {-40, 60, 405463.3504, 0.5763995712},
      {10, 10, 400157.7788, 0.06373002303},
      {10, 30, 418788.4949, 0.06938327855},
      {10, 60, 447462.4085, 0.07747789229},
      {55, 10, 429256.5571, 0.01747419098},
      {55, 30, 451349.2918, 0.01952660673},
      {55, 60, 484036.0666, 0.02224066264},
     },
     {
      {-40, -10, 10, 25552.98665, 4.0402},
      {5, 45, 0, 22830.49171, 45},
      {-10, 40, 20, 33792.88527, 57.8208},
      {5, 25, 5, 12579.10664, 29.0597},
     }},
};
// clang-format on

struct Bounds {
    // Compared through RelDev, so 0.0075 allows 0.75 %: a 100000 Pa reference accepts 99250 to
    // 100750 Pa. The cycle tests also use 0.0075 for the evaporating pressure, but they hard-code
    // it rather than reading this field.
    double Pressure = 0.0075;          // relative
    // Used as an absolute EXPECT_NEAR tolerance on the saturated liquid enthalpy, not as a ratio.
    // BoundsFor widens it only for R744, to 2500 J/kg.
    double LiquidEnthalpy = 1000.0;    // J/kg
    // Suction states: saturated vapour and up to 10 K superheat, at the evaporating temperatures
    // of a usable cycle (up to 10 K below the highest condensing temperature). They set the
    // refrigerating effect and so the mass flow.
    double SuctionEnthalpy = 1000.0;   // J/kg
    // Tolerance on TemperatureFromEnthalpy for superheat rows that IsSuctionState accepts. Rows it
    // rejects use CondensingK instead.
    double SuctionK = 1.0;             // temperature back from a suction enthalpy, K
    // Vapour that only the condensing side sees (saturated above the suction states, or beyond
    // 10 K superheat): what counts is the temperature its enthalpy gives back, as it would for a
    // discharge state there.
    double CondensingK = 1.5;
    // Relative bound shared by the liquid volume, the saturated vapour volume and the superheated
    // volume. It does not cover the discharge volume of the reference cycles; DischargeVolume
    // does.
    double Volume = 0.015;             // relative
    // Applied to the liquid viscosity at every saturation row, whether or not it is a suction
    // state. BoundsFor never changes it.
    double Viscosity = 0.05;           // relative, liquid
    // Vapour viscosity where the cycle evaluates it, relative: the discharge state of every cycle
    // of tests/rdf/RdfCycles.csv (worst and 95th percentile) and the suction states. A function
    // of temperature alone cannot tell dense discharge gas from thin gas of the same temperature.
    double DischargeViscosity = 0.05;
    // Bound on the 95th percentile of the relative discharge-viscosity errors across all reference
    // cycles. DischargeViscosity, just above it, bounds each cycle on its own.
    double DischargeViscosity95 = 0.04;
    // Checked only for reference cycles whose suction viscosity is not NaN, and for saturation
    // rows that IsSuctionState accepts.
    double SuctionViscosity = 0.05;
    // Relative bound on CompressionWork against the isentropic work column. It is the same for
    // every refrigerant.
    double Work = 0.02;                // relative
    // Absolute kelvin bound on the temperature recovered at the isentropic end state. It is
    // checked only when that state lies more than 0.5 K above Tc.
    double IsentropicK = 1.0;          // isentropic discharge temperature, K
    // Every cycle of tests/rdf/RdfCycles.csv through the cycle calculation.
    double DischargeMaxK = 8.0;        // discharge temperature: worst,
    // Bound on the 95th percentile of the per-cycle discharge temperature errors. Percentile
    // computes it by interpolating linearly between sorted values.
    double Discharge95K = 3.0;         // 95th percentile
    // The per-refrigerant values from the table in BoundsFor replace this default and
    // DischargeMaxK. R717, R32, R410A and R744 are absent from that table, so they keep 1.5 K and
    // 8 K.
    double DischargeMedianK = 1.5;     // and median, K
    // Relative bound on the mass flow of SolveCycle for both sub-cooling cases. BoundsFor loosens
    // it to 0.015 or 0.025 for some refrigerants.
    double MassFlow = 0.02;            // relative
    // Compared with the reference specific volume through 1 / DischargeDensity, and only in the
    // cases without sub-cooling.
    double DischargeVolume = 0.025;    // relative
};

// Builds the tolerances for one refrigerant by applying overrides in order to the defaults. Later
// assignments win, so the order of the blocks matters. R744 passes the first group and gets a
// MassFlow of 0.015, then its own block raises it to 0.025. A name not mentioned anywhere keeps
// every default.
Bounds BoundsFor(const std::string& name)
{
    // The member initialisers give the defaults that every refrigerant starts from.
    Bounds b;
    // The fixed enthalpy form is quadratic in the superheat at a given saturation temperature,
    // while the real specific heat falls steeply from saturation where these refrigerants
    // condense: their bounds are wider, and their condensing-only vapour takes the rest.
    if (name == "R717" || name == "R32" || name == "R410A" || name == "R744") {
        // 2500 J/kg is 2.5 times the default suction enthalpy tolerance.
        b.SuctionEnthalpy = 2500.0;
        // These four refrigerants also get a looser 95th percentile for the discharge temperature,
        // 4 K instead of 3 K.
        b.Discharge95K = 4.0;
        // For R744 this is only an intermediate value, because the R744 block below overrides it.
        b.MassFlow = 0.015;
    }
    // R744 gets the widest bounds of all. Its WorkingRange ends at 20 °C, so IsSuctionState treats
    // only saturation temperatures up to 10 °C as suction states.
    if (name == "R744") {
        // The liquid enthalpy tolerance is widened only here, to 2.5 times the default.
        b.LiquidEnthalpy = 2500.0;
        // At about 1 kJ/(kg·K), the 2500 J/kg suction enthalpy bound works out to roughly this
        // many kelvin.
        b.SuctionK = 2.5;          // at a specific heat of about 1 kJ/(kg·K)
        b.CondensingK = 9.0;       // near the critical point
        // The isentropic discharge bound rises from 1 K to 2.5 K for R744, R32 and R717.
        b.IsentropicK = 2.5;
        b.MassFlow = 0.025;
        // The volume form meets the table and the discharge states alike only at a wider bound.
        b.Volume = 0.035;
        // The discharge volume bound is the same 0.04 as for R32 and R410A; only the table volume
        // bound differs.
        b.DischargeVolume = 0.04;
    } else if (name == "R32") {
        b.SuctionK = 2.0;
        b.CondensingK = 3.5;
        b.IsentropicK = 2.5;
        // The existing comment describes the trade-off. The value itself allows 2 % against the
        // 1.5 % default.
        b.Volume = 0.02;           // a little of the table for a third of the discharge error
        b.DischargeVolume = 0.04;
    } else if (name == "R410A") {
        // R410A keeps the default SuctionK and IsentropicK and widens only the condensing and
        // volume bounds.
        b.CondensingK = 3.0;
        b.Volume = 0.02;
        b.DischargeVolume = 0.04;
    } else if (name == "R717") {
        // R717 keeps the default volume bounds. Apart from the shared first block, only
        // CondensingK and IsentropicK change.
        b.CondensingK = 3.5;
        b.IsentropicK = 2.5;
    }
    // Chained assignment gives the same per-cycle bound to the discharge and suction viscosity.
    // The 95th-percentile bound sits 0.02 below it.
    if (name == "R407C" || name == "R410A" || name == "R744") {
        b.DischargeViscosity = b.SuctionViscosity = 0.10;
        b.DischargeViscosity95 = 0.08;
    } else if (name == "R404A" || name == "R507A") {
        // Uses the same chained assignment as the block above.
        b.DischargeViscosity = b.SuctionViscosity = 0.13;
        b.DischargeViscosity95 = 0.11;
    }
    // The others were close already: their discharge temperature must be no worse than with
    // the data before this fit, on the same cycles (worst and median, rounded up).
    struct Before {
        // The name is compared with std::string::operator==, so it must match the test parameter
        // exactly, including case.
        const char* Name;
        // Worst and median discharge-temperature errors in kelvin. They replace DischargeMaxK and
        // DischargeMedianK for this refrigerant.
        double MaxK, MedianK;
    };
    // Function-local static table, built once and reused on every call.
    static const Before before[] = {
        {"R134a", 5.98, 0.125}, {"R404A", 18.49, 0.40}, {"R407C", 21.54, 0.26}, {"R507A", 17.37, 0.47},
        {"R290", 5.26, 0.11},   {"R600a", 1.41, 0.036}, {"R1234yf", 4.31, 0.17}, {"R1234ze(E)", 3.69, 0.065},
    };
    // A linear scan with no break. For a name that is not listed the loop changes nothing, and the
    // defaults of 8 K and 1.5 K stay in force.
    for (const Before& f : before) {
        if (name == f.Name) {
            b.DischargeMaxK = f.MaxK;
            b.DischargeMedianK = f.MedianK;
        }
    }
    // Returned by value, so each test holds its own copy.
    return b;
}

// The working range the usable range must cover: lowest evaporating, highest condensing.
struct WorkingRange {
    // Low must be no higher than LowTemperature and High no lower than HighTemperature.
    double Low, High;
};

// Chooses the range by exact name. Anything not named, including R22, gets -40 to 55 °C.
WorkingRange WorkingRangeFor(const std::string& name)
{
    // R744 stops at 20 °C. Its reference saturation rows also end at 20 °C, and UsableRange
    // requires HighTemperature to stay below TCrit.
    if (name == "R744")
        return {-50.0, 20.0};
    // These three also have reference saturation rows that start at -50 °C.
    if (name == "R404A" || name == "R507A" || name == "R717")
        return {-50.0, 55.0};
    return {-40.0, 55.0};
}

std::filesystem::path DataFile()
{
    // The file name is fixed here. The directory comes from the VT_DATA_DIR macro, which must be
    // defined when this file is compiled.
    return std::filesystem::path(VT_DATA_DIR) / "ZavEro8.rdf";
}

// Relative deviation of model from ref, without sign. For example, model 101 and ref 100 give
// |1.01 − 1| = 0.01. Every relative bound in Bounds is compared against this value.
double RelDev(double model, double ref)
{
    // A model below the reference counts the same as one above it: 99 against 100 also gives 0.01.
    return std::fabs(model / ref - 1.0);
}

// Suction states occur at saturation temperatures up to 10 K (the narrowest lift of a usable
// cycle) below the highest condensing temperature, and up to 10 K superheat.
bool IsSuctionState(const std::string& name, double Tsat, double d)
{
    // For R134a, with High at 55 °C, Tsat must be at most 45 °C and the superheat at most 10 K.
    // The 55 °C saturation row and the 30 K and 60 K superheat rows therefore fall under the
    // condensing bounds. A saturation row passes d = 0, so only its temperature matters.
    return Tsat <= WorkingRangeFor(name).High - 10.0 && d <= 10.0;
}

// googletest builds a new fixture for each test and each parameter. lib is therefore opened afresh
// every time, and its state does not carry over between tests.
class RdfFluid : public ::testing::TestWithParam<Fluid> {
protected:
    // Runs after the member initialiser has opened the data file, so lib is ready to select from.
    void SetUp() override
    {
        // GetParam returns the Fluid currently being tested. Select is given its name string.
        lib.Select(GetParam().Name);
        // ASSERT in SetUp stops the test body from running when the section is missing. Without
        // it, every property check would run against a selection that was not found.
        ASSERT_TRUE(lib.SelectionFound()) << GetParam().Name;
        // The value returned here is discarded. Each test body later compares GetError with reNone
        // after its own calls.
        lib.GetError();
    }

    // Default member initialiser. It runs before SetUp and opens the file named by DataFile.
    engine::TRefrigLib lib{DataFile()};
};

// Checks the section order of the data file. Index 1 must be R22, and the last of the 13 entries,
// index 12, must be R1234ze(E).
TEST(RdfFile, ListsTheRefrigerantsWithR134aFirstAndR22Second)
{
    // A local library rather than the shared engine::RefrigLib, so this test changes no global
    // state.
    engine::TRefrigLib lib(DataFile());
    const std::vector<std::string> expected = {"R134a", "R22",  "R404A", "R407C",   "R410A",  "R507A",     "R717",
                                               "R32",   "R290", "R600a", "R744",    "R1234yf", "R1234ze(E)"};
    // Compared as a whole vector, so an extra, missing or reordered section fails here.
    EXPECT_EQ(lib.RefrigerantNames, expected);
    // Selection by position: 1 is the second entry of the list above.
    lib.SelectByIndex(1);
    EXPECT_EQ(lib.Data().RNumber, "R22");
    EXPECT_TRUE(lib.SelectionFound());
    // The lower-case name still finds the section. SelectedIndex then reports 12 and RNumber keeps
    // the case used in the file.
    lib.Select("r1234ze(e)");  // names are matched without regard to case, parentheses and all
    EXPECT_TRUE(lib.SelectionFound());
    EXPECT_EQ(lib.SelectedIndex(), 12);
    EXPECT_EQ(lib.Data().RNumber, "R1234ze(E)");
}

// Requires the R22 section of the data file to match BuiltInRefrigerant field by field: identity
// strings, the eight scalars and the seventeen lists below.
TEST(RdfFile, R22SectionIsTheBuiltInRecord)
{
    engine::TRefrigLib lib(DataFile());
    lib.Select("R22");
    ASSERT_TRUE(lib.SelectionFound());
    const engine::TRefrigData& f = lib.Data();
    const engine::TRefrigData& b = engine::BuiltInRefrigerant();
    EXPECT_EQ(f.InternalNumber, b.InternalNumber);
    EXPECT_EQ(f.RNumber, b.RNumber);
    EXPECT_EQ(f.Formula, b.Formula);
    EXPECT_EQ(f.ChemicalName, b.ChemicalName);
    EXPECT_EQ(f.CASNumber, b.CASNumber);
    EXPECT_EQ(f.RefTer, b.RefTer);
    EXPECT_EQ(f.Components, b.Components);
    EXPECT_EQ(f.RefState, b.RefState);
    EXPECT_EQ(f.SourceFile, b.SourceFile);
    EXPECT_EQ(f.FluidType, b.FluidType);
    // The scalars are copied into two parallel arrays so one loop can compare them. A failure
    // reports only the array index, from 0 for TCrit to 7 for TMin.
    const double fs[] = {f.TCrit, f.PCrit, f.DCrit, f.wm, f.TTrip, f.TBoil, f.TMax, f.TMin};
    const double bs[] = {b.TCrit, b.PCrit, b.DCrit, b.wm, b.TTrip, b.TBoil, b.TMax, b.TMin};
    // std::size on the array gives 8 elements, the same for fs and bs.
    for (std::size_t i = 0; i < std::size(fs); ++i)
        EXPECT_EQ(fs[i], bs[i]) << "scalar " << i;
// The macro turns each member name into a string with #x, so a failing list comparison names the
// member. It is undefined again right after use.
#define VT_SAME_LIST(x) EXPECT_EQ(f.x, b.x) << #x
    VT_SAME_LIST(dp); VT_SAME_LIST(bp); VT_SAME_LIST(lh); VT_SAME_LIST(th); VT_SAME_LIST(vh); VT_SAME_LIST(sh);
    VT_SAME_LIST(vv); VT_SAME_LIST(sv); VT_SAME_LIST(ic); VT_SAME_LIST(sc); VT_SAME_LIST(lv); VT_SAME_LIST(cl);
    VT_SAME_LIST(cv); VT_SAME_LIST(ul); VT_SAME_LIST(uv); VT_SAME_LIST(kl); VT_SAME_LIST(kv);
#undef VT_SAME_LIST
    // Fixed expected text, in the pattern that IdentityKeys checks for the other refrigerants:
    // RNumber, then chemical name and formula in parentheses.
    EXPECT_EQ(lib.DisplayName(), "R22 (chlorodifluoromethane, CHClF2)");
}

// Checks that each fitted section carries its own identity. Every key it compares must differ from
// R22, so a section holding unchanged R22 identity data fails.
TEST_P(RdfFluid, IdentityKeysAreTheRefrigerantsOwn)
{
    const engine::TRefrigData& d = lib.Data();
    const engine::TRefrigData& r22 = engine::BuiltInRefrigerant();
    // GetParam().Name is a const char*, and EXPECT_EQ compares it with the std::string RNumber by
    // content.
    EXPECT_EQ(d.RNumber, GetParam().Name);
    EXPECT_FALSE(d.ChemicalName.empty());
    EXPECT_NE(d.ChemicalName, r22.ChemicalName);
    EXPECT_NE(d.Formula, r22.Formula);
    EXPECT_NE(d.TCrit, r22.TCrit);
    EXPECT_NE(d.wm, r22.wm);
    // Every fitted refrigerant must declare the IIR reference state, which is the reference the
    // tables of kFluids use.
    EXPECT_EQ(d.RefState, "IIR");
    // DisplayName is rebuilt from the fields here, so this test also pins the format of the
    // display name.
    EXPECT_EQ(lib.DisplayName(), d.RNumber + " (" + d.ChemicalName + ", " + d.Formula + ")");
}

// Checks the usable temperature range that the library reports from the selected section.
TEST_P(RdfFluid, UsableRangeCoversTheWorkingRangeAndStaysBelowTheCriticalPoint)
{
    const WorkingRange w = WorkingRangeFor(GetParam().Name);
    // The usable range may extend beyond the working range on either side, but must not be
    // narrower.
    EXPECT_LE(lib.LowTemperature(), w.Low);
    EXPECT_GE(lib.HighTemperature(), w.High);
    // Strictly below TCrit, so the top of the range never reaches the critical temperature itself.
    EXPECT_LT(lib.HighTemperature(), lib.Data().TCrit);
    // Every reference point of this table lies inside the range it vouches for.
    for (const SatPoint& p : GetParam().Sat) {
        EXPECT_GE(p.T, lib.LowTemperature());
        EXPECT_LE(p.T, lib.HighTemperature());
    }
}

// Checks the saturation functions at every reference row, choosing for each row the tolerance of
// the region it lies in.
TEST_P(RdfFluid, SaturationPropertiesMeetTheBounds)
{
    // The bounds are computed once per test, not once per row.
    const Bounds b = BoundsFor(GetParam().Name);
    for (const SatPoint& p : GetParam().Sat) {
        // Adds the row temperature to every failure message inside this loop body.
        SCOPED_TRACE("T = " + std::to_string(p.T));
        EXPECT_LE(RelDev(lib.DewPressure(p.T), p.PDew), b.Pressure);
        // The inverse check on the dew pressure: DewTemperature of the reference pressure must
        // land within 0.3 K. This bound is fixed for all refrigerants.
        EXPECT_NEAR(lib.DewTemperature(p.PDew), p.T, 0.3);
        // The bubble-point fit is reached only through BubbleTemperature: the reference
        // temperature must lie between the temperatures of the pressures the bound allows.
        EXPECT_LE(lib.BubbleTemperature(p.PBubble * (1.0 - b.Pressure)), p.T);
        // For R407C at -40 °C, the reference pressure of 120256.94 Pa gives probe pressures of
        // about 119355 and 121159 Pa. BubbleTemperature must return no more than -40 at the first
        // and no less than -40 at the second.
        EXPECT_GE(lib.BubbleTemperature(p.PBubble * (1.0 + b.Pressure)), p.T);
        // Absolute tolerance in J/kg, taken from the bounds of this refrigerant.
        EXPECT_NEAR(lib.LiquidEnthalpy(p.T), p.hLiq, b.LiquidEnthalpy);
        // Saturated vapour enthalpy obtained as superheated enthalpy at zero superheat: saturation
        // and vapour temperature are both p.T.
        const double hVap = lib.SuperheatedEnthalpy(p.T, p.T);
        // Rows within the suction states are compared directly in J/kg. Rows above them are
        // converted to kelvin by the slope below.
        if (IsSuctionState(GetParam().Name, p.T, 0.0)) {
            EXPECT_NEAR(hVap, p.hVap, b.SuctionEnthalpy);
        } else {
            // in kelvin at the slope of the isobar there
            const double slope = lib.SuperheatedEnthalpy(p.T, p.T + 1.0) - hVap;
            EXPECT_LE(std::fabs(hVap - p.hVap) / slope, b.CondensingK);
        }
        // Relative bound on the saturated liquid volume. The vapour volume in the next line is
        // taken at the dew pressure and zero superheat.
        EXPECT_LE(RelDev(lib.LiquidVolume(p.T), p.vLiq), b.Volume);
        EXPECT_LE(RelDev(lib.SuperheatedVolume(lib.DewPressure(p.T), p.T), p.vVap), b.Volume);
        // The liquid viscosity is checked at every row. The vapour viscosity is checked only at
        // suction rows.
        EXPECT_LE(RelDev(lib.LiquidViscosity(p.T), p.muLiq), b.Viscosity);
        // The cycle asks for the vapour viscosity at suction and discharge states only; saturated
        // vapour above the suction states is denser than any of them.
        if (IsSuctionState(GetParam().Name, p.T, 0.0)) {
            EXPECT_LE(RelDev(lib.VapourViscosity(p.T), p.muVap), b.SuctionViscosity);
        }
    }
    // Checked once after the whole loop, so any error raised by any call in the loop fails the
    // test.
    EXPECT_EQ(lib.GetError(), engine::reNone);
}

// Checks each superheated reference point for volume and temperature recovery, and for enthalpy
// where the point is a suction state.
TEST_P(RdfFluid, SuperheatedVapourMeetsTheBounds)
{
    const Bounds b = BoundsFor(GetParam().Name);
    for (const SuperheatPoint& p : GetParam().Superheat) {
        SCOPED_TRACE("Tsat = " + std::to_string(p.Tsat) + ", d = " + std::to_string(p.d));
        // Computed once and used twice: to decide whether the enthalpy is compared and to pick the
        // tolerance for the temperature.
        const bool suction = IsSuctionState(GetParam().Name, p.Tsat, p.d);
        if (suction) {
            EXPECT_NEAR(lib.SuperheatedEnthalpy(p.Tsat, p.Tsat + p.d), p.h, b.SuctionEnthalpy);
        }
        // Evaluated at the dew pressure of Tsat, matching how the reference SuperheatPoint was
        // taken.
        EXPECT_LE(RelDev(lib.SuperheatedVolume(lib.DewPressure(p.Tsat), p.Tsat + p.d), p.v), b.Volume);
        // the temperature comes back from the enthalpy, as the discharge temperature does
        EXPECT_NEAR(lib.TemperatureFromEnthalpy(lib.DewPressure(p.Tsat), p.h), p.Tsat + p.d,
                    suction ? b.SuctionK : b.CondensingK);
    }
    // A single error check after all rows, just as in the saturation test.
    EXPECT_EQ(lib.GetError(), engine::reNone);
}

// Checks CompressionWork against the isentropic work and, for superheated end states, the
// temperature that enthalpy gives back.
TEST_P(RdfFluid, CompressionWorkAndDischargeTemperatureMeetTheBounds)
{
    const Bounds b = BoundsFor(GetParam().Name);
    for (const CompressionPoint& p : GetParam().Compression) {
        SCOPED_TRACE("Te = " + std::to_string(p.Te) + ", Tc = " + std::to_string(p.Tc) + ", d = " +
                     std::to_string(p.d));
        // The third argument is the suction temperature, Te + d, not the superheat itself.
        const double w = lib.CompressionWork(p.Te, p.Tc, p.Te + p.d);
        // Relative bound on the work; the default of 0.02 is never changed in BoundsFor.
        EXPECT_LE(RelDev(w, p.w), b.Work);
        // The 0.5 K margin skips rows whose end state is two-phase. There TDischarge equals Tc,
        // and a temperature recovered from enthalpy means nothing.
        if (p.TDischarge > p.Tc + 0.5) {
            // Isentropic end enthalpy: the suction enthalpy plus the work, both in J/kg.
            const double h = lib.SuperheatedEnthalpy(p.Te, p.Te + p.d) + w;
            EXPECT_NEAR(lib.TemperatureFromEnthalpy(lib.DewPressure(p.Tc), h), p.TDischarge, b.IsentropicK);
        }
    }
    // Errors from any row show up here, after the loop.
    EXPECT_EQ(lib.GetError(), engine::reNone);
}

// Runs the discharge temperature solve over a grid that covers the whole usable range. It requires
// no error, a result above Tc, and that the result reproduces its enthalpy.
TEST_P(RdfFluid, DischargeTemperatureIsSolvedForEveryCycleOfTheRange)
{
    // The steps of the cycle calculation: suction enthalpy, work at efficiency 0.72, then the
    // temperature of that enthalpy at the condensing pressure. Every lift the range allows, down
    // to the narrowest, where the discharge gas of a dry refrigerant lies barely above saturation.
    const double low = lib.LowTemperature();
    // Both limits are read from the selected section rather than from WorkingRangeFor.
    const double high = lib.HighTemperature();
    // Condensing temperatures go up in 5 K steps from low + 5. The +4.999 lets one more pass run
    // when high is not on the grid. With low -40 and high 57, tc runs -35 … 55, then 60 is clamped
    // to 57, and 62 ends the loop.
    for (double tc = low + 5.0; tc <= high + 4.999; tc += 5.0) {
        // Clamping the loop variable itself makes the next step high + 5, which exceeds high +
        // 4.999. The clamped pass is therefore always the last.
        tc = std::min(tc, high);
        // The lifts of 1 K and 2.5 K are always tried. They are the narrowest lifts, where a dry
        // refrigerant's discharge gas lies closest to saturation.
        std::vector<double> lifts = {1.0, 2.5};
        // Further lifts in 5 K steps, as long as te stays at or above low. The 1e-9 keeps the lift
        // that lands exactly on low despite rounding.
        for (double lift = 5.0; tc - lift >= low - 1e-9; lift += 5.0)
            lifts.push_back(lift);
        for (const double lift : lifts) {
            // Evaporating temperature for this lift, below tc.
            const double te = tc - lift;
            // Each cycle runs saturated and with 30 K suction superheat.
            for (const double superheat : {0.0, 30.0}) {
                SCOPED_TRACE("Te = " + std::to_string(te) + ", Tc = " + std::to_string(tc) +
                             ", superheat = " + std::to_string(superheat));
                // Suction enthalpy at the evaporating saturation temperature plus the superheat.
                const double hs = lib.SuperheatedEnthalpy(te, te + superheat);
                // Work divided by 0.72 gives the actual compression work. For example, 28228 J/kg
                // becomes about 39206 J/kg, which is added to the suction enthalpy.
                const double hd = lib.CompressionWork(te, tc, te + superheat) / 0.72 + hs;
                // Discharge temperature found from hd at the dew pressure of tc.
                const double td = lib.TemperatureFromEnthalpy(lib.DewPressure(tc), hd);
                // Checked inside the loop, so a failure is reported with the SCOPED_TRACE of the
                // exact cycle.
                EXPECT_EQ(lib.GetError(), engine::reNone);
                // The result must be superheated vapour, strictly above the condensing
                // temperature.
                EXPECT_GT(td, tc);
                // Round trip: the enthalpy at the solved temperature must match hd to within 0.01
                // J/kg.
                EXPECT_NEAR(lib.SuperheatedEnthalpy(tc, td), hd, 0.01);
            }
        }
    }
}

// One cycle per refrigerant through the engine's cycle calculation: 12 kW, 10 K suction
// superheat, 5 K sub-cooling. Reference: dew pressure at Te, vapour enthalpy at Te + 10 K and
// liquid enthalpy at Tc − 5 K, so the mass flow is 12 / (hSuction − hLiquid).
struct CyclePoint {
    // Must match a section name, since the test calls Select with it and asserts that it was
    // found.
    const char* Name;
    double Te, Tc;
    // In pascals, while the engine's Cycle.EvapPressure is multiplied by 1000 before the
    // comparison.
    double PEvap;             // Pa
    // Together these give the expected mass flow. For R134a, 401180.79 − 249006.66 = 152174.13
    // J/kg, or 152.174 kJ/kg, and 12 / 152.174 ≈ 0.0789.
    double hSuction, hLiquid; // J/kg
};

// One cycle per fitted refrigerant, most at -10/40 °C. R744 uses -41/-1 °C, within its 20 °C top,
// and R1234yf evaporates at -8 °C.
const CyclePoint kCycles[] = {
    {"R134a", -10, 40, 200603.3075, 401180.7934, 249006.6633},
    {"R404A", -10, 40, 430764.1735, 369997.2022, 251973.9361},
    {"R407C", -10, 40, 319780.9329, 413390.457, 252339.636},
    {"R410A", -10, 40, 572675.5955, 428120.7383, 257193.7092},
    {"R507A", -10, 40, 449277.8325, 366253.8993, 251759.9014},
    {"R717", -10, 40, 290639.5164, 1475296.195, 365880.3542},
    {"R32", -10, 40, 582632.4235, 524028.0583, 265303.3677},
    {"R290", -10, 40, 345279.9414, 580294.7298, 292839.1954},
    {"R600a", -10, 40, 108450.0057, 556683.7163, 283672.0996},
    {"R744", -41, -1, 968010.7621, 445118.8663, 185709.397},
    {"R1234yf", -8, 40, 238597.4107, 367016.3942, 247644.4449},
    {"R1234ze(E)", -10, 40, 147435.3263, 385843.7335, 247842.8105},
};

// Drives the global cycle calculation through engine::RefrigLib and the engine's global inputs.
// Every input is set again before each CalcCycle, so no value carries over from the previous
// refrigerant.
TEST(RdfCycle, MassFlowOfEachRefrigerantFollowsTheReference)
{
    // A reference to the engine's shared library. Open and Select here change the state that
    // CalcCycle reads.
    engine::TRefrigLib& lib = engine::RefrigLib();
    // Reopens the data file, so the test does not depend on what the shared library held before.
    lib.Open(DataFile());
    for (const CyclePoint& c : kCycles) {
        SCOPED_TRACE(c.Name);
        lib.Select(c.Name);
        ASSERT_TRUE(lib.SelectionFound());
        // Duty in kW: the 12 in the expected mass flow below is this same value.
        engine::Duty = 12.0;
        engine::EvapTemp = c.Te;
        engine::CondTemp = c.Tc;
        engine::Superheat = 10.0;
        engine::Subcooling = 5.0;
        // Reads the globals set above and fills engine::Cycle, engine::MassFlow and
        // engine::DischargeTemp, which the checks below read.
        engine::CalcCycle();
        EXPECT_EQ(lib.GetError(), engine::reNone);
        // Scaled by 1000 to compare with the pascals of PEvap, with the same 0.75 % as the default
        // pressure bound.
        EXPECT_LE(RelDev(engine::Cycle.EvapPressure * 1000.0, c.PEvap), 0.0075);
        // 1.5 %: the enthalpy bounds of both states on the smallest refrigerating effect here
        EXPECT_LE(RelDev(engine::MassFlow, 12.0 / ((c.hSuction - c.hLiquid) * 0.001)), 0.015);
        // Besides the reference checks, the result must be physically ordered: discharge above
        // condensing temperature, and liquid denser than discharge gas, which is denser than
        // suction gas.
        EXPECT_GT(engine::DischargeTemp, c.Tc);
        EXPECT_GT(engine::Cycle.DischargeDensity, engine::Cycle.SuctionDensity);
        EXPECT_GT(engine::Cycle.LiquidDensity, engine::Cycle.DischargeDensity);
    }
}

// The mass flow sets every line's pressure drop, and the refrigerating effect that sets it
// comes from the suction enthalpy near saturation: four cycles per refrigerant from a low
// evaporating to the highest condensing temperature, 10 K suction superheat, 5 K sub-cooling.
// Reference: dew pressure at Te, vapour enthalpy at Te + 10 K and that pressure, liquid
// enthalpy at Tc - 5 K. Within 1 % for every refrigerant at these everyday cycles.
const CyclePoint kRangeCycles[] = {
    {"R134a", -30, 35, 84377.74278, 388149.8248, 241722.4038},
    {"R134a", -10, 40, 200603.3075, 401180.7934, 249006.6633},
    {"R134a", 5, 50, 349658.6079, 410616.8114, 263942.938},
    {"R134a", 10, 55, 414607.4674, 413669.0083, 271623.1692},
    {"R404A", -40, 35, 130974.933, 351614.186, 244029.0533},
    {"R404A", -10, 40, 430764.1735, 369997.2022, 251973.9361},
    {"R404A", 5, 50, 701858.1543, 378433.0147, 268676.8763},
    {"R404A", 10, 55, 815747.1359, 381074.3782, 277572.6174},
    {"R407C", -30, 35, 138689.465, 401645.8863, 244459.7236},
    {"R407C", -10, 40, 319780.9329, 413390.457, 252339.636},
    {"R407C", 5, 50, 546905.5521, 421534.7995, 268670.1465},
    {"R407C", 10, 55, 644881.3016, 424083.1355, 277183.7568},
    {"R410A", -30, 35, 269349.0165, 418731.243, 248381.5802},
    {"R410A", -10, 40, 572675.5955, 428120.7383, 257193.7092},
    {"R410A", 5, 50, 933176.1684, 434005.4368, 275848.0595},
    {"R410A", 10, 55, 1084818.447, 435687.3555, 285882.1172},
    {"R507A", -40, 35, 138655.2988, 348004.1528, 243832.3955},
    {"R507A", -10, 40, 449277.8325, 366253.8993, 251759.9014},
    {"R507A", 5, 50, 728376.9297, 374611.0456, 268465.8235},
    {"R507A", 10, 55, 845363.327, 377224.5358, 277396.6805},
    {"R717", -40, 35, 71633.27336, 1430243.378, 341572.6715},
    {"R717", -10, 40, 290639.5164, 1475296.195, 365880.3542},
    {"R717", 5, 50, 515560.1243, 1493954.038, 415296.7245},
    {"R717", 10, 55, 614790.2086, 1499475.488, 440461.1123},
    {"R32", -30, 35, 273441.8195, 515938.9208, 255316.8234},
    {"R32", -10, 40, 582632.4235, 524028.0583, 265303.3677},
    {"R32", 5, 50, 951448.0197, 528417.0786, 286307.8749},
    {"R32", 10, 55, 1106905.35, 529490.7529, 297486.4609},
    {"R290", -30, 35, 167832.1561, 555651.6347, 278833.351},
    {"R290", -10, 40, 345279.9414, 580294.7298, 292839.1954},
    {"R290", 5, 50, 551116.6058, 598215.5508, 321789.6845},
    {"R290", 10, 55, 636601.5642, 604033.0615, 336801.1866},
    {"R600a", -30, 35, 46622.25037, 529035.9988, 271241.0539},
    {"R600a", -10, 40, 108450.0057, 556683.7163, 283672.0996},
    {"R600a", 5, 50, 186720.2855, 577737.7307, 309073.0126},
    {"R600a", 10, 55, 220614.4182, 584790.9364, 322059.8548},
    {"R744", -46, -10, 800150.7238, 443499.5295, 165341.7949},
    {"R744", -31, 5, 1380394.191, 447641.3113, 200000},
    {"R744", -16, 15, 2223698.812, 449290.9565, 225729.6501},
    {"R744", -1, 20, 3393782.793, 447631.8434, 239989.1591},
    {"R1234yf", -28, 35, 108098.2503, 352929.9225, 240513.2973},
    {"R1234yf", -8, 40, 238597.4107, 367016.3942, 247644.4449},
    {"R1234yf", 7, 50, 397833.4543, 377380.7511, 262298.4593},
    {"R1234yf", 12, 55, 465612.6528, 380765.9208, 269851.177},
    {"R1234ze(E)", -30, 35, 61094.30489, 371174.9242, 240777.5483},
    {"R1234ze(E)", -10, 40, 147435.3263, 385843.7335, 247842.8105},
    {"R1234ze(E)", 5, 50, 259344.3306, 396628.9155, 262265.8124},
    {"R1234ze(E)", 10, 55, 308356.9, 400157.7788, 269641.9247},
};

// Same procedure as the single-cycle test, but over four cycles per refrigerant and with a tighter
// mass flow bound of 1 %.
TEST(RdfCycle, MassFlowAcrossTheRangeFollowsTheReference)
{
    engine::TRefrigLib& lib = engine::RefrigLib();
    lib.Open(DataFile());
    for (const CyclePoint& c : kRangeCycles) {
        // The trace names the refrigerant and both temperatures, since each refrigerant appears
        // four times.
        SCOPED_TRACE(std::string(c.Name) + ": Te " + std::to_string(c.Te) + ", Tc " + std::to_string(c.Tc));
        lib.Select(c.Name);
        ASSERT_TRUE(lib.SelectionFound());
        engine::Duty = 12.0;
        engine::EvapTemp = c.Te;
        engine::CondTemp = c.Tc;
        engine::Superheat = 10.0;
        engine::Subcooling = 5.0;
        // Shares global state with the other RdfCycle tests: the selected refrigerant and the
        // inputs stay set after the test ends.
        engine::CalcCycle();
        EXPECT_EQ(lib.GetError(), engine::reNone);
        EXPECT_LE(RelDev(engine::Cycle.EvapPressure * 1000.0, c.PEvap), 0.0075);
        // The expected mass flow is 12 divided by the refrigerating effect in kJ/kg, as in the
        // table comment.
        EXPECT_LE(RelDev(engine::MassFlow, 12.0 / ((c.hSuction - c.hLiquid) * 0.001)), 0.01);
    }
}

// A share of the reference cycles of each usable range (tests/rdf/RdfCycles.csv, written by
// tools/fit_rdf.py --cycle-points): evaporating every 10 K from the bottom, condensing every 10 K
// down from the top, suction superheat 0, 10 and 20 K, the liquid at 0 and 5 K sub-cooling; the
// discharge state at the compressor efficiency of the cycle calculation.
struct ReferenceCycle {
    // One row of RdfCycles.csv after its name column. The fields follow the CSV column order,
    // since ReferenceCycles fills them in order.
    double Te, Tc, Superheat;
    double hSuction;    // J/kg
    // Indexed by the loop variable sc, 0 or 1, which is also multiplied by 5 to give the
    // sub-cooling passed to SolveCycle.
    double hLiquid[2];  // J/kg, sub-cooling 0 and 5 K
    double TDischarge;  // °C
    double vDischarge;  // m³/kg
    double muDischarge; // Pa·s
    // An empty CSV field becomes NaN. The viscosity test counts only rows where this is not NaN.
    double muSuction;   // Pa·s, NaN where the reference has no such state
};

// Reads the whole CSV on every call and keeps only the rows whose first field equals name. A
// missing or unreadable file yields an empty vector, which the callers' ASSERT_GE of 50 rows then
// catches.
std::vector<ReferenceCycle> ReferenceCycles(const std::string& name)
{
    // The path is built from the VT_SOURCE_DIR macro, so the file is read from the source tree.
    std::ifstream in(std::filesystem::path(VT_SOURCE_DIR) / "tests" / "rdf" / "RdfCycles.csv");
    std::vector<ReferenceCycle> out;
    std::string line;
    // Skips the header line. If the file cannot be opened, this getline fails and so does the
    // loop, leaving out empty.
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string_view> f;
        std::string_view rest = line;
        // Splits at every comma. The string_view pieces point into line and are only valid until
        // the next getline. For "a,,b" the loop pushes "a" and "", and the line after it pushes
        // "b".
        for (std::size_t cut; (cut = rest.find(',')) != std::string_view::npos; rest.remove_prefix(cut + 1))
            f.push_back(rest.substr(0, cut));
        // The text after the last comma is the final field. A line without commas gives a single
        // field.
        f.push_back(rest);
        // Exactly 11 fields: the name plus the ten values of ReferenceCycle. A wrong count throws,
        // so a malformed line fails the test instead of being skipped.
        if (f.size() != 11)
            throw std::runtime_error("RdfCycles.csv: " + line);
        // Rows of other refrigerants are passed over only after the field-count check, so a bad
        // line anywhere in the file throws.
        if (f[0] != name)
            continue;
        // Aggregate initialisation in member order. The empty check on f[10] happens before
        // conversion, so an empty suction viscosity becomes NaN rather than being converted.
        out.push_back({StrToFloat(f[1]), StrToFloat(f[2]), StrToFloat(f[3]), StrToFloat(f[4]),
                       {StrToFloat(f[5]), StrToFloat(f[6])}, StrToFloat(f[7]), StrToFloat(f[8]), StrToFloat(f[9]),
                       f[10].empty() ? std::nan("") : StrToFloat(f[10])});
    }
    return out;
}

// Linear between order statistics, as the fitting tool's table counts.
double Percentile(std::vector<double> v, double q)
{
    // The vector is taken by value, so sorting does not reorder the caller's errors.
    std::sort(v.begin(), v.end());
    // Fractional index into the sorted values. With 5 values and q = 0.95, pos = 0.95 × 4 = 3.8.
    const double pos = q * static_cast<double>(v.size() - 1);
    // Truncates to the lower neighbour: 3 in the example above.
    const auto i = static_cast<std::size_t>(pos);
    // Interpolates between v[i] and v[i + 1]: the example gives v[3] + 0.8 × (v[4] − v[3]). At q =
    // 1, or with a single value, no upper neighbour exists and v[i] is returned.
    return i + 1 < v.size() ? v[i] + (pos - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

// Runs every reference cycle of the refrigerant through SolveCycle. It bounds the mass flow with
// and without sub-cooling, the discharge volume, and the discharge temperature error per cycle, at
// the 95th percentile and at the median.
TEST_P(RdfFluid, ReferenceCyclesMeetTheDischargeAndMassFlowBounds)
{
    const Bounds b = BoundsFor(GetParam().Name);
    // The CSV is read once per test. The viscosity test reads it again.
    const std::vector<ReferenceCycle> cycles = ReferenceCycles(GetParam().Name);
    // Guards against a missing file or refrigerant, either of which would leave cycles empty and
    // make the loop check nothing.
    ASSERT_GE(cycles.size(), 50u);
    std::vector<double> errors;
    for (const ReferenceCycle& c : cycles) {
        // sc selects both the hLiquid entry and the 5 K sub-cooling passed to SolveCycle.
        for (const int sc : {0, 1}) {
            SCOPED_TRACE("Te = " + std::to_string(c.Te) + ", Tc = " + std::to_string(c.Tc) + ", superheat = " +
                         std::to_string(c.Superheat) + ", sub-cooling = " + std::to_string(5 * sc));
            // Uses the fixture's own lib rather than the shared engine library, with duty 12 and
            // the engine's CompressorEfficiency.
            const engine::TCycleSolution s = engine::SolveCycle(lib, 12.0, c.Te, c.Tc, c.Superheat, 5.0 * sc,
                                                                engine::CompressorEfficiency, "reference cycle");
            EXPECT_EQ(lib.GetError(), engine::reNone);
            // Expected mass flow from the CSV enthalpies in kJ/kg, bounded by this refrigerant's
            // MassFlow.
            EXPECT_LE(RelDev(s.MassFlow, 12.0 / ((c.hSuction - c.hLiquid[sc]) * 0.001)), b.MassFlow);
            // The discharge state is checked only without sub-cooling, so errors holds exactly one
            // entry per cycle.
            if (sc == 0) {
                const double e = std::fabs(s.DischargeTemp - c.TDischarge);
                // Absolute error in kelvin against the worst-case bound. It is also stored for the
                // percentile checks after the loop.
                EXPECT_LE(e, b.DischargeMaxK);
                errors.push_back(e);
                // The specific volume is the inverse of the solver's density, in m³/kg, to match
                // the CSV column.
                EXPECT_LE(RelDev(1.0 / s.State.DischargeDensity, c.vDischarge), b.DischargeVolume);
            }
        }
    }
    // Checked over all cycles of this refrigerant together, after the per-cycle checks.
    EXPECT_LE(Percentile(errors, 0.95), b.Discharge95K);
    // Median taken as the 0.5 percentile, with the same interpolation.
    EXPECT_LE(Percentile(errors, 0.5), b.DischargeMedianK);
}

// The viscosity the cycle hands to the line sizing: at the suction state and at the discharge
// state, hundreds of kelvin above the saturated vapour the data were once fitted to.
TEST_P(RdfFluid, ReferenceCyclesMeetTheVapourViscosityBounds)
{
    // Checks the vapour viscosity at both ends of the compressor for every reference cycle, with
    // sub-cooling fixed at 0.
    const Bounds b = BoundsFor(GetParam().Name);
    const std::vector<ReferenceCycle> cycles = ReferenceCycles(GetParam().Name);
    ASSERT_GE(cycles.size(), 50u);
    std::vector<double> errors;
    // Counts the cycles that have a suction viscosity reference, for the coverage check at the
    // end.
    std::size_t suction = 0;
    for (const ReferenceCycle& c : cycles) {
        SCOPED_TRACE("Te = " + std::to_string(c.Te) + ", Tc = " + std::to_string(c.Tc) + ", superheat = " +
                     std::to_string(c.Superheat));
        // Sub-cooling is 0 here, since only the vapour states are checked.
        const engine::TCycleSolution s = engine::SolveCycle(lib, 12.0, c.Te, c.Tc, c.Superheat, 0.0,
                                                            engine::CompressorEfficiency, "reference cycle");
        EXPECT_EQ(lib.GetError(), engine::reNone);
        // Relative error at the discharge state, kept for the 95th-percentile check.
        const double e = RelDev(s.State.DischargeViscosity, c.muDischarge);
        // The failure message adds the solved discharge temperature, which the trace does not
        // show.
        EXPECT_LE(e, b.DischargeViscosity) << "discharge at " << s.DischargeTemp;
        errors.push_back(e);
        // NaN marks the cycles for which the CSV gives no suction viscosity.
        if (!std::isnan(c.muSuction)) {
            EXPECT_LE(RelDev(s.State.SuctionViscosity, c.muSuction), b.SuctionViscosity);
            ++suction;
        }
    }
    // The percentile bound is tighter than the per-cycle bound, so a small number of cycles may
    // come close to the limit but not most of them.
    EXPECT_LE(Percentile(errors, 0.95), b.DischargeViscosity95);
    // every evaporating temperature has its saturated suction state
    EXPECT_GE(suction, cycles.size() / 3);
}

// The corners of the usable range through the whole line sizing: the widest lift (where the
// discharge gas is hottest), the narrowest ones at both ends, and the middle. Fractions of the
// range from LowTemperature to HighTemperature.
struct Corner {
    // Label used only in the trace message.
    const char* What;
    // Fractions of the usable span, not temperatures. With a range of -40 to 55 °C, 0.03 gives -40
    // + 0.03 × 95 = -37.15 °C.
    double Te, Tc;
};

// Six corner pairs. Each is run with three superheats and two sub-coolings for every refrigerant
// in the file.
const Corner kCorners[] = {
    {"lowest evaporating, highest condensing", 0.0, 1.0},
    {"lowest evaporating, small lift", 0.0, 0.03},
    {"highest condensing, small lift", 0.97, 1.0},
    {"lowest evaporating, middle condensing", 0.0, 0.5},
    {"middle evaporating, highest condensing", 0.5, 1.0},
    {"quarter to three quarters", 0.25, 0.75},
};

// Sizes the suction, liquid and discharge lines at each corner of every refrigerant's usable
// range, including R22, since it loops over all names in the file. It requires no exception, no
// library error and a valid result for each line.
TEST(RdfCycle, EveryCornerOfTheUsableRangeIsSized)
{
    // The shared engine library: SizeAllLines reads the selection made through it.
    engine::TRefrigLib& lib = engine::RefrigLib();
    lib.Open(DataFile());
    std::vector<std::string> work;
    // Loads the default tube tables before any sizing. work is an output that the test does not
    // examine.
    engine::ParseTubeTable(engine::DefaultImperialOD, engine::DefaultMetricNom, engine::DefaultMetricOD,
                           engine::DefaultWallThickness, engine::DefaultMetricID, work);
    engine::Duty = 12.0;
    // The chained assignment sets all three line lengths to 10.
    engine::SuctionLength = engine::LiquidLength = engine::DischargeLength = 10.0;
    // A copy, so the loop does not iterate over the library's own member while Select is called on
    // it.
    const std::vector<std::string> names = lib.RefrigerantNames;
    // Guards against an empty file list, which would leave the test passing without sizing
    // anything.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        lib.Select(name);
        ASSERT_TRUE(lib.SelectionFound()) << name;
        const double low = lib.LowTemperature();
        const double span = lib.HighTemperature() - low;
        for (const Corner& c : kCorners) {
            for (const double superheat : {0.0, 7.5, 30.0}) {
                for (const double subcooling : {0.0, 10.0}) {
                    // Corner temperatures are computed from this refrigerant's own range, so every
                    // corner lies inside it.
                    engine::EvapTemp = low + c.Te * span;
                    engine::CondTemp = low + c.Tc * span;
                    engine::Superheat = superheat;
                    engine::Subcooling = subcooling;
                    SCOPED_TRACE(name + ", " + c.What + ": Te " + std::to_string(engine::EvapTemp) + ", Tc " +
                                 std::to_string(engine::CondTemp) + ", superheat " + std::to_string(superheat) +
                                 ", sub-cooling " + std::to_string(subcooling));
                    // Initialised to -1 and passed by reference to SizeAllLines. The test does not
                    // check them afterwards.
                    std::int32_t s = -1, l = -1, d = -1;
                    // EXPECT_NO_THROW lets the remaining checks run even if sizing throws.
                    EXPECT_NO_THROW(engine::SizeAllLines(s, l, d));
                    EXPECT_EQ(lib.GetError(), engine::reNone);
                    // The discharge temperature stays strictly above the condensing temperature
                    // even at the small-lift corners.
                    EXPECT_GT(engine::DischargeTemp, engine::CondTemp);
                    // the temperature found gives back the discharge enthalpy
                    EXPECT_NEAR(lib.SuperheatedEnthalpy(engine::CondTemp, engine::DischargeTemp),
                                engine::Cycle.DischargeEnthalpy, 0.01);
                    // Density and viscosity must be positive, since the line sizing uses both.
                    EXPECT_GT(engine::Cycle.DischargeDensity, 0.0);
                    EXPECT_GT(engine::Cycle.DischargeViscosity, 0.0);
                    // Walks every line index from liSuction through liDischarge, as integers.
                    for (int line = engine::liSuction; line <= engine::liDischarge; ++line)
                        EXPECT_TRUE(engine::IsLineResultValid(line)) << "line " << line;
                }
            }
        }
    }
}

// googletest accepts only letters, digits and underscores in parameter names. Every other
// character becomes an underscore, so R1234ze(E) becomes R1234ze_E_.
std::string ParamName(const ::testing::TestParamInfo<Fluid>& info)
{
    std::string s = info.param.Name;
    // The cast to unsigned char keeps std::isalnum defined for any char value.
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    // The twelve names of kFluids are still distinct after this replacement.
    return s;
}

// Creates one instance of each RdfFluid test per kFluids entry, named with the prefix Fitted and
// the cleaned refrigerant name. R22 has no entry there, so none of these tests run for it.
INSTANTIATE_TEST_SUITE_P(Fitted, RdfFluid, ::testing::ValuesIn(kFluids), ParamName);

} // namespace
