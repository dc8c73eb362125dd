/*
 * Factors a matrix once so that systems with it can be solved for many right-hand sides. The
 * constructor packs both factors into m_LU, with L below the diagonal and its unit diagonal
 * implied, and records the row order in m_Piv. Solve applies that order to b, then substitutes
 * forwards through L and backwards through U.
 */
#include "mesh/LUFactorisation.h"
#include <algorithm>
#include <cmath>

LUFactorisation::LUFactorisation(const DenseMatrix& a)
    : m_LU(a), m_Rows(a.Rows()), m_Cols(a.Cols()), m_Piv(static_cast<size_t>(a.Rows()))
{
    for (int32_t i = 0; i < m_Rows; ++i)
        m_Piv[i] = i;
    m_PivSign = 1;
    std::vector<double> col(static_cast<size_t>(m_Rows));
    for (int32_t j = 0; j < m_Cols; ++j) {
        for (int32_t i = 0; i < m_Rows; ++i)
            col[i] = m_LU[i][j];
        for (int32_t i = 0; i < m_Rows; ++i) {
            double* row = m_LU[i];
            // Row i uses only entries of col above it, which are already final. On or above the
            // diagonal the result belongs to U, below it to L before the division.
            int32_t kmax = std::min(i, j);
            double s = 0.0;
            for (int32_t k = 0; k < kmax; ++k)
                s += row[k] * col[k];
            col[i] -= s;
            row[j] = col[i];
        }
        if (j >= m_Rows)
            continue;
        // The largest entry becomes the pivot, which keeps multipliers at 1 or less. For rows (1,
        // 2) and (3, 4) the rows swap, the multiplier is 1/3 and the last pivot 2/3.
        int32_t p = j;
        for (int32_t i = j + 1; i < m_Rows; ++i)
            if (std::fabs(col[i]) > std::fabs(col[p]))
                p = i;
        if (p != j) {
            // Whole rows move, finished multipliers included, so that m_LU stays in step with
            // m_Piv.
            for (int32_t k = 0; k < m_Cols; ++k)
                std::swap(m_LU[p][k], m_LU[j][k]);
            std::swap(m_Piv[p], m_Piv[j]);
            m_PivSign = -m_PivSign;
        }
        // A zero pivot means the entries below are zero as well, so there is nothing to divide.
        if (m_LU[j][j] != 0.0)
            for (int32_t i = j + 1; i < m_Rows; ++i)
                m_LU[i][j] /= m_LU[j][j];
    }
}

bool LUFactorisation::IsNonSingular() const
{
    // Tests for exact zero, so a nearly singular matrix still passes.
    for (int32_t j = 0; j < std::min(m_Rows, m_Cols); ++j)
        if (m_LU[j][j] == 0.0)
            return false;
    return true;
}

DenseMatrix LUFactorisation::Solve(const DenseMatrix& b) const
{
    int32_t nx = b.Cols();
    DenseMatrix x(m_Cols, nx);
    x.Fill(0.0);
    // A non-square matrix or a mismatched b gives a result of zeros.
    if (b.Rows() != m_Rows || m_Rows != m_Cols)
        return x;
    for (int32_t i = 0; i < m_Rows; ++i)
        for (int32_t j = 0; j < nx; ++j)
            x[i][j] = b[m_Piv[i]][j];
    for (int32_t k = 0; k < m_Cols; ++k)
        for (int32_t i = k + 1; i < m_Cols; ++i)
            for (int32_t j = 0; j < nx; ++j)
                x[i][j] -= x[k][j] * m_LU[i][k];
    // Divides by the diagonal of U, so finite results need IsNonSingular to hold.
    for (int32_t k = m_Cols - 1; k >= 0; --k) {
        for (int32_t j = 0; j < nx; ++j)
            x[k][j] /= m_LU[k][k];
        for (int32_t i = 0; i < k; ++i)
            for (int32_t j = 0; j < nx; ++j)
                x[i][j] -= x[k][j] * m_LU[i][k];
    }
    return x;
}
