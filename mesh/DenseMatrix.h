#pragma once
#include <cstdint>

// Small dense matrix of doubles, row-major in one block, with row pointers
// into it. Allocation does not clear the elements.
class DenseMatrix
{
public:
    DenseMatrix(int32_t rows, int32_t cols);
    DenseMatrix(const DenseMatrix& other);
    DenseMatrix& operator=(const DenseMatrix& other);
    ~DenseMatrix();

    int32_t Rows() const { return m_Rows; }
    int32_t Cols() const { return m_Cols; }
    double* operator[](int32_t r) { return m_RowPtr[r]; }
    const double* operator[](int32_t r) const { return m_RowPtr[r]; }
    double& At(int32_t r, int32_t c) { return m_RowPtr[r][c]; }
    double At(int32_t r, int32_t c) const { return m_RowPtr[r][c]; }

    void Fill(double v);
    static DenseMatrix Identity(int32_t n);

    DenseMatrix Transpose() const;
    DenseMatrix Multiply(const DenseMatrix& right) const;
    // LU for a square matrix, else the least-squares QR solution.
    DenseMatrix Solve(const DenseMatrix& b) const;

private:
    void Allocate(int32_t rows, int32_t cols);
    void Free();

    int32_t m_Rows = 0;
    int32_t m_Cols = 0;
    double* m_Data = nullptr;
    double** m_RowPtr = nullptr;
};
