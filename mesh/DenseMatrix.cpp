/*
 * Keeps the elements in one row-major block and reaches them through a table of row pointers.
 * Storage comes only from Allocate, which leaves the elements unset, and goes only through Free;
 * every matrix owns its own two arrays. Transpose and Multiply fill new matrices, while Solve
 * hands the system to a factorisation chosen by shape.
 */
#include "mesh/DenseMatrix.h"
#include "mesh/LUFactorisation.h"
#include "mesh/QRFactorisation.h"
#include <algorithm>
#include <cstring>
#include <vector>

// Overwrites both pointers without releasing them, so it may run only when no storage is held: in
// a constructor or after Free. Negative sizes count as zero.
void DenseMatrix::Allocate(int32_t rows, int32_t cols)
{
    m_Rows = std::max(rows, 0);
    m_Cols = std::max(cols, 0);
    // Widening before the product avoids overflow: 50000 by 50000 is 2.5 billion, past the int32_t
    // limit.
    size_t n = size_t(m_Rows) * size_t(m_Cols);
    m_Data = new double[n ? n : 1];
    m_RowPtr = new double*[m_Rows ? m_Rows : 1];
    for (int32_t i = 0; i < m_Rows; ++i)
        m_RowPtr[i] = m_Data + size_t(i) * m_Cols;
}

void DenseMatrix::Free()
{
    delete[] m_Data;
    delete[] m_RowPtr;
    m_Data = nullptr;
    m_RowPtr = nullptr;
    m_Rows = m_Cols = 0;
}

DenseMatrix::DenseMatrix(int32_t rows, int32_t cols) { Allocate(rows, cols); }

DenseMatrix::DenseMatrix(const DenseMatrix& other)
{
    Allocate(other.m_Rows, other.m_Cols);
    std::memcpy(m_Data, other.m_Data, sizeof(double) * size_t(m_Rows) * m_Cols);
}

DenseMatrix& DenseMatrix::operator=(const DenseMatrix& other)
{
    if (this == &other)
        return *this;
    // Equal shapes reuse the storage, so row pointers taken earlier stay valid; a change of shape
    // invalidates them.
    if (m_Rows != other.m_Rows || m_Cols != other.m_Cols) {
        Free();
        Allocate(other.m_Rows, other.m_Cols);
    }
    std::memcpy(m_Data, other.m_Data, sizeof(double) * size_t(m_Rows) * m_Cols);
    return *this;
}

DenseMatrix::~DenseMatrix() { Free(); }

void DenseMatrix::Fill(double v) { std::fill(m_Data, m_Data + size_t(m_Rows) * m_Cols, v); }

DenseMatrix DenseMatrix::Identity(int32_t n)
{
    DenseMatrix m(n, n);
    m.Fill(0.0);
    for (int32_t i = 0; i < n; ++i)
        m[i][i] = 1.0;
    return m;
}

DenseMatrix DenseMatrix::Transpose() const
{
    DenseMatrix t(m_Cols, m_Rows);
    for (int32_t i = 0; i < m_Rows; ++i)
        for (int32_t j = 0; j < m_Cols; ++j)
            t[j][i] = m_RowPtr[i][j];
    return t;
}

DenseMatrix DenseMatrix::Multiply(const DenseMatrix& right) const
{
    DenseMatrix p(m_Rows, right.m_Cols);
    p.Fill(0.0);
    if (right.m_Rows != m_Cols)
        return p; // shapes do not agree: a zero product rather than a read past the end
    // Gathering column j once lets the inner sum read two contiguous arrays.
    std::vector<double> col(static_cast<size_t>(m_Cols));
    for (int32_t j = 0; j < right.m_Cols; ++j) {
        for (int32_t k = 0; k < m_Cols; ++k)
            col[k] = right.m_RowPtr[k][j];
        for (int32_t i = 0; i < m_Rows; ++i) {
            const double* row = m_RowPtr[i];
            double s = 0.0;
            for (int32_t k = 0; k < m_Cols; ++k)
                s += row[k] * col[k];
            p[i][j] = s;
        }
    }
    return p;
}

DenseMatrix DenseMatrix::Solve(const DenseMatrix& b) const
{
    if (m_Rows == m_Cols)
        return LUFactorisation(*this).Solve(b);
    return QRFactorisation(*this).Solve(b);
}
