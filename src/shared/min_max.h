// The smaller and the larger of two values of one type, for every system:
// the DOS build has no <algorithm>. A caller with two types names the
// wider one, so that neither value is cut before the comparison.
#pragma once

template <typename T> constexpr T min_of(T a, T b)
{
    return a < b ? a : b;
}

template <typename T> constexpr T max_of(T a, T b)
{
    return a > b ? a : b;
}
