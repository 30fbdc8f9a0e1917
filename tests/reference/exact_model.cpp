/*
 * Imitates extended-precision arithmetic one operation at a time and uses it to read decimal
 * tokens, format doubles and interpolate points on a line. Operands are held in X, and apply
 * rounds each result once and reports a trapped condition, which numberValue and interpolateCorner
 * return at once. Results leave through store, which rounds a second time to a double, so the
 * order of operations is part of the answer and must not be rearranged. The exponent limits are
 * state of MPFR itself, set when the first X is built.
 */
#include "exact_model.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gmp.h>
#include <mpfr.h>

namespace naroze::reference {
namespace {

// The x87 double-extended format in MPFR's terms: 64 bits, values below 2^16384,
// the smallest subnormal 2^-16445.
constexpr mpfr_prec_t kPrecision = 64;
// MPFR takes the significand from [1/2, 1), so exponent -16444 gives a smallest value of 1/2 *
// 2^-16444 = 2^-16445.
constexpr mpfr_exp_t kMinExponent = -16444;
constexpr mpfr_exp_t kMaxExponent = 16384;

struct ExtendedRange {
    ExtendedRange() {
        mpfr_set_emin(kMinExponent);
        mpfr_set_emax(kMaxExponent);
    }
};

// One extended variable; every result is rounded to nearest and subnormalised.
class X {
public:
    X() {
        // Built once, before the first variable exists, because the limits govern the MPFR
        // operations themselves and not a single variable.
        static ExtendedRange range;
        mpfr_init2(v_, kPrecision);
        // mpfr_init2 leaves a NaN, and numberValue needs a zero to start collecting digits from.
        mpfr_set_zero(v_, 1);
    }
    // Exact: a double's 53 bits and its exponent range both fit the extended format.
    explicit X(double d) : X() { mpfr_set_d(v_, d, MPFR_RNDN); }
    // An mpfr_t points to its own limbs, so a memberwise copy would share them and clear them
    // twice. Both sides have the same precision, so copying never rounds.
    X(const X& other) : X() { mpfr_set(v_, other.v_, MPFR_RNDN); }
    X& operator=(const X& other) {
        mpfr_set(v_, other.v_, MPFR_RNDN);
        return *this;
    }
    ~X() { mpfr_clear(v_); }

    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

    // Needs the ternary value of the operation that just produced v_: it tells which way that
    // result was rounded, so that shortening it to a subnormal does not round twice.
    void finish(int inexact) { mpfr_subnormalize(v_, inexact, MPFR_RNDN); }

private:
    mpfr_t v_;
};

enum class Op { add, subtract, multiply, divide };

// Applies an operation and tells which trapped condition it raised, if any.
Outcome apply(Op op, X& r, const X& a, const X& b) {
    const bool finiteOperands = mpfr_number_p(a.get()) && mpfr_number_p(b.get());
    // Only a finite nonzero dividend counts here, and r is left untouched. 0/0 goes on to the
    // division, becomes a NaN and is reported as invalidOperation.
    if (op == Op::divide && mpfr_zero_p(b.get()) && mpfr_number_p(a.get()) && !mpfr_zero_p(a.get())) {
        return Outcome::divisionByZero;
    }
    mpfr_clear_flags();
    int inexact = 0;
    switch (op) {
    case Op::add: inexact = mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN); break;
    case Op::subtract: inexact = mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN); break;
    case Op::multiply: inexact = mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN); break;
    case Op::divide: inexact = mpfr_div(r.get(), a.get(), b.get(), MPFR_RNDN); break;
    }
    r.finish(inexact);
    // A quiet NaN operand passes through without the invalid condition.
    if (mpfr_nan_p(r.get()) && !mpfr_nan_p(a.get()) && !mpfr_nan_p(b.get())) return Outcome::invalidOperation;
    // An infinity that came in as an operand is an ordinary value; only one made from finite
    // operands is an overflow.
    if (mpfr_inf_p(r.get()) && finiteOperands) return Outcome::overflow;
    return Outcome::value;
}

// The extended value nearest to 10^n.
X powerOfTen(unsigned long n) {
    X p;
    // Exact up to 10^27, since 5^27 still fits in 64 bits; larger powers are rounded once, not
    // built up from rounded factors.
    p.finish(mpfr_ui_pow_ui(p.get(), 10, n, MPFR_RNDN));
    return p;
}

