// The show's arithmetic: every value is a float, and every step is formed in
// double and rounded to float once (never fused: -ffp-contract=off).
#pragma once

namespace korvel {

constexpr float add(float left, double right) { return static_cast<float>(static_cast<double>(left) + right); }
constexpr float subtract(float left, double right) { return static_cast<float>(static_cast<double>(left) - right); }
constexpr float multiply(float left, double right) { return static_cast<float>(static_cast<double>(left) * right); }
// left x factor + addend, both steps in double, then rounded once.
constexpr float multiply_then_add(float left, double factor, double addend) {
    return static_cast<float>(static_cast<double>(left) * factor + addend);
}

}  // namespace korvel
