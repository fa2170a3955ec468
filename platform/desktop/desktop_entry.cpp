/*
 * Turns a desktop entry file into a command line for one target. DesktopEntryExec finds and
 * unescapes the Exec value, SplitExec breaks it into words following its quoting, and
 * BuildHandlerCommand cuts the words at the first field code and appends the target.
 */
#include "platform/desktop/desktop_entry.h"

namespace platform {

namespace {

// Trailing carriage returns go too, so CRLF files read like LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string UnescapeString(std::string_view raw) {
  std::string value;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A lone backslash at the end is kept as is.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    switch (raw[++i]) {
      case 's': value += ' '; break;
      case 'n': value += '\n'; break;
      case 't': value += '\t'; break;
      case 'r': value += '\r'; break;
      case '\\': value += '\\'; break;
      // Others are left for the Exec quoting rules (\" inside quotes).
      default: value += '\\'; value += raw[i];
    }
  }
  return value;
}

bool IsPlaceholderCode(char c) { return c == 'u' || c == 'U' || c == 'f' || c == 'F' || c == '1'; }

// Where the first placeholder of a word starts, reading %% as a literal.
std::optional<size_t> FindPlaceholder(const std::string& text) {
  // A lone % at the end is no placeholder. In "50%%u%f" the %% is skipped and 5 is returned.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (IsPlaceholderCode(text[i + 1])) return i;
    ++i;  // %% and the other codes are two characters
  }
  return std::nullopt;
}

// A word with its field codes expanded: %% to %, the others removed.
// nullopt when it held codes only (a removed code leaves no argument).
std::optional<std::string> ExpandCodes(const std::string& text) {
  std::string out;
  bool removed = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // A trailing lone % is kept.
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    if (text[++i] == '%') {
      out += '%';
    } else {
      // The code and its letter are both dropped: "--file=%f" becomes "--file=".
      removed = true;
    }
  }
  // "%f" alone yields nothing, while "%%" yields "%".
  if (out.empty() && removed) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> DesktopEntryExec(std::string_view fileText) {
  bool inEntry = false;
  while (!fileText.empty()) {
    const size_t end = fileText.find('\n');
    const std::string_view line = Trim(fileText.substr(0, end));
    // A last line with no newline is still read.
    fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header ends the [Desktop Entry] group.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    // The first Exec key inside the group wins, and its key may have spaces around it.
    if (!inEntry || equals == std::string_view::npos || Trim(line.substr(0, equals)) != "Exec") continue;
    return UnescapeString(Trim(line.substr(equals + 1)));
  }
  return std::nullopt;
}

std::optional<std::vector<ExecWord>> SplitExec(std::string_view exec) {
  std::vector<ExecWord> words;
  std::string text;
  bool inWord = false;
  int quotedParts = 0;
  bool unquotedPart = false;
  auto endWord = [&] {
    // A word counts as quoted only when it was one quoted string and nothing else: "%f" is, a"%f"
    // is not.
    if (inWord) words.push_back({std::move(text), quotedParts == 1 && !unquotedPart});
    text.clear();
    inWord = false;
    quotedParts = 0;
    unquotedPart = false;
  };
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == ' ' || c == '\t') {
      endWord();
    } else if (c != '"') {
      text += c;
      inWord = true;
      unquotedPart = true;
    } else {
      // A quoted string: up to the next unescaped quote.
      inWord = true;
      ++quotedParts;
      bool closed = false;
      for (++i; i < exec.size() && !closed; ++i) {
        const char q = exec[i];
        if (q == '"') {
          closed = true;
        } else if (q == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
          text += exec[++i];
        } else {
          text += q;
        }
      }
      // An unclosed quote rejects the whole line.
      if (!closed) return std::nullopt;
      --i;  // the loop's own step moves past the closing quote
    }
  }
  endWord();
  return words;
}

std::optional<std::vector<std::string>> BuildHandlerCommand(const std::vector<ExecWord>& words,
                                                            const std::string& target, size_t lineBufferBytes) {
  // Where the command is cut: a word, and how much of it stays.
  size_t cutWord = words.size();
  size_t keptChars = 0;
  // The first pass looks for a word that is exactly a quoted code. Only without one does the
  // second pass take the first word that contains a code.
  for (size_t i = 0; i < words.size() && cutWord == words.size(); ++i) {
    const std::string& text = words[i].text;
    if (words[i].quoted && text.size() == 2 && text[0] == '%' && IsPlaceholderCode(text[1])) cutWord = i;
  }
  for (size_t i = 0; i < words.size() && cutWord == words.size(); ++i) {
    if (const std::optional<size_t> at = FindPlaceholder(words[i].text)) {
      cutWord = i;
      // For [app, --open=%u, x], the cut is at word 1 and keeps 7 characters, giving [app,
      // --open=, target]. Every word after the cut is dropped.
      keptChars = *at;
    }
  }

  std::vector<std::string> command;
  auto keep = [&command](const std::string& text) {
    if (std::optional<std::string> expanded = ExpandCodes(text)) command.push_back(std::move(*expanded));
  };
  for (size_t i = 0; i < cutWord; ++i) keep(words[i].text);
  // A code at the start of its word leaves nothing of that word.
  if (cutWord < words.size() && keptChars > 0) keep(words[cutWord].text.substr(0, keptChars));
  // The program's name must be present and not empty.
  if (command.empty() || command.front().empty()) return std::nullopt;
  command.push_back(target);

  size_t line = 0;
  // [app, x] needs 4 + 2 = 6 bytes.
  for (const std::string& argument : command) line += argument.size() + 1;  // a space, or the final zero
  if (line > lineBufferBytes) return std::nullopt;
  return command;
}

}  // namespace platform
