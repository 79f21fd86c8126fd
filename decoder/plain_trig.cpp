#include "decoder/plain_trig.h"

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
