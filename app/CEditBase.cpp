/*
 * Defines the out-of-line destructor of the abstract chunk-and-listener base.
 */
#include "app/CEditBase.h"

CEditBase::~CEditBase() = default;
