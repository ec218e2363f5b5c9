#pragma once

#include "Measurement.h"

#include <QList>

// A natural cubic spline through control points (second derivative 0 at
// both ends), continued beyond the ends as straight lines with the end
// slopes. Segment k is S(x) = y_k + b_k h + c_k h^2 + d_k h^3, h = x - x_k.
class CubicSpline
{
public:
    // Points are taken in ascending input order; a repeated input keeps its
    // later output. Fewer than two distinct inputs make no spline: map() then
    // passes readings unchanged.
    CubicSpline(const QList<double> &inputs, const QList<double> &outputs);

    bool isValid() const { return m_inputs.size() >= 2; }
    Measurement map(Measurement m) const;
    double value(double x) const;

    QList<double> inputs() const { return m_inputs; }
    QList<double> outputs() const { return m_outputs; }
    QList<double> linearCoefficients() const { return m_linear; }
    QList<double> quadraticCoefficients() const { return m_quadratic; }
    QList<double> cubicCoefficients() const { return m_cubic; }

private:
    void solve();

    QList<double> m_inputs;
    QList<double> m_outputs;
    QList<double> m_cubic;     // d
    QList<double> m_quadratic; // c
    QList<double> m_linear;    // b
};
