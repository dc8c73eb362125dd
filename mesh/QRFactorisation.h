#pragma once
#include "mesh/DenseMatrix.h"
#include <vector>

// Householder QR; Solve gives the least-squares solution of a tall system.
class QRFactorisation
{
public:
    explicit QRFactorisation(const DenseMatrix& a);

    // False when some diagonal entry of R is zero; Solve still runs then.
    bool IsFullRank() const;
    DenseMatrix Solve(const DenseMatrix& b) const;

    const std::vector<double>& RDiagonal() const { return m_RDiag; }

private:
    DenseMatrix m_QR;
    int32_t m_Rows;
    int32_t m_Cols;
    std::vector<double> m_RDiag;
};
