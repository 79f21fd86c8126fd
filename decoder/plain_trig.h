#pragma once

// Sine and cosine from + - * / alone: the filtered measure builds its filters
// with them, and a maths library may round differently on each platform,
// which would change which bits a noisy recording gives.

constexpr double kPi = 3.14159265358979323846;

// sin x, to the last bit or two of a double, for |x| up to a million or so.
double plain_sin(double x);
// cos x, as plain_sin.
double plain_cos(double x);
// The angle of (x, y) in (-pi, pi], as atan2(y, x); 0 for (0, 0).
double plain_atan2(double y, double x);
// angle moved into (-pi, pi] by whole turns.
double plain_wrap(double angle);
