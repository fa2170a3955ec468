#pragma once
// The small run time the window program leans on: texts, time, the program
// directory, the adapter list and running control operations on the UI
// thread from any thread.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace window_scanner {

// One entry of the adapter list: only the address and the gateway are read.
struct AdapterRecord {
  std::string ipText;       // the adapter's first IPv4 address
  std::string gatewayText;  // "0.0.0.0" when the adapter has none
};

// The machine's adapters in interface order.
std::vector<AdapterRecord> ListAdapters();

// Directory of the running program file, ending in the platform's separator.
QString GetProgramDirectory();
// Appends the separator when the text does not already end in one.
QString WithTrailingSeparator(const QString& directory);

// Splits at every separator, keeping empty parts.
QStringList SplitText(const QString& text, const QString& separator);
// Drops leading and trailing spaces (only spaces).
std::string TrimBothEnds(const std::string& text);
// The number that a text begins with ("12abc" reads 12, "-3.5" reads -3.5);
// 0 for a text that does not begin with a number.
double TextToNumber(const QString& text);
// A number truncated toward zero and held within the 32-bit signed range.
int TruncateToInt(double value);

enum class TimePart { Date, Time };
// Local date as "2026年03月07日" or time of day as "09时05分02秒".
QString TimeToText(const QDateTime& time, TimePart part);
QDateTime CurrentTime();

namespace detail {
// Hands job to the UI thread and waits until it has run there. The job and
// its completion pass through a mutex and a condition variable of our own;
// Qt only wakes the UI thread (a queued call that carries no data), so the
// hand-off is plain C++ that thread checkers can follow.
void RunJobOnUiThread(const std::function<void()>& job);
// Sets up the UI thread's side of the hand-off; call on the UI thread
// before workers start asking (without it a queued Qt call wakes it).
void PrepareUiJobs();
bool OnUiThread();
}  // namespace detail

// Runs f on the UI thread and returns its result: directly when called on
// the UI thread (or when there is no application object), else as a
// blocking request that waits until the UI thread has run it. The UI thread
// must keep handling events meanwhile; nothing on the UI thread waits for
// a worker.
template <class F>
auto RunOnUi(F&& f) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if (detail::OnUiThread()) return f();
  if constexpr (std::is_void_v<R>) {
    detail::RunJobOnUiThread([&f] { f(); });
  } else {
    std::optional<R> result;
    detail::RunJobOnUiThread([&f, &result] { result.emplace(f()); });
    return std::move(*result);
  }
}

}  // namespace window_scanner
