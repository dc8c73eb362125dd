#pragma once
#include "mesh/DenseMatrix.h"
#include <vector>

// Left-looking LU with partial pivoting of a square matrix.
class LUFactorisation
{
public:
    explicit LUFactorisation(const DenseMatrix& a);

    // False when some diagonal element of U is zero; Solve still runs then.
    bool IsNonSingular() const;
    DenseMatrix Solve(const DenseMatrix& b) const;

    const DenseMatrix& Factors() const { return m_LU; }
    const std::vector<int32_t>& Pivots() const { return m_Piv; }
    int PivotSign() const { return m_PivSign; }

private:
    DenseMatrix m_LU;
    int32_t m_Rows;
    int32_t m_Cols;
    std::vector<int32_t> m_Piv;
    int m_PivSign = 1;
};
