#include "platform/forms/Conversions.h"

#include "platform/RuntimeError.h"

#include <cmath>
#include <limits>

namespace lullabrook {

namespace {

[[noreturn]] void overflow() {
    throw RuntimeError(ErrorNumber::Overflow, "Overflow");
}

std::int16_t checked(long value) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        overflow();
    return static_cast<std::int16_t>(value);
}

}  // namespace

std::int16_t toInt16(double value) {
    if (!std::isfinite(value))
        overflow();
    // Rounded by hand rather than through the floating-point environment, so
    // that halves go to the even neighbour whatever rounding mode is set.
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    if (whole < -32768.0 || whole > 32767.0)
        overflow();
    return static_cast<std::int16_t>(whole);
}

std::int16_t sub16(std::int16_t a, std::int16_t b) {
    return checked(long{a} - long{b});
}
std::int16_t mul16(std::int16_t a, std::int16_t b) {
    return checked(long{a} * long{b});
}

}  // namespace lullabrook
