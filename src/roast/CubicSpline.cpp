/*
 * Turns paired input and output values into the coefficients of a smooth curve and evaluates that
 * curve for single readings. The constructor cleans the points and, given at least two, lets
 * solve() fill the three coefficient lists, which value() then only reads. map() sends a
 * measurement's value through value() and keeps its time.
 */
#include "CubicSpline.h"

#include <QDebug>
#include <QMap>
#include <algorithm>

CubicSpline::CubicSpline(const QList<double> &inputs, const QList<double> &outputs)
{
    const qsizetype n = std::min(inputs.size(), outputs.size());
    if (inputs.size() != outputs.size())
        qWarning() << "CubicSpline:" << inputs.size() << "inputs but" << outputs.size()
                   << "outputs; using the first" << n;
    // The map sorts by input and replaces on a repeated key: inputs 3, 1, 3 with outputs 5, 6, 7
    // become 1→6 and 3→7. Distinct ascending inputs keep the interval widths, which solve()
    // divides by, above zero.
    QMap<double, double> points;
    for (qsizetype i = 0; i < n; ++i)
        points.insert(inputs.at(i), outputs.at(i));
    if (points.size() < 2) {
        qWarning() << "CubicSpline: fewer than two distinct inputs; readings pass unchanged";
        return;
    }
    // is_sorted accepts equal neighbours, so repeated inputs show up through the size comparison
    // instead.
    if (points.size() != n || !std::is_sorted(inputs.cbegin(), inputs.cbegin() + n))
        qWarning() << "CubicSpline: control points were not strictly ascending; using them sorted"
                      " with one output per input";
    m_inputs = points.keys();
    m_outputs = points.values();
    solve();
}

void CubicSpline::solve()
{
    const qsizetype n = m_inputs.size();
    const QList<double> &x = m_inputs;
    const QList<double> &y = m_outputs;
    QList<double> h(n - 1);
    for (qsizetype k = 0; k + 1 < n; ++k)
        h[k] = x[k + 1] - x[k];

    // Tridiagonal rows: lower[k] c_{k-1} + diagonal[k] c_k + upper[k] c_{k+1} = rhs[k].
    QList<double> lower(n, 0.0), diagonal(n, 2.0), upper(n, 0.0), rhs(n, 0.0);
    // The first and last rows keep diagonal 2 and right-hand side 0, which forces c = 0 at both
    // ends. For the points (0,0), (1,1), (2,0) the middle row has diagonal 4/3 and right-hand side
    // -2, so c = -1.5 there.
    for (qsizetype k = 1; k + 1 < n; ++k) {
        lower[k] = h[k - 1] / 3.0;
        diagonal[k] = 2.0 / 3.0 * (x[k + 1] - x[k - 1]);
        upper[k] = h[k] / 3.0;
        rhs[k] = (y[k + 1] - y[k]) / h[k] - (y[k] - y[k - 1]) / h[k - 1];
    }
    // Thomas algorithm: divide each row by its diagonal, eliminate forward,
    // substitute back.
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0) {
            const double factor = lower[k];
            diagonal[k] -= factor * upper[k - 1];
            rhs[k] -= factor * rhs[k - 1];
        }
        upper[k] /= diagonal[k];
        rhs[k] /= diagonal[k];
    }
    m_quadratic = QList<double>(n, 0.0);
    m_quadratic[n - 1] = rhs[n - 1];
    for (qsizetype k = n - 2; k >= 0; --k)
        m_quadratic[k] = rhs[k] - upper[k] * m_quadratic[k + 1];

    const QList<double> &c = m_quadratic;
    m_cubic = QList<double>(n, 0.0);
    m_linear = QList<double>(n, 0.0);
    for (qsizetype k = 0; k + 1 < n; ++k) {
        m_cubic[k] = (c[k + 1] - c[k]) / (3.0 * h[k]);
        m_linear[k] = (y[k + 1] - y[k]) / h[k] - h[k] * (2.0 * c[k] + c[k + 1]) / 3.0;
    }
    // No segment starts at the last point, so its linear coefficient is the slope at the right end
    // of the last segment, 3dh² + 2ch + b. value() needs it to continue the curve to the right.
    const qsizetype last = n - 2;
    m_linear[n - 1] = 3.0 * m_cubic[last] * h[last] * h[last] + 2.0 * c[last] * h[last]
                      + m_linear[last];
}

double CubicSpline::value(double x) const
{
    if (!isValid())
        return x;
    const qsizetype n = m_inputs.size();
    // The quadratic coefficient is 0 at both end points, so this branch and the next give straight
    // lines.
    if (x < m_inputs.first()) {
        const double h = x - m_inputs.first();
        return m_outputs.first() + m_linear.first() * h + m_quadratic.first() * h * h;
    }
    if (x > m_inputs.last()) {
        const double h = x - m_inputs.last();
        return m_outputs.last() + m_linear.last() * h + m_quadratic.last() * h * h;
    }
    const auto notLess = std::lower_bound(m_inputs.cbegin(), m_inputs.cend(), x);
    // The segment starts one point before the first input not less than x. With inputs 0, 1, 2, x
    // = 1 is evaluated at the right end of segment 0; x = 0 would give -1 and is clamped to 0.
    const qsizetype k = std::clamp<qsizetype>(notLess - m_inputs.cbegin() - 1, 0, n - 2);
    const double h = x - m_inputs[k];
    return m_outputs[k] + m_linear[k] * h + m_quadratic[k] * h * h + m_cubic[k] * h * h * h;
}

Measurement CubicSpline::map(Measurement m) const
{
    return Measurement(m.time, value(m.value));
}