// Stores into a double: one rounding, subnormal below the normal range.
Outcome store(const X& x, double& out) {
    out = mpfr_get_d(x.get(), MPFR_RNDN);
    // An x that is already infinite passes as a value, and one too small for a double becomes a
    // subnormal or zero without a condition.
    if (mpfr_number_p(x.get()) && std::isinf(out)) return Outcome::overflow;
    return Outcome::value;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

NumberResult numberValue(std::string_view token) {
    // The grammar: [sign] digits* [. digits*] [(e|E) [sign] digit+], not a lone sign.
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    // Remembered so that an empty token or a lone sign can be told from a body without digits: "."
    // is accepted and reads as zero.
    const std::size_t bodyStart = i;
    std::string allDigits;
    while (i < token.size() && digit(token[i])) allDigits += token[i++];
    // Digits after the point join the same integer and are only counted here: "12.5e3" gives 125
    // with fraction 1 and exponent 3, hence 125 * 10^2.
    long fraction = 0;
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && digit(token[i])) {
            allDigits += token[i++];
            ++fraction;
        }
    }
    long exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) negativeExponent = token[i++] == '-';
        if (i == token.size() || !digit(token[i])) return {Outcome::invalidToken, 0};
        while (i < token.size() && digit(token[i])) {
            exponent = exponent * 10 + (token[i++] - '0');
            // The cap keeps a long run of exponent digits from overflowing the long.
            if (exponent > 1000000) exponent = 1000000;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != token.size() || i == bodyStart) return {Outcome::invalidToken, 0};

    X value;
    for (char c : allDigits) {
        // Up to 19 digits the integer stays below 2^64 and is exact; beyond that the
        // multiplication and the addition can each round, digit by digit.
        value.finish(mpfr_mul_ui(value.get(), value.get(), 10, MPFR_RNDN));
        value.finish(mpfr_add_ui(value.get(), value.get(), static_cast<unsigned long>(c - '0'), MPFR_RNDN));
    }
    const long e = exponent - fraction;
    if (e >= 5120) {
        mpfr_set_inf(value.get(), 1);
    } else if (e <= -5120) {
        mpfr_set_zero(value.get(), 1);
    } else if (e != 0) {
        const unsigned long a = static_cast<unsigned long>(e < 0 ? -e : e);
        // Splits the power into up to three factors, each applied with its own rounding, smallest
        // first: 1234 gives 18, 192 and 1024. As a is below 5120, the largest factor is 10^4608,
        // which is still finite.
        const unsigned long steps[] = {a % 32, 32 * ((a / 32) % 16), 512 * (a / 512)};
        for (unsigned long n : steps) {
            if (n == 0) continue;
            X result;
            Outcome o = apply(e > 0 ? Op::multiply : Op::divide, result, value, powerOfTen(n));
            if (o != Outcome::value) return {o, 0};
            value = result;
        }
    }
    // The sign comes last, so "-0" yields a negative zero.
    if (negative) mpfr_neg(value.get(), value.get(), MPFR_RNDN);
    double d = 0;
    if (store(value, d) != Outcome::value) return {Outcome::overflow, 0};
    return {Outcome::value, d};
}

