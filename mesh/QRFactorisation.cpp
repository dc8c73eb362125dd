/*
 * Factors a matrix in place by Householder reflections and solves least-squares systems from the
 * result. The constructor leaves the reflection vectors on and below the diagonal of m_QR and the
 * rest of R above it; R's diagonal goes to m_RDiag because the vectors occupy its place. Solve
 * replays the reflections on the right-hand side in the same column order, then back-substitutes
 * through R.
 */
#include "mesh/QRFactorisation.h"
#include <cmath>

QRFactorisation::QRFactorisation(const DenseMatrix& a)
    : m_QR(a), m_Rows(a.Rows()), m_Cols(a.Cols()), m_RDiag(static_cast<size_t>(a.Cols()), 0.0)
{
    for (int32_t k = 0; k < m_Cols && k < m_Rows; ++k) {
        double nrm = 0.0;
        for (int32_t i = k; i < m_Rows; ++i)
            nrm = std::hypot(nrm, m_QR[i][k]);
        if (nrm != 0.0) {
            // Giving the norm the diagonal's sign keeps the later += 1.0 free of cancellation:
            // column (3, 4) has norm 5, becomes (1.6, 0.8), and R's diagonal entry is -5.
            if (m_QR[k][k] < 0)
                nrm = -nrm;
            for (int32_t i = k; i < m_Rows; ++i)
                m_QR[i][k] /= nrm;
            m_QR[k][k] += 1.0;
            for (int32_t j = k + 1; j < m_Cols; ++j) {
                double s = 0.0;
                for (int32_t i = k; i < m_Rows; ++i)
                    s += m_QR[i][k] * m_QR[i][j];
                s = -s / m_QR[k][k];
                for (int32_t i = k; i < m_Rows; ++i)
                    m_QR[i][j] += s * m_QR[i][k];
            }
        }
        m_RDiag[k] = -nrm;
    }
}

bool QRFactorisation::IsFullRank() const
{
    // A wide matrix fails too, since entries past the row count keep their initial 0.0.
    for (double d : m_RDiag)
        if (d == 0.0)
            return false;
    return true;
}

DenseMatrix QRFactorisation::Solve(const DenseMatrix& b) const
{
    int32_t nx = b.Cols();
    DenseMatrix x(m_Cols, nx);
    x.Fill(0.0);
    if (b.Rows() != m_Rows || m_Rows < m_Cols)
        return x; // not a tall (or square) system of matching height
    DenseMatrix y(b);
    for (int32_t k = 0; k < m_Cols; ++k) {
        for (int32_t j = 0; j < nx; ++j) {
            double s = 0.0;
            for (int32_t i = k; i < m_Rows; ++i)
                s += m_QR[i][k] * y[i][j];
            if (m_QR[k][k] != 0.0) {
                s = -s / m_QR[k][k];
                for (int32_t i = k; i < m_Rows; ++i)
                    y[i][j] += s * m_QR[i][k];
            }
        }
    }
    // Each row is divided by its m_RDiag entry, so callers need IsFullRank to hold for a finite
    // answer.
    for (int32_t k = m_Cols - 1; k >= 0; --k) {
        for (int32_t j = 0; j < nx; ++j)
            y[k][j] /= m_RDiag[k];
        for (int32_t i = 0; i < k; ++i)
            for (int32_t j = 0; j < nx; ++j)
                y[i][j] -= y[k][j] * m_QR[i][k];
    }
    for (int32_t i = 0; i < m_Cols; ++i)
        for (int32_t j = 0; j < nx; ++j)
            x[i][j] = y[i][j];
    return x;
}
