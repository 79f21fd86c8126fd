#include "decoder/plain_trig.h"

#include <cmath>
#include <cstdint>

double plain_sin(double x)
{
    // Into [-pi, pi], then by symmetry into [-pi/2, pi/2], where the series
    // converges fast.
    const double turns = x / (2 * kPi);
    double whole = static_cast<double>(static_cast<int64_t>(turns));
    if (turns < whole)
        whole -= 1;
    x -= whole * 2 * kPi;
    if (x > kPi)
        x -= 2 * kPi;
    if (x > kPi / 2)
        x = kPi - x;
    else if (x < -kPi / 2)
        x = -kPi - x;

    const double square = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n < 12; ++n) {
        term = -term * square / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double plain_cos(double x)
{
    return plain_sin(x + kPi / 2);
}

namespace {
// atan t for |t| <= 1: two halvings, tan(a/2) = t / (1 + sqrt(1 + t^2)), bring t within
// tan(pi/16), where the series is short. sqrt is rounded exactly everywhere.
double atan_unit(double t)
{
    for (int i = 0; i < 2; ++i)
        t = t / (1 + std::sqrt(1 + t * t));
    const double square = t * t;
    double term = t;
    double sum = t;
    for (int n = 1; n < 9; ++n) {
        term *= -square;
        sum += term / (2 * n + 1);
    }
    return 4 * sum;
}
}  // namespace

double plain_atan2(double y, double x)
{
    if (x == 0 && y == 0)
        return 0;
    const double ax = x < 0 ? -x : x;
    const double ay = y < 0 ? -y : y;
    double a = ay <= ax ? atan_unit(ay / ax) : kPi / 2 - atan_unit(ax / ay);
    if (x < 0)
        a = kPi - a;
    return y < 0 ? -a : a;
}

double plain_wrap(double angle)
{
    if (!(angle > -1e9 && angle < 1e9))
        return 0;  // no angle this code makes; NaN too
    if (angle > kPi || angle <= -kPi) {
        const double turns = angle / (2 * kPi);
        double whole = static_cast<double>(static_cast<int64_t>(turns));
        if (turns < whole)
            whole -= 1;
        angle -= whole * 2 * kPi;  // now in [0, 2 pi), give or take a rounding
        if (angle > kPi)
            angle -= 2 * kPi;
    }
    return angle;
}
