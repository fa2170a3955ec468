#include "scanner_dialog/row_compare.h"

#include <cstdlib>

#include "platform/wire/address_text.h"

namespace scanner_dialog {

namespace {

const QString kLocalRowType = QStringLiteral("本机");

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Read as a C string (the text ends at its first zero byte); a text that is
// no address counts as inet_addr's failure value, all ones.
uint32_t AddressValue(const QByteArray& text) {
  return platform::HostOrderOfDottedText(text.constData()).value_or(0xFFFFFFFFu);
}

// atoi of the piece at [pos, pos + length); 0 when the piece is missing.
int NumberAt(const QByteArray& text, int pos, int length) {
  return std::atoi(text.mid(pos, length).constData());
}

int Sign(int value) { return (value > 0) - (value < 0); }

int CompareByKind(CompareKind kind, const QString& a, const QString& b) {
  switch (kind) {
    case CompareKind::kAddress:
      return CompareAsIPv4(a.toUtf8(), b.toUtf8());
    case CompareKind::kDate:
      return CompareDayMonthYear(a.toUtf8(), b.toUtf8());
    case CompareKind::kText:
      break;
  }
  return QString::localeAwareCompare(a, b);
}

}  // namespace

bool IsDigitsAndDots(const QByteArray& text) {
  for (char c : text) {
    if (!IsAsciiDigit(c) && c != '.') return false;
  }
  return true;
}

bool IsDayMonthYear(const QByteArray& text) {
  if (text.size() != 10) return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!IsAsciiDigit(text[i])) return false;
  }
  return text[2] == '/' && text[5] == '/';
}

int CompareAsIPv4(const QByteArray& a, const QByteArray& b) {
  const uint32_t x = AddressValue(a);
  const uint32_t y = AddressValue(b);
  return (x > y) - (x < y);
}

int CompareDayMonthYear(const QByteArray& a, const QByteArray& b) {
  struct Piece {
    int pos;
    int length;
  };
  for (Piece piece : {Piece{6, 4}, Piece{3, 2}, Piece{0, 2}}) {
    const int x = NumberAt(a, piece.pos, piece.length);
    const int y = NumberAt(b, piece.pos, piece.length);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

CompareKind KindOf(const QString& x) {
  const QByteArray bytes = x.toUtf8();
  if (IsDigitsAndDots(bytes)) return CompareKind::kAddress;
  if (IsDayMonthYear(bytes)) return CompareKind::kDate;
  return CompareKind::kText;
}

int CompareCells(const QString& x, const QString& y) { return CompareByKind(KindOf(x), x, y); }

int CompareRowTexts(const QStringList& first, const QStringList& second, int column, bool ascending) {
  if (first.value(0).contains(kLocalRowType)) return 0;
  const QString x = first.value(column);
  const QString y = second.value(column);
  const CompareKind kind = KindOf(x);
  return ascending ? CompareByKind(kind, x, y) : CompareByKind(kind, y, x);
}

std::vector<int> StableOrder(int count, const std::function<int(int earlier, int later)>& compare) {
  std::vector<int> order(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::vector<int> merged(order.size());
  // Bottom-up merge: every run covers a contiguous range of old positions,
  // so each item of a left run is earlier than each item of its right run.
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, order.size());
      const size_t hi = std::min(lo + 2 * width, order.size());
      size_t l = lo, r = mid, out = lo;
      while (l < mid && r < hi) {
        // Take the right item first only when the comparison of the earlier
        // with the later is positive; ties keep the earlier item first.
        if (Sign(compare(order[l], order[r])) > 0) {
          merged[out++] = order[r++];
        } else {
          merged[out++] = order[l++];
        }
      }
      while (l < mid) merged[out++] = order[l++];
      while (r < hi) merged[out++] = order[r++];
    }
    order.swap(merged);
  }
  return order;
}

}  // namespace scanner_dialog
