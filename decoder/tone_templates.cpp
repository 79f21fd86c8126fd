#include "decoder/tone_templates.h"

#include <cstring>
#include <initializer_list>

#include "decoder/plain_trig.h"

namespace {
constexpr int kMaxBasis = 3;

// A tone's cosine and sine over the window, centred on its middle.
void tone_basis(double* re, double* im, int length, double step)
{
    const double centre = (length - 1) / 2.0;
    for (int i = 0; i < length; ++i) {
        re[i] = plain_cos(step * (i - centre));
        im[i] = plain_sin(step * (i - centre));
    }
}

double dot(const double* a, const double* b, int length)
{
    double sum = 0;
    for (int i = 0; i < length; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Takes out of each of the two vectors its least-squares fit by the basis.
void remove_fit(double* re, double* im, int length, const double* const* basis, int count)
{
    double orthogonal[kMaxBasis][kMaxTemplateLength];
    double norms[kMaxBasis];
    for (int k = 0; k < count; ++k) {
        std::memcpy(orthogonal[k], basis[k], length * sizeof(double));
        for (int j = 0; j < k; ++j) {
            if (norms[j] <= 0)
                continue;
            const double share = dot(orthogonal[k], orthogonal[j], length) / norms[j];
            for (int i = 0; i < length; ++i)
                orthogonal[k][i] -= share * orthogonal[j][i];
        }
        norms[k] = dot(orthogonal[k], orthogonal[k], length);
        // What is left of a vector that the others already span is rounding.
        if (norms[k] < 1e-9)
            norms[k] = 0;
    }
    for (double* v : {re, im}) {
        for (int k = 0; k < count; ++k) {
            if (norms[k] <= 0)
                continue;
            const double share = dot(v, orthogonal[k], length) / norms[k];
            for (int i = 0; i < length; ++i)
                v[i] -= share * orthogonal[k][i];
        }
    }
}

// The squared correlation of a unit tone, averaged over its phase: for a
// sinusoid the mean of two phases a quarter cycle apart is that average.
double unit_score(const double* re, const double* im, int length, double step)
{
    double sum = 0;
    for (double phase : {0.0, kPi / 2}) {
        double real = 0, imaginary = 0;
        for (int i = 0; i < length; ++i) {
            const double x = plain_cos(step * i + phase);
            real += x * re[i];
            imaginary += x * im[i];
        }
        sum += real * real + imaginary * imaginary;
    }
    return sum / 2;
}
}  // namespace

void make_tone_templates(ToneTemplates& t, int length, double rate)
{
    t.length = length;
    const double low_step = 2 * kPi * kLowToneHz / rate;
    const double high_step = 2 * kPi * kHighToneHz / rate;
    // Zero past length: the whole arrays are copied below.
    double ones[kMaxTemplateLength] = {}, low_re[kMaxTemplateLength] = {}, low_im[kMaxTemplateLength] = {},
           high_re[kMaxTemplateLength] = {}, high_im[kMaxTemplateLength] = {};
    for (int i = 0; i < length; ++i)
        ones[i] = 1;
    tone_basis(low_re, low_im, length, low_step);
    tone_basis(high_re, high_im, length, high_step);
    double low_re_fit[kMaxTemplateLength], low_im_fit[kMaxTemplateLength], high_re_fit[kMaxTemplateLength],
        high_im_fit[kMaxTemplateLength];
    std::memcpy(low_re_fit, low_re, sizeof low_re);
    std::memcpy(low_im_fit, low_im, sizeof low_im);
    std::memcpy(high_re_fit, high_re, sizeof high_re);
    std::memcpy(high_im_fit, high_im, sizeof high_im);

    const double* const not_low[kMaxBasis] = {ones, high_re, high_im};
    const double* const not_high[kMaxBasis] = {ones, low_re, low_im};
    remove_fit(low_re_fit, low_im_fit, length, not_low, kMaxBasis);
    remove_fit(high_re_fit, high_im_fit, length, not_high, kMaxBasis);
    for (int i = 0; i < length; ++i) {
        t.taps[i][kLowRe] = low_re_fit[i];
        t.taps[i][kLowIm] = low_im_fit[i];
        t.taps[i][kHighRe] = high_re_fit[i];
        t.taps[i][kHighIm] = high_im_fit[i];
    }

    // A template that nothing is left of (a rate too low for its tone) scores nothing.
    const double low = unit_score(low_re_fit, low_im_fit, length, low_step);
    const double high = unit_score(high_re_fit, high_im_fit, length, high_step);
    t.low_weight = low > 1e-9 ? 1 / low : 0;
    t.high_weight = high > 1e-9 ? 1 / high : 0;
}