std::string formatFixed(double value, int width, int decimals) {
    auto pad = [width](std::string s) {
        if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
        return s;
    };
    if (std::isnan(value)) return pad("Nan");
    if (std::isinf(value)) return pad(value < 0 ? "-Inf" : "+Inf");
    const bool negative = std::signbit(value);
    X m(std::fabs(value));

    long K = 0;
    if (mpfr_cmp_ui(m.get(), 10) >= 0) {
        for (;;) {
            const long e = static_cast<long>(mpfr_get_exp(m.get())) - 1;  // 2^e <= m < 2^(e+1)
            // 19728/65536 is just under log10(2), so 10^k does not exceed m. For 1234.5, e = 10
            // gives k = 3 and leaves 1.2345; the loop ends once e is 3 or less, that is with m
            // below 16.
            const long k = e * 19728 / 65536;
            if (k == 0) break;
            K += k;
            X q;
            apply(Op::divide, q, m, powerOfTen(static_cast<unsigned long>(k)));
            m = q;
        }
    }

    // round(m * 10^17), ties to even, after the product's own rounding.
    X scaled;
    X tenTo17;
    mpfr_set_ui(tenTo17.get(), 100000000000000000ul, MPFR_RNDN);
    apply(Op::multiply, scaled, m, tenTo17);
    mpz_t integer;
    mpz_init(integer);
    mpfr_get_z(integer, scaled.get(), MPFR_RNDN);
    char buffer[64];
    gmp_snprintf(buffer, sizeof buffer, "%019Zd", integer);
    mpz_clear(integer);
    std::string digits = buffer;  // 19 characters: the lead "0" or "1", then 18 digits

    if (K > 35) {
        // Exponent form: the significant digits rounded half up at the one after the point.
        std::string significant = digits[0] == '1' ? digits : digits.substr(1);
        // A lead "1" means that m was 10 or more, so the first significant digit stands one
        // decimal place higher than K says.
        long exponent10 = digits[0] == '1' ? K + 1 : K;
        std::string kept = significant.substr(0, 2);
        // 9.96E40 keeps "99", the following 6 raises it to 100, and that is written as 1.0 with
        // the exponent moved to 41. The decimals argument plays no part in this form.
        if (significant[2] >= '5') {
            int two = (kept[0] - '0') * 10 + (kept[1] - '0') + 1;
            if (two == 100) {
                two = 10;
                ++exponent10;
            }
            kept = std::to_string(two);
        }
        char tail[32];
        std::snprintf(tail, sizeof tail, "E+%04ld", exponent10);
        std::string text(1, negative ? '-' : ' ');
        text += kept[0];
        text += '.';
        text += kept[1];
        text += tail;
        return pad(text);
    }

    // Index of the last digit to keep: the integer part takes K + 2 characters, counting the lead
    // digit. For 1234.567 with two decimals K = 3 and n = 6, so "0123456" is followed by a 7 and
    // becomes "0123457", giving 1234.57.
    const long n = K + 1 + decimals;
    if (n >= 18) {
        // There is nothing left to round at or past the last computed digit; zeros fill the
        // places.
        digits.append(static_cast<std::size_t>(n - 18), '0');
    } else {
        // Half up at position n, as a decimal integer addition.
        std::string head = digits.substr(0, static_cast<std::size_t>(n) + 1);
        if (digits[static_cast<std::size_t>(n) + 1] >= '5') {
            mpz_t h;
            mpz_init_set_str(h, head.c_str(), 10);
            mpz_add_ui(h, h, 1);
            char b[64];
            // Padding to the old length keeps every digit at its index, and the lead digit takes a
            // carry, as in "0999" to "1000".
            gmp_snprintf(b, sizeof b, "%0*Zd", static_cast<int>(head.size()), h);
            mpz_clear(h);
            head = b;
        }
        digits = head;
    }
    std::string integerPart = digits.substr(0, static_cast<std::size_t>(K) + 2);
    // At least two characters are present, so 0.5 still shows "0" before the point.
    if (integerPart[0] == '0') integerPart.erase(0, 1);
    std::string text = negative ? "-" : "";
    text += integerPart;
    if (decimals > 0) {
        text += '.';
        text.append(digits, static_cast<std::size_t>(K) + 2, static_cast<std::size_t>(decimals));
    }
    return pad(text);
}

// Any answer other than "X" means that Y is known. With A (0, 0), B (10, 20) and X = 5 the slope
// is 2, the product 10 and the result (5, 10). If A and B share the known coordinate, the division
// reports divisionByZero, or invalidOperation when the points coincide.
CornerResult interpolateCorner(double xA, double yA, double xB, double yB, std::string_view answer, double known) {
    const bool knownX = answer == "X";
    const X knownA(knownX ? xA : yA), otherA(knownX ? yA : xA), knownB(knownX ? xB : yB), otherB(knownX ? yB : xB);
    X offset, numerator, denominator, slope, product, sum;
    Outcome o;
    if ((o = apply(Op::subtract, offset, X(known), knownA)) != Outcome::value) return {o, 0, 0};
    if ((o = apply(Op::subtract, numerator, otherB, otherA)) != Outcome::value) return {o, 0, 0};
    if ((o = apply(Op::subtract, denominator, knownB, knownA)) != Outcome::value) return {o, 0, 0};
    if ((o = apply(Op::divide, slope, numerator, denominator)) != Outcome::value) return {o, 0, 0};
    if ((o = apply(Op::multiply, product, offset, slope)) != Outcome::value) return {o, 0, 0};
    if ((o = apply(Op::add, sum, product, otherA)) != Outcome::value) return {o, 0, 0};
    double computed = 0;
    if ((o = store(sum, computed)) != Outcome::value) return {o, 0, 0};
    // The known coordinate is returned as it came, without passing through the arithmetic.
    return knownX ? CornerResult{Outcome::value, known, computed} : CornerResult{Outcome::value, computed, known};
}

ExtendedParts nearestPowerOfTen(unsigned long n) {
    const X p = powerOfTen(n);
    mpz_t significand;
    mpz_init(significand);
    const mpfr_exp_t exponent = mpfr_get_z_2exp(significand, p.get());  // p = significand * 2^exponent
    const std::uint64_t bits = mpz_get_ui(significand);
    mpz_clear(significand);
    // The significand is a 64-bit integer, so its top bit weighs 2^(exponent + 63); 16383 is the
    // format's bias. For n = 0 the exponent is -63 and the result 16383.
    return {bits, static_cast<int>(exponent + 63 + 16383)};
}

}  // namespace naroze::reference
