#pragma once
// Fixed column widths of the screens' tables: given at 96 pixels per inch, held in device pixels.

#include <cstdint>
#include <span>

class TBrelvo3TableHeaderList;

int32_t ScaledColumnWidth(int32_t width);

// Sets columns 1.. to the scaled widths (entry 0 belongs to the fitted first column and is
// skipped); true when a width changed, so the caller lays the rows out again.
bool ApplyFixedColumnWidths(TBrelvo3TableHeaderList& headers, std::span<const int32_t> widths);
