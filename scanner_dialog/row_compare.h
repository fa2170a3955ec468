#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace scanner_dialog {

// The comparisons of the results list's sort. The kind of a comparison is
// decided by the first text alone: digits and dots (the empty text too)
// compare as IPv4 addresses, dd/mm/yyyy as dates, anything else by the
// locale-aware string comparison.

bool IsDigitsAndDots(const QByteArray& text);
bool IsDayMonthYear(const QByteArray& text);
// Addresses as inet_addr reads them, host order, unsigned; a text that is no
// address (the empty text included) counts as all ones. -1, 0 or 1.
int CompareAsIPv4(const QByteArray& a, const QByteArray& b);
// Year (6..9), month (3..4), day (0..1), each read as atoi reads it.
int CompareDayMonthYear(const QByteArray& a, const QByteArray& b);

enum class CompareKind { kAddress, kDate, kText };
CompareKind KindOf(const QString& x);
// x against y by x's kind; the sign is what counts.
int CompareCells(const QString& x, const QString& y);

// Two rows' texts by one column: 0 when the first row is a local row
// ("本机" in column 0), whatever the second; else x against y ascending,
// y against x descending, the kind always taken from the first row's text.
int CompareRowTexts(const QStringList& first, const QStringList& second, int column, bool ascending);

// A stable merge sort over positions 0..count-1. It always calls
// compare(earlier, later) with the item that stood earlier first and moves
// the later item ahead only when the result is positive. For a consistent
// order that is the stable sort; for any compare (the row comparison is not
// consistent) it stays in bounds, and items at the head that compare 0 as
// the earlier of every pair, the local rows, stay at the head in their
// order. Returns the new order as the old positions.
std::vector<int> StableOrder(int count, const std::function<int(int earlier, int later)>& compare);

}  // namespace scanner_dialog
